/*
 * Maps one page with no access rights for the object's life.
 */
#include "inaccessible_page.h"

#include <cstddef>
#include <sys/mman.h>
#include <unistd.h>

namespace testlib {

namespace {
std::size_t pageSize()
{
    return static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
}
} // namespace

InaccessiblePage::InaccessiblePage()
{
    void* mapped = mmap(nullptr, pageSize(), PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    // mmap reports failure as MAP_FAILED, not null; storing null instead lets the destructor skip
    // munmap.
    page = mapped == MAP_FAILED ? nullptr : static_cast<char*>(mapped);
}

InaccessiblePage::~InaccessiblePage()
{
    if (page)
        munmap(page, pageSize());
}

} // namespace testlib
