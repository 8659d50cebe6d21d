#include "identity.h"

#include <array>
#include <cstring>

namespace lic {

namespace {

struct Ending {
    const char* pattern;
    int kind;
};

// Tested in order, the first suffix that holds gives the kind.
constexpr std::array<Ending, 5> standardEndings = {{
    {".ttt", 1},
    {".ttm", 2},
    {".ttmt", 3},
    {".ttb", 8},
    {".bin", 9},
}};
// Only when the host enabled the XML kinds.
constexpr std::array<Ending, 2> standardXmlEndings = {{
    {".simscene.xml", 13},
    {".simmodel.xml", 14},
}};
constexpr std::array<Ending, 2> customEndings = {{
    {".ttt", 1},
    {".ttm", 2},
}};
constexpr int unknownKind = 0;

template <std::size_t N>
bool classify(const std::array<Ending, N>& endings, const char* name, int& kind)
{
    for (const Ending& ending : endings) {
        if (endsWith(name, ending.pattern)) {
            kind = ending.kind;
            return true;
        }
    }
    return false;
}

constexpr int fileKindMode = 0;
constexpr int modelNameMode = 0;
constexpr int sceneListMode = 1;
constexpr int modelListMode = 2;

struct ListedEnding {
    int variant;
    int mode;
    int position;
    const char* text;
    bool onlyWithXml;
};
constexpr std::array<ListedEnding, 8> listedEndings = {{
    {1, sceneListMode, 0, "ttt", false},
    {1, sceneListMode, 2, "simscene.xml", false},
    {1, modelListMode, 0, "ttm", false},
    {1, modelListMode, 2, "simmodel.xml", true},
    {-1, sceneListMode, 0, "ttt", false},
    {-1, sceneListMode, 1, "simscene.xml", true},
    {-1, modelListMode, 0, "ttm", false},
    {-1, modelListMode, 1, "simmodel.xml", true},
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

bool endsWith(const char* name, const char* pattern)
{
    name = name ? name : "";
    const std::size_t nameLength = std::strlen(name);
    const std::size_t patternLength = std::strlen(pattern);
    return patternLength <= nameLength && std::memcmp(name + nameLength - patternLength, pattern, patternLength) == 0;
}

int fileKind(int variant, bool xmlFilesEnabled, const char* name)
{
    int kind = unknownKind;
    if (variant != 1) {
        classify(customEndings, name, kind);
        return kind;
    }
    if (classify(standardEndings, name, kind) || !xmlFilesEnabled)
        return kind;
    classify(standardXmlEndings, name, kind);
    return kind;
}

int intValueForText(int variant, bool xmlFilesEnabled, int mode, const char* text)
{
    return mode == fileKindMode ? fileKind(variant, xmlFilesEnabled, text) : -1;
}

bool boolValueForText(int, int mode, const char* text)
{
    return mode == modelNameMode && endsWith(text, ".ttm");
}

std::string fileEnding(int variant, bool xmlFilesEnabled, int mode, int position)
{
    const int listVariant = variant == 1 ? 1 : -1;
    for (const ListedEnding& row : listedEndings) {
        if (row.variant == listVariant && row.mode == mode && row.position == position)
            return row.onlyWithXml && !xmlFilesEnabled ? std::string() : std::string(row.text);
    }
    return std::string();
}

int readOpenFileAnswer(int variant, int kind)
{
    const ReadAnswer& answer = kind < 0 ? readAnswerBelowZero
        : static_cast<std::size_t>(kind) < readAnswers.size() ? readAnswers[static_cast<std::size_t>(kind)]
                                                               : readAnswerAboveTable;
    return variant == 1 ? answer.standard : answer.custom;
}

} // namespace lic
