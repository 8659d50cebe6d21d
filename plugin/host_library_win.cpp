/*
 * Implements the loader calls with the Windows module functions.
 */
#include "host_library.h"

#include <windows.h>

namespace lic {

void* loadHostLibrary(const char* path)
{
    // The A variant reads the path in the process's ANSI code page.
    return reinterpret_cast<void*>(LoadLibraryA(path));
}

void unloadHostLibrary(void* handle)
{
    if (handle)
        FreeLibrary(static_cast<HMODULE>(handle));
}

void* findHostSymbol(void* handle, const char* name)
{
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(handle), name));
}

} // namespace lic
