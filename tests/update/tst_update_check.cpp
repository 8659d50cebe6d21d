// The checker against a real HTTP server on 127.0.0.1: the request, every
// outcome, the failures, the schedule and the window, each with a state
// file of its own.
#include "fifo_watchdog.h"
#include "file_tree.h"
#include "read_only_file.h"
#include "special_file.h"
#include "http_test_server.h"
#include "main_thread_gaps.h"
#include "peak_memory.h"
#include "update_check.h"
#include "update_request.h"
#include "state_file.h"
#include "update_test_support.h"
#include "working_directory_guard.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLocale>
#include <QLoggingCategory>
#include <QRandomGenerator>
#include <QSemaphore>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QtTest>
#include <limits>
#include <memory>
#include <utility>
#include <zlib.h>

using namespace updatetest;

namespace {

const std::string site = LIC_WEBSITE_ADDRESS;
const QByteArray versionPath = "/lastQuellvantorVersion.txt";
const char workedNewer[] = "last: 40100 rev2\nchange Faster dynamics\nchange New scene browser\nrev1 Fixed a crash";
const char workedBugFix[] = "last: 40000 rev7\nrev6 Fixed A\nrev7 Fixed B";
const std::string machineText = "0123456789abcdef0123456789abcdef";

// A present-day time, a multiple of the 128-second step of single precision.
constexpr quint32 today = 1700000000u;
constexpr quint32 hour = 3600u;
constexpr quint32 day = 86400u;

// One checker with its own server, state folder and user data folder, and
// a clock of its own when the test pins it.
struct Fixture {
    QTemporaryDir folder;
    HttpTestServer server;
    std::unique_ptr<CUpdateCheck> checker;
    quint32 seconds = today;

    bool ready() { return folder.isValid() && server.listen(); }
    QString statePath() const { return folder.filePath(QStringLiteral("updtChck.dat")); }
    QByteArray stateBytes() const { return fileBytes(statePath()); }
    // Where the checker keeps its state when the state folder cannot.
    QString userDataFolder() const { return folder.filePath(QStringLiteral("user-data")); }
    QString userStatePath() const { return userDataFolder() + QStringLiteral("/Quellvantor/updtChck.dat"); }
    CUpdateCheck::Clock pinnedClock()
    {
        return [this] { return seconds; };
    }
    void make(const QByteArray& url, quint32 identityHash = 77, int hostVersion = 40000, int hostRevision = 5,
              const std::string& stateFolder = std::string(), CUpdateCheck::Clock clock = VClock::currentSeconds)
    {
        checker = std::make_unique<CUpdateCheck>(identityHash, machineText, 1, hostVersion, hostRevision,
                                                 url.toStdString(),
                                                 stateFolder.empty() ? folder.path().toStdString() : stateFolder,
                                                 std::move(clock), userDataFolder().toLocal8Bit().toStdString());
    }
    void make() { make(server.url(versionPath)); }
    // The checker on this fixture's clock, starting at `start`.
    void makePinned(quint32 start, const std::string& stateFolder = std::string())
    {
        seconds = start;
        make(server.url(versionPath), 77, 40000, 5, stateFolder, pinnedClock());
    }
};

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
    // Sets up the routes of the server, on its thread.
    using Routes = std::function<void(HttpTestServer&)>;
    explicit ServerThread(Routes routes) : routes(std::move(routes)) {}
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
        routes(server);
        port = server.listen() ? server.port() : 0;
        listening.release();
        exec();
        report = server.streams().value(0);
    }

    Routes routes;
    quint16 port = 0;
    QSemaphore listening;
    HttpTestServer::StreamReport report;
};

} // namespace

Q_DECLARE_METATYPE(std::string)

namespace {

// Accept-Language as Qt 5 writes it for the system's locale: "en,*" in the
// C locale, "en-GB,*" in an English one, "de-DE,en,*" in any other.
QByteArray acceptLanguage()
{
    const QString locale = QLocale::system().name().replace(QLatin1Char('_'), QLatin1Char('-'));
    if (locale == QLatin1String("C"))
        return "en,*";
    if (locale.startsWith(QLatin1String("en-")))
        return locale.toLatin1() + ",*";
    return locale.toLatin1() + ",en,*";
}

} // namespace

class TestUpdateCheck : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void boundedReply_data();
    void boundedReply();
    void replyAtTheLimit_data();
    void replyAtTheLimit();
    void announcedOverLimitCutBeforeBody();
    void floodWhileHostBusy();
    void firstCheck();
    void outcomes_data();
    void outcomes();
    void anyReplyGivesOneOutcome_data();
    void anyReplyGivesOneOutcome();
    void schedule_data();
    void schedule();
    void secondNotificationWithinWeek_data();
    void secondNotificationWithinWeek();
    void failedCheckAfterWindowClearsMessage();
    void noSecondRequestWhileOutstanding();
    void destroyedWhileOutstanding_data();
    void destroyedWhileOutstanding();
    void stateFileChoice_data();
    void stateFileChoice();
    void stateFileWrites_data();
    void stateFileWrites();
    void filterRuleAtEveryCheck_data();
    void filterRuleAtEveryCheck();
    void secondCheckOfTheDay_data();
    void secondCheckOfTheDay();
    void noPlaceForTheOutcome();
    void notificationWindowWithoutStateFile_data();
    void notificationWindowWithoutStateFile();
    void windowStartFromTheUsersFile();
    void userFolderFromEnvironment_data();
    void userFolderFromEnvironment();
    void dueAtTheBoundary_data();
    void dueAtTheBoundary();
    void laterRequestKeepsItsOwnTimeout();
    void goodReplyAfterCutOne();
    void oneByteChunks();
    void halfClosedAfterFullReply_data();
    void halfClosedAfterFullReply();
    void requestAsPublished();
    void redirectToAnotherServer();
    void checkThatCannotBeMade_data();
    void checkThatCannotBeMade();
    void replyArrivedWhileMainThreadHeld();
};

void TestUpdateCheck::initTestCase()
{
    // A checker of its own default would keep its state in a user data
    // folder that main has made the test's own.
    QCOMPARE(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation), userDataFolder());
}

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
    // Returned before any reply: the request is only handed to Qt. The
    // check is recorded before it is asked, the window still unopened.
    QCOMPARE(out, std::string(checkingLine()));
    const QByteArray asked = f.stateBytes();
    QCOMPARE(asked.size(), 8);
    QVERIFY(floatAt(asked, 0) >= before && floatAt(asked, 0) <= now());
    QCOMPARE(floatAt(asked, 4), 0.0f);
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

