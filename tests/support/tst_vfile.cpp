// VFile on real files: which flags open what, folder creation, emptying, and
// the two ways a failure to open is reported.
#include "vfile.h"

#include "fifo_watchdog.h"
#include "file_attributes.h"
#include "open_descriptors.h"
#include "permission_overrides.h"
#include "regular_file.h"
#include "special_file.h"
#include "working_directory_guard.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <exception>
#include <memory>

namespace {

std::string local8(const QString& path)
{
    return path.toLocal8Bit().toStdString();
}

bool writeFile(const QString& path, const QByteArray& content)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// What cannot be a state file, made at `path`; false when the test cannot.
enum Special { Fifo, Folder, Socket, Device, LinkToFifo, LinkToRegular, DanglingLink };

bool makeSpecial(int special, const QString& path)
{
    switch (special) {
    case Fifo:
        return testlib::makeSpecialFile(testlib::SpecialFile::Fifo, local8(path));
    case Folder:
        return QDir().mkpath(path);
    case Socket:
        return testlib::makeSpecialFile(testlib::SpecialFile::Socket, local8(path));
    case Device:
        return testlib::makeSpecialFile(testlib::SpecialFile::LinkToDevice, local8(path));
    case LinkToFifo:
        return testlib::makeSpecialFile(testlib::SpecialFile::LinkToFifo, local8(path));
    case LinkToRegular:
        return writeFile(path + ".target", "content") && testlib::makeSymbolicLink(local8(path + ".target"), local8(path));
    case DanglingLink:
        return testlib::makeSymbolicLink(local8(path + ".target"), local8(path));
    }
    return false;
}

// Why this system has no `special` at an ordinary path; null where it has.
// Windows has folders, and symbolic links where it lets the user make them,
// but no FIFO, socket or device.
const char* noneOnThisSystem(int special)
{
#ifdef Q_OS_WIN
    if (special != Folder && special != LinkToRegular && special != DanglingLink)
        return "no FIFO, socket or device at an ordinary path on Windows";
#else
    (void)special;
#endif
    return nullptr;
}

// Why making `special` may fail without a fault of the test: Windows makes a
// symbolic link only where the user may (QFile::link would make a shortcut
// file there, an ordinary file).
const char* mayFailToMake(int special)
{
#ifdef Q_OS_WIN
    if (special == LinkToRegular || special == DanglingLink)
        return "this system made no symbolic link (a reparse point) for the test";
#else
    (void)special;
#endif
    return nullptr;
}

// A macro: QSKIP and QFAIL must leave the test function itself.
#define MAKE_SPECIAL_OR_SKIP(special, path)                                                            \
    do {                                                                                               \
        if (const char* none = noneOnThisSystem(special))                                             \
            QSKIP(none);                                                                               \
        if (!makeSpecial(special, path)) {                                                             \
            if (const char* why = mayFailToMake(special))                                             \
                QSKIP(why);                                                                            \
            QFAIL("the test could not make the file");                                                 \
        }                                                                                              \
    } while (false)

// Where a link of the test points must be as it was: the same content, or
// still nothing.
void verifyLinkTargetUntouched(int special, const QString& path)
{
    if (special == LinkToRegular)
        QCOMPARE(readFile(path + ".target"), QByteArray("content"));
    if (special == DanglingLink)
        QVERIFY2(!QFileInfo::exists(path + ".target"), "a file was made where the link points");
}

} // namespace

class VFileTest : public QObject
{
    Q_OBJECT

private slots:
    void createWriteMakesMissingFolders();
    void createWriteCountsRelativeFoldersFromWorkingDirectory();
    void createWriteEmptiesExistingFile();
    void readOpensExistingFileReadOnly();
    void bothFlagsOpenReadWriteAndEmpty();
    void openFailure_data();
    void openFailure();
    void exists();
    void onlyRegularFilesOpen_data();
    void onlyRegularFilesOpen();
    void systemOpenChecksWhatItOpened_data();
    void systemOpenChecksWhatItOpened();
    void waitingFifoWriterStaysWaiting_data();
    void waitingFifoWriterStaysWaiting();
    void writeOnlyFileOpensForWriting();
    void newFileReadableByOthers();
};

