#include "open_descriptors.h"

#include <cstdint>
#include <windows.h>

namespace testlib {

// This process's handles, each value tried in turn (handles are multiples of
// 4, handed out from the low ones up) until a long run of values names none.
// Only this process is asked: the system's list of every process's handles is
// one that Wine's server may not survive giving while processes come and go.
int openDescriptorCount()
{
    constexpr int unusedRun = 1024;
    int count = 0;
    for (std::intptr_t value = 4, unused = 0; unused < unusedRun; value += 4) {
        const HANDLE handle = reinterpret_cast<HANDLE>(value);
        DWORD flags = 0;
        if (GetHandleInformation(handle, &flags)) {
            // Events, semaphores and threads that the runtime makes as it
            // goes (under load, one more now and then) are no file.
            SetLastError(NO_ERROR);
            if (GetFileType(handle) != FILE_TYPE_UNKNOWN || GetLastError() == NO_ERROR)
                ++count;
            unused = 0;
        } else {
            ++unused;
        }
    }
    return count;
}

} // namespace testlib
