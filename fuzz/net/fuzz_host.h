// The stand-in host of the fuzzer: the plug-in through the real loader,
// started beside the stand-in host library, and the host's calls, each
// also when a host should not make it.
#pragma once

#include "plugin_library.h"

#include <memory>
#include <string>

namespace netfuzz {

class FuzzHost
{
public:
    explicit FuzzHost(std::string hostFolder) : hostFolder(std::move(hostFolder)) {}

    // Loads the plug-in unless it is, and starts a run of it (ending the one
    // before); false with `why` when it cannot.
    bool ensureStarted(std::string& why);
    bool loaded() const { return plugin != nullptr; }

    void init(int version, int revision);
    void run(int phase);
    // Query 9, the block released as a host releases it.
    std::string notification();
    // simEnd, then the library released; false when it stays mapped.
    bool endAndUnload();

private:
    std::string hostFolder;
    std::unique_ptr<PluginLibrary> plugin;
};

} // namespace netfuzz
