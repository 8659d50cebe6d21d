/*
 * The constant -1 means unknown, so callers must not compare it as a count.
 */
#include "open_descriptors.h"

namespace testlib {

int openDescriptorCount()
{
    return -1;
}

} // namespace testlib