enum Server { Answer, Redirect, RedirectWithBody, RedirectLoop, NeverAnswer, CloseAtOnce, Raw, Refused };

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
    // A right-to-left override would show the address in another order
    // than the server wrote it; the 8-bit CSI is a terminal escape.
    QTest::newRow("C1 and bidirectional controls in UTF-8 change lines")
        << int(Answer) << 200
        << QByteArray("last: 40100 rev2\nchange \xc2\x9b" "2JFaster\nchange see moc.elpmaxe\xe2\x80\xae" "txt.exe")
        << newerText(site, "4.1.0", "2JFaster\nsee moc.elpmaxetxt.exe") << true;
    // A byte that is no UTF-8 leaves the override as it is only for a host
    // that does not read UTF-8 (Windows in a code page, a Latin-1 locale).
    const bool utf8Host = QString::fromLocal8Bit("\xc3\xa9\xe2\x80\xae") == QString(QChar(0xE9)) + QChar(0x202E);
    QTest::newRow("an override beside a byte that is no UTF-8")
        << int(Answer) << 200 << QByteArray("last: 40100 rev2\nchange Fixed: \xe2\x80\xae" "exe.txt\xff")
        << newerText(site, "4.1.0", utf8Host ? "Fixed: exe.txt\xff" : "Fixed: \xe2\x80\xae" "exe.txt\xff") << true;
    QTest::newRow("a change line in a single-byte code page keeps its bytes")
        << int(Answer) << 200 << QByteArray("last: 40100 rev2\nchange Caf\xe9 \x80 5\x85 \x9b" "1")
        << newerText(site, "4.1.0", utf8Host ? "Caf\xe9  5 1" : "Caf\xe9 \x80 5\x85 \x9b" "1") << true;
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
    // Only the file at the end of the redirects counts, never a 3xx's own
    // body, and a redirect Qt does not follow fails.
    QTest::newRow("a redirect's own body is not the version file")
        << int(RedirectWithBody) << 200 << QByteArray("last: 40000 rev5") << upToDateText() << false;
    QTest::newRow("redirect to another scheme")
        << int(Raw) << 0
        << HttpTestServer::response(302, workedNewer, "Location: ftp://127.0.0.1/lastQuellvantorVersion.txt\r\n")
        << failed << false;
    QTest::newRow("redirect without a location") << int(Raw) << 0 << HttpTestServer::response(302, workedNewer)
                                                 << failed << false;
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
    // Of two lengths Qt reads by the first; either may be the lie.
    const QByteArray newerFile = workedNewer;
    const QByteArray newerLength = QByteArray::number(newerFile.size());
    const auto twoLengths = [&](const QByteArray& first, const QByteArray& second) {
        return "HTTP/1.1 200 OK\r\nContent-Length: " + first + "\r\nContent-Length: " + second
            + "\r\nConnection: close\r\n\r\n" + newerFile;
    };
    QTest::newRow("two lengths, the first short") << int(Raw) << 0 << twoLengths("10", newerLength) << failed << false;
    QTest::newRow("two lengths, the first the body's") << int(Raw) << 0 << twoLengths(newerLength, "10") << failed
                                                       << false;
    QTest::newRow("one length twice") << int(Raw) << 0 << twoLengths(newerLength, newerLength) << newer << true;
    // Qt may finish a reply short of its announced length without an error;
    // here its chunks end before the length does.
    QTest::newRow("body shorter than its announced length")
        << int(Raw) << 0
        << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 100\r\nTransfer-Encoding: chunked\r\n\r\n"
                      "10\r\nlast: 40100 rev2\r\n0\r\n\r\n")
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
    case RedirectWithBody:
        f.server.raw(versionPath, HttpTestServer::response(302, workedNewer, "Location: /moved/version.txt\r\n"));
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
    if (server == Redirect || server == RedirectWithBody)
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
    testlib::resetPeakMemory();
    const qint64 peakBefore = testlib::peakMemoryKb();
    f.checker->checkForUpdate();
    const QList<QTimer*> timers = f.checker->findChildren<QTimer*>(QString(), Qt::FindDirectChildrenOnly);
    QCOMPARE(timers.size(), 1);
    QSignalSpy deadline(timers[0], &QTimer::timeout);
    std::string out;
    QVERIFY2(waitForOutcomes(capture, out), qPrintable(shown(out)));
    QTRY_VERIFY_WITH_TIMEOUT(f.server.streams().size() == 1 && f.server.streamEnded(0), 10000);
    QTest::qWait(20);
    out += capture.take();
    const qint64 grownKb = testlib::peakMemoryKb() - peakBefore;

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

// A version file may be up to 1 MiB, however it is framed: one byte more and
// the check fails, even when what came first is a good version file.
enum Framing { Length, Close, Chunked };
constexpr qint64 mebibyte = 1024 * 1024;

namespace {

// Exactly `size` bytes: an ignored line, then a newer version at the very
// end, where a body read short would lose it.
QByteArray versionFileOfSize(qint64 size)
{
    const QByteArray version = "\nlast: 40100 rev2\nchange A";
    return "note " + QByteArray(static_cast<int>(size) - 5 - version.size(), 'x') + version;
}

QByteArray framed(const QByteArray& body, int framing)
{
    QByteArray head = "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nConnection: close\r\n";
    if (framing == Length)
        return head + "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body;
    if (framing == Close)
        return head + "\r\n" + body;
    QByteArray chunks = head + "Transfer-Encoding: chunked\r\n\r\n";
    for (int at = 0; at < body.size(); at += 65536) {
        const QByteArray piece = body.mid(at, 65536);
        chunks += QByteArray::number(piece.size(), 16) + "\r\n" + piece + "\r\n";
    }
    return chunks + "0\r\n\r\n";
}

} // namespace

void TestUpdateCheck::replyAtTheLimit_data()
{
    QTest::addColumn<int>("framing");
    QTest::addColumn<qint64>("size");
    QTest::addColumn<std::string>("printed");

    const std::string newer = newerText(site, "4.1.0", "A");
    const std::string failed = failedText(site);
    const struct {
        const char* name;
        int framing;
    } framings[] = {{"length announced", Length}, {"until the close", Close}, {"in chunks", Chunked}};
    for (const auto& framing : framings) {
        QTest::addRow("1 MiB, %s", framing.name) << framing.framing << mebibyte << newer;
        QTest::addRow("1 MiB + 1, %s", framing.name) << framing.framing << mebibyte + 1 << failed;
    }
}

void TestUpdateCheck::replyAtTheLimit()
{
    QFETCH(int, framing);
    QFETCH(qint64, size);
    QFETCH(std::string, printed);
    Fixture f;
    QVERIFY(f.ready());
    f.server.raw(versionPath, framed(versionFileOfSize(size), framing));
    f.make();
    StdoutCapture capture;
    f.checker->checkForUpdate();
    std::string out;
    QVERIFY2(waitForOutcomes(capture, out), qPrintable(shown(out)));
    QTest::qWait(20);
    out += capture.take();
    QVERIFY2(out == checkingLine() + printed + "\n", qPrintable(shown(out)));
}

// A reply that announces more than 1 MiB fails on its headers: the checker
// closes the connection before the server has sent a byte of the body,
// and does not wait for the deadline.
void TestUpdateCheck::announcedOverLimitCutBeforeBody()
{
    Fixture f;
    QVERIFY(f.ready());
    f.server.headOnly(versionPath, "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: "
                                       + QByteArray::number(mebibyte + 1) + "\r\n\r\n");
    f.make();
    StdoutCapture capture;
    f.checker->checkForUpdate();
    const QList<QTimer*> timers = f.checker->findChildren<QTimer*>(QString(), Qt::FindDirectChildrenOnly);
    QCOMPARE(timers.size(), 1);
    QSignalSpy deadline(timers[0], &QTimer::timeout);
    std::string out;
    QVERIFY2(waitForOutcomes(capture, out), qPrintable(shown(out)));
    QVERIFY2(out == checkingLine() + failedText(site) + "\n", qPrintable(shown(out)));
    QCOMPARE(deadline.count(), 0);
    QTRY_VERIFY_WITH_TIMEOUT(f.server.streams().size() == 1 && f.server.streamEnded(0), 5000);
}

// The host's main thread is busy while a fast server floods the reply: Qt's
// own thread may take in no more than the reply's read buffer meanwhile.
void TestUpdateCheck::floodWhileHostBusy()
{
    const qint64 size = 200000000;
    ServerThread serverThread([size](HttpTestServer& server) {
        server.stream(versionPath, "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nConnection: close\r\n\r\n",
                      [size] { return linesSource(size, false); });
    });
    const quint16 port = serverThread.start();
    QVERIFY(port != 0);
    Fixture f;
    QVERIFY(f.folder.isValid());
    f.make("http://127.0.0.1:" + QByteArray::number(port) + versionPath);
    StdoutCapture capture;
    testlib::resetPeakMemory();
    const qint64 peakBefore = testlib::peakMemoryKb();
    f.checker->checkForUpdate();
    QThread::msleep(1000);
    std::string out;
    QVERIFY2(waitForOutcomes(capture, out), qPrintable(shown(out)));
    const qint64 grownKb = testlib::peakMemoryKb() - peakBefore;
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
    // A clock set back: not due until the time has passed by a day. A time
    // further ahead than a day, or a window start further than a week, no
    // clock of this machine can have written: damaged, or the check would
    // never come again.
    QTest::newRow("check time within a day ahead") << int(Times) << day - 128.0f << -day << QByteArray() << false
                                                   << false;
    QTest::newRow("check time exactly a day ahead") << int(Times) << day << -day << QByteArray() << false << false;
    QTest::newRow("check time more than a day ahead") << int(Times) << day + 128.0f << -day << QByteArray() << true
                                                      << true;
    QTest::newRow("check time years ahead") << int(Times) << 5 * 365 * day << -day << QByteArray() << true << true;
    QTest::newRow("check time 1e30") << int(Bytes) << 0.0f << 0.0f << times(1e30f, 0.0f) << true << true;
    QTest::newRow("window start within a week ahead") << int(Times) << -3584.0f << 6 * day << QByteArray() << false
                                                      << false;
    QTest::newRow("window start more than a week ahead") << int(Times) << -3584.0f << 8 * day << QByteArray()
                                                         << true << true;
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
    // Recorded before it is asked: its time, and the window as it stood.
    const float windowBefore = rewritten || kind == Bytes ? 0.0f : start + windowOffset;
    QCOMPARE(f.stateBytes(), times(start, windowBefore));
    QVERIFY2(waitForOutcomes(capture, out), qPrintable(shown(out)));
    QCOMPARE(f.server.requests().size(), 1);
    // The window opens again only when its week has run out.
    const bool windowRunsOut = kind == Bytes || rewritten;
    QCOMPARE(f.stateBytes(), times(start, windowRunsOut ? start : start + windowOffset));
}

