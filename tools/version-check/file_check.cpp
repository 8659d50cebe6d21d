#include "file_check.h"

#include "shown_text.h"

#include <algorithm>
#include <climits>
#include <cstddef>

namespace versioncheck {

namespace {

using lic::VersionLine;

bool startsWith(std::string_view text, std::string_view prefix)
{
    return text.substr(0, prefix.size()) == prefix;
}

// Changes A to Z by hand, so neither the locale nor a negative char can upset it, and bytes from
// 0x80 up pass unchanged.
std::string lowered(std::string_view text)
{
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
    return lower;
}

bool likeKeyword(std::string_view word)
{
    const std::string lower = lowered(word);
    return startsWith(lower, "last") || startsWith(lower, "rev") || startsWith(lower, "change");
}

bool outsideAscii(std::string_view text)
{
    // Without the cast, a signed char would be negative for such bytes and the test would miss
    // them.
    return std::any_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
}

// Line numbers as an editor counts them: a line ends at LF, at CR LF, and
// at a CR alone.
class LineCounter
{
public:
    explicit LineCounter(std::string_view body) : body(body) {}

    // The number of the line that holds the byte at `offset`; offsets are
    // asked in order, so the whole walk is linear.
    int lineAt(std::size_t offset)
    {
        for (; position < offset && position < body.size(); ++position) {
            if (endsLine(position))
                ++ends;
        }
        return ends + 1;
    }

    // A last line without an end of its own still counts: "a\nb" and "a\nb\n" both give 2, an
    // empty body 0. Call it last, as the counter cannot go back from the end.
    int lineCount()
    {
        lineAt(body.size());
        return body.empty() || endsLine(body.size() - 1) ? ends : ends + 1;
    }

private:
    bool endsLine(std::size_t at) const
    {
        // A CR before an LF does not count, so CR LF ends one line, at the LF. The size is
        // compared first to keep at + 1 inside the body.
        return body[at] == '\n' || (body[at] == '\r' && (at + 1 == body.size() || body[at + 1] != '\n'));
    }

    std::string_view body;
    std::size_t position = 0;
    int ends = 0;
};

std::string lineList(const std::vector<int>& lines)
{
    std::string list = lines.size() == 1 ? "line " : "lines ";
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0)
            list += i + 1 == lines.size() ? " and " : ", ";
        list += lic::intToString(lines[i]);
    }
    return list;
}

class Walk
{
public:
    explicit Walk(std::string_view body) : counter(body), body(body) {}

    void run(FileCheck& check)
    {
        std::string_view rest = body;
        std::string_view line;
        // The parser's own steps, line by line.
        while (lic::extractLine(rest, line)) {
            // Works because extractLine hands out views into the body; with a copied line this
            // pointer difference would mean nothing.
            number = counter.lineAt(static_cast<std::size_t>(line.data() - body.data()));
            const VersionLine read = lic::readVersionLine(line);
            // Taken before addVersionLine changes the file: the lengths mark where this line's
            // entry will start, and the old revision is what lastLine names when a line gives
            // none.
            const std::size_t changesBefore = file.changes.size();
            const std::size_t revisionsBefore = file.revisions.size();
            const int revisionBefore = file.latestRevision;
            lic::addVersionLine(read, file);
            switch (read.kind) {
            case VersionLine::Kind::last:
                lastLine(read, revisionBefore);
                break;
            case VersionLine::Kind::revision:
                entry("revision", file.revisions, revisionsBefore);
                break;
            case VersionLine::Kind::change:
                if (lic::trimSpaces(read.rest).empty())
                    add(Slip::emptyChange, "a change line with no text: it adds an empty line to the change list"
                                           " (or nothing, before the first entry)");
                entry("change", file.changes, changesBefore);
                break;
            case VersionLine::Kind::ignored:
                ignoredLine(read, line);
                break;
            }
        }
        if (!outsideAsciiLines.empty()) {
            number = 0;
            add(Slip::outsideAscii,
                lineList(outsideAsciiLines) + (outsideAsciiLines.size() == 1 ? " puts" : " put")
                    + " bytes outside ASCII into the texts: each host reads them in its own 8-bit encoding, UTF-8"
                      " on Linux and mostly a code page on Windows, so one of the two shows them otherwise than"
                      " written");
        }
        check.lines = counter.lineCount();
        check.file = file;
        check.versionLine = versionLine;
        check.revisionLine = revisionLine;
        check.findings.insert(check.findings.end(), findings.begin(), findings.end());
    }

private:
    // Files the finding under the current line, so number must be set before the call.
    void add(Slip slip, std::string text) { findings.push_back({slip, number, std::move(text)}); }

