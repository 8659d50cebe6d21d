#pragma once

#include <string>

namespace VPath {

// Folder of the running program's executable (the host's installation
// folder, not this library's), with forward slashes and no trailing
// separator. Asked of the system once; later calls copy the cached text.
// Where the system cannot name the program, or its path does not fit in
// 2000 bytes, the working directory of the first call.
std::string getExecutableFolder();

// The folder part of an executable path as getExecutableFolder() derives it;
// apart from the system call so that it can be tested on any path.
std::string executableFolderOf(std::string executablePath);

} // namespace VPath
