// How many file descriptors (on Windows: handles to files, devices and
// pipes) this process holds open, to show that none was left behind; -1
// where the system does not tell.
#pragma once

namespace testlib {

int openDescriptorCount();

} // namespace testlib
