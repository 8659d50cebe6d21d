#pragma once

namespace testlib {

// One page of memory that faults on any read or write, for as long as the
// object lives: proof that a pointer handed over is never followed.
class InaccessiblePage
{
public:
    InaccessiblePage();
    ~InaccessiblePage();
    char* data() const { return page; }

    InaccessiblePage(const InaccessiblePage&) = delete;
    InaccessiblePage& operator=(const InaccessiblePage&) = delete;

private:
    char* page = nullptr;
};

} // namespace testlib
