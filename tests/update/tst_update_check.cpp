// The checker against a real HTTP server on 127.0.0.1: the request, every
// outcome, the failures, the schedule and the window, each with a state
// file of its own.
#include "http_test_server.h"
#include "update_check.h"
#include "update_test_support.h"

#include <QDir>
#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QRandomGenerator>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QtTest>
#include <limits>
#include <memory>
#include <sys/resource.h>
#include <utility>
#include <zlib.h>

using namespace updatetest;

namespace {

const std::string site = LIC_WEBSITE_ADDRESS;
const QByteArray versionPath = "/lastQuellvantorVersion.txt";
const char workedNewer[] = "last: 40100 rev2\nchange Faster dynamics\nchange New scene browser\nrev1 Fixed a crash";
const char workedBugFix[] = "last: 40000 rev7\nrev6 Fixed A\nrev7 Fixed B";
const std::string machineText = "0123456789abcdef0123456789abcdef";

// One checker with its own server and state folder.
struct Fixture {
    QTemporaryDir folder;
    HttpTestServer server;
    std::unique_ptr<CUpdateCheck> checker;

    bool ready() { return folder.isValid() && server.listen(); }
    QString statePath() const { return folder.filePath(QStringLiteral("updtChck.dat")); }
    QByteArray stateBytes() const { return fileBytes(statePath()); }
    void make(const QByteArray& url, quint32 identityHash = 77, int hostVersion = 40000, int hostRevision = 5,
              const std::string& stateFolder = std::string())
    {
        checker = std::make_unique<CUpdateCheck>(identityHash, machineText, 1, hostVersion, hostRevision,
                                                 url.toStdString(),
                                                 stateFolder.empty() ? folder.path().toStdString() : stateFolder);
    }
    void make() { make(server.url(versionPath)); }
};

// A port on which nobody listens: bound once, then given back.
quint16 closedPort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
}

QByteArray times(float check, float window)
{
    return bytesOf(check) + bytesOf(window);
}

// A literal with its zero bytes.
template <std::size_t size>
QByteArray bytes(const char (&text)[size])
{
    return QByteArray(text, static_cast<int>(size - 1));
}

// The high-water mark of this process's resident memory.
qint64 peakMemoryKb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Brings the high-water mark down to the memory in use now (Linux 4.0 on),
// so that a row's growth shows whatever rows ran before. Where that is
// refused the mark stays, and a row can only show growth past it.
void resetPeakMemory()
{
    QFile clearRefs(QStringLiteral("/proc/self/clear_refs"));
    if (clearRefs.open(QIODevice::WriteOnly))
        clearRefs.write("5");
}

QByteArray deflated(z_stream& stream, const QByteArray& input, int flush)
{
    QByteArray output;
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(input.constData()));
    stream.avail_in = static_cast<uInt>(input.size());
    char buffer[64 * 1024];
    do {
        stream.next_out = reinterpret_cast<Bytef*>(buffer);
        stream.avail_out = sizeof buffer;
        deflate(&stream, flush);
        output.append(buffer, static_cast<int>(sizeof buffer - stream.avail_out));
    } while (stream.avail_out == 0);
    return output;
}

QByteArray littleEndian32(quint32 value)
{
    QByteArray bytes;
    for (int shift = 0; shift < 32; shift += 8)
        bytes += static_cast<char>((value >> shift) & 0xFF);
    return bytes;
}

// A gzip stream of zero bytes, made piece by piece as it is sent and never
// held inflated. After a full flush deflate turns every further MiB of zeros
// into the same bytes, so one MiB is compressed once and repeated, and the
// trailer's CRC and length are made for the whole.
class GzipZeros
{
public:
    explicit GzipZeros(int mebibytes) : count(mebibytes)
    {
        const QByteArray zeros(1 << 20, '\0');
        z_stream stream{};
        deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY);
        first = deflated(stream, zeros, Z_FULL_FLUSH);
        repeated = deflated(stream, zeros, Z_FULL_FLUSH);
        last = deflated(stream, QByteArray(), Z_FINISH);
        deflateEnd(&stream);
        const uLong zerosCrc = crc32(0, reinterpret_cast<const Bytef*>(zeros.constData()), zeros.size());
        uLong crc = zerosCrc;
        for (int i = 1; i < mebibytes; ++i)
            crc = crc32_combine(crc, zerosCrc, zeros.size());
        last.chop(8);
        last += littleEndian32(static_cast<quint32>(crc))
            + littleEndian32(static_cast<quint32>(static_cast<quint64>(mebibytes) << 20));
    }

    QByteArray next()
    {
        if (sent < count)
            return ++sent == 1 ? first : repeated;
        return std::exchange(last, QByteArray());
    }

