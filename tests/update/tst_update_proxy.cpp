// The update request and proxies. A proxy on loopback answers for a host
// name that is not loopback (Qt never proxies loopback), a server of its
// own for the same name when the request goes direct: the outcome tells
// which answered. On Linux Qt 5 reads http_proxy and no_proxy, lower case
// only, Qt 6 asks libproxy, which reads the capitals too, and the forms of
// no_proxy Qt misses go direct too; on both systems the host's application
// proxy or factory is used, for each URL of a redirect the one it gives for
// that URL. On Windows, and on Linux with Qt 6, a proxy lookup slower than
// the deadline (a slow factory standing in for WPAD, or a PAC file that
// libproxy fetches) never holds the main thread, fails the check at the
// deadline, and phase 5, simEnd and unloading during it return at once;
// lookups take turns on one thread.
#include "http_test_server.h"
#include "plugin_library.h"
#include "proxy_lookup.h"
#include "thread_count.h"
#include "update_check.h"
#include "update_test_support.h"
#include "working_directory_guard.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QSet>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QtTest>
#include <atomic>
#include <memory>

using namespace updatetest;

namespace {

const std::string site = LIC_WEBSITE_ADDRESS;
const QByteArray versionPath = "/lastQuellvantorVersion.txt";
const char proxiedFile[] = "last: 40100 rev2\nchange Faster dynamics";
const char directFile[] = "last: 40000 rev5";
const std::string proxiedText = newerText(site, "4.1.0", "Faster dynamics");
// Slower than the 2 s deadline, as a slow WPAD is.
constexpr int slowLookupMs = 3000;
// Qt 6 on Linux asks libproxy, which also reads HTTP_PROXY and NO_PROXY.
#if !defined(Q_OS_WIN) && QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
constexpr bool libproxyReads = true;
#else
constexpr bool libproxyReads = false;
#endif
// Where the lookup stays inside get(), on the main thread: Qt 5 on Linux.
#if !defined(Q_OS_WIN) && QT_VERSION < QT_VERSION_CHECK(6, 0, 0)
#define LIC_SKIP_WHERE_LOOKUP_STAYS_IN_GET()                                                                           \
    QSKIP("with Qt 5 on Linux the lookup is Qt's environment read inside get(), where it stays")
#else
#define LIC_SKIP_WHERE_LOOKUP_STAYS_IN_GET()
#endif

// A name of the system's hosts file for a loopback address, other than
// localhost, which Qt never proxies: reached without asking any name
// server. Empty when the file has none.
struct LocalName {
    QString name;
    QHostAddress address;
};

LocalName localName()
{
    QFile hosts(QStringLiteral("/etc/hosts"));
    if (!hosts.open(QIODevice::ReadOnly))
        return {};
    while (!hosts.atEnd()) {
        const QString line = QString::fromLatin1(hosts.readLine()).section(QLatin1Char('#'), 0, 0).simplified();
        const QStringList fields = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        const QHostAddress address(fields.value(0));
        if (!address.isLoopback())
            continue;
        for (const QString& name : fields.mid(1)) {
            if (!name.startsWith(QLatin1String("localhost")))
                return {name, address};
        }
    }
    return {};
}

// A host's proxy factory: a proxy on loopback for the hosts it names, none
// for the others. A slow one stands in for a system lookup that takes
// seconds (WPAD over DHCP and DNS): for the hosts named slow, or for every
// host where none is.
class TestProxyFactory : public QNetworkProxyFactory
{
public:
    explicit TestProxyFactory(int delayMs = 0) : delayMs(delayMs) {}
    void proxy(const QString& host, quint16 port)
    {
        proxies.insert(host, QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"), port));
    }
    void slow(const QString& host) { slowHosts.insert(host); }

    std::atomic<int> asked{0};
    std::atomic<int> answered{0};

    QList<QNetworkProxy> queryProxy(const QNetworkProxyQuery& query) override
    {
        ++asked;
        const QString host = query.url().host();
        if (delayMs > 0 && (slowHosts.isEmpty() || slowHosts.contains(host)))
            QThread::msleep(static_cast<unsigned long>(delayMs));
        ++answered;
        return {proxies.value(host, QNetworkProxy(QNetworkProxy::NoProxy))};
    }

private:
    int delayMs;
    QHash<QString, QNetworkProxy> proxies;
    QSet<QString> slowHosts;
};

// The longest time the main thread's event loop went without turning,
// from construction on, measured by a timer that asks to run every 5 ms.
class MainThreadWatchdog
{
public:
    MainThreadWatchdog()
    {
        timer.setTimerType(Qt::PreciseTimer);
        timer.setInterval(5);
        QObject::connect(&timer, &QTimer::timeout, [this] { tick(); });
        timer.start();
        clock.start();
    }
    qint64 longestGapMs()
    {
        tick();
        return longest;
    }

private:
    void tick()
    {
        longest = std::max(longest, clock.restart());
    }
    QTimer timer;
    QElapsedTimer clock;
    qint64 longest = 0;
};

bool waitUntil(const std::function<bool()>& done, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < timeoutMs)
        QTest::qWait(10);
    return done();
}

// One check of `url` by a checker of its own: what it printed, whether an
// outcome came, after how long, and the main thread's longest gap meanwhile.
struct TimedCheck {
    std::string out;
    bool outcome = false;
    qint64 endedMs = 0;
    qint64 gapMs = 0;
};

TimedCheck timedCheck(const QByteArray& url)
{
    TimedCheck check;
    QTemporaryDir folder;
    if (!folder.isValid())
        return check;
    CUpdateCheck checker(77, "0123456789abcdef0123456789abcdef", 1, 40000, 5, url.toStdString(),
                         folder.path().toStdString(), VClock::currentSeconds,
                         folder.filePath(QStringLiteral("user-data")).toStdString());
    StdoutCapture capture;
    MainThreadWatchdog watchdog;
    QElapsedTimer clock;
    clock.start();
    checker.checkForUpdate();
    check.outcome = waitForOutcomes(capture, check.out);
    check.endedMs = clock.elapsed();
    check.gapMs = watchdog.longestGapMs();
    return check;
}

} // namespace

