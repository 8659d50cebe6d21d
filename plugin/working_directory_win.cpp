/*
 * Asks _getcwd, whose length is an int: larger sizes are capped before the cast.
 */
#include "working_directory.h"

#include <climits>
#include <direct.h>

namespace lic {

bool readWorkingDirectory(char* buffer, std::size_t size)
{
    if (size > INT_MAX)
        size = INT_MAX;
    return _getcwd(buffer, static_cast<int>(size)) != nullptr;
}

} // namespace lic
