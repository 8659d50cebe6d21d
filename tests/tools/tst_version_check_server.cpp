// The maker's checker asking a server through the plug-in's own checker:
// against a loopback server of the test's own, each way a host's check can
// fail comes with its reason, and a good reply with its body; the plug-in's
// lines are collected, not printed. Also the order in which the reasons are
// told apart, as a table.
#include "check_failure.h"
#include "http_test_server.h"
#include "server_check.h"
#include "update_test_support.h"
#include "version_check.h"

#include <QNetworkReply>
#include <QtTest>

using namespace updatetest;
using lic::CheckFailure;

namespace {

// Goes only into the expected texts. The requests themselves go to loopback URLs, so this address
// is never asked here.
const std::string site = LIC_WEBSITE_ADDRESS;
const QByteArray versionPath = "/lastQuellvantorVersion.txt";
// A version of 40100 is 4 x 10000 + 1 x 100 + 0, so 4.1.0. A host of 40000 is older and is
// expected to print the two change lines. The rev1 entry stays out of that text, although the
// host's revision 5 differs from the file's 2.
const char workedNewer[] = "last: 40100 rev2\nchange Faster dynamics\nchange New scene browser\nrev1 Fixed a crash";

// The rows carry these as int, since a test column needs a type that Qt's meta-type system knows
// and int needs no declaration. The three enums are unscoped and share one namespace, so no
// enumerator name may occur twice among them.
enum Server { Answer, Raw, NeverAnswer, HeadOnly, RedirectLoop, Refused };

// What a request came to, and what its handshake found, by name.
enum Facts { Good, CutCancel, TimedCancel, TimedBeforeReply, NeverMade, Cancel, RefusedRedirect, TooMany, Insecure,
             Status404, ConnectionRefused, RedirectLeft, Short };
// NameAndIssuer stands for a handshake with two findings at once, to show which of them is
// reported.
enum Tls { NoFinding, PinRefused, NameAndIssuer, Issuer };

} // namespace

// Lets the enum travel through QTest::addColumn and QFETCH, which store values in a QVariant. The
// macro has to stand outside every namespace and before the first use of the type as a column.
Q_DECLARE_METATYPE(lic::CheckFailure)

class TestVersionCheckServer : public QObject
{
    Q_OBJECT

private slots:
    // QtTest pairs a slot with the _data slot of the same name and runs it once per row. Each
    // QFETCH must name a column of its _data slot, with the same type.
    void replies_data();
    void replies();
    void reports_data();
    void reports();
    void failureOrder_data();
    void failureOrder();
};

void TestVersionCheckServer::replies_data()
{
    QTest::addColumn<int>("server");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("bytes"); // the body, or the whole reply for Raw and HeadOnly
    QTest::addColumn<CheckFailure>("failure");
    QTest::addColumn<QByteArray>("reason"); // what the report says of it

    const QByteArray file = workedNewer;
    QTest::newRow("a version file") << int(Answer) << 200 << file << CheckFailure::none << QByteArray();
    // The body is the same good file as in the row above, so the status alone must make the check
    // fail.
    QTest::newRow("HTTP 404") << int(Answer) << 404 << file << CheckFailure::status
                              << QByteArray("the server answered HTTP 404 Not Found, and a host takes only a reply of"
                                            " success");
    QTest::newRow("a server that never answers")
        << int(NeverAnswer) << 0 << QByteArray() << CheckFailure::time
        << QByteArray("no whole reply came within 2 s, the plug-in's deadline (0 bytes of a body had come)");
    // The chunk size is hexadecimal: 10 is 16 bytes, exactly "last: 40100 rev2". The zero chunk
    // then ends the body properly, so only the comparison with the announced 100 shows that
    // something is missing.
    QTest::newRow("chunks that end before the announced length")
        << int(Raw) << 0
        << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 100\r\nTransfer-Encoding: chunked\r\n\r\n"
                      "10\r\nlast: 40100 rev2\r\n0\r\n\r\n")
        << CheckFailure::length
        << QByteArray("the body came short of the length its headers announce: 16 of 100 bytes");
    // The lengths 10 and 84 contradict each other, and the reply must be refused for that,
    // whichever of them a client would go by.
    QTest::newRow("two lengths")
        << int(Raw) << 0
        << "HTTP/1.1 200 OK\r\nContent-Length: 10\r\nContent-Length: 84\r\nConnection: close\r\n\r\n" + file
        << CheckFailure::length
        << QByteArray("the reply's headers announce two different lengths (Content-Length), so a host takes none");
    // No body follows the headers. The failure must therefore come from the announced 2000000
    // alone, and before the deadline, as the time check in replies() demands.
    QTest::newRow("a length past 1 MiB announced")
        << int(HeadOnly) << 0 << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 2000000\r\n\r\n")
        << CheckFailure::size
        << QByteArray("the reply is longer than 1 MiB (1048576 bytes), the most a version file can be: its headers"
                      " announce 2000000 bytes");
    // The file with its line feed is 84 bytes, and 1048576 more make the 1048660 in the reason.
    // The body starts as a valid version file, so its size is the only thing against it.
    QTest::newRow("a body past 1 MiB") << int(Answer) << 200 << file + "\n" + QByteArray(1024 * 1024, 'x')
                                       << CheckFailure::size
                                       << QByteArray("the reply is longer than 1 MiB (1048576 bytes), the most a"
                                                     " version file can be: its headers announce 1048660 bytes");
    // The reason is given only up to its bracket; replies() compares no more bytes than a row
    // holds.
    QTest::newRow("a redirect loop") << int(RedirectLoop) << 0 << QByteArray() << CheckFailure::redirect
                                     << QByteArray("a redirect was not followed (");
    QTest::newRow("connection refused") << int(Refused) << 0 << QByteArray() << CheckFailure::network
                                        << QByteArray("the request failed (Connection refused)");
}