class TestUpdateProxy : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void lookupNeeded_data();
    void lookupNeeded();
    void noProxyForms_data();
    void noProxyForms();
    void proxies_data();
    void proxies();
    void redirects_data();
    void redirects();
    void loopbackRedirects_data();
    void loopbackRedirects();
    void slowLookup_data();
    void slowLookup();
    void oneLookupThread();
    void slowPacFile();
    void unloadDuringSlowLookup();
    void loadAgainDuringSlowLookup();
    void manyRoundsOneLookup();

private:
    // Gives Qt a factory of the test's own, which Qt then owns.
    TestProxyFactory* useFactory(int delayMs = 0);
    // Waits until the factory has answered every query, then gives Qt back
    // the system's configuration (which deletes the factory).
    void dropFactory();
    // Loads the plug-in and starts it beside the stand-in host.
    static bool startPlugin(PluginLibrary& plugin);
    static void removeLeftStateFolder();

    LocalName local;
    TestProxyFactory* factory = nullptr;
};

void TestUpdateProxy::initTestCase()
{
    // runTests made every request go direct; a host leaves Qt's default.
    QNetworkProxyFactory::setUseSystemConfiguration(true);
    local = localName();
    removeLeftStateFolder();
}

// A folder a failed run left where the plug-in keeps its state file.
void TestUpdateProxy::removeLeftStateFolder()
{
    QDir(QCoreApplication::applicationDirPath() + QStringLiteral("/updtChck.dat")).removeRecursively();
}

void TestUpdateProxy::cleanup()
{
    for (const char* name : {"http_proxy", "https_proxy", "no_proxy", "HTTP_PROXY", "NO_PROXY"})
        qunsetenv(name);
    dropFactory();
    QNetworkProxyFactory::setUseSystemConfiguration(true);
    removeLeftStateFolder();
}

bool TestUpdateProxy::startPlugin(PluginLibrary& plugin)
{
    if (!plugin.load()) {
        qWarning("%s", plugin.error().c_str());
        return false;
    }
    WorkingDirectoryGuard guard(LIC_HOSTS_DIR "/complete");
    return guard.entered() && plugin.simStart(nullptr, 0) == 1;
}

void TestUpdateProxy::dropFactory()
{
    if (!factory)
        return;
    // The factory runs under Qt's proxy lock, which replacing it takes.
    QVERIFY2(waitUntil([this] { return factory->answered == factory->asked; }, slowLookupMs + 5000),
             "the slow lookup never ended");
    QNetworkProxyFactory::setUseSystemConfiguration(true);
    factory = nullptr;
}

TestProxyFactory* TestUpdateProxy::useFactory(int delayMs)
{
    factory = new TestProxyFactory(delayMs);
    QNetworkProxyFactory::setApplicationProxyFactory(factory);
    return factory;
}

// Qt looks nothing up for loopback or schemes other than HTTP(S): neither
// does the plug-in, so no thread starts for them.
void TestUpdateProxy::lookupNeeded_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("needed");
    QTest::newRow("http, a host name") << QStringLiteral("http://updates.example.org/v") << true;
    QTest::newRow("https, a host name and port") << QStringLiteral("https://updates.example.org:8443/v") << true;
    QTest::newRow("an address that is not loopback") << QStringLiteral("http://192.0.2.7/v") << true;
    QTest::newRow("a name that starts like localhost") << QStringLiteral("http://localhostfoo.example/v") << true;
    QTest::newRow("localhost") << QStringLiteral("http://localhost:8080/v") << false;
    QTest::newRow("a name below localhost") << QStringLiteral("https://updates.localhost/v") << true;
    QTest::newRow("localhost. and more") << QStringLiteral("http://localhost.localdomain/v") << false;
    QTest::newRow("127.0.0.1") << QStringLiteral("http://127.0.0.1:29417/v") << false;
    QTest::newRow("another loopback address") << QStringLiteral("http://127.8.9.10/v") << false;
    QTest::newRow("IPv6 loopback") << QStringLiteral("https://[::1]:8443/v") << false;
    QTest::newRow("a data URL") << QStringLiteral("data:,last: 40100 rev2") << false;
}

void TestUpdateProxy::lookupNeeded()
{
    QFETCH(QString, url);
    QFETCH(bool, needed);
    QCOMPARE(lic::proxyLookupNeeded(QUrl(url)), needed);
    // As Qt decides, with an application proxy that would take anything.
    QNetworkProxy::setApplicationProxy(QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("192.0.2.1"), 3128));
    const QList<QNetworkProxy> qtChoice = QNetworkProxyFactory::proxyForQuery(QNetworkProxyQuery(QUrl(url)));
    if (url.startsWith(QLatin1String("http")))
        QCOMPARE(qtChoice.value(0).type() == QNetworkProxy::HttpProxy, needed);
}

