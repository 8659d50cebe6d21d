/*
 * Answers id-keyed queries for a text, a flag or a number, each from its own table. Every query
 * takes the same two steps: rowOf checks the id and finds the row, then pick takes the variant's
 * column. An id outside the table gets a fixed fallback: an empty string, false or -1. The
 * position in a table is the id, so rows must not be reordered or removed.
 */
#include "identity.h"

#include <array>

namespace lic {

namespace {

// Neither pointer may be null, because stringValue builds a std::string from it; an id without a
// text holds "" instead.
struct VariantTexts {
    const char* standard; // variant 1
    const char* custom;   // variant -1
};

const char* const crashQuestion =
    "It seems that Quellvantor crashed in last session (or you might be running several instances of "
    "Quellvantor in parallel). Would you like to try to recover auto-saved scenes? (see also Quellvantor's "
    "installation folder for backuped scenes)";

// Indexed by id. Id 9 is the checker's notification and answered elsewhere.
constexpr int stringIdCount = 17;
// Raising stringIdCount without adding a row would still compile and leave null pointers in the
// new row.
const std::array<VariantTexts, stringIdCount> stringTable = {{
    /*  0 */ {"", ""},
    /*  1 */ {":/imageFiles/splashCampus.png", ":/imageFiles/splashBasic.png"},
    /*  2 */ {"Quellvantor Campus", "Quellvantor (customized)"},
    /*  3 */ {"", ""},
    /*  4 */ {":/imageFiles/icon.png", ":/imageFiles/icon.png"},
    /*  5 */ {"Help topics", "Help topics"},
    /*  6 */ {"About Quellvantor Campus...", "About Quellvantor..."},
    /*  7 */ {"Credits...", "Credits..."},
    /*  8 */ {"", ""},
    /*  9 */ {"", ""},
    /* 10 */ {"", ""},
    /* 11 */ {"Quellvantor Crash", "Quellvantor Crash"},
    /* 12 */ {crashQuestion, crashQuestion},
    /* 13 */ {"scenes", "scenes"},
    /* 14 */ {"models", "models"},
    /* 15 */ {"non-mobile", "non-mobile"},
    /* 16 */ {"dfltscn.ttt", "dfltscn.ttt"},
}};

struct VariantBool {
    bool standard;
    bool custom;
};
// Id 17 is the one flag on which the variants differ.
constexpr std::array<VariantBool, 18> boolTable = {{
    /*  0 */ {false, false},
    /*  1 */ {false, false},
    /*  2 */ {true, true},
    /*  3 */ {true, true},
    /*  4 */ {true, true},
    /*  5 */ {true, true},
    /*  6 */ {true, true},
    /*  7 */ {true, true},
    /*  8 */ {false, false},
    /*  9 */ {true, true},
    /* 10 */ {true, true},
    /* 11 */ {true, true},
    /* 12 */ {true, true},
    /* 13 */ {false, false},
    /* 14 */ {true, true},
    /* 15 */ {false, false},
    /* 16 */ {true, true},
    /* 17 */ {true, false},
}};
constexpr bool boolOutsideTable = false;

struct VariantInt {
    int standard;
    int custom;
};
constexpr std::array<VariantInt, 3> intTable = {{
    /* 0 */ {0, 0},
    /* 1 */ {1, 1},
    /* 2 */ {1, -1}, // the variant itself
}};
// Equal to the custom answer for id 2, so a caller cannot tell the two apart by value.
constexpr int intOutsideTable = -1;

// For a table of 3 rows, ids 0 to 2 give a row, and -1 or 3 give null. Callers must test for null
// before they use pick.
template <typename Row>
const Row* rowOf(const Row* table, std::size_t size, int id)
{
    return id >= 0 && static_cast<std::size_t>(id) < size ? &table[id] : nullptr;
}

// Works for each row type because all name their fields standard and custom; the return type
// follows the field, so the answer is returned by value.
template <typename Row>
auto pick(const Row& row, int variant) -> decltype(row.standard)
{
    return variant == 1 ? row.standard : row.custom;
}

} // namespace

std::string stringValue(int variant, int id)
{
    const VariantTexts* row = rowOf(stringTable.data(), stringTable.size(), id);
    return row ? std::string(pick(*row, variant)) : std::string();
}

bool boolValue(int variant, int id)
{
    const VariantBool* row = rowOf(boolTable.data(), boolTable.size(), id);
    return row ? pick(*row, variant) : boolOutsideTable;
}

int intValue(int variant, int id)
{
    const VariantInt* row = rowOf(intTable.data(), intTable.size(), id);
    return row ? pick(*row, variant) : intOutsideTable;
}

} // namespace lic
