// A second reading of the version-file rules, written the plain way: the
// remaining text is a string whose front is erased line by line and word by
// word. Quadratic, so only for the short inputs of a fuzzer; the linear
// parser must agree with it on every input.
#pragma once

#include "build_settings.h"

#include <climits>
#include <string>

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

// The bytes 0x00-0x08, 0x0B-0x1F and 0x7F are dropped; all others stay.
inline std::string printable(const std::string& text)
{
    std::string kept;
    for (const char c : text) {
        const unsigned char byte = static_cast<unsigned char>(c);
        if (byte <= 0x08 || (byte >= 0x0B && byte <= 0x1F) || byte == 0x7F)
            continue;
        kept += c;
    }
    return kept;
}

inline std::string versionText(int version)
{
    return std::to_string(version / 10000) + "." + std::to_string((version % 10000) / 100) + "."
        + std::to_string(version % 100);
}

inline std::string notification(const VersionFile& file, int hostVersion, int hostRevision)
{
    const std::string closing = std::string("\n\nPlease visit ") + lic::webSiteAddress()
        + " to download the last Quellvantor version.";
    if (hostVersion < file.latestVersion)
        return "A new Quellvantor version is available for download: Quellvantor V"
            + versionText(file.latestVersion) + "\n\nMain changes in that version:\n" + printable(file.changes)
            + closing;
    if (file.latestVersion == hostVersion && hostRevision < file.latestRevision)
        return "A bug fix Quellvantor version is available for download: Quellvantor V"
            + versionText(file.latestVersion) + " rev" + std::to_string(file.latestRevision)
            + "\n\nRevisions:\n" + printable(file.revisions) + closing;
    return std::string();
}

} // namespace reference