// The no_proxy forms that send a request direct: Qt 5's own (byQt, as Qt
// itself reads no_proxy on Linux) and those other tools read as well.
void TestUpdateProxy::noProxyForms_data()
{
    QTest::addColumn<QByteArray>("names");
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("direct");
    QTest::addColumn<bool>("byQt");
    // libproxy, which Debian's Qt 6 asks on Linux, reads the list its own way.
    QTest::addColumn<bool>("byLibproxy");
    const QString url = QStringLiteral("http://updates.example.org:8080/v");
    QTest::newRow("the host") << QByteArray("updates.example.org") << url << true << true << true;
    QTest::newRow("its domain") << QByteArray("example.org") << url << true << true << false;
    QTest::newRow("its domain with a leading dot") << QByteArray(".example.org") << url << true << true << true;
    QTest::newRow("its domain with a leading *.") << QByteArray("*.example.org") << url << true << true << true;
    QTest::newRow("a trailing dot") << QByteArray("updates.example.org.") << url << true << true << false;
    QTest::newRow("a trailing dot of the host's only") << QByteArray("example.org")
                                                       << QStringLiteral("http://updates.example.org./v") << false
                                                       << false << false;
    QTest::newRow("among others, with spaces") << QByteArray("a.test, example.org ,b.test") << url << true << true << false;
    QTest::newRow("a name that only ends like it") << QByteArray("ample.org") << url << false << false << false;
    QTest::newRow("a name below it") << QByteArray("eu.updates.example.org") << url << false << false << false;
    QTest::newRow("another host") << QByteArray("updates.example.net") << url << false << false << false;
    QTest::newRow("empty entries") << QByteArray(",, ,") << url << false << false << false;
    QTest::newRow("* alone") << QByteArray("*") << url << true << false << false;
    QTest::newRow("* among others") << QByteArray("a.test, *") << url << true << false << false;
    QTest::newRow("the host in capitals") << QByteArray("UPDATES.Example.ORG") << url << true << false << false;
    QTest::newRow("the domain in capitals") << QByteArray(".EXAMPLE.ORG") << url << true << false << false;
    QTest::newRow("the host and its port") << QByteArray("updates.example.org:8080") << url << true << false << true;
    QTest::newRow("the domain and the port") << QByteArray(".example.org:8080") << url << true << false << true;
    QTest::newRow("the host and another port") << QByteArray("updates.example.org:8081") << url << false << false << false;
    QTest::newRow("the default port of http") << QByteArray("updates.example.org:80")
                                              << QStringLiteral("http://updates.example.org/v") << true << false << true;
    QTest::newRow("the default port of https") << QByteArray("updates.example.org:443")
                                               << QStringLiteral("https://updates.example.org/v") << true << false << true;
    QTest::newRow("no port number after the colon") << QByteArray("updates.example.org:x") << url << false << false << false;
    QTest::newRow("an address") << QByteArray("192.0.2.7") << QStringLiteral("http://192.0.2.7:8080/v") << true
                                << true << true;
    QTest::newRow("the last parts of an address") << QByteArray("2.7") << QStringLiteral("http://192.0.2.7:8080/v")
                                                  << true << true << false;
    QTest::newRow("an address and its port") << QByteArray("192.0.2.7:8080")
                                             << QStringLiteral("http://192.0.2.7:8080/v") << true << false << true;
    QTest::newRow("an IPv6 address") << QByteArray("2001:db8::7") << QStringLiteral("http://[2001:db8::7]:8080/v")
                                     << true << true << false;
    QTest::newRow("an IPv6 address in brackets with its port")
        << QByteArray("[2001:db8::7]:8080") << QStringLiteral("http://[2001:db8::7]:8080/v") << true << false << false;
    QTest::newRow("an IPv6 address in brackets, another port")
        << QByteArray("[2001:db8::7]:80") << QStringLiteral("http://[2001:db8::7]:8080/v") << false << false << false;
}

void TestUpdateProxy::noProxyForms()
{
    QFETCH(QByteArray, names);
    QFETCH(QString, url);
    QFETCH(bool, direct);
    QFETCH(bool, byQt);
    QFETCH(bool, byLibproxy);
    QCOMPARE(lic::noProxyNames(names, QUrl(url)), direct);
#ifndef Q_OS_WIN
    // Qt's own reading of the environment, for the rows it honours.
    qputenv("http_proxy", "http://192.0.2.1:3128");
    qputenv("https_proxy", "http://192.0.2.1:3128");
    qputenv("no_proxy", names);
    const QList<QNetworkProxy> qtChoice = QNetworkProxyFactory::systemProxyForQuery(QNetworkProxyQuery(QUrl(url)));
    QCOMPARE(qtChoice.value(0).type() == QNetworkProxy::NoProxy, libproxyReads ? byLibproxy : byQt);
#else
    Q_UNUSED(byQt)
    Q_UNUSED(byLibproxy)
#endif
}

enum Proxy { Environment, UpperCaseEnvironment, ApplicationProxy, HostFactory };
enum Target { LocalName_, Loopback };

