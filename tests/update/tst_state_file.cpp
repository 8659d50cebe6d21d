// The 8-byte state file, read and written through real files, and written
// while another process reads it.
#include "file_attributes.h"
#include "file_size_limit.h"
#include "permission_overrides.h"
#include "read_only_file.h"
#include "special_file.h"
#include "state_file.h"
#include "update_test_support.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>

namespace {

using updatetest::bytesOf;

// Run with this argument, a path and a count, this program writes the state
// file that many times, each time other times: the second host of an
// install.
const char writerArgument[] = "--write-state-file";

int writeRepeatedly(const char* path, int count)
{
    for (int i = 1; i <= count; ++i) {
        if (!lic::writeStateFile(path, float(i), float(-i)))
            return 1;
    }
    return 0;
}

std::string local8(const QString& path)
{
    return path.toLocal8Bit().toStdString();
}

// What a folder holds besides . and ..: a write leaves nothing of its own.
QStringList entries(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

bool writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QByteArray readBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

} // namespace

class TestStateFile : public QObject
{
    Q_OBJECT

private slots:
    // A fresh folder for every row: rows leave files and folders behind.
    void init()
    {
        folderOwner = std::make_unique<QTemporaryDir>();
        QVERIFY(folderOwner->isValid());
    }
    void writtenBytes();
    void roundTrip();
    void read_data();
    void read();
    void unwritable_data();
    void unwritable();
    void refusedWriteFails();
    void replacesLongerFile();
    void readerSeesWholeWrites();
    void hardLinkKeepsItsBytes_data();
    void hardLinkKeepsItsBytes();
    void overwrittenInPlace_data();
    void overwrittenInPlace();
    void writableJudgedWithoutWriting_data();
    void writableJudgedWithoutWriting();
    void permissionBits_data();
    void permissionBits();
    void waitingFifoWriterStaysWaiting();

private:
    QString path(const char* name = "updtChck.dat") const { return folder().filePath(QString::fromLatin1(name)); }
    const QTemporaryDir& folder() const { return *folderOwner; }
    std::unique_ptr<QTemporaryDir> folderOwner;
};

void TestStateFile::writtenBytes()
{
    // A time of 1700000100 s is held as the nearest single-precision value.
    const float now = static_cast<float>(quint32(1700000100));
    QCOMPARE(now, 1700000128.0f);
    QVERIFY(lic::writeStateFile(path().toStdString(), now, 0.0f));
    QCOMPARE(readBytes(path()), QByteArray::fromHex("E3A7CA4E00000000"));
}

void TestStateFile::roundTrip()
{
    const std::string file = path("sub/folder/updtChck.dat").toStdString();
    QVERIFY2(lic::writeStateFile(file, 1.5f, -2.25f), "missing folders are created");
    QCOMPARE(readBytes(path("sub/folder/updtChck.dat")), bytesOf(1.5f) + bytesOf(-2.25f));
    float check = 9.0f;
    float notification = 9.0f;
    QVERIFY(lic::readStateFile(file, check, notification));
    QCOMPARE(check, 1.5f);
    QCOMPARE(notification, -2.25f);
}

void TestStateFile::read_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("usable");

    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    QTest::newRow("8 bytes") << bytesOf(1700000128.0f) + bytesOf(1699999872.0f) << true;
    QTest::newRow("8 zero bytes") << QByteArray(8, '\0') << true;
    QTest::newRow("empty") << QByteArray() << false;
    QTest::newRow("7 bytes") << QByteArray(7, '\0') << false;
    QTest::newRow("9 bytes") << QByteArray(9, '\0') << false;
    QTest::newRow("check time not a number") << bytesOf(nan) + bytesOf(0.0f) << false;
    QTest::newRow("window start not a number") << bytesOf(0.0f) + bytesOf(nan) << false;
    QTest::newRow("check time infinite") << bytesOf(inf) + bytesOf(0.0f) << false;
    QTest::newRow("window start minus infinity") << bytesOf(0.0f) + bytesOf(-inf) << false;
}

void TestStateFile::read()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, usable);
    QVERIFY(writeBytes(path(), content));
    float check = 9.0f;
    float notification = 9.0f;
    QCOMPARE(lic::readStateFile(path().toStdString(), check, notification), usable);
    if (usable) {
        QCOMPARE(bytesOf(check) + bytesOf(notification), content);
    } else {
        QCOMPARE(check, 0.0f);
        QCOMPARE(notification, 0.0f);
    }
    QCOMPARE(readBytes(path()), content); // reading never changes the file
}

