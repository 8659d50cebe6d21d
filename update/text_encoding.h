// How the host reads the 8-bit texts it is handed: the process's local
// 8-bit encoding, as QString::fromLocal8Bit decodes it.
#pragma once

namespace lic {

enum class TextEncoding {
    Utf8,     // every well-formed UTF-8 sequence is the character it encodes
    CodePage, // a code page of the system's own (Windows-1252, Latin-1, ...)
};

// This process's, as Qt decodes local 8-bit texts: by the codec Qt has for
// them (QTextCodec::codecForLocale), which a host may have set itself.
// Debian's Qt 5 takes UTF-8 even in the C locale; Windows' own codec, Qt's
// default there, converts with the ANSI code page. Qt 6 has no such codec:
// UTF-8 on Unix always, the ANSI code page on Windows.
TextEncoding localTextEncoding();

// Whether the system's own 8-bit encoding is UTF-8: on Windows the ANSI
// code page, elsewhere the C library's locale.
bool systemEncodingIsUtf8();

} // namespace lic