void TestUpdateProxy::proxies_data()
{
    QTest::addColumn<int>("proxy");
    // no_proxy (NO_PROXY after "NO_PROXY="); "<host>", "<HOST>" and "<port>"
    // stand for the request's host, that in capitals, and its port.
    QTest::addColumn<QByteArray>("noProxy");
    QTest::addColumn<int>("target");
    QTest::addColumn<bool>("proxied");
    QTest::addColumn<bool>("linuxOnly");

    QTest::newRow("http_proxy") << int(Environment) << QByteArray() << int(LocalName_) << true << true;
    QTest::newRow("http_proxy, no_proxy names the host")
        << int(Environment) << QByteArray("<host>") << int(LocalName_) << false << true;
    QTest::newRow("http_proxy, no_proxy names another host")
        << int(Environment) << QByteArray("updates.other.test") << int(LocalName_) << true << true;
    QTest::newRow("http_proxy, no_proxy is *") << int(Environment) << QByteArray("*") << int(LocalName_) << false
                                               << true;
    QTest::newRow("http_proxy, no_proxy names the host in capitals")
        << int(Environment) << QByteArray("other.test,<HOST>") << int(LocalName_) << false << true;
    QTest::newRow("http_proxy, no_proxy names the host and its port")
        << int(Environment) << QByteArray("<host>:<port>") << int(LocalName_) << false << true;
    QTest::newRow("http_proxy, no_proxy names the host and another port")
        << int(Environment) << QByteArray("<host>:1") << int(LocalName_) << true << true;
    QTest::newRow(libproxyReads ? "HTTP_PROXY in capitals is read" : "HTTP_PROXY in capitals is not read")
        << int(UpperCaseEnvironment) << QByteArray() << int(LocalName_) << libproxyReads << true;
    QTest::newRow(libproxyReads ? "http_proxy, NO_PROXY in capitals names the host"
                                : "http_proxy, NO_PROXY in capitals is not read")
        << int(Environment) << QByteArray("NO_PROXY=<host>") << int(LocalName_) << !libproxyReads << true;
    QTest::newRow("http_proxy, a loopback address") << int(Environment) << QByteArray() << int(Loopback) << false
                                                    << true;
    QTest::newRow("the host's application proxy") << int(ApplicationProxy) << QByteArray() << int(LocalName_) << true
                                                  << false;
    QTest::newRow("the host's application proxy, a loopback address")
        << int(ApplicationProxy) << QByteArray() << int(Loopback) << false << false;
    // no_proxy is the system's setting: a host's own choice stands.
    QTest::newRow("the host's application proxy, no_proxy is *")
        << int(ApplicationProxy) << QByteArray("*") << int(LocalName_) << true << false;
    QTest::newRow("the host's proxy factory, for the update host only")
        << int(HostFactory) << QByteArray() << int(LocalName_) << true << false;
    QTest::newRow("the host's proxy factory, no_proxy names the host")
        << int(HostFactory) << QByteArray("<host>") << int(LocalName_) << true << false;
}

void TestUpdateProxy::proxies()
{
    QFETCH(int, proxy);
    QFETCH(QByteArray, noProxy);
    QFETCH(int, target);
    QFETCH(bool, proxied);
    QFETCH(bool, linuxOnly);
#ifdef Q_OS_WIN
    constexpr bool onWindows = true;
#else
    constexpr bool onWindows = false;
#endif
    if (linuxOnly && onWindows)
        QSKIP("Qt on Windows reads Internet Options, not the environment");
    if (target == LocalName_ && local.name.isEmpty())
        QSKIP("the hosts file names no loopback address but localhost");

    HttpTestServer proxyServer;
    QVERIFY(proxyServer.listen());
    HttpTestServer direct;
    const QHostAddress directAddress = target == Loopback ? QHostAddress(QHostAddress::LocalHost) : local.address;
    QVERIFY2(direct.listen(directAddress), qPrintable(direct.errorString()));
    const QByteArray host = target == Loopback ? QByteArray("127.0.0.1") : local.name.toLatin1();
    const QByteArray authority = host + ":" + QByteArray::number(direct.port());
    const QByteArray url = "http://" + authority + versionPath;
    direct.answer(versionPath, 200, directFile);
    // A proxy gets the whole address in the request line.
    proxyServer.answer(url, 200, proxiedFile);

    const QByteArray proxyAddress = "http://127.0.0.1:" + QByteArray::number(proxyServer.port());
    switch (proxy) {
    case Environment: qputenv("http_proxy", proxyAddress); break;
    case UpperCaseEnvironment: qputenv("HTTP_PROXY", proxyAddress); break;
    case ApplicationProxy:
        QNetworkProxy::setApplicationProxy(QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"),
                                                         proxyServer.port()));
        break;
    case HostFactory: useFactory()->proxy(QString::fromLatin1(host), proxyServer.port()); break;
    }
    if (!noProxy.isEmpty()) {
        const QByteArray capitals = "NO_PROXY=";
        const bool inCapitals = noProxy.startsWith(capitals);
        qputenv(inCapitals ? "NO_PROXY" : "no_proxy", noProxy.mid(inCapitals ? capitals.size() : 0)
                                                          .replace("<host>", host)
                                                          .replace("<HOST>", host.toUpper())
                                                          .replace("<port>", QByteArray::number(direct.port())));
    }
    // What Qt chooses for the process, before and after: the check changes
    // none of it.
    const QNetworkProxyQuery query{QUrl(QString::fromLatin1(url))};
    const QList<QNetworkProxy> qtChoice = QNetworkProxyFactory::proxyForQuery(query);

    const TimedCheck check = timedCheck(url);
    const std::string& out = check.out;
    QVERIFY2(check.outcome, qPrintable(shown(out)));
    const std::string expected = proxied ? proxiedText : upToDateText();
    QVERIFY2(out == checkingLine() + expected + "\n", qPrintable(shown(out)));
    QCOMPARE(proxyServer.requests().size(), proxied ? 1 : 0);
    QCOMPARE(direct.requests().size(), proxied ? 0 : 1);
    if (proxied) {
        QVERIFY2(proxyServer.requests().at(0).startsWith(url + "?a=77&b=1&c=40000&d=5&"),
                 proxyServer.requests().at(0).constData());
    }
    QCOMPARE(QNetworkProxyFactory::proxyForQuery(query), qtChoice);
}

