// The per-machine values of the update request: keyed, application-specific
// hashes of the machine id, never the id itself.
#include "machine_identity.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QtTest>

Q_DECLARE_METATYPE(std::string)

namespace {

// The application ids of this product's two values. Changing one changes
// what every machine sends, so it is pinned here on purpose.
const char identityAppId[] = "0585a42bfcf74ca6ac6aff0a1eaab07f";
const char machineTextAppId[] = "7804b3b32eaa4b1b9da22b1e9447b747";

bool isMachineText(const std::string& text)
{
    static const QRegularExpression hex(QStringLiteral("^[0-9a-f]{32}$"));
    return hex.match(QString::fromStdString(text)).hasMatch();
}

} // namespace

class TestMachineIdentity : public QObject
{
    Q_OBJECT

private slots:
    void knownIds_data();
    void knownIds();
    void distinctMachinesDiffer();
    void thisMachine();
    void sameAsSystemd();
    void readsTheIdFile();
    void idFileContents_data();
    void idFileContents();
    void idFromWhereOnlyAdministratorsSetIt();
};

// Expected values made independently (HMAC-SHA256 of the application id
// keyed by the id's 16 bytes, cut to 128 bits, marked as a v4 UUID), the
// way sd_id128_get_machine_app_specific makes them.
void TestMachineIdentity::knownIds_data()
{
    QTest::addColumn<std::string>("machineId");
    QTest::addColumn<std::string>("identityString");
    QTest::addColumn<std::string>("machineText");

    QTest::newRow("machine id") << std::string("5e2f0c7a9b414d3c8e6f1a2b3c4d5e6f")
                                << std::string("a86899de34f441a1823a25f762d54b82")
                                << std::string("c3282129af90444c9b0deb071bee025b");
    QTest::newRow("upper case, with its line feed: the same id")
        << std::string("5E2F0C7A9B414D3C8E6F1A2B3C4D5E6F\n") << std::string("a86899de34f441a1823a25f762d54b82")
        << std::string("c3282129af90444c9b0deb071bee025b");
    QTest::newRow("another machine") << std::string("b08dfa6083e7567a1921a715000001fb")
                                     << std::string("a2cb2c70027c42b99eb35c9231ad9053")
                                     << std::string("7b95ddf046854eab935ab3d36d35ba31");
    // No machine id: one fixed pair, the same on every such machine.
    QTest::newRow("no machine id") << std::string() << std::string("a73e194cdd3141c18f7390ea776aa81c")
                                   << std::string("7b060183840f468eb01e0a5b8c05be64");
    QTest::newRow("an id that is not hexadecimal is the key as it is")
        << std::string("not-a-machine-id") << std::string("d1918c1562434216adf3a8bd8c44fcf9")
        << std::string("f02145e8e5774e91bbf7cddd949ed1e8");
}

void TestMachineIdentity::knownIds()
{
    QFETCH(std::string, machineId);
    const lic::MachineIdentity identity = lic::machineIdentityFrom(machineId);
    QTEST(identity.identityString, "identityString");
    QTEST(identity.machineText, "machineText");
    QVERIFY(isMachineText(identity.machineText));
}

void TestMachineIdentity::distinctMachinesDiffer()
{
    const lic::MachineIdentity a = lic::machineIdentityFrom("00000000000000000000000000000001");
    const lic::MachineIdentity b = lic::machineIdentityFrom("00000000000000000000000000000002");
    QVERIFY(a.identityString != b.identityString);
    QVERIFY(a.machineText != b.machineText);
    // One value cannot be matched with the other.
    QVERIFY(a.identityString != a.machineText);
}

void TestMachineIdentity::thisMachine()
{
    const lic::MachineIdentity first = lic::machineIdentity();
    const lic::MachineIdentity second = lic::machineIdentity();
    QCOMPARE(first.identityString, second.identityString);
    QCOMPARE(first.machineText, second.machineText);
    QVERIFY(isMachineText(first.machineText));

    const QString sent = QString::fromStdString(first.identityString + " " + first.machineText).toLower();
    const QStringList secrets{QString::fromStdString(lic::systemMachineId()), QSysInfo::machineHostName(),
                              QString::fromLocal8Bit(qgetenv("USER")), QString::fromLocal8Bit(qgetenv("LOGNAME"))};
    for (const QString& secret : secrets) {
        // Short names could turn up in any hexadecimal text by chance.
        if (secret.size() >= 6)
            QVERIFY2(!sent.contains(secret.toLower()), qPrintable(QStringLiteral("reveals ") + secret));
    }
}

// The reference implementation, where this machine has it.
void TestMachineIdentity::sameAsSystemd()
{
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("systemd-id128"));
    if (tool.isEmpty())
        QSKIP("systemd-id128 is not installed");
    QFile idFile(QStringLiteral("/etc/machine-id"));
    if (!idFile.open(QIODevice::ReadOnly) || idFile.readAll().trimmed().size() != 32)
        QSKIP("this machine has no machine id of its own");

    const lic::MachineIdentity identity = lic::machineIdentity();
    const std::pair<const char*, std::string> values[] = {{identityAppId, identity.identityString},
                                                          {machineTextAppId, identity.machineText}};
    for (const auto& [appId, value] : values) {
        QProcess process;
        process.start(tool, {QStringLiteral("machine-id"), QStringLiteral("--app-specific=") + appId});
        QVERIFY(process.waitForFinished(10000));
        if (process.exitCode() != 0)
            QSKIP("systemd-id128 cannot read the machine id here");
        QCOMPARE(process.readAllStandardOutput().trimmed().toStdString(), value);
    }
}

