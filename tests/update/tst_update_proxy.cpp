// The update request and proxies. A proxy on loopback answers for a host
// name that is not loopback (Qt never proxies loopback), a server of its
// own for the same name when the request goes direct: the outcome tells
// which answered. On Linux Qt 5 reads http_proxy and no_proxy, lower case
// only, and Qt 6 asks libproxy, which reads the capitals too; on both
// systems the host's application proxy is used. On Windows, and on Linux
// with Qt 6, a proxy lookup slower than the deadline (a slow factory
// standing in for WPAD, or a PAC file that libproxy fetches) never holds the
// main thread, fails the check at the deadline, and phase 5, simEnd and
// unloading during it return at once.
#include "http_test_server.h"
#include "plugin_library.h"
#include "proxy_lookup.h"
#include "update_check.h"
#include "update_test_support.h"
#include "working_directory_guard.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHostAddress>
#include <QNetworkProxy>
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
constexpr bool capitalsRead = true;
#else
constexpr bool capitalsRead = false;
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

// Stands in for a system lookup that takes seconds (WPAD over DHCP and DNS).
class SlowProxyFactory : public QNetworkProxyFactory
{
public:
    std::atomic<int> asked{0};
    std::atomic<int> answered{0};

    QList<QNetworkProxy> queryProxy(const QNetworkProxyQuery&) override
    {
        ++asked;
        QThread::msleep(slowLookupMs);
        ++answered;
        return {QNetworkProxy(QNetworkProxy::NoProxy)};
    }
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

} // namespace

class TestUpdateProxy : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void lookupNeeded_data();
    void lookupNeeded();
    void proxies_data();
    void proxies();
    void slowLookup_data();
    void slowLookup();
    void slowPacFile();
    void unloadDuringSlowLookup();
    void loadAgainDuringSlowLookup();
    void manyRoundsOneLookup();

private:
    // Waits until the slow factory has answered every query, then gives Qt
    // back the system's configuration (which deletes the factory).
    void dropSlowFactory();
    // Loads the plug-in and starts it beside the stand-in host.
    static bool startPlugin(PluginLibrary& plugin);
    // The host's application proxy factory, from now on: the slow one.
    void useSlowFactory();
    static void removeLeftStateFolder();

    LocalName local;
    SlowProxyFactory* slowFactory = nullptr;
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
    dropSlowFactory();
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

void TestUpdateProxy::useSlowFactory()
{
    slowFactory = new SlowProxyFactory;
    QNetworkProxyFactory::setApplicationProxyFactory(slowFactory);
}