    // Goes through version, revision and leftover words in turn and stops at the first missing
    // word. A version that is no number does not stop it, as the revision after it can still
    // count.
    void lastLine(const VersionLine& read, int revisionBefore)
    {
        if (previousLast != 0)
            add(Slip::laterLast, "another \"last:\" line, after line " + lic::intToString(previousLast)
                                     + ": what it gives replaces what came before, value by value, and the texts"
                                       " still list every change and rev line of the file, whatever \"last:\" line"
                                       " they stand under");
        // Set before the returns below, so a "last:" line that gives nothing still counts as an
        // earlier one.
        previousLast = number;
        if (read.versionWord.empty()) {
            if (!read.rest.empty())
                add(Slip::noVersionWord, "two spaces after \"last:\": the plug-in reads no version there, nor "
                                             + quoted(read.rest) + " after it");
            else
                add(Slip::noVersionWord, "\"last:\" with no version after it: the line gives nothing");
            return;
        }
        if (!read.hasVersion) {
            std::string text = "the version " + quoted(read.versionWord) + " is no number, so the line gives no version";
            int written = 0;
            if (dottedVersion(read.versionWord, written))
                text += ": version " + std::string(read.versionWord) + " is written " + lic::intToString(written)
                    + " (major x 10000 + minor x 100 + patch)";
            add(Slip::versionNotNumber, text);
        } else {
            versionLine = number;
            if (read.version <= 0)
                add(Slip::versionNotPositive, "version " + lic::intToString(read.version)
                                                  + ": no host of a real version is below it, so none is told of a"
                                                    " newer version");
        }
        const std::string kept = revisionLine != 0
            ? "revision " + lic::intToString(revisionBefore) + " of line " + lic::intToString(revisionLine)
                + " stays"
            : "the revision stays " + lic::intToString(revisionBefore);
        if (read.revisionWord.empty()) {
            if (!read.rest.empty())
                add(Slip::revisionNotRead, "two spaces before the revision word: the plug-in reads no revision "
                                           "there, nor "
                                               + quoted(read.rest) + "; " + kept);
            else if (revisionLine != 0)
                add(Slip::revisionKept, "no revision word after the version, so " + kept);
            return;
        }
        if (!read.hasRevision) {
            std::string_view left = read.revisionWord;
            // remove_prefix past the end is undefined, hence the bound: "r2" leaves nothing,
            // "rev.2" leaves ".2".
            left.remove_prefix(std::min<std::size_t>(3, left.size()));
            add(Slip::revisionNoNumber, "the revision word " + quoted(read.revisionWord)
                                            + " yields no number: the plug-in skips its first three characters,"
                                              " whatever they are, and reads "
                                            + (left.empty() ? std::string("nothing after them") : quoted(left))
                                            + "; " + kept);
        } else {
            revisionLine = number;
            if (!startsWith(read.revisionWord, "rev"))
                add(Slip::revisionNotRev, "the revision word " + quoted(read.revisionWord)
                                              + " does not begin with \"rev\": the plug-in skips its first three"
                                                " characters anyway and reads revision "
                                              + lic::intToString(read.revision));
        }
        if (!read.rest.empty())
            add(Slip::wordsIgnored, quoted(read.rest) + " after the revision word is ignored");
    }

