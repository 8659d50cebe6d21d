/*
 * Answers questions about file names and file kinds from constant tables. A name becomes a view
 * once and is then tested by suffix against the variant's table to get its kind; the opposite
 * look-up finds an ending by mode and position, and a last table turns a kind into the answer for
 * reading a file. Nothing here keeps state or allocates, so an answer depends on the arguments
 * alone. Where a variant is passed, 1 selects the standard side and every other value the custom
 * side.
 */
#include "identity.h"

#include <array>

namespace lic {

namespace {

using namespace std::string_view_literals;

struct Ending {
    std::string_view pattern;
    int kind;
};

// Tested in order, the first suffix that holds gives the kind.
constexpr std::array<Ending, 5> standardEndings = {{
    {".ttt"sv, 1},
    {".ttm"sv, 2},
    {".ttmt"sv, 3},
    {".ttb"sv, 8},
    {".bin"sv, 9},
}};
// Only when the host enabled the XML kinds.
constexpr std::array<Ending, 2> standardXmlEndings = {{
    {".simscene.xml"sv, 13},
    {".simmodel.xml"sv, 14},
}};
// The custom variant knows no other endings, so "a.ttb" is kind 0 there but kind 8 in the standard
// variant, and the XML flag changes nothing.
constexpr std::array<Ending, 2> customEndings = {{
    {".ttt"sv, 1},
    {".ttm"sv, 2},
}};
constexpr int unknownKind = 0;
constexpr std::string_view modelEnding = ".ttm"sv;

// Writes kind only on a match, so the caller must set the fallback first. "a.ttmt" does not stop
// at ".ttm", because the last bytes differ, and goes on to kind 3.
template <std::size_t N>
bool classify(const std::array<Ending, N>& endings, std::string_view name, int& kind)
{
    for (const Ending& ending : endings) {
        if (endsWith(name, ending.pattern)) {
            kind = ending.kind;
            return true;
        }
    }
    return false;
}

// A string_view must not be built from a null pointer, so null becomes an empty view, which is too
// short for every ending.
std::string_view nameOf(const char* text)
{
    return text ? std::string_view(text) : std::string_view();
}

// Both modes are 0 but belong to different queries, the int one and the bool one.
constexpr int fileKindMode = 0;
constexpr int modelNameMode = 0;
constexpr int sceneListMode = 1;
constexpr int modelListMode = 2;

struct ListedEnding {
    int variant;
    int mode;
    int position;
    std::string_view text;
    bool onlyWithXml;
};
// Positions need not be contiguous: the standard variant has no row at position 1, so asking for
// it gives an empty view, the same as a position past the end.
constexpr std::array<ListedEnding, 8> listedEndings = {{
    {1, sceneListMode, 0, "ttt"sv, false},
    {1, sceneListMode, 2, "simscene.xml"sv, false},
    {1, modelListMode, 0, "ttm"sv, false},
    {1, modelListMode, 2, "simmodel.xml"sv, true},
    {-1, sceneListMode, 0, "ttt"sv, false},
    {-1, sceneListMode, 1, "simscene.xml"sv, true},
    {-1, modelListMode, 0, "ttm"sv, false},
    {-1, modelListMode, 1, "simmodel.xml"sv, true},
}};

struct ReadAnswer {
    int standard;
    int custom;
};
// By kind from 0 to 8; kinds 4 and 5 belong to a format that is not supported.
constexpr std::array<ReadAnswer, 9> readAnswers = {{
    /* 0 */ {-3, 1},
    /* 1 */ {1, 1},
    /* 2 */ {1, 1},
    /* 3 */ {1, 1},
    /* 4 */ {-3, -3},
    /* 5 */ {-3, -3},
    /* 6 */ {1, 1},
    /* 7 */ {1, 1},
    /* 8 */ {1, 1},
}};
constexpr ReadAnswer readAnswerBelowZero = {-3, 1};
constexpr ReadAnswer readAnswerAboveTable = {-3, -3};

} // namespace

bool endsWith(std::string_view name, std::string_view pattern)
{
    // Must come first: with a pattern longer than the name, the unsigned index below would wrap.
    // An empty pattern skips the loop and matches every name.
    if (pattern.size() > name.size())
        return false;
    // From the ends: most endings differ in their last byte already.
    for (std::size_t i = 1; i <= pattern.size(); ++i) {
        if (name[name.size() - i] != pattern[pattern.size() - i])
            return false;
    }
    return true;
}

int fileKind(int variant, bool xmlFilesEnabled, const char* text)
{
    const std::string_view name = nameOf(text); // measured once for every ending
    int kind = unknownKind;
    if (variant != 1) {
        classify(customEndings, name, kind);
        return kind;
    }
    // With the flag off, kind is still 0 here, so "b.simscene.xml" gives 0 and with the flag on
    // 13.
    if (classify(standardEndings, name, kind) || !xmlFilesEnabled)
        return kind;
    classify(standardXmlEndings, name, kind);
    return kind;
}

int intValueForText(int variant, bool xmlFilesEnabled, int mode, const char* text)
{
    // An unsupported mode gives -1, which stays distinct from 0, the kind of an unknown ending.
    return mode == fileKindMode ? fileKind(variant, xmlFilesEnabled, text) : -1;
}

bool boolValueForText(int mode, const char* text)
{
    return mode == modelNameMode && endsWith(nameOf(text), modelEnding);
}

std::string_view fileEnding(int variant, bool xmlFilesEnabled, int mode, int position)
{
    const int listVariant = variant == 1 ? 1 : -1;
    for (const ListedEnding& row : listedEndings) {
        if (row.variant == listVariant && row.mode == mode && row.position == position)
            return row.onlyWithXml && !xmlFilesEnabled ? std::string_view() : row.text;
    }
    return std::string_view();
}

int readOpenFileAnswer(int variant, int kind)
{
    // The sign is tested before the cast, as a negative kind would turn into a huge index and take
    // the answer for kinds above the table. For the custom variant kind -1 gives 1, while kind 9
    // gives -3.
    const ReadAnswer& answer = kind < 0 ? readAnswerBelowZero
        : static_cast<std::size_t>(kind) < readAnswers.size() ? readAnswers[static_cast<std::size_t>(kind)]
                                                               : readAnswerAboveTable;
    return variant == 1 ? answer.standard : answer.custom;
}

} // namespace lic
