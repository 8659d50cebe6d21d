// The checker over HTTPS against the tests' own TLS server on loopback, one
// port per certificate, with the CA the tests made: only a certificate that
// verifies, for the right name and from the trusted CA, gives an outcome
// other than failed. Also the request's TLS configuration and the check of
// the server's chain after the handshake, each alone.
#include "http_test_server.h"
#include "secure_request.h"
#include "secure_request_tls.h"
#include "update_check.h"
#include "update_test_support.h"

#include <QNetworkRequest>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

using namespace updatetest;

namespace {

const std::string site = LIC_WEBSITE_ADDRESS;
// What the TLS server sends for every GET.
const std::string newer = newerText(site, "4.1.0", "Faster dynamics\nNew scene browser");

// The server's ports, in the order the build gives them certificates.
enum Port {
    Valid,
    SelfSigned,
    WrongName,
    Expired,
    Foreign,
    Impostor,
    ValidExtra,
    ValidExtraRoot,
    Chained,
    ChainedRoot,
    PlainHttp
};
// Wine's Schannel finds the pinned CA only among the certificates the server
// sends, so there the chains that leave it out send it last.
#ifdef Q_OS_WIN
constexpr Port chainedToCa = ChainedRoot;
constexpr Port extraAfterLeaf = ValidExtraRoot;
#else
constexpr Port chainedToCa = Chained;
constexpr Port extraAfterLeaf = ValidExtra;
#endif

QByteArray tlsUrl(int port, const QByteArray& path = "/lastQuellvantorVersion.txt")
{
    return "https://127.0.0.1:" + QByteArray::number(LIC_TLS_TEST_PORT + port) + path;
}

QByteArray certificateFile(const char* name)
{
    return fileBytes(QStringLiteral(LIC_TLS_DIR "/") + QLatin1String(name));
}

QSslCertificate certificate(const char* name)
{
    return QSslCertificate(certificateFile(name), QSsl::Pem);
}

// Qt's default configuration as a host may leave it, for one test; the
// host's own again afterwards.
class HostDefault
{
public:
    HostDefault() : saved(QSslConfiguration::defaultConfiguration()) {}
    ~HostDefault() { QSslConfiguration::setDefaultConfiguration(saved); }
    void set(const QSslConfiguration& configuration) { QSslConfiguration::setDefaultConfiguration(configuration); }

private:
    QSslConfiguration saved;
};

} // namespace

Q_DECLARE_METATYPE(std::string)

static void addCheckColumns();
static void checkAgainstServer();

class TestUpdateTls : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void outcomes_data();
    void outcomes();
    void systemRoot_data();
    void systemRoot();
    void requestConfiguration_data();
    void requestConfiguration();
    void chainReachesPinnedCa_data();
    void chainReachesPinnedCa();
    void versionFileUrl();
};

void TestUpdateTls::initTestCase()
{
    QVERIFY2(QSslSocket::supportsSsl(), "this Qt has no TLS");
    QVERIFY2(!certificate("ca.pem").isNull(), LIC_TLS_DIR "/ca.pem");
}

enum Host { AsIs, VerifiesNothing, TrustsTestCa, TrustsForeignCa, TrustsImpostorCa };

// The columns of the checks against the TLS server.
static void addCheckColumns()
{
    QTest::addColumn<int>("port");
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<QByteArray>("pin"); // the CA file pinned, or none
    QTest::addColumn<int>("host");       // what the host made of Qt's default
    QTest::addColumn<std::string>("printed");
}

