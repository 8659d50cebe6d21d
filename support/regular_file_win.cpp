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

bool open(QFile& file, const std::string& path, QIODevice::OpenMode mode)
{
    // Opening a path never waits on Windows: pipes and devices live in
    // namespaces of their own. FILE_FLAG_OPEN_REPARSE_POINT opens a symbolic
    // link (or any reparse point) itself instead of its target, so that it can
    // be refused before anything is emptied, and a dangling one makes no file
    // where it points. What was opened must still be a disk file.
    const bool reads = mode & QIODevice::ReadOnly;
    const bool writes = mode & QIODevice::WriteOnly;
    if (!reads && !writes)
        return false;
    const DWORD access = (reads ? GENERIC_READ : 0) | (writes ? GENERIC_WRITE : 0);
    const HANDLE handle = CreateFileA(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                      writes ? OPEN_ALWAYS : OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return false;
    BY_HANDLE_FILE_INFORMATION information;
    if (GetFileType(handle) != FILE_TYPE_DISK || !GetFileInformationByHandle(handle, &information)
        || (information.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT))
        || ((mode & QIODevice::Truncate) && !SetEndOfFile(handle))) {
        CloseHandle(handle);
        return false;
    }
    const int flags = _O_BINARY | (reads && writes ? _O_RDWR : writes ? _O_WRONLY : _O_RDONLY);
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), flags);
    if (fd < 0) {
        CloseHandle(handle);
        return false;
    }
    if (file.open(fd, mode, QFileDevice::AutoCloseHandle))
        return true;
    // Qt owns the descriptor only once the device counts as open.
    if (file.isOpen())
        file.close();
    else
        _close(fd);
    return false;
}

} // namespace RegularFile
