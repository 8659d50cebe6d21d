// The product identity: every answer the host asks of the plug-in, as pure
// functions of the variant, the XML flag and the host's texts. The exported
// queries read the plug-in state and pass it in.
#pragma once

#include <string>

namespace lic {

// Identity texts and resource paths by id; "" outside the table. Id 9 (the
// update notification) is not answered here: it belongs to the checker.
std::string stringValue(int variant, int id);
bool boolValue(int variant, int id);
int intValue(int variant, int id);

constexpr int pendingUpdateMessageId = 9;

struct AboutTexts {
    const char* version;
    const char* revision;
    const char* serializationVersion;
    const char* qtSuffix;
    const char* buildDate;
    const char* qtVersion;
};
struct AboutBox {
    std::string title;
    std::string text;
};
AboutBox aboutBox(int variant, const AboutTexts& texts);

// Concatenates up to eight texts, stopping at the first null one.
std::string joinTexts(const char* t1, const char* t2 = nullptr, const char* t3 = nullptr,
                      const char* t4 = nullptr, const char* t5 = nullptr, const char* t6 = nullptr,
                      const char* t7 = nullptr, const char* t8 = nullptr);

// Byte-wise, case-sensitive suffix test; a null text counts as empty.
bool endsWith(const char* name, const char* pattern);

// File kinds: 0 unknown, 1 scene, 2 model, 3, 8, 9, 13 XML scene, 14 XML model.
int fileKind(int variant, bool xmlFilesEnabled, const char* name);
int intValueForText(int variant, bool xmlFilesEnabled, int mode, const char* text);
bool boolValueForText(int variant, int mode, const char* text);
// Scene (mode 1) and model (mode 2) endings by position, without the dot.
std::string fileEnding(int variant, bool xmlFilesEnabled, int mode, int position);
// 1 or -3 for a file of that kind about to be read.
int readOpenFileAnswer(int variant, int kind);

// A copy of text in a new[] block of exactly size + 1 bytes, owned by the caller.
char* newTextBlock(const std::string& text);

} // namespace lic
