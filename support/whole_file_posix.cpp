#include "whole_file.h"
#include "whole_file_p.h"

#include "regular_file.h"

#include <cerrno>
#include <csignal>
#include <dirent.h>
#include <fcntl.h>
#include <limits>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace WholeFile {

using namespace detail;

namespace {

// With the effective ids and capabilities, those that open() will use
// (access() takes the real ones).
bool allows(const std::string& path, int mode)
{
    return ::faccessat(AT_FDCWD, path.c_str(), mode, AT_EACCESS) == 0;
}

// A write past the process's file-size limit raises SIGXFSZ, which ends a
// host that leaves it at its default: such a write is not begun. The
// signal's disposition is the host's and stays as it is.
bool sizeAllowed(std::size_t size)
{
    rlimit limit{};
    return ::getrlimit(RLIMIT_FSIZE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY
        || limit.rlim_cur >= static_cast<rlim_t>(size);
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

// O_EXCL never opens what is already there, a link included.
int createBeside(const std::string& path, std::string& name)
{
    int fd = -1;
    makeBeside(path, name, [&fd](const std::string& candidate) {
        fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        return fd >= 0 ? Attempt::Made : errno == EEXIST ? Attempt::Taken : Attempt::Failed;
    });
    return fd;
}

enum class Renamed { Done, NoRename, Failed };

// NoRename where the new file could not be made or not renamed over the old
// one: the folder's business, not the bytes'. Failed where the bytes did not
// all go out (a full disk): writing them over the old file would then leave
// it part old, part new.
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
    const RegularFile::Opened file = RegularFile::openExisting(path, RegularFile::Access::Write);
    if (file.handle == RegularFile::noHandle)
        return false;
    const int fd = static_cast<int>(file.handle);
    bool ok = file.links == 1 && writeAll(fd, bytes, size)
        && (file.size <= static_cast<long long>(size) || ::ftruncate(fd, static_cast<off_t>(size)) == 0);
    ok = RegularFile::close(file.handle) && ok;
    return ok;
}

} // namespace

namespace detail {

void makeFolder(const std::string& folder)
{
    ::mkdir(folder.c_str(), 0777);
}

unsigned long currentProcess()
{
    return static_cast<unsigned long>(::getpid());
}

bool processGone(unsigned long process)
{
    // A larger number would reach kill() as a negative one: a process group.
    if (process > static_cast<unsigned long>(std::numeric_limits<pid_t>::max()))
        return false;
    return ::kill(static_cast<pid_t>(process), 0) != 0 && errno == ESRCH;
}

std::vector<std::string> namesStartingWith(const std::string& folder, const std::string& prefix)
{
    std::vector<std::string> names;
    DIR* listing = ::opendir(folder.c_str());
    if (!listing)
        return names;
    while (const dirent* entry = ::readdir(listing)) {
        const std::string name = entry->d_name;
        if (name.compare(0, prefix.size(), prefix) == 0)
            names.push_back(name);
    }
    ::closedir(listing);
    return names;
}

void removeLoneFile(const std::string& path)
{
    struct stat status;
    if (::lstat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode) && status.st_nlink == 1)
        ::unlink(path.c_str());
}

} // namespace detail

bool replace(const std::string& path, const char* bytes, std::size_t size)
{
    struct stat old;
    const bool exists = ::lstat(path.c_str(), &old) == 0;
    if (exists && (!S_ISREG(old.st_mode) || !allows(path, W_OK)))
        return false;
    if (!sizeAllowed(size))
        return false;
    removeLeftovers(path);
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
