/*
 * Links and identity come from Win32 calls; linkCount and fileIdentity share information(), which
 * holds the file open just long enough to query it.
 */
#include "file_attributes.h"

#include <windows.h>

namespace testlib {

int permissionBits(const std::string&)
{
    return -1;
}

bool setPermissionBits(const std::string&, int)
{
    return false;
}

int setUmask(int)
{
    return -1;
}

bool giveToNobody(const std::string&)
{
    return false;
}

bool makeHardLink(const std::string& target, const std::string& path)
{
    // CreateHardLinkA takes the new name first, the reverse of this function's order.
    return CreateHardLinkA(path.c_str(), target.c_str(), nullptr);
}

namespace {

bool information(const std::string& path, BY_HANDLE_FILE_INFORMATION& info)
{
    // Access 0 is enough for the query; the flags open a link itself instead of its target, and
    // let folders be opened too.
    const HANDLE file = CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    const bool ok = GetFileInformationByHandle(file, &info);
    CloseHandle(file);
    return ok;
}

} // namespace

long linkCount(const std::string& path)
{
    BY_HANDLE_FILE_INFORMATION info;
    return information(path, info) ? static_cast<long>(info.nNumberOfLinks) : -1;
}

unsigned long long fileIdentity(const std::string& path)
{
    BY_HANDLE_FILE_INFORMATION info;
    if (!information(path, info))
        return 0;
    // Widened before the shift, which would overflow 32 bits: high 1 and low 2 give 0x100000002.
    return (static_cast<unsigned long long>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
}

} // namespace testlib
