// The product identity: every answer the host asks of the plug-in, as pure
// functions of the variant, the XML flag and the host's texts. The exported
// queries read the plug-in state and pass it in.
#pragma once

#include "query_tables.h"

#include <string>
#include <string_view>

namespace lic {

struct AboutTexts {
    std::string_view version;
    std::string_view revision;
    std::string_view serializationVersion;
    std::string_view qtSuffix;
    std::string_view buildDate;
    std::string_view qtVersion;
};

// The about box's title, and its text in a new[] block owned by the caller.
std::string_view aboutTitle(int variant);
char* newAboutTextBlock(int variant, const AboutTexts& texts);

// Byte-wise, case-sensitive suffix test.
bool endsWith(std::string_view name, std::string_view pattern);

// File kinds: 0 unknown, 1 scene, 2 model, 3, 8, 9, 13 XML scene, 14 XML model.
// A null name counts as empty.
int fileKind(int variant, bool xmlFilesEnabled, const char* name);
int intValueForText(int variant, bool xmlFilesEnabled, int mode, const char* text);
// The same for both variants.
bool boolValueForText(int mode, const char* text);
// Scene (mode 1) and model (mode 2) endings by position, without the dot.
std::string_view fileEnding(int variant, bool xmlFilesEnabled, int mode, int position);
// 1 or -3 for a file of that kind about to be read.
int readOpenFileAnswer(int variant, int kind);

// The texts in order, up to the first absent one (a view without data), in
// one new[] block of exactly their length + 1 bytes, owned by the caller:
// one allocation, each byte copied once.
char* joinTexts(const std::string_view* texts, std::size_t count);
// A copy of text in a new[] block of exactly size + 1 bytes, owned by the caller.
char* newTextBlock(std::string_view text);

} // namespace lic
