// Phase 6 over HTTPS, through a plug-in built with LIC_UPDATE_HTTPS=ON and a
// CA of the bench's own pinned, against a TLS server on loopback: the due
// phase 6 until licPlugin_run returns, against bare Qt handing the same
// request, pinned configuration and all (parsed from the PEM text, as the
// checker's first due check does), to its own manager (the rule and the
// 8-byte read as in the HTTP floor). Phase 4 of that plug-in against phase 4
// of the plain-HTTP one: a pin costs a start nothing. Also the main thread's
// longest stand-still during whole checks over TLS, handshake included,
// measured by a timer on the main loop: printed, never judged.
#include "benches.h"
#include "phase6_support.h"
#include "plugin_library.h"
#include "ratio_report.h"
#include "tls_server.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QHostAddress>
#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslConfiguration>
#include <QSslKey>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <memory>
#include <string>

namespace bench {

namespace {

constexpr quint16 port = LIC_BENCH_HTTPS_PORT;

QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QString certificate(const char* name)
{
    return QStringLiteral(LIC_BENCH_TLS_DIR "/") + QLatin1String(name);
}

std::unique_ptr<lictest::TlsServer> server;

bool serverUp(benchmark::State& state)
{
    if (server)
        return true;
    auto candidate = std::make_unique<lictest::TlsServer>(
        QSslCertificate::fromData(fileBytes(certificate("valid.pem"))),
        QSslKey(fileBytes(certificate("valid.key")), QSsl::Rsa), [] {});
    if (!candidate->listen(QHostAddress::LocalHost, port)) {
        state.SkipWithError(("cannot listen on 127.0.0.1:" + std::to_string(port)).c_str());
        return false;
    }
    server = std::move(candidate);
    return true;
}

std::unique_ptr<PluginLibrary> httpsPlugin;

PluginLibrary* pluginUp(benchmark::State& state)
{
    if (!httpsPlugin) {
        auto candidate = std::make_unique<PluginLibrary>(LIC_BENCH_HTTPS_PLUGIN_PATH);
        if (!candidate->load()) {
            state.SkipWithError(("cannot load the HTTPS plug-in: " + candidate->error()).c_str());
            return nullptr;
        }
        candidate->initStandard();
        httpsPlugin = std::move(candidate);
    }
    return httpsPlugin.get();
}

void phase6DueHttps(benchmark::State& state)
{
    if (PluginLibrary* plugin = serverUp(state) ? pluginUp(state) : nullptr)
        timeDuePhase6(state, *plugin);
}

const QByteArray requestUrl = "https://127.0.0.1:" + QByteArray::number(port)
    + "/lastQuellvantorVersion.txt?a=2166136261&b=1&c=40000&d=5&e=0&f=0&g=0"
      "&h=0123456789abcdef0123456789abcdef&info=anonymizedData";

// What bare Qt needs for the same request: the rule, the read, the record
// written before the request, and a GET
// with its timer and the pinned CA on the request's own configuration.
void floorDueHttps(benchmark::State& state)
{
    if (!serverUp(state))
        return;
    if (!writeState(0.0f, 0.0f)) {
        state.SkipWithError("cannot write the state file");
        return;
    }
    const QByteArray pem = fileBytes(certificate("ca.pem"));
    const QString path = stateFilePath();
    QObject owner;
    for (auto _ : state) {
        QNetworkAccessManager* manager = nullptr;
        QTimer* timer = nullptr;
        QNetworkReply* reply = nullptr;
        bool finished = false;
        bool read = false;
        state.SetIterationTime(secondsOf([&] {
            read = ruleReadAndRecord(path);
            manager = new QNetworkAccessManager(&owner);
            timer = new QTimer(&owner);
            timer->start(2000);
            QObject::connect(manager, &QNetworkAccessManager::finished, [&finished](QNetworkReply*) {
                finished = true;
            });
            QObject::connect(timer, &QTimer::timeout, [&reply] { reply->abort(); });
            QNetworkRequest request(QUrl(QString::fromUtf8(requestUrl), QUrl::TolerantMode));
            request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                                 QNetworkRequest::NoLessSafeRedirectPolicy);
            QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
            tls.setCaCertificates(QSslCertificate::fromData(pem));
            request.setSslConfiguration(tls);
            reply = manager->get(request);
        }));
        const bool answered = spinUntil([&finished] { return finished; });
        const bool good = reply->error() == QNetworkReply::NoError;
        delete timer;
        delete manager;
        if (!read || !answered || !good) {
            state.SkipWithError(!read ? "cannot read the state file" : "no good reply from the TLS server");
            break;
        }
    }
}

// Phase 4 alone: the checker made, nothing read or parsed.
void timePhase4(benchmark::State& state, PluginLibrary& plugin)
{
    for (auto _ : state) {
        plugin.licPlugin_run(phaseDestroy);
        state.SetIterationTime(secondsOf([&] { plugin.licPlugin_run(phaseCreate); }));
    }
    plugin.licPlugin_run(phaseDestroy);
}

void phase4HttpsPinned(benchmark::State& state)
{
    if (PluginLibrary* plugin = pluginUp(state))
        timePhase4(state, *plugin);
}

// Whole checks, phase 6 to the recorded outcome, with a timer asking to run
// every millisecond; the longest time between two of its turns.
void mainThreadGapHttps(benchmark::State& state)
{
    PluginLibrary* plugin = serverUp(state) ? pluginUp(state) : nullptr;
    if (!plugin)
        return;
    double longestMs = 0.0;
    for (auto _ : state) {
        // A run of its own each time: simEnd ends the run's record of checks.
        plugin->licPlugin_run(phaseDestroy);
        plugin->simEnd();
        if (!writeState(0.0f, 0.0f)) {
            state.SkipWithError("cannot reset the state file");
            break;
        }
        plugin->licPlugin_run(phaseCreate);
        QElapsedTimer gap;
        qint64 longestNs = 0;
        QTimer watchdog;
        watchdog.setTimerType(Qt::PreciseTimer);
        QObject::connect(&watchdog, &QTimer::timeout, [&] {
            longestNs = std::max(longestNs, gap.nsecsElapsed());
            gap.restart();
        });
        watchdog.start(1);
        gap.start();
        plugin->licPlugin_run(phaseCheck);
        QEventLoop loop;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (lastCheckRecorded())
                loop.quit();
        });
        poll.start(1);
        QTimer::singleShot(replyWaitMs, &loop, &QEventLoop::quit);
        loop.exec();
        longestNs = std::max(longestNs, gap.nsecsElapsed());
        if (!lastCheckRecorded()) {
            state.SkipWithError("the plug-in did not record the check");
            break;
        }
        longestMs = std::max(longestMs, longestNs / 1e6);
    }
    plugin->licPlugin_run(phaseDestroy);
    state.counters["longest_gap_ms"] = longestMs;
    addMeasurement("tls_check_main_thread_longest_gap", longestMs, "ms", 50.0);
}

} // namespace