// A redirect to another host takes the proxy the host's factory gives for
// that host, not the first host's. A proxy answers for the hosts it stands
// for (updates.quellvantor.test, mirror.quellvantor.test: never resolved),
// a server of its own for the hosts file's loopback name.
void TestUpdateProxy::redirects_data()
{
    QTest::addColumn<QByteArray>("first");    // "proxied", or "direct" (the loopback name)
    QTest::addColumn<QByteArray>("then");     // where its redirect goes: "proxied", "direct" or "same host"
    QTest::addColumn<bool>("slowRedirect");   // the factory's answer for the redirect's host outlasts the deadline
    QTest::newRow("a proxied host redirects to one reached direct") << QByteArray("proxied") << QByteArray("direct")
                                                                    << false;
    QTest::newRow("a host reached direct redirects to a proxied one")
        << QByteArray("direct") << QByteArray("proxied") << false;
    QTest::newRow("a proxied host redirects to another path of its own")
        << QByteArray("proxied") << QByteArray("same host") << false;
    QTest::newRow("the redirect's lookup outlasts the deadline") << QByteArray("direct") << QByteArray("proxied")
                                                                 << true;
}

void TestUpdateProxy::redirects()
{
    QFETCH(QByteArray, first);
    QFETCH(QByteArray, then);
    QFETCH(bool, slowRedirect);
#if !defined(Q_OS_WIN) && QT_VERSION < QT_VERSION_CHECK(6, 0, 0)
    if (slowRedirect)
        QSKIP("with Qt 5 on Linux the lookup is made inside get(), on the main thread");
#endif
    if (local.name.isEmpty())
        QSKIP("the hosts file names no loopback address but localhost");
    HttpTestServer proxyServer;
    QVERIFY(proxyServer.listen());
    HttpTestServer direct;
    QVERIFY2(direct.listen(local.address), qPrintable(direct.errorString()));
    const QByteArray port = ":" + QByteArray::number(direct.port());
    const auto address = [&](const QByteArray& where, const QByteArray& path) {
        // The first host, and a redirect to the same host, are proxied.
        const QByteArray host = where == "direct"    ? local.name.toLatin1()
                                : where == "proxied" ? QByteArray("mirror.quellvantor.test")
                                                     : QByteArray("updates.quellvantor.test");
        return "http://" + host + port + path;
    };
    const QByteArray url = first == "direct" ? address("direct", versionPath) : address("first", versionPath);
    const QByteArray target = address(then, "/moved/version.txt");
    // A proxy gets the whole address in the request line, a server the path.
    HttpTestServer& firstServer = first == "direct" ? direct : proxyServer;
    HttpTestServer& targetServer = then == "direct" ? direct : proxyServer;
    firstServer.redirect(first == "direct" ? versionPath : url, target);
    targetServer.answer(then == "direct" ? QByteArray("/moved/version.txt") : target, 200, proxiedFile);

    TestProxyFactory* hostFactory = useFactory(slowRedirect ? slowLookupMs : 0);
    hostFactory->proxy(QStringLiteral("updates.quellvantor.test"), proxyServer.port());
    hostFactory->proxy(QStringLiteral("mirror.quellvantor.test"), proxyServer.port());
    if (slowRedirect)
        hostFactory->slow(QStringLiteral("mirror.quellvantor.test"));

    const TimedCheck check = timedCheck(url);
    const std::string& out = check.out;
    QVERIFY2(check.outcome, qPrintable(shown(out)));
    const qint64 ended = check.endedMs;
    const std::string expected = slowRedirect ? failedText(site) : proxiedText;
    QVERIFY2(out == checkingLine() + expected + "\n", qPrintable(shown(out)));
    QVERIFY2(firstServer.requests().value(0).startsWith((first == "direct" ? versionPath : url) + "?a=77&"),
             firstServer.requests().value(0).constData());
    const QList<QByteArray> targetRequests = targetServer.requests().mid(&firstServer == &targetServer ? 1 : 0);
    const QByteArray targetRequest = then == "direct" ? QByteArray("/moved/version.txt") : target;
    QCOMPARE(targetRequests, slowRedirect ? QList<QByteArray>() : QList<QByteArray>{targetRequest});
    if (&firstServer != &targetServer)
        QCOMPARE(firstServer.requests().size(), 1);
    if (slowRedirect) {
        const qint64 gap = check.gapMs;
        QVERIFY2(ended >= 1900 && ended < slowLookupMs, qPrintable(QString::number(ended)));
        QVERIFY2(gap < 500, qPrintable(QStringLiteral("the main thread stood still for %1 ms").arg(gap)));
    }
}

