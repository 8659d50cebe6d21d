// Records the array allocations of this process while a recording lives.
// The plug-in allocates its text answers with the process-wide array new,
// which array_allocation_recorder.cpp replaces, so the requested size of
// every block it hands out can be seen here.
#pragma once

#include <cstddef>

struct ArrayAllocation {
    const void* block;
    std::size_t size;
};

class ArrayAllocationRecording
{
public:
    ArrayAllocationRecording();
    ~ArrayAllocationRecording();

    int count() const;
    const ArrayAllocation& at(int index) const;
    // The size asked for the block at that address, or -1 if it was not
    // allocated with array new during the recording.
    long long sizeOf(const void* block) const;
    // The number-th request (1 = the next) to the array new that may throw
    // throws std::bad_alloc instead, once; the nothrow form is not counted.
    void failRequest(int number);

    ArrayAllocationRecording(const ArrayAllocationRecording&) = delete;
    ArrayAllocationRecording& operator=(const ArrayAllocationRecording&) = delete;
};