private:
    int count;
    int sent = 0;
    QByteArray first;
    QByteArray repeated;
    QByteArray last;
};

// `size` bytes of short version-file lines; in HTTP chunks when asked.
HttpTestServer::Source linesSource(qint64 size, bool chunked)
{
    const QByteArray lines = QByteArray("rev x\nchange y\n").repeated(4096);
    auto left = std::make_shared<qint64>(size);
    auto done = std::make_shared<bool>(false);
    return [lines, left, done, chunked]() -> QByteArray {
        if (*left == 0) {
            if (!chunked || std::exchange(*done, true))
                return QByteArray();
            return "0\r\n\r\n";
        }
        const QByteArray piece = lines.left(static_cast<int>(std::min<qint64>(*left, lines.size())));
        *left -= piece.size();
        return chunked ? QByteArray::number(piece.size(), 16) + "\r\n" + piece + "\r\n" : piece;
    };
}

// A server on a thread of its own: it goes on sending while the main thread
// is busy, as a host's may be after phase 6.
class ServerThread : public QThread
{
public:
    ServerThread(QByteArray head, qint64 size) : head(std::move(head)), size(size) {}
    ~ServerThread() override { stop(); }

    // Listening, or 0 when it could not.
    quint16 start()
    {
        QThread::start();
        listening.acquire();
        return port;
    }
    // What became of its one streamed reply; once stopped.
    HttpTestServer::StreamReport stop()
    {
        quit();
        wait();
        return report;
    }

private:
    void run() override
    {
        HttpTestServer server;
        const qint64 bytes = size;
        server.stream(versionPath, head, [bytes] { return linesSource(bytes, false); });
        port = server.listen() ? server.port() : 0;
        listening.release();
        exec();
        report = server.streams().value(0);
    }

    QByteArray head;
    qint64 size;
    quint16 port = 0;
    QSemaphore listening;
    HttpTestServer::StreamReport report;
};

QString shown(const std::string& text)
{
    return QString::fromLatin1(QByteArray::fromStdString(text.substr(0, 2000)).toPercentEncoding(" :.,-+"));
}

} // namespace

Q_DECLARE_METATYPE(std::string)

class TestUpdateCheck : public QObject
{
    Q_OBJECT

private slots:
    void boundedReply_data();
    void boundedReply();
    void floodWhileHostBusy();
    void firstCheck();
    void outcomes_data();
    void outcomes();
    void anyReplyGivesOneOutcome_data();
    void anyReplyGivesOneOutcome();
    void schedule_data();
    void schedule();
    void secondNotificationWithinWeek();
    void failedCheckAfterWindowClearsMessage();
    void noSecondRequestWhileOutstanding();
    void destroyedWhileOutstanding_data();
    void destroyedWhileOutstanding();
    void unwritableStateFile_data();
    void unwritableStateFile();
    void laterRequestKeepsItsOwnTimeout();
};

