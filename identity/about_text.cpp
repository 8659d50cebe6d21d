#include "identity.h"

#include "build_settings.h"

#include <cstring>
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

// The text is composed twice, once into a counter and once into the block
// that the counter sized, so it costs one allocation and no re-copying.
struct TextLength {
    std::size_t length = 0;
    void append(std::string_view text) { length += text.size(); }
};

struct TextWriter {
    char* out;
    void append(std::string_view text)
    {
        if (text.empty())
            return;
        std::memcpy(out, text.data(), text.size());
        out += text.size();
    }
};

// Up to eight texts in order, stopping at the first absent one (a view
// without data).
template <typename Sink>
void joinTexts(Sink& sink, std::initializer_list<std::string_view> texts)
{
    for (const std::string_view text : texts) {
        if (text.data() == nullptr)
            break;
        sink.append(text);
    }
}

template <typename Sink>
void composeAboutText(Sink& sink, int variant, const AboutTexts& t)
{
    joinTexts(sink, {aboutVariant(variant).firstFragment, t.version, " "sv, t.revision,
                     "  64bit (serialization version "sv});
    sink.append(t.serializationVersion);
    sink.append(")"sv);
    joinTexts(sink, {"\n(Qt Version "sv, t.qtVersion, ", "sv, t.qtSuffix, ")"sv});
    sink.append("\n"sv);
    joinTexts(sink, {"\nBuilt "sv, t.buildDate});
    sink.append("\nCopyright (c) "sv);
    sink.append(std::string_view(makerName()));
    sink.append(", 2006-"sv);
    // The year ends the build date; a shorter date is taken whole rather
    // than read before its start.
    const std::string_view date = t.buildDate;
    sink.append(date.size() > yearLength ? date.substr(date.size() - yearLength) : date);
    joinTexts(sink, {"\n"sv, std::string_view(webSiteAddress())});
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
    const AboutTexts texts = present(hostTexts);
    TextLength counter;
    composeAboutText(counter, variant, texts);
    char* block = new char[counter.length + 1];
    TextWriter writer{block};
    composeAboutText(writer, variant, texts);
    *writer.out = '\0';
    return block;
}

} // namespace lic
