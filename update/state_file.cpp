#include "state_file.h"

#include "varchive.h"
#include "vfile.h"
#include "whole_file.h"

#include <cmath>
#include <cstring>
#include <exception>

namespace lic {

namespace {

constexpr qint64 stateFileLength = 8;

// Byte order is fixed by the file, not by the machine: least significant first.
float loadTime(VArchive& archive)
{
    quint32 bits = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        qint8 byte = 0;
        archive >> byte;
        bits |= static_cast<quint32>(static_cast<quint8>(byte)) << shift;
    }
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

void storeTime(char* bytes, float value)
{
    quint32 bits;
    std::memcpy(&bits, &value, sizeof bits);
    for (int shift = 0; shift < 32; shift += 8)
        *bytes++ = static_cast<char>(static_cast<quint8>(bits >> shift));
}

} // namespace

bool readStateFile(const std::string& path, float& lastCheck, float& lastNotification)
{
    lastCheck = 0.0f;
    lastNotification = 0.0f;
    try {
        // A missing file, or anything but a regular one, fails to open: one
        // look at the path instead of a separate existence test.
        VFile file(path, VFile::READ, true);
        if (!file.getFile())
            return false;
        if (file.getLength() != stateFileLength) {
            file.close();
            return false;
        }
        float check;
        float notification;
        {
            VArchive archive(&file, VArchive::LOAD);
            check = loadTime(archive);
            notification = loadTime(archive);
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
    // Two hosts on one install: a file emptied and then written would show
    // the other one a damaged file in between, and it would check again.
    char bytes[stateFileLength];
    storeTime(bytes, lastCheck);
    storeTime(bytes + 4, lastNotification);
    return WholeFile::replace(path, bytes, sizeof bytes);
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