void TestUpdateCheck::firstCheck()
{
    Fixture f;
    QVERIFY(f.ready());
    f.server.answer(versionPath, 200, workedNewer);
    // The largest hash goes out unsigned, a negative revision with its sign.
    f.make(f.server.url(versionPath), 4294967295u, 40000, -1);
    QLoggingCategory::setFilterRules(QStringLiteral("qt.network.ssl.warning=true"));

    StdoutCapture capture;
    const float before = now();
    f.checker->checkForUpdate();
    std::string out = capture.take();
    // Returned before any reply: the request is only handed to Qt.
    QCOMPARE(out, std::string(checkingLine()));
    QCOMPARE(f.stateBytes(), QByteArray(8, '\0'));
    QVERIFY(!QLoggingCategory("qt.network.ssl").isWarningEnabled());
    // The deadline is 2000 ms to the millisecond: a coarse timer may fire 5 % early.
    const QList<QTimer*> timers = f.checker->findChildren<QTimer*>(QString(), Qt::FindDirectChildrenOnly);
    QCOMPARE(timers.size(), 1);
    QVERIFY(timers[0]->isActive());
    QCOMPARE(timers[0]->interval(), 2000);
    QCOMPARE(timers[0]->timerType(), Qt::PreciseTimer);

    QVERIFY2(waitForOutcomes(capture, out), qPrintable(shown(out)));
    const float after = now();
    const std::string newer = newerText(site, "4.1.0", "Faster dynamics\nNew scene browser");
    QVERIFY2(out == checkingLine() + newer + "\n", qPrintable(shown(out)));
    QCOMPARE(f.server.requests(),
             QList<QByteArray>{"/lastQuellvantorVersion.txt?a=4294967295&b=1&c=40000&d=-1&e=0&f=0&g=0"
                               "&h=0123456789abcdef0123456789abcdef&info=anonymizedData"});
    QCOMPARE(f.checker->takePendingMessage(), newer);
    QCOMPARE(f.checker->takePendingMessage(), std::string());

    const QByteArray state = f.stateBytes();
    QCOMPARE(state.size(), 8);
    QVERIFY(floatAt(state, 0) >= before && floatAt(state, 0) <= after);
    QCOMPARE(floatAt(state, 4), floatAt(state, 0));

    // The next phase 6 of the same day finds nothing due.
    f.checker->checkForUpdate();
    QTest::qWait(50);
    QCOMPARE(capture.take(), std::string());
    QCOMPARE(f.server.requests().size(), 1);
}

enum Server { Answer, Redirect, RedirectLoop, NeverAnswer, CloseAtOnce, Raw, Refused };

void TestUpdateCheck::outcomes_data()
{
    QTest::addColumn<int>("server");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<std::string>("printed");
    QTest::addColumn<bool>("handed");

    const std::string newer = newerText(site, "4.1.0", "Faster dynamics\nNew scene browser");
    const std::string bugFix = bugFixText(site, "4.0.0", 7, "rev6 Fixed A\nrev7 Fixed B");
    const std::string failed = failedText(site);

    QTest::newRow("newer version") << int(Answer) << 200 << QByteArray(workedNewer) << newer << true;
    QTest::newRow("bug-fix revision") << int(Answer) << 200 << QByteArray(workedBugFix) << bugFix << true;
    // What the server writes reaches a terminal and the host's window.
    QTest::newRow("ESC and NUL in change lines")
        << int(Answer) << 200
        << bytes("last: 40100 rev2\nchange Faster\x1b[2J dyn\x00" "amics\nchange \x1b]0;owned\x07New scene browser")
        << newerText(site, "4.1.0", "Faster[2J dynamics\n]0;ownedNew scene browser") << true;
    QTest::newRow("ESC and NUL in revision lines")
        << int(Answer) << 200 << bytes("last: 40000 rev7\nrev6 Fixed\x1b[31m A\x00\nrev7\x1b Fixed B")
        << bugFixText(site, "4.0.0", 7, "rev6 Fixed[31m A\nrev7 Fixed B") << true;
    QTest::newRow("a change line with tabs") << int(Answer) << 200 << QByteArray("last: 40100 rev2\nchange \tA\t")
                                             << newerText(site, "4.1.0", "\tA\t") << true;
    QTest::newRow("up to date") << int(Answer) << 200 << QByteArray("last: 40000 rev5") << upToDateText() << false;
    QTest::newRow("CR LF version file") << int(Answer) << 200 << QByteArray(workedNewer).replace("\n", "\r\n")
                                        << newer << true;
    // Whatever is no version file fails: a check it cannot make is never up to date.
    QTest::newRow("empty body") << int(Answer) << 200 << QByteArray() << failed << false;
    QTest::newRow("an HTML login page")
        << int(Answer) << 200
        << QByteArray("<!DOCTYPE html>\n<html><head><title>Guest WiFi</title></head>\n"
                      "<body><form action=\"/login\">Please log in</form></body></html>\n")
        << failed << false;
    QTest::newRow("two spaces after last:") << int(Answer) << 200 << QByteArray("last:  40100 rev2") << failed
                                            << false;
    QTest::newRow("redirect followed") << int(Redirect) << 200 << QByteArray(workedNewer) << newer << true;
    QTest::newRow("HTTP 404") << int(Answer) << 404 << QByteArray(workedNewer) << failed << false;
    QTest::newRow("HTTP 500") << int(Answer) << 500 << QByteArray(workedNewer) << failed << false;
    QTest::newRow("connection refused") << int(Refused) << 0 << QByteArray() << failed << false;
    QTest::newRow("redirect loop") << int(RedirectLoop) << 0 << QByteArray() << failed << false;
    QTest::newRow("server never answers") << int(NeverAnswer) << 0 << QByteArray() << failed << false;
    QTest::newRow("connection closed without answer") << int(CloseAtOnce) << 0 << QByteArray() << failed << false;
    QTest::newRow("not HTTP") << int(Raw) << 0 << QByteArray("SSH-2.0-OpenSSH\r\n\r\n") << failed << false;
    QTest::newRow("body cut short") << int(Raw) << 0
                                    << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\nlast: 40100")
                                    << failed << false;
}

