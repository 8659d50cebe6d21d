#include "plugin_state.h"

#include "update_check.h"

namespace lic {

PluginState::PluginState() = default;

PluginState::~PluginState() = default;

PluginState pluginStateInstance;

} // namespace lic
