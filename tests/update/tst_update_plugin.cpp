// The update check through the exported entry points of a built plug-in,
// loaded with the real loader beside the stand-in host: phases 4 to 6,
// query 9, and shutting down while a request is outstanding.
#include "http_test_server.h"
#include "machine_identity.h"
#include "update_check.h"
#include "update_test_support.h"
#include "working_directory_guard.h"

// This test loads a plug-in built for its own loopback server.
#undef LIC_PLUGIN_PATH
#define LIC_PLUGIN_PATH LIC_UPDATE_PLUGIN_PATH
#include "plugin_library.h"

#include <QFileInfo>
#include <QtTest>

using namespace updatetest;

namespace {

const std::string site = "127.0.0.1:" + std::to_string(LIC_UPDATE_PLUGIN_PORT);
const QByteArray versionPath = "/lastQuellvantorVersion.txt";
const char hostFolder[] = LIC_HOSTS_DIR "/complete";

QString shown(const std::string& text)
{
    return QString::fromLatin1(QByteArray::fromStdString(text).toPercentEncoding(" :.,-+"));
}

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

private:
    bool startPlugin(PluginLibrary& plugin, int variant = 1);

    HttpTestServer server;
    QString stateFile;
};

void TestUpdatePlugin::initTestCase()
{
    QVERIFY2(server.listen(LIC_UPDATE_PLUGIN_PORT),
             qPrintable(QStringLiteral("port %1: %2").arg(LIC_UPDATE_PLUGIN_PORT).arg(server.errorString())));
    // The plug-in keeps its state file beside the running program: this test's.
    stateFile = QFileInfo(QCoreApplication::applicationFilePath()).path() + QStringLiteral("/updtChck.dat");
}

void TestUpdatePlugin::init()
{
    QFile::remove(stateFile);
    QVERIFY(!QFile::exists(stateFile));
    server.clearRequests();
}

void TestUpdatePlugin::cleanupTestCase()
{
    QFile::remove(stateFile);
}

bool TestUpdatePlugin::startPlugin(PluginLibrary& plugin, int variant)
{
    if (!plugin.load()) {
        qWarning("%s", plugin.error().c_str());
        return false;
    }
    WorkingDirectoryGuard guard(hostFolder);
    return guard.entered() && plugin.simStart(nullptr, 0) == 1 && plugin.initStandard(variant, 40000, 5);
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
    QCOMPARE(fileBytes(stateFile), QByteArray(8, '\0'));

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

void TestUpdatePlugin::noCheckForCustomCompilation()
{
    server.answer(versionPath, 200, "last: 40100 rev2");
    StdoutCapture capture;
    PluginLibrary plugin;
    QVERIFY(startPlugin(plugin, 2));
    plugin.licPlugin_run(4);
    plugin.licPlugin_run(6);
    QTest::qWait(100);
    QCOMPARE(PluginLibrary::text(plugin.licPlugin_getStringVal(9)), std::string());
    plugin.licPlugin_run(5);
    plugin.simEnd();
    QCOMPARE(capture.take(), std::string("lic: 1\n"));
    QCOMPARE(server.requests().size(), 0);
    QVERIFY(!QFile::exists(stateFile));
}

LIC_UPDATE_TEST_MAIN(TestUpdatePlugin)
#include "tst_update_plugin.moc"
