#include "text_encoding.h"

#include <QByteArray>
#include <QTextCodec>

namespace lic {

// The one place that asks Qt which codec it decodes local 8-bit texts with.
TextEncoding localTextEncoding()
{
    const QTextCodec* codec = QTextCodec::codecForLocale();
    if (!codec)
        return TextEncoding::CodePage;
    // 106 is UTF-8's number in the IANA registry of character sets.
    if (codec->mibEnum() == 106)
        return TextEncoding::Utf8;
    // The system's own codec (Windows' ANSI code page, or the C library's
    // iconv) has no number of its own: it converts as the system does.
    if (codec->name() == "System")
        return systemEncodingIsUtf8() ? TextEncoding::Utf8 : TextEncoding::CodePage;
    return TextEncoding::CodePage;
}

} // namespace lic
