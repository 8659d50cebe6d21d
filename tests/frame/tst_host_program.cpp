// A separate host program (Qt Core only, no QtNetwork of its own) loads the
// plug-in, makes one of the host's call sequences, releases the plug-in and
// exits the way a host does. Each sequence must end with a clean exit and the
// plug-in gone from the process; the text blocks it hands over must be the
// host's to release. Every sequence runs twice: as installed here, and with a
// qt.conf beside the program whose plug-in folder is empty, as a deployed host
// ships its own Qt: then no Qt plug-in of the network library is loaded that
// could keep it in the process.
#include "http_test_server.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

namespace {

const QByteArray versionPath = "/lastQuellvantorVersion.txt";
const QByteArray newerVersion = "last: 40100 rev2\nchange Faster dynamics\n";
const QByteArray checking = "Checking for an updated Quellvantor version...\n";
const QByteArray newerText = "A new Quellvantor version is available for download: Quellvantor V4.1.0";
const QByteArray failedText = "Failed checking whether this Quellvantor version is up-to-date.";

QString programFolder()
{
    return QFileInfo(QStringLiteral(HOST_PROGRAM_PATH)).path();
}

QString stateFile()
{
    return programFolder() + QStringLiteral("/updtChck.dat");
}

QString qtConf()
{
    return programFolder() + QStringLiteral("/qt.conf");
}

// Qt reads a qt.conf beside the program; a relative path counts from there.
bool writeQtConfWithEmptyPluginFolder()
{
    if (!QDir(programFolder()).mkpath(QStringLiteral("no-plugins")))
        return false;
    QFile file(qtConf());
    const QByteArray content = "[Paths]\nPlugins = no-plugins\n";
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

} // namespace

class TestHostProgram : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();
    void sequenceEndsCleanly_data();
    void sequenceEndsCleanly();
    void phase6WithoutApplication();
    void fullDiskThreeStarts();

private:
    // Starts the host program in the folder of the stand-in host library, as
    // a host runs, with a user's data folder of this test's.
    bool startHost(QProcess& host, const QString& sequence, const QString& userData);
    // What the ended host printed; all it did, for a failure message.
    QString hostOutput(QProcess& host, QByteArray& out, QByteArray& err);

    HttpTestServer server;
};

void TestHostProgram::initTestCase()
{
    QVERIFY2(server.listen(HOST_PROGRAM_PORT),
             qPrintable(QStringLiteral("port %1: %2").arg(HOST_PROGRAM_PORT).arg(server.errorString())));
}

void TestHostProgram::init()
{
    QFile::remove(stateFile());
    QFile::remove(qtConf());
    QVERIFY(!QFileInfo::exists(qtConf()));
    server.clearRequests();
}

void TestHostProgram::cleanupTestCase()
{
    QFile::remove(stateFile());
    QFile::remove(qtConf());
    QDir(programFolder()).rmdir(QStringLiteral("no-plugins"));
}

void TestHostProgram::sequenceEndsCleanly_data()
{
    QTest::addColumn<QString>("sequence");
    QTest::addColumn<bool>("serverAnswers");
    QTest::addColumn<int>("requests");
    QTest::addColumn<QByteArrayList>("printed");
    QTest::addColumn<bool>("ownQtConf");

    for (const bool ownQtConf : {false, true}) {
        const char* where = ownQtConf ? ", qt.conf with no plug-ins" : "";
        QTest::addRow("text blocks released by the host%s", where)
            << "blocks" << true << 0 << QByteArrayList{"blocks released: "} << ownQtConf;
        QTest::addRow("start, phase 4, end%s", where)
            << "start-end" << true << 0 << QByteArrayList{"lic: 1\n"} << ownQtConf;
        QTest::addRow("a check answered, then end%s", where)
            << "checked-end" << true << 1 << QByteArrayList{checking, newerText, "notification received: "}
            << ownQtConf;
        QTest::addRow("a check answered, phase 5, then end%s", where)
            << "checked-phase5-end" << true << 1 << QByteArrayList{checking, newerText, "notification received: "}
            << ownQtConf;
        QTest::addRow("end while the reply is outstanding%s", where)
            << "outstanding-end" << false << 1 << QByteArrayList{checking, failedText} << ownQtConf;
    }
}

