#include "fuzz_host.h"

#include "working_directory_guard.h"

namespace netfuzz {

bool FuzzHost::ensureStarted(std::string& why)
{
    if (plugin) {
        // Each check a run of its own: the plug-in keeps the record of a
        // run's checks from simStart to simEnd.
        plugin->simEnd();
    } else {
        plugin = std::make_unique<PluginLibrary>();
        if (!plugin->load()) {
            why = plugin->error();
            plugin.reset();
            return false;
        }
    }
    // The plug-in finds the host library in the working directory.
    WorkingDirectoryGuard guard(hostFolder);
    if (!guard.entered() || plugin->simStart(nullptr, 0) != 1) {
        why = "simStart refused in " + hostFolder;
        plugin.reset();
        return false;
    }
    return true;
}

void FuzzHost::init(int version, int revision)
{
    plugin->licPlugin_init(0, 1, version, revision, "4.0.0", "(rev. 5)", "22", "64-bit", "Dec 22 2026", "5.15.8");
}

void FuzzHost::run(int phase)
{
    plugin->licPlugin_run(phase);
}

std::string FuzzHost::notification()
{
    return PluginLibrary::text(plugin->licPlugin_getStringVal(9));
}

bool FuzzHost::endAndUnload()
{
    plugin->simEnd();
    plugin.reset();
    // Asked only after reset has destroyed the library object, so true means the plug-in has
    // really left the process.
    return !PluginLibrary::isMapped();
}

} // namespace netfuzz
