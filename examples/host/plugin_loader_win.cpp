/*
 * Implements the loader calls with the Win32 library functions; loaderError reads the thread's
 * last error, so ask for it straight after the failure.
 */
#include "plugin_loader.h"

#include <windows.h>

void* openPlugin(const char* path)
{
    return LoadLibraryA(path);
}

void* findEntry(void* plugin, const char* name)
{
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(plugin), name));
}

void closePlugin(void* plugin)
{
    FreeLibrary(static_cast<HMODULE>(plugin));
}

std::string loaderError()
{
    return "error " + std::to_string(GetLastError());
}