// Paths that cannot be files, whoever runs the test (root included).
void TestStateFile::unwritable_data()
{
    QTest::addColumn<QString>("blocker");
    QTest::addColumn<QString>("stateFile");

    QTest::newRow("the state file is a folder") << QString() << QStringLiteral("updtChck.dat");
    QTest::newRow("its folder is a file") << QStringLiteral("plain") << QStringLiteral("plain/updtChck.dat");
    QTest::newRow("missing file") << QString() << QStringLiteral("none/updtChck.dat");
}

void TestStateFile::unwritable()
{
    QFETCH(QString, blocker);
    QFETCH(QString, stateFile);
    const QString file = folder().filePath(stateFile);
    if (!blocker.isEmpty())
        QVERIFY(writeBytes(folder().filePath(blocker), "x"));
    else if (!stateFile.startsWith(QLatin1String("none")))
        QVERIFY(QDir(folder().path()).mkpath(stateFile));

    float check = 9.0f;
    float notification = 9.0f;
    QVERIFY(!lic::readStateFile(file.toStdString(), check, notification));
    QCOMPARE(check, 0.0f);
    QCOMPARE(notification, 0.0f);
    if (stateFile.startsWith(QLatin1String("none")))
        return; // a missing file is only unreadable
    QVERIFY(!lic::writeStateFile(file.toStdString(), 1.0f, 2.0f));
}

// A write the disk refuses shows only when the written bytes leave the
// file's buffer: it must still count as failed, so that the record goes to
// the other file.
void TestStateFile::refusedWriteFails()
{
    QVERIFY(writeBytes(path(), bytesOf(1.0f) + bytesOf(2.0f)));
    bool written = true;
    {
        testlib::FileSizeLimit fullDisk(4);
        if (!fullDisk.holds())
            QSKIP("this system cannot limit a file's size");
        written = lic::writeStateFile(path().toStdString(), 4.0f, 8.0f);
    }
    QVERIFY2(!written, "a write of 8 bytes where 4 fit was reported as done");
    // The old file stays whole, and nothing is left beside it.
    QCOMPARE(readBytes(path()), bytesOf(1.0f) + bytesOf(2.0f));
    QCOMPARE(entries(folder().path()), QStringList{"updtChck.dat"});
}

void TestStateFile::replacesLongerFile()
{
    QVERIFY(writeBytes(path(), QByteArray(100, 'x')));
    QVERIFY(lic::writeStateFile(path().toStdString(), 4.0f, 8.0f));
    QCOMPARE(readBytes(path()), bytesOf(4.0f) + bytesOf(8.0f));
}

// Two hosts on one install: one reads at its phase 6 while the other writes
// its outcome. The reader finds 8 bytes every time, the old or the new.
void TestStateFile::readerSeesWholeWrites()
{
    constexpr int writes = 2000;
    QVERIFY(writeBytes(path(), bytesOf(1.0f) + bytesOf(2.0f)));
    QProcess writer;
    writer.start(QCoreApplication::applicationFilePath(),
                 {QString::fromLatin1(writerArgument), path(), QString::number(writes)});
    QVERIFY2(writer.waitForStarted(), qPrintable(writer.errorString()));
    int reads = 0;
    int otherLength = 0;
    QByteArray seen;
    for (;;) {
        if (reads % 64 == 0 && writer.waitForFinished(0))
            break;
        QFile file(path());
        const QByteArray bytes = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unopened>");
        ++reads;
        if (bytes.size() != 8) {
            ++otherLength;
            seen = bytes.toHex();
        }
    }
    QVERIFY2(writer.exitStatus() == QProcess::NormalExit && writer.exitCode() == 0,
             writer.readAllStandardError().constData());
    qInfo("%d reads while another process wrote %d times: %d of another length than 8", reads, writes, otherLength);
    QVERIFY2(otherLength == 0, qPrintable(QStringLiteral("%1 of %2 reads found another length, as: %3")
                                              .arg(otherLength)
                                              .arg(reads)
                                              .arg(QString::fromLatin1(seen))));
    // The reads overlapped the writes.
    QVERIFY2(reads > 100, qPrintable(QString::number(reads)));
    QCOMPARE(readBytes(path()), bytesOf(float(writes)) + bytesOf(float(-writes)));
    QCOMPARE(entries(folder().path()), QStringList{"updtChck.dat"});
}

// A state file that is a second name of someone else's file: writing it
// must leave that file's bytes as they are. Where the folder takes a new
// file, the name gets a file of its own; where it takes none, nothing is
// written.
void TestStateFile::hardLinkKeepsItsBytes_data()
{
    QTest::addColumn<bool>("folderTakesFiles");
    QTest::newRow("the folder takes new files") << true;
#ifndef Q_OS_WIN
    QTest::newRow("the folder takes none") << false;
#endif
}

