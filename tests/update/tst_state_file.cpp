// The 8-byte state file, read and written through real files, and written
// while another process reads it.
#include "drive_folder.h"
#include "file_attributes.h"
#include "file_size_limit.h"
#include "permission_overrides.h"
#include "read_only_file.h"
#include "special_file.h"
#include "state_file.h"
#include "update_test_support.h"
#include "working_directory_guard.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>
#include <cstdio>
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

// Run with this argument and a path, under a limit on its files' size, this
// program writes the state file once, as a host whose SIGXFSZ is at its
// default: 0 when the write failed and left the signal as it was.
const char limitedWriterArgument[] = "--write-under-size-limit";

int writeUnderSizeLimit(const char* path)
{
    const bool written = lic::writeStateFile(path, 4.0f, 8.0f);
    if (!testlib::fileSizeSignalAtDefault())
        return 3;
    return written ? 2 : 0;
}

// Other processes for the leftovers' names: one that ends at once, and one
// that lives until its input closes.
const char exitArgument[] = "--exit";
const char waitArgument[] = "--wait-for-input";

int waitForInput()
{
    while (std::getchar() != EOF) {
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
    void cleanupTestCase()
    {
        if (liveProcess) {
            liveProcess->closeWriteChannel();
            QVERIFY(liveProcess->waitForFinished(30000));
        }
    }
    // First: its names are those this process's next writes would try.
    void takenNamesBeside();
    void writtenBytes();
    void roundTrip();
    void read_data();
    void read();
    void unwritable_data();
    void unwritable();
    void refusedWriteFails();
    void sizeLimitEndsNoHost_data();
    void sizeLimitEndsNoHost();
    void leftoversOfGoneWriters_data();
    void leftoversOfGoneWriters();
    void driveRoot();
    void replacesLongerFile();
    void readerSeesWholeWrites();
    void hardLinkKeepsItsBytes_data();
    void hardLinkKeepsItsBytes();
    void overwrittenInPlace_data();
    void overwrittenInPlace();
    void writableJudgedWithoutWriting_data();
    void writableJudgedWithoutWriting();
    void missingTopLevelFolderJudgedAtTheRoot();
    void madeFolderBits_data();
    void madeFolderBits();
    void permissionBits_data();
    void permissionBits();
    void waitingFifoWriterStaysWaiting();

private:
    QString path(const char* name = "updtChck.dat") const { return folder().filePath(QString::fromLatin1(name)); }
    const QTemporaryDir& folder() const { return *folderOwner; }
    std::unique_ptr<QTemporaryDir> folderOwner;
    // For the leftovers' names: a process that has ended, and one that runs.
    qint64 goneProcess = 0;
    std::unique_ptr<QProcess> liveProcess;
};

// Names beside the state file that this process would choose for its next
// new files, taken already: every odd count, a quarter of them second names
// of a victim's file. Each write takes a free name (the next but one at the
// most), opens nothing that is there, and leaves every taken name as it was.
void TestStateFile::takenNamesBeside()
{
    const QByteArray victimBytes = "the victim's bytes";
    const QString victim = path("victim.dat");
    QVERIFY(writeBytes(victim, victimBytes));
    const QString stem = path() + QStringLiteral(".%1.").arg(QCoreApplication::applicationPid());
    QStringList links;
    QStringList files;
    for (int n = 1; n < 400; n += 2) {
        const QString name = stem + QString::number(n) + QStringLiteral(".new");
        if (n % 4 == 1) {
            if (!testlib::makeHardLink(local8(victim), local8(name)))
                QSKIP("this file system made no hard link");
            links << name;
        } else {
            QVERIFY(writeBytes(name, "taken"));
            files << name;
        }
    }
    for (int write = 1; write <= 2; ++write) {
        // Missing, so that every system puts a new file in its place.
        QFile::remove(path());
        QVERIFY2(lic::writeStateFile(local8(path()), float(write), 8.0f), qPrintable(QString::number(write)));
        QCOMPARE(readBytes(path()), bytesOf(float(write)) + bytesOf(8.0f));
    }
    QCOMPARE(readBytes(victim), victimBytes);
    QCOMPARE(testlib::linkCount(local8(victim)), long(links.size() + 1));
    for (const QString& name : links)
        QVERIFY2(readBytes(name) == victimBytes, qPrintable(name));
    for (const QString& name : files)
        QVERIFY2(readBytes(name) == "taken", qPrintable(name));
    QCOMPARE(entries(folder().path()).size(), links.size() + files.size() + 2);
}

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
    // What a text-mode read would change: 0D 0A read as 0A, 1A as the end.
    QTest::newRow("bytes 0D 0A and 1A") << QByteArray::fromHex("0D0A1A41" "1A0D0A3F") << true;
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

// A host whose files may not grow past 4 bytes, with SIGXFSZ at its
// default (which ends a process that writes past the limit): the write
// fails as on a full disk, the host goes on and leaves normally, and nothing
// is left beside the file.
void TestStateFile::sizeLimitEndsNoHost_data()
{
    QTest::addColumn<QByteArray>("before"); // null: no file
    QTest::newRow("no state file yet") << QByteArray();
    QTest::newRow("an old state file") << bytesOf(1.0f) + bytesOf(2.0f);
}

void TestStateFile::sizeLimitEndsNoHost()
{
    QFETCH(QByteArray, before);
#ifdef Q_OS_WIN
    QSKIP("Windows limits no process's file sizes");
#endif
    if (!before.isNull())
        QVERIFY(writeBytes(path(), before));
    const QStringList entriesBefore = entries(folder().path());
    QProcess host;
    host.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    host.start(QStringLiteral("prlimit"), {QStringLiteral("--fsize=4"), QCoreApplication::applicationFilePath(),
                                           QString::fromLatin1(limitedWriterArgument), path()});
    QVERIFY2(host.waitForStarted(), qPrintable(QStringLiteral("prlimit (util-linux): ") + host.errorString()));
    QVERIFY(host.waitForFinished(30000));
    QVERIFY2(host.exitStatus() == QProcess::NormalExit,
             qPrintable(QStringLiteral("the host was ended by signal %1").arg(host.exitCode())));
    QCOMPARE(host.exitCode(), 0);
    QCOMPARE(entries(folder().path()), entriesBefore);
    if (!before.isNull())
        QCOMPARE(readBytes(path()), before);
}

// New files of the writer's naming beside the state file, as a host killed
// in its write leaves them: the next write removes those of a process that
// is gone, and only those, where each is a regular file of one name. "@gone"
// stands for a process that has ended, "@self" for this one, "@live" for
// another that runs.
enum Planted { PlantedFile, PlantedHardLink, PlantedSymbolicLink, PlantedFolder };

void TestStateFile::leftoversOfGoneWriters_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("planted");
    QTest::addColumn<bool>("removed");
    QTest::newRow("a gone writer's new file") << "updtChck.dat.@gone.0.new" << int(PlantedFile) << true;
    QTest::newRow("a gone writer's later count") << "updtChck.dat.@gone.4096.new" << int(PlantedFile) << true;
    QTest::newRow("this process's own") << "updtChck.dat.@self.4096.new" << int(PlantedFile) << false;
    QTest::newRow("a live process's") << "updtChck.dat.@live.0.new" << int(PlantedFile) << false;
    QTest::newRow("a second name of another file") << "updtChck.dat.@gone.1.new" << int(PlantedHardLink) << false;
    QTest::newRow("a symbolic link") << "updtChck.dat.@gone.2.new" << int(PlantedSymbolicLink) << false;
    QTest::newRow("a folder") << "updtChck.dat.@gone.3.new" << int(PlantedFolder) << false;
    QTest::newRow("process 0") << "updtChck.dat.0.0.new" << int(PlantedFile) << false;
    QTest::newRow("a leading zero") << "updtChck.dat.0@gone.0.new" << int(PlantedFile) << false;
    QTest::newRow("no count") << "updtChck.dat.@gone.new" << int(PlantedFile) << false;
    QTest::newRow("a count that is no number") << "updtChck.dat.@gone.x.new" << int(PlantedFile) << false;
    QTest::newRow("another ending") << "updtChck.dat.@gone.0.new.bak" << int(PlantedFile) << false;
    QTest::newRow("another file's") << "other.dat.@gone.0.new" << int(PlantedFile) << false;
}

