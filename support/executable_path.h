#pragma once

#include <string>

// The operating system's answer for the full path of the running program's
// executable (what GetModuleFileNameA(nullptr, ...) gives on Windows), cut
// to fit into bufferSize bytes with its terminating zero. Empty on failure.
std::string systemExecutablePath(std::size_t bufferSize);

// How often systemExecutablePath() has asked the system in this process.
int systemExecutablePathQueries();
