/* Prints a Windows file's version resource as Windows reads it (the file's
 * Details tab): the fixed file and product versions and the US-English
 * texts. scripts/check-release.sh runs it under Wine on the released DLL.
 *   file_version <file>
 * Exit status 1 when the file has no version resource. */
#include <windows.h>

#include <stdio.h>
#include <stdlib.h>

static void printText(const void* data, const char* name)
{
    char query[128];
    char* text = NULL;
    UINT length = 0;
    snprintf(query, sizeof query, "\\StringFileInfo\\040904b0\\%s", name);
    if (VerQueryValueA(data, query, (void**)&text, &length) && length > 0)
        printf("%s: %s\n", name, text);
}

int main(int argc, char** argv)
{
    DWORD ignored = 0;
    DWORD size;
    void* data;
    VS_FIXEDFILEINFO* fixed = NULL;
    UINT fixedLength = 0;
    if (argc != 2) {
        fprintf(stderr, "usage: file_version <file>\n");
        return 2;
    }
    size = GetFileVersionInfoSizeA(argv[1], &ignored);
    if (size == 0) {
        fprintf(stderr, "file_version: no version resource in %s\n", argv[1]);
        return 1;
    }
    data = malloc(size);
    if (data == NULL || !GetFileVersionInfoA(argv[1], 0, size, data)
        || !VerQueryValueA(data, "\\", (void**)&fixed, &fixedLength) || fixedLength < sizeof *fixed) {
        fprintf(stderr, "file_version: unreadable version resource in %s\n", argv[1]);
        return 1;
    }
    printf("FILEVERSION: %lu.%lu.%lu.%lu\n", (unsigned long)HIWORD(fixed->dwFileVersionMS),
           (unsigned long)LOWORD(fixed->dwFileVersionMS), (unsigned long)HIWORD(fixed->dwFileVersionLS),
           (unsigned long)LOWORD(fixed->dwFileVersionLS));
    printf("PRODUCTVERSION: %lu.%lu.%lu.%lu\n", (unsigned long)HIWORD(fixed->dwProductVersionMS),
           (unsigned long)LOWORD(fixed->dwProductVersionMS), (unsigned long)HIWORD(fixed->dwProductVersionLS),
           (unsigned long)LOWORD(fixed->dwProductVersionLS));
    printText(data, "CompanyName");
    printText(data, "FileDescription");
    printText(data, "FileVersion");
    printText(data, "ProductVersion");
    printText(data, "OriginalFilename");
    printText(data, "LegalCopyright");
    printText(data, "Comments");
    free(data);
    return 0;
}