void VFileTest::createWriteMakesMissingFolders()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath("a/b/c/updtChck.dat");

    VFile file(local8(path), VFile::CREATE_WRITE, true);
    QVERIFY(file.getFile() != nullptr);
    QVERIFY(file.getFile()->isOpen());
    QCOMPARE(file.getFile()->openMode(), QIODevice::WriteOnly | QIODevice::Truncate);
    QCOMPARE(file.getLength(), qint64(0));
    QVERIFY(QFileInfo(dir.filePath("a/b/c")).isDir());
    QVERIFY(QFileInfo::exists(path));
}

void VFileTest::createWriteCountsRelativeFoldersFromWorkingDirectory()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    {
        WorkingDirectoryGuard guard(local8(dir.path()));
        QVERIFY(guard.entered());
        VFile file("sub/state.dat", VFile::CREATE_WRITE, true);
        QVERIFY(file.getFile() != nullptr);
    }
    QVERIFY(QFileInfo::exists(dir.filePath("sub/state.dat")));
}

void VFileTest::createWriteEmptiesExistingFile()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath("updtChck.dat");
    QVERIFY(writeFile(path, "twelve bytes"));

    {
        VFile file(local8(path), VFile::CREATE_WRITE, true);
        QVERIFY(file.getFile() != nullptr);
        QCOMPARE(file.getLength(), qint64(0));
        QCOMPARE(file.getFile()->write("xy", 2), qint64(2));
        file.close();
        QVERIFY(!file.getFile()->isOpen());
    }
    QCOMPARE(readFile(path), QByteArray("xy"));
}

void VFileTest::readOpensExistingFileReadOnly()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath("updtChck.dat");
    const QByteArray content("\x01\x02\x03\x04\x05\x06\x07\x08", 8);
    QVERIFY(writeFile(path, content));

    VFile file(local8(path), VFile::READ);
    QVERIFY(file.getFile() != nullptr);
    QCOMPARE(file.getFile()->openMode(), QIODevice::OpenMode(QIODevice::ReadOnly));
    QCOMPARE(file.getLength(), qint64(8));
    QCOMPARE(file.getFile()->readAll(), content);
    file.close();
    QCOMPARE(readFile(path), content);
}

void VFileTest::bothFlagsOpenReadWriteAndEmpty()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath("new/both.dat");
    QVERIFY(QDir().mkpath(dir.filePath("new")));
    QVERIFY(writeFile(path, "old content"));

    VFile file(local8(path), VFile::CREATE_WRITE | VFile::READ, true);
    QFile* qfile = file.getFile();
    QVERIFY(qfile != nullptr);
    QCOMPARE(qfile->openMode(), QIODevice::ReadWrite | QIODevice::Truncate);
    QCOMPARE(file.getLength(), qint64(0));
    QCOMPARE(qfile->write("abc", 3), qint64(3));
    QVERIFY(qfile->seek(0));
    QCOMPARE(qfile->readAll(), QByteArray("abc"));
}

void VFileTest::openFailure_data()
{
    QTest::addColumn<QString>("relativePath");
    QTest::addColumn<int>("flags");

    // Each row's path is relative to a folder that holds "present.dat" (a
    // file with content) and "blocker" (a file where a folder is needed).
    QTest::newRow("read a missing file") << "missing.dat" << int(VFile::READ);
    QTest::newRow("read inside a missing folder") << "nowhere/missing.dat" << int(VFile::READ);
    QTest::newRow("no flag, existing file") << "present.dat" << 0;
    QTest::newRow("only an unknown flag, existing file") << "present.dat" << 0x0002;
    QTest::newRow("write where a file blocks the folder") << "blocker/state.dat" << int(VFile::CREATE_WRITE);
    QTest::newRow("write onto a folder") << "." << int(VFile::CREATE_WRITE);
}

