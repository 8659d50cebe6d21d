// Settings fixed when the plug-in is built. They live in one small object
// of their own so that a plug-in for another server differs in it alone.
#pragma once

namespace lic {

// The maker's web-site host name (optionally with ":port"), without scheme.
const char* webSiteAddress();
// The maker's name in the about text.
const char* makerName();
// Whether the update check asks its server over HTTPS (else plain HTTP).
bool updateOverHttps();
// PEM text of the only CA certificates the HTTPS check trusts; empty when
// it trusts the system's roots.
const char* pinnedCaCertificates();

} // namespace lic
