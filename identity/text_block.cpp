#include "identity.h"

#include <cstring>

namespace lic {

char* newTextBlock(const std::string& text)
{
    char* block = new char[text.size() + 1];
    std::memcpy(block, text.c_str(), text.size() + 1);
    return block;
}

} // namespace lic
