/*
 * Reads the times of the last update check and notification and decides whether a new check is
 * due. The bytes of the program's and the user's file are decoded separately, merged by laterOf,
 * and passed to isCheckDue with the current time. Nothing here writes a file or keeps state
 * between calls.
 */
#include "update_state.h"

#include <QDateTime>
#include <QFile>
#include <QStandardPaths>
#include <QtEndian>
#include <algorithm>

namespace demo {

QString stateFilePath(const QString& programFolder)
{
    return programFolder + QStringLiteral("/updtChck.dat");
}

QString userStateFilePath()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    return folder.isEmpty() ? QString() : folder + QStringLiteral("/Quellvantor/updtChck.dat");
}

QByteArray stateFileBytes(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    // The limit bounds the read; a longer file still gives more than 8 bytes and is rejected when
    // decoded.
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

// The result is always usable. With neither file usable both times are 0, which makes a check due
// at any present-day time.
UpdateState laterOf(const UpdateState& program, const UpdateState& user)
{
    UpdateState later;
    later.usable = true;
    later.lastCheckTime = program.usable ? program.lastCheckTime : 0.0f;
    later.lastNotificationTime = program.usable ? program.lastNotificationTime : 0.0f;
    if (user.usable) {
        later.lastCheckTime = std::max(later.lastCheckTime, user.lastCheckTime);
        later.lastNotificationTime = std::max(later.lastNotificationTime, user.lastNotificationTime);
    }
    return later;
}

bool isCheckDue(const UpdateState& state, float now)
{
    return !state.usable || now > state.lastCheckTime + checkPeriodSeconds;
}

float currentSeconds()
{
    // At present-day values a float moves in steps of 128 seconds, so the one-day limit is only
    // that exact.
    return static_cast<float>(static_cast<quint32>(QDateTime::currentSecsSinceEpoch()));
}

} // namespace demo
