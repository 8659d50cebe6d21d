#include "executable_path.h"

#include <cstring>
#include <vector>
#include <windows.h>

namespace {
int queries = 0;
}

std::string systemExecutablePath(std::size_t bufferSize)
{
    ++queries;
    if (bufferSize < 2)
        return std::string();
    std::vector<char> buffer(bufferSize, '\0');
    const DWORD n = GetModuleFileNameA(nullptr, buffer.data(), static_cast<DWORD>(bufferSize));
    if (n == 0)
        return std::string();
    // A path that does not fit is cut and, on older systems, left without
    // its zero: never read past the byte kept for it.
    return std::string(buffer.data(), strnlen(buffer.data(), bufferSize - 1));
}

int systemExecutablePathQueries()
{
    return queries;
}
