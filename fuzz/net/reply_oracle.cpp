/*
 * Works out what a version check must print for a reply body, and reads printed output back into
 * an outcome. expectedOutcome hands the body to the reference parser, compares versions and lets
 * Texts build the message around lists cleaned by shownList. readOutcome goes the other way,
 * recognising messages by the same Texts and shared start strings. findUnprintable tests finished
 * text against the cleaning rule without changing it. All of the cleaning and testing rests on one
 * UTF-8 reader, decode, and no state is kept between calls.
 */
#include "reply_oracle.h"

#include "reference_version_file.h"

#include <vector>

namespace netfuzz {

namespace {

std::string versionText(int version)
{
    // The second and third parts take two decimal digits each and are not padded: 40213 gives
    // "4.2.13", 40000 gives "4.0.0".
    return std::to_string(version / 10000) + "." + std::to_string((version % 10000) / 100) + "."
        + std::to_string(version % 100);
}

bool isDroppedByte(unsigned char byte)
{
    // A line feed counts as dropped too, so shownList and findUnprintable split the text into
    // lines before asking.
    return (byte < 0x20 && byte != '\t') || byte == 0x7F;
}

// The C1 controls and the bidirectional controls that reorder what follows;
// a UTF-8 host drops the marks as well.
bool isDroppedCodePoint(char32_t c, bool utf8Host)
{
    const bool marks = c == 0x061C || c == 0x200E || c == 0x200F;
    return (c >= 0x80 && c <= 0x9F) || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069)
        || (utf8Host && marks);
}

// One code point of valid UTF-8 at text[at]: its length, or 0 where the
// bytes there are not one (overlong forms, surrogates and values past
// U+10FFFF included).
std::size_t decode(std::string_view text, std::size_t at, char32_t& c)
{
    // `at` must lie inside the text, because the first byte is read unchecked. `c` may be
    // overwritten even when 0 is returned, so use it only after a nonzero length.
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[at + i]); };
    const unsigned char first = byte(0);
    std::size_t length = 0;
    char32_t low = 0;
    if (first < 0x80) {
        c = first;
        return 1;
    }
    // 0xC0 and 0xC1 could only start overlong forms and are refused here; 0xE0 and 0xF0 can start
    // good or overlong ones, so `low` holds the smallest value each length may encode.
    if (first >= 0xC2 && first <= 0xDF) {
        length = 2;
        c = first & 0x1F;
        low = 0x80;
    } else if (first >= 0xE0 && first <= 0xEF) {
        length = 3;
        c = first & 0x0F;
        low = 0x800;
    } else if (first >= 0xF0 && first <= 0xF4) {
        length = 4;
        c = first & 0x07;
        low = 0x10000;
    } else {
        return 0;
    }
    if (at + length > text.size())
        return 0;
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80)
            return 0;
        // E2 80 AE starts as 2, becomes 0x80, then 0x202E.
        c = (c << 6) | (byte(i) & 0x3F);
    }
    // E0 80 80 is refused here because its value 0 is below 0x800, and F4 90 80 80 because it
    // gives 0x110000.
    if (c < low || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
        return 0;
    return length;
}

std::vector<std::string_view> linesOf(std::string_view text)
{
    // n line feeds give n + 1 lines, so empty text is one empty line. The views point into the
    // caller's text and must not outlive it.
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = text.find('\n', start);
        lines.push_back(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        if (end == std::string_view::npos)
            return lines;
        start = end + 1;
    }
}

// Where a byte 0x80-0x9F stands outside every valid UTF-8 sequence, read
// from the start, or npos.
std::size_t findLoneC1Byte(std::string_view text)
{
    char32_t c = 0;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t length = decode(text, at, c);
        if (length == 0 && reference::isC1Byte(text[at]))
            return at;
        // A byte that starts no sequence is stepped over alone, so a valid sequence right after it
        // is still recognised.
        at += length == 0 ? 1 : length;
    }
    return std::string_view::npos;
}

bool startsWith(std::string_view text, std::string_view prefix)
{
    return text.substr(0, prefix.size()) == prefix;
}

// The messages are built from these starts and readOutcome recognises them by the same strings, so
// the two cannot drift apart.
const char newerStart[] = "A new Quellvantor version is available for download: Quellvantor V";
const char bugFixStart[] = "A bug fix Quellvantor version is available for download: Quellvantor V";

} // namespace

std::string Texts::checking() const
{
    return "Checking for an updated Quellvantor version...\n";
}

std::string Texts::upToDate() const
{
    return "This Quellvantor version is up-to-date.";
}

