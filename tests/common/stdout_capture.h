// Captures what this process writes to standard output (file descriptor 1)
// while the object lives, C stdio and direct writes alike.
#pragma once

#include <string>

class StdoutCapture
{
public:
    StdoutCapture();
    ~StdoutCapture();

    // Everything written since construction (or the last take()).
    std::string take();

    StdoutCapture(const StdoutCapture&) = delete;
    StdoutCapture& operator=(const StdoutCapture&) = delete;

private:
    int fd = -1;
    int saved = -1;
    std::size_t offset = 0;
};