// Two checks within one week that both find a newer version: the first text
// reaches the host, the second is only printed.
// The window is the checker's own week, not only the rule's: a second
// newer version late in the week is printed and never handed over.
void TestUpdateCheck::secondNotificationWithinWeek_data()
{
    QTest::addColumn<quint32>("later");
    QTest::newRow("two days on") << 2 * day;
    QTest::newRow("six and a half days on") << 6 * day + day / 2;
    QTest::newRow("exactly a week on") << 7 * day;
}

void TestUpdateCheck::secondNotificationWithinWeek()
{
    QFETCH(quint32, later);
    Fixture f;
    QVERIFY(f.ready());
    f.server.answer(versionPath, 200, workedNewer);
    f.makePinned(today);
    const std::string newer = newerText(site, "4.1.0", "Faster dynamics\nNew scene browser");
    StdoutCapture capture;

    f.checker->checkForUpdate();
    std::string out;
    QVERIFY(waitForOutcomes(capture, out));
    QCOMPARE(f.checker->takePendingMessage(), newer);
    const float windowStart = floatAt(f.stateBytes(), 4);
    QCOMPARE(windowStart, float(today));

    f.seconds = today + later;
    f.server.answer(versionPath, 200, "last: 40200 rev1\nchange Second");
    out.clear();
    f.checker->checkForUpdate();
    QVERIFY(waitForOutcomes(capture, out));
    const std::string second = newerText(site, "4.2.0", "Second");
    QVERIFY2(out == checkingLine() + second + "\n", qPrintable(shown(out)));
    QCOMPARE(f.checker->takePendingMessage(), std::string());
    QCOMPARE(f.stateBytes(), times(float(today + later), windowStart));
    QCOMPARE(f.server.requests().size(), 2);
}

// A failed check after the week has run out opens a new window with no
// message: the one not yet fetched is dropped.
void TestUpdateCheck::failedCheckAfterWindowClearsMessage()
{
    Fixture f;
    QVERIFY(f.ready());
    f.server.answer(versionPath, 200, workedNewer);
    f.makePinned(today);
    StdoutCapture capture;
    f.checker->checkForUpdate();
    std::string out;
    QVERIFY(waitForOutcomes(capture, out));

    f.seconds = today + 8 * day;
    f.server.answer(versionPath, 500, "");
    out.clear();
    f.checker->checkForUpdate();
    QVERIFY(waitForOutcomes(capture, out));
    QVERIFY2(out == checkingLine() + failedText(site) + "\n", qPrintable(shown(out)));
    QCOMPARE(f.checker->takePendingMessage(), std::string());
    QCOMPARE(f.stateBytes(), times(float(f.seconds), float(f.seconds)));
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

// Phase 5 during a check: the attempt counts as the last check, recorded at
// the shut-down time. Where the abort completes the reply at once, the reply
// handler records it as failed; where it cannot (a data: reply that has not
// been delivered yet), the destructor records it itself.
enum Outstanding { BeforeArrival, ServerSilent, DataNotDelivered };

void TestUpdateCheck::destroyedWhileOutstanding_data()
{
    QTest::addColumn<int>("outstanding");
    QTest::addColumn<bool>("abortCompletes");
    QTest::newRow("before the request reached the server") << int(BeforeArrival) << true;
    QTest::newRow("while the server keeps silent") << int(ServerSilent) << true;
    QTest::newRow("data: reply not yet delivered") << int(DataNotDelivered) << false;
}

void TestUpdateCheck::destroyedWhileOutstanding()
{
    QFETCH(int, outstanding);
    QFETCH(bool, abortCompletes);
    Fixture f;
    QVERIFY(f.ready());
    f.server.neverAnswer(versionPath);
    f.seconds = today;
    f.make(outstanding == DataNotDelivered ? QByteArray("data:,last: 40100 rev2") : f.server.url(versionPath), 77,
           40000, 5, std::string(), f.pinnedClock());
    StdoutCapture capture;
    f.checker->checkForUpdate();
    QCOMPARE(f.stateBytes(), times(float(today), 0.0f));
    if (outstanding == ServerSilent)
        QTRY_COMPARE_WITH_TIMEOUT(f.server.requests().size(), 1, 5000);
    // Not a multiple of the float step: the record is the shut-down time.
    f.seconds = today + 1000;
    const float shutDown = float(today + 1000);
    QVERIFY(shutDown != float(today));
    f.checker.reset();
    const std::string out = capture.take();
    const std::string expected = checkingLine() + (abortCompletes ? failedText(site) + "\n" : std::string());
    QVERIFY2(out == expected, qPrintable(shown(out)));
    // A completed reply opened the window (the file said never); the
    // destructor leaves the window as it was.
    QCOMPARE(f.stateBytes(), times(shutDown, abortCompletes ? shutDown : 0.0f));
}

// What a test puts where the checker may keep its state.
enum Place {
    Nothing,     // no file yet
    CheckedRecently, // a file that says: checked an hour ago
    CheckedLongAgo,  // a file that says: checked two days ago
    FolderOfThatName,
    FifoOfThatName,
    BelowRegularFile, // its folder would have to be a path below a regular file
    ReadOnlyOld,      // checked two days ago, file and folder read-only (for the test's thread, root too)
    LinkToOtherFile,  // a symbolic link to someone else's file
    DanglingLink,     // a symbolic link to where nothing is
    FarAhead,         // a file that says: checked ten days from now
    ReadOnlyFarAhead, // the same, file and folder read-only
};
// Where the check is recorded.
enum Record { InProgramFolder, InUserFolder, Nowhere };

namespace {

bool isLink(int place)
{
    return place == LinkToOtherFile || place == DanglingLink;
}

// A modification time no write can give: a file that still has it was not
// written since it got it, however fast the write came after.
const QDateTime untouched(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC);

bool markUntouched(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadWrite) && file.setFileTime(untouched, QFileDevice::FileModificationTime);
}

// 0 when the file was not written since it was marked (or is not there), 1
// when it was, and then marked again for the next step (-1 when it could not
// be).
int writesSinceMarked(const QString& path)
{
    const QFileInfo info(path);
    if (!info.isFile() || info.lastModified() == untouched)
        return 0;
    return markUntouched(path) ? 1 : -1;
}

// A regular file of the test, marked untouched.
bool writeTestFile(const QString& path, const QByteArray& bytes)
{
    return writeFile(path, bytes) && markUntouched(path);
}

const QByteArray someoneElsesContent = "53 bytes of a file that the state file must not touch";

// Builds `place` at `path` for a clock standing at `seconds`; false when the
// test could not.
bool prepare(int place, const QString& path, quint32 seconds)
{
    const QString folder = QFileInfo(path).path();
    const std::string target = (path + QStringLiteral(".target")).toLocal8Bit().toStdString();
    if (place != BelowRegularFile && !QDir().mkpath(folder))
        return false;
    switch (place) {
    case Nothing:
        return true;
    case CheckedRecently:
        return writeTestFile(path, times(float(seconds - hour), float(seconds - hour)));
    case FolderOfThatName:
        return QDir().mkpath(path);
    case FifoOfThatName:
        return testlib::makeSpecialFile(testlib::SpecialFile::Fifo, path.toLocal8Bit().toStdString());
    case BelowRegularFile:
        return QDir().mkpath(QFileInfo(folder).path()) && writeFile(folder, "a file, not a folder");
    case CheckedLongAgo:
    case ReadOnlyOld: // made read-only by the test itself, for as long as it needs
        return writeTestFile(path, times(float(seconds - 2 * day), float(seconds - 2 * day)));
    case FarAhead:
    case ReadOnlyFarAhead:
        return writeTestFile(path, times(float(seconds + 10 * day), float(seconds + 10 * day)));
    case LinkToOtherFile:
        return writeTestFile(QString::fromLocal8Bit(target.c_str()), someoneElsesContent)
            && testlib::makeSymbolicLink(target, path.toLocal8Bit().toStdString());
    case DanglingLink:
        return testlib::makeSymbolicLink(target, path.toLocal8Bit().toStdString());
    }
    return false;
}

// The program's file of a read-only install, for as long as it lives.
std::unique_ptr<testlib::ReadOnlyFile> readOnlyIf(int place, const QString& path)
{
    const bool readOnly = place == ReadOnlyOld || place == ReadOnlyFarAhead;
    return readOnly ? std::make_unique<testlib::ReadOnlyFile>(path.toLocal8Bit().toStdString()) : nullptr;
}

// Whether this system lets the test make a symbolic link (Windows does only
// where the user may).
bool symbolicLinksWork()
{
    QTemporaryDir folder;
    return folder.isValid()
        && testlib::makeSymbolicLink(folder.filePath(QStringLiteral("none")).toLocal8Bit().toStdString(),
                                     folder.filePath(QStringLiteral("link")).toLocal8Bit().toStdString());
}

// What is at the path, for comparing before and after.
QByteArray look(const QString& path)
{
    const QFileInfo info(path);
    if (info.isSymLink()) {
        const QString target = path + QStringLiteral(".target");
        return "<link to " + QFile::symLinkTarget(path).toLocal8Bit() + ">"
            + (QFileInfo::exists(target) ? fileBytes(target) : QByteArray("<nothing>"));
    }
    if (testlib::isFifo(path.toLocal8Bit().toStdString()))
        return "<fifo>";
    if (info.isDir())
        return "<folder>";
    if (!info.exists())
        return "<nothing>";
    return fileBytes(path);
}

// Whether this thread can write the file.
bool canWrite(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Append);
}

} // namespace

