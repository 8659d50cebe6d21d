// The plug-in built without the update check, through its exported entry
// points beside the stand-in host, held against the same plug-in built with
// it, for the same loopback server: for the standard edition its phases 4, 6
// and 5 print nothing, send nothing and leave every file alone, beside the
// program and in the user's data folder, and query 9 answers "".
#include "http_test_server.h"
#include "update_test_support.h"
#include "working_directory_guard.h"

#include "plugin_library.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QtTest>

using namespace updatetest;

namespace {

const QByteArray versionPath = "/lastQuellvantorVersion.txt";
const char hostFolder[] = LIC_HOSTS_DIR "/complete";

// What a folder holds, one line an entry: its path, size and time, and the
// bytes of a small file (a state file is 8), so that a rewrite in the same
// second shows too.
QStringList snapshot(const QString& folder)
{
    QStringList entries;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        const QFileInfo info = it.fileInfo();
        QString entry = QDir(folder).relativeFilePath(info.filePath()) + QLatin1Char(' ')
            + QString::number(info.size()) + QLatin1Char(' ')
            + QString::number(info.lastModified().toMSecsSinceEpoch());
        if (info.isFile() && info.size() <= 64)
            entry += QLatin1Char(' ') + QString::fromLatin1(fileBytes(info.filePath()).toHex());
        entries << entry;
    }
    entries.sort();
    return entries;
}

} // namespace

Q_DECLARE_METATYPE(QList<int>)

class TestWithoutUpdateCheck : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();
    void phasesLeaveNoTrace_data();
    void phasesLeaveNoTrace();

private:
    HttpTestServer server;
    QString programFolder;
    QString stateFile;
    QString userStateFolder;
};

void TestWithoutUpdateCheck::initTestCase()
{
    QVERIFY2(server.listen(LIC_UPDATE_PLUGIN_PORT),
             qPrintable(QStringLiteral("port %1: %2").arg(LIC_UPDATE_PLUGIN_PORT).arg(server.errorString())));
    // With its check, the plug-in keeps its state file beside the running
    // program (this test's, in a folder of its own) or in the user's folder.
    programFolder = QFileInfo(QCoreApplication::applicationFilePath()).path();
    stateFile = programFolder + QStringLiteral("/updtChck.dat");
    QCOMPARE(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation), userDataFolder());
    userStateFolder = userDataFolder() + QStringLiteral("/Quellvantor");
}

void TestWithoutUpdateCheck::init()
{
    if (QFileInfo(stateFile).isDir())
        QDir(stateFile).removeRecursively();
    QFile::remove(stateFile);
    QDir(userStateFolder).removeRecursively();
    QVERIFY(!QFileInfo::exists(stateFile));
    QVERIFY(!QFileInfo::exists(userStateFolder));
    server.clearRequests();
}

void TestWithoutUpdateCheck::cleanupTestCase()
{
    init();
}

void TestWithoutUpdateCheck::phasesLeaveNoTrace_data()
{
    QTest::addColumn<QString>("plugin");
    QTest::addColumn<bool>("checks");
    QTest::addColumn<QList<int>>("phases");
    QTest::addColumn<QByteArray>("stateBefore"); // "": none; "folder": a folder of that name

    const struct {
        const char* name;
        QList<int> phases;
        QByteArray stateBefore;
    } courses[] = {
        {"first run", {4, 6, 5}, {}},
        {"phase 6 twice", {4, 6, 6, 5}, {}},
        {"a check due in the state file", {4, 6, 5}, QByteArray(8, '\0')},
        {"the program's folder cannot hold the state", {4, 6, 5}, "folder"},
    };
    for (const auto& course : courses) {
        QTest::addRow("without the check: %s", course.name)
            << QStringLiteral(LIC_NO_UPDATE_PLUGIN_PATH) << false << course.phases << course.stateBefore;
        QTest::addRow("with the check: %s", course.name)
            << QStringLiteral(LIC_UPDATE_PLUGIN_PATH) << true << course.phases << course.stateBefore;
    }
}

void TestWithoutUpdateCheck::phasesLeaveNoTrace()
{
    QFETCH(QString, plugin);
    QFETCH(bool, checks);
    QFETCH(QList<int>, phases);
    QFETCH(QByteArray, stateBefore);
    if (stateBefore == "folder")
        QVERIFY(QDir().mkpath(stateFile));
    else if (!stateBefore.isEmpty())
        QVERIFY(writeFile(stateFile, stateBefore));
    server.answer(versionPath, 200, "last: 40100 rev2\nchange Faster dynamics\n");
    const QStringList programBefore = snapshot(programFolder);
    const QStringList userBefore = snapshot(userDataFolder());

    const QByteArray path = plugin.toLocal8Bit();
    StdoutCapture capture;
    std::string out;
    std::string firstMessage;
    std::string secondMessage;
    {
        PluginLibrary library(path.constData());
        QVERIFY2(library.load(), library.error().c_str());
        {
            WorkingDirectoryGuard guard(hostFolder);
            QVERIFY(guard.entered());
            QCOMPARE(int(library.simStart(nullptr, 0)), 1);
        }
        QVERIFY(library.initStandard(1, 40000, 5));
        for (int phase : phases) {
            if (phase == 5 && checks)
                QVERIFY2(waitForOutcomes(capture, out), qPrintable(shown(out)));
            if (phase == 5) {
                firstMessage = PluginLibrary::text(library.licPlugin_getStringVal(9));
                secondMessage = PluginLibrary::text(library.licPlugin_getStringVal(9));
            }
            library.licPlugin_run(phase);
        }
        library.simEnd();
    }
    QVERIFY(!PluginLibrary::isMapped(path.constData()));
    // A request would have been sent at phase 6, which prints first: room
    // for one to arrive, had the plug-in sent it.
    if (!checks)
        QTest::qWait(300);
    out += capture.take();

    const bool programFolderChanged = snapshot(programFolder) != programBefore;
    const bool userFolderChanged = snapshot(userDataFolder()) != userBefore;
    if (checks) {
        QVERIFY2(out.rfind("lic: 1\n" + std::string(checkingLine()), 0) == 0, qPrintable(shown(out)));
        QCOMPARE(server.requests().size(), 1);
        QVERIFY(programFolderChanged || userFolderChanged);
        QVERIFY(!firstMessage.empty());
    } else {
        QVERIFY2(out == "lic: 1\n", qPrintable(shown(out)));
        QCOMPARE(server.requests().size(), 0);
        QVERIFY2(!programFolderChanged, qPrintable(snapshot(programFolder).join('\n')));
        QVERIFY2(!userFolderChanged, qPrintable(snapshot(userDataFolder()).join('\n')));
        QCOMPARE(firstMessage, std::string());
    }
    QCOMPARE(secondMessage, std::string());
}

LIC_UPDATE_TEST_MAIN(TestWithoutUpdateCheck)
#include "tst_without_update_check.moc"
