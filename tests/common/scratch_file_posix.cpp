/*
 * Unlinks the new file at once; its data lasts until the descriptor closes.
 */
#include "scratch_file.h"

#include <cstdlib>
#include <unistd.h>

namespace testlib {

int openScratchFile()
{
    char pattern[] = "/tmp/lic_scratch_XXXXXX";
    const int fd = mkstemp(pattern);
    if (fd >= 0)
        unlink(pattern);
    return fd;
}

} // namespace testlib
