#include "drive_folder.h"

namespace testlib {

bool setDriveFolder(const std::string&, const std::string&)
{
    return false;
}

} // namespace testlib
