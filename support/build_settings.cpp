#include "build_settings.h"

#if !defined(LIC_WEBSITE_ADDRESS) || !defined(LIC_MAKER_NAME) || !defined(LIC_BUILD_IDENTITY)
#error "LIC_WEBSITE_ADDRESS, LIC_MAKER_NAME and LIC_BUILD_IDENTITY are build settings"
#endif

namespace lic {

namespace {

// What `strings` shows of a built plug-in: its version and the server it
// asks, or that it has no update check. Nothing reads it, so it is kept by
// attribute; it is not exported.
[[gnu::used]] constexpr char buildIdentity[] = LIC_BUILD_IDENTITY;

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
