#include "regular_file.h"

#include <QFile>

#include <fcntl.h>
#include <io.h>
#include <windows.h>

namespace RegularFile {

Kind kindAt(const std::string& path)
{
    // The 8-bit path is in the ANSI code page, as the A functions expect.
    // The attributes are the link's own, not its target's.
    const DWORD attributes = GetFileAttributesA(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return Kind::Missing;
    if (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE | FILE_ATTRIBUTE_REPARSE_POINT))
        return Kind::Other;
    return Kind::Regular;
}

Opened openExisting(const std::string& path, Access access)
{
    // Opening a path never waits on Windows: pipes and devices live in
    // namespaces of their own. FILE_FLAG_OPEN_REPARSE_POINT opens a symbolic
    // link (or any reparse point) itself instead of its target, so that it can
    // be refused. What was opened must still be a disk file. Shared for
    // deleting too: another host may move its new file over this one meanwhile.
    Opened opened;
    const HANDLE handle = CreateFileA(path.c_str(), access == Access::Write ? GENERIC_WRITE : GENERIC_READ,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return opened;
    BY_HANDLE_FILE_INFORMATION information;
    if (GetFileType(handle) != FILE_TYPE_DISK || !GetFileInformationByHandle(handle, &information)
        || (information.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT))) {
        CloseHandle(handle);
        return opened;
    }
    opened.handle = reinterpret_cast<Handle>(handle);
    opened.links = information.nNumberOfLinks;
    opened.size = static_cast<long long>((static_cast<unsigned long long>(information.nFileSizeHigh) << 32)
                                         | information.nFileSizeLow);
    return opened;
}

bool close(Handle handle)
{
    return CloseHandle(reinterpret_cast<HANDLE>(handle)) != 0;
}

bool openForReading(QFile& file, const std::string& path)
{
    const Opened opened = openExisting(path, Access::Read);
    if (opened.handle == noHandle)
        return false;
    // Binary: the text mode would end the bytes at a 1A and take 0D 0A for 0A.
    const int fd = _open_osfhandle(opened.handle, _O_BINARY | _O_RDONLY);
    if (fd < 0) {
        close(opened.handle);
        return false;
    }
    if (file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle))
        return true;
    // Qt owns the descriptor only once the device counts as open.
    if (file.isOpen())
        file.close();
    else
        _close(fd);
    return false;
}

} // namespace RegularFile
