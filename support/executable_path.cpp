/*
 * Turns the platform's readExecutablePath answer into a string and counts the calls.
 */
#include "executable_path.h"

#include <vector>

namespace {
int queries = 0;
}

std::string systemExecutablePath(std::size_t bufferSize)
{
    ++queries;
    if (bufferSize < 2)
        return std::string();
    std::vector<char> buffer(bufferSize, '\0');
    const std::size_t n = readExecutablePath(buffer.data(), bufferSize);
    // A failure's 0 passes this test too and gives an empty string.
    return n < bufferSize ? std::string(buffer.data(), n) : std::string();
}

int systemExecutablePathQueries()
{
    return queries;
}