// Both files are read, the program's and the user's own, and the later time
// of each counts (a time further ahead than a day counts for nothing); the
// record goes to the program's file wherever it can be written, else to the
// user's. Nothing else at that path (a folder, a FIFO, a path below a
// regular file, a symbolic link) is ever opened, and none of them stops the
// check, unless neither place could take its outcome: then nothing is sent.
void TestUpdateCheck::stateFileChoice_data()
{
    QTest::addColumn<int>("program");
    QTest::addColumn<int>("user");
    QTest::addColumn<bool>("due");
    QTest::addColumn<int>("record");

    QTest::newRow("first run: a new file beside the program")
        << int(Nothing) << int(Nothing) << true << int(InProgramFolder);
    QTest::newRow("the program's file the later") << int(CheckedRecently) << int(CheckedLongAgo) << false
                                                  << int(InProgramFolder);
    QTest::newRow("the user's file the later") << int(CheckedLongAgo) << int(CheckedRecently) << false
                                               << int(InProgramFolder);
    QTest::newRow("both old: the record beside the program") << int(CheckedLongAgo) << int(CheckedLongAgo) << true
                                                             << int(InProgramFolder);
    QTest::newRow("a folder of that name") << int(FolderOfThatName) << int(Nothing) << true << int(InUserFolder);
    QTest::newRow("a FIFO of that name") << int(FifoOfThatName) << int(Nothing) << true << int(InUserFolder);
    QTest::newRow("program folder below a regular file")
        << int(BelowRegularFile) << int(Nothing) << true << int(InUserFolder);
    QTest::newRow("a FIFO, and the user's file checked recently")
        << int(FifoOfThatName) << int(CheckedRecently) << false << int(InUserFolder);
    QTest::newRow("a folder, and the user's file checked long ago")
        << int(FolderOfThatName) << int(CheckedLongAgo) << true << int(InUserFolder);
    QTest::newRow("read-only old file") << int(ReadOnlyOld) << int(Nothing) << true << int(InUserFolder);
    QTest::newRow("read-only old file, the user's checked recently")
        << int(ReadOnlyOld) << int(CheckedRecently) << false << int(InUserFolder);
    QTest::newRow("a link to someone else's file") << int(LinkToOtherFile) << int(Nothing) << true
                                                   << int(InUserFolder);
    QTest::newRow("a dangling link") << int(DanglingLink) << int(Nothing) << true << int(InUserFolder);
    QTest::newRow("a file far ahead beside the program: made anew")
        << int(FarAhead) << int(Nothing) << true << int(InProgramFolder);
    QTest::newRow("the user's file far ahead: it counts for nothing")
        << int(CheckedLongAgo) << int(FarAhead) << true << int(InProgramFolder);
    QTest::newRow("read-only file far ahead: it counts for nothing")
        << int(ReadOnlyFarAhead) << int(Nothing) << true << int(InUserFolder);
    QTest::newRow("no file works: folder, user folder below a file: nothing sent")
        << int(FolderOfThatName) << int(BelowRegularFile) << false << int(Nowhere);
    QTest::newRow("no file works: FIFO, user folder below a file: nothing sent")
        << int(FifoOfThatName) << int(BelowRegularFile) << false << int(Nowhere);
    QTest::newRow("no file works: below a file, the user's a link to someone else's file: nothing sent")
        << int(BelowRegularFile) << int(LinkToOtherFile) << false << int(Nowhere);
    QTest::newRow("no file works: below a file, the user's a dangling link: nothing sent")
        << int(BelowRegularFile) << int(DanglingLink) << false << int(Nowhere);
    QTest::newRow("no file works: read-only old file, user folder below a file: nothing sent")
        << int(ReadOnlyOld) << int(BelowRegularFile) << false << int(Nowhere);
    QTest::newRow("no file works: read-only old file, the user's a dangling link: nothing sent")
        << int(ReadOnlyOld) << int(DanglingLink) << false << int(Nowhere);
}

void TestUpdateCheck::stateFileChoice()
{
    QFETCH(int, program);
    QFETCH(int, user);
    QFETCH(bool, due);
    QFETCH(int, record);
#ifdef Q_OS_WIN
    if (program == FifoOfThatName)
        QSKIP("no FIFO at an ordinary path on Windows");
#endif
    if ((isLink(program) || isLink(user)) && !symbolicLinksWork())
        QSKIP("this system made no symbolic link (a reparse point) for the test");

    Fixture f;
    QVERIFY(f.ready());
    f.server.answer(versionPath, 200, "last: 40000 rev5");
    const QString programFolder = f.folder.filePath(QStringLiteral("program"));
    const QString programFile = programFolder + QStringLiteral("/updtChck.dat");
    QVERIFY(prepare(program, programFile, today));
    QVERIFY(prepare(user, f.userStatePath(), today));
    const QByteArray programBefore = look(programFile);
    const QByteArray userBefore = look(f.userStatePath());
    const auto readOnly = readOnlyIf(program, programFile);
    if (readOnly) {
        QVERIFY(readOnly->holds());
        QVERIFY2(!canWrite(programFile), "the read-only file could be written");
    }

    // Phase 6; false when it blocked on the FIFO (the watchdog let it go).
    const auto checkReturns = [&] {
        std::unique_ptr<FifoWatchdog> watchdog;
        if (program == FifoOfThatName)
            watchdog = std::make_unique<FifoWatchdog>(programFile.toLocal8Bit().toStdString());
        f.checker->checkForUpdate();
        return !watchdog || !watchdog->fired();
    };
    f.makePinned(today, programFolder.toStdString());
    StdoutCapture capture;
    QVERIFY2(checkReturns(), "phase 6 blocked on the FIFO");
    std::string out = capture.take();
    if (!due) {
        QTest::qWait(50);
        out += capture.take();
        QCOMPARE(out, std::string());
        QCOMPARE(f.server.requests().size(), 0);
        QCOMPARE(look(programFile), programBefore);
        QCOMPARE(look(f.userStatePath()), userBefore);
        return;
    }
    QCOMPARE(out, std::string(checkingLine()));
    QVERIFY2(waitForOutcomes(capture, out), qPrintable(shown(out)));
    QCOMPARE(f.server.requests().size(), 1);

    const QString recordFile = record == InProgramFolder ? programFile : f.userStatePath();
    if (record != Nowhere)
        QCOMPARE(floatAt(fileBytes(recordFile), 0), float(today));
    // Whatever did not take the record is as it was (a link and where it
    // points included); a file the user had not needed is never made.
    if (record != InProgramFolder)
        QCOMPARE(look(programFile), programBefore);
    if (record != InUserFolder)
        QCOMPARE(look(f.userStatePath()), userBefore);

    // The next start of the host, an hour later, finds the record.
    if (record != Nowhere) {
        f.makePinned(today + hour, programFolder.toStdString());
        QVERIFY2(checkReturns(), "phase 6 blocked on the FIFO");
        QTest::qWait(50);
        QCOMPARE(capture.take(), std::string());
        QCOMPARE(f.server.requests().size(), 1);
    }
}

