// What the phase-6 benchmarks share: the state file beside this program,
// the floor every phase 6 stands on, a due check timed round by round,
// waiting on the main loop for a check to end, and timing one call.
#pragma once

#include "plugin_library.h"

#include <QString>
#include <benchmark/benchmark.h>
#include <chrono>
#include <functional>

namespace bench {

// How long a check may take before a benchmark gives up on it.
constexpr int replyWaitMs = 5000;
constexpr int phaseCreate = 4;
constexpr int phaseDestroy = 5;
constexpr int phaseCheck = 6;
// The logging rule every phase 6 sets.
constexpr const char* rule = "qt.network.ssl.warning=false";

// The checker keeps its state beside the executable that hosts it.
QString stateFilePath();

// Writes the state file's 8 bytes (0.0 and 0.0: every check is due).
bool writeState(float lastCheck, float lastNotification);

// The state file holds a last check (its first 4 bytes are not zeros).
bool lastCheckRecorded();

// The floor of every phase 6: the one logging rule it sets, and the 8 bytes
// of the state file at `path`; false where the file cannot be opened.
bool ruleAndRead(const QString& path);
// The floor of a due phase 6: the rule, the read, and the check recorded
// before it is asked, 8 bytes written as the plug-in writes them.
bool ruleReadAndRecord(const QString& path);

// Due checks through `plugin`, one a round: a fresh checker (phase 5 and 4)
// and a state file that makes the check due, untimed; then phase 6, timed
// until licPlugin_run returns; then, untimed, the outcome recorded.
void timeDuePhase6(benchmark::State& state, PluginLibrary& plugin);

// Runs the main loop until `done`, false after replyWaitMs.
bool spinUntil(const std::function<bool()>& done);

template <typename Call>
double secondsOf(Call call)
{
    const auto start = std::chrono::steady_clock::now();
    call();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

} // namespace bench
