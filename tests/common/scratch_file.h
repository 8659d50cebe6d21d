#pragma once

namespace testlib {

// A file for scratch output, gone once its descriptor is closed; -1 on failure.
int openScratchFile();

} // namespace testlib
