#include "build_settings.h"

#if !defined(LIC_WEBSITE_ADDRESS) || !defined(LIC_MAKER_NAME) || !defined(LIC_VERSION) || !defined(LIC_UPDATE_HTTPS) \
    || !defined(LIC_UPDATE_SCHEME)
#error "LIC_WEBSITE_ADDRESS, LIC_MAKER_NAME, LIC_VERSION, LIC_UPDATE_HTTPS and LIC_UPDATE_SCHEME are build settings"
#endif

namespace lic {

namespace {

// What `strings` shows of a built plug-in: its version and the server it
// asks. Nothing reads it, so it is kept by attribute; it is not exported.
[[gnu::used]] constexpr char buildIdentity[] =
    "quellvantorLic " LIC_VERSION " asks " LIC_UPDATE_SCHEME "://" LIC_WEBSITE_ADDRESS "/lastQuellvantorVersion.txt";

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