void TestStateFile::hardLinkKeepsItsBytes()
{
    QFETCH(bool, folderTakesFiles);
    const QByteArray otherBytes = "26 bytes of someone else's";
    QCOMPARE(otherBytes.size(), 26);
    const QString install = folder().filePath(QStringLiteral("install"));
    const QString other = folder().filePath(QStringLiteral("other.txt"));
    const QString state = install + QStringLiteral("/updtChck.dat");
    QVERIFY(QDir().mkpath(install));
    QVERIFY(writeBytes(other, otherBytes));
    if (!testlib::makeHardLink(local8(other), local8(state)))
        QSKIP("this file system made no hard link");
    QCOMPARE(testlib::linkCount(local8(state)), 2L);

    bool written = false;
    {
        std::unique_ptr<testlib::WithoutPermissionOverrides> user;
        if (!folderTakesFiles) {
            QVERIFY(testlib::setPermissionBits(local8(install), 0555));
            user = std::make_unique<testlib::WithoutPermissionOverrides>();
            QVERIFY(user->holds());
        }
        written = lic::writeStateFile(local8(state), 4.0f, 8.0f);
    }
    testlib::setPermissionBits(local8(install), 0755);
    QCOMPARE(written, folderTakesFiles);
    QCOMPARE(readBytes(other), otherBytes);
    QCOMPARE(readBytes(state), folderTakesFiles ? bytesOf(4.0f) + bytesOf(8.0f) : otherBytes);
    QCOMPARE(testlib::linkCount(local8(other)), folderTakesFiles ? 1L : 2L);
    QCOMPARE(entries(install), QStringList{"updtChck.dat"});
}

// Where no new file can be put beside it, or not renamed over it, a state
// file that may be written is written over in place: the same file, its 8
// bytes, its permissions kept. A shared install: a folder that takes no file
// from the user, or a sticky folder of another user's where their file may
// be written by all but not replaced. On Windows: another process holds it
// open.
enum InPlace { FolderTakesNone, StickyFolderOfAnother, HeldOpen };

void TestStateFile::overwrittenInPlace_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<int>("bits"); // -1: as made
    QTest::addColumn<int>("setup");
    QTest::addColumn<bool>("written");
    const QByteArray eight = bytesOf(1.0f) + bytesOf(2.0f);
#ifdef Q_OS_WIN
    QTest::newRow("8 bytes, held open by another") << eight << -1 << int(HeldOpen) << true;
    QTest::newRow("100 bytes, held open by another") << QByteArray(100, 'x') << -1 << int(HeldOpen) << true;
#else
    QTest::newRow("shared: writable by all") << eight << 0666 << int(FolderTakesNone) << true;
    QTest::newRow("the owner's alone") << eight << 0644 << int(FolderTakesNone) << true;
    QTest::newRow("write-only") << eight << 0200 << int(FolderTakesNone) << true;
    QTest::newRow("damaged: 100 bytes") << QByteArray(100, 'x') << 0666 << int(FolderTakesNone) << true;
    QTest::newRow("damaged: 3 bytes") << QByteArray(3, 'x') << 0666 << int(FolderTakesNone) << true;
    QTest::newRow("read-only") << eight << 0444 << int(FolderTakesNone) << false;
    QTest::newRow("another user's, writable by all, in their sticky folder")
        << eight << 0666 << int(StickyFolderOfAnother) << true;
#endif
}

void TestStateFile::overwrittenInPlace()
{
    QFETCH(QByteArray, before);
    QFETCH(int, bits);
    QFETCH(int, setup);
    QFETCH(bool, written);
    const QString install = folder().filePath(QStringLiteral("install"));
    const QString state = install + QStringLiteral("/updtChck.dat");
    QVERIFY(QDir().mkpath(install));
    QVERIFY(writeBytes(state, before));
    const unsigned long long identity = testlib::fileIdentity(local8(state));
    QVERIFY(identity != 0);
    if (bits >= 0)
        QVERIFY(testlib::setPermissionBits(local8(state), bits));
    if (setup == FolderTakesNone)
        QVERIFY(testlib::setPermissionBits(local8(install), 0555));
    if (setup == StickyFolderOfAnother) {
        QVERIFY(testlib::setPermissionBits(local8(install), 01777));
        if (!testlib::giveToNobody(local8(state)) || !testlib::giveToNobody(local8(install)))
            QSKIP("only root can give a file to another user");
    }
    bool result = false;
    {
        // Qt shares its files for reading and writing, not for deleting.
        QFile holder(state);
        if (setup == HeldOpen)
            QVERIFY(holder.open(QIODevice::ReadOnly));
        testlib::WithoutPermissionOverrides user;
        QVERIFY(user.holds() || setup == HeldOpen);
        result = lic::writeStateFile(local8(state), 4.0f, 8.0f);
    }
    testlib::setPermissionBits(local8(install), 0755);
    QCOMPARE(result, written);
    QCOMPARE(testlib::fileIdentity(local8(state)), identity);
    if (bits >= 0)
        QCOMPARE(testlib::permissionBits(local8(state)), bits);
    testlib::setPermissionBits(local8(state), 0644);
    QCOMPARE(readBytes(state), written ? bytesOf(4.0f) + bytesOf(8.0f) : before);
    QCOMPARE(entries(install), QStringList{"updtChck.dat"});
}

