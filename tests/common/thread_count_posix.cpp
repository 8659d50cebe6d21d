#include "thread_count.h"

#include <dirent.h>

namespace testlib {

int threadCount()
{
    DIR* folder = ::opendir("/proc/self/task");
    if (!folder)
        return -1;
    int count = 0;
    while (const dirent* entry = ::readdir(folder)) {
        if (entry->d_name[0] != '.')
            ++count;
    }
    ::closedir(folder);
    return count;
}

} // namespace testlib
