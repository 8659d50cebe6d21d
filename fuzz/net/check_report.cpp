/*
 * Writes one finished check as readable text: the verdict and replay command, what was expected,
 * the exchanges that took place and the measurements. Bytes that were received, sent or printed go
 * through escaped, so control characters among them cannot disturb the terminal and long texts
 * stay short. When no request arrived, the planned replies are described instead.
 */
#include "check_report.h"

namespace netfuzz {

namespace {

std::string escapedPart(const std::string& bytes)
{
    static const char hex[] = "0123456789abcdef";
    std::string out;
    for (const char c : bytes) {
        // Where char is signed, a byte such as 0xC3 would be negative; the unsigned copy keeps the
        // range test and the index into hex right. 0xC3 comes out as \xc3.
        const unsigned char byte = static_cast<unsigned char>(c);
        switch (c) {
        case '\r': out += "\\r"; break;
        case '\n': out += "\\n"; break;
        case '\t': out += "\\t"; break;
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        default:
            if (byte < 0x20 || byte >= 0x7F)
                out += std::string("\\x") + hex[byte >> 4] + hex[byte & 15];
            else
                out += c;
        }
    }
    return out;
}

// The wording is the start of a phrase: printReport puts the expected text after it, except for
// AnyOne, which has none to show.
const char* expectName(Expect expect)
{
    switch (expect) {
    case Expect::Exact: return "exactly";
    case Expect::Failed: return "the failed text";
    case Expect::ExactOrFailed: return "the failed text or";
    case Expect::AnyOne: return "any one outcome";
    }
    return "?";
}

std::string planned(const Reply& reply)
{
    std::string text;
    for (const Step& step : reply) {
        switch (step.kind) {
        // A step of more than 1700 bytes keeps its first 1500 and last 200; pauses and endings
        // appear as marks between the quoted pieces.
        case Step::Send: text += escaped(step.bytes, 1500, 200); break;
        case Step::Pause: text += " <pause " + std::to_string(step.ms) + " ms> "; break;
        case Step::Finish: text += " <FIN>"; break;
        case Step::Reset: text += " <RST>"; break;
        case Step::Hold: text += " <held>"; break;
        }
    }
    return text;
}

} // namespace

std::string escaped(const std::string& bytes, std::size_t head, std::size_t tail)
{
    // Lengths count raw bytes, and the cut comes before escaping, so no escape is split. With the
    // defaults, 5000 bytes give the first 3000, a note of 1600 left out, and the last 400.
    if (bytes.size() <= head + tail)
        return "\"" + escapedPart(bytes) + "\"";
    return "\"" + escapedPart(bytes.substr(0, head)) + "\" ... " + std::to_string(bytes.size() - head - tail)
        + " bytes ... \"" + escapedPart(bytes.substr(bytes.size() - tail)) + "\"";
}

void printReport(std::FILE* to, const Scenario& s, const CheckResult& r, const std::vector<std::string>& problems,
                 const std::string& replay)
{
    std::fprintf(to, "\n== net fuzz: seed %llu %s: %s\n", static_cast<unsigned long long>(s.seed),
                 problems.empty() ? "passed" : "FAILED", s.name().c_str());
    std::fprintf(to, "replay: %s\n", replay.c_str());
    std::fprintf(to, "body: %s\nhost: %s\n", s.bodyKind.c_str(), s.host.describe().c_str());
    std::fprintf(to, "expected: %s%s%s\n", expectName(s.expect), s.expect == Expect::AnyOne ? "" : " ",
                 s.expect == Expect::AnyOne ? "" : escaped(s.expected).c_str());
    for (const std::string& problem : problems)
        std::fprintf(to, "problem: %s\n", problem.c_str());
    // Counts the exchanges passed so far, including those left out, so the numbers printed stay
    // true positions. Of 20 exchanges, 1 to 4 and 18 to 20 are printed, and the 13 between them
    // become a single line.
    int n = 0;
    for (const Exchange& e : r.exchanges) {
        // A redirect loop repeats itself: its start and its end tell it.
        if (r.exchanges.size() > 8 && n >= 4 && n + 3 < static_cast<int>(r.exchanges.size())) {
            // The increment happens for each skipped exchange, but only the first of them prints
            // the note.
            if (n++ == 4)
                std::fprintf(to, "... %zu exchanges more like these ...\n", r.exchanges.size() - 7);
            continue;
        }
        std::fprintf(to, "exchange %d: port %u, hop %d, %llu bytes sent, %s\n  request: %s\n  reply:   %s\n", ++n,
                     static_cast<unsigned>(e.port), e.hop, static_cast<unsigned long long>(e.sentTotal), e.end.c_str(),
                     escaped(e.request, 400, 100).c_str(), escaped(e.sent).c_str());
    }
    if (r.exchanges.empty()) {
        for (const auto& hop : s.replies)
            std::fprintf(to, "planned reply, hop %d (no request came): %s\n", hop.first, planned(hop.second).c_str());
    }
    std::fprintf(to, "standard output: %s\n", escaped(r.output).c_str());
    if (r.queried)
        std::fprintf(to, "query 9: %s, then %s\n", escaped(r.notification).c_str(), escaped(r.second).c_str());
    std::fprintf(to, "outcome after %lld ms (allowed %lld); peak memory +%lld kB; state file %s\n", r.outcomeMs,
                 r.limitMs, r.peakGrowthKb, escaped(r.stateBytes).c_str());
}

} // namespace netfuzz