// Whether a write could succeed, judged from permissions without making or
// writing anything, agrees with the write itself.
enum Place {
    WritableFile,
    NoFile,
    FoldersMissing,
    BelowRegularFile,
    FolderOfThatName,
    SymbolicLink,
    ReadOnlyInstall,
    FileMayNotBeWritten,
    NoFileFolderTakesNone,
    FoldersMissingInOneThatTakesNone,
    WritableFileFolderTakesNone,
    HardLinkFolderTakesNone,
    HardLinkFolderTakesFiles,
};

void TestStateFile::writableJudgedWithoutWriting_data()
{
    QTest::addColumn<int>("place");
    QTest::addColumn<bool>("writable");
    QTest::newRow("a file that may be written") << int(WritableFile) << true;
    QTest::newRow("no file, its folder there") << int(NoFile) << true;
    QTest::newRow("no file, three folders missing") << int(FoldersMissing) << true;
    QTest::newRow("below a regular file") << int(BelowRegularFile) << false;
    QTest::newRow("a folder of that name") << int(FolderOfThatName) << false;
    QTest::newRow("a symbolic link") << int(SymbolicLink) << false;
    QTest::newRow("a read-only install") << int(ReadOnlyInstall) << false;
    QTest::newRow("a hard link, the folder takes files") << int(HardLinkFolderTakesFiles) << true;
#ifndef Q_OS_WIN
    QTest::newRow("a file that may not be written (0444)") << int(FileMayNotBeWritten) << false;
    QTest::newRow("no file, the folder takes none") << int(NoFileFolderTakesNone) << false;
    QTest::newRow("folders missing below one that takes none") << int(FoldersMissingInOneThatTakesNone) << false;
    QTest::newRow("a file that may be written, the folder takes none") << int(WritableFileFolderTakesNone) << true;
    QTest::newRow("a hard link, the folder takes none") << int(HardLinkFolderTakesNone) << false;
#endif
}

void TestStateFile::writableJudgedWithoutWriting()
{
    QFETCH(int, place);
    QFETCH(bool, writable);
    const QString install = folder().filePath(QStringLiteral("install"));
    QString state = install + QStringLiteral("/updtChck.dat");
    QVERIFY(QDir().mkpath(install));
    const QByteArray old = bytesOf(1.0f) + bytesOf(2.0f);
    switch (place) {
    case WritableFile:
    case ReadOnlyInstall:
    case WritableFileFolderTakesNone:
        QVERIFY(writeBytes(state, old));
        break;
    case FileMayNotBeWritten:
        QVERIFY(writeBytes(state, old) && testlib::setPermissionBits(local8(state), 0444));
        break;
    case NoFile:
    case NoFileFolderTakesNone:
        break;
    case FoldersMissing:
    case FoldersMissingInOneThatTakesNone:
        state = install + QStringLiteral("/a/b/c/updtChck.dat");
        break;
    case BelowRegularFile:
        QVERIFY(writeBytes(install + QStringLiteral("/a"), "a file"));
        state = install + QStringLiteral("/a/updtChck.dat");
        break;
    case FolderOfThatName:
        QVERIFY(QDir().mkpath(state));
        break;
    case SymbolicLink:
        QVERIFY(writeBytes(folder().filePath(QStringLiteral("target")), old));
        if (!testlib::makeSymbolicLink(local8(folder().filePath(QStringLiteral("target"))), local8(state)))
            QSKIP("this system made no symbolic link (a reparse point) for the test");
        break;
    case HardLinkFolderTakesNone:
    case HardLinkFolderTakesFiles:
        QVERIFY(writeBytes(folder().filePath(QStringLiteral("other")), old));
        if (!testlib::makeHardLink(local8(folder().filePath(QStringLiteral("other"))), local8(state)))
            QSKIP("this file system made no hard link");
        break;
    }
    const bool folderTakesNone = place == NoFileFolderTakesNone || place == FoldersMissingInOneThatTakesNone
        || place == WritableFileFolderTakesNone || place == HardLinkFolderTakesNone;
    if (folderTakesNone)
        QVERIFY(testlib::setPermissionBits(local8(install), 0555));
    bool judged = false;
    bool written = false;
    QStringList before;
    QStringList after;
    {
        const auto readOnly
            = place == ReadOnlyInstall ? std::make_unique<testlib::ReadOnlyFile>(local8(state)) : nullptr;
        QVERIFY(!readOnly || readOnly->holds());
        testlib::WithoutPermissionOverrides user;
        before = entries(install);
        judged = lic::stateFileWritable(local8(state));
        after = entries(install);
        written = lic::writeStateFile(local8(state), 4.0f, 8.0f);
    }
    testlib::setPermissionBits(local8(install), 0755);
    testlib::setPermissionBits(local8(state), 0644);
    QCOMPARE(after, before);
    QCOMPARE(judged, writable);
    QCOMPARE(written, writable);
}

