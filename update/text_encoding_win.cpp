/*
 * Compares the process's ANSI code page with UTF-8's number, 65001.
 */
#include "text_encoding.h"

#include <windows.h>

namespace lic {

bool systemEncodingIsUtf8()
{
    return GetACP() == CP_UTF8;
}

} // namespace lic
