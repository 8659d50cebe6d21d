// A second reading of the version-file rules, written the plain way: the
// remaining text is a string whose front is erased line by line and word by
// word. Quadratic, so only for the short inputs of a fuzzer; the linear
// parser must agree with it on every input.
#pragma once

#include "build_settings.h"

#include <climits>
#include <string>
#include <vector>

namespace reference {

inline bool isLineEnd(char c)
{
    return c == '\r' || c == '\n';
}

inline bool extractLine(std::string& text, std::string& line)
{
    line.clear();
    while (!text.empty() && isLineEnd(text.front()))
        text.erase(0, 1);
    while (!text.empty() && isLineEnd(text.back()))
        text.pop_back();
    std::size_t end = 0;
    while (end < text.size() && !isLineEnd(text[end]))
        ++end;
    if (end == text.size()) {
        line = text;
        text.clear();
    } else {
        line = text.substr(0, end);
        text.erase(0, end);
        while (!text.empty() && isLineEnd(text.front()))
            text.erase(0, 1);
    }
    return !line.empty();
}

inline bool extractWord(std::string& line, std::string& word)
{
    word.clear();
    if (line.empty())
        return false;
    while (!line.empty() && line.front() != ' ') {
        word += line.front();
        line.erase(0, 1);
    }
    if (!line.empty())
        line.erase(0, 1);
    return !word.empty();
}

inline std::string trimSpaces(std::string text)
{
    while (!text.empty() && text.front() == ' ')
        text.erase(0, 1);
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
    return text;
}

// An optional sign, then one or more decimal digits and nothing else, within
// the range of a 32-bit int.
inline bool stringToInt(const std::string& text, int& target)
{
    std::size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    if (i == text.size())
        return false;
    long long value = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9')
            return false;
        value = value * 10 + (text[i] - '0');
        if (value > static_cast<long long>(INT_MAX) + 1)
            return false;
    }
    if (negative)
        value = -value;
    if (value > INT_MAX || value < INT_MIN)
        return false;
    target = static_cast<int>(value);
    return true;
}

struct VersionFile {
    int latestVersion = 0;
    int latestRevision = 0;
    bool hasLatestVersion = false; // some "last:" line's version word parsed
    std::string changes;
    std::string revisions;
};

inline VersionFile parse(std::string text)
{
    VersionFile file;
    std::string line;
    std::string word;
    while (extractLine(text, line)) {
        if (!extractWord(line, word))
            continue;
        if (word == "last:") {
            if (!extractWord(line, word))
                continue;
            if (stringToInt(word, file.latestVersion))
                file.hasLatestVersion = true;
            if (!extractWord(line, word))
                continue;
            word.erase(0, 3);
            stringToInt(word, file.latestRevision);
        } else if (word.compare(0, 3, "rev") == 0) {
            if (!file.revisions.empty())
                file.revisions += "\n";
            file.revisions += word + " " + line;
        } else if (word.compare(0, 6, "change") == 0) {
            if (!file.changes.empty())
                file.changes += "\n";
            file.changes += trimSpaces(line);
        }
    }
    return file;
}

inline bool isC0Control(unsigned char byte)
{
    return byte <= 0x08 || (byte >= 0x0B && byte <= 0x1F) || byte == 0x7F;
}

// The line as code points, or false when it is not well-formed UTF-8: each
// sequence decoded by its lead byte's length, then refused when its value
// had a shorter form, is a surrogate or lies past U+10FFFF.
inline bool decodeUtf8(const std::string& line, std::vector<char32_t>& codePoints)
{
    codePoints.clear();
    std::size_t i = 0;
    while (i < line.size()) {
        const unsigned char lead = static_cast<unsigned char>(line[i]);
        int length;
        if (lead < 0x80)
            length = 1;
        else if ((lead & 0xE0) == 0xC0)
            length = 2;
        else if ((lead & 0xF0) == 0xE0)
            length = 3;
        else if ((lead & 0xF8) == 0xF0)
            length = 4;
        else
            return false;
        if (i + length > line.size())
            return false;
        char32_t value = length == 1 ? lead : lead & (0xFF >> (length + 1));
        for (int k = 1; k < length; ++k) {
            const unsigned char next = static_cast<unsigned char>(line[i + k]);
            if ((next & 0xC0) != 0x80)
                return false;
            value = (value << 6) | (next & 0x3F);
        }
        const char32_t shortest[] = {0, 0, 0x80, 0x800, 0x10000};
        if (value < shortest[length] || (value >= 0xD800 && value <= 0xDFFF) || value > 0x10FFFF)
            return false;
        codePoints.push_back(value);
        i += length;
    }
    return true;
}

// What a code-page host takes out of a line that is UTF-8.
inline bool isHiddenControl(char32_t c)
{
    return (c >= 0x80 && c <= 0x9F) || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

// What a UTF-8 host takes out wherever it stands: the C1 controls and
// Unicode's Bidi_Control characters.
inline bool isUtf8HostControl(char32_t c)
{
    return (c >= 0x80 && c <= 0x9F) || c == 0x061C || c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E)
        || (c >= 0x2066 && c <= 0x2069);
}