// A new file gets what the umask leaves of 0666, so that the other users of
// a shared install can read it; a file that is replaced keeps its bits, so
// that a shared one stays shared and a private one private.
void TestStateFile::permissionBits_data()
{
    QTest::addColumn<int>("existing"); // -1: no file yet
    QTest::addColumn<int>("umask");
    QTest::addColumn<int>("bits");
    QTest::newRow("new, umask 022") << -1 << 022 << 0644;
    QTest::newRow("new, umask 077") << -1 << 077 << 0600;
    QTest::newRow("new, umask 002") << -1 << 002 << 0664;
    QTest::newRow("replacing a shared file (0666), umask 022") << 0666 << 022 << 0666;
    QTest::newRow("replacing a group's file (0660), umask 022") << 0660 << 022 << 0660;
    QTest::newRow("replacing a private file (0600), umask 002") << 0600 << 002 << 0600;
}

void TestStateFile::permissionBits()
{
    QFETCH(int, existing);
    QFETCH(int, umask);
    QFETCH(int, bits);
    if (testlib::setUmask(022) < 0)
        QSKIP("no permission bits on this system");
    const std::string state = local8(path());
    unsigned long long identity = 0;
    if (existing >= 0) {
        QVERIFY(writeBytes(path(), QByteArray(8, '\0')));
        QVERIFY(testlib::setPermissionBits(state, existing));
        identity = testlib::fileIdentity(state);
    }
    const int saved = testlib::setUmask(umask);
    const bool written = lic::writeStateFile(state, 4.0f, 8.0f);
    testlib::setUmask(saved);
    QVERIFY(written);
    QCOMPARE(QString::number(testlib::permissionBits(state), 8), QString::number(bits, 8));
    QCOMPARE(readBytes(path()), bytesOf(4.0f) + bytesOf(8.0f));
    // In a folder that takes new files the old file is replaced, not written.
    if (existing >= 0)
        QVERIFY(testlib::fileIdentity(state) != identity);
}

// A FIFO at the path, and a program waiting to write into it: neither a
// read nor a write nor the look before a check opens it, so the program
// keeps waiting.
void TestStateFile::waitingFifoWriterStaysWaiting()
{
    const std::string fifo = local8(path());
    if (!testlib::makeSpecialFile(testlib::SpecialFile::Fifo, fifo))
        QSKIP("no FIFO at an ordinary path on this system");
    testlib::WaitingFifoWriter writer(fifo);
    QVERIFY2(writer.waiting(), "the writer was never seen waiting in its open");
    float check = 9.0f;
    float notification = 9.0f;
    QVERIFY(!lic::readStateFile(fifo, check, notification));
    QVERIFY(!lic::writeStateFile(fifo, 1.0f, 2.0f));
    QVERIFY(!lic::stateFileWritable(fifo));
    QTest::qWait(100);
    QVERIFY2(!writer.released(), "the FIFO was opened for reading");
    QVERIFY(testlib::isFifo(fifo));
    QCOMPARE(entries(folder().path()), QStringList{"updtChck.dat"});
}

int main(int argc, char** argv)
{
    if (argc == 4 && std::strcmp(argv[1], writerArgument) == 0)
        return writeRepeatedly(argv[2], std::atoi(argv[3]));
    QCoreApplication app(argc, argv);
    TestStateFile test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_state_file.moc"
