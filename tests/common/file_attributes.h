// What a test looks at and sets on a file beyond its bytes: permission
// bits, the umask, hard links and which file a name stands for. Paths are
// 8-bit text in the system's encoding. Windows has no permission bits and
// no umask: there the calls for them answer -1 or false.
#pragma once

#include <string>

namespace testlib {

// The permission bits (st_mode & 07777); -1 where there is no file.
int permissionBits(const std::string& path);
bool setPermissionBits(const std::string& path, int bits);
// Sets the process's umask and gives the one before.
int setUmask(int mask);
// Gives the file to the user "nobody" and that user's group; false where
// the system has no such user or lets no one here do it.
bool giveToNobody(const std::string& path);

// A second name for the file `target`; false when the system made none.
bool makeHardLink(const std::string& target, const std::string& path);
// How many names the file has; -1 where there is no file.
long linkCount(const std::string& path);
// Which file the name stands for (its inode or file index); the same
// number for the same file as long as it exists, 0 where there is none.
unsigned long long fileIdentity(const std::string& path);

} // namespace testlib
