// The maker's version file and the texts made from it: pure functions over
// bytes, apart from the network code. Linear in the size of the reply.
#pragma once

#include "text_encoding.h"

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

// One line of a version file (as extractLine gives it) as the parser takes
// it, so that the maker's checker can say what each line does.
struct VersionLine {
    enum class Kind { ignored, last, revision, change };
    Kind kind = Kind::ignored;
    std::string_view word; // the first word; empty where the line starts with a space
    // A "last:" line's version and revision words (empty: none, as where two
    // spaces end the line's words) and whether each gave its number.
    std::string_view versionWord;
    std::string_view revisionWord;
    bool hasVersion = false;
    bool hasRevision = false;
    int version = 0;
    int revision = 0;
    // What the line holds after the words read: a rev or change line's text,
    // or what a "last:" line leaves unread.
    std::string_view rest;
};

VersionLine readVersionLine(std::string_view line);
// What the line does to the file read so far: parseVersionFile is this for
// each line.
void addVersionLine(const VersionLine& line, VersionFile& file);

// The newer-version or bug-fix text for a host of that version and revision,
// or empty when the host is up to date. The lists go in printable only, for
// a host that reads its texts in `encoding`.
std::string notificationText(const VersionFile& file, int hostVersion, int hostRevision, TextEncoding encoding);

// The text without control characters, so that a reply cannot steer the
// terminal or window it is shown in. The bytes 0x00-0x08, 0x0B-0x1F and 0x7F
// go; tab and line feed stay. Then, for a host that reads the text
// - as UTF-8: every well-formed UTF-8 sequence of a C1 control (U+0080-
//   U+009F) or a bidirectional control (U+061C, U+200E, U+200F, U+202A-
//   U+202E, U+2066-U+2069) goes, wherever it stands and until none is left
//   (taking one out may join its neighbours into another). Then every byte
//   0x80-0x9F that is no part of a well-formed sequence goes (a lone 9B is
//   the 8-bit CSI to a terminal in ISO-8859-1). Every other byte stays,
//   broken UTF-8 too.
// - in a code page: line by line (lines end at line feed), where what is
//   left of the line is well-formed UTF-8, the C1 controls, U+202A-U+202E
//   and U+2066-U+2069 go; a line that is not UTF-8 keeps its bytes of 0x80
//   and above, which are letters and signs there.
// Linear in the size of the text.
std::string printableText(std::string_view text, TextEncoding encoding);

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
