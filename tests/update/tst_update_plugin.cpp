// The update check through the exported entry points of a built plug-in,
// loaded with the real loader beside the stand-in host: phases 4 to 6,
// query 9, and shutting down while a request is outstanding.
#include "fifo_watchdog.h"
#include "special_file.h"
#include "http_test_server.h"
#include "machine_identity.h"
#include "update_check.h"
#include "update_test_support.h"
#include "working_directory_guard.h"

// This test loads a plug-in built for its own loopback server.
#undef LIC_PLUGIN_PATH
#define LIC_PLUGIN_PATH LIC_UPDATE_PLUGIN_PATH
#include "plugin_library.h"

#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QStandardPaths>
#include <QtTest>
#include <memory>

using namespace updatetest;

namespace {

const std::string site = "127.0.0.1:" + std::to_string(LIC_UPDATE_PLUGIN_PORT);
const QByteArray versionPath = "/lastQuellvantorVersion.txt";
const char hostFolder[] = LIC_HOSTS_DIR "/complete";

} // namespace

class TestUpdatePlugin : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();
    void endWhileRequestOutstanding_data();
    void endWhileRequestOutstanding();
    void firstCheckWithoutStateFile();
    void noCheckForCustomCompilation();
    void unusableStateFileBesideTheProgram_data();
    void unusableStateFileBesideTheProgram();
    void otherEditionGetsNoNotification();
    void checkAfterVersionMismatch_data();
    void checkAfterVersionMismatch();
    void threeStarts_data();
    void threeStarts();
    void threeCheckersInOneRun();

private:
    bool startPlugin(PluginLibrary& plugin, int variant = 1, int version = 40000);

    HttpTestServer server;
    QString stateFile;
    // Where the plug-in keeps its state when the program's folder cannot.
    QString userStateFile;
};

void TestUpdatePlugin::initTestCase()
{
    QVERIFY2(server.listen(LIC_UPDATE_PLUGIN_PORT),
             qPrintable(QStringLiteral("port %1: %2").arg(LIC_UPDATE_PLUGIN_PORT).arg(server.errorString())));
    // The plug-in keeps its state file beside the running program: this test's.
    stateFile = QFileInfo(QCoreApplication::applicationFilePath()).path() + QStringLiteral("/updtChck.dat");
    QCOMPARE(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation), userDataFolder());
    userStateFile = userDataFolder() + QStringLiteral("/Quellvantor/updtChck.dat");
}

void TestUpdatePlugin::init()
{
    // A folder of that name may be left from an earlier test.
    if (QFileInfo(stateFile).isDir())
        QDir(stateFile).removeRecursively();
    QFile::remove(stateFile);
    QFile::remove(userStateFile);
    // A file that took the place of the user's folder.
    const QString userFolder = QFileInfo(userStateFile).path();
    if (QFileInfo(userFolder).isFile())
        QFile::remove(userFolder);
    QVERIFY(!QFileInfo::exists(stateFile));
    QVERIFY(!QFileInfo::exists(userStateFile));
    server.clearRequests();
}

void TestUpdatePlugin::cleanupTestCase()
{
    init();
}

bool TestUpdatePlugin::startPlugin(PluginLibrary& plugin, int variant, int version)
{
    if (!plugin.load()) {
        qWarning("%s", plugin.error().c_str());
        return false;
    }
    WorkingDirectoryGuard guard(hostFolder);
    return guard.entered() && plugin.simStart(nullptr, 0) == 1 && plugin.initStandard(variant, version, 5);
}

// Phase 5 (or simEnd alone) during a request, then the library goes: the
// attempt is recorded, and nothing of the plug-in runs after it is gone.
void TestUpdatePlugin::endWhileRequestOutstanding_data()
{
    QTest::addColumn<bool>("phase5");
    QTest::newRow("phase 5, then simEnd") << true;
    QTest::newRow("simEnd without phase 5") << false;
}

void TestUpdatePlugin::endWhileRequestOutstanding()
{
    QFETCH(bool, phase5);
    server.neverAnswer(versionPath);
    StdoutCapture capture;
    const float before = now();
    {
        PluginLibrary plugin;
        QVERIFY(startPlugin(plugin));
        plugin.licPlugin_run(4);
        plugin.licPlugin_run(6);
        QTRY_COMPARE_WITH_TIMEOUT(server.requests().size(), 1, 5000);
        if (phase5)
            plugin.licPlugin_run(5);
        plugin.simEnd();
        plugin.unload();
    }
    QVERIFY(!PluginLibrary::isMapped());
    std::string out = capture.take();
    QVERIFY2(out == "lic: 1\n" + std::string(checkingLine()) + failedText(site) + "\n", qPrintable(shown(out)));
    const QByteArray state = fileBytes(stateFile);
    QCOMPARE(state.size(), 8);
    QVERIFY(floatAt(state, 0) >= before && floatAt(state, 0) <= now());

    // Past the reply timeout: no timer or reply of the plug-in is left.
    QTest::qWait(2300);
    QCOMPARE(capture.take(), std::string());
}

