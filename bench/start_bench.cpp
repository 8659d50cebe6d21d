// simStart and simEnd against the bare work they cannot avoid: loading the
// host library, looking up its 607 names and releasing it again.
#include "benches.h"
#include "host_api_names.h"
#include "plugin_library.h"
#include "ratio_report.h"
#include "working_directory_guard.h"

#include <dlfcn.h>
#include <string>

namespace bench {

namespace {

const char* const hostNames[] = {
#define LIC_X(name) #name,
    LIC_HOST_API_NAMES(LIC_X)
#undef LIC_X
};

// Must stay above hostPath, which is built from it: globals in one file are initialised in the
// order they are defined.
const std::string hostFolder = std::string(LIC_HOSTS_DIR) + "/complete";
const std::string hostPath = hostFolder + "/quellvantor.dll";

void startAndEnd(benchmark::State& state, PluginLibrary& plugin)
{
    WorkingDirectoryGuard inHostFolder(hostFolder);
    if (!inHostFolder.entered()) {
        state.SkipWithError("cannot enter the stand-in host's folder");
        return;
    }
    for (auto _ : state) {
        if (plugin.simStart(nullptr, 0) != 1) {
            state.SkipWithError("simStart refused the stand-in host");
            return;
        }
        plugin.simEnd();
    }
    // A call after simEnd begins from the initial state: the benchmarks
    // after this one need the standard edition again.
    plugin.initStandard();
}

void bareLoadAndBind(benchmark::State& state)
{
    for (auto _ : state) {
        // RTLD_NOW resolves the library's undefined symbols during the load, so that cost falls
        // inside the measured loop.
        void* handle = dlopen(hostPath.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            state.SkipWithError("cannot load the stand-in host");
            return;
        }
        // DoNotOptimize keeps the looked-up addresses in use. A name that is not found yields null
        // and is still a look-up that was paid for.
        for (const char* name : hostNames)
            benchmark::DoNotOptimize(dlsym(handle, name));
        // Without the release, the next dlopen would only raise a reference count and the baseline
        // would look far too cheap.
        dlclose(handle);
    }
}

} // namespace

void registerStartBenchmarks(PluginLibrary& plugin)
{
    constexpr double minSeconds = 0.2;
    // The lambda holds a reference and runs later, when the benchmarks are run, so plugin must
    // outlive that run and not just this call.
    repeated(benchmark::RegisterBenchmark("sim_start_end", [&plugin](benchmark::State& s) { startAndEnd(s, plugin); }),
             minSeconds);
    repeated(benchmark::RegisterBenchmark("bare_dlopen_dlsym_dlclose", bareLoadAndBind), minSeconds);
    // No unit is given, so times are compared per iteration: 1.2 ms against a bare 1.0 ms just
    // meets the goal.
    addGoal({"sim_start", "sim_start_end", "bare_dlopen_dlsym_dlclose", 1.2});
}

} // namespace bench
