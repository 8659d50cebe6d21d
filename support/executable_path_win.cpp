#include "executable_path.h"

#include <cstring>
#include <windows.h>

std::size_t readExecutablePath(char* buffer, std::size_t size)
{
    const DWORD n = GetModuleFileNameA(nullptr, buffer, static_cast<DWORD>(size));
    if (n == 0)
        return 0;
    // A path that does not fit is cut and, on older systems, left without
    // its zero: never count past the byte kept for it.
    return strnlen(buffer, size - 1);
}
