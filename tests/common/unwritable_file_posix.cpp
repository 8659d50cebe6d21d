#include "unwritable_file.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace testlib {

namespace {

bool canWrite(const std::string& path)
{
    const int fd = open(path.c_str(), O_WRONLY | O_APPEND);
    if (fd < 0)
        return false;
    close(fd);
    return true;
}

// The immutable attribute: not even root writes such a file. Setting it
// takes CAP_LINUX_IMMUTABLE and a file system that has it.
bool setImmutable(const std::string& path, bool immutable)
{
    const int fd = open(path.c_str(), O_RDONLY);
    if (fd < 0)
        return false;
    int flags = 0;
    bool done = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (done) {
        flags = immutable ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
        done = ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    close(fd);
    return done;
}

} // namespace

UnwritableFile::UnwritableFile(std::string path_) : path(std::move(path_))
{
    chmod(path.c_str(), 0444);
    if (canWrite(path))
        locked = setImmutable(path, true);
    unwritable = !canWrite(path);
}

UnwritableFile::~UnwritableFile()
{
    if (locked)
        setImmutable(path, false);
    chmod(path.c_str(), 0644);
}

} // namespace testlib
