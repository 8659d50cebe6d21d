// The operating system's side of opening a file so that nothing but a
// regular file is ever opened: for VFile's reads and for the whole-file
// writer's writes in place. A FIFO, device, socket, folder or symbolic link
// at the path is left alone (a link is never followed, whatever it points
// to), and the open cannot block even when the path is swapped between the
// look and the open. Paths are 8-bit text in the local code page.
// One file per operating system implements this.
#pragma once

#include <cstdint>
#include <string>

class QFile;

namespace RegularFile {

enum class Kind {
    Missing, // nothing there (or nothing that can be looked at)
    Regular, // a regular file
    Other,   // a folder, FIFO, device, socket, symbolic link: never to be opened
};

// The path's last part is looked at itself: a symbolic link there (or, on
// Windows, any reparse point) is Other, even one that points nowhere.
Kind kindAt(const std::string& path);

// The system's handle of an open file: a descriptor, or on Windows a HANDLE.
using Handle = std::intptr_t;
constexpr Handle noHandle = -1;

struct Opened {
    Handle handle = noHandle;
    unsigned long links = 0; // how many names the file has
    long long size = 0;      // in bytes
};

enum class Access { Read, Write };

// Opens the regular file that is at `path` already, never making one and
// never emptying it. On Windows the file stays shared with every other
// reader and writer, deleting and renaming included. The handle is noHandle
// where nothing is there, where it is a link or no regular file once
// opened, or where its permissions forbid the access.
Opened openExisting(const std::string& path, Access access);
// Closes what openExisting opened; false where the system reports an error
// (a disk may refuse written bytes only then).
bool close(Handle handle);

// `file` opened for reading on the regular file at `path`, through
// openExisting; false, with `file` closed, where it cannot be.
bool openForReading(QFile& file, const std::string& path);

} // namespace RegularFile