void TestStateFile::leftoversOfGoneWriters()
{
    QFETCH(QString, name);
    QFETCH(int, planted);
    QFETCH(bool, removed);
    const QByteArray victimBytes = "the victim's bytes";
    const QString victim = path("victim.dat");
    QVERIFY(writeBytes(victim, victimBytes));
    // Before any process is started for the row.
    if (planted == PlantedSymbolicLink) {
        if (!testlib::makeSymbolicLink(local8(victim), local8(path("link"))))
            QSKIP("this system made no symbolic link (a reparse point) for the test");
        QVERIFY(QFile::remove(path("link")));
    }
    // One of each for all rows: a process start is slow under Wine.
    if (goneProcess == 0) {
        QProcess gone;
        gone.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(exitArgument)});
        QVERIFY(gone.waitForStarted());
        goneProcess = gone.processId();
        QVERIFY(gone.waitForFinished(30000));
        liveProcess = std::make_unique<QProcess>();
        liveProcess->start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(waitArgument)});
        QVERIFY(liveProcess->waitForStarted());
    }
    QCOMPARE(liveProcess->state(), QProcess::Running);
    name.replace(QLatin1String("@gone"), QString::number(goneProcess))
        .replace(QLatin1String("@self"), QString::number(QCoreApplication::applicationPid()))
        .replace(QLatin1String("@live"), QString::number(liveProcess->processId()));

    const QString leftover = path(qPrintable(name));
    QVERIFY(writeBytes(path(), bytesOf(1.0f) + bytesOf(2.0f)));
    switch (planted) {
    case PlantedFile:
        QVERIFY(writeBytes(leftover, "left"));
        break;
    case PlantedHardLink:
        if (!testlib::makeHardLink(local8(victim), local8(leftover)))
            QSKIP("this file system made no hard link");
        break;
    case PlantedSymbolicLink:
        QVERIFY(testlib::makeSymbolicLink(local8(victim), local8(leftover)));
        break;
    case PlantedFolder:
        QVERIFY(QDir().mkpath(leftover));
        break;
    }
    QVERIFY(lic::writeStateFile(local8(path()), 4.0f, 8.0f));
    QCOMPARE(readBytes(path()), bytesOf(4.0f) + bytesOf(8.0f));
    QCOMPARE(QFileInfo(leftover).exists() || QFileInfo(leftover).isSymLink(), !removed);
    QCOMPARE(readBytes(victim), victimBytes);
    if (planted == PlantedFile && !removed)
        QCOMPARE(readBytes(leftover), QByteArray("left"));
    if (planted == PlantedHardLink)
        QCOMPARE(testlib::linkCount(local8(victim)), 2L);
    if (planted == PlantedSymbolicLink)
        QVERIFY(QFileInfo(leftover).isSymLink());
    QCOMPARE(entries(folder().path()).size(), removed ? 2 : 3);
}

