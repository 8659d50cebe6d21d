/*
 * Implements the loader calls with dlopen, which here resolves all symbols at load and keeps them
 * out of the global scope.
 */
#include "plugin_loader.h"

#include <dlfcn.h>

void* openPlugin(const char* path)
{
    return dlopen(path, RTLD_NOW | RTLD_LOCAL);
}

void* findEntry(void* plugin, const char* name)
{
    return dlsym(plugin, name);
}

void closePlugin(void* plugin)
{
    dlclose(plugin);
}

std::string loaderError()
{
    const char* error = dlerror();
    return error ? error : "unknown error";
}