// How often each state file is written, counted by its modification time:
// reading is all a phase 6 does with healthy files where nothing is due; a
// due check writes before it is asked and again with its outcome.
void TestUpdateCheck::stateFileWrites_data()
{
    QTest::addColumn<int>("program");
    QTest::addColumn<int>("user");
    QTest::addColumn<bool>("due");
    QTest::addColumn<int>("record");

    QTest::newRow("not due") << int(CheckedRecently) << int(Nothing) << false << int(Nowhere);
    QTest::newRow("not due: the user's file the later") << int(CheckedLongAgo) << int(CheckedRecently) << false
                                                        << int(Nowhere);
    QTest::newRow("due") << int(CheckedLongAgo) << int(Nothing) << true << int(InProgramFolder);
    QTest::newRow("due, an old user's file") << int(CheckedLongAgo) << int(CheckedLongAgo) << true
                                             << int(InProgramFolder);
    QTest::newRow("read-only folder with an old file") << int(ReadOnlyOld) << int(Nothing) << true
                                                       << int(InUserFolder);
}

void TestUpdateCheck::stateFileWrites()
{
    QFETCH(int, program);
    QFETCH(int, user);
    QFETCH(bool, due);
    QFETCH(int, record);

    Fixture f;
    QVERIFY(f.ready());
    f.server.answer(versionPath, 200, "last: 40000 rev5");
    const QString programFolder = f.folder.filePath(QStringLiteral("program"));
    const QString programFile = programFolder + QStringLiteral("/updtChck.dat");
    QVERIFY(prepare(program, programFile, today));
    QVERIFY(prepare(user, f.userStatePath(), today));
    const auto readOnly = readOnlyIf(program, programFile);
    if (readOnly) {
        QVERIFY(readOnly->holds());
        QVERIFY2(!canWrite(programFile), "the read-only file could be written");
    }
    // Writes to each file since the last look: the program's, the user's.
    const auto writes = [&] {
        return QPair<int, int>(writesSinceMarked(programFile), writesSinceMarked(f.userStatePath()));
    };
    const QPair<int, int> none(0, 0);
    const QPair<int, int> recorded(record == InProgramFolder ? 1 : 0, record == InUserFolder ? 1 : 0);
    StdoutCapture capture;

    // Two starts of the host, an hour apart, each with a checker of its own.
    for (const quint32 start : {today, today + hour}) {
        f.makePinned(start, programFolder.toStdString());
        f.checker->checkForUpdate();
        const bool sends = due && start == today;
        // A due check is recorded before it is asked, where its outcome
        // will be.
        QCOMPARE(writes(), sends ? recorded : none);
        QTest::qWait(50);
        std::string out = capture.take();
        if (sends) {
            QVERIFY2(waitForOutcomes(capture, out), qPrintable(shown(out)));
            QCOMPARE(writes(), recorded);
        } else {
            QCOMPARE(out, std::string());
        }
        f.checker->checkForUpdate();
        QTest::qWait(20);
        QCOMPARE(capture.take(), std::string());
        f.checker.reset();
        QCOMPARE(writes(), none);
        QCOMPARE(f.server.requests().size(), due ? 1 : 0);
    }
    if (record != Nowhere)
        QCOMPARE(floatAt(fileBytes(record == InProgramFolder ? programFile : f.userStatePath()), 0), float(today));
    // A user's file is made only to take a record.
    if (user == Nothing && record != InUserFolder)
        QVERIFY(!QFileInfo::exists(f.userStatePath()));
}

// Every phase 6 sets the process's logging rules to the one rule, due or
// not, in place of the rules the host set before it.
enum Moment { NothingDue, Due, RequestOutstanding };

void TestUpdateCheck::filterRuleAtEveryCheck_data()
{
    QTest::addColumn<int>("moment");
    QTest::newRow("nothing due") << int(NothingDue);
    QTest::newRow("a check due") << int(Due);
    QTest::newRow("a request outstanding") << int(RequestOutstanding);
}

void TestUpdateCheck::filterRuleAtEveryCheck()
{
    QFETCH(int, moment);
    Fixture f;
    QVERIFY(f.ready());
    f.server.neverAnswer(versionPath);
    if (moment == NothingDue)
        QVERIFY(prepare(CheckedRecently, f.statePath(), today));
    f.makePinned(today);
    StdoutCapture capture;
    if (moment == RequestOutstanding) {
        f.checker->checkForUpdate();
        QCOMPARE(capture.take(), std::string(checkingLine()));
    }

    QLoggingCategory::setFilterRules(QStringLiteral("host.category.debug=false\nqt.network.ssl.warning=true"));
    QLoggingCategory hostCategory("host.category");
    QVERIFY(!hostCategory.isDebugEnabled());
    QVERIFY(QLoggingCategory("qt.network.ssl").isWarningEnabled());
    f.checker->checkForUpdate();
    QCOMPARE(capture.take(), std::string(moment == Due ? checkingLine() : ""));
    QVERIFY2(hostCategory.isDebugEnabled(), "the host's rule is still in force");
    QVERIFY(!QLoggingCategory("qt.network.ssl").isWarningEnabled());
    // Its outcome, if any, into the capture.
    f.checker.reset();
    capture.take();
}

// A check made in this run counts, whatever becomes of the files: the next
// phase 6 of the same day sends nothing, and a day later the check is due
// again, whether or not any file could keep the record. (A place that none
// could take it at phase 6 sends nothing at all: see noPlaceForTheOutcome.)
enum Change { FileRemoved, FileZeroed, FileBecomesFolder, NoFileTakesIt, FileWorksAgain };

void TestUpdateCheck::secondCheckOfTheDay_data()
{
    QTest::addColumn<int>("change");
    QTest::addColumn<bool>("checkedNextDay");
    QTest::newRow("the state file is removed") << int(FileRemoved) << true;
    QTest::newRow("the state file is reset to zeros") << int(FileZeroed) << true;
    QTest::newRow("the state file is replaced by a folder") << int(FileBecomesFolder) << true;
    QTest::newRow("no file takes the outcome, nor can the next day") << int(NoFileTakesIt) << false;
    QTest::newRow("no file takes the outcome, then the program's works again") << int(FileWorksAgain) << true;
}

void TestUpdateCheck::secondCheckOfTheDay()
{
    QFETCH(int, change);
    QFETCH(bool, checkedNextDay);
    Fixture f;
    QVERIFY(f.ready());
    f.server.answer(versionPath, 200, "last: 40000 rev5");
    f.makePinned(today);
    StdoutCapture capture;
    f.checker->checkForUpdate();
    // Both places taken away while the request is out: the outcome finds
    // none.
    if (change == NoFileTakesIt || change == FileWorksAgain) {
        QVERIFY(QFile::remove(f.statePath()) && QDir().mkpath(f.statePath()));
        QVERIFY(prepare(BelowRegularFile, f.userStatePath(), today));
    }
    std::string out;
    QVERIFY2(waitForOutcomes(capture, out), qPrintable(shown(out)));
    QCOMPARE(f.server.requests().size(), 1);

    switch (change) {
    case FileRemoved: QVERIFY(QFile::remove(f.statePath())); break;
    case FileZeroed: QVERIFY(writeFile(f.statePath(), QByteArray(8, '\0'))); break;
    case FileBecomesFolder: QVERIFY(QFile::remove(f.statePath()) && QDir().mkpath(f.statePath())); break;
    case NoFileTakesIt: break;
    case FileWorksAgain: QVERIFY(QDir(f.statePath()).removeRecursively()); break;
    }
    f.seconds = today + hour;
    f.checker->checkForUpdate();
    QTest::qWait(50);
    QCOMPARE(capture.take(), std::string());
    QCOMPARE(f.server.requests().size(), 1);
    // A file that works again is made anew at once.
    if (change == FileRemoved || change == FileWorksAgain)
        QCOMPARE(f.stateBytes(), QByteArray(8, '\0'));

    f.seconds = today + day + 128;
    out.clear();
    f.checker->checkForUpdate();
    if (checkedNextDay) {
        QVERIFY2(waitForOutcomes(capture, out), qPrintable(shown(out)));
        QVERIFY2(out == checkingLine() + upToDateText() + "\n", qPrintable(shown(out)));
    } else {
        QTest::qWait(50);
        QCOMPARE(capture.take(), std::string());
    }
    QCOMPARE(f.server.requests().size(), checkedNextDay ? 2 : 1);
}