// A state file at a drive's root, as a host installed there has it: its
// folder is the root ("Q:/"), not the drive's current folder, which "Q:"
// alone names and which can be anywhere (here one that is gone). A second
// name of another file shows it: only then does the look at whether the
// file could be written ask the folder.
void TestStateFile::driveRoot()
{
#ifndef LIC_TEST_DRIVE
    QSKIP("no drive of the test's own here (under Wine the build maps one)");
#else
    const std::string drive = LIC_TEST_DRIVE;
    const QString root = QString::fromLatin1(LIC_TEST_DRIVE "/");
    const QString state = root + QStringLiteral("updtChck.dat");
    const QString other = root + QStringLiteral("other.dat");
    const QByteArray otherBytes = "26 bytes of someone else's";
    QVERIFY2(entries(root).isEmpty(), qPrintable(entries(root).join(QLatin1Char(' '))));
    QVERIFY(writeBytes(other, otherBytes));
    QVERIFY(testlib::makeHardLink(local8(other), local8(state)));
    QVERIFY(testlib::setDriveFolder(drive, drive + "\\gone"));
    const bool judged = lic::stateFileWritable(local8(state));
    const bool written = lic::writeStateFile(local8(state), 4.0f, 8.0f);
    testlib::setDriveFolder(drive, std::string());
    const QByteArray stateBytes = readBytes(state);
    const QByteArray otherAfter = readBytes(other);
    const QStringList after = entries(root);
    QFile::remove(state);
    QFile::remove(other);
    QVERIFY(judged);
    QVERIFY(written);
    QCOMPARE(stateBytes, bytesOf(4.0f) + bytesOf(8.0f));
    QCOMPARE(otherAfter, otherBytes);
    QCOMPARE(after, (QStringList{"other.dat", "updtChck.dat"}));
#endif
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
// written. On Windows a file that another process holds open (Qt lets no
// one delete it meanwhile) cannot be replaced by another: the write fails,
// and its new file is gone again.
void TestStateFile::hardLinkKeepsItsBytes_data()
{
    QTest::addColumn<bool>("folderTakesFiles");
    QTest::addColumn<bool>("heldOpen");
    QTest::addColumn<bool>("written");
    QTest::newRow("the folder takes new files") << true << false << true;
#ifdef Q_OS_WIN
    QTest::newRow("held open by another") << true << true << false;
#else
    QTest::newRow("the folder takes none") << false << false << false;
    QTest::newRow("held open by another") << true << true << true;
#endif
}

void TestStateFile::hardLinkKeepsItsBytes()
{
    QFETCH(bool, folderTakesFiles);
    QFETCH(bool, heldOpen);
    QFETCH(bool, written);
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

    bool result = false;
    {
        QFile holder(other);
        if (heldOpen)
            QVERIFY(holder.open(QIODevice::ReadOnly));
        std::unique_ptr<testlib::WithoutPermissionOverrides> user;
        if (!folderTakesFiles) {
            QVERIFY(testlib::setPermissionBits(local8(install), 0555));
            user = std::make_unique<testlib::WithoutPermissionOverrides>();
            QVERIFY(user->holds());
        }
        result = lic::writeStateFile(local8(state), 4.0f, 8.0f);
    }
    testlib::setPermissionBits(local8(install), 0755);
    QCOMPARE(result, written);
    QCOMPARE(readBytes(other), otherBytes);
    QCOMPARE(readBytes(state), written ? bytesOf(4.0f) + bytesOf(8.0f) : otherBytes);
    QCOMPARE(testlib::linkCount(local8(other)), written ? 1L : 2L);
    QCOMPARE(entries(install), QStringList{"updtChck.dat"});
}

// Where no new file can be put beside it, or not renamed over it, a state
// file that may be written is written over in place: the same file, its 8
// bytes, its permissions kept. A shared install: a folder that takes no file
// from the user, or a sticky folder of another user's where their file may
// be written by all but not replaced. On Windows: another process holds it
// open.
enum InPlace { FolderTakesNone, StickyFolderOfAnother, HeldOpen, HeldOpenForWriting };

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
    QTest::newRow("8 bytes, held open for writing by another") << eight << -1 << int(HeldOpenForWriting) << true;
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
        if (setup == HeldOpenForWriting)
            QVERIFY(holder.open(QIODevice::ReadWrite));
        testlib::WithoutPermissionOverrides user;
        QVERIFY(user.holds() || holder.isOpen());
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
    FolderNotSearchable,
    BelowExecutableFile,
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
    QTest::newRow("no file, its folder 0600 (not searchable)") << int(FolderNotSearchable) << false;
    QTest::newRow("below a regular file of mode 0755") << int(BelowExecutableFile) << false;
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
    case FolderNotSearchable:
        break;
    case FoldersMissing:
    case FoldersMissingInOneThatTakesNone:
        state = install + QStringLiteral("/a/b/c/updtChck.dat");
        break;
    case BelowRegularFile:
    case BelowExecutableFile:
        QVERIFY(writeBytes(install + QStringLiteral("/a"), "a file"));
        if (place == BelowExecutableFile)
            QVERIFY(testlib::setPermissionBits(local8(install + QStringLiteral("/a")), 0755));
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
    if (place == FolderNotSearchable)
        QVERIFY(testlib::setPermissionBits(local8(install), 0600));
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

// A state file in a top-level folder that is not there: the nearest folder
// that exists is the root, and the answer is the root's, whatever the
// working directory (made to answer once each way).
void TestStateFile::missingTopLevelFolderJudgedAtTheRoot()
{
#ifdef Q_OS_WIN
    QSKIP("a path from \"/\" counts from the current drive's root on Windows");
#endif
    QString top;
    do
        top = QStringLiteral("/lic-missing-%1").arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
    while (QFileInfo::exists(top) || QFileInfo(top).isSymLink());
    const std::string state = local8(top + QStringLiteral("/updtChck.dat"));
    const QString cwd = folder().filePath(QStringLiteral("cwd"));
    QVERIFY(QDir().mkpath(cwd));
    QList<bool> judged;
    for (int bits : {0555, 0755}) {
        QVERIFY(testlib::setPermissionBits(local8(cwd), bits));
        WorkingDirectoryGuard guard(local8(cwd));
        QVERIFY(guard.entered());
        testlib::WithoutPermissionOverrides user;
        QVERIFY(user.holds());
        judged << lic::stateFileWritable(state);
    }
    testlib::setPermissionBits(local8(cwd), 0755);
    QCOMPARE(judged.first(), judged.last());
    QVERIFY(!QFileInfo::exists(top));
}

// Folders made for a state file get what the umask leaves of 0777: the
// other users of a shared install can reach the file in them.
void TestStateFile::madeFolderBits_data()
{
    QTest::addColumn<int>("umask");
    QTest::addColumn<int>("bits");
    QTest::newRow("umask 022") << 022 << 0755;
    QTest::newRow("umask 002") << 002 << 0775;
    QTest::newRow("umask 077") << 077 << 0700;
}

void TestStateFile::madeFolderBits()
{
    QFETCH(int, umask);
    QFETCH(int, bits);
    if (testlib::setUmask(022) < 0)
        QSKIP("no permission bits on this system");
    const int saved = testlib::setUmask(umask);
    const bool written = lic::writeStateFile(local8(path("made/for/updtChck.dat")), 4.0f, 8.0f);
    testlib::setUmask(saved);
    QVERIFY(written);
    for (const char* made : {"made", "made/for"})
        QCOMPARE(QString::number(testlib::permissionBits(local8(path(made))), 8), QString::number(bits, 8));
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
    if (argc == 3 && std::strcmp(argv[1], limitedWriterArgument) == 0)
        return writeUnderSizeLimit(argv[2]);
    if (argc == 2 && std::strcmp(argv[1], exitArgument) == 0)
        return 0;
    if (argc == 2 && std::strcmp(argv[1], waitArgument) == 0)
        return waitForInput();
    QCoreApplication app(argc, argv);
    TestStateFile test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_state_file.moc"
