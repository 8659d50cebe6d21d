// VFile on real files: which flags open what, writes that land whole at
// close (folders included), and the two ways a failure to open is reported.
#include "vfile.h"

#include "fifo_watchdog.h"
#include "file_attributes.h"
#include "file_tree.h"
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

// How a VFile's device was opened, apart from how it buffers.
QIODevice::OpenMode modeOf(const VFile& file)
{
    return file.getFile()->openMode() & ~QIODevice::Unbuffered;
}

// What cannot be a state file, made at `path`; false when the test cannot.
enum Special { Fifo, Folder, Socket, Device, NullDevice, LinkToFifo, LinkToRegular, DanglingLink, Missing };

// A device by its own name.
QString nullDevicePath()
{
#ifdef Q_OS_WIN
    return QStringLiteral("NUL");
#else
    return QStringLiteral("/dev/null");
#endif
}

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
    case NullDevice:
    case Missing:
        return true;
    }
    return false;
}

// Why this system has no `special` at an ordinary path; null where it has.
// Windows has folders, and symbolic links where it lets the user make them,
// but no FIFO, socket or device.
const char* noneOnThisSystem(int special)
{
#ifdef Q_OS_WIN
    if (special != Folder && special != LinkToRegular && special != DanglingLink && special != NullDevice
        && special != Missing)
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
    void exists_data();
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

// The folders and the file appear only at close, with the bytes written:
// nothing half made is there before.
void VFileTest::createWriteMakesMissingFolders()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath("a/b/c/updtChck.dat");

    VFile file(local8(path), VFile::CREATE_WRITE, true);
    QVERIFY(file.getFile() != nullptr);
    QVERIFY(file.getFile()->isOpen());
    QCOMPARE(modeOf(file), QIODevice::WriteOnly | QIODevice::Truncate);
    QCOMPARE(file.getLength(), qint64(0));
    QCOMPARE(file.getFile()->write("xyz", 3), qint64(3));
    QVERIFY2(!QFileInfo::exists(dir.filePath("a")), "a folder was made before the bytes were there");
    QVERIFY(file.close());
    QVERIFY(QFileInfo(dir.filePath("a/b/c")).isDir());
    QCOMPARE(readFile(path), QByteArray("xyz"));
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
        // A reader meanwhile finds the old file whole, not an emptied one.
        QCOMPARE(readFile(path), QByteArray("twelve bytes"));
        QVERIFY(file.close());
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
    QCOMPARE(modeOf(file), QIODevice::OpenMode(QIODevice::ReadOnly));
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

    {
        VFile file(local8(path), VFile::CREATE_WRITE | VFile::READ, true);
        QIODevice* device = file.getFile();
        QVERIFY(device != nullptr);
        QCOMPARE(modeOf(file), QIODevice::ReadWrite | QIODevice::Truncate);
        QCOMPARE(file.getLength(), qint64(0));
        QCOMPARE(device->write("abc", 3), qint64(3));
        QVERIFY(device->seek(0));
        QCOMPARE(device->readAll(), QByteArray("abc"));
    }
    // Destroyed open, it was closed: the bytes are in the file.
    QCOMPARE(readFile(path), QByteArray("abc"));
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

// Anything at the path counts, by the path's own bytes (a name that is no
// text in the locale's encoding included).
void VFileTest::exists_data()
{
    QTest::addColumn<QByteArray>("made");
    QTest::addColumn<QByteArray>("asked");
    QTest::addColumn<bool>("there");
    QTest::newRow("a file") << QByteArray("there.dat") << QByteArray("there.dat") << true;
    QTest::newRow("nothing") << QByteArray("there.dat") << QByteArray("absent.dat") << false;
#ifndef Q_OS_WIN
    // In the ANSI code page every byte is a character.
    QTest::newRow("a name that is no UTF-8") << QByteArray("caf\xE9.dat") << QByteArray("caf\xE9.dat") << true;
    QTest::newRow("its look-alike") << QByteArray("caf\xE9.dat") << QByteArray("caf\xEF\xBF\xBD.dat") << false;
#endif
}

void VFileTest::exists()
{
    QFETCH(QByteArray, made);
    QFETCH(QByteArray, asked);
    QFETCH(bool, there);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const std::string folder = local8(dir.path()) + "/";
    {
        VFile file(folder + made.toStdString(), VFile::CREATE_WRITE, true);
        QVERIFY(file.getFile() != nullptr);
        QVERIFY(file.close());
    }
    QCOMPARE(VFile::exists(folder + asked.toStdString()), there);
    QVERIFY(testlib::removeTree(local8(dir.path())));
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
// else between the look and the open, for reading (VFile) and for writing
// in place (the whole-file writer): it never blocks, refuses what is not a
// regular file once opened and closes what it opened to look at, makes no
// file where none is, and empties nothing.
void VFileTest::systemOpenChecksWhatItOpened_data()
{
    QTest::addColumn<int>("special");
    QTest::addColumn<int>("access");
    for (RegularFile::Access access : {RegularFile::Access::Read, RegularFile::Access::Write}) {
        const char* name = access == RegularFile::Access::Read ? "read" : "write";
        QTest::addRow("FIFO, %s", name) << int(Fifo) << int(access);
        QTest::addRow("folder, %s", name) << int(Folder) << int(access);
        QTest::addRow("link to a device, %s", name) << int(Device) << int(access);
        QTest::addRow("the null device itself, %s", name) << int(NullDevice) << int(access);
        QTest::addRow("link to a FIFO, %s", name) << int(LinkToFifo) << int(access);
        QTest::addRow("link to a regular file, %s", name) << int(LinkToRegular) << int(access);
        QTest::addRow("dangling link, %s", name) << int(DanglingLink) << int(access);
        QTest::addRow("nothing there, %s", name) << int(Missing) << int(access);
    }
}

void VFileTest::systemOpenChecksWhatItOpened()
{
    QFETCH(int, special);
    QFETCH(int, access);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = special == NullDevice ? nullDevicePath() : dir.filePath("updtChck.dat");
    MAKE_SPECIAL_OR_SKIP(special, path);
    const auto open = [&](const QString& where, QFile& file) {
        if (RegularFile::Access(access) == RegularFile::Access::Read)
            return RegularFile::openForReading(file, local8(where)) ? file.size() : -1;
        const RegularFile::Opened opened = RegularFile::openExisting(local8(where), RegularFile::Access::Write);
        if (opened.handle == RegularFile::noHandle)
            return qint64(-1);
        return RegularFile::close(opened.handle) && opened.links == 1 ? qint64(opened.size) : qint64(-2);
    };
    QFile file;
    const int descriptors = testlib::openDescriptorCount();
    {
        FifoWatchdog watchdog(local8(path));
        QCOMPARE(open(path, file), qint64(-1));
        QVERIFY2(!watchdog.fired(), "blocked in opening a FIFO");
    }
    QVERIFY(!file.isOpen());
    // Whatever was opened to be looked at is closed again.
    QCOMPARE(testlib::openDescriptorCount(), descriptors);
    verifyLinkTargetUntouched(special, path);
    if (special == Missing)
        QVERIFY2(!QFileInfo::exists(path), "a file was made where none was");

    // A regular file opens, whole.
    const QString regular = dir.filePath("regular.dat");
    QVERIFY(writeFile(regular, "content"));
    QFile opened;
    QCOMPARE(open(regular, opened), qint64(7));
    QCOMPARE(readFile(regular), QByteArray("content"));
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
