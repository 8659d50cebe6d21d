// Writing a small file whole, so that a reader in another process finds the
// old bytes or the new ones and never a part of them; and telling, without
// making or writing anything, whether that could be done at a path. Paths
// are 8-bit text in the system's encoding, used as they are. A symbolic
// link, folder, FIFO or device at the path is never written through, nor is
// a file that its own permissions keep us from writing.
// whole_file.cpp holds what both systems share; one file per operating
// system implements the rest.
#pragma once

#include <cstddef>
#include <string>

namespace WholeFile {

// Writes a new file beside the one at `path`, checks that every byte went
// out, and renames it over the old one. The new file takes the old one's
// permission bits (and its group where we belong to it), so that a file
// shared by several users stays shared; a file that did not exist gets the
// usual 0666 less the umask, and missing folders are made (0777 less the
// umask).
// Where the new file cannot be made or renamed (the folder takes no new
// file), the bytes are written over the old file's own in place, without
// emptying it first, unless it has a second hard link (the other name's
// bytes must stay). On Windows, where a reader cannot open a file while
// another is moved over it, a file of one name is always written over in
// place, and only a missing file or a second hard link gets a new file.
// False when the bytes are not in the file; a write that the disk refuses
// to a new file leaves the old one as it was, and so does a limit on the
// size of this process's files below `size` (the write fails as on a full
// disk, with no signal). No file of ours is left beside it, and new files
// that a writer killed in its write left there (of a process that is gone)
// are removed.
bool replace(const std::string& path, const char* bytes, std::size_t size);

// Whether replace() could write at `path`, judged by permissions alone: the
// file where there is one, else the nearest folder that exists on the way
// to it.
bool couldReplace(const std::string& path);

} // namespace WholeFile
