#include "identity.h"

#include <cstring>

namespace lic {

char* newTextBlock(std::string_view text)
{
    char* block = new char[text.size() + 1];
    if (!text.empty()) // an empty view may carry no data pointer at all
        std::memcpy(block, text.data(), text.size());
    block[text.size()] = '\0';
    return block;
}

} // namespace lic
