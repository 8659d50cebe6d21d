/*
 * Tells UTF-8 by the current locale's codeset name, matched case-sensitively.
 */
#include "text_encoding.h"

#include <cstring>
#include <langinfo.h>

namespace lic {

bool systemEncodingIsUtf8()
{
    return std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
}

} // namespace lic
