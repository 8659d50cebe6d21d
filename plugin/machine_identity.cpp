#include "machine_identity.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QFile>
#include <QMessageAuthenticationCode>
#include <QSysInfo>

namespace lic {

namespace {

// Application ids of this product, one per value, so the two values cannot
// be matched with each other or with any other program's.
// Plain text, so loading the library runs no Qt code.
constexpr char identityStringAppId[] = "0585a42bfcf74ca6ac6aff0a1eaab07f";
constexpr char machineTextAppId[] = "7804b3b32eaa4b1b9da22b1e9447b747";

// The same construction as sd_id128_get_machine_app_specific: HMAC-SHA256
// keyed by the machine id over the application id, cut to 128 bits and
// marked as a version-4 UUID.
QByteArray appSpecificId(const QByteArray& machineKey, const char* appIdHex)
{
    const QByteArray appId = QByteArray::fromHex(appIdHex);
    QByteArray id = QMessageAuthenticationCode::hash(appId, machineKey, QCryptographicHash::Sha256).left(16);
    id[6] = static_cast<char>((id[6] & 0x0F) | 0x40);
    id[8] = static_cast<char>((id[8] & 0x3F) | 0x80);
    return id;
}

// A machine id is 32 hexadecimal characters; its 16 bytes are the key.
QByteArray machineKeyOf(const std::string& machineId)
{
    const QByteArray text = QByteArray::fromStdString(machineId).trimmed();
    const QByteArray raw = QByteArray::fromHex(text);
    if (text.size() == 32 && raw.size() == 16 && raw.toHex() == text.toLower())
        return raw;
    return text;
}

} // namespace

MachineIdentity machineIdentityFrom(const std::string& machineId)
{
    const QByteArray key = machineKeyOf(machineId);
    return {appSpecificId(key, identityStringAppId).toHex().toStdString(),
            appSpecificId(key, machineTextAppId).toHex().toStdString()};
}

std::string qtMachineId()
{
    return QSysInfo::machineUniqueId().trimmed().toStdString();
}

std::string readMachineId(const std::string& path)
{
    QFile file(QString::fromLocal8Bit(path.c_str()));
    if (file.open(QIODevice::ReadOnly)) {
        const QByteArray id = file.read(64).trimmed();
        if (!id.isEmpty())
            return id.toStdString();
    }
    return qtMachineId();
}

MachineIdentity machineIdentity()
{
    return machineIdentityFrom(systemMachineId());
}

} // namespace lic