std::string Texts::failed() const
{
    // readOutcome repeats the opening words of this text in its search for a second outcome; a
    // change here must be made there too.
    return "Failed checking whether this Quellvantor version is up-to-date.\nPlease visit " + site
        + " to verify\nthat you are running the last Quellvantor version.";
}

std::string Texts::closing() const
{
    return "\n\nPlease visit " + site + " to download the last Quellvantor version.";
}

std::string Texts::newer(int version, const std::string& changes) const
{
    return newerStart + versionText(version) + "\n\nMain changes in that version:\n" + changes + closing();
}

std::string Texts::bugFix(int version, int revision, const std::string& revisions) const
{
    return bugFixStart + versionText(version) + " rev" + std::to_string(revision) + "\n\nRevisions:\n" + revisions
        + closing();
}

std::string expectedOutcome(const Texts& texts, std::string_view body, int hostVersion, int hostRevision)
{
    if (body.size() > maxBodySize)
        return texts.failed();
    const reference::VersionFile file = reference::parse(std::string(body));
    if (!file.hasLatestVersion)
        return texts.failed();
    // The revision matters only between equal versions. For host 40000 revision 5, a file with
    // 40000 revision 6 is a bug fix, while 39900 with any revision is up to date.
    if (hostVersion < file.latestVersion)
        return texts.newer(file.latestVersion, shownList(file.changes, texts.utf8Host));
    if (file.latestVersion == hostVersion && hostRevision < file.latestRevision)
        return texts.bugFix(file.latestVersion, file.latestRevision, shownList(file.revisions, texts.utf8Host));
    return texts.upToDate();
}

bool isValidUtf8(std::string_view text)
{
    char32_t c = 0;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t length = decode(text, at, c);
        if (length == 0)
            return false;
        at += length;
    }
    return true;
}

std::string shownLine(std::string_view line, bool utf8Host)
{
    std::string kept;
    // Control bytes go first because removing one can join its neighbours: C2 01 85 becomes C2 85,
    // a C1 control that the later steps must see.
    for (const char byte : line) {
        if (!isDroppedByte(static_cast<unsigned char>(byte)))
            kept += byte;
    }
    char32_t c = 0;
    if (utf8Host) {
        // Dropping a sequence can form a new one from the bytes around it. C2 C2 85 85 loses its
        // middle pair in the first pass, the remaining C2 85 in the second, and the third finds
        // nothing.
        for (bool dropped = true; dropped;) {
            dropped = false;
            std::string pass;
            for (std::size_t at = 0; at < kept.size();) {
                const std::size_t length = decode(kept, at, c);
                if (length > 0 && isDroppedCodePoint(c, true)) {
                    dropped = true;
                    at += length;
                } else {
                    pass += kept[at++];
                }
            }
            kept.swap(pass);
        }
        // Then the bytes 0x80-0x9F that no sequence holds, all at once.
        std::string pass;
        // One sweep is enough: every sequence dropped above has a byte 0x80-0x9F right after its
        // lead, and such bytes now survive only inside whole sequences that were kept.
        for (std::size_t at = 0; at < kept.size();) {
            const std::size_t length = decode(kept, at, c);
            if (length > 0)
                pass.append(kept, at, length);
            else if (!reference::isC1Byte(kept[at]))
                pass += kept[at];
            at += length == 0 ? 1 : length;
        }
        return pass;
    }
    // Bytes 0x80-0x9F can be ordinary characters in a code page, so a line that is not valid UTF-8
    // keeps them.
    if (!isValidUtf8(kept))
        return kept;
    std::string shown;
    // The line is valid here, so decode never returns 0 and the loop moves on. Removing whole code
    // points leaves valid text, so no second pass is needed.
    for (std::size_t at = 0; at < kept.size();) {
        const std::size_t length = decode(kept, at, c);
        if (!isDroppedCodePoint(c, false))
            shown.append(kept, at, length);
        at += length;
    }
    return shown;
}

std::string shownList(std::string_view list, bool utf8Host)
{
    std::string shown;
    // An empty `shown` cannot stand for "first line": a leading line may be empty after cleaning,
    // and its line feed must still be written.
    bool first = true;
    for (const std::string_view line : linesOf(list)) {
        if (!first)
            shown += '\n';
        first = false;
        shown += shownLine(line, utf8Host);
    }
    return shown;
}

