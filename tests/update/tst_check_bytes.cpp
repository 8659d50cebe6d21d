// What one check sends, prints, keeps and hands over, byte for byte: the
// same for a plug-in built for Qt 5 and one built for Qt 6, so both suites
// run this one table of literal bytes. The checker's clock stands still, so
// the state file's bytes are fixed too; the C locale gives Qt's
// Accept-Language its documented value. Over TLS the server offers HTTP/2
// as well, which Qt 6 would take unless told otherwise.
#include "http_test_server.h"
#include "update_check.h"
#include "update_test_support.h"

#include <QSslKey>
#include <QSslSocket>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>

using namespace updatetest;

namespace {

const QByteArray versionPath = "/lastQuellvantorVersion.txt";
// 1700000100 s as the state file keeps it: E3 A7 CA 4E.
constexpr quint32 checkTime = 1700000100;
// What Qt makes of the locale: the C locale's on Linux; Windows has none
// such, and Wine's user locale is US English.
#ifdef Q_OS_WIN
const QByteArray acceptLanguage = "en-US,*";
#else
const QByteArray acceptLanguage = "en,*";
#endif

QByteArray tlsFile(const char* name)
{
    return fileBytes(QStringLiteral(LIC_TLS_DIR "/") + QLatin1String(name));
}

// A TLS server on loopback with the tests' certificate for 127.0.0.1 that
// offers HTTP/2 and HTTP/1.1 (ALPN): keeps the lines before the first blank
// line, as HttpTestServer does (an HTTP/2 client's preface included), and
// answers an HTTP/1.1 request with one reply.
class TlsServer : public QTcpServer
{
public:
    QList<QByteArrayList> heads;
    QByteArray reply;

protected:
    void incomingConnection(qintptr descriptor) override
    {
        auto* socket = new QSslSocket(this);
        if (!socket->setSocketDescriptor(descriptor)) {
            delete socket;
            return;
        }
        QSslConfiguration configuration = socket->sslConfiguration();
        configuration.setLocalCertificate(QSslCertificate(tlsFile("valid.pem")));
        configuration.setPrivateKey(QSslKey(tlsFile("valid.key"), QSsl::Rsa));
        configuration.setAllowedNextProtocols({QByteArrayLiteral("h2"), QByteArrayLiteral("http/1.1")});
        socket->setSslConfiguration(configuration);
        connect(socket, &QSslSocket::readyRead, socket, [this, socket] {
            QByteArray& buffer = pending[socket];
            buffer += socket->readAll();
            const int end = buffer.indexOf("\r\n\r\n");
            if (end < 0)
                return;
            heads.append(buffer.left(end).split('\n'));
            for (QByteArray& line : heads.last())
                line = line.endsWith('\r') ? line.chopped(1) : line;
            if (buffer.startsWith("GET "))
                socket->write(reply);
            socket->disconnectFromHost();
        });
        connect(socket, &QSslSocket::disconnected, socket, &QObject::deleteLater);
        socket->startServerEncryption();
    }

private:
    QHash<QSslSocket*, QByteArray> pending;
};

} // namespace

class TestCheckBytes : public QObject
{
    Q_OBJECT

private slots:
    void oneCheck_data();
    void oneCheck();
};

