#include "vclock.h"

#include <QDateTime>

namespace VClock {

quint32 currentSeconds()
{
    return static_cast<quint32>(QDateTime::currentDateTime().toSecsSinceEpoch());
}

} // namespace VClock
