#include "version_file.h"

#include "build_settings.h"

#include <algorithm>
#include <iterator>
#include <boost/format.hpp>
#include <boost/lexical_cast.hpp>

namespace lic {

namespace {

constexpr std::string_view lineEnds = "\r\n";

bool startsWith(std::string_view text, std::string_view prefix)
{
    return text.substr(0, prefix.size()) == prefix;
}

void dropLineEndsAtStart(std::string_view& text)
{
    text.remove_prefix(std::min(text.find_first_not_of(lineEnds), text.size()));
}

// Line feed stays: it separates the entries of a list.
bool isControlCharacter(char c)
{
    const unsigned char byte = static_cast<unsigned char>(c);
    return (byte < 0x20 && byte != '\t' && byte != '\n') || byte == 0x7F;
}

struct HiddenControls {
    char32_t first;
    char32_t last;
    bool inCodePageLines; // also taken out of the UTF-8 lines of a code-page host
};

// Code points that steer how a terminal or a window shows what follows
// them: the C1 controls (the 8-bit CSI among them) and Unicode's
// bidirectional controls, which show a line's characters in another order
// than it holds them. A code-page host keeps its narrower set.
constexpr HiddenControls hiddenControls[] = {
    {0x0080, 0x009F, true},  // C1 controls
    {0x061C, 0x061C, false}, // ALM
    {0x200E, 0x200F, false}, // LRM, RLM
    {0x202A, 0x202E, true},  // LRE, RLE, PDF, LRO, RLO
    {0x2066, 0x2069, true},  // LRI, RLI, FSI, PDI
};

// Each is two or three bytes long in UTF-8: the filter looks that far back.
constexpr bool twoOrThreeBytes()
{
    for (const HiddenControls& range : hiddenControls) {
        if (range.first < 0x80 || range.last > 0xFFFF)
            return false;
    }
    return true;
}
static_assert(twoOrThreeBytes(), "a hidden control of another length in UTF-8");

// Taking a lone C1 byte out can join its neighbours only where it stood
// second after E0, F0 or F4, whose second bytes exclude it: into U+0800-
// U+0FFF or past U+FFFF, where no hidden control lies, so the lone bytes go
// last, in one pass.
constexpr bool noneJoinedByLoneBytes()
{
    for (const HiddenControls& range : hiddenControls) {
        if (range.last >= 0x0800 && range.first <= 0x0FFF)
            return false;
    }
    return true;
}
static_assert(noneJoinedByLoneBytes(), "a hidden control that dropping a lone C1 byte could make");

bool isHiddenControl(char32_t codePoint, TextEncoding encoding)
{
    return std::any_of(std::begin(hiddenControls), std::end(hiddenControls),
                       [codePoint, encoding](const HiddenControls& range) {
                           return codePoint >= range.first && codePoint <= range.last
                               && (encoding == TextEncoding::Utf8 || range.inCodePageLines);
                       });
}

bool isContinuationByte(unsigned char byte)
{
    return (byte & 0xC0) == 0x80;
}

// The length of the well-formed UTF-8 sequence at the start of `text`, with
// its code point; 0 when there is none (an overlong form, a surrogate,
// a value past U+10FFFF, a stray or missing continuation byte).
std::size_t utf8Sequence(std::string_view text, char32_t& codePoint)
{
    const auto byte = [text](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(0);
    std::size_t length = 0;
    unsigned char secondLow = 0x80;
    unsigned char secondHigh = 0xBF;
    if (lead < 0x80) {
        codePoint = lead;
        return 1;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        codePoint = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        codePoint = lead & 0x0F;
        if (lead == 0xE0)
            secondLow = 0xA0;
        else if (lead == 0xED)
            secondHigh = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        codePoint = lead & 0x07;
        if (lead == 0xF0)
            secondLow = 0x90;
        else if (lead == 0xF4)
            secondHigh = 0x8F;
    } else {
        return 0;
    }
    if (text.size() < length || byte(1) < secondLow || byte(1) > secondHigh)
        return 0;
    for (std::size_t i = 1; i < length; ++i) {
        if (!isContinuationByte(byte(i)))
            return 0;
        codePoint = (codePoint << 6) | (byte(i) & 0x3F);
    }
    return length;
}

bool isC1Byte(char c)
{
    const unsigned char byte = static_cast<unsigned char>(c);
    return byte >= 0x80 && byte <= 0x9F;
}

// Every byte 0x80-0x9F that no well-formed sequence holds, in place: a
// terminal in ISO-8859-1 obeys a lone 9B (CSI) or 9D (OSC), and a UTF-8
// reader shows it as U+FFFD anyway. Read ahead of what is written, so each
// sequence is judged on the bytes as they came.
void dropLoneC1Bytes(std::string& text)
{
    char32_t codePoint = 0;
    std::size_t to = 0;
    for (std::size_t from = 0; from < text.size();) {
        if (static_cast<unsigned char>(text[from]) < 0x80) {
            text[to++] = text[from++];
            continue;
        }
        const std::size_t length = utf8Sequence(std::string_view(text).substr(from), codePoint);
        if (length == 0 && isC1Byte(text[from])) {
            ++from;
            continue;
        }
        for (const std::size_t end = from + std::max<std::size_t>(length, 1); from < end;)
            text[to++] = text[from++];
    }
    text.resize(to);
}

// For a UTF-8 host. Each byte goes onto the end of the result, and a
// control that it completes there comes off again at once, so the result
// never holds one: a control that a removal joins from its neighbours
// (C2 C2 9B 9B) is found when its last byte arrives, as is one that a C0
// byte split. Linear: a byte goes on once and comes off at most once. Then
// the lone C1 bytes go.
std::string printableUtf8(std::string_view text)
{
    std::string printable;
    printable.reserve(text.size());
    char32_t codePoint = 0;
    // A hidden control ends in a continuation byte and starts with the lead
    // of a two-byte or a three-byte sequence.
    const auto endsInControl = [&printable, &codePoint](std::size_t length, unsigned char leadFrom,
                                                        unsigned char leadTo) {
        if (printable.size() < length)
            return false;
        const std::size_t start = printable.size() - length;
        const auto lead = static_cast<unsigned char>(printable[start]);
        return lead >= leadFrom && lead <= leadTo
            && utf8Sequence(std::string_view(printable).substr(start), codePoint) == length
            && isHiddenControl(codePoint, TextEncoding::Utf8);
    };
    for (const char c : text) {
        if (isControlCharacter(c))
            continue;
        printable += c;
        if (!isContinuationByte(static_cast<unsigned char>(c)))
            continue;
        if (endsInControl(2, 0xC2, 0xDF))
            printable.resize(printable.size() - 2);
        else if (endsInControl(3, 0xE0, 0xEF))
            printable.resize(printable.size() - 3);
    }
    dropLoneC1Bytes(printable);
    return printable;
}

// For a code-page host: one entry of a list, appended to `printable`. The
// bytes of 0x80 and above are read as UTF-8 only where the whole entry is
// UTF-8: in a single-byte code page 0x80-0x9F are letters and signs. Judged
// once the C0 controls are gone, so that a C0 byte cannot split a C1
// control into a line that passes.
void appendPrintableLine(std::string_view line, std::string& printable)
{
    const std::size_t start = printable.size();
    std::remove_copy_if(line.begin(), line.end(), std::back_inserter(printable), isControlCharacter);
    const std::string_view shown = std::string_view(printable).substr(start);
    bool hidden = false;
    char32_t codePoint = 0;
    for (std::size_t at = 0; at < shown.size();) {
        if (static_cast<unsigned char>(shown[at]) < 0x80) {
            ++at;
            continue;
        }
        const std::size_t length = utf8Sequence(shown.substr(at), codePoint);
        if (length == 0)
            return;
        hidden = hidden || isHiddenControl(codePoint, TextEncoding::CodePage);
        at += length;
    }
    if (!hidden)
        return;
    // Only where a control was found: the rest moved down over it, in place.
    std::size_t to = start;
    for (std::size_t from = start; from < printable.size();) {
        if (static_cast<unsigned char>(printable[from]) < 0x80) {
            printable[to++] = printable[from++];
            continue;
        }
        const std::size_t length = utf8Sequence(std::string_view(printable).substr(from), codePoint);
        const bool kept = !isHiddenControl(codePoint, TextEncoding::CodePage);
        if (kept && to != from)
            std::copy_n(printable.begin() + static_cast<std::ptrdiff_t>(from), length,
                        printable.begin() + static_cast<std::ptrdiff_t>(to));
        to += kept ? length : 0;
        from += length;
    }
    printable.resize(to);
}

std::string closingText()
{
    return std::string("\n\nPlease visit ") + webSiteAddress() + " to download the last Quellvantor version.";
}

} // namespace

bool extractLine(std::string_view& text, std::string_view& line)
{
    line = {};
    dropLineEndsAtStart(text);
    const std::size_t last = text.find_last_not_of(lineEnds);
    text = last == std::string_view::npos ? std::string_view() : text.substr(0, last + 1);
    const std::size_t end = text.find_first_of(lineEnds);
    if (end == std::string_view::npos) {
        line = text;
        text = {};
    } else {
        line = text.substr(0, end);
        text.remove_prefix(end);
        dropLineEndsAtStart(text);
    }
    return !line.empty();
}

bool extractWord(std::string_view& line, std::string_view& word)
{
    word = {};
    if (line.empty())
        return false;
    const std::size_t end = std::min(line.find(' '), line.size());
    word = line.substr(0, end);
    line.remove_prefix(end);
    if (!line.empty())
        line.remove_prefix(1);
    return !word.empty();
}

std::string_view trimSpaces(std::string_view text)
{
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

bool stringToInt(std::string_view text, int& target)
{
    int value = 0;
    if (!boost::conversion::try_lexical_convert(text.data(), text.size(), value))
        return false;
    target = value;
    return true;
}

std::string intToString(int value)
{
    return (boost::format("%d") % value).str();
}

std::string versionString(int version)
{
    return intToString(version / 10000) + "." + intToString((version % 10000) / 100) + "."
        + intToString(version % 100);
}

VersionLine readVersionLine(std::string_view line)
{
    VersionLine read;
    if (extractWord(line, read.word)) {
        if (read.word == "last:") {
            read.kind = VersionLine::Kind::last;
            if (extractWord(line, read.versionWord)) {
                read.hasVersion = stringToInt(read.versionWord, read.version);
                if (extractWord(line, read.revisionWord)) {
                    std::string_view number = read.revisionWord;
                    number.remove_prefix(std::min<std::size_t>(3, number.size()));
                    read.hasRevision = stringToInt(number, read.revision);
                }
            }
        } else if (startsWith(read.word, "rev")) {
            read.kind = VersionLine::Kind::revision;
        } else if (startsWith(read.word, "change")) {
            read.kind = VersionLine::Kind::change;
        }
    }
    read.rest = line;
    return read;
}

void addVersionLine(const VersionLine& line, VersionFile& file)
{
    switch (line.kind) {
    case VersionLine::Kind::last:
        // Value by value: a later line that gives no revision keeps the earlier one.
        if (line.hasVersion) {
            file.latestVersion = line.version;
            file.hasLatestVersion = true;
        }
        if (line.hasRevision)
            file.latestRevision = line.revision;
        break;
    case VersionLine::Kind::revision:
        if (!file.revisions.empty())
            file.revisions += '\n';
        file.revisions.append(line.word).append(" ").append(line.rest);
        break;
    case VersionLine::Kind::change:
        if (!file.changes.empty())
            file.changes += '\n';
        file.changes.append(trimSpaces(line.rest));
        break;
    case VersionLine::Kind::ignored:
        break;
    }
}

VersionFile parseVersionFile(std::string_view body)
{
    VersionFile file;
    std::string_view line;
    while (extractLine(body, line))
        addVersionLine(readVersionLine(line), file);
    return file;
}

std::string printableText(std::string_view text, TextEncoding encoding)
{
    if (encoding == TextEncoding::Utf8)
        return printableUtf8(text);
    std::string printable;
    printable.reserve(text.size());
    for (std::size_t end = text.find('\n'); end != std::string_view::npos; end = text.find('\n')) {
        appendPrintableLine(text.substr(0, end), printable);
        printable += '\n';
        text.remove_prefix(end + 1);
    }
    appendPrintableLine(text, printable);
    return printable;
}

std::string notificationText(const VersionFile& file, int hostVersion, int hostRevision, TextEncoding encoding)
{
    if (hostVersion < file.latestVersion)
        return "A new Quellvantor version is available for download: Quellvantor V"
            + versionString(file.latestVersion) + "\n\nMain changes in that version:\n"
            + printableText(file.changes, encoding) + closingText();
    if (file.latestVersion == hostVersion && hostRevision < file.latestRevision)
        return "A bug fix Quellvantor version is available for download: Quellvantor V"
            + versionString(file.latestVersion) + " rev" + intToString(file.latestRevision)
            + "\n\nRevisions:\n" + printableText(file.revisions, encoding) + closingText();
    return std::string();
}

} // namespace lic