// Redirects on loopback, where nothing is looked up: to another port too,
// after hops on the same one, up to Qt's 50 redirects.
void TestUpdateProxy::loopbackRedirects_data()
{
    QTest::addColumn<int>("samePortHops"); // before the one to another port
    QTest::addColumn<bool>("followed");
    QTest::newRow("to another port") << 0 << true;
    QTest::newRow("a hop on the same port, then to another port") << 1 << true;
    QTest::newRow("50 redirects") << 49 << true;
    QTest::newRow("51 redirects are too many") << 50 << false;
}

void TestUpdateProxy::loopbackRedirects()
{
    QFETCH(int, samePortHops);
    QFETCH(bool, followed);
    HttpTestServer first;
    QVERIFY(first.listen());
    HttpTestServer second;
    QVERIFY(second.listen());
    const QByteArray target = second.url("/moved/version.txt");
    QByteArray from = versionPath;
    for (int hop = 1; hop <= samePortHops; ++hop) {
        const QByteArray to = "/hop/" + QByteArray::number(hop);
        first.redirect(from, to);
        from = to;
    }
    first.redirect(from, target);
    second.answer("/moved/version.txt", 200, proxiedFile);
    const TimedCheck check = timedCheck(first.url(versionPath));
    const std::string& out = check.out;
    QVERIFY2(check.outcome, qPrintable(shown(out)));
    QVERIFY2(out == checkingLine() + (followed ? proxiedText : failedText(site)) + "\n", qPrintable(shown(out)));
    QCOMPARE(first.requests().size(), samePortHops + 1);
    QCOMPARE(second.requests(), followed ? QList<QByteArray>{"/moved/version.txt"} : QList<QByteArray>());
}

// Phase 6 with a proxy lookup slower than the deadline, then the deadline,
// or phase 5 (the checker destroyed) while the lookup still runs.
void TestUpdateProxy::slowLookup_data()
{
    QTest::addColumn<bool>("endDuringLookup");
    QTest::newRow("the deadline comes first") << false;
    QTest::newRow("phase 5 during the lookup") << true;
}

void TestUpdateProxy::slowLookup()
{
    QFETCH(bool, endDuringLookup);
    LIC_SKIP_WHERE_LOOKUP_STAYS_IN_GET();
    HttpTestServer direct;
    QVERIFY(direct.listen());
    direct.answer(versionPath, 200, directFile);
    // Not loopback, so the factory is asked; never reached, so never resolved.
    const QByteArray url = "http://updates.quellvantor.test:" + QByteArray::number(direct.port()) + versionPath;
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    auto checker = std::make_unique<CUpdateCheck>(77, "0123456789abcdef0123456789abcdef", 1, 40000, 5,
                                                  url.toStdString(), folder.path().toStdString(),
                                                  VClock::currentSeconds,
                                                  folder.filePath(QStringLiteral("user-data")).toStdString());
    useFactory(slowLookupMs);

    StdoutCapture capture;
    MainThreadWatchdog watchdog;
    QElapsedTimer clock;
    clock.start();
    checker->checkForUpdate();
    std::string out;
    if (endDuringLookup) {
        QVERIFY(waitUntil([this] { return factory->asked == 1; }, 1000));
        QTest::qWait(100);
        QElapsedTimer ending;
        ending.start();
        checker.reset();
        QVERIFY2(ending.elapsed() < 1000, qPrintable(QStringLiteral("phase 5 took %1 ms").arg(ending.elapsed())));
        out = capture.take();
    } else {
        QVERIFY2(waitForOutcomes(capture, out), qPrintable(shown(out)));
    }
    const qint64 ended = clock.elapsed();
    const qint64 gap = watchdog.longestGapMs();
    qInfo("the main thread's longest gap: %lld ms; the check ended after %lld ms", gap, ended);
    QVERIFY2(out == checkingLine() + failedText(site) + "\n", qPrintable(shown(out)));
    // The lookup was still running: the deadline, not its answer, ended it.
    QCOMPARE(factory->answered.load(), 0);
    if (!endDuringLookup)
        QVERIFY2(ended >= 1900 && ended < slowLookupMs, qPrintable(QString::number(ended)));
    // A frozen main thread would show the whole lookup here.
    QVERIFY2(gap < 500, qPrintable(QStringLiteral("the main thread stood still for %1 ms").arg(gap)));

    // The lookup's late answer goes nowhere: no request, no second outcome.
    dropFactory();
    QTest::qWait(100);
    QCOMPARE(capture.take(), std::string());
    QCOMPARE(direct.requests().size(), 0);
    if (checker)
        QCOMPARE(checker->findChildren<QObject*>(), QList<QObject*>());
}

