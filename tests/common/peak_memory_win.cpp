#include "peak_memory.h"

#include <windows.h>
#include <psapi.h>

namespace testlib {

long long peakMemoryKb()
{
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof counters;
    if (!GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters))
        return 0;
    return static_cast<long long>(counters.PeakWorkingSetSize / 1024);
}

// Windows keeps the peak for the life of the process.
void resetPeakMemory() {}

} // namespace testlib
