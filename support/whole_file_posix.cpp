#include "whole_file.h"

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace WholeFile {

namespace {

std::string folderOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

// With the effective ids and capabilities, those that open() will use
// (access() takes the real ones).
bool allows(const std::string& path, int mode)
{
    return ::faccessat(AT_FDCWD, path.c_str(), mode, AT_EACCESS) == 0;
}

// The folders on the way, made from the path's own bytes; a failure shows
// when the file is made.
void makeFolders(const std::string& folder)
{
    for (std::size_t at = folder.find('/', 1);; at = folder.find('/', at + 1)) {
        ::mkdir(folder.substr(0, at).c_str(), 0777);
        if (at == std::string::npos)
            return;
    }
}

bool writeAll(int fd, const char* bytes, std::size_t size)
{
    off_t offset = 0;
    while (size > 0) {
        const ssize_t n = ::pwrite(fd, bytes, size, offset);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        bytes += n;
        size -= static_cast<std::size_t>(n);
        offset += n;
    }
    return true;
}

// A name beside the file that no other writer uses at the same time: this
// process's id and a count. O_EXCL never opens what is already there, a
// link included.
int createBeside(const std::string& path, std::string& name)
{
    static std::atomic<unsigned> count{0};
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = path + "." + std::to_string(::getpid()) + "." + std::to_string(count++) + ".new";
        const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

enum class Renamed { Done, NoRename, Failed };

// NoRename where the new file could not be made or not renamed over the old
// one: the folder's business, not the bytes'. Failed where the bytes did not
// all go out (a full disk, a size limit): writing them over the old file
// would then leave it part old, part new.
Renamed replaceByRename(const std::string& path, const char* bytes, std::size_t size, const struct stat* old)
{
    std::string name;
    const int fd = createBeside(path, name);
    if (fd < 0)
        return Renamed::NoRename;
    // The old file's group where we belong to it, and its bits; the owner
    // stays us: a file given away could no longer be removed from a sticky
    // folder. A file system without permission bits leaves the old file as
    // the one that has them.
    if (old) {
        const bool grouped = ::fchown(fd, static_cast<uid_t>(-1), old->st_gid) == 0;
        (void)grouped;
        if (::fchmod(fd, old->st_mode & 0777) != 0) {
            ::close(fd);
            ::unlink(name.c_str());
            return Renamed::NoRename;
        }
    }
    bool ok = writeAll(fd, bytes, size);
    // A disk that refuses the bytes may say so only at close.
    ok = ::close(fd) == 0 && ok;
    if (ok && ::rename(name.c_str(), path.c_str()) == 0)
        return Renamed::Done;
    ::unlink(name.c_str());
    return ok ? Renamed::NoRename : Renamed::Failed;
}

bool overwriteInPlace(const std::string& path, const char* bytes, std::size_t size)
{
    // O_NONBLOCK: a FIFO put there meanwhile must not keep us waiting.
    const int fd = ::open(path.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat status;
    bool ok = ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && status.st_nlink == 1
        && writeAll(fd, bytes, size)
        && (status.st_size <= static_cast<off_t>(size) || ::ftruncate(fd, static_cast<off_t>(size)) == 0);
    ok = ::close(fd) == 0 && ok;
    return ok;
}

} // namespace

bool replace(const std::string& path, const char* bytes, std::size_t size)
{
    struct stat old;
    const bool exists = ::lstat(path.c_str(), &old) == 0;
    if (exists && (!S_ISREG(old.st_mode) || !allows(path, W_OK)))
        return false;
    if (!exists)
        makeFolders(folderOf(path));
    const Renamed renamed = replaceByRename(path, bytes, size, exists ? &old : nullptr);
    if (renamed == Renamed::Done)
        return true;
    return exists && renamed == Renamed::NoRename && overwriteInPlace(path, bytes, size);
}

bool couldReplace(const std::string& path)
{
    struct stat status;
    if (::lstat(path.c_str(), &status) == 0) {
        if (!S_ISREG(status.st_mode) || !allows(path, W_OK))
            return false;
        return status.st_nlink == 1 || allows(folderOf(path), W_OK | X_OK);
    }
    // Nothing there yet: whatever must be made is made in the nearest
    // folder that exists. A file on the way (ENOTDIR) ends the search.
    std::string folder = folderOf(path);
    while (::stat(folder.c_str(), &status) != 0) {
        const bool missing = errno == ENOENT;
        const std::string up = folderOf(folder);
        if (!missing || up == folder)
            return false;
        folder = up;
    }
    return S_ISDIR(status.st_mode) && allows(folder, W_OK | X_OK);
}

} // namespace WholeFile
