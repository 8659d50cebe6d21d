#include "plugin_state.h"

namespace lic {

PluginState::PluginState() = default;

PluginState& PluginState::operator=(PluginState&&) noexcept = default;

PluginState::~PluginState() = default;

PluginState pluginStateInstance;

} // namespace lic
