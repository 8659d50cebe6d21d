/*
 * Wraps the dl calls; a handle from openLibrary holds a reference until closeLibrary.
 */
#include "loaded_library.h"

#include <dlfcn.h>

namespace testlib {

void* openLibrary(const std::string& path)
{
    return dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
}

void* findSymbol(void* handle, const char* name)
{
    return dlsym(handle, name);
}

void* findGlobalSymbol(const char* name)
{
    return dlsym(RTLD_DEFAULT, name);
}

void closeLibrary(void* handle)
{
    if (handle)
        dlclose(handle);
}

bool isLoaded(const std::string& path)
{
    // RTLD_NOLOAD loads nothing but still counts a reference when it finds the library, hence the
    // dlclose.
    void* probe = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (probe)
        dlclose(probe);
    return probe != nullptr;
}

std::string loaderError()
{
    // dlerror clears its message on reading, so a repeated call gets the fallback.
    const char* error = dlerror();
    return error ? error : "unknown loader error";
}

} // namespace testlib
