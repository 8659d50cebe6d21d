// VPath: the folder part of an executable path, and the real executable's
// folder asked of the system once per process.
#include "executable_path.h"
#include "file_tree.h"
#include "varchive.h"
#include "vfile.h"
#include "vpath.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#if QT_VERSION < QT_VERSION_CHECK(6, 0, 0)
#include <QTextCodec>
#endif
#include <cstdio>
#include <cstring>

namespace {

// Run with this argument, a copy of this program prints what the system
// gives as its path (the length) and the folder VPath makes of it; with the
// second one too, it first writes an 8-byte state file in that folder, as
// the update check does.
const char reportArgument[] = "--report-executable-folder";
const char writeArgument[] = "--write-state-file";

int reportExecutableFolder(bool write)
{
    const std::string path = systemExecutablePath(2000);
    const std::string folder = VPath::getExecutableFolder();
    if (write) {
        VFile file(folder + "/updtChck.dat", VFile::CREATE_WRITE, true);
        if (!file.getFile())
            return 1;
        VArchive archive(&file, VArchive::STORE);
        for (qint8 byte = 1; byte <= 8; ++byte)
            archive << byte;
        if (!file.close())
            return 1;
    }
    std::printf("%zu\n%s", path.size(), folder.c_str());
    return 0;
}

struct Report {
    bool ran = false;
    qint64 pathLength = -1;
    QByteArray folder;
};

Report runReport(const QString& program, const QStringList& arguments, const QString& workingDirectory = QString())
{
    QProcess process;
    process.setWorkingDirectory(workingDirectory);
    process.start(program, arguments);
    Report report;
    if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return report;
    const QByteArray out = process.readAllStandardOutput();
    const int lineEnd = out.indexOf('\n');
    report.ran = lineEnd > 0;
    report.pathLength = out.left(lineEnd).toLongLong();
    report.folder = out.mid(lineEnd + 1);
    return report;
}

// This program and the DLLs Windows finds only beside it, copied to folder.
bool copyProgram(const QString& folder, QString& copy)
{
    const QFileInfo self(QCoreApplication::applicationFilePath());
    copy = folder + QLatin1Char('/') + self.fileName();
    if (!QFile::copy(self.filePath(), copy))
        return false;
    const QDir programFolder = self.dir();
    for (const QString& dll : programFolder.entryList({QStringLiteral("*.dll")}, QDir::Files)) {
        if (!QFile::copy(programFolder.filePath(dll), folder + QLatin1Char('/') + dll))
            return false;
    }
    return true;
}

} // namespace

class VPathTest : public QObject
{
    Q_OBJECT

private slots:
    void executableFolderOf_data();
    void executableFolderOf();
    void executableFolderIsThisProgramsAskedOnce();
    void executablePathOnlyWhole_data();
    void executablePathOnlyWhole();
    void executableFolderInCodePage_data();
    void executableFolderInCodePage();
    void installFolderNotUtf8();
    void longInstallFolder_data();
    void longInstallFolder();
    void systemCannotNameTheProgram_data();
    void systemCannotNameTheProgram();
};

void VPathTest::executableFolderOf_data()
{
    QTest::addColumn<QByteArray>("executablePath");
    QTest::addColumn<QByteArray>("folder");

    QTest::newRow("Linux path") << QByteArray("/opt/quellvantor/quellvantor") << QByteArray("/opt/quellvantor");
    QTest::newRow("backslashes become slashes")
        << QByteArray("C:\\Program Files\\Quellvantor\\quellvantor.exe") << QByteArray("C:/Program Files/Quellvantor");
    QTest::newRow("mixed separators") << QByteArray("D:/apps\\qv/bin\\qv.exe") << QByteArray("D:/apps/qv/bin");
    QTest::newRow("drive root keeps no separator") << QByteArray("C:\\x.exe") << QByteArray("C:");
    QTest::newRow("Linux root keeps no separator") << QByteArray("/quellvantor") << QByteArray("");
    QTest::newRow("doubled separator loses one byte")
        << QByteArray("/opt/cafe//quellvantor") << QByteArray("/opt/cafe");
    QTest::newRow("separator after a byte above 0x7F stays")
        << QByteArray("/opt/caf\xC3\xA9//quellvantor") << QByteArray("/opt/caf\xC3\xA9/");
    QTest::newRow("backslash after a byte above 0x7F stays as a slash")
        << QByteArray("C:\\caf\xC3\xA9\\\\qv.exe") << QByteArray("C:/caf\xC3\xA9/");
    // The boundary itself: 0x7F is not above it, 0x80 is (here the last byte
    // of U+0100, so the text survives the local code page either way).
    QTest::newRow("separator after byte 0x7F is removed")
        << QByteArray("/opt/qv\x7F//quellvantor") << QByteArray("/opt/qv\x7F");
    QTest::newRow("separator after byte 0x80 stays")
        << QByteArray("/opt/qv\xC4\x80//quellvantor") << QByteArray("/opt/qv\xC4\x80/");
    QTest::newRow("high byte elsewhere changes nothing")
        << QByteArray("/opt/caf\xC3\xA9/bin/quellvantor") << QByteArray("/opt/caf\xC3\xA9/bin");
}