void TestUpdatePlugin::firstCheckWithoutStateFile()
{
    server.answer(versionPath, 200,
                  "last: 40100 rev2\r\nchange Faster dynamics\r\nchange New scene browser\r\nrev1 Fixed a crash\r\n");
    StdoutCapture capture;
    PluginLibrary plugin;
    QVERIFY(startPlugin(plugin));
    const float before = now();
    plugin.licPlugin_run(4);
    plugin.licPlugin_run(6);
    std::string out = capture.take();
    QCOMPARE(out, "lic: 1\n" + std::string(checkingLine()));
    const QByteArray asked = fileBytes(stateFile);
    QCOMPARE(asked.size(), 8);
    QVERIFY(floatAt(asked, 0) >= before && floatAt(asked, 0) <= now());
    QCOMPARE(floatAt(asked, 4), 0.0f);

    QVERIFY2(waitForOutcomes(capture, out), qPrintable(shown(out)));
    const float after = now();
    const std::string newer = newerText(site, "4.1.0", "Faster dynamics\nNew scene browser");
    QVERIFY2(out == "lic: 1\n" + std::string(checkingLine()) + newer + "\n", qPrintable(shown(out)));

    const lic::MachineIdentity identity = lic::machineIdentity();
    const QByteArray expected = "/lastQuellvantorVersion.txt?a="
        + QByteArray::number(getDjb2Hash(identity.identityString.c_str())) + "&b=1&c=40000&d=5&e=0&f=0&g=0&h="
        + QByteArray::fromStdString(identity.machineText) + "&info=anonymizedData";
    QCOMPARE(server.requests(), QList<QByteArray>{expected});

    QCOMPARE(PluginLibrary::text(plugin.licPlugin_getStringVal(9)), newer);
    QCOMPARE(PluginLibrary::text(plugin.licPlugin_getStringVal(9)), std::string());

    const QByteArray state = fileBytes(stateFile);
    QCOMPARE(state.size(), 8);
    QVERIFY(floatAt(state, 0) >= before && floatAt(state, 0) <= after);
    QCOMPARE(floatAt(state, 4), floatAt(state, 0));

    plugin.licPlugin_run(5);
    QCOMPARE(PluginLibrary::text(plugin.licPlugin_getStringVal(9)), std::string());
    plugin.simEnd();
    plugin.unload();
    QVERIFY(!PluginLibrary::isMapped());
    QCOMPARE(capture.take(), std::string());
    QCOMPARE(fileBytes(stateFile), state);
}

// No checker, no request, no file, and the host's logging rules stay its own.
void TestUpdatePlugin::noCheckForCustomCompilation()
{
    server.answer(versionPath, 200, "last: 40100 rev2");
    QLoggingCategory::setFilterRules(QStringLiteral("host.category.debug=false"));
    StdoutCapture capture;
    PluginLibrary plugin;
    QVERIFY(startPlugin(plugin, 2));
    plugin.licPlugin_run(4);
    plugin.licPlugin_run(6);
    QTest::qWait(100);
    QVERIFY2(!QLoggingCategory("host.category").isDebugEnabled(), "the host's rule was replaced");
    QVERIFY(QLoggingCategory("qt.network.ssl").isWarningEnabled());
    QCOMPARE(PluginLibrary::text(plugin.licPlugin_getStringVal(9)), std::string());
    plugin.licPlugin_run(5);
    plugin.simEnd();
    QCOMPARE(capture.take(), std::string("lic: 1\n"));
    QCOMPARE(server.requests().size(), 0);
    QVERIFY(!QFile::exists(stateFile));
}

// A host installed where its folder cannot take the state file: phase 6
// returns at once, the check is made and recorded in the user's own file,
// and the next phase 6 of the day sends nothing.
void TestUpdatePlugin::unusableStateFileBesideTheProgram_data()
{
    QTest::addColumn<bool>("fifo");
    QTest::newRow("a folder of that name") << false;
    QTest::newRow("a FIFO of that name") << true;
}

