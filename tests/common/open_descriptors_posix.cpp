#include "open_descriptors.h"

#include <dirent.h>

namespace testlib {

int openDescriptorCount()
{
    DIR* folder = ::opendir("/proc/self/fd");
    if (!folder)
        return -1;
    int count = 0;
    while (const dirent* entry = ::readdir(folder)) {
        if (entry->d_name[0] != '.')
            ++count;
    }
    ::closedir(folder);
    // The listing's own descriptor is not one of the process's.
    return count - 1;
}

} // namespace testlib