void TestVersionCheckServer::replies()
{
    QFETCH(int, server);
    QFETCH(int, status);
    QFETCH(QByteArray, bytes);
    QFETCH(CheckFailure, failure);
    QFETCH(QByteArray, reason);

    HttpTestServer http;
    QVERIFY(http.listen());
    QByteArray url = http.url(versionPath);
    // Each case sets up the loopback server for its row, except Refused, which replaces the URL
    // with one on another port and leaves this server without a request.
    switch (server) {
    case Answer: http.answer(versionPath, status, bytes); break;
    case Raw: http.raw(versionPath, bytes); break;
    case NeverAnswer: http.neverAnswer(versionPath); break;
    case HeadOnly: http.headOnly(versionPath, bytes); break;
    case RedirectLoop: http.redirect(versionPath, versionPath); break;
    case Refused: url = "http://127.0.0.1:" + QByteArray::number(closedPort()) + versionPath; break;
    }

    // Version 40000 and revision 5 come back as c=40000 and d=5 in the request checked at the end.
    versioncheck::ServerAsk ask;
    ask.url = url.toStdString();
    ask.hostVersion = 40000;
    ask.hostRevision = 5;
    // The capture must be in place before askServer runs, or a line printed during the check would
    // go unnoticed by the comparison below.
    StdoutCapture capture;
    const versioncheck::ServerAnswer answer = versioncheck::askServer(ask);
    // The plug-in's lines go into the report, not to standard output.
    QCOMPARE(capture.take(), std::string());

    QVERIFY(answer.asked);
    const lic::CheckReport& report = answer.report;
    QCOMPARE(report.failure, failure);
    // With any failure the user is expected to see the same text, whatever the cause. The cause
    // itself shows only in report.failure and in the reason.
    const std::string expectedPrinted
        = failure == CheckFailure::none ? newerText(site, "4.1.0", "Faster dynamics\nNew scene browser") : failedText(site);
    QCOMPARE(report.printed, expectedPrinted + "\n");
    // The answer's text also holds the line that announces the check, while the report's text
    // starts after it.
    QCOMPARE(answer.printed, checkingLine() + expectedPrinted + "\n");
    // Cutting the reason to the row's length makes this a comparison of beginnings. A row with the
    // full sentence therefore does not notice text added after it.
    QCOMPARE(QByteArray::fromStdString(versioncheck::failureReason(report, ask.url)).left(reason.size()), reason);
    if (failure == CheckFailure::none)
        QCOMPARE(QByteArray::fromStdString(report.body), bytes);
    // The bound lies 100 ms below the 2 s deadline. Only the server that never answers may reach
    // it; a slower result in another row would mean that the deadline, not the cause under test,
    // had ended the check.
    if (failure == CheckFailure::time)
        QVERIFY2(answer.milliseconds >= 1900, qPrintable(QString::number(answer.milliseconds)));
    else
        QVERIFY2(answer.milliseconds < 1900, qPrintable(QString::number(answer.milliseconds)));
    // The request is a host's of that version and revision, with the
    // checker's own identity values.
    if (server != Refused) {
        // A loop may bring the server several requests, so their number is checked only where no
        // redirect is involved.
        if (server != RedirectLoop)
            QCOMPARE(http.requests().size(), 1);
        // value(0) gives an empty string when no request came, so the comparison fails cleanly
        // instead of reading past the end of the list.
        QCOMPARE(http.requests().value(0),
                 versionPath + "?a=0&b=1&c=40000&d=5&e=0&f=0&g=0&h=00000000000000000000000000000000"
                               "&info=anonymizedData");
    }
}

