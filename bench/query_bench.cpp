// Each query against the floor of its answer. The host reaches every answer
// through a function pointer it looked up, so each floor sits behind a
// function pointer too: what is compared is the work inside the call.
#include "benches.h"
#include "plugin_library.h"
#include "ratio_report.h"

#include <cstring>
#include <dlfcn.h>
#include <string>

namespace bench {

namespace {

const std::string shortText = "Quellvantor Campus";
std::string crashQuestion;
std::string aboutTitle;
std::string aboutText;

// A path as deep as a real project folder; the answer depends on its ending.
const char* const longPath =
    "/home/robotics-lab/Documents/Quellvantor/projects/warehouse-automation/2026-12-calibration-runs/"
    "pick-and-place-cell-04/grippers/vacuum-gripper-v3/experiments/trial-batch-17/models/"
    "vacuum_gripper_with_compliant_wrist_and_tool_changer_final_revision.ttm";

template <typename F>
F opaque(F f)
{
    // Keeps the compiler from inlining the floor into the loop.
    volatile F keep = f;
    return keep;
}

__attribute__((noinline)) char* copyShort(int)
{
    char* block = new char[shortText.size() + 1];
    std::memcpy(block, shortText.c_str(), shortText.size() + 1);
    return block;
}

__attribute__((noinline)) char* copyCrashQuestion(int)
{
    char* block = new char[crashQuestion.size() + 1];
    std::memcpy(block, crashQuestion.c_str(), crashQuestion.size() + 1);
    return block;
}

// A kind rests on the name's whole ending (".ttm" and ".ttt" differ in the
// last byte only, ".ttmt" extends ".ttm"): its length, then the bytes of
// the one ending that holds.
std::string longPathEnding;
int longPathKind = 0;

__attribute__((noinline)) int lookUpKind(int, const char* path)
{
    const std::size_t length = std::strlen(path);
    const std::size_t ending = longPathEnding.size();
    return length >= ending && std::memcmp(path + length - ending, longPathEnding.data(), ending) == 0 ? longPathKind
                                                                                                      : 0;
}

__attribute__((noinline)) char* copyAbout(char** title)
{
    *title = new char[aboutTitle.size() + 1];
    std::memcpy(*title, aboutTitle.c_str(), aboutTitle.size() + 1);
    char* block = new char[aboutText.size() + 1];
    std::memcpy(block, aboutText.c_str(), aboutText.size() + 1);
    return block;
}

template <typename Query>
void textQuery(benchmark::State& state, Query query, int id)
{
    for (auto _ : state) {
        benchmark::DoNotOptimize(id);
        char* block = query(id);
        benchmark::DoNotOptimize(block);
        delete[] block;
    }
}

template <typename Query>
void boolQuery(benchmark::State& state, Query query, int id)
{
    for (auto _ : state) {
        benchmark::DoNotOptimize(id);
        bool answer = query(id);
        benchmark::DoNotOptimize(answer);
    }
}

template <typename Query>
void pathQuery(benchmark::State& state, Query query, const char* path)
{
    for (auto _ : state) {
        benchmark::DoNotOptimize(path);
        int answer = query(0, path);
        benchmark::DoNotOptimize(answer);
    }
}

template <typename Query>
void aboutQuery(benchmark::State& state, Query query)
{
    for (auto _ : state) {
        char* title = nullptr;
        char* text = query(&title);
        benchmark::DoNotOptimize(title);
        benchmark::DoNotOptimize(text);
        delete[] title;
        delete[] text;
    }
}

void pair(const char* goal, const char* subject, const char* floor, double target)
{
    addGoal({goal, subject, floor, target});
}

} // namespace

void registerQueryBenchmarks(PluginLibrary& plugin)
{
    // The floors copy exactly what the plug-in answers.
    crashQuestion = PluginLibrary::text(plugin.licPlugin_getStringVal(12));
    char* title = nullptr;
    aboutText = PluginLibrary::text(plugin.licPlugin_getAboutStr(&title));
    aboutTitle = PluginLibrary::text(title);
    // The boolean floor sits in a library of its own (query_floor_module.cpp),
    // reached as the plug-in is: a call into loaded code.
    void* floors = dlopen(LIC_BENCH_FLOORS_PATH, RTLD_NOW | RTLD_LOCAL);
    auto setEdition = floors ? reinterpret_cast<void (*)(int)>(dlsym(floors, "lic_bench_set_edition")) : nullptr;
    auto lookUpBool = floors ? reinterpret_cast<bool (*)(int)>(dlsym(floors, "lic_bench_floor_bool")) : nullptr;
    if (setEdition)
        setEdition(plugin.licPlugin_getIntVal(2));
    longPathKind = plugin.licPlugin_getIntVal_str(0, longPath);
    longPathEnding = ".ttm";

    constexpr double minSeconds = 0.1;
    // Not a goal: whatever runs first pays for the processor's clock coming
    // up and the heap's first blocks, and the first pair measured tens of
    // nanoseconds apart either way from one run to the next.
    benchmark::RegisterBenchmark("warm_up", [](benchmark::State& s) { textQuery(s, opaque(&copyCrashQuestion), 12); })
        ->MinTime(0.5);
    auto getString = plugin.licPlugin_getStringVal;
    repeated(benchmark::RegisterBenchmark("query_string_short", [=](benchmark::State& s) { textQuery(s, getString, 2); }),
             minSeconds);
    repeated(benchmark::RegisterBenchmark("floor_string_short",
                                          [](benchmark::State& s) { textQuery(s, opaque(&copyShort), 2); }),
             minSeconds);
    repeated(benchmark::RegisterBenchmark("query_string_crash_question",
                                          [=](benchmark::State& s) { textQuery(s, getString, 12); }),
             minSeconds);
    repeated(benchmark::RegisterBenchmark("floor_string_crash_question",
                                          [](benchmark::State& s) { textQuery(s, opaque(&copyCrashQuestion), 12); }),
             minSeconds);
    auto getBool = plugin.licPlugin_getBoolVal;
    repeated(benchmark::RegisterBenchmark("query_bool", [=](benchmark::State& s) { boolQuery(s, getBool, 17); }),
             minSeconds);
    repeated(benchmark::RegisterBenchmark("floor_bool",
                                          [=](benchmark::State& s) {
                                              if (!lookUpBool) {
                                                  s.SkipWithError("cannot load " LIC_BENCH_FLOORS_PATH);
                                                  return;
                                              }
                                              boolQuery(s, lookUpBool, 17);
                                          }),
             minSeconds);
    auto getIntStr = plugin.licPlugin_getIntVal_str;
    repeated(benchmark::RegisterBenchmark("query_int_str_long_path",
                                          [=](benchmark::State& s) { pathQuery(s, getIntStr, longPath); }),
             minSeconds);
    repeated(benchmark::RegisterBenchmark("floor_int_str_long_path",
                                          [](benchmark::State& s) { pathQuery(s, opaque(&lookUpKind), longPath); }),
             minSeconds);
    auto getAbout = plugin.licPlugin_getAboutStr;
    repeated(benchmark::RegisterBenchmark("query_about", [=](benchmark::State& s) { aboutQuery(s, getAbout); }),
             minSeconds);
    repeated(benchmark::RegisterBenchmark("floor_about", [](benchmark::State& s) { aboutQuery(s, opaque(&copyAbout)); }),
             minSeconds);

    pair("query_string_short", "query_string_short", "floor_string_short", 1.5);
    pair("query_string_crash_question", "query_string_crash_question", "floor_string_crash_question", 1.5);
    pair("query_bool", "query_bool", "floor_bool", 1.5);
    pair("query_int_str_long_path", "query_int_str_long_path", "floor_int_str_long_path", 1.5);
    pair("query_about", "query_about", "floor_about", 1.5);
}

} // namespace bench
