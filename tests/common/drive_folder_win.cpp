#include "drive_folder.h"

#include <windows.h>

namespace testlib {

// Windows keeps each drive's current folder in a hidden variable of the
// environment named "=Q:".
bool setDriveFolder(const std::string& drive, const std::string& folder)
{
    const std::string name = "=" + drive;
    return SetEnvironmentVariableA(name.c_str(), folder.empty() ? nullptr : folder.c_str()) != 0;
}

} // namespace testlib
