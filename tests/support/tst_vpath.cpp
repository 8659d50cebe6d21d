// VPath: the folder part of an executable path, and the real executable's
// folder asked of the system once per process.
#include "executable_path.h"
#include "vpath.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTest>

class VPathTest : public QObject
{
    Q_OBJECT

private slots:
    void executableFolderOf_data();
    void executableFolderOf();
    void executableFolderIsThisProgramsAskedOnce();
    void executablePathCutToFit_data();
    void executablePathCutToFit();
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

// As GetModuleFileNameA does: a buffer too small for the path gets as much
// as fits with its terminating zero.
void VPathTest::executablePathCutToFit_data()
{
    QTest::addColumn<int>("bufferSize");
    QTest::addColumn<bool>("addPathLength"); // bufferSize counts on from the full path's length
    QTest::newRow("no buffer") << 0 << false;
    QTest::newRow("room for the zero alone") << 1 << false;
    QTest::newRow("one byte and the zero") << 2 << false;
    QTest::newRow("a few bytes") << 6 << false;
    QTest::newRow("one byte short") << 0 << true;
    QTest::newRow("exactly fits with its zero") << 1 << true;
    QTest::newRow("the usual buffer") << 2000 << false;
}

void VPathTest::executablePathCutToFit()
{
    QFETCH(int, bufferSize);
    QFETCH(bool, addPathLength);
    const std::string full = systemExecutablePath(2000);
    QVERIFY(full.size() > 6 && full.size() < 1999);
    // The system's own separators: backslashes on Windows.
    QCOMPARE(QDir::fromNativeSeparators(QString::fromLocal8Bit(full.c_str())),
             QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath());
    const std::size_t size = std::size_t(bufferSize) + (addPathLength ? full.size() : 0);
    const std::string expected = size == 0 ? std::string() : full.substr(0, size - 1);
    QCOMPARE(systemExecutablePath(size), expected);
}

QTEST_GUILESS_MAIN(VPathTest)
#include "tst_vpath.moc"