void TestUpdatePlugin::unusableStateFileBesideTheProgram()
{
    QFETCH(bool, fifo);
#ifdef Q_OS_WIN
    if (fifo)
        QSKIP("no FIFO at an ordinary path on Windows");
#endif
    if (fifo)
        QVERIFY(testlib::makeSpecialFile(testlib::SpecialFile::Fifo, stateFile.toLocal8Bit().toStdString()));
    else
        QVERIFY(QDir().mkpath(stateFile));
    server.answer(versionPath, 200, "last: 40000 rev5");
    StdoutCapture capture;
    PluginLibrary plugin;
    QVERIFY(startPlugin(plugin));
    plugin.licPlugin_run(4);
    {
        FifoWatchdog watchdog(stateFile.toLocal8Bit().toStdString());
        plugin.licPlugin_run(6);
        QVERIFY2(!watchdog.fired(), "phase 6 blocked on the FIFO");
    }
    std::string out;
    QVERIFY2(waitForOutcomes(capture, out), qPrintable(shown(out)));
    QVERIFY2(out == "lic: 1\n" + std::string(checkingLine()) + upToDateText() + "\n", qPrintable(shown(out)));
    const QByteArray state = fileBytes(userStateFile);
    QCOMPARE(state.size(), 8);
    QVERIFY(floatAt(state, 0) > 0.0f);

    plugin.licPlugin_run(6);
    QTest::qWait(50);
    QCOMPARE(capture.take(), std::string());
    QCOMPARE(server.requests().size(), 1);
    plugin.licPlugin_run(5);
    plugin.simEnd();
    plugin.unload();
    QCOMPARE(QFileInfo(stateFile).isDir(), !fifo);
    QCOMPARE(testlib::isFifo(stateFile.toLocal8Bit().toStdString()), fifo);
}

// An init that leaves the standard edition ends the checker: its waiting
// notification never reaches the other edition, nor the standard one again.
void TestUpdatePlugin::otherEditionGetsNoNotification()
{
    server.answer(versionPath, 200, "last: 40100 rev2\nchange Faster dynamics");
    StdoutCapture capture;
    PluginLibrary plugin;
    QVERIFY(startPlugin(plugin));
    plugin.licPlugin_run(4);
    plugin.licPlugin_run(6);
    std::string out;
    QVERIFY2(waitForOutcomes(capture, out), qPrintable(shown(out)));

    QVERIFY(plugin.initStandard(0));
    QCOMPARE(PluginLibrary::text(plugin.licPlugin_getStringVal(9)), std::string());
    QVERIFY(plugin.initStandard(1));
    QCOMPARE(PluginLibrary::text(plugin.licPlugin_getStringVal(9)), std::string());
    plugin.licPlugin_run(5);
    plugin.simEnd();
    plugin.unload();
    QCOMPARE(capture.take(), std::string("lic: 1\nlic: 1\n"));
    QCOMPARE(server.requests().size(), 1);
}

// A host of another version than 40000 counts as version 0: the request
// says so, every published version is newer, and query 9 hands that
// notification over like any other.
void TestUpdatePlugin::checkAfterVersionMismatch_data()
{
    QTest::addColumn<int>("hostVersion");
    QTest::newRow("one above 40000") << 40001;
    QTest::newRow("one below 40000") << 39999;
    QTest::newRow("the oldest host that starts") << 30600;
}

void TestUpdatePlugin::checkAfterVersionMismatch()
{
    QFETCH(int, hostVersion);
    server.answer(versionPath, 200, "last: 40000 rev5\nchange Faster dynamics");
    StdoutCapture capture;
    PluginLibrary plugin;
    QVERIFY(startPlugin(plugin, 1, hostVersion));
    plugin.licPlugin_run(4);
    plugin.licPlugin_run(6);
    std::string out;
    QVERIFY2(waitForOutcomes(capture, out), qPrintable(shown(out)));
    const std::string newer = newerText(site, "4.0.0", "Faster dynamics");
    QVERIFY2(out == "lic: 1\nError: mismatch with zedEduZad plugin.\n" + std::string(checkingLine()) + newer + "\n",
             qPrintable(shown(out)));
    QCOMPARE(server.requests().size(), 1);
    const QByteArray request = server.requests().at(0);
    QVERIFY2(request.contains("&b=1&c=0&d=5&"), request.constData());

    QCOMPARE(PluginLibrary::text(plugin.licPlugin_getStringVal(9)), newer);
    QCOMPARE(PluginLibrary::text(plugin.licPlugin_getStringVal(9)), std::string());
    plugin.licPlugin_run(5);
    plugin.simEnd();
    plugin.unload();
}

