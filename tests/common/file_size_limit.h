// A full disk for a test: while one lives, no file of this process can grow
// past `bytes`, and a write past it fails with an error (as on a full disk)
// instead of ending the process. Given back at the end.
#pragma once

namespace testlib {

class FileSizeLimit
{
public:
    explicit FileSizeLimit(long long bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

    // False where the system has no such limit (Windows) or it could not be set.
    bool holds() const { return ok; }

private:
    bool ok = false;
    unsigned long long savedLimit[2] = {0, 0};
    void (*savedHandler)(int) = nullptr;
};

// Whether the signal that a write past the limit raises is as a host leaves
// it: at its default disposition and not blocked in this thread. True where
// the system has no such signal (Windows).
bool fileSizeSignalAtDefault();

} // namespace testlib
