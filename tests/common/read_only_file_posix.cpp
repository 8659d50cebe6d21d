/*
 * Takes write permission off the file and its folder, then sets aside the thread's privileges that
 * would override those modes.
 */
#include "read_only_file.h"

#include "permission_overrides.h"

#include <sys/stat.h>

namespace testlib {

namespace {

std::string folderOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    // "dir/a.so" gives "dir"; a bare "a.so" gives ".".
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

} // namespace

ReadOnlyFile::ReadOnlyFile(std::string path_) : path(std::move(path_))
{
    if (::chmod(path.c_str(), 0444) != 0 || ::chmod(folderOf(path).c_str(), 0555) != 0)
        return;
    overrides = std::make_unique<WithoutPermissionOverrides>();
    ok = overrides->holds();
}

ReadOnlyFile::~ReadOnlyFile()
{
    // Privileges come back first, since chmod on another owner's file needs them.
    overrides.reset();
    ::chmod(folderOf(path).c_str(), 0755);
    ::chmod(path.c_str(), 0644);
}

} // namespace testlib
