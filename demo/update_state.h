// What the host can see of the update check from outside: the state file
// "updtChck.dat" (two little-endian floats, the times of the last check and
// of the last notification) in the folder of the running program, and the
// user's own one, whose later times count too.
#pragma once

#include <QByteArray>
#include <QString>

namespace demo {

struct UpdateState {
    bool usable = false; // present and exactly 8 bytes
    float lastCheckTime = 0.0f;
    float lastNotificationTime = 0.0f;
};

constexpr float checkPeriodSeconds = 86400.0f;

QString stateFilePath(const QString& programFolder);
QString userStateFilePath(); // empty where the system names no user data folder
QByteArray stateFileBytes(const QString& path); // empty when missing
UpdateState decodeUpdateState(const QByteArray& bytes);
// The times the plug-in goes by: the later of each from the program's file
// (one that is not usable counts as never checked) and the user's.
UpdateState laterOf(const UpdateState& program, const UpdateState& user);

// The plug-in's own rule: due when the file is unusable, or when more than a
// day has passed since the last check (single precision, as it counts).
bool isCheckDue(const UpdateState& state, float now);
float currentSeconds();

} // namespace demo
