// The update request over HTTPS with no more trust than the build asks for:
// the version file's address, the request's own TLS configuration, and the
// check after the handshake that the server's chain runs to a pinned CA.
// Each plug-in links one of two files behind this header, by its build
// settings: secure_request_tls.cpp where it asks over HTTPS, and
// secure_request_plain.cpp, which makes no https request at all and refers
// to nothing of Qt's, so that a plain-HTTP plug-in needs no TLS in Qt.
// Nothing here touches the process-wide configuration, which is the host's.
#pragma once

#include <memory>
#include <string>

class QNetworkReply;
class QNetworkRequest;

namespace lic {

struct TlsFindings;

// The version file on `address` (host name, optional ":port").
inline std::string versionFileUrl(bool https, const std::string& address)
{
    return (https ? "https://" : "http://") + address + "/lastQuellvantorVersion.txt";
}

// What an https request trusts: the system's roots, or only the CA
// certificates of a PEM text. The text is parsed where a request first needs
// it, once: a parse costs more than the rest of a due check (and under Wine
// a tenth of a second), too much for every start of the host.
class RequestTrust
{
public:
    // The CA certificates the plug-in was built with (none: the system's
    // roots).
    RequestTrust();
    // Only those of `pem`; an empty text trusts the system's roots.
    explicit RequestTrust(std::string pem);

    // Gives a request to an https address a TLS configuration of its own: a
    // copy of Qt's default with the server always verified, TLS 1.2 or later
    // and, with a pin, the pinned CAs as the only ones trusted. False where
    // such a request cannot be made: a build or a Qt without TLS, or a pin
    // that holds no certificate.
    bool secureHttps(QNetworkRequest& request);
    // Ends the reply right after each handshake, before any byte of the
    // request goes out, unless the server's chain runs to a pinned CA.
    // Nothing without a pin. What the handshakes find goes to `findings`,
    // where there are any.
    void guard(QNetworkReply& reply, const std::shared_ptr<TlsFindings>& findings = nullptr) const;

private:
    struct Pinned;
    std::string pem;
    std::shared_ptr<const Pinned> pinned;
};

} // namespace lic
