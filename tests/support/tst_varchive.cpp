// VArchive over real files: the bytes written are exactly the bytes on disk,
// in order, and come back the same way.
#include "varchive.h"
#include "vfile.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <array>

namespace {

// Covers both signs, both ends of the range and zero.
constexpr std::array<qint8, 8> sample = {{1, -1, 127, -128, 0, 42, -2, 9}};

// VFile takes its path as a std::string, so the QString is turned into the local 8-bit encoding
// first.
std::string local8(const QString& path)
{
    return path.toLocal8Bit().toStdString();
}

QByteArray sampleBytes()
{
    QByteArray bytes;
    // The cast keeps the bits, so negative values become high bytes; the sample gives 01 ff 7f 80
    // 00 2a fe 09.
    for (qint8 b : sample)
        bytes.append(static_cast<char>(b));
    return bytes;
}

} // namespace

class VArchiveTest : public QObject
{
    Q_OBJECT

private slots:
    void storeWritesExactlyTheBytes();
    void loadReadsTheBytesBackThenZero();
    void destroyingTheArchiveLeavesTheFileOpen();
    void direction_data();
    void direction();
};

void VArchiveTest::storeWritesExactlyTheBytes()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // The folder "state" does not exist yet; opening with CREATE_WRITE has to make it.
    const QString path = dir.filePath("state/updtChck.dat");
    {
        // The writer's order: close the file, then drop the archive.
        VFile file(local8(path), VFile::CREATE_WRITE, true);
        QVERIFY(file.getFile() != nullptr);
        // On the heap, so that the archive can be deleted after the file is closed; as a local
        // after the file it would live until the end of the scope.
        auto* archive = new VArchive(&file, VArchive::STORE);
        for (qint8 b : sample)
            *archive << b;
        file.close();
        delete archive;
    }
    // Read back with a plain QFile, so that an error made alike in writing and reading by the
    // classes under test cannot hide itself.
    QFile written(path);
    QVERIFY(written.open(QIODevice::ReadOnly));
    QCOMPARE(written.readAll().toHex(' '), sampleBytes().toHex(' '));
}

void VArchiveTest::loadReadsTheBytesBackThenZero()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath("updtChck.dat");
    {
        // The scope closes the file, so all bytes are on disk before VFile opens it.
        QFile raw(path);
        QVERIFY(raw.open(QIODevice::WriteOnly));
        QCOMPARE(raw.write(sampleBytes()), qint64(sample.size()));
    }

    VFile file(local8(path), VFile::READ);
    QCOMPARE(file.getLength(), qint64(sample.size()));
    {
        VArchive archive(&file, VArchive::LOAD);
        for (std::size_t i = 0; i < sample.size(); ++i) {
            qint8 b = 0;
            archive >> b;
            QCOMPARE(int(b), int(sample[i]));
        }
        // Starts at a value other than zero, so the zero expected below can only come from the
        // read past the end.
        qint8 beyond = 55;
        archive >> beyond;
        QCOMPARE(int(beyond), 0);
    }
    file.close();
}

void VArchiveTest::destroyingTheArchiveLeavesTheFileOpen()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath("updtChck.dat");
    VFile file(local8(path), VFile::CREATE_WRITE, true);
    QVERIFY(file.getFile() != nullptr);
    {
        VArchive archive(&file, VArchive::STORE);
        archive << qint8(7);
    }
    QVERIFY(file.getFile()->isOpen());
    // Still usable after the archive is gone: a second archive continues.
    {
        VArchive archive(&file, VArchive::STORE);
        // Must land after the 7. A second archive that went back to the start would leave the
        // single byte 8.
        archive << qint8(8);
    }
    file.close();
    QFile written(path);
    QVERIFY(written.open(QIODevice::ReadOnly));
    QCOMPARE(written.readAll(), QByteArray("\x07\x08", 2));
}

void VArchiveTest::direction_data()
{
    QTest::addColumn<int>("direction");
    QTest::addColumn<bool>("loading");

    QTest::newRow("LOAD") << int(VArchive::LOAD) << true;
    QTest::newRow("STORE") << int(VArchive::STORE) << false;
    // Only the lowest bit decides: 0x0102 has it clear and loads, 0x8003 has it set and stores.
    QTest::newRow("other bits, lowest clear") << 0x0102 << true;
    QTest::newRow("other bits, lowest set") << 0x8003 << false;
}

void VArchiveTest::direction()
{
    QFETCH(int, direction);
    QFETCH(bool, loading);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // Opened for both reading and writing, so the file suits either direction.
    VFile file(local8(dir.filePath("f.dat")), VFile::CREATE_WRITE | VFile::READ, true);
    QVERIFY(file.getFile() != nullptr);
    VArchive archive(&file, static_cast<quint16>(direction));
    QCOMPARE(archive.isLoading(), loading);
}

QTEST_GUILESS_MAIN(VArchiveTest)
#include "tst_varchive.moc"
