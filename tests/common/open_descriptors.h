// How many file descriptors this process holds open, to show that none was
// left behind; -1 where the system does not tell (Windows).
#pragma once

namespace testlib {

int openDescriptorCount();

} // namespace testlib
