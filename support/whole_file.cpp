#include "whole_file.h"
#include "whole_file_p.h"

#include <atomic>
#include <climits>

namespace WholeFile::detail {

namespace {

// Decimal digits as std::to_string writes them (no sign, no leading zero),
// read from `at` on.
bool takeNumber(const std::string& text, std::size_t& at, unsigned long long& value)
{
    const std::size_t start = at;
    value = 0;
    for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at) {
        if (at - start == 19)
            return false;
        value = value * 10 + static_cast<unsigned>(text[at] - '0');
    }
    return at > start && (at - start == 1 || text[start] != '0');
}

// The process of a name of makeBeside's, given what follows "<file name>.":
// "<process id>.<n>.new" exactly.
bool leftoverProcess(const std::string& rest, unsigned long& process)
{
    std::size_t at = 0;
    unsigned long long id = 0;
    unsigned long long count = 0;
    if (!takeNumber(rest, at, id) || id > ULONG_MAX || rest.compare(at, 1, ".") != 0)
        return false;
    ++at;
    if (!takeNumber(rest, at, count) || rest.compare(at, std::string::npos, ".new") != 0)
        return false;
    process = static_cast<unsigned long>(id);
    return true;
}

} // namespace

std::string folderOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    if (slash == 0)
        return "/";
    if (slash == 2 && path[1] == ':')
        return path.substr(0, 3);
    return path.substr(0, slash);
}

void makeFolders(const std::string& folder)
{
    for (std::size_t at = folder.find('/', 1);; at = folder.find('/', at + 1)) {
        const std::string part = folder.substr(0, at);
        if (part.back() != '/')
            makeFolder(part);
        if (at == std::string::npos)
            return;
    }
}

bool makeBeside(const std::string& path, std::string& name, const std::function<Attempt(const std::string&)>& make)
{
    static std::atomic<unsigned> count{0};
    const std::string stem = path + "." + std::to_string(currentProcess()) + ".";
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = stem + std::to_string(count++) + ".new";
        const Attempt made = make(name);
        if (made != Attempt::Taken)
            return made == Attempt::Made;
    }
    return false;
}

void removeLeftovers(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    const std::string place = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    const std::string prefix = path.substr(place.size()) + ".";
    for (const std::string& name : namesStartingWith(folderOf(path), prefix)) {
        unsigned long process = 0;
        // No process 0 writes files (Windows would call it gone).
        if (name.compare(0, prefix.size(), prefix) == 0 && leftoverProcess(name.substr(prefix.size()), process)
            && process != 0 && processGone(process))
            removeLoneFile(place + name);
    }
}

} // namespace WholeFile::detail
