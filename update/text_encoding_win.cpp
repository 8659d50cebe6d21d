#include "text_encoding.h"

#include <windows.h>

namespace lic {

// Qt's local 8-bit codec on Windows converts with the ANSI code page.
TextEncoding localTextEncoding()
{
    return GetACP() == CP_UTF8 ? TextEncoding::Utf8 : TextEncoding::CodePage;
}

} // namespace lic
