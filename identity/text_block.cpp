/*
 * Packs text views into one zero-terminated block in two passes: the first measures up to the
 * first view without data, the second copies.
 */
#include "identity.h"

#include <cstring>

namespace lic {

char* joinTexts(const std::string_view* texts, std::size_t count)
{
    std::size_t present = 0;
    std::size_t length = 0;
    for (; present < count && texts[present].data() != nullptr; ++present)
        length += texts[present].size();
    // The extra byte holds the terminator, so even no texts at all give a valid empty string.
    char* block = new char[length + 1];
    char* out = block;
    for (std::size_t i = 0; i < present; ++i) {
        if (!texts[i].empty()) { // an empty view may carry no data pointer at all
            std::memcpy(out, texts[i].data(), texts[i].size());
            out += texts[i].size();
        }
    }
    *out = '\0';
    return block;
}

char* newTextBlock(std::string_view text)
{
    return joinTexts(&text, 1);
}

} // namespace lic
