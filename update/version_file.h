// The maker's version file and the texts made from it: pure functions over
// bytes, apart from the network code. Linear in the size of the reply.
#pragma once

#include <string>
#include <string_view>

namespace lic {

struct VersionFile {
    int latestVersion = 0;
    int latestRevision = 0;
    std::string changes;   // entries separated by "\n"
    std::string revisions; // entries separated by "\n"
};

VersionFile parseVersionFile(std::string_view body);

// The newer-version or bug-fix text for a host of that version and revision,
// or empty when the host is up to date.
std::string notificationText(const VersionFile& file, int hostVersion, int hostRevision);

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
