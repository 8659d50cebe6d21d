// The plug-in built without the update check: phase 4 makes no checker, so
// phases 4 to 6 do nothing and query 9 answers "". Nothing here reads the
// machine's identity, opens a file or needs Qt's network library.
#include "update_checker.h"

#include "plugin_state.h"

namespace lic {

// No checker is ever made, so there is never one to release.
void UpdateCheckerDeleter::operator()(CUpdateCheck*) const noexcept {}

void createUpdateChecker(PluginState&) {}

void checkForUpdate(PluginState&) {}

std::string takeUpdateMessage(PluginState&)
{
    return std::string();
}

} // namespace lic
