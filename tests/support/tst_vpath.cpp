// VPath: the folder part of an executable path, and the real executable's
// folder asked of the system once per process.
#include "executable_path.h"
#include "vpath.h"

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
}

QTEST_GUILESS_MAIN(VPathTest)
#include "tst_vpath.moc"
