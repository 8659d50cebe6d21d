// What the phase-6 benchmarks share: the state file beside this program,
// waiting on the main loop for a check to end, and timing one call.
#pragma once

#include <QString>
#include <chrono>
#include <functional>

namespace bench {

// How long a check may take before a benchmark gives up on it.
constexpr int replyWaitMs = 5000;

// The checker keeps its state beside the executable that hosts it.
QString stateFilePath();

// The state file holds a last check (its first 4 bytes are not zeros).
bool lastCheckRecorded();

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