void VPathTest::executableFolderOf()
{
    QFETCH(QByteArray, executablePath);
    QFETCH(QByteArray, folder);
    QCOMPARE(QByteArray::fromStdString(VPath::executableFolderOf(executablePath.toStdString())), folder);
}

void VPathTest::executableFolderIsThisProgramsAskedOnce()
{
    const int queriesBefore = systemExecutablePathQueries();
    const std::string first = VPath::getExecutableFolder();
    const std::string second = VPath::getExecutableFolder();
    QCOMPARE(systemExecutablePathQueries() - queriesBefore, 1);
    QCOMPARE(second, first);

    // The build knows where it put this program; /proc/self/exe names the
    // real file, so compare canonical forms.
    const QString expected = QFileInfo(QStringLiteral(TST_VPATH_BINARY_DIR)).canonicalFilePath();
    QVERIFY(!expected.isEmpty());
    QCOMPARE(QString::fromLocal8Bit(first.c_str()), expected);
    // Whatever separators the system answers with, the folder has slashes only.
    QCOMPARE(systemExecutablePath(2000).find('\\') != std::string::npos, QDir::separator() == QLatin1Char('\\'));
    QVERIFY2(first.find('\\') == std::string::npos, first.c_str());
}

// A buffer too small for the path and its terminating zero gets nothing:
// the start of a path names some ancestor folder, not the program's.
void VPathTest::executablePathOnlyWhole_data()
{
    QTest::addColumn<int>("bufferSize");
    QTest::addColumn<bool>("addPathLength"); // bufferSize counts on from the full path's length
    QTest::addColumn<bool>("fits");
    QTest::newRow("no buffer") << 0 << false << false;
    QTest::newRow("room for the zero alone") << 1 << false << false;
    QTest::newRow("one byte and the zero") << 2 << false << false;
    QTest::newRow("a few bytes") << 6 << false << false;
    QTest::newRow("one byte short") << 0 << true << false;
    QTest::newRow("exactly fits with its zero") << 1 << true << true;
    QTest::newRow("a byte to spare") << 2 << true << true;
    QTest::newRow("the usual buffer") << 2000 << false << true;
}

void VPathTest::executablePathOnlyWhole()
{
    QFETCH(int, bufferSize);
    QFETCH(bool, addPathLength);
    QFETCH(bool, fits);
    const std::string full = systemExecutablePath(2000);
    QVERIFY(full.size() > 6 && full.size() < 1999);
    // The system's own separators: backslashes on Windows.
    QCOMPARE(QDir::fromNativeSeparators(QString::fromLocal8Bit(full.c_str())),
             QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath());
    const std::size_t size = std::size_t(bufferSize) + (addPathLength ? full.size() : 0);
    QCOMPARE(systemExecutablePath(size), fits ? full : std::string());
}

