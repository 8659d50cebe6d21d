/*
 * Keeps at most one CUpdateCheck in the plug-in state: createUpdateChecker fills the slot, and the
 * later calls use it or, while it is empty, skip the check and answer an empty string.
 */
#include "update_checker.h"

#include "machine_identity.h"
#include "plugin_state.h"
#include "update_check.h"

namespace lic {

// Defined where CUpdateCheck is a complete type, so that delete runs its destructor.
void UpdateCheckerDeleter::operator()(CUpdateCheck* checker) const noexcept
{
    delete checker;
}

void createUpdateChecker(PluginState& state)
{
    // Drop an earlier checker first: one slot, and none may live unowned.
    state.updateChecker.reset();
    const MachineIdentity identity = machineIdentity();
    state.updateChecker.reset(new CUpdateCheck(getDjb2Hash(identity.identityString.c_str()), identity.machineText,
                                               state.variant, state.hostVersion, state.hostRevision));
}

void checkForUpdate(PluginState& state)
{
    if (state.updateChecker)
        state.updateChecker->checkForUpdate();
}

std::string takeUpdateMessage(PluginState& state)
{
    return state.updateChecker ? state.updateChecker->takePendingMessage() : std::string();
}

} // namespace lic