// Thirty checks in a row, each made and ended (phase 4, 6 and 5) while the
// first one's slow lookup still runs, and a last one left to run: one
// lookup thread for them all. The lookups of the checks already gone are
// never made; the last check, its lookup waiting or too slow, fails at its
// deadline, once.
void TestUpdateProxy::oneLookupThread()
{
    LIC_SKIP_WHERE_LOOKUP_STAYS_IN_GET();
    // The threads the system starts once for what a check uses: Qt's for a
    // network manager, and the one of multimedia timers (a precise timer),
    // which lives while such a timer runs.
    { QNetworkAccessManager warmUp; }
    QTimer precise;
    precise.setTimerType(Qt::PreciseTimer);
    precise.start(60000);
    QTest::qWait(100);
    const int before = testlib::threadCount();
    QVERIFY(before > 0);
    useFactory(slowLookupMs);
    const QByteArray url = "http://updates.quellvantor.test:9" + versionPath;
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const auto checker = [&](int round) {
        const QString state = folder.filePath(QString::number(round));
        return std::make_unique<CUpdateCheck>(77, "0123456789abcdef0123456789abcdef", 1, 40000, 5, url.toStdString(),
                                              state.toStdString(), VClock::currentSeconds,
                                              (state + QStringLiteral("/user-data")).toStdString());
    };
    StdoutCapture capture;
    int most = 0;
    for (int round = 0; round < 30; ++round) {
        checker(round)->checkForUpdate();
        QTest::qWait(5);
        most = std::max(most, testlib::threadCount());
    }
    QElapsedTimer clock;
    clock.start();
    const auto last = checker(30);
    last->checkForUpdate();
    most = std::max(most, testlib::threadCount());
    qInfo("threads: %d before, at most %d during the checks", before, most);
    QVERIFY2(most <= before + 1, qPrintable(QStringLiteral("%1 threads beside %2").arg(most - before).arg(before)));
    std::string out;
    QVERIFY2(waitForOutcomes(capture, out, 31), qPrintable(shown(out)));
    const qint64 ended = clock.elapsed();
    QTest::qWait(200);
    out += capture.take();
    std::string expected;
    for (int round = 0; round <= 30; ++round)
        expected += checkingLine() + failedText(site) + "\n";
    QVERIFY2(out == expected, qPrintable(shown(out)));
    QVERIFY2(ended >= 1900 && ended < slowLookupMs, qPrintable(QString::number(ended)));
    // None of the lookups of the checks already gone was made: the first
    // check's, and the last one's where the first ended before its
    // deadline (rounds slowed down by a busy machine); then the thread ended.
    QVERIFY(waitUntil([this] { return factory->answered == factory->asked; }, 2 * slowLookupMs + 5000));
    QTest::qWait(200);
    QVERIFY2(factory->asked <= 2, qPrintable(QString::number(factory->asked)));
    dropFactory();
    QVERIFY2(waitUntil([&] { return testlib::threadCount() <= before; }, 2000), "the lookup thread stayed");
}

// libproxy itself: http_proxy names a PAC file whose server holds it back.
// libproxy fetches it inside the lookup, for up to a minute; the main
// thread goes on, and the deadline ends the check.
void TestUpdateProxy::slowPacFile()
{
#if defined(Q_OS_WIN) || QT_VERSION < QT_VERSION_CHECK(6, 0, 0)
    QSKIP("only Qt 6 on Linux looks proxies up through libproxy");
#endif
    const QByteArray url = "http://updates.quellvantor.test:1" + versionPath;
    TimedCheck check;
    {
        HttpTestServer pacServer;
        QVERIFY(pacServer.listen());
        pacServer.neverAnswer("/proxy.pac");
        qputenv("http_proxy", "pac+http://127.0.0.1:" + QByteArray::number(pacServer.port()) + "/proxy.pac");
        check = timedCheck(url);
        QCOMPARE(pacServer.requests().size(), 1);
    }
    // The server's close ends the fetch; Qt's proxy lock, which the lookup
    // holds, is free again once it has.
    QNetworkProxyFactory::proxyForQuery(QNetworkProxyQuery(QUrl(QString::fromLatin1(url))));
    qInfo("the main thread's longest gap: %lld ms; the check ended after %lld ms", check.gapMs, check.endedMs);
    QVERIFY2(check.outcome && check.out == checkingLine() + failedText(site) + "\n", qPrintable(shown(check.out)));
    QVERIFY2(check.endedMs >= 1900 && check.endedMs < slowLookupMs, qPrintable(QString::number(check.endedMs)));
    QVERIFY2(check.gapMs < 500, qPrintable(QStringLiteral("the main thread stood still for %1 ms").arg(check.gapMs)));
}

