// Any bytes as the reply body, for any host version and revision, on a host
// that reads UTF-8 and on one in a code page: the reply handler's pure part
// must agree with the plain reading of the rules, give exactly one outcome
// (failed when the body holds no version number or is over the limit),
// print no control characters (C1 and bidirectional ones too: anywhere for a
// UTF-8 host, lone C1 bytes included, in lines that are UTF-8 for a
// code-page host), and never crash or trip a sanitizer.
//
// Input layout: the body, then the host version and revision as two 32-bit
// little-endian numbers in the last 8 bytes. Shorter inputs are all body,
// for host 4.0.0 revision 5. The seeds in corpus/version_file follow it.
#include "check_outcome.h"
#include "reference_version_file.h"
#include "version_file.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace {

void require(bool condition, const char* what)
{
    if (!condition) {
        std::fprintf(stderr, "fuzz_version_file: %s\n", what);
        std::abort();
    }
}

bool startsWith(const std::string& text, const std::string& prefix)
{
    return text.compare(0, prefix.size(), prefix) == 0;
}

// No C0 control but tab and line feed, no DEL; for a UTF-8 host no C1 or
// bidirectional control anywhere and no byte 0x80-0x9F outside a sequence,
// for a code-page host none in a line that is UTF-8.
bool printable(const std::string& text, bool utf8Host)
{
    std::string line;
    std::vector<char32_t> codePoints;
    for (std::size_t i = 0; i <= text.size(); ++i) {
        if (utf8Host && i < text.size()) {
            for (const std::size_t length : {std::size_t(2), std::size_t(3), std::size_t(4)}) {
                if (reference::utf8HostControlAt(text, i, length))
                    return false;
            }
            if (reference::isC1Byte(text[i]) && !reference::inUtf8Sequence(text, i))
                return false;
        }
        if (i == text.size() || text[i] == '\n') {
            if (!utf8Host && reference::decodeUtf8(line, codePoints)) {
                for (const char32_t c : codePoints) {
                    if (reference::isHiddenControl(c))
                        return false;
                }
            }
            line.clear();
            continue;
        }
        if (reference::isC0Control(static_cast<unsigned char>(text[i])))
            return false;
        line += text[i];
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::int32_t hostVersion = 40000;
    std::int32_t hostRevision = 5;
    if (size >= 8) {
        std::memcpy(&hostVersion, data + size - 8, 4);
        std::memcpy(&hostRevision, data + size - 4, 4);
        size -= 8;
    }
    const std::string_view body(reinterpret_cast<const char*>(data), size);

    const lic::VersionFile parsed = lic::parseVersionFile(body);
    const reference::VersionFile expected = reference::parse(std::string(body));
    require(parsed.latestVersion == expected.latestVersion, "latest version differs from the plain reading");
    require(parsed.latestRevision == expected.latestRevision, "latest revision differs from the plain reading");
    require(parsed.changes == expected.changes, "change list differs from the plain reading");
    require(parsed.revisions == expected.revisions, "revision list differs from the plain reading");
    require(parsed.hasLatestVersion == expected.hasLatestVersion, "finding a version differs from the plain reading");

    for (const lic::TextEncoding encoding : {lic::TextEncoding::Utf8, lic::TextEncoding::CodePage}) {
        const bool utf8Host = encoding == lic::TextEncoding::Utf8;
        const std::string notification = lic::notificationText(parsed, hostVersion, hostRevision, encoding);
        require(notification == reference::notification(expected, hostVersion, hostRevision, utf8Host),
                "notification differs from the plain reading");

        // Exactly one of the four outcomes of a good reply, and the printed
        // line is that outcome with one line feed. Without a version number
        // the body is no version file: failed, never up to date.
        const bool usable = expected.hasLatestVersion && body.size() <= lic::maxReplyBodySize;
        const lic::CheckOutcome good
            = lic::checkOutcome(true, body, hostVersion, hostRevision, 1.7e9f, 0.0f, 604800.0f, encoding);
        const bool newer = startsWith(good.printed, "A new Quellvantor version is available for download: Quellvantor V");
        const bool bugFix
            = startsWith(good.printed, "A bug fix Quellvantor version is available for download: Quellvantor V");
        const bool upToDate = good.printed == lic::upToDateText() + "\n";
        const bool failedGood = good.printed == lic::failedText() + "\n";
        require(int(newer) + int(bugFix) + int(upToDate) + int(failedGood) == 1, "not exactly one outcome");
        require(failedGood == !usable, "failed outcome against finding a version");
        require(newer == (usable && hostVersion < parsed.latestVersion), "newer-version outcome against the numbers");
        require(bugFix == (usable && parsed.latestVersion == hostVersion && hostRevision < parsed.latestRevision),
                "bug-fix outcome against the numbers");
        require(good.notification == (usable ? notification : std::string()),
                "the handler's notification is not the composed one");
        require(upToDate || failedGood ? good.notification.empty() : good.printed == good.notification + "\n",
                "printed line and notification disagree");
        require(printable(good.printed, utf8Host), "a control character in the printed text");
        require(good.opensWindow, "a run-out window stays closed");
    }

    // The same bytes at the front of a body past the limit: failed, whatever
    // they say, and without parsing the rest.
    static std::string oversized(lic::maxReplyBodySize + 1, '\n');
    if (body.size() <= lic::maxReplyBodySize) {
        oversized.replace(0, body.size(), body);
        const lic::CheckOutcome cut = lic::checkOutcome(true, oversized, hostVersion, hostRevision, 1.7e9f, 0.0f,
                                                        604800.0f, lic::TextEncoding::Utf8);
        require(cut.printed == lic::failedText() + "\n" && cut.notification.empty(), "a body past the limit");
    }

    // A failed reply never reads the body.
    const lic::CheckOutcome failed = lic::checkOutcome(false, body, hostVersion, hostRevision, 1.7e9f, 1.7e9f, 604800.0f,
                                                       lic::TextEncoding::Utf8);
    require(failed.printed == lic::failedText() + "\n" && failed.notification.empty(), "failed outcome");
    require(!failed.opensWindow, "a fresh window runs out");
    return 0;
}
