/*
 * Wraps the Win32 module calls, passing each HMODULE as a plain pointer.
 */
#include "loaded_library.h"

#include <windows.h>

namespace testlib {

void* openLibrary(const std::string& path)
{
    return reinterpret_cast<void*>(LoadLibraryA(path.c_str()));
}

void* findSymbol(void* handle, const char* name)
{
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(handle), name));
}

void* findGlobalSymbol(const char*)
{
    return nullptr;
}

void closeLibrary(void* handle)
{
    if (handle)
        FreeLibrary(static_cast<HMODULE>(handle));
}

bool isLoaded(const std::string& path)
{
    HMODULE module = nullptr;
    // The flag leaves the reference count alone, so there is no handle to free after the probe.
    return GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT, path.c_str(), &module) && module;
}

std::string loaderError()
{
    // Call this straight after the failed openLibrary: another Win32 call on the thread may
    // overwrite the code.
    return "LoadLibraryA failed with error " + std::to_string(GetLastError());
}

} // namespace testlib
