// Inside the whole-file writer: the parts both systems share
// (whole_file.cpp) and the system calls they rest on (whole_file_posix.cpp,
// whole_file_win.cpp). Paths have forward slashes only: on Windows a
// backslash may be the second byte of a double-byte character.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace WholeFile::detail {

// The folder of a path: "." where it has none, "/" for a file at the root,
// and "C:/" for one at a drive's root ("C:" alone names the drive's current
// folder, which can be anywhere).
std::string folderOf(const std::string& path);

// Makes the folders missing on the way, from the path's own bytes; a
// failure shows when the file is made.
void makeFolders(const std::string& folder);

enum class Attempt { Made, Taken, Failed };

// A new file beside `path` under a name that no other writer uses at the
// same time: "<path>.<process id>.<n>.new", n counting on in this process.
// `make` tries one name and never opens what is there already; a name that
// is taken moves on to the next, 100 at most. False where none was made.
bool makeBeside(const std::string& path, std::string& name, const std::function<Attempt(const std::string&)>& make);

// Removes the new files of makeBeside's naming that a writer of a process
// that is gone left beside `path` (killed in its write): only regular files
// of one name, never through a link; what a live process may still use
// stays.
void removeLeftovers(const std::string& path);

// The system's side.
void makeFolder(const std::string& folder);
unsigned long currentProcess();
// True only where the system says that no such process is there.
bool processGone(unsigned long process);
// The names of the folder's entries that begin with `prefix`.
std::vector<std::string> namesStartingWith(const std::string& folder, const std::string& prefix);
// Removes the file at `path` where it is a regular file of one name.
void removeLoneFile(const std::string& path);

} // namespace WholeFile::detail
