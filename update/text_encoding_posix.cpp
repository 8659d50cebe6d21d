#include "text_encoding.h"

#include <QTextCodec>

namespace lic {

TextEncoding localTextEncoding()
{
    // 106 is UTF-8's number in the IANA registry of character sets.
    const QTextCodec* codec = QTextCodec::codecForLocale();
    return codec && codec->mibEnum() == 106 ? TextEncoding::Utf8 : TextEncoding::CodePage;
}

} // namespace lic
