// The operating system's side of VFile: what lies at a path, and opening a
// file so that nothing but a regular file is ever opened. A FIFO, device,
// socket, folder or symbolic link at the path is left alone (a link is never
// followed, whatever it points to), and the open cannot block even when the
// path is swapped between the look and the open.
// One file per operating system implements this.
#pragma once

#include <QIODevice>
#include <string>

class QFile;

namespace RegularFile {

enum class Kind {
    Missing, // nothing there (or nothing that can be looked at)
    Regular, // a regular file
    Other,   // a folder, FIFO, device, socket, symbolic link: never to be opened
};

// The path's last part is looked at itself: a symbolic link there (or, on
// Windows, any reparse point) is Other, even one that points nowhere. The path
// is 8-bit text in the local code page.
Kind kindAt(const std::string& path);

// Opens `file` on `path` with `mode` (ReadOnly, WriteOnly or both, with or
// without Truncate); writing creates a missing file but no folder. False,
// with `file` closed, when the path cannot be opened, is a link, or is not a
// regular file once opened; content is emptied only after that is known.
bool open(QFile& file, const std::string& path, QIODevice::OpenMode mode);

} // namespace RegularFile
