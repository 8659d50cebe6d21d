// The high-water mark of this process's memory, for bounds on what a test
// lets an outside input cost.
#pragma once

namespace testlib {

// Kilobytes.
long long peakMemoryKb();
// Brings the mark down to the memory in use now where the system allows it,
// so that a test's growth shows whatever ran before it. Where it does not,
// the mark stays, and a test can only show growth past it.
void resetPeakMemory();

} // namespace testlib
