#include "update_checker.h"

#include "machine_identity.h"
#include "plugin_state.h"
#include "update_check.h"
#include "vclock.h"

#include <memory>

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
    if (!state.checkRecord)
        state.checkRecord = std::make_shared<CheckRecord>();
    const MachineIdentity identity = machineIdentity();
    state.updateChecker.reset(new CUpdateCheck(getDjb2Hash(identity.identityString.c_str()), identity.machineText,
                                               state.variant, state.hostVersion, state.hostRevision,
                                               std::string(), std::string(), VClock::currentSeconds,
                                               std::string(), state.checkRecord));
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