void TestCheckBytes::oneCheck_data()
{
    QTest::addColumn<bool>("overTls");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QByteArray>("printed");      // after the checking line
    QTest::addColumn<QByteArray>("notification"); // query 9's one answer
    QTest::addColumn<QByteArray>("stateFile");    // hexadecimal

    const QByteArray visit = "Please visit " LIC_WEBSITE_ADDRESS " to download the last Quellvantor version.";
    const QByteArray newer = "A new Quellvantor version is available for download: Quellvantor V4.1.0\n\n"
                             "Main changes in that version:\nFaster dynamics\nNew scene browser\n\n"
        + visit;
    const QByteArray bugFix = "A bug fix Quellvantor version is available for download: Quellvantor V4.0.0 rev7\n\n"
                              "Revisions:\nrev6 Fixed a crash\nrev7 Faster start\n\n"
        + visit;
    const QByteArray failed = "Failed checking whether this Quellvantor version is up-to-date.\nPlease visit "
                              LIC_WEBSITE_ADDRESS " to verify\nthat you are running the last Quellvantor version.";
    const QByteArray upToDate = "This Quellvantor version is up-to-date.";

    QTest::newRow("a newer version")
        << false << 200 << QByteArray("last: 40100 rev2\nchange Faster dynamics\nchange New scene browser\n") << newer << newer
        << QByteArray("e3a7ca4ee3a7ca4e");
    QTest::newRow("a bug-fix revision, CR LF lines, a control dropped")
        << false << 200 << QByteArray("last: 40000 rev7\r\nrev6 Fixed a crash\x07\r\nrev7 Faster start\r\n") << bugFix
        << bugFix << QByteArray("e3a7ca4ee3a7ca4e");
    QTest::newRow("up to date") << false << 200 << QByteArray("last: 40000 rev5\n") << upToDate << QByteArray()
                                << QByteArray("e3a7ca4ee3a7ca4e");
    QTest::newRow("an older version: up to date")
        << false << 200 << QByteArray("last: 30600 rev9\nchange Old\n") << upToDate << QByteArray()
        << QByteArray("e3a7ca4ee3a7ca4e");
    QTest::newRow("an HTML page: failed") << false << 200 << QByteArray("<html><body>Moved</body></html>") << failed
                                          << QByteArray() << QByteArray("e3a7ca4ee3a7ca4e");
    QTest::newRow("over TLS, to a server that offers HTTP/2")
        << true << 200 << QByteArray("last: 40100 rev2\nchange Faster dynamics\nchange New scene browser\n") << newer
        << newer << QByteArray("e3a7ca4ee3a7ca4e");
    QTest::newRow("a server error: failed") << false << 500 << QByteArray("last: 40100 rev2\n") << failed << QByteArray()
                                            << QByteArray("e3a7ca4ee3a7ca4e");
}

void TestCheckBytes::oneCheck()
{
    QFETCH(bool, overTls);
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QByteArray, printed);
    QFETCH(QByteArray, notification);
    QFETCH(QByteArray, stateFile);

#ifdef Q_OS_WIN
    if (overTls)
        QSKIP("Schannel cannot serve under Wine");
#endif
    HttpTestServer server;
    QVERIFY(server.listen());
    server.answer(versionPath, status, body);
    TlsServer tlsServer;
    tlsServer.reply = HttpTestServer::response(status, body);
    QVERIFY(tlsServer.listen(QHostAddress::LocalHost));
    const quint16 port = overTls ? tlsServer.serverPort() : server.port();
    const QByteArray authority = "127.0.0.1:" + QByteArray::number(port);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    CUpdateCheck checker(77, "0123456789abcdef0123456789abcdef", 1, 40000, 5,
                         ((overTls ? "https://" : "http://") + authority + versionPath).toStdString(),
                         folder.path().toStdString(), [] { return checkTime; },
                         folder.filePath(QStringLiteral("user-data")).toStdString());
    if (overTls)
        checker.trustOnly(tlsFile("ca.pem").toStdString());
    StdoutCapture capture;
    checker.checkForUpdate();
    std::string out;
    QVERIFY2(waitForOutcomes(capture, out), qPrintable(shown(out)));

    const QList<QByteArrayList> heads = overTls ? tlsServer.heads : server.requestHeads();
    QCOMPARE(heads.size(), 1);
    QCOMPARE(heads.at(0),
             QByteArrayList({"GET /lastQuellvantorVersion.txt?a=77&b=1&c=40000&d=5&e=0&f=0&g=0"
                             "&h=0123456789abcdef0123456789abcdef&info=anonymizedData HTTP/1.1",
                             "Host: " + authority, "Accept-Encoding: identity", "Connection: Keep-Alive",
                             "Accept-Language: " + acceptLanguage, "User-Agent: Mozilla/5.0"}));
    QCOMPARE(QByteArray::fromStdString(out), checkingLine() + printed + "\n");
    QCOMPARE(QByteArray::fromStdString(checker.takePendingMessage()), notification);
    QCOMPARE(QByteArray::fromStdString(checker.takePendingMessage()), QByteArray());
    QCOMPARE(fileBytes(folder.filePath(QStringLiteral("updtChck.dat"))).toHex(), stateFile);
}

int main(int argc, char** argv)
{
    // Before Qt first reads the locale.
    qputenv("LC_ALL", "C");
    qunsetenv("LANGUAGE");
    UserDataFolder userData;
    if (!userData.isValid())
        return 1;
    QCoreApplication app(argc, argv);
    TestCheckBytes test;
    return runTests(test, app.arguments());
}

#include "tst_check_bytes.moc"
