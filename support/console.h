#pragma once

namespace lic {

// printf-style text to standard output, nothing added and no flush. Every
// diagnostic of the plug-in goes through here; nothing goes to stderr.
void consolePrint(const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;

} // namespace lic