void registerPhase6HttpsBenchmarks(PluginLibrary& plainPlugin)
{
    constexpr double phase4Seconds = 0.1;
    repeated(benchmark::RegisterBenchmark("phase4_https_pinned", phase4HttpsPinned), phase4Seconds)->UseManualTime();
    repeated(benchmark::RegisterBenchmark("phase4_http",
                                          [&plainPlugin](benchmark::State& s) { timePhase4(s, plainPlugin); }),
             phase4Seconds)
        ->UseManualTime();
    addGoal({"phase4_https_pinned", "phase4_https_pinned", "phase4_http", 1.2});
    constexpr double dueSeconds = 0.05;
    repeated(benchmark::RegisterBenchmark("phase6_due_https", phase6DueHttps), dueSeconds)->UseManualTime();
    repeated(benchmark::RegisterBenchmark("floor_due_https_rule_read_8_record_qt_get_pinned", floorDueHttps), dueSeconds)
        ->UseManualTime();
    benchmark::RegisterBenchmark("tls_check_main_thread_gap", mainThreadGapHttps)->Iterations(20);
    addGoal({"phase6_due_https", "phase6_due_https", "floor_due_https_rule_read_8_record_qt_get_pinned", 1.2});
}

void endPhase6HttpsBenchmarks()
{
    if (httpsPlugin) {
        httpsPlugin->licPlugin_run(phaseDestroy);
        httpsPlugin.reset();
    }
    server.reset();
}

} // namespace bench
