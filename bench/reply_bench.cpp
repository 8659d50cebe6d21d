// The reply handler's pure part (parse, compare, compose) on version files
// of growing size: its cost per byte must not grow with the reply.
#include "benches.h"
#include "check_outcome.h"
#include "ratio_report.h"

#include <string>
#include <string_view>

namespace bench {

namespace {

// Short lines of every kind the parser meets, CR LF and LF mixed.
std::string versionFileOf(std::size_t size)
{
    static const char* const lines[] = {
        "change Faster dynamics for jointed models\r\n",
        "rev12 Fixed a crash when closing a scene\n",
        "changes   New scene browser   \n",
        "revision 13 Fixed the model thumbnails\r\n",
        "note lines like this one are ignored\n",
        "\r\n",
    };
    std::string body = "last: 40100 rev3\n";
    for (std::size_t i = 0; body.size() < size; ++i)
        body += lines[i % (sizeof lines / sizeof *lines)];
    body.resize(size);
    return body;
}

void handleReply(benchmark::State& state, std::size_t size)
{
    const std::string body = versionFileOf(size);
    for (auto _ : state) {
        lic::CheckOutcome outcome = lic::checkOutcome(true, body, 40000, 5, 1.7e9f, 0.0f, 604800.0f);
        benchmark::DoNotOptimize(outcome);
    }
    state.counters["bytes"] = static_cast<double>(body.size());
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * body.size()));
}

} // namespace

void registerReplyBenchmarks()
{
    constexpr double minSeconds = 0.2;
    repeated(benchmark::RegisterBenchmark("reply_1KiB", [](benchmark::State& s) { handleReply(s, 1024); }),
             minSeconds);
    repeated(benchmark::RegisterBenchmark("reply_64KiB", [](benchmark::State& s) { handleReply(s, 64 * 1024); }),
             minSeconds);
    // The largest body that is parsed at all.
    repeated(benchmark::RegisterBenchmark("reply_1MiB",
                                          [](benchmark::State& s) { handleReply(s, lic::maxReplyBodySize); }),
             minSeconds);
    addGoal({"reply_per_byte_64KiB_vs_1KiB", "reply_64KiB", "reply_1KiB", 1.5, Unit::Byte});
    addGoal({"reply_per_byte_1MiB_vs_1KiB", "reply_1MiB", "reply_1KiB", 1.5, Unit::Byte});
}

} // namespace bench
