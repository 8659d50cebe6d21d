/*
 * Points descriptor 1 at a scratch file and reads the output back from there, each take() going on
 * where the last one ended; the destructor restores the saved descriptor.
 */
#include "stdout_capture.h"

#include "scratch_file.h"

#include <cstdio>
#include <fcntl.h>
#include <unistd.h> // dup, dup2, lseek, read, close: MinGW offers them too

namespace {
constexpr int standardOutput = 1;
}

StdoutCapture::StdoutCapture()
{
    std::fflush(stdout);
    fd = testlib::openScratchFile();
    saved = dup(standardOutput);
    dup2(fd, standardOutput);
}

std::string StdoutCapture::take()
{
    std::fflush(stdout);
    std::string out;
    char buffer[4096];
    // Descriptor 1 shares this file position; reading to the end leaves it where the next write
    // belongs.
    lseek(fd, static_cast<off_t>(offset), SEEK_SET);
    int n;
    while ((n = static_cast<int>(read(fd, buffer, sizeof buffer))) > 0)
        out.append(buffer, static_cast<std::size_t>(n));
    offset += out.size();
    return out;
}

StdoutCapture::~StdoutCapture()
{
    std::fflush(stdout);
    dup2(saved, standardOutput);
    close(saved);
    close(fd);
}
