// A version file as the plug-in of this build reads it: the texts each host
// prints and hands over, and what in it the maker may not mean. Pure: the
// parser, the filter and the texts are the plug-in's own.
#pragma once

#include "check_outcome.h"
#include "version_file.h"

#include <string>
#include <string_view>
#include <vector>

namespace versioncheck {

struct Host {
    int version = 0;
    int revision = 0;
    std::string role; // why a default host is shown; empty for one given
};

struct HostTexts {
    Host host;
    lic::CheckOutcome utf8;     // for a host that reads its texts as UTF-8
    lic::CheckOutcome codePage; // for one that reads them in a code page
};

// What the maker may not mean, one kind per finding.
enum class Slip {
    tooLarge,           // more than the plug-in reads
    noVersion,          // no line gives a version
    notKeyword,         // a first word like a keyword that is none
    startsWithSpace,    // a line like a keyword line, ignored for its space
    noVersionWord,      // "last:" without a version word
    versionNotNumber,   // a version word that is no number
    versionNotPositive, // a version of 0 or below
    revisionNotRead,    // two spaces before the revision word
    revisionNoNumber,   // a revision word that yields no number
    revisionNotRev,     // a revision word that does not begin with "rev"
    revisionKept,       // a later "last:" without a revision keeps an earlier one
    wordsIgnored,       // words after the revision word
    laterLast,          // a second "last:" line
    emptyChange,        // a change line with no text
    filtered,           // an entry the plug-in's filter changes
    outsideAscii,       // entries with bytes that hosts read in their own encoding
    noChanges,          // a newer-version text with no change listed
    noRevisions,        // a bug-fix text with no revision listed
};

struct Finding {
    Slip slip;
    int line;         // from 1, as an editor counts; 0 for the file as a whole
    std::string text; // a sentence
};

struct FileCheck {
    int lines = 0;         // lines as an editor counts them
    lic::VersionFile file; // as the plug-in parses it
    int versionLine = 0;   // the line whose version counts (0: none)
    int revisionLine = 0;  // the line whose revision counts (0: none)
    std::vector<HostTexts> hosts;
    std::vector<Finding> findings;
};

// The hosts shown when none are given: one a version below what the file
// publishes (every older host gets the same text), one at that version a
// revision below (where the file's revision is above 0), one at both; for a
// file without a version, a host of 4.0.0 at revision 0.
std::vector<Host> defaultHosts(const lic::VersionFile& file);

// `hosts` empty: defaultHosts. A body longer than the plug-in reads is
// checked no further than that.
FileCheck checkVersionFile(std::string_view body, std::vector<Host> hosts);

// Whether the host prints the failed text.
bool fails(const HostTexts& texts);

// A version written major.minor.patch (4.1.0) as its number (40100): minor
// and patch 0 to 99, plain digits. False for anything else.
bool dottedVersion(std::string_view text, int& version);

} // namespace versioncheck
