// The operating system's side of VFile: what lies at a path, and opening a
// file so that nothing but a regular file (or a link to one) is ever opened.
// A FIFO, device, socket or folder at the path is left alone, and the open
// cannot block even when the path is swapped between the look and the open.
// One file per operating system implements this.
#pragma once

#include <QIODevice>
#include <string>

class QFile;

namespace RegularFile {

enum class Kind {
    Missing, // nothing there (or nothing that can be looked at)
    Regular, // a regular file, reached through links or not
    Other,   // a folder, FIFO, device, socket: never to be opened
};

// Links are followed; the path is 8-bit text in the local code page.
Kind kindAt(const std::string& path);

// Opens `file` on `path` with `mode` (ReadOnly, WriteOnly or both, with or
// without Truncate); writing creates a missing file but no folder. False,
// with `file` closed, when the path cannot be opened or is not a regular
// file once opened; content is emptied only after that is known.
bool open(QFile& file, const std::string& path, QIODevice::OpenMode mode);

} // namespace RegularFile
