#include "identity.h"

#include "build_settings.h"

#include <cstring>

namespace lic {

namespace {

constexpr std::size_t yearLength = 4;

struct AboutVariant {
    const char* title;
    const char* firstFragment;
};
constexpr AboutVariant standardAbout = {"About Quellvantor Campus", "Quellvantor Campus, Version "};
constexpr AboutVariant customAbout = {"About Quellvantor", "Quellvantor custom compilation, Version "};

const char* orEmpty(const char* text)
{
    return text ? text : "";
}

} // namespace

std::string joinTexts(const char* t1, const char* t2, const char* t3, const char* t4, const char* t5,
                      const char* t6, const char* t7, const char* t8)
{
    std::string joined;
    for (const char* part : {t1, t2, t3, t4, t5, t6, t7, t8}) {
        if (!part)
            break;
        joined += part;
    }
    return joined;
}

AboutBox aboutBox(int variant, const AboutTexts& texts)
{
    const AboutVariant& about = variant == 1 ? standardAbout : customAbout;
    const char* buildDate = orEmpty(texts.buildDate);

    std::string text = joinTexts(about.firstFragment, orEmpty(texts.version), " ", orEmpty(texts.revision),
                                 "  64bit (serialization version ");
    text += orEmpty(texts.serializationVersion);
    text += ")";
    text += joinTexts("\n(Qt Version ", orEmpty(texts.qtVersion), ", ", orEmpty(texts.qtSuffix), ")");
    text += "\n";
    text += joinTexts("\nBuilt ", buildDate);
    text += joinTexts("\nCopyright (c) ", makerName(), ", 2006-");
    // The year ends the build date; a shorter date is taken whole rather
    // than read before its start.
    const std::size_t dateLength = std::strlen(buildDate);
    text += buildDate + (dateLength > yearLength ? dateLength - yearLength : 0);
    text += joinTexts("\n", webSiteAddress());
    return {about.title, text};
}

} // namespace lic