// The built plug-in: phase 5, simEnd and unloading while the lookup runs
// return at once; the plug-in stays mapped until the lookup is out of its
// code, then goes.
void TestUpdateProxy::unloadDuringSlowLookup()
{
    LIC_SKIP_WHERE_LOOKUP_STAYS_IN_GET();
    const QString stateFile = QCoreApplication::applicationDirPath() + QStringLiteral("/updtChck.dat");
    QFile::remove(stateFile);
    StdoutCapture capture;
    {
        PluginLibrary plugin;
        QVERIFY(startPlugin(plugin));
        QVERIFY(plugin.initStandard());
        plugin.licPlugin_run(4);
        useFactory(slowLookupMs);
        MainThreadWatchdog watchdog;
        plugin.licPlugin_run(6);
        QVERIFY(waitUntil([this] { return factory->asked == 1; }, 1000));
        QTest::qWait(100);
        QElapsedTimer ending;
        ending.start();
        plugin.licPlugin_run(5);
        plugin.simEnd();
        plugin.unload();
        QVERIFY2(ending.elapsed() < 1000, qPrintable(QStringLiteral("ending took %1 ms").arg(ending.elapsed())));
        const qint64 gap = watchdog.longestGapMs();
        qInfo("the main thread's longest gap: %lld ms", gap);
        QVERIFY2(gap < 500, qPrintable(QStringLiteral("the main thread stood still for %1 ms").arg(gap)));
    }
    QVERIFY2(PluginLibrary::isMapped(), "unloaded while the lookup was still in its code");
    dropFactory();
    QVERIFY2(waitUntil([] { return !PluginLibrary::isMapped(); }, 2000), "still mapped after the lookup ended");
    std::string out = capture.take();
    QVERIFY2(out == "lic: 1\n" + std::string(checkingLine()) + failedText(LIC_PROXY_PLUGIN_SITE) + "\n",
             qPrintable(shown(out)));
    QCOMPARE(fileBytes(stateFile).size(), 8);
    QFile::remove(stateFile);
}

// The plug-in unloaded during a slow lookup stays mapped, and the host's next
// load gets that same copy: its next start begins from the initial state,
// so the queries before licPlugin_init answer as at the first load.
void TestUpdateProxy::loadAgainDuringSlowLookup()
{
    LIC_SKIP_WHERE_LOOKUP_STAYS_IN_GET();
    const QString stateFile = QCoreApplication::applicationDirPath() + QStringLiteral("/updtChck.dat");
    QFile::remove(stateFile);
    StdoutCapture capture;
    PluginLibrary plugin;
    const auto about = [&plugin] {
        char* title = nullptr;
        const std::string text = PluginLibrary::text(plugin.licPlugin_getAboutStr(&title));
        return PluginLibrary::text(title) + "\n" + text;
    };
    QVERIFY(startPlugin(plugin));
    const std::string initialAbout = about();
    QVERIFY(plugin.initStandard());
    plugin.licPlugin_run(4);
    useFactory(slowLookupMs);
    plugin.licPlugin_run(6);
    QVERIFY(waitUntil([this] { return factory->asked == 1; }, 1000));
    plugin.licPlugin_run(5);
    plugin.simEnd();
    plugin.unload();
    QVERIFY2(PluginLibrary::isMapped(), "unloaded while the lookup was still in its code");

    QVERIFY(startPlugin(plugin));
    QCOMPARE(plugin.licPlugin_getIntVal(2), -1);
    QCOMPARE(PluginLibrary::text(plugin.licPlugin_getStringVal(2)), std::string("Quellvantor (customized)"));
    QCOMPARE(about(), initialAbout);
    QCOMPARE(PluginLibrary::text(plugin.licPlugin_getStringVal(9)), std::string());
    plugin.simEnd();
    plugin.unload();
    dropFactory();
    QVERIFY2(waitUntil([] { return !PluginLibrary::isMapped(); }, 2000), "still mapped after the lookup ended");
    capture.take();
    QFile::remove(stateFile);
}

// Phases 4 and 6 thirty times in one run while the lookup is slow, where
// each phase 6 finds the program's file gone and every write after it finds
// no place (the file gives way to a folder, the user's folder cannot be
// made): the run's record is the plug-in's, so one lookup is made.
void TestUpdateProxy::manyRoundsOneLookup()
{
    LIC_SKIP_WHERE_LOOKUP_STAYS_IN_GET();
    const QString stateFile = QCoreApplication::applicationDirPath() + QStringLiteral("/updtChck.dat");
    const QString userFolder = userDataFolder() + QStringLiteral("/Quellvantor");
    QFile::remove(stateFile);
    QVERIFY(QDir(userFolder).removeRecursively() && QDir().mkpath(userDataFolder()));
    QVERIFY(writeFile(userFolder, "a file where the folder would be"));
    StdoutCapture capture;
    {
        PluginLibrary plugin;
        QVERIFY(startPlugin(plugin));
        QVERIFY(plugin.initStandard());
        useFactory(slowLookupMs);
        // Each phase 6 finds a place for the record; each write after it none.
        for (int round = 0; round < 30; ++round) {
            plugin.licPlugin_run(4);
            QVERIFY(QDir(stateFile).removeRecursively());
            plugin.licPlugin_run(6);
            QVERIFY((QFile::remove(stateFile) || !QFileInfo::exists(stateFile)) && QDir().mkpath(stateFile));
            QTest::qWait(10);
        }
        QTest::qWait(100);
        QCOMPARE(factory->asked.load(), 1);
        plugin.licPlugin_run(5);
        plugin.simEnd();
        plugin.unload();
    }
    dropFactory();
    QVERIFY2(waitUntil([] { return !PluginLibrary::isMapped(); }, 2000), "still mapped after the lookup ended");
    const std::string out = capture.take();
    QVERIFY2(out == "lic: 1\n" + std::string(checkingLine()) + failedText(LIC_PROXY_PLUGIN_SITE) + "\n",
             qPrintable(shown(out)));
    QVERIFY(QDir(stateFile).removeRecursively() && QFile::remove(userFolder));
}

LIC_UPDATE_TEST_MAIN(TestUpdateProxy)
#include "tst_update_proxy.moc"
