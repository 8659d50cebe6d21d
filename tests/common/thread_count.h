// How many threads this process has, to show that none was left behind or
// started beside another; -1 where the system does not tell.
#pragma once

namespace testlib {

int threadCount();

} // namespace testlib
