// The current folder of a drive other than the current one, which a path
// of the drive letter and colon alone ("Q:") names on Windows. Other systems
// have no drives.
#pragma once

#include <string>

namespace testlib {

// Sets it for `drive` ("Q:") to `folder` (which need not exist); an empty
// folder forgets it, so that "Q:" names the drive's root again. False where
// the system has no drives.
bool setDriveFolder(const std::string& drive, const std::string& folder);

} // namespace testlib
