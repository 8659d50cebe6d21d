/*
 * Asks malloc for the block's usable size, 0 for null.
 */
#include "heap_block.h"

#include <malloc.h>

namespace testlib {

std::size_t heapBlockSize(const void* block)
{
    return malloc_usable_size(const_cast<void*>(block));
}

} // namespace testlib