void VFileTest::openFailure()
{
    QFETCH(QString, relativePath);
    QFETCH(int, flags);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(writeFile(dir.filePath("present.dat"), "keep me"));
    QVERIFY(writeFile(dir.filePath("blocker"), "a file"));
    const std::string path = local8(dir.filePath(relativePath));

    bool thrown = false;
    try {
        VFile file(path, static_cast<quint16>(flags));
    } catch (const std::exception&) {
        thrown = true;
    }
    QVERIFY2(thrown, "no exception although the file could not be opened");

    std::unique_ptr<VFile> quiet;
    try {
        quiet = std::make_unique<VFile>(path, static_cast<quint16>(flags), true);
    } catch (...) {
        QFAIL("threw although the creator asked for no exception");
    }
    QVERIFY(quiet->getFile() == nullptr);

    // A failed open must not have touched what was there.
    QCOMPARE(readFile(dir.filePath("present.dat")), QByteArray("keep me"));
    QVERIFY(!QFileInfo::exists(dir.filePath("missing.dat")));
}

void VFileTest::exists()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(writeFile(dir.filePath("there.dat"), ""));
    QVERIFY(VFile::exists(local8(dir.filePath("there.dat"))));
    QVERIFY(!VFile::exists(local8(dir.filePath("absent.dat"))));
}

// Nothing but a regular file is opened, for reading or writing: a FIFO would
// block the thread, the others are no place for a state file. A symbolic
// link is never followed, even to a regular file: its target may be anyone's
// file, and a dangling one would make a file wherever it points. Each stays
// as it was.
void VFileTest::onlyRegularFilesOpen_data()
{
    QTest::addColumn<int>("special");
    QTest::addColumn<int>("flags");
    for (int flags : {int(VFile::READ), int(VFile::CREATE_WRITE), int(VFile::READ | VFile::CREATE_WRITE)}) {
        const char* mode = flags == VFile::READ ? "read" : flags == VFile::CREATE_WRITE ? "write" : "both";
        QTest::addRow("FIFO, %s", mode) << int(Fifo) << flags;
        QTest::addRow("folder, %s", mode) << int(Folder) << flags;
        QTest::addRow("socket, %s", mode) << int(Socket) << flags;
        QTest::addRow("link to a device, %s", mode) << int(Device) << flags;
        QTest::addRow("link to a FIFO, %s", mode) << int(LinkToFifo) << flags;
        QTest::addRow("link to a regular file, %s", mode) << int(LinkToRegular) << flags;
        QTest::addRow("dangling link, %s", mode) << int(DanglingLink) << flags;
    }
}

void VFileTest::onlyRegularFilesOpen()
{
    QFETCH(int, special);
    QFETCH(int, flags);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath("updtChck.dat");
    MAKE_SPECIAL_OR_SKIP(special, path);
    const QFileInfo before(path);
    {
        FifoWatchdog watchdog(local8(path));
        VFile file(local8(path), static_cast<quint16>(flags), true);
        QVERIFY(file.getFile() == nullptr);
        bool thrown = false;
        try {
            VFile throwing(local8(path), static_cast<quint16>(flags));
        } catch (const std::exception&) {
            thrown = true;
        }
        QVERIFY(thrown);
        QVERIFY2(!watchdog.fired(), "blocked in opening a FIFO");
    }
    const QFileInfo after(path);
    QCOMPARE(after.isDir(), before.isDir());
    QCOMPARE(after.isFile(), before.isFile());
    QCOMPARE(after.isSymLink(), before.isSymLink());
    QCOMPARE(RegularFile::kindAt(local8(path)), RegularFile::Kind::Other);
    verifyLinkTargetUntouched(special, path);
}

// The system's open on its own, as when the path is swapped for something
// else between the look and the open: it never blocks, refuses what is not
// a regular file once opened, and empties nothing before it knows.
void VFileTest::systemOpenChecksWhatItOpened_data()
{
    QTest::addColumn<int>("special");
    QTest::addColumn<int>("mode");
    const int read = int(QIODevice::ReadOnly);
    const int write = int(QIODevice::WriteOnly | QIODevice::Truncate);
    const int both = int(QIODevice::ReadWrite | QIODevice::Truncate);
    for (int mode : {read, write, both}) {
        const char* name = mode == read ? "read" : mode == write ? "write" : "both";
        QTest::addRow("FIFO, %s", name) << int(Fifo) << mode;
        QTest::addRow("folder, %s", name) << int(Folder) << mode;
        QTest::addRow("link to a device, %s", name) << int(Device) << mode;
        QTest::addRow("link to a FIFO, %s", name) << int(LinkToFifo) << mode;
        QTest::addRow("link to a regular file, %s", name) << int(LinkToRegular) << mode;
        QTest::addRow("dangling link, %s", name) << int(DanglingLink) << mode;
    }
}

