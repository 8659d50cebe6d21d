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

VersionFile parseVersionFile(std::string_view body)
{
    VersionFile file;
    std::string_view line;
    std::string_view word;
    while (extractLine(body, line)) {
        if (!extractWord(line, word))
            continue;
        if (word == "last:") {
            if (!extractWord(line, word))
                continue;
            if (stringToInt(word, file.latestVersion))
                file.hasLatestVersion = true;
            if (!extractWord(line, word))
                continue;
            word.remove_prefix(std::min<std::size_t>(3, word.size()));
            stringToInt(word, file.latestRevision);
        } else if (startsWith(word, "rev")) {
            if (!file.revisions.empty())
                file.revisions += '\n';
            file.revisions.append(word).append(" ").append(line);
        } else if (startsWith(word, "change")) {
            if (!file.changes.empty())
                file.changes += '\n';
            file.changes.append(trimSpaces(line));
        }
    }
    return file;
}

std::string printableText(std::string_view text)
{
    std::string printable;
    printable.reserve(text.size());
    std::remove_copy_if(text.begin(), text.end(), std::back_inserter(printable), isControlCharacter);
    return printable;
}

std::string notificationText(const VersionFile& file, int hostVersion, int hostRevision)
{
    if (hostVersion < file.latestVersion)
        return "A new Quellvantor version is available for download: Quellvantor V"
            + versionString(file.latestVersion) + "\n\nMain changes in that version:\n" + printableText(file.changes)
            + closingText();
    if (file.latestVersion == hostVersion && hostRevision < file.latestRevision)
        return "A bug fix Quellvantor version is available for download: Quellvantor V"
            + versionString(file.latestVersion) + " rev" + intToString(file.latestRevision)
            + "\n\nRevisions:\n" + printableText(file.revisions) + closingText();
    return std::string();
}

} // namespace lic
