#include "file_size_limit.h"

namespace testlib {

// Windows limits no process's file sizes.
FileSizeLimit::FileSizeLimit(long long) {}

FileSizeLimit::~FileSizeLimit() {}

bool fileSizeSignalAtDefault()
{
    return true;
}

} // namespace testlib