void TestUpdateCheck::outcomes()
{
    QFETCH(int, server);
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(std::string, printed);
    QFETCH(bool, handed);

    Fixture f;
    QVERIFY(f.ready());
    QByteArray url = f.server.url(versionPath);
    switch (server) {
    case Answer: f.server.answer(versionPath, status, body); break;
    case Redirect:
        f.server.redirect(versionPath, "/moved/version.txt");
        f.server.answer("/moved/version.txt", status, body);
        break;
    case RedirectLoop: f.server.redirect(versionPath, versionPath); break;
    case NeverAnswer: f.server.neverAnswer(versionPath); break;
    case CloseAtOnce: f.server.closeAtOnce(versionPath); break;
    case Raw: f.server.raw(versionPath, body); break;
    case Refused: url = "http://127.0.0.1:" + QByteArray::number(closedPort()) + versionPath; break;
    }
    f.make(url);

    StdoutCapture capture;
    QElapsedTimer clock;
    clock.start();
    f.checker->checkForUpdate();
    std::string out;
    QVERIFY2(waitForOutcomes(capture, out), qPrintable(shown(out)));
    const qint64 elapsed = clock.elapsed();
    QTest::qWait(20); // nothing more may follow
    out += capture.take();
    QVERIFY2(out == checkingLine() + printed + "\n", qPrintable(shown(out)));
    QCOMPARE(f.checker->takePendingMessage(), handed ? printed : std::string());
    // Released with the outcome, the deferred deletes done by the wait: no
    // manager is left to keep Qt's network polling going.
    QCOMPARE(f.checker->findChildren<QObject*>(), QList<QObject*>());

    // Whatever the outcome, the check is recorded and the window restarts.
    const QByteArray state = f.stateBytes();
    QCOMPARE(state.size(), 8);
    QVERIFY(floatAt(state, 0) > 0.0f);
    QCOMPARE(floatAt(state, 4), floatAt(state, 0));

    if (server == NeverAnswer) {
        QCOMPARE(f.server.requests().size(), 1);
        QVERIFY2(elapsed >= 1900, qPrintable(QString::number(elapsed)));
    }
    if (server == Redirect)
        QCOMPARE(f.server.requests().size(), 2);
    if (server == RedirectLoop)
        QVERIFY(f.server.requests().size() > 2);
}

// Replies no version file can be: each fails, is cut off early when over the
// limit, and leaves the memory of the process as it was, whatever Qt could
// have inflated or buffered.
enum StreamedBody { Gzip, Lines, Chunks };

