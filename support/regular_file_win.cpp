#include "regular_file.h"

#include <QFile>
#include <QString>

#include <io.h>
#include <windows.h>

namespace RegularFile {

Kind kindAt(const std::string& path)
{
    // The 8-bit path is in the ANSI code page, as the A functions expect.
    const DWORD attributes = GetFileAttributesA(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return Kind::Missing;
    if (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE))
        return Kind::Other;
    return Kind::Regular;
}

bool open(QFile& file, const std::string& path, QIODevice::OpenMode mode)
{
    // Opening a path never waits on Windows: pipes and devices live in
    // namespaces of their own. What was opened must still be a disk file.
    file.setFileName(QString::fromLocal8Bit(path.c_str()));
    if (!file.open(mode))
        return false;
    const HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(file.handle()));
    if (handle == INVALID_HANDLE_VALUE || GetFileType(handle) != FILE_TYPE_DISK) {
        file.close();
        return false;
    }
    return true;
}

} // namespace RegularFile
