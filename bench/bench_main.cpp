// lic_bench: every benchmark with its baseline, then one line per goal on
// standard output. The plug-in's own console messages and the benchmark
// table go elsewhere (null device and standard error), so standard output
// holds the goal lines alone.
#include "benches.h"
#include "plugin_library.h"
#include "ratio_report.h"

#include <QCoreApplication>
#include <QFile>

#include <cstdio>
#include <fcntl.h>
#include <iostream>
#include <unistd.h>

namespace {

class QuietStdout
{
public:
    QuietStdout()
    {
        std::fflush(stdout);
        saved = dup(STDOUT_FILENO);
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, STDOUT_FILENO);
        close(null);
    }
    ~QuietStdout()
    {
        std::fflush(stdout);
        dup2(saved, STDOUT_FILENO);
        close(saved);
    }

private:
    int saved = -1;
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // The plug-in reads (and may write) a user's state file as well: one of
    // the bench's own, never the real user's.
    qputenv("XDG_DATA_HOME", QFile::encodeName(QCoreApplication::applicationDirPath() + "/user-data"));
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;

    PluginLibrary plugin;
    if (!plugin.load()) {
        std::cerr << "cannot load the plug-in: " << plugin.error() << '\n';
        return 1;
    }
    bench::RecordingReporter reporter;
    reporter.SetOutputStream(&std::cerr);
    reporter.SetErrorStream(&std::cerr);
    {
        QuietStdout quiet;
        plugin.initStandard();
        bench::registerQueryBenchmarks(plugin);
        bench::registerStartBenchmarks(plugin);
        bench::registerPhase6Benchmarks(plugin);
        bench::registerReplyBenchmarks();
        bench::registerPhase6HttpsBenchmarks(plugin);
        bench::registerArrivalBenchmarks();
        benchmark::RunSpecifiedBenchmarks(&reporter);
        bench::endPhase6HttpsBenchmarks();
        // Phase 5 before the plug-in goes: its timer and replies must not
        // outlive the code that handles them.
        plugin.licPlugin_run(5);
        plugin.simEnd();
    }
    for (const std::string& line : bench::goalLines(reporter))
        std::cout << line << '\n';
    for (const std::string& line : bench::measurementLines())
        std::cout << line << '\n';
    benchmark::Shutdown();
    return 0;
}