void TestUpdateCheck::boundedReply_data()
{
    QTest::addColumn<QByteArray>("headers");
    QTest::addColumn<int>("body");
    QTest::addColumn<qint64>("size");   // bytes, or MiB of zeros for gzip
    QTest::addColumn<bool>("cutShort"); // the server must see the end before it sent all

    const qint64 flood = 50000000;
    QTest::newRow("50 MB, length announced") << "Content-Length: " + QByteArray::number(flood) + "\r\n"
                                             << int(Lines) << flood << true;
    QTest::newRow("50 MB, length unknown") << QByteArray() << int(Lines) << flood << true;
    QTest::newRow("50 MB in chunks") << QByteArray("Transfer-Encoding: chunked\r\n") << int(Chunks) << flood
                                     << true;
    // As sent, 0.51 MiB and 1.01 MiB: one is read whole as the bytes it is,
    // the other cut at the limit. Either fits in the socket buffers at once,
    // so the server cannot tell whether it was cut.
    const QByteArray gzip = "Content-Encoding: gzip\r\n";
    QTest::newRow("gzip with 512 MiB of zeros inside") << gzip << int(Gzip) << qint64(512) << false;
    QTest::newRow("gzip with 1 GiB of zeros inside") << gzip << int(Gzip) << qint64(1024) << false;
}

void TestUpdateCheck::boundedReply()
{
    QFETCH(QByteArray, headers);
    QFETCH(int, body);
    QFETCH(qint64, size);
    QFETCH(bool, cutShort);

    Fixture f;
    QVERIFY(f.ready());
    f.server.stream(versionPath, "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\n" + headers + "Connection: close\r\n\r\n",
                    [body, size]() -> HttpTestServer::Source {
                        if (body == Gzip) {
                            auto gzip = std::make_shared<GzipZeros>(static_cast<int>(size));
                            return [gzip] { return gzip->next(); };
                        }
                        return linesSource(size, body == Chunks);
                    });
    f.make();
    StdoutCapture capture;
    resetPeakMemory();
    const qint64 peakBefore = peakMemoryKb();
    f.checker->checkForUpdate();
    const QList<QTimer*> timers = f.checker->findChildren<QTimer*>(QString(), Qt::FindDirectChildrenOnly);
    QCOMPARE(timers.size(), 1);
    QSignalSpy deadline(timers[0], &QTimer::timeout);
    std::string out;
    QVERIFY2(waitForOutcomes(capture, out), qPrintable(shown(out)));
    QTRY_VERIFY_WITH_TIMEOUT(f.server.streams().size() == 1 && f.server.streams().at(0).ended, 10000);
    QTest::qWait(20);
    out += capture.take();
    const qint64 grownKb = peakMemoryKb() - peakBefore;

    QVERIFY2(out == checkingLine() + failedText(site) + "\n", qPrintable(shown(out)));
    QVERIFY2(grownKb < 64 * 1024, qPrintable(QStringLiteral("peak memory grew by %1 MB").arg(grownKb / 1024.0)));
    const HttpTestServer::StreamReport report = f.server.streams().at(0);
    if (cutShort) {
        QVERIFY2(!report.complete && report.sent < size,
                 qPrintable(QStringLiteral("the server sent %1 bytes of %2").arg(report.sent).arg(size)));
        // Cut by its size, not left hanging until the deadline.
        QCOMPARE(deadline.count(), 0);
    }
    QCOMPARE(f.checker->findChildren<QObject*>(), QList<QObject*>());
    QCOMPARE(floatAt(f.stateBytes(), 0), floatAt(f.stateBytes(), 4));
}

// The host's main thread is busy while a fast server floods the reply: Qt's
// own thread may take in no more than the reply's read buffer meanwhile.
void TestUpdateCheck::floodWhileHostBusy()
{
    const qint64 size = 200000000;
    ServerThread serverThread("HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nConnection: close\r\n\r\n", size);
    const quint16 port = serverThread.start();
    QVERIFY(port != 0);
    Fixture f;
    QVERIFY(f.folder.isValid());
    f.make("http://127.0.0.1:" + QByteArray::number(port) + versionPath);
    StdoutCapture capture;
    resetPeakMemory();
    const qint64 peakBefore = peakMemoryKb();
    f.checker->checkForUpdate();
    QThread::msleep(1000);
    std::string out;
    QVERIFY2(waitForOutcomes(capture, out), qPrintable(shown(out)));
    const qint64 grownKb = peakMemoryKb() - peakBefore;
    const HttpTestServer::StreamReport report = serverThread.stop();
    QVERIFY2(out == checkingLine() + failedText(site) + "\n", qPrintable(shown(out)));
    QVERIFY2(grownKb < 64 * 1024, qPrintable(QStringLiteral("peak memory grew by %1 MB").arg(grownKb / 1024.0)));
    QVERIFY2(!report.complete && report.sent < size,
             qPrintable(QStringLiteral("the server sent %1 bytes of %2").arg(report.sent).arg(size)));
}