    // The entry the line added to its list, as the parser put it there.
    void entry(const char* kind, const std::string& list, std::size_t before)
    {
        // What lies past the old length is what this line added. If the list grew from 5 to 9
        // bytes, byte 5 is the separator and bytes 6 to 8 are the entry; the first entry has no
        // separator to drop.
        std::string_view added = std::string_view(list).substr(before);
        if (before > 0)
            added.remove_prefix(1);
        // Filtered once per encoding, as the result can differ between them; a change in either is
        // enough for a finding.
        const std::string utf8 = lic::printableText(added, lic::TextEncoding::Utf8);
        const std::string codePage = lic::printableText(added, lic::TextEncoding::CodePage);
        if (utf8 != added || codePage != added) {
            std::string text = std::string("the plug-in's filter changes this ") + kind + " entry: ";
            if (utf8 == codePage)
                text += "hosts get " + quoted(utf8);
            else
                text += "hosts that read UTF-8 get " + quoted(utf8) + ", hosts in a code page " + quoted(codePage);
            text += ", not " + quoted(added)
                + " (it takes out control characters, and the Unicode controls that reorder or hide what follows"
                  " them)";
            add(Slip::filtered, text);
        }
        // Judged after filtering, since bytes the filter takes out reach no host.
        if (outsideAscii(utf8) || outsideAscii(codePage))
            outsideAsciiLines.push_back(number);
    }

    void ignoredLine(const VersionLine& read, std::string_view line)
    {
        // An empty first word comes from a leading space. The line is reported if its first real
        // word resembles a keyword, as in " rev fixed"; otherwise it passes as free text.
        if (read.word.empty()) {
            const std::string_view inner = lic::trimSpaces(line);
            if (likeKeyword(inner.substr(0, inner.find(' '))))
                add(Slip::startsWithSpace, "the line starts with a space, so the plug-in ignores it");
            return;
        }
        std::string_view word = read.word;
        constexpr std::string_view byteOrderMark = "\xEF\xBB\xBF";
        // Needs its own test: with the mark in front, none of the cases below would match, and a
        // lost first "last:" line would go unreported.
        if (startsWith(word, byteOrderMark) && likeKeyword(word.substr(byteOrderMark.size()))) {
            add(Slip::notKeyword, "the line begins with a UTF-8 byte order mark (\\xef\\xbb\\xbf, which some editors"
                                  " write at the start of a file), so its first word is "
                                      + quoted(word) + ", no keyword: the plug-in ignores the line");
            return;
        }
        const std::string lower = lowered(word);
        const std::string shown = quoted(word);
        // Exact matches come before the prefix, so "LAST:" is reported for its case, "last" for
        // its colon and "last:40100" for the missing space. A word such as "latest:" matches
        // nothing and gets no finding.
        if (lower == "last:")
            add(Slip::notKeyword, shown + " is not \"last:\": keywords are case-sensitive, so the plug-in ignores"
                                          " the line");
        else if (lower == "last")
            add(Slip::notKeyword, shown + " lacks the colon of \"last:\", so the plug-in ignores the line");
        else if (startsWith(lower, "last:"))
            add(Slip::notKeyword, shown + " runs on after \"last:\", which a space (0x20) must follow, so the"
                                          " plug-in ignores the line");
        else if (startsWith(lower, "rev") || startsWith(lower, "change"))
            add(Slip::notKeyword, shown + " does not begin with \"rev\" or \"change\" as written: keywords are"
                                          " case-sensitive, so the plug-in ignores the line");
    }

    LineCounter counter;
    std::string_view body;
    lic::VersionFile file;
    std::vector<Finding> findings;
    std::vector<int> outsideAsciiLines;
    int number = 0;
    int previousLast = 0;
    int versionLine = 0;
    int revisionLine = 0;
};

lic::CheckOutcome outcomeFor(std::string_view body, const Host& host, lic::TextEncoding encoding)
{
    // A window that has run out: the text a host gets when one is handed over.
    return lic::checkOutcome(true, body, host.version, host.revision, 1.0f, 0.0f, 0.0f, encoding);
}

} // namespace

// Version 40100 with revision 2 gives 40099 at 2, 40100 at 1 and 40100 at 2. The list is never
// empty, as the last entry has no condition.
std::vector<Host> defaultHosts(const lic::VersionFile& file)
{
    if (!file.hasLatestVersion)
        return {{40000, 0, "a host of 4.0.0 at revision 0"}};
    const int version = file.latestVersion;
    const int revision = file.latestRevision;
    std::vector<Host> hosts;
    // INT_MIN has no int below it, so the subtraction would overflow.
    if (version > INT_MIN)
        hosts.push_back({version - 1, revision, "one version below the file's: every older host gets the same text"});
    if (revision > 0)
        hosts.push_back({version, revision - 1, "at the file's version, one revision below"});
    hosts.push_back({version, revision, "at the file's version and revision"});
    return hosts;
}

