#include "console.h"

#include <cstdarg>
#include <cstdio>
#include <vector>

namespace lic {

namespace {

ConsoleSink consoleSink = nullptr;

} // namespace

void consolePrint(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    if (!consoleSink) {
        std::vprintf(format, args);
        va_end(args);
        return;
    }
    va_list measured;
    va_copy(measured, args);
    const int size = std::vsnprintf(nullptr, 0, format, measured);
    va_end(measured);
    if (size >= 0) {
        std::vector<char> text(static_cast<std::size_t>(size) + 1);
        std::vsnprintf(text.data(), text.size(), format, args);
        consoleSink(text.data(), static_cast<std::size_t>(size));
    }
    va_end(args);
}

void setConsoleSink(ConsoleSink sink)
{
    consoleSink = sink;
}

} // namespace lic
