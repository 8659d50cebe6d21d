#include "thread_count.h"

#include <cstdio>

namespace testlib {

// The kernel states it in the "Threads:" line of the process's status.
int threadCount()
{
    std::FILE* status = std::fopen("/proc/self/status", "r");
    if (!status)
        return -1;
    int count = -1;
    char line[256];
    while (count < 0 && std::fgets(line, sizeof line, status)) {
        if (std::sscanf(line, "Threads: %d", &count) != 1)
            count = -1;
    }
    std::fclose(status);
    return count;
}

} // namespace testlib
