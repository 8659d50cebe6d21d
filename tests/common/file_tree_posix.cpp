#include "file_tree.h"

#include <algorithm>
#include <dirent.h>
#include <ftw.h>
#include <unistd.h>

namespace testlib {

namespace {

// nftw takes no context: one walk at a time, on the test's thread.
const std::string* wanted = nullptr;
int count = 0;

int countOne(const char* path, const struct stat*, int type, FTW* where)
{
    if (type == FTW_F && *wanted == path + where->base)
        ++count;
    return 0;
}

int removeOne(const char* path, const struct stat*, int type, FTW*)
{
    return (type == FTW_DP ? ::rmdir(path) : ::unlink(path)) == 0 ? 0 : 1;
}

} // namespace

int filesNamed(const std::string& root, const std::string& name)
{
    wanted = &name;
    count = 0;
    ::nftw(root.c_str(), countOne, 16, FTW_PHYS);
    return count;
}

std::vector<std::string> namesIn(const std::string& folder)
{
    std::vector<std::string> names;
    if (DIR* listing = ::opendir(folder.c_str())) {
        while (const dirent* entry = ::readdir(listing)) {
            const std::string name = entry->d_name;
            if (name != "." && name != "..")
                names.push_back(name);
        }
        ::closedir(listing);
    }
    std::sort(names.begin(), names.end());
    return names;
}

bool removeTree(const std::string& root)
{
    return ::nftw(root.c_str(), removeOne, 16, FTW_PHYS | FTW_DEPTH) == 0;
}

} // namespace testlib
