// The plain-HTTP build: no https request is ever made, so nothing of Qt's
// TLS is referred to (a Qt configured without it loads this plug-in).
#include "secure_request.h"

#include <utility>

namespace lic {

struct RequestTrust::Pinned {
};

RequestTrust::RequestTrust() = default;

RequestTrust::RequestTrust(std::string pem_) : pem(std::move(pem_)) {}

bool RequestTrust::secureHttps(QNetworkRequest&)
{
    return false;
}

void RequestTrust::guard(QNetworkReply&, const std::shared_ptr<TlsFindings>&) const {}

} // namespace lic