void VFileTest::systemOpenChecksWhatItOpened()
{
    QFETCH(int, special);
    QFETCH(int, mode);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath("updtChck.dat");
    MAKE_SPECIAL_OR_SKIP(special, path);
    QFile file;
    const int descriptors = testlib::openDescriptorCount();
    {
        FifoWatchdog watchdog(local8(path));
        QVERIFY(!RegularFile::open(file, local8(path), QIODevice::OpenMode(mode)));
        QVERIFY2(!watchdog.fired(), "blocked in opening a FIFO");
    }
    QVERIFY(!file.isOpen());
    // Whatever was opened to be looked at is closed again.
    QCOMPARE(testlib::openDescriptorCount(), descriptors);
    verifyLinkTargetUntouched(special, path);

    // A regular file opens, and is emptied only when asked.
    const QString regular = dir.filePath("regular.dat");
    QVERIFY(writeFile(regular, "content"));
    QFile opened;
    QVERIFY(RegularFile::open(opened, local8(regular), QIODevice::OpenMode(mode)));
    QCOMPARE(opened.size(), (mode & QIODevice::Truncate) ? qint64(0) : qint64(7));
}

// A FIFO at the path and a program waiting to write into it: no VFile
// opens the FIFO, not even to look at it, so the program keeps waiting.
void VFileTest::waitingFifoWriterStaysWaiting_data()
{
    QTest::addColumn<int>("flags");
    QTest::newRow("read") << int(VFile::READ);
    QTest::newRow("write") << int(VFile::CREATE_WRITE);
    QTest::newRow("both") << int(VFile::READ | VFile::CREATE_WRITE);
}

void VFileTest::waitingFifoWriterStaysWaiting()
{
    QFETCH(int, flags);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const std::string fifo = local8(dir.filePath("updtChck.dat"));
    if (!testlib::makeSpecialFile(testlib::SpecialFile::Fifo, fifo))
        QSKIP("no FIFO at an ordinary path on this system");
    testlib::WaitingFifoWriter writer(fifo);
    QVERIFY2(writer.waiting(), "the writer was never seen waiting in its open");
    VFile file(fifo, static_cast<quint16>(flags), true);
    QVERIFY(file.getFile() == nullptr);
    QTest::qWait(100);
    QVERIFY2(!writer.released(), "the FIFO was opened for reading");
}

// Writing asks for write access alone: a file that its owner may write but
// not read (mode 0200) is written, by a user who is not root too.
void VFileTest::writeOnlyFileOpensForWriting()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath("updtChck.dat");
    QVERIFY(writeFile(path, "old content"));
    if (!testlib::setPermissionBits(local8(path), 0200))
        QSKIP("no permission bits on this system");
    {
        testlib::WithoutPermissionOverrides user;
        QVERIFY(user.holds());
        VFile file(local8(path), VFile::CREATE_WRITE, true);
        QVERIFY2(file.getFile() != nullptr, "a write-only file was not opened for writing");
        QCOMPARE(file.getFile()->write("new", 3), qint64(3));
        QVERIFY(file.close());
    }
    QCOMPARE(testlib::permissionBits(local8(path)), 0200);
    QVERIFY(testlib::setPermissionBits(local8(path), 0644));
    QCOMPARE(readFile(path), QByteArray("new"));
}

// A new file gets what the umask leaves of 0666: the other users of a
// shared install can read it.
void VFileTest::newFileReadableByOthers()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath("updtChck.dat");
    const int saved = testlib::setUmask(022);
    if (saved < 0)
        QSKIP("no umask on this system");
    bool opened = false;
    {
        VFile file(local8(path), VFile::CREATE_WRITE, true);
        opened = file.getFile() != nullptr;
    }
    testlib::setUmask(saved);
    QVERIFY(opened);
    QCOMPARE(QString::number(testlib::permissionBits(local8(path)), 8), QStringLiteral("644"));
}

QTEST_GUILESS_MAIN(VFileTest)
#include "tst_vfile.moc"
