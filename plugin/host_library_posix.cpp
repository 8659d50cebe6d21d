#include "host_library.h"

#include <dlfcn.h>

namespace lic {

void* loadHostLibrary(const char* path)
{
    // Local binding: the host's names must not become visible to other
    // libraries through our reference.
    return dlopen(path, RTLD_NOW | RTLD_LOCAL);
}

void unloadHostLibrary(void* handle)
{
    if (handle)
        dlclose(handle);
}

void* findHostSymbol(void* handle, const char* name)
{
    return dlsym(handle, name);
}

} // namespace lic
