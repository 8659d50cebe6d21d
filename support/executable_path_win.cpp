#include "executable_path.h"

#include <windows.h>

std::size_t readExecutablePath(char* buffer, std::size_t size)
{
    // A path that does not fit is cut to the buffer, and the answer is then
    // the buffer's size (with the zero in its last byte, or on older systems
    // none): a cut path would name an ancestor folder.
    const DWORD n = GetModuleFileNameA(nullptr, buffer, static_cast<DWORD>(size));
    return n > 0 && n < size ? n : 0;
}
