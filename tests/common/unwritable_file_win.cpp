/*
 * Sets a file's read-only attribute while the object lives, and tries to open the file for writing
 * to learn whether that holds.
 */
#include "unwritable_file.h"

#include <utility>
#include <windows.h>

namespace testlib {

namespace {

bool canWrite(const std::string& path)
{
    // OPEN_EXISTING neither creates nor truncates, so the trial leaves the content alone.
    const HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    CloseHandle(file);
    return true;
}

} // namespace

// The read-only attribute holds for administrators too.
UnwritableFile::UnwritableFile(std::string path_) : path(std::move(path_))
{
    locked = SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_READONLY) != 0;
    unwritable = !canWrite(path);
}

UnwritableFile::~UnwritableFile()
{
    if (locked)
        SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
}

} // namespace testlib
