// The thread the proxy lookups run on, one file per system: it keeps the
// plug-in's code mapped until it is out of it, even when the host unloads
// the plug-in meanwhile.
#pragma once

namespace lic {

// Whether lookups leave get() and the main thread in this build.
bool proxyLookupOnThread();

// Starts a thread that nothing waits for, which runs takeLookupTurns().
// False when none could start.
bool startLookupThread();

// The lookup thread's work: every lookup waiting, in turn, until none is
// left (proxy_lookup_worker.cpp).
void takeLookupTurns();

} // namespace lic
