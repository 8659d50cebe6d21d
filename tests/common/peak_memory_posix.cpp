#include "peak_memory.h"

#include <cstdio>
#include <sys/resource.h>

namespace testlib {

long long peakMemoryKb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

void resetPeakMemory()
{
    // Linux 4.0 on: "5" resets the resident high-water mark.
    if (std::FILE* clearRefs = std::fopen("/proc/self/clear_refs", "w")) {
        std::fputs("5", clearRefs);
        std::fclose(clearRefs);
    }
}

} // namespace testlib
