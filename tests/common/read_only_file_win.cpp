#include "read_only_file.h"

#include "permission_overrides.h"

#include <windows.h>

namespace testlib {

// The read-only attribute stops every writer on Windows, administrators
// included; Wine run by root does not apply it. A handle of our own that
// shares the file for reading only shuts writers out on either. The folder
// stays as it is: Windows does not stop files being made in a folder marked
// read-only.
ReadOnlyFile::ReadOnlyFile(std::string path_) : path(std::move(path_))
{
    if (!SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_READONLY))
        return;
    const HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return;
    handle = file;
    ok = true;
}

ReadOnlyFile::~ReadOnlyFile()
{
    if (handle)
        CloseHandle(static_cast<HANDLE>(handle));
    SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
}

} // namespace testlib
