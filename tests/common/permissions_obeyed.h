// While one lives, the calling thread meets file permissions as any user
// does, even in a process run as root: a read-only file or folder then stops
// its writes, as it stops a user's. Other threads keep their privileges.
// Where the thread has no privileges over file permissions (or the system
// gives none to a user, as Windows with a read-only file) it changes nothing.
#pragma once

namespace testlib {

class PermissionsObeyed
{
public:
    PermissionsObeyed();
    ~PermissionsObeyed();
    PermissionsObeyed(const PermissionsObeyed&) = delete;
    PermissionsObeyed& operator=(const PermissionsObeyed&) = delete;

    // False when the privileges could not be set aside.
    bool holds() const { return ok; }

private:
    bool ok = false;
    unsigned saved[2] = {0, 0};
};

} // namespace testlib