// Three starts of a host whose program folder cannot take the state file:
// where the user's folder cannot either, no start sends a request or hands
// over a notification (each would, with no record of the others); where it
// can, the first start checks and the next two find its record.
void TestUpdatePlugin::threeStarts_data()
{
    QTest::addColumn<bool>("userFolderWorks");
    QTest::newRow("no place for the outcome") << false;
    QTest::newRow("only the user's folder takes it") << true;
}

void TestUpdatePlugin::threeStarts()
{
    QFETCH(bool, userFolderWorks);
    server.answer(versionPath, 200, "last: 40100 rev2\nchange Faster dynamics");
    QVERIFY(QDir().mkpath(stateFile));
    if (!userFolderWorks) {
        QVERIFY(QDir(QFileInfo(userStateFile).path()).removeRecursively());
        QVERIFY(QDir().mkpath(userDataFolder()));
        QVERIFY(writeFile(QFileInfo(userStateFile).path(), "a file where the folder would be"));
    }
    const std::string newer = newerText(site, "4.1.0", "Faster dynamics");
    int notifications = 0;
    for (int start = 1; start <= 3; ++start) {
        const bool checks = userFolderWorks && start == 1;
        StdoutCapture capture;
        PluginLibrary plugin;
        QVERIFY(startPlugin(plugin));
        plugin.licPlugin_run(4);
        plugin.licPlugin_run(6);
        std::string out;
        if (checks) {
            QVERIFY2(waitForOutcomes(capture, out), qPrintable(shown(out)));
        } else {
            QTest::qWait(100);
            out = capture.take();
        }
        if (!PluginLibrary::text(plugin.licPlugin_getStringVal(9)).empty())
            ++notifications;
        plugin.licPlugin_run(5);
        plugin.simEnd();
        plugin.unload();
        QVERIFY(!PluginLibrary::isMapped());
        out += capture.take();
        const std::string expected = "lic: 1\n" + (checks ? checkingLine() + newer + "\n" : std::string());
        QVERIFY2(out == expected, qPrintable(QStringLiteral("start %1: %2").arg(start).arg(shown(out))));
    }
    QCOMPARE(server.requests().size(), userFolderWorks ? 1 : 0);
    QCOMPARE(notifications, userFolderWorks ? 1 : 0);
    QCOMPARE(QFileInfo(userStateFile).isFile(), userFolderWorks);
    QVERIFY(QFileInfo(stateFile).isDir());
}

// Phases 4 and 6 three times in one run, where the writes after each
// request find no place (the program's file gives way to a folder, the
// user's folder cannot be made) and each phase 6 finds the program's file
// gone: the run's record is the plug-in's, not one checker's, so one
// request goes out and one notification reaches the host.
void TestUpdatePlugin::threeCheckersInOneRun()
{
    server.answer(versionPath, 200, "last: 40100 rev2\nchange Faster dynamics");
    QVERIFY(QDir(QFileInfo(userStateFile).path()).removeRecursively());
    QVERIFY(QDir().mkpath(userDataFolder()));
    QVERIFY(writeFile(QFileInfo(userStateFile).path(), "a file where the folder would be"));
    const std::string newer = newerText(site, "4.1.0", "Faster dynamics");
    StdoutCapture capture;
    PluginLibrary plugin;
    QVERIFY(startPlugin(plugin));
    std::string out;
    int notifications = 0;
    for (int round = 1; round <= 3; ++round) {
        QVERIFY(QDir(stateFile).removeRecursively() || !QFileInfo::exists(stateFile));
        plugin.licPlugin_run(4);
        plugin.licPlugin_run(6);
        QVERIFY(QFile::remove(stateFile) && QDir().mkpath(stateFile));
        if (round == 1)
            QVERIFY2(waitForOutcomes(capture, out), qPrintable(shown(out)));
        else
            QTest::qWait(100);
        if (!PluginLibrary::text(plugin.licPlugin_getStringVal(9)).empty())
            ++notifications;
    }
    plugin.licPlugin_run(5);
    plugin.simEnd();
    plugin.unload();
    out += capture.take();
    QVERIFY2(out == "lic: 1\n" + std::string(checkingLine()) + newer + "\n", qPrintable(shown(out)));
    QCOMPARE(server.requests().size(), 1);
    QCOMPARE(notifications, 1);
    QVERIFY(QFile::remove(QFileInfo(userStateFile).path()));
}

LIC_UPDATE_TEST_MAIN(TestUpdatePlugin)
#include "tst_update_plugin.moc"
