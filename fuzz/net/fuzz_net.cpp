// The update check over real sockets, fuzzed: a loopback server of its own
// answers each request with a reply drawn from the check's seed, and this
// program, a stand-in host, drives a plug-in built for that server through
// its entry points, now and then misbehaving as a host may. Every check
// must print exactly one outcome, stay within its memory, print and hand
// over nothing unprintable and, for a well-formed reply, print exactly the
// expected text.
//
//   fuzz_net [--seconds N] [--checks N] [--seed N] [--stop-after FAILURES] [--verbose]
//   fuzz_net --replay SEED [--repeat N]   one check (N times), told in full
//
// The state file is kept beside this program, in a folder of its own; the
// user's data folder is a scratch folder beside it. Exit status 0 when
// every check passed, 1 when one failed, 2 when the fuzzer could not run.
#include "check_report.h"
#include "fuzz_host.h"
#include "loopback_server.h"
#include "net_check.h"
#include "process_guard.h"
#include "reply_scenario.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QNetworkProxy>
#include <QString>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

using namespace netfuzz;

namespace {

struct Options {
    double seconds = 60;
    long long checks = 0; // 0: as many as the time allows
    unsigned long long seed = 0;
    bool seedGiven = false;
    bool verbose = false;
    int stopAfterFailures = 5;
    long long repeat = 1; // each seed this many times: for a failure that needs timing
};

bool parse(int argc, char** argv, Options& o)
{
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--seconds" && hasValue) {
            o.seconds = std::atof(argv[++i]);
        } else if (arg == "--checks" && hasValue) {
            o.checks = std::atoll(argv[++i]);
        } else if (arg == "--seed" && hasValue) {
            o.seed = std::strtoull(argv[++i], nullptr, 10);
            o.seedGiven = true;
        } else if (arg == "--replay" && hasValue) {
            o.seed = std::strtoull(argv[++i], nullptr, 10);
            o.seedGiven = true;
            o.checks = -1; // one seed, --repeat times
            o.verbose = true;
        } else if (arg == "--stop-after" && hasValue) {
            o.stopAfterFailures = std::atoi(argv[++i]);
        } else if (arg == "--repeat" && hasValue) {
            o.repeat = std::max(1ll, std::atoll(argv[++i]));
        } else if (arg == "--verbose") {
            o.verbose = true;
        } else {
            return false;
        }
    }
    return true;
}

// Growth of the heap between checks past the first few: what Qt and the
// plug-in keep for good must level off well below this.
constexpr long long heapGrowthLimit = 32ll << 20;

struct Slowest {
    long long ms = -1;
    unsigned long long seed = 0;
    std::string name;
};

} // namespace

