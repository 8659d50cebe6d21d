#pragma once

#include <QtGlobal>

namespace VClock {

// Seconds since 1970-01-01 00:00:00 UTC, cut to 32 bits.
quint32 currentSeconds();

} // namespace VClock
