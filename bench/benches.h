// The benchmark families of lic_bench; each registers its benchmarks and the
// goals that compare them.
#pragma once

#include <benchmark/benchmark.h>

class PluginLibrary;

namespace bench {

// Every benchmark runs as repetitions and is judged by their median, so one
// disturbed repetition does not move a ratio.
inline benchmark::internal::Benchmark* repeated(benchmark::internal::Benchmark* b, double minSeconds)
{
    return b->Repetitions(5)->ReportAggregatesOnly(true)->MinTime(minSeconds);
}

// The plug-in is loaded once and initialised as the standard edition before
// any of these run.
void registerQueryBenchmarks(PluginLibrary& plugin);
void registerStartBenchmarks(PluginLibrary& plugin);
void registerPhase6Benchmarks(PluginLibrary& plugin);
void registerReplyBenchmarks();
// Phase 6 over HTTPS through a plug-in of its own, loaded on first use, and
// its phase 4 against that of `plainPlugin`; the end releases it and its
// server.
void registerPhase6HttpsBenchmarks(PluginLibrary& plainPlugin);
void endPhase6HttpsBenchmarks();
void registerArrivalBenchmarks();

} // namespace bench
