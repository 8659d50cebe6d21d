#include "identity.h"

#include "build_settings.h"

#include <array>
#include <initializer_list>

namespace lic {

namespace {

using namespace std::string_view_literals;

constexpr std::size_t yearLength = 4;

struct AboutVariant {
    std::string_view title;
    std::string_view firstFragment;
};
constexpr AboutVariant standardAbout = {"About Quellvantor Campus"sv, "Quellvantor Campus, Version "sv};
constexpr AboutVariant customAbout = {"About Quellvantor"sv, "Quellvantor custom compilation, Version "sv};

const AboutVariant& aboutVariant(int variant)
{
    return variant == 1 ? standardAbout : customAbout;
}

// The about box's fragments in the order they are shown: the product and
// version line, the Qt line, an empty line, the build line, the credit line
// with its year span, and the web address.
constexpr std::size_t aboutFragmentCount = 21;

std::array<std::string_view, aboutFragmentCount> aboutFragments(int variant, const AboutTexts& t)
{
    // The year ends the build date; a shorter date is taken whole rather
    // than read before its start.
    const std::string_view date = t.buildDate;
    const std::string_view year = date.size() > yearLength ? date.substr(date.size() - yearLength) : date;
    return {{
        aboutVariant(variant).firstFragment, t.version, " "sv, t.revision, "  64bit (serialization version "sv,
        t.serializationVersion, ")"sv,
        "\n(Qt Version "sv, t.qtVersion, ", "sv, t.qtSuffix, ")"sv,
        "\n"sv,
        "\nBuilt "sv, t.buildDate,
        "\nCopyright (c) "sv, std::string_view(makerName()), ", 2006-"sv, year,
        "\n"sv, std::string_view(webSiteAddress()),
    }};
}

// Present but empty, so that joinTexts never stops at a host text.
AboutTexts present(AboutTexts t)
{
    for (std::string_view* text :
         {&t.version, &t.revision, &t.serializationVersion, &t.qtSuffix, &t.buildDate, &t.qtVersion}) {
        if (text->data() == nullptr)
            *text = ""sv;
    }
    return t;
}

} // namespace

std::string_view aboutTitle(int variant)
{
    return aboutVariant(variant).title;
}

char* newAboutTextBlock(int variant, const AboutTexts& hostTexts)
{
    const auto fragments = aboutFragments(variant, present(hostTexts));
    return joinTexts(fragments.data(), fragments.size());
}

} // namespace lic
