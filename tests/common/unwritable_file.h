// A file that this process can read but not write, whoever runs the test:
// where removing the write permissions is not enough (root writes a file
// of any mode), the system's own lock is set too (the immutable attribute).
// Both are taken back when the object goes, so a temporary folder can
// remove the file.
#pragma once

#include <string>

namespace testlib {

class UnwritableFile
{
public:
    explicit UnwritableFile(std::string path);
    ~UnwritableFile();
    UnwritableFile(const UnwritableFile&) = delete;
    UnwritableFile& operator=(const UnwritableFile&) = delete;

    // False when neither way stops this process from writing the file.
    bool holds() const { return unwritable; }

private:
    std::string path;
    bool locked = false;
    bool unwritable = false;
};

} // namespace testlib