// Whatever arrives, one outcome is printed and recorded.
void TestUpdateCheck::anyReplyGivesOneOutcome_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");

    QRandomGenerator random(20260101);
    QByteArray noise(64 * 1024, '\0');
    for (char& byte : noise)
        byte = static_cast<char>(random.bounded(256));
    QByteArray shortLines;
    for (int i = 0; i < 400000; ++i)
        shortLines += "rev x\nchange y\n";
    QTest::newRow("random bytes") << 200 << noise;
    QTest::newRow("random bytes with an error status") << 503 << noise;
    QTest::newRow("6 MB of short lines") << 200 << "last: 40100 rev1\n" + shortLines;
    QTest::newRow("4 MB in one line") << 200 << "last: 40000 rev5 " + QByteArray(4 << 20, 'x');
    QTest::newRow("zero bytes") << 200 << QByteArray(1000, '\0');
    QTest::newRow("odd status") << 299 << QByteArray("last: 40000 rev5");
}

void TestUpdateCheck::anyReplyGivesOneOutcome()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    Fixture f;
    QVERIFY(f.ready());
    f.server.answer(versionPath, status, body);
    f.make();

    StdoutCapture capture;
    f.checker->checkForUpdate();
    std::string out;
    QVERIFY2(waitForOutcomes(capture, out), qPrintable(shown(out)));
    QTest::qWait(20);
    out += capture.take();
    QCOMPARE(outcomeCount(out), 1);
    QVERIFY(out.rfind(checkingLine(), 0) == 0);
    QVERIFY(out.back() == '\n');
    QCOMPARE(f.stateBytes().size(), 8);
    QVERIFY(floatAt(f.stateBytes(), 0) > 0.0f);
}

// State files prepared relative to the current time (in steps of 128 s).
enum StateKind { Times, Bytes };

void TestUpdateCheck::schedule_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<float>("checkOffset");
    QTest::addColumn<float>("windowOffset");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("due");
    QTest::addColumn<bool>("rewritten");

    const float day = 86400.0f;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    QTest::newRow("checked an hour ago") << int(Times) << -3584.0f << -3584.0f << QByteArray() << false << false;
    QTest::newRow("checked exactly a day ago") << int(Times) << -day << -day << QByteArray() << false << false;
    QTest::newRow("checked a day and one step ago") << int(Times) << -day - 128.0f << -3584.0f << QByteArray()
                                                    << true << false;
    QTest::newRow("check time in the future") << int(Times) << 2 * day << -day << QByteArray() << false << false;
    QTest::newRow("never checked") << int(Bytes) << 0.0f << 0.0f << QByteArray(8, '\0') << true << false;
    QTest::newRow("7 bytes") << int(Bytes) << 0.0f << 0.0f << QByteArray(7, '\x7f') << true << true;
    QTest::newRow("9 bytes") << int(Bytes) << 0.0f << 0.0f << QByteArray(9, '\x7f') << true << true;
    QTest::newRow("check time not a number") << int(Bytes) << 0.0f << 0.0f << times(nan, 0.0f) << true << true;
    QTest::newRow("window start not a number") << int(Bytes) << 0.0f << 0.0f << times(1.0f, nan) << true << true;
    QTest::newRow("check time infinite") << int(Bytes) << 0.0f << 0.0f << times(inf, 0.0f) << true << true;
}

