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

bool open(QFile& file, const std::string& path, QIODevice::OpenMode mode)
{
    // O_NONBLOCK: a FIFO put there after kindAt() must not keep us waiting
    // for its other end; on a regular file it changes nothing. O_NOFOLLOW: a
    // symbolic link is refused, also a dangling one that O_CREAT would
    // otherwise follow to make its target. The 8-bit path is already in the
    // system's encoding.
    int flags = O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW;
    const bool reads = mode & QIODevice::ReadOnly;
    const bool writes = mode & QIODevice::WriteOnly;
    if (reads && writes)
        flags |= O_RDWR | O_CREAT;
    else if (writes)
        flags |= O_WRONLY | O_CREAT;
    else if (reads)
        flags |= O_RDONLY;
    else
        return false;
    const int fd = ::open(path.c_str(), flags, 0666);
    if (fd < 0)
        return false;
    struct stat status;
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)
        || ((mode & QIODevice::Truncate) && ::ftruncate(fd, 0) != 0)) {
        ::close(fd);
        return false;
    }
    if (file.open(fd, mode, QFileDevice::AutoCloseHandle))
        return true;
    // Qt owns the descriptor only once the device counts as open.
    if (file.isOpen())
        file.close();
    else
        ::close(fd);
    return false;
}

} // namespace RegularFile
