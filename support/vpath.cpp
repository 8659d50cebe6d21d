#include "vpath.h"

#include "executable_path.h"

#include <algorithm>

namespace {
constexpr std::size_t pathBufferSize = 2000;
std::string executableFolderCache;

// A program the system cannot name (no /proc, a path past the system's
// limits or past the buffer) would get an empty folder, and the state file
// would land in the root of the file system, or a cut path's folder, one
// that the program does not own: the working directory instead, where the
// host keeps its library.
std::string folderOfUnnamedProgram()
{
    std::string current = systemWorkingDirectory();
    std::replace(current.begin(), current.end(), '\\', '/');
    return current.empty() ? std::string(".") : current;
}

} // namespace

namespace VPath {

std::string executableFolderOf(std::string path)
{
    std::replace(path.begin(), path.end(), '\\', '/');
    // The folder part on the system's own bytes: a round trip through text
    // would turn a name that is no text in the locale's encoding into
    // another (a look-alike folder beside the install).
    const std::size_t slash = path.rfind('/');
    std::string folder = slash == std::string::npos ? std::string(".")
        : slash == 0                                ? std::string("/")
                                                    : path.substr(0, slash);
    if (!folder.empty() && (folder.back() == '/' || folder.back() == '\\')) {
        // A separator right after a byte above 0x7F may be the second byte
        // of a double-byte character in the local code page: keep it.
        const bool afterHighByte = folder.size() > 1
            && static_cast<unsigned char>(folder[folder.size() - 2]) > 0x7F;
        if (!afterHighByte)
            folder.pop_back();
    }
    return folder;
}

std::string getExecutableFolder()
{
    if (executableFolderCache.empty()) {
        const std::string path = systemExecutablePath(pathBufferSize);
        executableFolderCache = path.empty() ? folderOfUnnamedProgram() : executableFolderOf(path);
    }
    return executableFolderCache;
}

} // namespace VPath
