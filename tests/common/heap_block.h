#pragma once

#include <cstddef>

namespace testlib {

// The usable size of a block from the C runtime's heap that the C++ runtime
// serves new[] from: at least what was asked for (exactly that on Windows).
std::size_t heapBlockSize(const void* block);

} // namespace testlib
