#include "executable_path.h"

#include <cerrno>
#include <unistd.h>
#include <vector>

std::size_t readExecutablePath(char* buffer, std::size_t size)
{
    // readlink neither terminates nor says that it cut: a path that fills
    // the whole buffer may be longer, and its start would name an ancestor
    // folder.
    const ssize_t n = readlink("/proc/self/exe", buffer, size);
    return n > 0 && static_cast<std::size_t>(n) < size ? static_cast<std::size_t>(n) : 0;
}

std::string systemWorkingDirectory()
{
    // A working directory may be longer than any fixed buffer: past the
    // program's own path limit is where this is asked.
    for (std::vector<char> buffer(4096); buffer.size() <= (std::size_t(1) << 20); buffer.resize(buffer.size() * 2)) {
        if (getcwd(buffer.data(), buffer.size()))
            return buffer.data();
        if (errno != ERANGE)
            break;
    }
    return std::string();
}
