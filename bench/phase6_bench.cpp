// Phase 6 on the host's main thread, until licPlugin_run returns, against
// the least bare Qt needs for the same outcome: the one logging rule that
// every phase 6 sets, one read of the 8-byte state file and, when a check is
// due, a GET. A due check and the first phase 6 of a run are timed by hand
// around the one call; sending off the reply, making the checker (phase 4)
// and writing the state file of an earlier run happen outside the timing.
// The state file lies beside this program, on whatever the build folder is
// on; each benchmark's label names the kind of file system.
#include "benches.h"
#include "phase6_support.h"
#include "plugin_library.h"
#include "ratio_report.h"

#include <QCoreApplication>
#include <QFile>
#include <QHash>
#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QObject>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>

#include <ctime>
#include <linux/magic.h>
#include <sys/vfs.h>
#include <memory>
#include <string>
#include <vector>

namespace bench {

namespace {

constexpr quint16 port = LIC_BENCH_PORT;

// Answers every GET with the same up-to-date version file and closes.
class LoopbackServer
{
public:
    LoopbackServer()
    {
        const QByteArray body = "last: 40000 rev5\n";
        response = "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nConnection: close\r\nContent-Length: "
            + QByteArray::number(body.size()) + "\r\n\r\n" + body;
        QObject::connect(&server, &QTcpServer::newConnection, [this] { accept(); });
    }

    bool listen() { return server.listen(QHostAddress::LocalHost, port); }
    QString error() const { return server.errorString(); }

private:
    void accept()
    {
        while (QTcpSocket* socket = server.nextPendingConnection()) {
            QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                QByteArray& request = pending[socket];
                request += socket->readAll();
                if (request.contains("\r\n\r\n")) {
                    pending.remove(socket);
                    socket->write(response);
                    socket->disconnectFromHost();
                }
            });
        }
    }

    // Declared before the server, so they outlive the sockets it deletes.
    QByteArray response;
    QHash<QTcpSocket*, QByteArray> pending;
    QTcpServer server;
};

// A RAM file system hides the cost of the disk that installs live on.
std::string fileSystemLabel()
{
    struct statfs info;
    if (::statfs(QFile::encodeName(QCoreApplication::applicationDirPath()).constData(), &info) != 0)
        return "state file: file system unknown";
    return info.f_type == TMPFS_MAGIC || info.f_type == RAMFS_MAGIC ? "state file on a RAM file system (not a disk)"
                                                                      : "state file on disk";
}

// The state file as an earlier run left it today, so nothing is due; false,
// with the benchmark skipped, where it cannot be written.
bool stateCheckedToday(benchmark::State& state)
{
    if (writeState(static_cast<float>(std::time(nullptr)), 0.0f))
        return true;
    state.SkipWithError("cannot write the state file");
    return false;
}

std::unique_ptr<LoopbackServer> server;

bool serverUp(benchmark::State& state)
{
    if (server)
        return true;
    auto candidate = std::make_unique<LoopbackServer>();
    if (!candidate->listen()) {
        state.SkipWithError(("cannot listen on 127.0.0.1:" + std::to_string(port) + ": "
                             + candidate->error().toStdString())
                                .c_str());
        return false;
    }
    server = std::move(candidate);
    return true;
}

void phase6Due(benchmark::State& state, PluginLibrary& plugin)
{
    state.SetLabel(fileSystemLabel());
    if (serverUp(state))
        timeDuePhase6(state, plugin);
}

// The same URL the plug-in sends: same host, path and query shape.
const QByteArray requestUrl = "http://127.0.0.1:" + QByteArray::number(port)
    + "/lastQuellvantorVersion.txt?a=2166136261&b=1&c=40000&d=5&e=0&f=0&g=0"
      "&h=0123456789abcdef0123456789abcdef&info=anonymizedData";

// The rule, the read, the record written before the request, and a bare Qt
// GET with its timer.
void floorDue(benchmark::State& state)
{
    state.SetLabel(fileSystemLabel());
    if (!serverUp(state))
        return;
    if (!writeState(0.0f, 0.0f)) {
        state.SkipWithError("cannot write the state file");
        return;
    }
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
            reply = manager->get(request);
        }));
        const bool answered = spinUntil([&finished] { return finished; });
        delete timer;
        delete manager;
        if (!read) {
            state.SkipWithError("cannot read the state file");
            break;
        }
        if (!answered) {
            state.SkipWithError("no reply from the loopback server");
            break;
        }
    }
}

// As at every start of the host: a new checker, the state file written by
// an earlier run, nothing due.
void phase6FirstOfRun(benchmark::State& state, PluginLibrary& plugin)
{
    state.SetLabel(fileSystemLabel());
    if (!stateCheckedToday(state))
        return;
    for (auto _ : state) {
        plugin.licPlugin_run(phaseDestroy);
        plugin.licPlugin_run(phaseCreate);
        state.SetIterationTime(secondsOf([&] { plugin.licPlugin_run(phaseCheck); }));
    }
    plugin.licPlugin_run(phaseDestroy);
}

