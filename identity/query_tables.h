// The answers of the three id-keyed queries, one table each, indexed by id.
// Inline so that the exported queries are a bounds check and a load.
#pragma once

#include <array>
#include <string_view>

namespace lic {

constexpr int pendingUpdateMessageId = 9;

namespace tables {

template <typename T>
struct ByVariant {
    T answers[2]; // variant 1, then variant -1
};

template <typename T, std::size_t N>
constexpr const ByVariant<T>* row(const std::array<ByVariant<T>, N>& table, int id)
{
    return id >= 0 && static_cast<std::size_t>(id) < N ? &table[static_cast<std::size_t>(id)] : nullptr;
}

// An index rather than a branch: the variant is the one load more than a
// plain table look-up.
template <typename T>
constexpr T pick(const ByVariant<T>& row, int variant)
{
    return row.answers[variant == 1 ? 0 : 1];
}

using namespace std::string_view_literals;

constexpr std::string_view crashQuestion =
    "It seems that Quellvantor crashed in last session (or you might be running several instances of "
    "Quellvantor in parallel). Would you like to try to recover auto-saved scenes? (see also Quellvantor's "
    "installation folder for backuped scenes)"sv;

// Id 9 is the update checker's notification, answered by the checker.
constexpr std::array<ByVariant<std::string_view>, 17> strings = {{
    /*  0 */ {""sv, ""sv},
    /*  1 */ {":/imageFiles/splashCampus.png"sv, ":/imageFiles/splashBasic.png"sv},
    /*  2 */ {"Quellvantor Campus"sv, "Quellvantor (customized)"sv},
    /*  3 */ {""sv, ""sv},
    /*  4 */ {":/imageFiles/icon.png"sv, ":/imageFiles/icon.png"sv},
    /*  5 */ {"Help topics"sv, "Help topics"sv},
    /*  6 */ {"About Quellvantor Campus..."sv, "About Quellvantor..."sv},
    /*  7 */ {"Credits..."sv, "Credits..."sv},
    /*  8 */ {""sv, ""sv},
    /*  9 */ {""sv, ""sv},
    /* 10 */ {""sv, ""sv},
    /* 11 */ {"Quellvantor Crash"sv, "Quellvantor Crash"sv},
    /* 12 */ {crashQuestion, crashQuestion},
    /* 13 */ {"scenes"sv, "scenes"sv},
    /* 14 */ {"models"sv, "models"sv},
    /* 15 */ {"non-mobile"sv, "non-mobile"sv},
    /* 16 */ {"dfltscn.ttt"sv, "dfltscn.ttt"sv},
}};

constexpr std::array<ByVariant<bool>, 18> bools = {{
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

constexpr std::array<ByVariant<int>, 3> ints = {{
    /* 0 */ {0, 0},
    /* 1 */ {1, 1},
    /* 2 */ {1, -1}, // the variant itself
}};

} // namespace tables

// Identity texts and resource paths by id; "" outside the table.
constexpr std::string_view stringValue(int variant, int id)
{
    const auto* row = tables::row(tables::strings, id);
    return row ? tables::pick(*row, variant) : std::string_view();
}

// False outside the table.
constexpr bool boolValue(int variant, int id)
{
    const auto* row = tables::row(tables::bools, id);
    return row ? tables::pick(*row, variant) : false;
}

// -1 outside the table.
constexpr int intValue(int variant, int id)
{
    const auto* row = tables::row(tables::ints, id);
    return row ? tables::pick(*row, variant) : -1;
}

} // namespace lic
