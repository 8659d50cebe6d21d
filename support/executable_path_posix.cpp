#include "executable_path.h"

#include <unistd.h>

std::size_t readExecutablePath(char* buffer, std::size_t size)
{
    // readlink does not terminate; keep one byte for the zero as the
    // Windows call does, so an over-long path is cut the same way.
    const ssize_t n = readlink("/proc/self/exe", buffer, size - 1);
    return n > 0 ? static_cast<std::size_t>(n) : 0;
}
