// The system loader as the tests use it. The tests check what the plug-in
// did with the loader, so they never go through the plug-in's own layer.
#pragma once

#include <string>

namespace testlib {

// A new reference on the library at that path (its names bound at once), or null.
void* openLibrary(const std::string& path);
void* findSymbol(void* handle, const char* name);
void closeLibrary(void* handle);
// True while the library at that path is loaded; takes no reference.
bool isLoaded(const std::string& path);
// The address that a name resolves to for code that names no library (the
// process's global namespace), or null. Windows has none: there every name
// belongs to a module, so this is always null.
void* findGlobalSymbol(const char* name);
// Why the last openLibrary failed.
std::string loaderError();

} // namespace testlib