int main(int argc, char** argv)
{
    Options options;
    if (!parse(argc, argv, options) || options.repeat < 1) {
        std::fprintf(stderr, "usage: fuzz_net [--seconds N] [--checks N] [--seed N] [--stop-after FAILURES] [--verbose]\n"
                             "       fuzz_net --replay SEED [--repeat N]\n");
        return 2;
    }
    if (options.checks < 0)
        options.checks = options.repeat;
    if (!options.seedGiven)
        options.seed = static_cast<unsigned long long>(
                           std::chrono::system_clock::now().time_since_epoch().count() / 1000)
            % 1000000000ull;

    // Proxies named in the environment must not take the requests off loopback.
    for (const char* name : {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
        qunsetenv(name);
    QCoreApplication app(argc, argv);
    QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy);

    // Beside this program: the state file, and a user's data folder of its own.
    namespace fs = std::filesystem;
    const std::string folder = QCoreApplication::applicationDirPath().toStdString();
    const std::string scratch = folder + "/scratch";
    std::error_code error;
    fs::remove_all(scratch, error);
    fs::create_directories(scratch + "/home", error);
    fs::create_directories(scratch + "/data", error);
    qputenv("HOME", QByteArray::fromStdString(scratch + "/home"));
    qputenv("XDG_DATA_HOME", QByteArray::fromStdString(scratch + "/data"));

    LoopbackServer server;
    if (!server.listen(LIC_NET_FUZZ_PORT)) {
        std::fprintf(stderr, "net fuzz: %s\n", server.error().c_str());
        return 2;
    }
    CheckSetting setting;
    setting.stateFile = folder + "/updtChck.dat";
    setting.userStateFile = scratch + "/data/Quellvantor/updtChck.dat";
    setting.texts.site = "127.0.0.1:" + std::to_string(LIC_NET_FUZZ_PORT);
    // The host reads the plug-in's texts as Qt decodes local 8-bit text.
    setting.texts.utf8Host = QString::fromLocal8Bit("\xc3\xa9\xe2\x80\xae") == QString(QChar(0xE9)) + QChar(0x202E);
    const Texts texts = setting.texts;
    FuzzHost host(LIC_HOSTS_DIR "/complete");
    CheckRunner runner(setting, server, host);
    guardProcess(120);

    const std::string program = argv[0];
    QElapsedTimer clock;
    clock.start();
    long long checks = 0;
    long long failures = 0;
    long long misbehaving = 0;
    long long peakKb = 0;
    long long heapGrowth = 0;
    long long heapBaseline = -1;
    Slowest slowest;
    std::map<std::string, int> families;
    std::map<std::string, long long> familyMs;
    std::map<std::string, int> outcomes;
    long long lastProgress = 0;
    for (unsigned long long n = 0;; ++n) {
        const unsigned long long seed = options.seed + n / static_cast<unsigned long long>(options.repeat);
        if (options.checks > 0 ? checks >= options.checks : clock.elapsed() >= options.seconds * 1000)
            break;
        // Between checks: nothing of the last one is held any more.
        const long long heapBetween = static_cast<long long>(heapInUse());
        if (checks == 20)
            heapBaseline = heapBetween;
        if (heapBaseline >= 0)
            heapGrowth = std::max(heapGrowth, heapBetween - heapBaseline);
        if (heapBaseline >= 0 && heapBetween - heapBaseline > heapGrowthLimit) {
            std::fprintf(stderr, "net fuzz: the heap in use grew by %.1f MB in %lld checks after the first 20\n",
                         static_cast<double>(heapBetween - heapBaseline) / 1048576.0, checks - 20);
            ++failures;
            break;
        }
        const Scenario scenario = makeScenario(seed, server.ports(), texts);
        const std::string replay = program + " --replay " + std::to_string(seed);
        setCurrentCheck("seed " + std::to_string(seed) + " (" + scenario.name() + "); replay: " + replay);
        const long long startedMs = clock.elapsed();
        const CheckResult result = runner.run(scenario);
        familyMs[scenario.family] += clock.elapsed() - startedMs;
        setCurrentCheck(std::string());
        ++checks;
        const std::vector<std::string> problems = runner.problems(scenario, result);

        ++families[scenario.family];
        misbehaving += scenario.host.misbehaves() ? 1 : 0;
        std::string line;
        const std::string start = result.output.substr(0, result.output.find(texts.checking()) + texts.checking().size());
        outcomes[outcomeName(readOutcome(texts, std::string_view(result.output).substr(std::min(start.size(), result.output.size())), &line))]++;
        if (result.outcomeMs > slowest.ms)
            slowest = {result.outcomeMs, seed, scenario.name()};
        peakKb = std::max(peakKb, result.peakGrowthKb);

        if (!problems.empty() || (options.verbose && options.repeat == 1))
            printReport(stderr, scenario, result, problems, replay);
        if (!problems.empty() && ++failures >= options.stopAfterFailures)
            break;
        if (clock.elapsed() - lastProgress >= 15000) {
            lastProgress = clock.elapsed();
            std::fprintf(stderr, "net fuzz: %lld checks, %lld s, heap in use %.1f MB\n", checks, lastProgress / 1000,
                         static_cast<double>(heapInUse()) / 1048576.0);
        }
    }

    const double seconds = static_cast<double>(clock.elapsed()) / 1000.0;
    std::printf("net fuzz: %lld checks in %.1f s (seeds %llu-%llu), %lld failed; %lld with a misbehaving host\n",
                checks, seconds, options.seed,
                options.seed + static_cast<unsigned long long>(std::max(0ll, checks - 1) / options.repeat), failures,
                misbehaving);
    std::printf("net fuzz: replies:");
    for (const auto& family : families)
        std::printf(" %s %d (%.1f s),", family.first.c_str(), family.second,
                    static_cast<double>(familyMs[family.first]) / 1000.0);
    std::printf("\nnet fuzz: outcomes:");
    for (const auto& outcome : outcomes)
        std::printf(" %s %d,", outcome.first.c_str(), outcome.second);
    std::printf("\nnet fuzz: slowest outcome %lld ms (seed %llu, %s); peak memory +%.1f MB; heap +%.1f MB after the "
                "first 20 checks\n",
                slowest.ms, slowest.seed, slowest.name.c_str(), static_cast<double>(peakKb) / 1024.0,
                static_cast<double>(heapGrowth) / 1048576.0);
    std::fflush(stdout);
    return failures == 0 ? 0 : 1;
}