void TestHostProgram::sequenceEndsCleanly()
{
    QFETCH(QString, sequence);
    QFETCH(bool, serverAnswers);
    QFETCH(int, requests);
    QFETCH(QByteArrayList, printed);
    QFETCH(bool, ownQtConf);
    if (ownQtConf)
        QVERIFY(writeQtConfWithEmptyPluginFolder());
    if (serverAnswers)
        server.answer(versionPath, 200, newerVersion);
    else
        server.neverAnswer(versionPath);

    QProcess host;
    QTemporaryDir userData;
    QVERIFY(userData.isValid());
    QVERIFY2(startHost(host, sequence, userData.path()), qPrintable(host.errorString()));
    // The server lives on this thread: keep its event loop running meanwhile.
    QTRY_VERIFY_WITH_TIMEOUT(host.state() == QProcess::NotRunning, 30000);
    QByteArray out;
    QByteArray err;
    const QString seen = hostOutput(host, out, err);
    QVERIFY2(host.exitStatus() == QProcess::NormalExit && host.exitCode() == 0, qPrintable(seen));
    // With the qt.conf Qt looks for plug-ins only where it says, and in the
    // program's own folder.
    const QString pluginFolders = QString::fromLocal8Bit(out).section(QLatin1Char('\n'), 0, 0);
    const QString installedPlugins = QLibraryInfo::location(QLibraryInfo::PluginsPath);
    QVERIFY2(pluginFolders.startsWith(QLatin1String("Qt plug-in folders: ")), qPrintable(seen));
    QVERIFY2(pluginFolders.contains(QLatin1String("/no-plugins")) == ownQtConf, qPrintable(seen));
    if (ownQtConf)
        QVERIFY2(!pluginFolders.contains(installedPlugins), qPrintable(seen));
    for (const QByteArray& line : printed)
        QVERIFY2(out.contains(line), qPrintable(QStringLiteral("missing \"%1\" in\n%2").arg(line, seen)));
    QCOMPARE(server.requests().size(), requests);
    // Every check that was sent is recorded beside the host's program.
    QCOMPARE(QFileInfo(stateFile()).size(), requests > 0 ? 8 : 0);
}

// A host without a QCoreApplication: no reply could ever come, so phase 6
// sends nothing, prints nothing and records nothing, and phase 5 has no
// check to end.
void TestHostProgram::phase6WithoutApplication()
{
    server.answer(versionPath, 200, newerVersion);
    QProcess host;
    QTemporaryDir userData;
    QVERIFY(userData.isValid());
    QVERIFY2(startHost(host, QStringLiteral("no-application"), userData.path()), qPrintable(host.errorString()));
    // The server lives on this thread: keep its event loop running meanwhile.
    QTRY_VERIFY_WITH_TIMEOUT(host.state() == QProcess::NotRunning, 30000);
    QByteArray out;
    QByteArray err;
    const QString seen = hostOutput(host, out, err);
    QVERIFY2(host.exitStatus() == QProcess::NormalExit && host.exitCode() == 0, qPrintable(seen));
    QVERIFY2(out == "lic: 1\n" && err.isEmpty(), qPrintable(seen));
    // Anything it sent has reached the server by now.
    QTest::qWait(50);
    QCOMPARE(server.requests().size(), 0);
    QVERIFY(!QFileInfo::exists(stateFile()));
    QVERIFY(QDir(userData.path()).isEmpty());
}