std::size_t findUnprintable(std::string_view text, bool utf8Host, std::string* why)
{
    static const char hex[] = "0123456789ABCDEF";
    const auto dropped = [&](char32_t c, const char* where) {
        if (why) {
            *why = "U+";
            // Four hex digits are enough, since the highest code point dropped is U+2069.
            for (int shift = 12; shift >= 0; shift -= 4)
                *why += hex[(c >> shift) & 15];
            *why += where;
        }
    };
    std::size_t lineStart = 0;
    for (const std::string_view line : linesOf(text)) {
        char32_t c = 0;
        // Trying every byte as a start finds sequences behind broken bytes too; a continuation
        // byte never decodes, so nothing is found inside a valid sequence.
        for (std::size_t i = 0; i < line.size(); ++i) {
            const unsigned char byte = static_cast<unsigned char>(line[i]);
            if (isDroppedByte(byte)) {
                if (why)
                    *why = std::string("control byte 0x") + hex[byte >> 4] + hex[byte & 15];
                return lineStart + i;
            }
            if (utf8Host && decode(line, i, c) > 0 && isDroppedCodePoint(c, true)) {
                dropped(c, " for a host that reads UTF-8");
                return lineStart + i;
            }
        }
        // Lone bytes are looked for only after the whole line has passed the loop above, so a
        // control further along the same line is reported first.
        if (utf8Host) {
            const std::size_t lone = findLoneC1Byte(line);
            if (lone != std::string_view::npos) {
                if (why)
                    *why = std::string("lone byte 0x") + hex[static_cast<unsigned char>(line[lone]) >> 4]
                        + hex[line[lone] & 15] + " for a host that reads UTF-8";
                return lineStart + lone;
            }
        }
        if (!utf8Host && isValidUtf8(line)) {
            for (std::size_t at = 0; at < line.size();) {
                const std::size_t length = decode(line, at, c);
                if (isDroppedCodePoint(c, false)) {
                    dropped(c, " in a line of valid UTF-8");
                    return lineStart + at;
                }
                at += length;
            }
        }
        // The extra one is the line feed that linesOf left out, which keeps positions relative to
        // the whole text.
        lineStart += line.size() + 1;
    }
    return std::string_view::npos;
}

const char* outcomeName(Outcome outcome)
{
    switch (outcome) {
    case Outcome::None: return "no outcome";
    case Outcome::Newer: return "newer version";
    case Outcome::BugFix: return "bug-fix revision";
    case Outcome::UpToDate: return "up to date";
    case Outcome::Failed: return "failed";
    case Outcome::Several: return "more than one outcome";
    }
    return "?";
}

Outcome readOutcome(const Texts& texts, std::string_view rest, std::string* line)
{
    // The line feed is part of the match, so an outcome cut off before it reads as None.
    const std::string upToDate = texts.upToDate() + "\n";
    const std::string failed = texts.failed() + "\n";
    const std::string closing = texts.closing() + "\n";
    // Starts of an outcome anywhere at the start of a line: a second one
    // after the first makes several.
    auto starts = [&](std::string_view at) {
        return startsWith(at, newerStart) || startsWith(at, bugFixStart) || startsWith(at, upToDate)
            || startsWith(at, "Failed checking whether this Quellvantor version") || startsWith(at, texts.checking());
    };
    auto laterStart = [&](std::string_view text) {
        for (std::size_t at = text.find('\n'); at != std::string_view::npos; at = text.find('\n', at + 1)) {
            if (starts(text.substr(at + 1)))
                return true;
        }
        return false;
    };
    if (rest.empty())
        return Outcome::None;
    Outcome outcome = Outcome::None;
    std::size_t length = 0;
    if (startsWith(rest, upToDate)) {
        outcome = Outcome::UpToDate;
        length = upToDate.size();
    } else if (startsWith(rest, failed)) {
        outcome = Outcome::Failed;
        length = failed.size();
    } else if (startsWith(rest, newerStart) || startsWith(rest, bugFixStart)) {
        // A notification ends with the closing text; its lists may hold
        // anything but another outcome at the start of a line.
        const std::size_t end = rest.find(closing);
        // The closing text marks the end of a notification; without it the message is incomplete.
        if (end == std::string_view::npos)
            return Outcome::None;
        outcome = startsWith(rest, newerStart) ? Outcome::Newer : Outcome::BugFix;
        length = end + closing.size();
        // Only the part before the closing text is searched here; anything after it is caught by
        // the length comparison below. This return leaves `line` untouched.
        if (laterStart(rest.substr(0, end)))
            return Outcome::Several;
    } else {
        return Outcome::None;
    }
    if (line)
        *line = std::string(rest.substr(0, length - 1));
    // Any leftover output counts as Several, even if it is not an outcome itself; `line` then
    // already holds the first one.
    if (length != rest.size())
        return Outcome::Several;
    return outcome;
}

} // namespace netfuzz