// The folder part is taken on the path's bytes, whatever the locale's code
// page. In a single-byte one a byte above 0x7F is a character of its own: the
// folder may be that byte and a separator. Under UTF-8, a folder name that is
// no UTF-8 keeps its bytes, not the look-alike that a round trip through
// text makes (each such byte U+FFFD, "\xEF\xBF\xBD").
void VPathTest::executableFolderInCodePage_data()
{
    QTest::addColumn<QByteArray>("codePage");
    QTest::addColumn<QByteArray>("executablePath");
    QTest::addColumn<QByteArray>("folder");
    const QByteArray latin1 = "ISO-8859-1";
    const QByteArray utf8 = "UTF-8";
    QTest::newRow("a high byte and its separator: two bytes") << latin1 << QByteArray("\xE9//qv") << QByteArray("\xE9/");
    QTest::newRow("a high byte alone") << latin1 << QByteArray("\xE9/qv") << QByteArray("\xE9");
    QTest::newRow("a low byte and its separator") << latin1 << QByteArray("e//qv") << QByteArray("e");
    QTest::newRow("UTF-8: a Linux folder that is no UTF-8")
        << utf8 << QByteArray("/opt/inst\xff/quellvantor") << QByteArray("/opt/inst\xff");
    QTest::newRow("UTF-8: a Windows folder that is no UTF-8")
        << utf8 << QByteArray("C:\\inst\xff\\qv.exe") << QByteArray("C:/inst\xff");
    QTest::newRow("UTF-8: a byte of a character cut short")
        << utf8 << QByteArray("/opt/caf\xC3/qv") << QByteArray("/opt/caf\xC3");
}

void VPathTest::executableFolderInCodePage()
{
    QFETCH(QByteArray, codePage);
    QFETCH(QByteArray, executablePath);
    QFETCH(QByteArray, folder);
#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
    // Qt 6 has no codec to set: its local 8-bit text is UTF-8 on Unix, the
    // ANSI code page on Windows.
#ifdef Q_OS_WIN
    QSKIP("Qt 6 has no codec for local 8-bit text to set");
#else
    if (codePage != "UTF-8")
        QSKIP("Qt 6 takes local 8-bit text on Unix as UTF-8 alone");
#endif
    const std::string found = VPath::executableFolderOf(executablePath.toStdString());
#else
    QTextCodec* const local = QTextCodec::codecForLocale();
    QTextCodec::setCodecForLocale(QTextCodec::codecForName(codePage));
    const std::string found = VPath::executableFolderOf(executablePath.toStdString());
    QTextCodec::setCodecForLocale(local);
#endif
    QCOMPARE(QByteArray::fromStdString(found), folder);
}

// The same through the system, as a host (with its application object,
// under a UTF-8 locale) installed in such a folder has it: the state file
// lands in the folder, and nothing is made beside it.
void VPathTest::installFolderNotUtf8()
{
#ifdef Q_OS_WIN
    QSKIP("in the ANSI code page every byte is a character");
#endif
    QTemporaryDir base;
    QVERIFY(base.isValid());
    const QByteArray baseBytes = QDir(base.path()).canonicalPath().toLocal8Bit();
    // Made and started by bash, which names the folder by its bytes.
    const QString script = QStringLiteral("set -e; cd \"$1\"; mkdir $'inst\\xff'; cp \"$2\" $'inst\\xff/tst_vpath'; "
                                          "cd $'inst\\xff'; LC_ALL=C.UTF-8 ./tst_vpath %1 %2")
                               .arg(QString::fromLatin1(reportArgument), QString::fromLatin1(writeArgument));
    const Report report = runReport(QStringLiteral("bash"), {QStringLiteral("-c"), script, QStringLiteral("bash"),
                                                             base.path(), QCoreApplication::applicationFilePath()});
    const QByteArray install = baseBytes + "/inst\xff";
    const bool landed = VFile::exists(install.toStdString() + "/updtChck.dat");
    const int stateFiles = testlib::filesNamed(baseBytes.toStdString(), "updtChck.dat");
    const std::vector<std::string> made = testlib::namesIn(baseBytes.toStdString());
    // Qt cannot name what is no text in the locale's encoding.
    QVERIFY(testlib::removeTree(baseBytes.toStdString()));
    QVERIFY2(report.ran, "the copy did not report");
    QCOMPARE(report.folder, install);
    QVERIFY2(landed, "no state file in the install folder");
    QCOMPARE(stateFiles, 1);
    QCOMPARE(made, std::vector<std::string>{"inst\xff"});
}

// A host installed deep down: the whole folder, however long the path, and
// wherever this tree lies. Windows starts no program past MAX_PATH (260
// bytes) unless long paths are switched on for the system. A program whose
// path does not fit in the 2000-byte buffer keeps its state in the working
// directory, as one the system cannot name: the buffer's worth of its path
// would name an ancestor folder, one the program does not own.
void VPathTest::longInstallFolder_data()
{
    QTest::addColumn<int>("installFolderLength");
    QTest::addColumn<bool>("fits");
#ifdef Q_OS_WIN
    QTest::newRow("200 bytes") << 200 << true;
#else
    QTest::newRow("300 bytes") << 300 << true;
    QTest::newRow("2049 bytes, past the buffer") << 2049 << false;
#endif
}

