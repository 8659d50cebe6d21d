#include "state_file.h"

#include "support.h"

#include <cmath>
#include <cstring>
#include <exception>

namespace lic {

namespace {

constexpr qint64 stateFileLength = 8;

// The file's layout, for loading and storing alike: each time's bits least
// significant byte first, whatever the machine's byte order.
void transferTime(VArchive& archive, float& value)
{
    quint32 bits = 0;
    if (archive.isLoading()) {
        for (int shift = 0; shift < 32; shift += 8) {
            qint8 byte = 0;
            archive >> byte;
            bits |= static_cast<quint32>(static_cast<quint8>(byte)) << shift;
        }
        std::memcpy(&value, &bits, sizeof value);
    } else {
        std::memcpy(&bits, &value, sizeof bits);
        for (int shift = 0; shift < 32; shift += 8)
            archive << static_cast<qint8>(static_cast<quint8>(bits >> shift));
    }
}

void transferTimes(VArchive& archive, float& lastCheck, float& lastNotification)
{
    transferTime(archive, lastCheck);
    transferTime(archive, lastNotification);
}

} // namespace

bool readStateFile(const std::string& path, float& lastCheck, float& lastNotification)
{
    lastCheck = 0.0f;
    lastNotification = 0.0f;
    if (!VFile::exists(path))
        return false;
    try {
        // Anything but a regular file fails to open, and throws.
        VFile file(path, VFile::READ);
        if (file.getLength() != stateFileLength) {
            file.close();
            return false;
        }
        float check = 0.0f;
        float notification = 0.0f;
        {
            VArchive archive(&file, VArchive::LOAD);
            transferTimes(archive, check, notification);
        }
        file.close();
        if (!std::isfinite(check) || !std::isfinite(notification))
            return false;
        lastCheck = check;
        lastNotification = notification;
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

bool writeStateFile(const std::string& path, float lastCheck, float lastNotification)
{
    // The 8 bytes reach the file whole at close: another host on the same
    // install never reads an emptied or half-written file, which it would
    // take for damaged and check again.
    try {
        VFile file(path, VFile::CREATE_WRITE, true);
        if (!file.getFile())
            return false;
        bool written = false;
        {
            VArchive archive(&file, VArchive::STORE);
            transferTimes(archive, lastCheck, lastNotification);
            written = file.close();
        }
        return written;
    } catch (const std::exception&) {
        return false;
    }
}

bool stateFileWritable(const std::string& path)
{
    return WholeFile::couldReplace(path);
}

bool timesBelievable(float lastCheck, float lastNotification, float now, float checkPeriod, float notificationPeriod)
{
    return !(lastCheck > now + checkPeriod) && !(lastNotification > now + notificationPeriod);
}

} // namespace lic
