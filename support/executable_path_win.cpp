#include "executable_path.h"

#include <vector>
#include <windows.h>

std::size_t readExecutablePath(char* buffer, std::size_t size)
{
    // A path that does not fit is cut to the buffer, and the answer is then
    // the buffer's size (with the zero in its last byte, or on older systems
    // none): a cut path would name an ancestor folder.
    const DWORD n = GetModuleFileNameA(nullptr, buffer, static_cast<DWORD>(size));
    return n > 0 && n < size ? n : 0;
}

std::string systemWorkingDirectory()
{
    // The size asked for first counts the terminating zero; the answer
    // after a fill does not.
    const DWORD size = GetCurrentDirectoryA(0, nullptr);
    if (size == 0)
        return std::string();
    std::vector<char> buffer(size);
    const DWORD n = GetCurrentDirectoryA(size, buffer.data());
    return n > 0 && n < size ? std::string(buffer.data(), n) : std::string();
}
