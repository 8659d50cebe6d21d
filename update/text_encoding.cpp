#include "text_encoding.h"

#include <QByteArray>
#include <QString>
#if QT_VERSION < QT_VERSION_CHECK(6, 0, 0)
#include <QTextCodec>
#endif

namespace lic {

// The one place that asks Qt which codec it decodes local 8-bit texts with.
TextEncoding localTextEncoding()
{
#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
    // Qt 6 has no codec to ask, nor one a host could set: it decodes as
    // UTF-8 on Unix, whatever the locale, and with the ANSI code page on
    // Windows. How it decodes a two-byte UTF-8 sequence tells which.
    return QString::fromLocal8Bit("\xC3\xA9") == QString(QChar(0xE9)) ? TextEncoding::Utf8 : TextEncoding::CodePage;
#else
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
#endif
}

} // namespace lic
