// The process's working directory, behind one call (getcwd, or _getcwd on Windows).
#pragma once

#include <cstddef>

namespace lic {

// Writes the working directory with its terminating zero into buffer; false
// when it cannot be read or does not fit into size bytes.
bool readWorkingDirectory(char* buffer, std::size_t size);

} // namespace lic