// Where neither the program's folder nor the user's could take a check's
// outcome, phase 6 sends nothing and prints nothing, for the rest of the
// run even once a place works again: the check would otherwise be made at
// every start of the host, and its notification handed over each time. The
// next start finds the place and checks.
void TestUpdateCheck::noPlaceForTheOutcome()
{
    Fixture f;
    QVERIFY(f.ready());
    f.server.answer(versionPath, 200, workedNewer);
    QVERIFY(QDir().mkpath(f.statePath()));
    QVERIFY(prepare(BelowRegularFile, f.userStatePath(), today));
    f.makePinned(today);
    StdoutCapture capture;
    f.checker->checkForUpdate();
    QTest::qWait(50);
    QCOMPARE(capture.take(), std::string());
    QCOMPARE(f.server.requests().size(), 0);
    QCOMPARE(f.checker->takePendingMessage(), std::string());
    QCOMPARE(look(f.statePath()), QByteArray("<folder>"));

    // The program's place works again, a day later in the same run.
    QVERIFY(QDir(f.statePath()).removeRecursively());
    f.seconds = today + day + 128;
    f.checker->checkForUpdate();
    QTest::qWait(50);
    QCOMPARE(capture.take(), std::string());
    QCOMPARE(f.server.requests().size(), 0);

    // The next start of the host.
    f.makePinned(today + day + 256);
    f.checker->checkForUpdate();
    std::string out;
    QVERIFY2(waitForOutcomes(capture, out), qPrintable(shown(out)));
    QCOMPARE(f.server.requests().size(), 1);
    QCOMPARE(f.checker->takePendingMessage(), newerText(site, "4.1.0", "Faster dynamics\nNew scene browser"));
}

// Where the outcomes find no file to keep them, the week of notifications
// is kept in memory: one notification reaches the host, the next only after
// the week. Each phase 6 finds a place; each outcome finds none. The same
// for checkers that share the run's record, as the host makes one at every
// phase 4.
void TestUpdateCheck::notificationWindowWithoutStateFile_data()
{
    QTest::addColumn<bool>("checkerEachTime");
    QTest::newRow("one checker") << false;
    QTest::newRow("a checker for each phase 6, sharing the run's record") << true;
}

void TestUpdateCheck::notificationWindowWithoutStateFile()
{
    QFETCH(bool, checkerEachTime);
    Fixture f;
    QVERIFY(f.ready());
    f.server.answer(versionPath, 200, workedNewer);
    QVERIFY(prepare(BelowRegularFile, f.userStatePath(), today));
    f.makePinned(today);
    const auto record = std::make_shared<lic::CheckRecord>();
    const std::string newer = newerText(site, "4.1.0", "Faster dynamics\nNew scene browser");
    StdoutCapture capture;

    struct Step {
        quint32 seconds;
        bool sends;
        bool handed;
    };
    const Step steps[] = {
        {today, true, true},
        {today + hour, false, false},
        {today + 2 * day, true, false},
        {today + 8 * day, true, true},
    };
    int requests = 0;
    for (const Step& step : steps) {
        QVERIFY(QDir(f.statePath()).removeRecursively() || QFile::remove(f.statePath()) || !QFileInfo::exists(f.statePath()));
        f.seconds = step.seconds;
        std::string out;
        if (checkerEachTime) {
            f.checker = std::make_unique<CUpdateCheck>(77, machineText, 1, 40000, 5,
                                                       f.server.url(versionPath).toStdString(),
                                                       f.folder.path().toStdString(), f.pinnedClock(),
                                                       f.userDataFolder().toLocal8Bit().toStdString(), record);
        }
        f.checker->checkForUpdate();
        QVERIFY(QFile::remove(f.statePath()) && QDir().mkpath(f.statePath()));
        if (step.sends) {
            ++requests;
            QVERIFY2(waitForOutcomes(capture, out), qPrintable(shown(out)));
            QVERIFY2(out == checkingLine() + newer + "\n", qPrintable(shown(out)));
        } else {
            QTest::qWait(50);
            QCOMPARE(capture.take(), std::string());
        }
        QCOMPARE(f.server.requests().size(), requests);
        QCOMPARE(f.checker->takePendingMessage(), step.handed ? newer : std::string());
    }
    QCOMPARE(look(f.statePath()), QByteArray("<folder>"));
}

// Where the program's file says due, the user's is read and the later of
// each time counts, the window's start too: a window the user's file opened
// a day ago is still open, whatever the program's file says.
void TestUpdateCheck::windowStartFromTheUsersFile()
{
    Fixture f;
    QVERIFY(f.ready());
    f.server.answer(versionPath, 200, workedNewer);
    QVERIFY(writeFile(f.statePath(), times(float(today - 2 * day), float(today - 8 * day))));
    QVERIFY(prepare(Nothing, f.userStatePath(), today));
    QVERIFY(writeFile(f.userStatePath(), times(float(today - 2 * day), float(today - day))));
    f.makePinned(today);
    StdoutCapture capture;
    f.checker->checkForUpdate();
    std::string out;
    QVERIFY2(waitForOutcomes(capture, out), qPrintable(shown(out)));
    const std::string newer = newerText(site, "4.1.0", "Faster dynamics\nNew scene browser");
    QVERIFY2(out == checkingLine() + newer + "\n", qPrintable(shown(out)));
    QCOMPARE(f.checker->takePendingMessage(), std::string());
    QCOMPARE(f.stateBytes(), times(float(today), float(today - day)));
}

// Where the user's file lands, from the environment's own bytes, whoever
// runs the test: XDG_DATA_HOME where it is absolute, else HOME's
// .local/share where HOME is absolute, else nowhere (nothing is then sent,
// as no file could keep the outcome). The program's folder cannot take the
// file here. "@" stands for a folder of the test's; a relative value counts
// from its "cwd" folder, which the test makes the working directory.
void TestUpdateCheck::userFolderFromEnvironment_data()
{
    QTest::addColumn<QByteArray>("xdgDataHome");
    QTest::addColumn<QByteArray>("home");
    QTest::addColumn<QByteArray>("lands"); // empty: nowhere

    const QByteArray unset = "<unset>";
    const QByteArray inData = "@/data/Quellvantor/updtChck.dat";
    const QByteArray inHome = "@/home/.local/share/Quellvantor/updtChck.dat";
    QTest::newRow("XDG_DATA_HOME absolute") << QByteArray("@/data") << QByteArray("@/home") << inData;
    QTest::newRow("XDG_DATA_HOME absolute, HOME unset") << QByteArray("@/data") << unset << inData;
    QTest::newRow("XDG_DATA_HOME unset") << unset << QByteArray("@/home") << inHome;
    QTest::newRow("XDG_DATA_HOME empty") << QByteArray("") << QByteArray("@/home") << inHome;
    QTest::newRow("XDG_DATA_HOME relative, ignored") << QByteArray("data") << QByteArray("@/home") << inHome;
    QTest::newRow("HOME with a trailing separator")
        << unset << QByteArray("@/home/") << QByteArray("@/home//.local/share/Quellvantor/updtChck.dat");
    QTest::newRow("HOME not UTF-8") << unset << QByteArray("@/caf\xE9")
                                    << QByteArray("@/caf\xE9/.local/share/Quellvantor/updtChck.dat");
    QTest::newRow("XDG_DATA_HOME not UTF-8") << QByteArray("@/d\xE9j\xE0") << QByteArray("@/home")
                                             << QByteArray("@/d\xE9j\xE0/Quellvantor/updtChck.dat");
    QTest::newRow("both unset: none") << unset << unset << QByteArray();
    QTest::newRow("HOME empty: none") << unset << QByteArray("") << QByteArray();
    QTest::newRow("HOME relative: none") << unset << QByteArray("home") << QByteArray();
    QTest::newRow("XDG_DATA_HOME relative, HOME unset: none") << QByteArray("data") << unset << QByteArray();
}