void TestUpdateCheck::schedule()
{
    QFETCH(int, kind);
    QFETCH(float, checkOffset);
    QFETCH(float, windowOffset);
    QFETCH(QByteArray, bytes);
    QFETCH(bool, due);
    QFETCH(bool, rewritten);

    Fixture f;
    QVERIFY(f.ready());
    f.server.answer(versionPath, 200, "last: 40000 rev5");
    f.make();
    waitForSteadyClock();
    const float start = now();
    const QByteArray prepared = kind == Times ? times(start + checkOffset, start + windowOffset) : bytes;
    QVERIFY(writeFile(f.statePath(), prepared));

    StdoutCapture capture;
    f.checker->checkForUpdate();
    std::string out = capture.take();
    if (!due) {
        QTest::qWait(50);
        out += capture.take();
        QCOMPARE(out, std::string());
        QCOMPARE(f.server.requests().size(), 0);
        QCOMPARE(f.stateBytes(), prepared);
        return;
    }
    QCOMPARE(out, std::string(checkingLine()));
    QCOMPARE(f.stateBytes(), rewritten ? QByteArray(8, '\0') : prepared);
    QVERIFY2(waitForOutcomes(capture, out), qPrintable(shown(out)));
    QCOMPARE(f.server.requests().size(), 1);
    // The window opens again only when its week has run out.
    const bool windowRunsOut = kind == Bytes;
    QCOMPARE(f.stateBytes(), times(start, windowRunsOut ? start : start + windowOffset));
}

// Two checks within one week that both find a newer version: the first text
// reaches the host, the second is only printed.
void TestUpdateCheck::secondNotificationWithinWeek()
{
    Fixture f;
    QVERIFY(f.ready());
    f.server.answer(versionPath, 200, workedNewer);
    f.make();
    const std::string newer = newerText(site, "4.1.0", "Faster dynamics\nNew scene browser");
    StdoutCapture capture;
    waitForSteadyClock();

    f.checker->checkForUpdate();
    std::string out;
    QVERIFY(waitForOutcomes(capture, out));
    QCOMPARE(f.checker->takePendingMessage(), newer);
    const float windowStart = floatAt(f.stateBytes(), 4);

    // The next day, inside the same window.
    QVERIFY(writeFile(f.statePath(), times(now() - 2 * 86400.0f, windowStart)));
    f.server.answer(versionPath, 200, "last: 40200 rev1\nchange Second");
    out.clear();
    f.checker->checkForUpdate();
    QVERIFY(waitForOutcomes(capture, out));
    const std::string second = newerText(site, "4.2.0", "Second");
    QVERIFY2(out == checkingLine() + second + "\n", qPrintable(shown(out)));
    QCOMPARE(f.checker->takePendingMessage(), std::string());
    QCOMPARE(f.stateBytes(), times(now(), windowStart));
    QCOMPARE(f.server.requests().size(), 2);
}

// A failed check after the week has run out opens a new window with no
// message: the one not yet fetched is dropped.
void TestUpdateCheck::failedCheckAfterWindowClearsMessage()
{
    Fixture f;
    QVERIFY(f.ready());
    f.server.answer(versionPath, 200, workedNewer);
    f.make();
    StdoutCapture capture;
    waitForSteadyClock();
    f.checker->checkForUpdate();
    std::string out;
    QVERIFY(waitForOutcomes(capture, out));

    QVERIFY(writeFile(f.statePath(), times(now() - 8 * 86400.0f, now() - 8 * 86400.0f)));
    f.server.answer(versionPath, 500, "");
    out.clear();
    f.checker->checkForUpdate();
    QVERIFY(waitForOutcomes(capture, out));
    QVERIFY2(out == checkingLine() + failedText(site) + "\n", qPrintable(shown(out)));
    QCOMPARE(f.checker->takePendingMessage(), std::string());
    QCOMPARE(f.stateBytes(), times(now(), now()));
}

void TestUpdateCheck::noSecondRequestWhileOutstanding()
{
    Fixture f;
    QVERIFY(f.ready());
    f.server.neverAnswer(versionPath);
    f.make();
    StdoutCapture capture;
    f.checker->checkForUpdate();
    QTRY_COMPARE_WITH_TIMEOUT(f.server.requests().size(), 1, 5000);
    std::string out = capture.take();
    QCOMPARE(out, std::string(checkingLine()));

    // Phase 6 again before the reply: the state file still says due.
    f.checker->checkForUpdate();
    QCOMPARE(capture.take(), std::string());
    QVERIFY(waitForOutcomes(capture, out));
    QCOMPARE(f.server.requests().size(), 1);
    QVERIFY2(out == checkingLine() + failedText(site) + "\n", qPrintable(shown(out)));
}

