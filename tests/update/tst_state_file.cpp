// The 8-byte state file, read and written through real files.
#include "file_size_limit.h"
#include "state_file.h"
#include "update_test_support.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <cstring>
#include <limits>
#include <memory>

namespace {

using updatetest::bytesOf;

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
}

void TestStateFile::replacesLongerFile()
{
    QVERIFY(writeBytes(path(), QByteArray(100, 'x')));
    QVERIFY(lic::writeStateFile(path().toStdString(), 4.0f, 8.0f));
    QCOMPARE(readBytes(path()), bytesOf(4.0f) + bytesOf(8.0f));
}

QTEST_GUILESS_MAIN(TestStateFile)
#include "tst_state_file.moc"