void TestUpdateCheck::userFolderFromEnvironment()
{
    QFETCH(QByteArray, xdgDataHome);
    QFETCH(QByteArray, home);
    QFETCH(QByteArray, lands);
#ifdef Q_OS_WIN
    QSKIP("Windows names the user's folder itself (%LOCALAPPDATA%)");
#endif
    Fixture f;
    QVERIFY(f.ready());
    f.server.answer(versionPath, 200, "last: 40000 rev5");
    const QByteArray base = QDir(f.folder.path()).canonicalPath().toLocal8Bit();
    const auto resolved = [&](QByteArray value) { return value.replace('@', base); };
    const QString programFolder = f.folder.filePath(QStringLiteral("program"));
    QVERIFY(QDir().mkpath(programFolder + QStringLiteral("/updtChck.dat")));
    QVERIFY(QDir().mkpath(f.folder.filePath(QStringLiteral("cwd"))));
    // Only where no file has been: a test must not remove what is not its own.
    const QString atTheRoot = QStringLiteral("/.local/share/Quellvantor/updtChck.dat");
    const bool rootFileBefore = QFileInfo::exists(atTheRoot);

    const QByteArray savedXdg = qgetenv("XDG_DATA_HOME");
    const QByteArray savedHome = qgetenv("HOME");
    const auto set = [](const char* name, const QByteArray& value) {
        return value == "<unset>" ? qunsetenv(name) : qputenv(name, value);
    };
    QVERIFY(set("XDG_DATA_HOME", resolved(xdgDataHome)));
    QVERIFY(set("HOME", resolved(home)));
    StdoutCapture capture;
    std::string out;
    {
        WorkingDirectoryGuard guard(f.folder.filePath(QStringLiteral("cwd")).toLocal8Bit().toStdString());
        QVERIFY(guard.entered());
        CUpdateCheck checker(77, machineText, 1, 40000, 5, f.server.url(versionPath).toStdString(),
                             programFolder.toLocal8Bit().toStdString(), [] { return today; });
        checker.checkForUpdate();
        if (!lands.isEmpty())
            waitForOutcomes(capture, out);
        QTest::qWait(50);
        out += capture.take();
    }
    qputenv("XDG_DATA_HOME", savedXdg);
    qputenv("HOME", savedHome);

    QCOMPARE(f.server.requests().size(), lands.isEmpty() ? 0 : 1);
    QVERIFY2(out == (lands.isEmpty() ? std::string() : checkingLine() + upToDateText() + "\n"), qPrintable(shown(out)));
    if (!rootFileBefore)
        QVERIFY2(!QFileInfo::exists(atTheRoot), "a user's file was made at the root");
    float check = 0.0f;
    float notification = 0.0f;
    const bool landed = !lands.isEmpty() && lic::readStateFile(resolved(lands).toStdString(), check, notification);
    const int files = testlib::filesNamed(base.toStdString(), lic::stateFileName);
    // Qt cannot name what is no text in the locale's encoding.
    QVERIFY(testlib::removeTree(base.toStdString()));
    QCOMPARE(files, lands.isEmpty() ? 0 : 1);
    if (!lands.isEmpty()) {
        QVERIFY2(landed, resolved(lands).constData());
        QCOMPARE(check, float(today));
    }
}

// The schedule compares in single precision, the current time rounded to
// the nearest float first: pinned at the boundary, where a check in double
// precision (or on the whole seconds) would differ.
void TestUpdateCheck::dueAtTheBoundary_data()
{
    QTest::addColumn<float>("lastCheck");
    QTest::addColumn<quint32>("seconds");
    QTest::addColumn<bool>("due");

    const float last = float(today);
    QCOMPARE(double(last), double(today));
    QTest::newRow("exactly a day") << last << today + day << false;
    QTest::newRow("one float step above a day") << last << today + day + 128 << true;
    QTest::newRow("one second above a day rounds down to it") << last << today + day + 1 << false;
    QTest::newRow("63 seconds above a day still round down") << last << today + day + 63 << false;
    QTest::newRow("halfway rounds to the even step above") << last << today + day + 64 << true;
    QTest::newRow("65 seconds above a day round up") << last << today + day + 65 << true;
    QTest::newRow("a second short of a day rounds up to it") << last << today + day - 1 << false;
    // Past 2^31 the step is 256 s: the sum itself rounds up in single
    // precision, to the clock's own float value.
    const float late = 2147450880.0f;
    QCOMPARE(double(late + 86400.0f), 2147537408.0);
    QTest::newRow("the sum rounds up past 2^31") << late << quint32(2147537408u) << false;
    QTest::newRow("one step above the rounded sum") << late << quint32(2147537408u + 256) << true;
}

void TestUpdateCheck::dueAtTheBoundary()
{
    QFETCH(float, lastCheck);
    QFETCH(quint32, seconds);
    QFETCH(bool, due);
    Fixture f;
    QVERIFY(f.ready());
    f.server.answer(versionPath, 200, "last: 40000 rev5");
    QVERIFY(writeFile(f.statePath(), times(lastCheck, lastCheck)));
    f.makePinned(seconds);
    StdoutCapture capture;
    f.checker->checkForUpdate();
    std::string out = capture.take();
    if (due) {
        QCOMPARE(out, std::string(checkingLine()));
        QVERIFY2(waitForOutcomes(capture, out), qPrintable(shown(out)));
        QCOMPARE(f.stateBytes(), times(float(seconds), lastCheck));
    } else {
        QTest::qWait(20);
        QCOMPARE(out + capture.take(), std::string());
        QCOMPARE(f.stateBytes(), times(lastCheck, lastCheck));
    }
    QCOMPARE(f.server.requests().size(), due ? 1 : 0);
}

