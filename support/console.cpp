/*
 * Hands the caller's variable arguments to vprintf, so text shares stdout's buffer.
 */
#include "console.h"

#include <cstdarg>
#include <cstdio>

namespace lic {

void consolePrint(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::vprintf(format, args);
    va_end(args);
}

} // namespace lic