void TestUpdateProxy::dropSlowFactory()
{
    if (!slowFactory)
        return;
    // The factory runs under Qt's proxy lock, which replacing it takes.
    QVERIFY2(waitUntil([this] { return slowFactory->answered == slowFactory->asked; }, slowLookupMs + 5000),
             "the slow lookup never ended");
    QNetworkProxyFactory::setUseSystemConfiguration(true);
    slowFactory = nullptr;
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

enum Proxy { Environment, UpperCaseEnvironment, ApplicationProxy };
enum Target { LocalName_, Loopback };

void TestUpdateProxy::proxies_data()
{
    QTest::addColumn<int>("proxy");
    // no_proxy, a name, "<host>" for the request's; NO_PROXY=... for the capitals
    QTest::addColumn<QByteArray>("noProxy");
    QTest::addColumn<int>("target");
    QTest::addColumn<bool>("proxied");
    QTest::addColumn<bool>("linuxOnly");

    QTest::newRow("http_proxy") << int(Environment) << QByteArray() << int(LocalName_) << true << true;
    QTest::newRow("http_proxy, no_proxy names the host")
        << int(Environment) << QByteArray("<host>") << int(LocalName_) << false << true;
    QTest::newRow("http_proxy, no_proxy names another host")
        << int(Environment) << QByteArray("updates.other.test") << int(LocalName_) << true << true;
    QTest::newRow(capitalsRead ? "HTTP_PROXY in capitals is read" : "HTTP_PROXY in capitals is not read")
        << int(UpperCaseEnvironment) << QByteArray() << int(LocalName_) << capitalsRead << true;
    QTest::newRow(capitalsRead ? "http_proxy, NO_PROXY in capitals names the host"
                               : "http_proxy, NO_PROXY in capitals is not read")
        << int(Environment) << QByteArray("NO_PROXY=<host>") << int(LocalName_) << !capitalsRead << true;
    QTest::newRow("http_proxy, a loopback address") << int(Environment) << QByteArray() << int(Loopback) << false
                                                    << true;
    QTest::newRow("the host's application proxy") << int(ApplicationProxy) << QByteArray() << int(LocalName_) << true
                                                  << false;
    QTest::newRow("the host's application proxy, a loopback address")
        << int(ApplicationProxy) << QByteArray() << int(Loopback) << false << false;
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
    }
    if (!noProxy.isEmpty()) {
        const QByteArray capitals = "NO_PROXY=";
        const char* name = noProxy.startsWith(capitals) ? "NO_PROXY" : "no_proxy";
        const QByteArray value = noProxy.mid(noProxy.startsWith(capitals) ? capitals.size() : 0);
        qputenv(name, value == "<host>" ? host : value);
    }

    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    CUpdateCheck checker(77, "0123456789abcdef0123456789abcdef", 1, 40000, 5, url.toStdString(),
                         folder.path().toStdString(), VClock::currentSeconds,
                         folder.filePath(QStringLiteral("user-data")).toStdString());
    StdoutCapture capture;
    checker.checkForUpdate();
    std::string out;
    QVERIFY2(waitForOutcomes(capture, out), qPrintable(shown(out)));
    const std::string expected = proxied ? proxiedText : upToDateText();
    QVERIFY2(out == checkingLine() + expected + "\n", qPrintable(shown(out)));
    QCOMPARE(proxyServer.requests().size(), proxied ? 1 : 0);
    QCOMPARE(direct.requests().size(), proxied ? 0 : 1);
    if (proxied) {
        QVERIFY2(proxyServer.requests().at(0).startsWith(url + "?a=77&b=1&c=40000&d=5&"),
                 proxyServer.requests().at(0).constData());
    }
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
    useSlowFactory();

    StdoutCapture capture;
    MainThreadWatchdog watchdog;
    QElapsedTimer clock;
    clock.start();
    checker->checkForUpdate();
    std::string out;
    if (endDuringLookup) {
        QVERIFY(waitUntil([this] { return slowFactory->asked == 1; }, 1000));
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
    QCOMPARE(slowFactory->answered.load(), 0);
    if (!endDuringLookup)
        QVERIFY2(ended >= 1900 && ended < slowLookupMs, qPrintable(QString::number(ended)));
    // A frozen main thread would show the whole lookup here.
    QVERIFY2(gap < 500, qPrintable(QStringLiteral("the main thread stood still for %1 ms").arg(gap)));

    // The lookup's late answer goes nowhere: no request, no second outcome.
    dropSlowFactory();
    QTest::qWait(100);
    QCOMPARE(capture.take(), std::string());
    QCOMPARE(direct.requests().size(), 0);
    if (checker)
        QCOMPARE(checker->findChildren<QObject*>(), QList<QObject*>());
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
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    std::string out;
    qint64 ended = 0;
    qint64 gap = 0;
    {
        HttpTestServer pacServer;
        QVERIFY(pacServer.listen());
        pacServer.neverAnswer("/proxy.pac");
        qputenv("http_proxy", "pac+http://127.0.0.1:" + QByteArray::number(pacServer.port()) + "/proxy.pac");
        CUpdateCheck checker(77, "0123456789abcdef0123456789abcdef", 1, 40000, 5, url.toStdString(),
                             folder.path().toStdString(), VClock::currentSeconds,
                             folder.filePath(QStringLiteral("user-data")).toStdString());
        StdoutCapture capture;
        MainThreadWatchdog watchdog;
        QElapsedTimer clock;
        clock.start();
        checker.checkForUpdate();
        QVERIFY2(waitForOutcomes(capture, out), qPrintable(shown(out)));
        ended = clock.elapsed();
        gap = watchdog.longestGapMs();
        QCOMPARE(pacServer.requests().size(), 1);
    }
    // The server's close ends the fetch; Qt's proxy lock, which the lookup
    // holds, is free again once it has.
    QNetworkProxyFactory::proxyForQuery(QNetworkProxyQuery(QUrl(QString::fromLatin1(url))));
    qInfo("the main thread's longest gap: %lld ms; the check ended after %lld ms", gap, ended);
    QVERIFY2(out == checkingLine() + failedText(site) + "\n", qPrintable(shown(out)));
    QVERIFY2(ended >= 1900 && ended < slowLookupMs, qPrintable(QString::number(ended)));
    QVERIFY2(gap < 500, qPrintable(QStringLiteral("the main thread stood still for %1 ms").arg(gap)));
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
        useSlowFactory();
        MainThreadWatchdog watchdog;
        plugin.licPlugin_run(6);
        QVERIFY(waitUntil([this] { return slowFactory->asked == 1; }, 1000));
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
    dropSlowFactory();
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
    useSlowFactory();
    plugin.licPlugin_run(6);
    QVERIFY(waitUntil([this] { return slowFactory->asked == 1; }, 1000));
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
    dropSlowFactory();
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
        useSlowFactory();
        // Each phase 6 finds a place for the record; each write after it none.
        for (int round = 0; round < 30; ++round) {
            plugin.licPlugin_run(4);
            QVERIFY(QDir(stateFile).removeRecursively());
            plugin.licPlugin_run(6);
            QVERIFY((QFile::remove(stateFile) || !QFileInfo::exists(stateFile)) && QDir().mkpath(stateFile));
            QTest::qWait(10);
        }
        QTest::qWait(100);
        QCOMPARE(slowFactory->asked.load(), 1);
        plugin.licPlugin_run(5);
        plugin.simEnd();
        plugin.unload();
    }
    dropSlowFactory();
    QVERIFY2(waitUntil([] { return !PluginLibrary::isMapped(); }, 2000), "still mapped after the lookup ended");
    const std::string out = capture.take();
    QVERIFY2(out == "lic: 1\n" + std::string(checkingLine()) + failedText(LIC_PROXY_PLUGIN_SITE) + "\n",
             qPrintable(shown(out)));
    QVERIFY(QDir(stateFile).removeRecursively() && QFile::remove(userFolder));
}

LIC_UPDATE_TEST_MAIN(TestUpdateProxy)
#include "tst_update_proxy.moc"
