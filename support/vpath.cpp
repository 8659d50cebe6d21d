#include "vpath.h"

#include "executable_path.h"

#include <QFileInfo>
#include <QString>
#include <algorithm>

namespace {
constexpr std::size_t pathBufferSize = 2000;
std::string executableFolderCache;
} // namespace

namespace VPath {

std::string executableFolderOf(std::string path)
{
    std::replace(path.begin(), path.end(), '\\', '/');
    std::string folder = QFileInfo(QString::fromLocal8Bit(path.c_str())).path().toLocal8Bit().toStdString();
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
    if (executableFolderCache.empty())
        executableFolderCache = executableFolderOf(systemExecutablePath(pathBufferSize));
    return executableFolderCache;
}

} // namespace VPath
