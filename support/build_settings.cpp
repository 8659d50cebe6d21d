#include "build_settings.h"

#if !defined(LIC_WEBSITE_ADDRESS) || !defined(LIC_MAKER_NAME) || !defined(LIC_VERSION)
#error "LIC_WEBSITE_ADDRESS, LIC_MAKER_NAME and LIC_VERSION are build settings"
#endif

namespace lic {

namespace {

// What `strings` shows of a built plug-in: its version and the server it
// asks. Nothing reads it, so it is kept by attribute; it is not exported.
[[gnu::used]] constexpr char buildIdentity[] =
    "quellvantorLic " LIC_VERSION " asks http://" LIC_WEBSITE_ADDRESS "/lastQuellvantorVersion.txt";

} // namespace

const char* webSiteAddress()
{
    return LIC_WEBSITE_ADDRESS;
}

const char* makerName()
{
    return LIC_MAKER_NAME;
}

} // namespace lic
