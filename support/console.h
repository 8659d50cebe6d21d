#pragma once

#include <cstddef>

namespace lic {

// printf-style text to standard output, nothing added and no flush. Every
// diagnostic of the plug-in goes through here; nothing goes to stderr.
void consolePrint(const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;

// Where consolePrint's text goes in place of standard output, for a program
// that shows the plug-in's lines in a report of its own (the maker's
// checker); null, as in the plug-in: standard output.
using ConsoleSink = void (*)(const char* text, std::size_t size);
void setConsoleSink(ConsoleSink sink);

} // namespace lic
