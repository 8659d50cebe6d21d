/*
 * Commits one page with no access rights for the object's life.
 */
#include "inaccessible_page.h"

#include <windows.h>

namespace testlib {

InaccessiblePage::InaccessiblePage()
{
    SYSTEM_INFO system;
    GetSystemInfo(&system);
    page = static_cast<char*>(VirtualAlloc(nullptr, system.dwPageSize, MEM_COMMIT | MEM_RESERVE, PAGE_NOACCESS));
}

InaccessiblePage::~InaccessiblePage()
{
    // MEM_RELEASE requires size 0 and frees the whole reservation.
    if (page)
        VirtualFree(page, 0, MEM_RELEASE);
}

} // namespace testlib
