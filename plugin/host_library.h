// The system loader, behind three calls so that a port touches this file only.
#pragma once

namespace lic {

// Loads the library at an 8-bit path; null when the loader refuses. Prints nothing.
void* loadHostLibrary(const char* path);
// Gives back a handle from loadHostLibrary; a null handle is ignored.
void unloadHostLibrary(void* handle);
// Address of an exported name, or null.
void* findHostSymbol(void* handle, const char* name);

} // namespace lic
