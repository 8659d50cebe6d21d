// What the plug-in must print and hand over, worked out apart from its code:
// the outcome a body gives, the texts as a terminal or a window may show
// them, and the reading of a check's standard output.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace netfuzz {

// The largest body that is still read as a version file.
constexpr std::size_t maxBodySize = 1024 * 1024;

struct Texts {
    std::string site; // the address the plug-in was built for
    bool utf8Host = true; // the host reads its 8-bit texts as UTF-8, not in a code page

    std::string checking() const;
    std::string upToDate() const;
    std::string failed() const;
    std::string newer(int version, const std::string& changes) const;
    std::string bugFix(int version, int revision, const std::string& revisions) const;
    std::string closing() const;
};

// The outcome line (without its line feed) a host of that version and
// revision must see for a good reply with this body.
std::string expectedOutcome(const Texts& texts, std::string_view body, int hostVersion, int hostRevision);

// A change or revision line as it may be shown: C0 controls other than tab
// and DEL dropped. Then, for a UTF-8 host, every valid UTF-8 sequence of a
// C1 control or a bidirectional control (Bidi_Control) dropped wherever it
// is, pass after pass until a pass finds none, then every byte 0x80-0x9F
// outside a valid sequence; for a code-page host, where
// what is left is valid UTF-8, the C1 controls and the bidirectional
// embeddings, overrides and isolates dropped.
std::string shownLine(std::string_view line, bool utf8Host);
// The same for every line of a list (lines separated by line feeds).
std::string shownList(std::string_view list, bool utf8Host);

bool isValidUtf8(std::string_view text);

// Where the text breaks the rule for what may be printed or handed over
// (the shownLine rule, line by line), or npos. `why` then tells what is there.
std::size_t findUnprintable(std::string_view text, bool utf8Host, std::string* why = nullptr);

enum class Outcome { None, Newer, BugFix, UpToDate, Failed, Several };
const char* outcomeName(Outcome outcome);

// What a check's output after the "Checking ..." line holds: exactly one
// outcome line ending in a line feed, or None / Several. `line` receives
// the outcome text without its line feed.
Outcome readOutcome(const Texts& texts, std::string_view rest, std::string* line = nullptr);

} // namespace netfuzz
