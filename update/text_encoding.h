// How the host reads the 8-bit texts it is handed: the process's local
// 8-bit encoding, as QString::fromLocal8Bit decodes it.
#pragma once

namespace lic {

enum class TextEncoding {
    Utf8,     // every well-formed UTF-8 sequence is the character it encodes
    CodePage, // a code page of the system's own (Windows-1252, Latin-1, ...)
};

// This process's, as Qt decodes local 8-bit texts: Debian's Qt 5 takes
// UTF-8 even in the C locale, Qt 6 on Unix always; Windows uses its ANSI
// code page.
TextEncoding localTextEncoding();

} // namespace lic
