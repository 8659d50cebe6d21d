// The system's loader, as a host uses it for the plug-in: one file per platform.
#pragma once

#include <string>

void* openPlugin(const char* path); // null when it cannot be loaded
void* findEntry(void* plugin, const char* name);
void closePlugin(void* plugin);
std::string loaderError();
