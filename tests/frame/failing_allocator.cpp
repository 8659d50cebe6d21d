/*
 * Puts the program's operator new and delete on malloc and free, behind a switch that
 * FailingAllocations turns on and off. While it is on, allocate() counts each request and gives
 * null, which the throwing forms turn into std::bad_alloc. Switch and counter are shared by all
 * objects and threads, without a lock.
 */
#include "failing_allocator.h"

#include <cstdlib>
#include <new>

namespace {

bool failing = false;
int refusals = 0;

void* allocate(std::size_t size) noexcept
{
    if (failing) {
        ++refusals;
        return nullptr;
    }
    // malloc(0) may give null, which the callers would take for a refusal.
    return std::malloc(size ? size : 1);
}

void* allocateOrThrow(std::size_t size)
{
    void* block = allocate(size);
    if (!block)
        throw std::bad_alloc();
    return block;
}

} // namespace

void* operator new(std::size_t size)
{
    return allocateOrThrow(size);
}

void* operator new[](std::size_t size)
{
    return allocateOrThrow(size);
}

void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    return allocate(size);
}

void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    return allocate(size);
}

void operator delete(void* block) noexcept
{
    std::free(block);
}

void operator delete[](void* block) noexcept
{
    std::free(block);
}

void operator delete(void* block, std::size_t) noexcept
{
    std::free(block);
}

void operator delete[](void* block, std::size_t) noexcept
{
    std::free(block);
}

FailingAllocations::FailingAllocations()
{
    refusals = 0;
    failing = true;
}

FailingAllocations::~FailingAllocations()
{
    failing = false;
}

int FailingAllocations::refused() const
{
    return refusals;
}
