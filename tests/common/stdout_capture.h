// Captures what this process writes to standard output (file descriptor 1)
// while the object lives, C stdio and direct writes alike.
#pragma once

#include <cstdio>
#include <fcntl.h>
#include <string>
#include <unistd.h>

class StdoutCapture
{
public:
    StdoutCapture()
    {
        std::fflush(stdout);
        char pattern[] = "/tmp/lic_stdout_XXXXXX";
        fd = mkstemp(pattern);
        unlink(pattern);
        saved = dup(STDOUT_FILENO);
        dup2(fd, STDOUT_FILENO);
    }

    // Everything written since construction (or the last take()).
    std::string take()
    {
        std::fflush(stdout);
        std::string out;
        char buffer[4096];
        lseek(fd, static_cast<off_t>(offset), SEEK_SET);
        ssize_t n;
        while ((n = read(fd, buffer, sizeof buffer)) > 0)
            out.append(buffer, static_cast<std::size_t>(n));
        offset += out.size();
        return out;
    }

    ~StdoutCapture()
    {
        std::fflush(stdout);
        dup2(saved, STDOUT_FILENO);
        close(saved);
        close(fd);
    }

    StdoutCapture(const StdoutCapture&) = delete;
    StdoutCapture& operator=(const StdoutCapture&) = delete;

private:
    int fd = -1;
    int saved = -1;
    std::size_t offset = 0;
};