void TestUpdateTls::outcomes_data()
{
    addCheckColumns();

    const std::string failed = failedText(site);
    const QByteArray version = "/lastQuellvantorVersion.txt";
    QTest::newRow("valid, from the pinned CA") << int(Valid) << version << QByteArray("ca.pem") << int(AsIs) << newer;
    QTest::newRow("self-signed") << int(SelfSigned) << version << QByteArray("ca.pem") << int(AsIs) << failed;
    QTest::newRow("another host name") << int(WrongName) << version << QByteArray("ca.pem") << int(AsIs) << failed;
    QTest::newRow("expired") << int(Expired) << version << QByteArray("ca.pem") << int(AsIs) << failed;
    QTest::newRow("from a CA not pinned") << int(Foreign) << version << QByteArray("ca.pem") << int(AsIs) << failed;
    QTest::newRow("through an intermediate to the pinned root")
        << int(chainedToCa) << version << QByteArray("ca.pem") << int(AsIs) << newer;
    // An old cross-sign left in the server's bundle, say.
    QTest::newRow("from the pinned CA, an unrelated certificate sent after it")
        << int(extraAfterLeaf) << version << QByteArray("ca.pem") << int(AsIs) << newer;
    // What a TLS-inspecting proxy's root looks like when it copies the name.
    QTest::newRow("from a root of another key under the pinned CA's name, which the host's default trusts")
        << int(Impostor) << version << QByteArray("ca.pem") << int(TrustsImpostorCa) << failed;
    QTest::newRow("a plain HTTP server at an https address")
        << int(PlainHttp) << version << QByteArray("ca.pem") << int(AsIs) << failed;
    QTest::newRow("a redirect from HTTPS to HTTP")
        << int(Valid) << QByteArray("/redirect?to=http://127.0.0.1:%1/lastQuellvantorVersion.txt")
        << QByteArray("ca.pem") << int(AsIs) << failed;
    // Nothing pinned: the system's roots, and whatever the host added to
    // Qt's default, as for any of its own requests.
    QTest::newRow("nothing pinned: the test CA is no system root")
        << int(Valid) << version << QByteArray() << int(AsIs) << failed;
    QTest::newRow("nothing pinned: the host's default trusts the test CA")
        << int(Valid) << version << QByteArray() << int(TrustsTestCa) << newer;
    // What the host did to Qt's default never loosens the check.
    QTest::newRow("the host's default verifies nothing: self-signed")
        << int(SelfSigned) << version << QByteArray() << int(VerifiesNothing) << failed;
    QTest::newRow("the host's default verifies nothing: pinned, from another CA")
        << int(Foreign) << version << QByteArray("ca.pem") << int(VerifiesNothing) << failed;
    QTest::newRow("the host's default trusts the other CA: pinned")
        << int(Foreign) << version << QByteArray("ca.pem") << int(TrustsForeignCa) << failed;
    QTest::newRow("a pinned file with no certificate in it")
        << int(Valid) << version << QByteArray("valid.key") << int(AsIs) << failed;
}

void TestUpdateTls::outcomes()
{
    checkAgainstServer();
}

// Where the system trusts the impostor CA as one of its roots (Windows: a
// TLS-inspecting proxy's root, say, or a user's click), which only a test of
// its own can arrange (tests/update/CMakeLists.txt).
void TestUpdateTls::systemRoot_data()
{
    if (!qEnvironmentVariableIsSet("LIC_TLS_IMPOSTOR_IS_SYSTEM_ROOT"))
        QSKIP("the system does not trust the impostor CA here");
    addCheckColumns();
    const QByteArray version = "/lastQuellvantorVersion.txt";
    QTest::newRow("nothing pinned: the system's root") << int(Impostor) << version << QByteArray() << int(AsIs)
                                                       << newer;
    QTest::newRow("pinned: a system root of another key under the pinned CA's name")
        << int(Impostor) << version << QByteArray("ca.pem") << int(AsIs) << failedText(site);
}

void TestUpdateTls::systemRoot()
{
    checkAgainstServer();
}

