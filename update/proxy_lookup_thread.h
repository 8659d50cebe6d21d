// The thread a proxy lookup runs on, one file per system: it keeps the
// plug-in's code mapped until it is out of it, even when the host unloads
// the plug-in meanwhile.
#pragma once

#include <functional>

namespace lic {

// Whether lookups leave get() and the main thread in this build.
bool proxyLookupOnThread();

// Runs `work` on a new thread that nothing waits for. False when none
// could start.
bool startLookupThread(std::function<void()> work);

} // namespace lic
