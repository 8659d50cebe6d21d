// The plug-in frame as C++: what each exported entry point does, callable
// without loading the library. The entry points in exports.cpp only
// translate types and keep exceptions inside.
#pragma once

#include "plugin_state.h"

namespace lic {

// A run lasts from start() to end(). start() begins from the initial state
// where an earlier start of this load was made; so do init(),
// setMainWindow() and run() as the first call after end(), so that what a
// host stores before its next start stays.
//
// Loads and binds the host library from the working directory and checks
// the host's version. True when started; on refusal it has printed why.
bool start();
// Ends the update check if one is alive and the run's record of checks,
// then releases the host library. The stored values stay for the queries.
void end();

struct HostTexts {
    const char* version;
    const char* revision;
    const char* serializationVersion;
    const char* qtSuffix;
    const char* buildDate;
    const char* qtVersion;
};
// Stores the host's settings; null texts count as empty.
void init(unsigned char xmlFilesEnabled, int variantSelector, int hostVersion, int hostRevision,
          const HostTexts& texts);
void setMainWindow(void* handle);
// The about box's text in a new[] block owned by the caller.
char* newAboutText(const PluginState& state);
// Phases 4 (create checker), 5 (destroy it) and 6 (check) of the host's
// start-up and shut-down; other phases do nothing.
void run(int phase);

constexpr int lowestHostVersion = 30600;
constexpr int expectedHostVersion = 40000;

} // namespace lic
