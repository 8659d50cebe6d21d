// A thread that keeps to file permissions as a user who is not root does:
// while one lives, this thread's privileges over file permissions (root's)
// are set aside, so that a file it may not write or a folder it may not add
// to stops it. Other threads keep theirs. Given back at the end.
#pragma once

namespace testlib {

class WithoutPermissionOverrides
{
public:
    WithoutPermissionOverrides();
    ~WithoutPermissionOverrides();
    WithoutPermissionOverrides(const WithoutPermissionOverrides&) = delete;
    WithoutPermissionOverrides& operator=(const WithoutPermissionOverrides&) = delete;

    // False where they could not be set aside, and on Windows, whose
    // permissions are no mode bits.
    bool holds() const { return ok; }

private:
    bool ok = false;
    bool changed = false;
    unsigned saved[2] = {0, 0};
};

} // namespace testlib
