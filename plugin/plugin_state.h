// The process-wide plug-in state: filled by the entry points, read by the
// queries. Touched only from the host's main thread, so nothing is locked.
#pragma once

#include "update_checker.h"

#include <memory>
#include <string>

namespace lic {

constexpr int standardEdition = 1;
constexpr int customCompilation = -1;

// How far the host's course has come since the state was new: a run lasts
// from simStart to simEnd.
enum class Course { fresh, started, ended };

struct PluginState {
    void* hostLibrary = nullptr;
    // Held for the host: no operation of the plug-in reads it.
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
    // What this run's checks recorded, for every checker of the run; before
    // the checker, which records into it as it goes.
    std::shared_ptr<CheckRecord> checkRecord;
    std::unique_ptr<CUpdateCheck, UpdateCheckerDeleter> updateChecker;
    Course course = Course::fresh;

    PluginState();
    PluginState& operator=(PluginState&&) noexcept;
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
