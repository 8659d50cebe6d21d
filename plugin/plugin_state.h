// The process-wide plug-in state: filled by the entry points, read by the
// queries. Touched only from the host's main thread, so nothing is locked.
#pragma once

#include "update_checker.h"

#include <memory>
#include <string>

namespace lic {

constexpr int standardEdition = 1;
constexpr int customCompilation = -1;

struct PluginState {
    void* hostLibrary = nullptr;
    void* mainWindow = nullptr;
    int variant = customCompilation;
    unsigned char xmlFilesEnabled = 0;
    int hostVersion = 0;
    int hostRevision = 0;
    std::string versionText;
    std::string revisionText;
    std::string serializationVersionText;
    std::string qtSuffixText;
    std::string buildDateText;
    std::string qtVersionText;
    // The about box's text, composed by init from what it stores: each query
    // copies it. Empty until then (a composed text never is), and a query
    // then composes it from the defaults.
    std::string aboutText;
    std::unique_ptr<CUpdateCheck, UpdateCheckerDeleter> updateChecker;

    PluginState();
    ~PluginState();
};

// Built when the library is loaded, as a plain object: the queries read it
// on every call and must not pay for a guarded first use.
extern PluginState pluginStateInstance;

inline PluginState& pluginState()
{
    return pluginStateInstance;
}

} // namespace lic
