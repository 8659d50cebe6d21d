#include "executable_path.h"

#include <unistd.h>

std::size_t readExecutablePath(char* buffer, std::size_t size)
{
    // readlink neither terminates nor says that it cut: a path that fills
    // the whole buffer may be longer, and its start would name an ancestor
    // folder.
    const ssize_t n = readlink("/proc/self/exe", buffer, size);
    return n > 0 && static_cast<std::size_t>(n) < size ? static_cast<std::size_t>(n) : 0;
}