// The report on what came: the server's bytes are shown, never sent to the
// terminal, and an encoding the plug-in did not ask for is named.
void TestVersionCheckServer::reports_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("line");

    const QByteArray file = workedNewer;
    // qCompress puts a four-byte length before a zlib stream, so this is no real gzip body. The
    // expected line rests on the Content-Encoding header, and the bytes only have to differ from
    // plain text.
    const QByteArray compressed = qCompress(file);
    QTest::newRow("a version file") << HttpTestServer::response(200, file) << 0 << QByteArray("No warnings.");
    QTest::newRow("a body encoded, though the plug-in asks for it as it is")
        << "HTTP/1.1 200 OK\r\nContent-Encoding: gzip\r\nContent-Length: " + QByteArray::number(compressed.size())
               + "\r\nConnection: close\r\n\r\n" + compressed
        << 1
        << QByteArray("It sent the body encoded (Content-Encoding: gzip), although the plug-in asks for it as it is"
                      " (Accept-Encoding: identity): hosts read the encoded bytes.");
    // The phrase holds an escape and a bell byte. The expected line has them as the visible
    // characters \x1b and \x07, and reports() also searches the whole output for the raw bytes.
    QTest::newRow("a reason phrase that would steer a terminal")
        << QByteArray("HTTP/1.1 404 Not\x1b]0;owned\x07 Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n") << 1
        << QByteArray("A host fails here: the server answered HTTP 404 Not\\x1b]0;owned\\x07 Found, and a host takes"
                      " only a reply of success.");
}

void TestVersionCheckServer::reports()
{
    QFETCH(QByteArray, reply);
    // The status the checker's run ends with, not the HTTP status: 0 for the good file, 1 for the
    // two replies it complains about.
    QFETCH(int, status);
    QFETCH(QByteArray, line);

    HttpTestServer http;
    QVERIFY(http.listen());
    http.raw(versionPath, reply);
    versioncheck::Options options;
    options.url = http.url(versionPath).toStdString();
    const versioncheck::RunResult result = versioncheck::runVersionCheck(options);
    // Splitting first means that an expected line has to match a whole line of the report, not
    // just a part of one.
    const QByteArrayList lines = QByteArray::fromStdString(result.out).split('\n');
    QVERIFY2(lines.contains(line), result.out.c_str());
    QCOMPARE(result.status, status);
    QVERIFY2(result.out.find('\x1b') == std::string::npos && result.out.find('\x07') == std::string::npos,
             qPrintable(shown(result.out)));
}

