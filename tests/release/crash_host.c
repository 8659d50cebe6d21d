/* A host that makes the plug-in crash, for the release check's way from a
 * crash address to a source line: it hands a file-kind query a text pointer
 * that points nowhere, which the plug-in reads. Run it in the folder of the
 * plug-in's file (on Windows, with the DLLs it needs beside it).
 *
 *   crash_host <plug-in file>
 */
#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#endif
#include <stdio.h>

typedef int (*IntValStr)(int, const char*);

int main(int argc, char** argv)
{
    if (argc != 2) {
        fprintf(stderr, "usage: crash_host <plug-in file>\n");
        return 2;
    }
#ifdef _WIN32
    HMODULE plugin = LoadLibraryA(argv[1]);
    IntValStr kind = plugin ? (IntValStr)(void (*)(void))GetProcAddress(plugin, "licPlugin_getIntVal_str") : NULL;
#else
    void* plugin = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    IntValStr kind = plugin ? (IntValStr)dlsym(plugin, "licPlugin_getIntVal_str") : NULL;
#endif
    if (!kind) {
        fprintf(stderr, "crash_host: cannot load licPlugin_getIntVal_str from %s\n", argv[1]);
        return 1;
    }
    fflush(stdout);
    /* An address in the first page, which no process maps. */
    return kind(0, (const char*)16);
}
