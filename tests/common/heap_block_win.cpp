#include "heap_block.h"

#include <malloc.h>

namespace testlib {

std::size_t heapBlockSize(const void* block)
{
    // Fails loudly for a block of another heap: that is the point.
    return _msize(const_cast<void*>(block));
}

} // namespace testlib
