// The reply handler's pure part (parse, compare, compose) on version files
// of growing size: its cost per byte must not grow with the reply.
#include "benches.h"
#include "check_outcome.h"
#include "ratio_report.h"
#include "version_file.h"

#include <algorithm>
#include <iterator>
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
        lic::CheckOutcome outcome
            = lic::checkOutcome(true, body, 40000, 5, 1.7e9f, 0.0f, 604800.0f, lic::TextEncoding::Utf8);
        benchmark::DoNotOptimize(outcome);
    }
    state.counters["bytes"] = static_cast<double>(body.size());
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * body.size()));
}

// A change list of `size` bytes: UTF-8 lines with accents, dashes and a
// few controls, or the same lines in a single-byte code page. Each is
// filtered for a host of its own encoding.
std::string changeListOf(std::size_t size, bool utf8)
{
    const char* const line = utf8 ? "Faster dynamics \xe2\x80\x93 caf\xc3\xa9 sc\xc3\xa8nes\xc2\x9b\xe2\x80\xae\x1b ok\n"
                                  : "Faster dynamics \x96 caf\xe9 sc\xe8nes\x9b\x85\x1b ok\n";
    std::string list;
    while (list.size() < size)
        list += line;
    list.resize(size);
    return list;
}

void printable(benchmark::State& state, bool utf8)
{
    const std::string list = changeListOf(lic::maxReplyBodySize, utf8);
    for (auto _ : state) {
        std::string shown
            = lic::printableText(list, utf8 ? lic::TextEncoding::Utf8 : lic::TextEncoding::CodePage);
        benchmark::DoNotOptimize(shown);
    }
    state.counters["bytes"] = static_cast<double>(list.size());
}

// Half a MiB of C2, then as many 9B: each CSI taken out joins the next, so
// a UTF-8 host ends with nothing of it. A filter that searched again after
// each removal would take the square of the length.
void printableNested(benchmark::State& state)
{
    const std::string list
        = std::string(lic::maxReplyBodySize / 2, '\xc2') + std::string(lic::maxReplyBodySize / 2, '\x9b');
    for (auto _ : state) {
        std::string shown = lic::printableText(list, lic::TextEncoding::Utf8);
        benchmark::DoNotOptimize(shown);
    }
    state.counters["bytes"] = static_cast<double>(list.size());
}

// The least any filter of these lists does: one pass that drops the C0
// controls and copies the rest.
void c0Filter(benchmark::State& state)
{
    const std::string list = changeListOf(lic::maxReplyBodySize, true);
    for (auto _ : state) {
        std::string shown;
        shown.reserve(list.size());
        std::remove_copy_if(list.begin(), list.end(), std::back_inserter(shown), [](char c) {
            const auto byte = static_cast<unsigned char>(c);
            return (byte < 0x20 && byte != '\t' && byte != '\n') || byte == 0x7F;
        });
        benchmark::DoNotOptimize(shown);
    }
    state.counters["bytes"] = static_cast<double>(list.size());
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
    repeated(benchmark::RegisterBenchmark("printable_1MiB_utf8", [](benchmark::State& s) { printable(s, true); }),
             minSeconds);
    repeated(benchmark::RegisterBenchmark("printable_1MiB_code_page",
                                          [](benchmark::State& s) { printable(s, false); }),
             minSeconds);
    repeated(benchmark::RegisterBenchmark("printable_1MiB_nested_csi", printableNested), minSeconds);
    repeated(benchmark::RegisterBenchmark("c0_filter_1MiB", c0Filter), minSeconds);
    addGoal({"printable_utf8_vs_c0_filter", "printable_1MiB_utf8", "c0_filter_1MiB", 4.0, Unit::Byte});
    addGoal({"printable_code_page_vs_c0_filter", "printable_1MiB_code_page", "c0_filter_1MiB", 4.0, Unit::Byte});
    // Every byte of the second half takes a CSI out: linear, if not cheap.
    addGoal({"printable_nested_csi_vs_c0_filter", "printable_1MiB_nested_csi", "c0_filter_1MiB", 6.0, Unit::Byte});
    addGoal({"reply_per_byte_64KiB_vs_1KiB", "reply_64KiB", "reply_1KiB", 1.5, Unit::Byte});
    addGoal({"reply_per_byte_1MiB_vs_1KiB", "reply_1MiB", "reply_1KiB", 1.5, Unit::Byte});
}

} // namespace bench
