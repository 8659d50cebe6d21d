#pragma once

#include <cstddef>
#include <string>

// The operating system's answer for the full path of the running program's
// executable (what GetModuleFileNameA(nullptr, ...) gives on Windows), cut
// to fit into bufferSize bytes with its terminating zero. Empty on failure.
std::string systemExecutablePath(std::size_t bufferSize);

// How often systemExecutablePath() has asked the system in this process.
int systemExecutablePathQueries();

// The one system call behind it, one file per platform: writes at most
// size - 1 bytes of the path into buffer (size is at least 2) and gives how
// many, 0 on failure. The byte after them need not be set.
std::size_t readExecutablePath(char* buffer, std::size_t size);
