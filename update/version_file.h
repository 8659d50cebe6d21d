// The maker's version file and the texts made from it: pure functions over
// bytes, apart from the network code. Linear in the size of the reply.
#pragma once

#include <string>
#include <string_view>

namespace lic {

struct VersionFile {
    int latestVersion = 0;
    int latestRevision = 0;
    // Some "last:" line gave a version number: without one the reply is no
    // version file at all (an empty body, a login page, garbage).
    bool hasLatestVersion = false;
    std::string changes;   // entries separated by "\n"
    std::string revisions; // entries separated by "\n"
};

VersionFile parseVersionFile(std::string_view body);

// The newer-version or bug-fix text for a host of that version and revision,
// or empty when the host is up to date. The lists go in printable only.
std::string notificationText(const VersionFile& file, int hostVersion, int hostRevision);

// The text without control characters, so that a reply cannot steer the
// terminal or window it is shown in. Line by line (lines end at line feed):
// the bytes 0x00-0x08, 0x0B-0x1F and 0x7F go; then, where what is left of
// the line is well-formed UTF-8, the C1 controls U+0080-U+009F and the
// bidirectional controls U+202A-U+202E and U+2066-U+2069 go too. Tab and
// line feed stay, and so does every other byte: a line that is not UTF-8
// (a single-byte code page) keeps its bytes of 0x80 and above.
std::string printableText(std::string_view text);

// "major.minor.patch" of a version number (40100 is "4.1.0").
std::string versionString(int version);

// Parser pieces. Each takes the remaining text as a view and moves it on,
// so no step copies or erases what is left.
bool extractLine(std::string_view& text, std::string_view& line);
bool extractWord(std::string_view& line, std::string_view& word);
std::string_view trimSpaces(std::string_view text);
bool stringToInt(std::string_view text, int& target);
std::string intToString(int value);

} // namespace lic