void TestMachineIdentity::readsTheIdFile()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const std::string path = folder.filePath(QStringLiteral("machine-id")).toStdString();
    QFile file(QString::fromStdString(path));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("5e2f0c7a9b414d3c8e6f1a2b3c4d5e6f\n");
    file.close();
    QCOMPARE(lic::readMachineId(path), std::string("5e2f0c7a9b414d3c8e6f1a2b3c4d5e6f"));

    // Without the file, Qt's own sources of the id.
    const std::string fallback = QSysInfo::machineUniqueId().trimmed().toStdString();
    QCOMPARE(lic::readMachineId(path + ".missing"), fallback);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.close();
    QCOMPARE(lic::readMachineId(path), fallback);
}

// What an id file holds, as the key: 32 hexadecimal characters are the
// id's 16 bytes; anything else is the key as text, whole.
void TestMachineIdentity::idFileContents_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QByteArray>("id");
    QTest::addColumn<std::string>("sameAs"); // an id that must give the same values
    QTest::addColumn<std::string>("differentFrom"); // one that must not

    const QByteArray hex = "5e2f0c7a9b414d3c8e6f1a2b3c4d5e6f";
    QTest::newRow("32 hexadecimal characters") << hex + "\n" << hex << std::string("5E2F0C7A9B414D3C8E6F1A2B3C4D5E6F")
                                              << std::string();
    // One character is no hexadecimal digit: Qt's decoding would skip it
    // and make 16 bytes of the rest, 05 e2 f0 ... e6.
    const QByteArray oneNotHex = "5e2f0c7a9b414d3c8e6f1a2b3c4d5e6g";
    QTest::newRow("32 characters, one not hexadecimal: text")
        << oneNotHex + "\n" << oneNotHex << std::string() << std::string("05e2f0c7a9b414d3c8e6f1a2b3c4d5e6");
    const QByteArray forty = "5e2f0c7a9b414d3c8e6f1a2b3c4d5e6f01234567";
    QTest::newRow("40 characters: kept whole") << forty + "\n" << forty << std::string()
                                               << hex.toStdString();
}

void TestMachineIdentity::idFileContents()
{
    QFETCH(QByteArray, content);
    QFETCH(QByteArray, id);
    QFETCH(std::string, sameAs);
    QFETCH(std::string, differentFrom);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString path = folder.filePath(QStringLiteral("machine-id"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write(content) == content.size());
    file.close();
    const std::string read = lic::readMachineId(path.toStdString());
    QCOMPARE(read, id.toStdString());
    const lic::MachineIdentity identity = lic::machineIdentityFrom(read);
    if (!sameAs.empty())
        QCOMPARE(lic::machineIdentityFrom(sameAs).machineText, identity.machineText);
    if (!differentFrom.empty())
        QVERIFY(lic::machineIdentityFrom(differentFrom).machineText != identity.machineText);
}

// Linux: /etc/machine-id, which only root writes. Windows: the registry's
// MachineGuid, never a file "\etc\machine-id" of the current drive, which any
// user may make.
void TestMachineIdentity::idFromWhereOnlyAdministratorsSetIt()
{
#ifdef Q_OS_WIN
    // A drive this user may write: the temporary folder's.
    const QString previous = QDir::currentPath();
    QVERIFY(QDir::setCurrent(QDir::tempPath()));
    const QString root = QDir::currentPath().left(3);
    const QString planted = root + QStringLiteral("etc/machine-id");
    const bool madeFolder = !QFileInfo::exists(root + QStringLiteral("etc"));
    const bool madeFile = !QFileInfo::exists(planted);
    if (madeFile) {
        QFile file(planted);
        QVERIFY(QDir(root).mkpath(QStringLiteral("etc")) && file.open(QIODevice::WriteOnly));
        file.write("00000000000000000000000000000bad\n");
    }
    const std::string plantedId = lic::readMachineId(planted.toStdString());
    const lic::MachineIdentity identity = lic::machineIdentity();
    if (madeFile)
        QFile::remove(planted);
    if (madeFolder)
        QDir(root).rmdir(QStringLiteral("etc"));
    QVERIFY(QDir::setCurrent(previous));
    QVERIFY(plantedId != lic::qtMachineId());
    QCOMPARE(lic::systemMachineId(), lic::qtMachineId());
    QCOMPARE(identity.machineText, lic::machineIdentityFrom(lic::qtMachineId()).machineText);
    QVERIFY(identity.machineText != lic::machineIdentityFrom(plantedId).machineText);
#else
    QCOMPARE(lic::systemMachineId(), lic::readMachineId("/etc/machine-id"));
    QCOMPARE(lic::machineIdentity().machineText, lic::machineIdentityFrom(lic::readMachineId("/etc/machine-id")).machineText);
#endif
}

QTEST_GUILESS_MAIN(TestMachineIdentity)
#include "tst_machine_identity.moc"
