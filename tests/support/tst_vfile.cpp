// VFile on real files: which flags open what, folder creation, emptying, and
// the two ways a failure to open is reported.
#include "vfile.h"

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

QTEST_GUILESS_MAIN(VFileTest)
#include "tst_vfile.moc"