// A check after a handled one runs on its own timer: the earlier request's
// timer must not cut the new one short.
void TestUpdateCheck::laterRequestKeepsItsOwnTimeout()
{
    Fixture f;
    QVERIFY(f.ready());
    f.server.answer(versionPath, 200, "last: 40000 rev5");
    f.makePinned(today);
    StdoutCapture capture;
    f.checker->checkForUpdate();
    std::string out;
    QVERIFY(waitForOutcomes(capture, out));

    QTest::qWait(500);
    f.seconds = today + 2 * day;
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

// A reply cut for its size, then two days later in the same run a good one:
// the second is read for what it is.
void TestUpdateCheck::goodReplyAfterCutOne()
{
    Fixture f;
    QVERIFY(f.ready());
    f.server.headOnly(versionPath, "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: "
                                       + QByteArray::number(mebibyte + 1) + "\r\n\r\n");
    f.makePinned(today);
    StdoutCapture capture;
    f.checker->checkForUpdate();
    std::string out;
    QVERIFY2(waitForOutcomes(capture, out), qPrintable(shown(out)));
    QVERIFY2(out == checkingLine() + failedText(site) + "\n", qPrintable(shown(out)));

    f.seconds = today + 2 * day;
    f.server.answer(versionPath, 200, workedNewer);
    out.clear();
    f.checker->checkForUpdate();
    QVERIFY2(waitForOutcomes(capture, out), qPrintable(shown(out)));
    const std::string newer = newerText(site, "4.1.0", "Faster dynamics\nNew scene browser");
    QVERIFY2(out == checkingLine() + newer + "\n", qPrintable(shown(out)));
    QCOMPARE(f.server.requests().size(), 2);
}

// A version file in 150 000 chunks of one byte each: Qt hands each over as
// a piece of its own, and the checker takes them as they come, so nothing
// holds the main thread and the deadline stays in force. The newer version
// comes before the deadline, or where Qt itself cannot bring the reply in
// time the failed text at the deadline; never the newer version after it.
// Qt reads each chunk's framing a byte at a time from its socket: about a
// second natively, two and more under the sanitizers, a millisecond a chunk
// under Wine.
void TestUpdateCheck::oneByteChunks()
{
    const QByteArray file = versionFileOfSize(150000);
    QByteArray reply = "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nTransfer-Encoding: chunked\r\n"
                       "Connection: close\r\n\r\n";
    reply.reserve(reply.size() + 6 * file.size() + 5);
    for (const char byte : file)
        reply += QByteArray("1\r\n") + byte + "\r\n";
    reply += "0\r\n\r\n";
    Fixture f;
    QVERIFY(f.ready());
    f.server.raw(versionPath, reply);
    f.make();
    StdoutCapture capture;
    QElapsedTimer clock;
    clock.start();
    f.checker->checkForUpdate();
    std::string out;
    QVERIFY2(waitForOutcomes(capture, out), qPrintable(shown(out)));
    const qint64 outcomeMs = clock.elapsed();
    const std::string newer = checkingLine() + newerText(site, "4.1.0", "A") + "\n";
    const std::string failed = checkingLine() + failedText(site) + "\n";
    QVERIFY2(out == newer || out == failed, qPrintable(shown(out)));
    // The outcome is looked for every 5 ms; a reply finished just before the
    // deadline may be handled just after it.
    if (out == newer)
        QVERIFY2(outcomeMs < 2250, qPrintable(QStringLiteral("the newer version came after %1 ms").arg(outcomeMs)));
}

// A server that ends its side of the connection after a complete reply and
// holds the socket open a while (on a thread of its own, so it holds while
// this thread is measured): the outcome comes at once, and neither the
// release of the network objects after it nor phase 5 holds the host's
// main thread.
void TestUpdateCheck::halfClosedAfterFullReply_data()
{
    QTest::addColumn<QByteArray>("connection");
    QTest::newRow("kept alive") << QByteArray();
    QTest::newRow("the server says close") << QByteArray("Connection: close\r\n");
}

void TestUpdateCheck::halfClosedAfterFullReply()
{
    QFETCH(QByteArray, connection);
    const QByteArray body = "last: 40100 rev2\nchange A";
    const QByteArray reply = "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: "
        + QByteArray::number(body.size()) + "\r\n" + connection + "\r\n" + body;
    ServerThread serverThread([reply](HttpTestServer& server) { server.halfClose(versionPath, reply, 3000); });
    const quint16 port = serverThread.start();
    QVERIFY(port != 0);
    Fixture f;
    QVERIFY(f.folder.isValid());
    f.make("http://127.0.0.1:" + QByteArray::number(port) + versionPath);
    StdoutCapture capture;
    MainThreadGaps gaps;
    f.checker->checkForUpdate();
    std::string out;
    QVERIFY2(waitForOutcomes(capture, out), qPrintable(shown(out)));
    // The released objects go, then the checker itself.
    QTest::qWait(200);
    f.checker.reset();
    QTest::qWait(50);
    out += capture.take();
    QVERIFY2(out == checkingLine() + newerText(site, "4.1.0", "A") + "\n", qPrintable(shown(out)));
    QVERIFY2(gaps.longestMs() < 1000,
             qPrintable(QStringLiteral("the main thread stood still for %1 ms").arg(gaps.longestMs())));
}

LIC_UPDATE_TEST_MAIN(TestUpdateCheck)
#include "tst_update_check.moc"

// The request as the reference publishes it for one machine, header by
// header: the query function gives its target, and the lines Qt sends for
// it are those of the example, in its order (the host and the locale's
// language are this test's).
void TestUpdateCheck::requestAsPublished()
{
    const std::string published = "/lastQuellvantorVersion.txt?a=2772211862&b=1&c=40000&d=5&e=0&f=0&g=0"
                                  "&h=6f1a32f89c404e409ce6de4adef3a577&info=anonymizedData";
    const lic::RequestValues example{2772211862u, "6f1a32f89c404e409ce6de4adef3a577", 1, 40000, 5};
    QCOMPARE(lic::updateRequestUrl("http://www.quellvantor-robotics.example/lastQuellvantorVersion.txt", example),
             "http://www.quellvantor-robotics.example" + published);

    Fixture f;
    QVERIFY(f.ready());
    f.server.answer(versionPath, 200, "last: 40000 rev5");
    CUpdateCheck checker(example.identityHash, example.machineText, example.variant, example.hostVersion,
                         example.hostRevision, f.server.url(versionPath).toStdString(), f.folder.path().toStdString(),
                         VClock::currentSeconds, f.userDataFolder().toLocal8Bit().toStdString());
    StdoutCapture capture;
    checker.checkForUpdate();
    std::string out;
    QVERIFY2(waitForOutcomes(capture, out), qPrintable(shown(out)));
    QVERIFY2(out == checkingLine() + upToDateText() + "\n", qPrintable(shown(out)));
    const QByteArrayList expected = {"GET " + QByteArray::fromStdString(published) + " HTTP/1.1",
                                     "Host: 127.0.0.1:" + QByteArray::number(f.server.port()),
                                     "Accept-Encoding: identity",
                                     "Connection: Keep-Alive",
                                     "Accept-Language: " + acceptLanguage(),
                                     "User-Agent: Mozilla/5.0"};
    QCOMPARE(f.server.requestHeads().size(), 1);
    const QByteArrayList sent = f.server.requestHeads().at(0);
    for (int line = 0; line < std::max(sent.size(), expected.size()); ++line)
        QCOMPARE(sent.value(line), expected.value(line));
}

// A redirect to another server (another port of loopback, so another
// origin) is followed, and the file there counts.
void TestUpdateCheck::redirectToAnotherServer()
{
    Fixture f;
    QVERIFY(f.ready());
    HttpTestServer other;
    QVERIFY(other.listen());
    other.answer("/moved/version.txt", 200, workedNewer);
    f.server.redirect(versionPath, other.url("/moved/version.txt"));
    f.make();
    StdoutCapture capture;
    f.checker->checkForUpdate();
    std::string out;
    QVERIFY2(waitForOutcomes(capture, out), qPrintable(shown(out)));
    const std::string newer = newerText(site, "4.1.0", "Faster dynamics\nNew scene browser");
    QVERIFY2(out == checkingLine() + newer + "\n", qPrintable(shown(out)));
    QCOMPARE(f.checker->takePendingMessage(), newer);
    QCOMPARE(f.server.requests().size(), 1);
    QCOMPARE(other.requests(), QList<QByteArray>{"/moved/version.txt"});
}

// An https check that cannot be made (its pin holds no certificate) fails
// through the event loop like every outcome, or at phase 5 where the loop
// never turned before it, and counts as the day's check: a day later in the
// same run it is made again.
void TestUpdateCheck::checkThatCannotBeMade_data()
{
    QTest::addColumn<bool>("loopRuns");
    QTest::newRow("the event loop runs") << true;
    QTest::newRow("phase 5 before the loop turned") << false;
}

void TestUpdateCheck::checkThatCannotBeMade()
{
    QFETCH(bool, loopRuns);
    Fixture f;
    QVERIFY(f.folder.isValid());
    f.seconds = today;
    f.make("https://127.0.0.1:" + QByteArray::number(closedPort()) + versionPath, 77, 40000, 5, std::string(),
           f.pinnedClock());
    f.checker->trustOnly("no certificate in this text\n");
    StdoutCapture capture;
    f.checker->checkForUpdate();
    QCOMPARE(capture.take(), std::string(checkingLine()));
    const std::string failed = checkingLine() + failedText(site) + "\n";
    if (!loopRuns) {
        f.checker.reset();
        const std::string out = checkingLine() + capture.take();
        QVERIFY2(out == failed, qPrintable(shown(out)));
        QCOMPARE(f.stateBytes(), times(float(today), float(today)));
        return;
    }
    std::string out = checkingLine();
    QVERIFY2(waitForOutcomes(capture, out), qPrintable(shown(out)));
    QVERIFY2(out == failed, qPrintable(shown(out)));
    QCOMPARE(f.stateBytes(), times(float(today), float(today)));

    f.seconds = today + hour;
    f.checker->checkForUpdate();
    QTest::qWait(20);
    QCOMPARE(capture.take(), std::string());

    f.seconds = today + day + 128;
    out.clear();
    f.checker->checkForUpdate();
    QVERIFY2(waitForOutcomes(capture, out), qPrintable(shown(out)));
    QVERIFY2(out == failed, qPrintable(shown(out)));
}

// The main thread held past the deadline while the reply arrives: the
// host's own timers, due before the deadline, hold it from 1.0 s to 2.9 s,
// and the server's body comes at 2.4 s, its finish then waiting in the
// queue when the deadline fires right after them. The reply came in time
// and is handled as it came.
void TestUpdateCheck::replyArrivedWhileMainThreadHeld()
{
    ServerThread serverThread([](HttpTestServer& server) {
        const QByteArray body = workedNewer;
        server.answerLater(versionPath,
                           "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: "
                               + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n",
                           body, 2400);
    });
    const quint16 port = serverThread.start();
    QVERIFY(port != 0);
    Fixture f;
    QVERIFY(f.folder.isValid());
    f.make("http://127.0.0.1:" + QByteArray::number(port) + versionPath);
    StdoutCapture capture;
    QTimer::singleShot(1000, Qt::PreciseTimer, [] { QThread::msleep(1100); });
    QTimer::singleShot(1500, Qt::PreciseTimer, [] { QThread::msleep(800); });
    f.checker->checkForUpdate();
    std::string out;
    QVERIFY2(waitForOutcomes(capture, out), qPrintable(shown(out)));
    const std::string newer = newerText(site, "4.1.0", "Faster dynamics\nNew scene browser");
    QVERIFY2(out == checkingLine() + newer + "\n", qPrintable(shown(out)));
}
