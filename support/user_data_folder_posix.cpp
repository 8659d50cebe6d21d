#include "user_data_folder.h"

#include <cstdlib>

namespace VPath {

std::string getUserDataFolder()
{
    // As the XDG base-directory rules have it. Without a home there is no
    // folder of the user's at all: not one at the root of the file system.
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    if (dataHome && dataHome[0] == '/')
        return dataHome;
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/')
        return std::string(home) + "/.local/share";
    return std::string();
}

} // namespace VPath
