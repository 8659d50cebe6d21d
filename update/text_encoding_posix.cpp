#include "text_encoding.h"

#include <QtGlobal>
#if QT_VERSION < QT_VERSION_CHECK(6, 0, 0)
#include <QTextCodec>
#endif

namespace lic {

TextEncoding localTextEncoding()
{
#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
    // Qt 6 decodes local 8-bit text on Unix as UTF-8, whatever the locale.
    return TextEncoding::Utf8;
#else
    // 106 is UTF-8's number in the IANA registry of character sets.
    const QTextCodec* codec = QTextCodec::codecForLocale();
    return codec && codec->mibEnum() == 106 ? TextEncoding::Utf8 : TextEncoding::CodePage;
#endif
}

} // namespace lic
