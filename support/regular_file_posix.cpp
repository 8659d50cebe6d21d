#include "regular_file.h"

#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace RegularFile {

Kind kindAt(const std::string& path)
{
    struct stat status;
    if (::lstat(path.c_str(), &status) != 0)
        return Kind::Missing;
    return S_ISREG(status.st_mode) ? Kind::Regular : Kind::Other;
}

Opened openExisting(const std::string& path, Access access)
{
    // O_NONBLOCK: a FIFO put there after a look must not keep us waiting
    // for its other end; on a regular file it changes nothing. O_NOFOLLOW: a
    // symbolic link is refused. The 8-bit path is already in the system's
    // encoding.
    const int flags = (access == Access::Write ? O_WRONLY : O_RDONLY) | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW;
    Opened opened;
    const int fd = ::open(path.c_str(), flags);
    if (fd < 0)
        return opened;
    struct stat status;
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(fd);
        return opened;
    }
    opened.handle = fd;
    opened.links = static_cast<unsigned long>(status.st_nlink);
    opened.size = static_cast<long long>(status.st_size);
    return opened;
}

bool close(Handle handle)
{
    return ::close(static_cast<int>(handle)) == 0;
}

bool openForReading(QFile& file, const std::string& path)
{
    const Opened opened = openExisting(path, Access::Read);
    if (opened.handle == noHandle)
        return false;
    const int fd = static_cast<int>(opened.handle);
    if (file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle))
        return true;
    // Qt owns the descriptor only once the device counts as open.
    if (file.isOpen())
        file.close();
    else
        ::close(fd);
    return false;
}

} // namespace RegularFile
