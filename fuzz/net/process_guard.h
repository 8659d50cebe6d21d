// What the fuzzer's process needs of the system beyond sockets: the heap in
// use, and the seed of the running check told on the way out when the
// process dies or a check hangs.
#pragma once

#include <cstddef>
#include <string>

namespace netfuzz {

// Bytes of heap in use now: the sanitizer's count where one runs (blocks it
// holds back after free do not count), the C library's otherwise.
std::size_t heapInUse();

// From now on a crash, a sanitizer's report, or a check that runs longer
// than `hangSeconds` writes the current check's note to standard error.
void guardProcess(int hangSeconds);
// The note of the check that starts now; empty between checks.
void setCurrentCheck(const std::string& note);

} // namespace netfuzz
