/*
 * Turns bytes into printable ASCII that can be read back exactly, since the backslash that opens
 * an escape is doubled where it occurs itself.
 */
#include "shown_text.h"

namespace versioncheck {

std::string shownBytes(std::string_view bytes)
{
    static constexpr char digits[] = "0123456789abcdef";
    std::string shown;
    shown.reserve(bytes.size());
    for (const char c : bytes) {
        // Unsigned, because 0xE9 as a negative char would index outside digits.
        const auto byte = static_cast<unsigned char>(c);
        if (c == '\\')
            shown += "\\\\";
        else if (c == '\t')
            shown += "\\t";
        else if (byte >= 0x20 && byte < 0x7F)
            shown += c;
        else
            shown.append("\\x").append(1, digits[byte >> 4]).append(1, digits[byte & 0xF]);
    }
    return shown;
}

std::string quoted(std::string_view bytes)
{
    return "\"" + shownBytes(bytes) + "\"";
}

} // namespace versioncheck
