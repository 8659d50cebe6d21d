#include "build_settings.h"

#if !defined(LIC_WEBSITE_ADDRESS) || !defined(LIC_MAKER_NAME)
#error "LIC_WEBSITE_ADDRESS and LIC_MAKER_NAME are build settings"
#endif

namespace lic {

const char* webSiteAddress()
{
    return LIC_WEBSITE_ADDRESS;
}

const char* makerName()
{
    return LIC_MAKER_NAME;
}

} // namespace lic
