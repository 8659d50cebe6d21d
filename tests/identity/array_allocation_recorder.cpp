/*
 * Replaces the array forms of operator new and delete for the whole process with malloc and free,
 * and logs block and size of each request served while recording is on. An
 * ArrayAllocationRecording empties the log and starts it, and its destructor stops it and cancels
 * a pending failure. All of this lives in file-level variables, so two recordings alive at once
 * would share one log.
 */
#include "array_allocation_recorder.h"

#include <cstdlib>
#include <new>

namespace {

// A fixed table: the recorder must not allocate while it records.
constexpr int capacity = 256;
ArrayAllocation allocations[capacity];
int recorded = 0;
bool recording = false;
// Requests to go until the one that fails; 0 when none is to fail.
int requestsUntilFailure = 0;

void* allocate(std::size_t size)
{
    // malloc(0) may return null, which the callers would take for exhausted memory; the log still
    // gets the requested 0.
    return std::malloc(size ? size : 1);
}

void record(const void* block, std::size_t size)
{
    if (recording && recorded < capacity)
        allocations[recorded++] = {block, size};
}

} // namespace

#define LIC_REPLACEMENT __attribute__((visibility("default")))

LIC_REPLACEMENT void* operator new[](std::size_t size)
{
    // After failRequest(2) the first request counts 2 down to 1 and is served, the second reaches
    // 0 and throws, and later ones find 0 and pass.
    if (requestsUntilFailure > 0 && --requestsUntilFailure == 0)
        throw std::bad_alloc();
    void* block = allocate(size);
    if (!block)
        throw std::bad_alloc();
    record(block, size);
    return block;
}

LIC_REPLACEMENT void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    void* block = allocate(size);
    if (block)
        record(block, size);
    return block;
}

LIC_REPLACEMENT void operator delete[](void* block) noexcept
{
    std::free(block);
}

LIC_REPLACEMENT void operator delete[](void* block, std::size_t) noexcept
{
    std::free(block);
}

LIC_REPLACEMENT void operator delete[](void* block, const std::nothrow_t&) noexcept
{
    std::free(block);
}

ArrayAllocationRecording::ArrayAllocationRecording()
{
    recorded = 0;
    recording = true;
}

ArrayAllocationRecording::~ArrayAllocationRecording()
{
    recording = false;
    requestsUntilFailure = 0;
}

int ArrayAllocationRecording::count() const
{
    return recorded;
}

const ArrayAllocation& ArrayAllocationRecording::at(int index) const
{
    return allocations[index];
}

void ArrayAllocationRecording::failRequest(int number)
{
    requestsUntilFailure = number;
}

long long ArrayAllocationRecording::sizeOf(const void* block) const
{
    // The latest entry wins: a freed address may be handed out again.
    for (int i = recorded - 1; i >= 0; --i) {
        if (allocations[i].block == block)
            return static_cast<long long>(allocations[i].size);
    }
    return -1;
}
