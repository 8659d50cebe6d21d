// The frame's one door to the update check. The build links one of two
// files behind it: update_checker_on.cpp makes the checker, and
// update_checker_off.cpp, for a plug-in built without the update check,
// makes none, so that such a plug-in asks no server and keeps no file.
#pragma once

#include <string>

class CUpdateCheck;

namespace lic {

struct CheckRecord;
struct PluginState;

// Releases the checker the plug-in state owns.
struct UpdateCheckerDeleter {
    void operator()(CUpdateCheck* checker) const noexcept;
};

// Phase 4: replaces any earlier checker with one for the state's variant,
// version and revision, which shares the run's record of checks.
void createUpdateChecker(PluginState& state);
// Phase 6: checks when a day has passed since the last check.
void checkForUpdate(PluginState& state);
// Query 9: the waiting notification, once; empty without a checker.
std::string takeUpdateMessage(PluginState& state);

} // namespace lic
