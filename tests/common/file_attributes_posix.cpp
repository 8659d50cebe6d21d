/*
 * Answers each question about a path with one system call and keeps no state between calls.
 */
#include "file_attributes.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace testlib {

int permissionBits(const std::string& path)
{
    // lstat looks at a symbolic link itself, while the chmod in setPermissionBits follows it, so
    // for a link the two deal with different files.
    struct stat status;
    return ::lstat(path.c_str(), &status) == 0 ? static_cast<int>(status.st_mode & 07777) : -1;
}

bool setPermissionBits(const std::string& path, int bits)
{
    return ::chmod(path.c_str(), static_cast<mode_t>(bits)) == 0;
}

int setUmask(int mask)
{
    return static_cast<int>(::umask(static_cast<mode_t>(mask)));
}

bool giveToNobody(const std::string& path)
{
    const passwd* nobody = ::getpwnam("nobody");
    return nobody && ::chown(path.c_str(), nobody->pw_uid, nobody->pw_gid) == 0;
}

bool makeHardLink(const std::string& target, const std::string& path)
{
    return ::link(target.c_str(), path.c_str()) == 0;
}

long linkCount(const std::string& path)
{
    struct stat status;
    return ::lstat(path.c_str(), &status) == 0 ? static_cast<long>(status.st_nlink) : -1;
}

unsigned long long fileIdentity(const std::string& path)
{
    struct stat status;
    // Inode numbers are unique only within one file system, so compare names that lie on the same
    // one.
    return ::lstat(path.c_str(), &status) == 0 ? static_cast<unsigned long long>(status.st_ino) : 0;
}

} // namespace testlib