// Later phases 6 of the same run, nothing due.
void phase6NotDue(benchmark::State& state, PluginLibrary& plugin)
{
    state.SetLabel(fileSystemLabel());
    plugin.licPlugin_run(phaseCreate);
    if (!stateCheckedToday(state))
        return;
    for (auto _ : state)
        plugin.licPlugin_run(phaseCheck);
    plugin.licPlugin_run(phaseDestroy);
}

void floorNotDue(benchmark::State& state)
{
    state.SetLabel(fileSystemLabel());
    if (!stateCheckedToday(state))
        return;
    const QString path = stateFilePath();
    for (auto _ : state) {
        if (!ruleAndRead(path)) {
            state.SkipWithError("cannot read the state file");
            break;
        }
    }
}

// Not goals: what each part of the floor costs alone.
void bareReadState(benchmark::State& state)
{
    state.SetLabel(fileSystemLabel());
    if (!stateCheckedToday(state))
        return;
    const QString path = stateFilePath();
    for (auto _ : state) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            state.SkipWithError("cannot read the state file");
            break;
        }
        char bytes[8];
        benchmark::DoNotOptimize(file.read(bytes, 8));
        benchmark::DoNotOptimize(bytes);
    }
}

void qtSetFilterRules(benchmark::State& state)
{
    for (auto _ : state)
        QLoggingCategory::setFilterRules(QLatin1String(rule));
}

// A host built on Qt's widgets registers a few hundred logging categories
// of its own and of Qt's; setting rules walks every one of them. Registered
// last, so the benchmarks before run with the bench's own few.
constexpr int hostLikeCategories = 300;

void makeHostLikeCategories()
{
    static std::vector<std::string> names;
    static std::vector<std::unique_ptr<QLoggingCategory>> categories;
    while (int(categories.size()) < hostLikeCategories) {
        names.push_back("quellvantor.host.part" + std::to_string(categories.size()));
        categories.push_back(std::make_unique<QLoggingCategory>(names.back().c_str()));
    }
}

void phase6NotDueHostLike(benchmark::State& state, PluginLibrary& plugin)
{
    makeHostLikeCategories();
    phase6NotDue(state, plugin);
}

void floorNotDueHostLike(benchmark::State& state)
{
    makeHostLikeCategories();
    floorNotDue(state);
}

void qtSetFilterRulesHostLike(benchmark::State& state)
{
    makeHostLikeCategories();
    qtSetFilterRules(state);
}

} // namespace

void registerPhase6Benchmarks(PluginLibrary& plugin)
{
    constexpr double dueSeconds = 0.05;
    constexpr double notDueSeconds = 0.1;
    repeated(benchmark::RegisterBenchmark("phase6_due", [&plugin](benchmark::State& s) { phase6Due(s, plugin); }),
             dueSeconds)
        ->UseManualTime();
    repeated(benchmark::RegisterBenchmark("floor_due_rule_read_8_record_qt_get", floorDue), dueSeconds)->UseManualTime();
    repeated(benchmark::RegisterBenchmark("phase6_first_of_run",
                                          [&plugin](benchmark::State& s) { phase6FirstOfRun(s, plugin); }),
             notDueSeconds)
        ->UseManualTime();
    repeated(benchmark::RegisterBenchmark("phase6_not_due", [&plugin](benchmark::State& s) { phase6NotDue(s, plugin); }),
             notDueSeconds);
    repeated(benchmark::RegisterBenchmark("floor_not_due_rule_read_8", floorNotDue), notDueSeconds);
    repeated(benchmark::RegisterBenchmark("bare_qfile_read_8", bareReadState), notDueSeconds);
    repeated(benchmark::RegisterBenchmark("qt_set_filter_rules", qtSetFilterRules), notDueSeconds);
    repeated(benchmark::RegisterBenchmark("phase6_not_due_300_categories",
                                          [&plugin](benchmark::State& s) { phase6NotDueHostLike(s, plugin); }),
             notDueSeconds);
    repeated(benchmark::RegisterBenchmark("floor_not_due_rule_read_8_300_categories", floorNotDueHostLike),
             notDueSeconds);
    repeated(benchmark::RegisterBenchmark("qt_set_filter_rules_300_categories", qtSetFilterRulesHostLike),
             notDueSeconds);
    addGoal({"phase6_due", "phase6_due", "floor_due_rule_read_8_record_qt_get", 1.5});
    addGoal({"phase6_first_of_run", "phase6_first_of_run", "floor_not_due_rule_read_8", 2.0});
    addGoal({"phase6_not_due", "phase6_not_due", "floor_not_due_rule_read_8", 2.0});
    addGoal({"phase6_not_due_300_categories", "phase6_not_due_300_categories",
             "floor_not_due_rule_read_8_300_categories", 2.0});
}

} // namespace bench