// Phase 5 during a check: the abort completes the reply as failed and the
// attempt counts as the last check.
void TestUpdateCheck::destroyedWhileOutstanding_data()
{
    QTest::addColumn<bool>("requestArrived");
    QTest::newRow("before the request reached the server") << false;
    QTest::newRow("while the server keeps silent") << true;
}

void TestUpdateCheck::destroyedWhileOutstanding()
{
    QFETCH(bool, requestArrived);
    Fixture f;
    QVERIFY(f.ready());
    f.server.neverAnswer(versionPath);
    f.make();
    StdoutCapture capture;
    const float before = now();
    f.checker->checkForUpdate();
    if (requestArrived)
        QTRY_COMPARE_WITH_TIMEOUT(f.server.requests().size(), 1, 5000);
    f.checker.reset();
    const std::string out = capture.take();
    QVERIFY2(out == checkingLine() + failedText(site) + "\n", qPrintable(shown(out)));
    const QByteArray state = f.stateBytes();
    QCOMPARE(state.size(), 8);
    QVERIFY(floatAt(state, 0) >= before && floatAt(state, 0) <= now());
}

// A state file that cannot be written turns the check off for the rest of
// the run, silently, even once the file could be written again.
void TestUpdateCheck::unwritableStateFile_data()
{
    QTest::addColumn<bool>("folderIsFile");
    QTest::newRow("the state file is a folder") << false;
    QTest::newRow("the state folder is a file") << true;
}

void TestUpdateCheck::unwritableStateFile()
{
    QFETCH(bool, folderIsFile);
    Fixture f;
    QVERIFY(f.ready());
    f.server.answer(versionPath, 200, workedNewer);
    const QString blocker = folderIsFile ? f.folder.filePath(QStringLiteral("plain")) : f.statePath();
    if (folderIsFile)
        QVERIFY(writeFile(blocker, "x"));
    else
        QVERIFY(QDir().mkpath(blocker));
    f.make(f.server.url(versionPath), 77, 40000, 5, folderIsFile ? blocker.toStdString() : std::string());

    StdoutCapture capture;
    f.checker->checkForUpdate();
    QTest::qWait(50);
    QCOMPARE(capture.take(), std::string());

    if (folderIsFile)
        QVERIFY(QFile::remove(blocker));
    else
        QVERIFY(QDir(blocker).removeRecursively());
    f.checker->checkForUpdate();
    QTest::qWait(50);
    QCOMPARE(capture.take(), std::string());
    QCOMPARE(f.server.requests().size(), 0);
    // The second call still recreated the file.
    const QString stateFile = folderIsFile ? blocker + QStringLiteral("/updtChck.dat") : f.statePath();
    QCOMPARE(fileBytes(stateFile), QByteArray(8, '\0'));
}

// A check after a handled one runs on its own timer: the earlier request's
// timer must not cut the new one short.
void TestUpdateCheck::laterRequestKeepsItsOwnTimeout()
{
    Fixture f;
    QVERIFY(f.ready());
    f.server.answer(versionPath, 200, "last: 40000 rev5");
    f.make();
    StdoutCapture capture;
    f.checker->checkForUpdate();
    std::string out;
    QVERIFY(waitForOutcomes(capture, out));

    QTest::qWait(500);
    QVERIFY(writeFile(f.statePath(), times(0.0f, 0.0f)));
    f.server.neverAnswer(versionPath);
    QElapsedTimer clock;
    clock.start();
    f.checker->checkForUpdate();
    QVERIFY(waitForOutcomes(capture, out, 2));
    QVERIFY2(clock.elapsed() >= 1900, qPrintable(QString::number(clock.elapsed())));
    QVERIFY2(out.size() > 2 && out.compare(out.size() - failedText(site).size() - 1, std::string::npos,
                                           failedText(site) + "\n") == 0,
             qPrintable(shown(out)));
    QCOMPARE(outcomeCount(out), 2);
}

LIC_UPDATE_TEST_MAIN(TestUpdateCheck)
#include "tst_update_check.moc"
