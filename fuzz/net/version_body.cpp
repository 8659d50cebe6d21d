/*
 * Builds bodies for the loopback server's replies, mostly version files close to well-formed, with
 * a share of junk, all drawn from the caller's Random. makeBody picks the kind and passes the
 * host's version and revision down to the line builders, so that the numbers written fall around
 * the host's own. lineText supplies the free text and mixes in what a text filter has to handle.
 * Each choice uses up draws, so adding, removing or reordering one changes what the same seed
 * yields from there on.
 */
#include "version_body.h"

#include "reply_oracle.h"

#include <algorithm>
#include <vector>

namespace netfuzz {

namespace {

// The keywords "rev", "change" and "last:" are among the words on purpose: they turn up in the
// middle of a line too, where only a parser that looks at the line's start leaves them alone.
const std::vector<std::string> words = {
    "Faster", "dynamics", "New", "scene", "browser", "Fixed", "a", "crash", "in", "the", "importer",
    "http://127.0.0.1/notes", "4.1.0", "rev", "change", "last:", "-", "(see", "notes)", "100%", "\"quoted\"",
};

// Pieces of text, most of them valid UTF-8 with something the filter must
// drop, some of them breaking UTF-8 so that a line is left as it is.
const std::vector<std::string> letters = {
    "\xC3\xA9", "\xC3\xBC", "\xC3\x9F", "\xE4\xB8\xAD", "\xE6\x96\x87", "\xF0\x9F\x98\x80", "\xE2\x82\xAC",
    "\xC2\xA0",     // no-break space: printable
    "\xE2\x80\xA8", // line separator: not among the dropped
    "\xE2\x80\x8E", "\xE2\x80\x8F", // left-to-right and right-to-left marks: not among the dropped
    "\xE2\x80\xAF", "\xE2\x81\xA5", "\xE2\x81\xAA", // just outside the bidirectional ranges
    "\xC2\xA0\xC2\xA1", "\xC3\x80",
};

// U+0080 to U+009F, well-formed as two bytes: a draw of 27 gives C2 9B, which is U+009B.
std::string c1(Random& random)
{
    return std::string("\xC2") + static_cast<char>(0x80 + random.below(32));
}

// The two bidirectional ranges, U+202A to U+202E and U+2066 to U+2069. Their neighbours stand in
// `letters`, so a range that is off by one at those ends shows up.
std::string bidi(Random& random)
{
    if (random.chance(50))
        return std::string("\xE2\x80") + static_cast<char>(0xAA + random.below(5));
    return std::string("\xE2\x81") + static_cast<char>(0xA6 + random.below(4));
}

// A control byte other than CR and LF, which end lines.
char control(Random& random)
{
    // Draws again on CR or LF, as either would split the line being built. NUL can come out, so
    // the result has to be added as a char, not as a C string.
    for (;;) {
        const char c = static_cast<char>(random.chance(10) ? 0x7F : random.below(32));
        if (c != '\r' && c != '\n')
            return c;
    }
}

std::string brokenUtf8(Random& random)
{
    // Cases 1 to 3 put a control byte inside a sequence. Dropping just that byte would join the
    // rest into a character the filter must drop: C2 01 9B becomes C2 9B, and E2 01 80 AE becomes
    // U+202E.
    switch (random.below(9)) {
    case 0: return std::string(1, static_cast<char>(0x80 + random.below(128))); // a lone high byte
    case 1: return std::string("\xC2") + control(random) + static_cast<char>(0x80 + random.below(32));
    case 2: return std::string("\xE2") + control(random) + "\x80\xAE";
    case 3: return std::string("\xE2\x80") + control(random) + "\xAE";
    case 4: return "\xC1\x9B";         // overlong
    case 5: return "\xE0\x82\x9B";     // overlong U+009B
    case 6: return "\xED\xA0\x80";     // a surrogate
    case 7: return "\xF4\x90\x80\x80"; // past U+10FFFF
    default: return "\xE2\x80";         // cut short
    }
}

std::string revisionWord(Random& random, int hostRevision)
{
    // Summed as long long, so that a host revision near the int limit can't overflow. Host
    // revision 5 with a draw of 2 gives "rev7".
    const long long revision = static_cast<long long>(hostRevision) + random.pick(std::vector<int>{-1, 0, 0, 1, 1, 2, 5});
    switch (random.below(12)) {
    // With three characters skipped, "rv12" leaves "2" and "rv7" leaves nothing.
    case 0: return "rv" + std::to_string(revision);      // three characters skipped all the same
    case 1: return "rev";                                 // nothing left
    case 2: return "re";
    case 3: return "REV" + std::to_string(revision);
    case 4: return "rev+" + std::to_string(revision);
    case 5: return "rev" + std::to_string(revision) + "x";
    case 6: return "rev99999999999";
    default: return "rev" + std::to_string(revision);
    }
}

std::string versionWord(Random& random, int hostVersion)
{
    // Repeated entries are weights: the host's own version comes up 4 times in 11. Host 40000 with
    // 100 gives "40100"; host 0 with -100 gives "-100", which case 0 turns into "+-100".
    const long long version = static_cast<long long>(hostVersion)
        + random.pick(std::vector<long long>{-10000, -100, -1, 0, 0, 0, 0, 1, 100, 100, 10000});
    switch (random.below(40)) {
    case 0: return "+" + std::to_string(version);
    case 1: return "0" + std::to_string(version);
    // The largest 32-bit int, then one past it, then the smallest.
    case 2: return "2147483647";
    case 3: return "2147483648";
    case 4: return "-2147483648";
    case 5: return "4.1.0";
    case 6: return std::to_string(version) + "x";
    case 7: return "0";
    default: return std::to_string(version);
    }
}

std::string separator(Random& random)
{
    return random.chance(96) ? " " : random.pick(std::vector<std::string>{"  ", "\t", " \t"});
}

std::string lastLine(Random& random, int hostVersion, int hostRevision)
{
    std::string line = random.chance(95) ? "last:" : random.pick(std::vector<std::string>{"Last:", "last", "LAST:", " last:"});
    // Version and revision are left out independently, so "last: rev6" can occur, with the
    // revision where the version belongs.
    if (random.chance(97))
        line += separator(random) + versionWord(random, hostVersion);
    if (random.chance(92))
        line += separator(random) + revisionWord(random, hostRevision);
    if (random.chance(10))
        line += " " + lineText(random);
    return line;
}

std::string lineEnd(Random& random)
{
    // Weighted by repetition: a plain LF 4 times in 9. The doubled ends add an empty line.
    return random.pick(std::vector<std::string>{"\n", "\n", "\n", "\n", "\r\n", "\r\n", "\r", "\n\n", "\r\n\r\n"});
}

Body versionFile(Random& random, int hostVersion, int hostRevision)
{
    std::vector<std::string> lines;
    // One "last:" line in 7 of 10 files; none, or several that compete, in the rest.
    const int lastLines = random.pick(std::vector<int>{0, 1, 1, 1, 1, 1, 1, 1, 2, 3});
    for (int i = 0; i < lastLines; ++i)
        lines.push_back(lastLine(random, hostVersion, hostRevision));
    for (int i = random.below(6); i > 0; --i)
        lines.push_back("rev" + random.pick(std::vector<std::string>{"", "1", "6", "ision", "7:"}) + " " + lineText(random));
    for (int i = random.below(6); i > 0; --i) {
        std::string rest = lineText(random);
        if (random.chance(20))
            rest = "  " + rest + "   ";
        lines.push_back("change" + random.pick(std::vector<std::string>{"", "", "s", "log", ":"}) + " " + rest);
    }
    for (int i = random.below(3); i > 0; --i)
        lines.push_back(random.pick(std::vector<std::string>{"# comment", " rev1 after a space", "Change x", "", "\t",
                                                             "revision", "change"})
                        + (random.chance(50) ? " " + lineText(random) : std::string()));
    // Any order: a later "last:" line overrides an earlier one.
    for (std::size_t i = lines.size(); i > 1; --i)
        std::swap(lines[i - 1], lines[static_cast<std::size_t>(random.below(static_cast<int>(i)))]);
    std::string bytes = random.chance(10) ? lineEnd(random) : std::string();
    for (std::size_t i = 0; i < lines.size(); ++i) {
        bytes += lines[i];
        // The final line goes without a line end in 30 of 100 files, so a "last:" line may stop at
        // the end of the data.
        if (i + 1 < lines.size() || random.chance(70))
            bytes += lineEnd(random);
    }
    return {bytes, "version file"};
}

// A version file padded with one long line to `size` bytes: the limit is
// read whole, one byte more is no version file.
Body paddedTo(Random& random, std::size_t size, int hostVersion, int hostRevision)
{
    Body body = versionFile(random, hostVersion, hostRevision);
    // The padding must start a line of its own. The empty test comes first because back() on an
    // empty string is undefined.
    if (body.bytes.empty() || body.bytes.back() != '\n')
        body.bytes += '\n';
    const std::string start = "padding ";
    // Keeps the unsigned subtraction below from wrapping. With size 2000 and a body of 150, fill
    // is 2000 - 150 - 8 - 1 = 1841.
    if (body.bytes.size() + start.size() + 1 < size) {
        const std::size_t fill = size - body.bytes.size() - start.size() - 1;
        body.bytes += start + std::string(fill, random.chance(50) ? 'x' : ' ') + "\n";
    }
    if (random.chance(50)) {
        // The long line first, the version lines last.
        const std::size_t cut = body.bytes.find(start);
        if (cut != std::string::npos)
            body.bytes = body.bytes.substr(cut) + body.bytes.substr(0, cut);
    }
    // Changes nothing if padding was added. Otherwise it cuts a body that is too long, even inside
    // a line, or fills a small gap: 1995 bytes get five line feeds to reach 2000.
    body.bytes.resize(size, '\n');
    body.kind = "version file of " + std::to_string(size) + " bytes";
    return body;
}

} // namespace

std::string lineText(Random& random)
{
    std::string text;
    const int pieces = random.between(0, 12);
    const bool breaksUtf8 = random.chance(12);
    for (int i = 0; i < pieces; ++i) {
        switch (random.weighted({40, 12, 8, 4, 12, 8, 10})) {
        case 0: text += random.pick(words); break;
        case 1: text += " "; break;
        case 2: text += control(random); break;
        case 3: text += "\t"; break;
        case 4: text += random.pick(letters); break;
        case 5: text += c1(random); break;
        case 6: text += bidi(random); break;
        }
    }
    // The + 1 allows the end as a place and keeps the bound at 1 for empty text. The place is a
    // byte offset, so it may also split a multi-byte character.
    if (breaksUtf8)
        text.insert(static_cast<std::size_t>(random.below(static_cast<int>(text.size()) + 1)), brokenUtf8(random));
    return text;
}

Body makeBody(Random& random, int hostVersion, int hostRevision)
{
    // The weights add up to 100, so they read as percentages.
    switch (random.weighted({64, 8, 5, 4, 4, 5, 5, 5})) {
    case 0: return versionFile(random, hostVersion, hostRevision);
    case 1: return {random.bytes(random.between(0, 3000)), "random bytes"};
    case 2: {
        // The line feeds around the version line keep it a line of its own between the random
        // bytes.
        std::string bytes = random.bytes(random.between(0, 1500)) + "\n" + lastLine(random, hostVersion, hostRevision)
            + "\nchange " + lineText(random) + "\n" + random.bytes(random.between(0, 1500));
        return {bytes, "random bytes around a version line"};
    }
    case 3: return {random.pick(std::vector<std::string>{"", "\n", "\r\n\r\n", " ", "\t\n"}), "empty"};
    case 4:
        return {"<!DOCTYPE html>\n<html><head><title>Guest WiFi</title></head>\n<body><form action=\"/login\">"
                "Please log in</form></body></html>\n",
                "an HTML page"};
    case 5: {
        // Sizes on both sides of the limit, so that the last accepted and the first refused size
        // both occur.
        const std::size_t size = maxBodySize + static_cast<std::size_t>(random.between(-2, 2));
        return paddedTo(random, size, hostVersion, hostRevision);
    }
    case 6: return paddedTo(random, static_cast<std::size_t>(random.between(2000, 900000)), hostVersion, hostRevision);
    default: {
        // Many short lines: work for the parser, within the limit.
        Body body = versionFile(random, hostVersion, hostRevision);
        const int lines = random.between(100, 3000);
        for (int i = 0; i < lines; ++i)
            body.bytes += (random.chance(50) ? "rev x " : "change y ") + lineText(random) + "\n";
        body.kind = "version file with " + std::to_string(lines) + " more lines";
        return body;
    }
    }
}

} // namespace netfuzz
