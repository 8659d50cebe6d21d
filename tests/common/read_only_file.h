// A read-only install for a test: while one lives, this thread can read the
// file at the path but neither write it nor make files beside it, even in a
// process run as root, as a user cannot in a folder of the system's. Other
// threads keep their rights. Everything is given back at the end.
#pragma once

#include <memory>
#include <string>

namespace testlib {

class WithoutPermissionOverrides;

class ReadOnlyFile
{
public:
    explicit ReadOnlyFile(std::string path);
    ~ReadOnlyFile();
    ReadOnlyFile(const ReadOnlyFile&) = delete;
    ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;

    // False when the file could not be made read-only.
    bool holds() const { return ok; }

private:
    std::string path;
    bool ok = false;
    // What each system keeps to give back: the thread's privileges, or a
    // handle that shuts writers out.
    std::unique_ptr<WithoutPermissionOverrides> overrides;
    void* handle = nullptr;
};

} // namespace testlib
