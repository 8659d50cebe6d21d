#pragma once

#include <cstddef>
#include <string>

// The operating system's answer for the full path of the running program's
// executable (what GetModuleFileNameA(nullptr, ...) gives on Windows), where
// it fits into bufferSize bytes with its terminating zero. Empty on failure
// and where the path fills the buffer: it may have been cut.
std::string systemExecutablePath(std::size_t bufferSize);

// How often systemExecutablePath() has asked the system in this process.
int systemExecutablePathQueries();

// The working directory, its bytes as the system gives them (backslashes
// on Windows); empty where it cannot be read.
std::string systemWorkingDirectory();

// The one system call behind it, one file per platform: writes the path
// into buffer (size is at least 2) and gives its length where the path and
// its zero fit in size bytes; 0 on failure and where the path fills the
// buffer. The byte after the path need not be set.
std::size_t readExecutablePath(char* buffer, std::size_t size);
