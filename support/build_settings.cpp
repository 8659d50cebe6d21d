#include "build_settings.h"

#if !defined(LIC_WEBSITE_ADDRESS) || !defined(LIC_MAKER_NAME) || !defined(LIC_BUILD_IDENTITY) \
    || !defined(LIC_UPDATE_HTTPS)
#error "LIC_WEBSITE_ADDRESS, LIC_MAKER_NAME, LIC_BUILD_IDENTITY and LIC_UPDATE_HTTPS are build settings"
#endif

namespace lic {

namespace {

// What `strings` shows of a built plug-in: its version and the server it
// asks, or that it has no update check. Nothing reads it, so it is kept by
// attribute; it is not exported.
[[gnu::used]] constexpr char buildIdentity[] = LIC_BUILD_IDENTITY;

// The bytes of the CA file the build was given (none without one), ended.
constexpr unsigned char pinnedCa[] = {
#include "lic_pinned_ca.inc"
    0};

} // namespace

const char* webSiteAddress()
{
    return LIC_WEBSITE_ADDRESS;
}

const char* makerName()
{
    return LIC_MAKER_NAME;
}

bool updateOverHttps()
{
    return LIC_UPDATE_HTTPS != 0;
}

const char* pinnedCaCertificates()
{
    return reinterpret_cast<const char*>(pinnedCa);
}

} // namespace lic
