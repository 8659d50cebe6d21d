#include "executable_path.h"

#include <unistd.h>
#include <vector>

namespace {
int queries = 0;
}

std::string systemExecutablePath(std::size_t bufferSize)
{
    ++queries;
    if (bufferSize < 2)
        return std::string();
    std::vector<char> buffer(bufferSize);
    // readlink does not terminate; keep one byte for the zero as the
    // Windows call does, so an over-long path is cut the same way.
    const ssize_t n = readlink("/proc/self/exe", buffer.data(), bufferSize - 1);
    if (n <= 0)
        return std::string();
    return std::string(buffer.data(), static_cast<std::size_t>(n));
}

int systemExecutablePathQueries()
{
    return queries;
}