// One check through the checker against the TLS server, by the current row.
static void checkAgainstServer()
{
    QFETCH(int, port);
    QFETCH(QByteArray, path);
    QFETCH(QByteArray, pin);
    QFETCH(int, host);
    QFETCH(std::string, printed);

    HostDefault hostDefault;
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    switch (host) {
    case AsIs: break;
    case VerifiesNothing: configuration.setPeerVerifyMode(QSslSocket::VerifyNone); break;
    case TrustsTestCa: configuration.addCaCertificate(certificate("ca.pem")); break;
    case TrustsForeignCa: configuration.addCaCertificate(certificate("foreign-ca.pem")); break;
    case TrustsImpostorCa: configuration.addCaCertificate(certificate("impostor-ca.pem")); break;
    }
    hostDefault.set(configuration);

    // Plain HTTP: what a redirect leads to, or what listens at the https address.
    HttpTestServer http;
    QVERIFY(http.listen());
    http.answer("/lastQuellvantorVersion.txt", 200, "last: 40000 rev5");
    const QByteArray url = port == PlainHttp
        ? "https://127.0.0.1:" + QByteArray::number(http.port()) + path
        : tlsUrl(port, path.replace("%1", QByteArray::number(http.port())));

    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const std::string userData = folder.filePath(QStringLiteral("user-data")).toStdString();
    CUpdateCheck checker(77, "0123456789abcdef0123456789abcdef", 1, 40000, 5, url.toStdString(),
                         folder.path().toStdString(), VClock::currentSeconds, userData);
    if (!pin.isEmpty())
        checker.trustOnly(certificateFile(pin.constData()).toStdString());

    StdoutCapture capture;
    checker.checkForUpdate();
    std::string out;
    QVERIFY2(waitForOutcomes(capture, out), qPrintable(shown(out)));
    QTest::qWait(20); // nothing more may follow
    out += capture.take();
    QVERIFY2(out == checkingLine() + printed + "\n", qPrintable(shown(out)));
    QCOMPARE(checker.takePendingMessage(), printed == newer ? newer : std::string());
    // Never a second try over plain HTTP, nor the redirect's target.
    QCOMPARE(http.requests(), QList<QByteArray>());
    QCOMPARE(checker.findChildren<QObject*>(), QList<QObject*>());
}

// What the request carries: its own copy of the default, verifying always,
// and the pinned CAs alone when there are any; plain HTTP left as it is.
void TestUpdateTls::requestConfiguration_data()
{
    QTest::addColumn<QByteArray>("url");
    QTest::addColumn<bool>("pinning");
    QTest::addColumn<QByteArray>("pin");
    QTest::addColumn<bool>("made");

    QTest::newRow("https, pinned") << QByteArray("https://updates.example.org/v") << true << QByteArray("ca.pem")
                                   << true;
    QTest::newRow("https, nothing pinned") << QByteArray("https://updates.example.org/v") << false << QByteArray()
                                           << true;
    QTest::newRow("https, a pin that holds no certificate")
        << QByteArray("https://updates.example.org/v") << true << QByteArray() << false;
    QTest::newRow("plain http") << QByteArray("http://updates.example.org/v") << true << QByteArray("ca.pem")
                                << true;
}

void TestUpdateTls::requestConfiguration()
{
    QFETCH(QByteArray, url);
    QFETCH(bool, pinning);
    QFETCH(QByteArray, pin);
    QFETCH(bool, made);

    HostDefault hostDefault;
    QSslConfiguration loose = QSslConfiguration::defaultConfiguration();
    loose.setPeerVerifyMode(QSslSocket::VerifyNone);
    loose.setProtocol(QSsl::AnyProtocol);
    loose.addCaCertificate(certificate("foreign-ca.pem"));
    hostDefault.set(loose);
    const QList<QSslCertificate> pinned = pin.isEmpty() ? QList<QSslCertificate>() : QList{certificate(pin)};

    QNetworkRequest request{QUrl(QString::fromLatin1(url))};
    const QSslConfiguration before = request.sslConfiguration();
    QCOMPARE(lic::secureRequest(request, pinning, pinned), made);
    // The host's default stays the host's.
    QCOMPARE(QSslConfiguration::defaultConfiguration(), loose);
    if (!made)
        return;
    const QSslConfiguration tls = request.sslConfiguration();
    if (!url.startsWith("https:")) {
        QCOMPARE(tls, before);
        return;
    }
    QCOMPARE(tls.peerVerifyMode(), QSslSocket::VerifyPeer);
    QCOMPARE(tls.protocol(), QSsl::TlsV1_2OrLater);
    QCOMPARE(tls.caCertificates(), pinning ? pinned : loose.caCertificates());
}

