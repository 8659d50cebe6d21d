/*
 * Relies on getcwd answering null when path and zero exceed size.
 */
#include "working_directory.h"

#include <unistd.h>

namespace lic {

bool readWorkingDirectory(char* buffer, std::size_t size)
{
    return getcwd(buffer, size) != nullptr;
}

} // namespace lic