// The checker's own ends first (each aborts, which Qt reports as a cancel),
// then the handshake's findings, then Qt's error; a reply without error is
// judged by its redirect and its length.
void TestVersionCheckServer::failureOrder_data()
{
    QTest::addColumn<int>("facts");
    QTest::addColumn<int>("tls");
    QTest::addColumn<CheckFailure>("failure");

    QTest::newRow("a whole reply") << int(Good) << int(NoFinding) << CheckFailure::none;
    QTest::newRow("cut past the size, then cancelled") << int(CutCancel) << int(NoFinding) << CheckFailure::size;
    QTest::newRow("ended by the deadline") << int(TimedCancel) << int(NoFinding) << CheckFailure::time;
    // Here, as with a request never made, nothing has replied; the expired deadline must win over
    // notMade.
    QTest::newRow("the deadline before any reply") << int(TimedBeforeReply) << int(NoFinding) << CheckFailure::time;
    QTest::newRow("no request made") << int(NeverMade) << int(NoFinding) << CheckFailure::notMade;
    QTest::newRow("a pin refused: the abort's cancel") << int(Cancel) << int(PinRefused) << CheckFailure::pin;
    // The same refused connection without findings gives network further down. This row shows that
    // the handshake outranks Qt's error, and that a wrong name outranks other certificate errors.
    QTest::newRow("another name beside another error") << int(ConnectionRefused) << int(NameAndIssuer)
                                                       << CheckFailure::hostName;
    QTest::newRow("an issuer not trusted") << int(ConnectionRefused) << int(Issuer) << CheckFailure::certificate;
    QTest::newRow("the deadline in a handshake that found errors") << int(TimedCancel) << int(Issuer)
                                                                   << CheckFailure::time;
    QTest::newRow("a cancel of another's") << int(Cancel) << int(NoFinding) << CheckFailure::ended;
    QTest::newRow("the checker's cancel at a redirect it refuses") << int(RefusedRedirect) << int(NoFinding)
                                                                   << CheckFailure::redirect;
    QTest::newRow("too many redirects") << int(TooMany) << int(NoFinding) << CheckFailure::redirect;
    QTest::newRow("a redirect from HTTPS to HTTP") << int(Insecure) << int(NoFinding) << CheckFailure::redirect;
    QTest::newRow("an HTTP error status") << int(Status404) << int(NoFinding) << CheckFailure::status;
    QTest::newRow("a connection refused") << int(ConnectionRefused) << int(NoFinding) << CheckFailure::network;
    QTest::newRow("a redirect target left on a reply without error") << int(RedirectLeft) << int(NoFinding)
                                                                     << CheckFailure::redirect;
    QTest::newRow("a body short of its length") << int(Short) << int(NoFinding) << CheckFailure::length;
}

void TestVersionCheckServer::failureOrder()
{
    QFETCH(int, facts);
    QFETCH(int, tls);
    QFETCH(CheckFailure, failure);

    // The starting point is a whole reply without error, which must give none. Each case below
    // changes only what marks its situation, so a field added to ReplyFacts needs a harmless
    // default or a value here.
    lic::ReplyFacts reply;
    reply.replied = true;
    reply.wholeBody = true;
    switch (Facts(facts)) {
    case Good: break;
    case CutCancel: reply.cut = true; reply.error = QNetworkReply::OperationCanceledError; break;
    case TimedCancel: reply.timedOut = true; reply.error = QNetworkReply::OperationCanceledError; break;
    case TimedBeforeReply: reply.timedOut = true; reply.replied = false; break;
    case NeverMade: reply.replied = false; break;
    case Cancel: reply.error = QNetworkReply::OperationCanceledError; break;
    // Differs from Cancel only in the redirect target, and that alone must turn ended into
    // redirect.
    case RefusedRedirect:
        reply.error = QNetworkReply::OperationCanceledError;
        reply.redirectTarget = "http://127.0.0.1/lastQuellvantorVersion.txt";
        break;
    case TooMany: reply.error = QNetworkReply::TooManyRedirectsError; break;
    case Insecure: reply.error = QNetworkReply::InsecureRedirectError; break;
    case Status404: reply.error = QNetworkReply::ContentNotFoundError; reply.httpStatus = 404; break;
    case ConnectionRefused: reply.error = QNetworkReply::ConnectionRefusedError; break;
    // No error is set, so only the target left over tells this reply from a good one.
    case RedirectLeft: reply.redirectTarget = "http://elsewhere.test/"; break;
    case Short: reply.wholeBody = false; break;
    }
    lic::TlsFindings findings;
    switch (Tls(tls)) {
    case NoFinding: break;
    case PinRefused: findings.pinRefused = true; break;
    case NameAndIssuer:
        findings.hostNameMismatch = true;
        findings.certificateErrors = {"The issuer certificate could not be found",
                                      "The host name did not match any of the valid hosts for this certificate"};
        break;
    case Issuer: findings.certificateErrors = {"The issuer certificate could not be found"}; break;
    }
    QCOMPARE(lic::checkFailure(reply, findings), failure);
}

// The moc file is included at the end because the Q_OBJECT class is defined in this source file,
// and the generated code needs to see the full class first.
LIC_UPDATE_TEST_MAIN(TestVersionCheckServer)
#include "tst_version_check_server.moc"