// Certificates as Qt reports a verified chain: OpenSSL gives what the server
// sent (its own certificate, often alone, and whatever else it sends) after
// verifying it against the pin alone; Schannel gives the chain it built,
// root included, against the system's roots too.
void TestUpdateTls::chainReachesPinnedCa_data()
{
    QTest::addColumn<QList<QSslCertificate>>("chain");
    QTest::addColumn<QList<QSslCertificate>>("pinned");
    QTest::addColumn<bool>("pinAlone"); // verified against the pin alone
    QTest::addColumn<bool>("reaches");

    const QSslCertificate ca = certificate("ca.pem");
    const QSslCertificate valid = certificate("valid.pem");
    const QSslCertificate foreignCa = certificate("foreign-ca.pem");
    const QSslCertificate foreign = certificate("foreign.pem");
    const QSslCertificate impostorCa = certificate("impostor-ca.pem");
    const QSslCertificate impostor = certificate("impostor.pem");
    using List = QList<QSslCertificate>;
    QTest::newRow("OpenSSL: the server's certificate alone") << List{valid} << List{ca} << true << true;
    QTest::newRow("OpenSSL: an unrelated certificate after it") << List{valid, foreignCa} << List{ca} << true << true;
    QTest::newRow("OpenSSL: no chain") << List{} << List{ca} << true << false;
    QTest::newRow("the chain up to the pinned CA") << List{valid, ca} << List{ca} << false << true;
    QTest::newRow("the pinned CA among others") << List{valid, ca} << List{foreignCa, ca} << false << true;
    QTest::newRow("up to the pinned CA renewed under its own key")
        << List{valid, certificate("ca-renewed.pem")} << List{ca} << false << true;
    // What Schannel accepts when the root is one of the system's.
    QTest::newRow("a chain up to a root not pinned") << List{foreign, foreignCa} << List{ca} << false << false;
    QTest::newRow("a root of another key under the pinned CA's name")
        << List{impostor, impostorCa} << List{ca} << false << false;
    QTest::newRow("a certificate issued under the pinned CA's name, alone")
        << List{impostor} << List{ca} << false << false;
    QTest::newRow("the server's certificate alone, not verified against the pin")
        << List{valid} << List{ca} << false << false;
    QTest::newRow("a self-issued certificate") << List{certificate("self-signed.pem")} << List{ca} << false << false;
    QTest::newRow("no chain") << List{} << List{ca} << false << false;
}

void TestUpdateTls::chainReachesPinnedCa()
{
    QFETCH(QList<QSslCertificate>, chain);
    QFETCH(QList<QSslCertificate>, pinned);
    QFETCH(bool, pinAlone);
    QFETCH(bool, reaches);
    for (const QSslCertificate& c : chain)
        QVERIFY(!c.isNull());
    QCOMPARE(lic::chainReachesPinnedCa(chain, pinned, pinAlone), reaches);
}

void TestUpdateTls::versionFileUrl()
{
    QCOMPARE(lic::versionFileUrl(true, "updates.example.org:8443"),
             std::string("https://updates.example.org:8443/lastQuellvantorVersion.txt"));
    QCOMPARE(lic::versionFileUrl(false, "updates.example.org"),
             std::string("http://updates.example.org/lastQuellvantorVersion.txt"));
}

LIC_UPDATE_TEST_MAIN(TestUpdateTls)
#include "tst_update_tls.moc"