void VPathTest::longInstallFolder()
{
    QFETCH(int, installFolderLength);
    QFETCH(bool, fits);
    QTemporaryDir base;
    QVERIFY(base.isValid());
    const QString baseFolder = QDir(base.path()).canonicalPath();
    // The program's name not counted.
    QString folder = baseFolder;
    QVERIFY(folder.size() < installFolderLength - 20);
    while (folder.size() < installFolderLength)
        folder += QStringLiteral("/quellvantor-install");
    folder.truncate(installFolderLength);
    if (folder.endsWith(QLatin1Char('/')))
        folder.back() = QLatin1Char('x');
    QVERIFY(QDir().mkpath(folder));
    QString copy;
    QVERIFY(copyProgram(folder, copy));
    const Report report = runReport(copy, {QString::fromLatin1(reportArgument)}, baseFolder);
    QVERIFY2(report.ran, "the copy did not report");
    QCOMPARE(report.pathLength, fits ? qint64(copy.toLocal8Bit().size()) : qint64(0));
    QCOMPARE(QString::fromLocal8Bit(report.folder), fits ? folder : baseFolder);
}

// A program at a path beyond what the system can name (over 4096 bytes,
// made one folder at a time, as bash can and dash cannot): readlink fails.
// The path is then empty, never a buffer's worth of whatever it held, and
// the folder is the working directory, by its bytes (under a UTF-8 locale,
// a name that is no UTF-8 too), not the root that an empty folder would give
// the state file.
void VPathTest::systemCannotNameTheProgram_data()
{
    QTest::addColumn<QString>("word");       // the folder's name for bash
    QTest::addColumn<QByteArray>("segment"); // its bytes
    QTest::newRow("ASCII names") << QString(200, QLatin1Char('d')) << QByteArray(200, 'd');
    QTest::newRow("names that are no UTF-8")
        << QString(199, QLatin1Char('d')) + QStringLiteral("$'\\xff'") << QByteArray(199, 'd') + "\xff";
}

void VPathTest::systemCannotNameTheProgram()
{
    QFETCH(QString, word);
    QFETCH(QByteArray, segment);
#ifdef Q_OS_WIN
    QSKIP("GetModuleFileNameA names any program that Windows can start");
#endif
    QTemporaryDir base;
    QVERIFY(base.isValid());
    // Started from three folders down, by a relative path that the system
    // can take.
    QString below;
    for (int i = 3; i < 22; ++i)
        below += word + QLatin1Char('/');
    const QString script = QStringLiteral("set -e; cd \"$1\"; for i in $(seq 22); do mkdir %1; cd %1; done; "
                                          "cp \"$2\" ./tst_vpath; cd \"$1\"/%1/%1/%1; LC_ALL=C.UTF-8 ./%2tst_vpath %3")
                               .arg(word, below, QString::fromLatin1(reportArgument));
    const Report report = runReport(QStringLiteral("bash"), {QStringLiteral("-c"), script, QStringLiteral("bash"),
                                                             base.path(), QCoreApplication::applicationFilePath()});
    // QTemporaryDir cannot name what lies that deep either, nor names that
    // are no text.
    QProcess::execute(QStringLiteral("bash"), {QStringLiteral("-c"), QStringLiteral("rm -rf -- \"$1\"/*"),
                                               QStringLiteral("bash"), base.path()});
    QVERIFY2(report.ran, "the copy did not report");
    QCOMPARE(report.pathLength, qint64(0));
    const QByteArray workingDirectory
        = QDir(base.path()).canonicalPath().toLocal8Bit() + "/" + segment + "/" + segment + "/" + segment;
    QCOMPARE(report.folder, workingDirectory);
}

int main(int argc, char** argv)
{
    // As in a host, the application object first: it takes up the locale's
    // encoding.
    QCoreApplication app(argc, argv);
    if (argc >= 2 && std::strcmp(argv[1], reportArgument) == 0)
        return reportExecutableFolder(argc == 3 && std::strcmp(argv[2], writeArgument) == 0);
    VPathTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_vpath.moc"
