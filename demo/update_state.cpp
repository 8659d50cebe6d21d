#include "update_state.h"

#include <QDateTime>
#include <QFile>
#include <QtEndian>

namespace demo {

QString stateFilePath(const QString& programFolder)
{
    return programFolder + QStringLiteral("/updtChck.dat");
}

QByteArray stateFileBytes(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.read(64);
}

UpdateState decodeUpdateState(const QByteArray& bytes)
{
    UpdateState state;
    if (bytes.size() != 8)
        return state;
    state.usable = true;
    state.lastCheckTime = qFromLittleEndian<float>(bytes.constData());
    state.lastNotificationTime = qFromLittleEndian<float>(bytes.constData() + 4);
    return state;
}

bool isCheckDue(const UpdateState& state, float now)
{
    return !state.usable || now > state.lastCheckTime + checkPeriodSeconds;
}

float currentSeconds()
{
    return static_cast<float>(static_cast<quint32>(QDateTime::currentSecsSinceEpoch()));
}

} // namespace demo