// Whether the bytes at text[at] of that length are one code point of
// well-formed UTF-8 that a UTF-8 host takes out.
inline bool utf8HostControlAt(const std::string& text, std::size_t at, std::size_t length)
{
    std::vector<char32_t> codePoints;
    return at + length <= text.size() && decodeUtf8(text.substr(at, length), codePoints) && codePoints.size() == 1
        && isUtf8HostControl(codePoints[0]);
}

// Whether some well-formed UTF-8 sequence of one code point holds the byte
// at text[at]: one that starts at most three bytes before it and reaches it.
inline bool inUtf8Sequence(const std::string& text, std::size_t at)
{
    std::vector<char32_t> codePoints;
    for (std::size_t start = at >= 3 ? at - 3 : 0; start <= at; ++start) {
        for (std::size_t length = at - start + 1; length <= 4; ++length) {
            if (start + length <= text.size() && decodeUtf8(text.substr(start, length), codePoints)
                && codePoints.size() == 1)
                return true;
        }
    }
    return false;
}

inline bool isC1Byte(char c)
{
    const unsigned char byte = static_cast<unsigned char>(c);
    return byte >= 0x80 && byte <= 0x9F;
}

inline std::string encodeUtf8(char32_t c)
{
    std::string bytes;
    if (c < 0x80) {
        bytes += static_cast<char>(c);
    } else if (c < 0x800) {
        bytes += static_cast<char>(0xC0 | (c >> 6));
        bytes += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        bytes += static_cast<char>(0xE0 | (c >> 12));
        bytes += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        bytes += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        bytes += static_cast<char>(0xF0 | (c >> 18));
        bytes += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        bytes += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        bytes += static_cast<char>(0x80 | (c & 0x3F));
    }
    return bytes;
}

// For a code-page host, line by line: the bytes 0x00-0x08, 0x0B-0x1F and
// 0x7F are dropped; then, if what is left is UTF-8, the C1 controls and the
// bidirectional embeddings, overrides and isolates. All other bytes stay.
inline std::string printableLine(const std::string& line)
{
    std::string kept;
    for (const char c : line) {
        if (!isC0Control(static_cast<unsigned char>(c)))
            kept += c;
    }
    std::vector<char32_t> codePoints;
    if (!decodeUtf8(kept, codePoints))
        return kept;
    std::string shown;
    for (const char32_t c : codePoints) {
        if (!isHiddenControl(c))
            shown += encodeUtf8(c);
    }
    return shown;
}

// For a UTF-8 host: the C0 bytes dropped, then the first control found
// anywhere taken out, and the search begun again from the start, until
// there is none; then every byte 0x80-0x9F that no sequence holds.
inline std::string printableForUtf8Host(const std::string& text)
{
    std::string shown;
    for (const char c : text) {
        if (!isC0Control(static_cast<unsigned char>(c)))
            shown += c;
    }
    for (bool found = true; found;) {
        found = false;
        for (std::size_t at = 0; at < shown.size() && !found; ++at) {
            for (const std::size_t length : {std::size_t(2), std::size_t(3), std::size_t(4)}) {
                if (utf8HostControlAt(shown, at, length)) {
                    shown.erase(at, length);
                    found = true;
                    break;
                }
            }
        }
    }
    std::string kept;
    for (std::size_t at = 0; at < shown.size(); ++at) {
        if (!isC1Byte(shown[at]) || inUtf8Sequence(shown, at))
            kept += shown[at];
    }
    return kept;
}

// For a host in a code page.
inline std::string printable(const std::string& text)
{
    std::string result;
    std::string line;
    for (const char c : text) {
        if (c == '\n') {
            result += printableLine(line) + "\n";
            line.clear();
        } else {
            line += c;
        }
    }
    return result + printableLine(line);
}

inline std::string versionText(int version)
{
    return std::to_string(version / 10000) + "." + std::to_string((version % 10000) / 100) + "."
        + std::to_string(version % 100);
}

inline std::string printable(const std::string& text, bool utf8Host)
{
    return utf8Host ? printableForUtf8Host(text) : printable(text);
}

inline std::string notification(const VersionFile& file, int hostVersion, int hostRevision, bool utf8Host)
{
    const std::string closing = std::string("\n\nPlease visit ") + lic::webSiteAddress()
        + " to download the last Quellvantor version.";
    if (hostVersion < file.latestVersion)
        return "A new Quellvantor version is available for download: Quellvantor V"
            + versionText(file.latestVersion) + "\n\nMain changes in that version:\n"
            + printable(file.changes, utf8Host) + closing;
    if (file.latestVersion == hostVersion && hostRevision < file.latestRevision)
        return "A bug fix Quellvantor version is available for download: Quellvantor V"
            + versionText(file.latestVersion) + " rev" + std::to_string(file.latestRevision)
            + "\n\nRevisions:\n" + printable(file.revisions, utf8Host) + closing;
    return std::string();
}

} // namespace reference
