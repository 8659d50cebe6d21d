// Makes the process's operator new fail on demand. failing_allocator.cpp
// replaces the scalar and array forms for the whole program; a plug-in the
// program loads on Linux takes them too, a Windows DLL keeps its runtime's.
#pragma once

// While one lives, every operator new of the program throws std::bad_alloc
// (and the nothrow forms give null).
class FailingAllocations
{
public:
    FailingAllocations();
    ~FailingAllocations();
    // The requests refused so far.
    int refused() const;

    FailingAllocations(const FailingAllocations&) = delete;
    FailingAllocations& operator=(const FailingAllocations&) = delete;
};