// A full file system under both folders, the program's and the user's (a
// small tmpfs, filled, in a mount namespace of this test's own): the folders
// may be written as far as permissions go, but no byte is taken. Three
// starts of the host: none sends a request or prints a line of the check,
// and nothing is left beside the program.
void TestHostProgram::fullDiskThreeStarts()
{
#ifdef Q_OS_WIN
    QSKIP("the full file system is a Linux mount namespace's");
#else
    const QString unshare = QStandardPaths::findExecutable(QStringLiteral("unshare"));
    if (unshare.isEmpty())
        QSKIP("no unshare here");
    server.answer(versionPath, 200, newerVersion);
    QTemporaryDir mountPoint;
    QVERIFY(mountPoint.isValid());
    // Exit 10: no mount namespace or tmpfs for this user; 11: the file
    // system still takes bytes.
    const QString script = QStringLiteral(
        "mount -t tmpfs -o size=2m lic-full \"$1\" || exit 10\n"
        "mkdir \"$1/program\" \"$1/data\" && cp \"$2\" \"$1/program/\" || exit 12\n"
        "head -c 8M /dev/zero > \"$1/filling\" 2>/dev/null\n"
        "printf 12345678 > \"$1/probe\" 2>/dev/null; [ -s \"$1/probe\" ] && exit 11; rm -f \"$1/probe\"\n"
        "cd \"$3\" || exit 12\n"
        "for start in 1 2 3; do\n"
        "  echo \"start $start\"\n"
        "  XDG_DATA_HOME=\"$1/data\" \"$1/program/host_program\" outstanding-end || exit 13\n"
        "done\n"
        "echo beside the program:; ls -A \"$1/program\"\n"
        "echo in the user\\'s folder:; find \"$1/data\" -type f\n");
    QProcess host;
    host.start(unshare, {QStringLiteral("-m"), QStringLiteral("sh"), QStringLiteral("-c"), script, QStringLiteral("sh"),
                         mountPoint.path(), QStringLiteral(HOST_PROGRAM_PATH), QStringLiteral(LIC_HOSTS_DIR "/complete")});
    QVERIFY2(host.waitForStarted(), qPrintable(host.errorString()));
    QTRY_VERIFY_WITH_TIMEOUT(host.state() == QProcess::NotRunning, 60000);
    QByteArray out;
    QByteArray err;
    const QString seen = hostOutput(host, out, err);
    if (host.exitCode() == 10 || (host.exitCode() == 1 && err.contains("unshare")))
        QSKIP(qPrintable(QStringLiteral("no mount namespace with a tmpfs here: ") + QString::fromLocal8Bit(err)));
    QVERIFY2(host.exitStatus() == QProcess::NormalExit && host.exitCode() == 0, qPrintable(seen));
    QTest::qWait(50);
    QCOMPARE(server.requests().size(), 0);
    QVERIFY2(out.count("lic: 1\n") == 3 && !out.contains(checking) && !out.contains("Quellvantor version"),
             qPrintable(seen));
    QVERIFY2(out.endsWith("beside the program:\nhost_program\nin the user's folder:\n"), qPrintable(seen));
#endif
}

bool TestHostProgram::startHost(QProcess& host, const QString& sequence, const QString& userData)
{
    host.setWorkingDirectory(QStringLiteral(LIC_HOSTS_DIR "/complete"));
    // The plug-in reads the user's state file as well: never the real
    // user's (Windows asks the system instead).
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_DATA_HOME"), userData);
    host.setProcessEnvironment(environment);
    host.start(QStringLiteral(HOST_PROGRAM_PATH), {sequence});
    return host.waitForStarted();
}

QString TestHostProgram::hostOutput(QProcess& host, QByteArray& out, QByteArray& err)
{
    // The host's standard output may translate line ends (text mode on Windows).
    out = host.readAllStandardOutput().replace("\r\n", "\n");
    err = host.readAllStandardError();
    return QString::fromLocal8Bit("exit %1 (%2)\nstdout:\n%3\nstderr:\n%4")
        .arg(host.exitCode())
        .arg(host.exitStatus() == QProcess::NormalExit ? "normal" : "crashed")
        .arg(QString::fromLocal8Bit(out), QString::fromLocal8Bit(err));
}

QTEST_GUILESS_MAIN(TestHostProgram)
#include "tst_host_program.moc"