FileCheck checkVersionFile(std::string_view body, std::vector<Host> hosts)
{
    FileCheck check;
    if (body.size() > lic::maxReplyBodySize) {
        check.findings.push_back({Slip::tooLarge, 0,
                                  "the file is longer than 1 MiB (" + std::to_string(lic::maxReplyBodySize)
                                      + " bytes), the most the plug-in reads: every host prints the failed text,"
                                        " and nothing more of the file is checked"});
        // One byte over the limit stays, so that the plug-in's code still sees a body that is too
        // long; cut to the limit itself, it would pass for one that fits. Of a 5 MiB file 1048577
        // bytes remain.
        body = body.substr(0, lic::maxReplyBodySize + 1);
    } else {
        Walk(body).run(check);
        if (!check.file.hasLatestVersion)
            check.findings.push_back({Slip::noVersion, 0,
                                      "no line gives a version (such as \"last: 40100 rev2\": \"last:\" at the start"
                                      " of a line, one space, the version as major x 10000 + minor x 100 + patch,"
                                      " one space, \"rev\" and the revision), so every host prints the failed text"});
    }
    if (hosts.empty())
        hosts = defaultHosts(check.file);
    bool newerWithoutChanges = false;
    bool bugFixWithoutRevisions = false;
    for (const Host& host : hosts) {
        HostTexts texts{host, outcomeFor(body, host, lic::TextEncoding::Utf8),
                        outcomeFor(body, host, lic::TextEncoding::CodePage)};
        // The newer-version text shows the change list, the bug-fix text
        // the revision list.
        if (!texts.utf8.notification.empty()) {
            // The host's version tells which text the notification is. With 40100 in the file, a
            // host of 40099 gets the change list and one of 40100 the revision list.
            if (host.version < check.file.latestVersion)
                newerWithoutChanges = newerWithoutChanges || check.file.changes.empty();
            else
                bugFixWithoutRevisions = bugFixWithoutRevisions || check.file.revisions.empty();
        }
        check.hosts.push_back(std::move(texts));
    }
    if (newerWithoutChanges)
        check.findings.push_back({Slip::noChanges, 0, "the newer-version text lists no change: no line begins with"
                                                      " \"change\""});
    if (bugFixWithoutRevisions)
        check.findings.push_back({Slip::noRevisions, 0, "the bug-fix text lists no revision: no line begins with"
                                                        " \"rev\""});
    return check;
}

bool dottedVersion(std::string_view text, int& version)
{
    int parts[3] = {};
    for (int i = 0; i < 3; ++i) {
        const std::size_t end = i < 2 ? text.find('.') : text.size();
        const std::string_view part = text.substr(0, end);
        // A missing dot must be caught before end is used below: "4.1" has none left in the second
        // round. The digit test also turns away signs and spaces, and the bound of 99 keeps minor
        // and patch out of the digits of the part before.
        if (end == std::string_view::npos || part.empty()
            || part.find_first_not_of("0123456789") != std::string_view::npos || !lic::stringToInt(part, parts[i])
            || (i > 0 && parts[i] > 99))
            return false;
        text.remove_prefix(i < 2 ? end + 1 : end);
    }
    // Leaves room for the 9999 that minor and patch can add. With a 32-bit int the largest major
    // is 214747, and 214747.99.99 gives 2147479999, under 2147483647.
    if (parts[0] > INT_MAX / 10000 - 1)
        return false;
    // The one write to version, so a false return leaves the caller's value alone.
    version = parts[0] * 10000 + parts[1] * 100 + parts[2];
    return true;
}

bool fails(const HostTexts& texts)
{
    const std::string failed = lic::failedText() + "\n";
    return texts.utf8.printed == failed || texts.codePage.printed == failed;
}

} // namespace versioncheck
