#include "vclock.h"

#include <QDateTime>

namespace VClock {

quint32 currentSeconds()
{
    // Straight from the UTC clock: going through the local date and time costs
    // about 10 us of time-zone work on every check, for the same number.
    return static_cast<quint32>(QDateTime::currentSecsSinceEpoch());
}

} // namespace VClock
