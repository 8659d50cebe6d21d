// The parts of the HTTPS build's request trust, in Qt's TLS types: only the
// TLS file and code built against a Qt with TLS (its tests) include this.
#pragma once

#include <QList>
#include <QSslCertificate>
#include <string>

class QNetworkRequest;

namespace lic {

// The certificates of a PEM text; none for an empty or broken one.
QList<QSslCertificate> certificatesFromPem(const std::string& pem);

// RequestTrust::secureHttps with the pin already parsed: `pinning` with the
// `pinned` certificates (which may have come out empty), or the system's
// roots. Requests to other than https addresses stay as they are.
bool secureRequest(QNetworkRequest& request, bool pinning, const QList<QSslCertificate>& pinned);

// Whether the process's TLS backend verifies a request that pins CAs
// against those alone. OpenSSL does: the request's CA list leaves it no
// other trust anchor. Schannel also trusts the system's roots, and reports
// the chain it built, up to the root it found.
bool backendVerifiesAgainstPinAlone();

// Whether a chain that the backend verified, the server's certificate
// first, runs to one of the pinned CAs: it was verified against the pin
// alone, or one of its certificates is a pinned CA (that certificate, or
// one with its public key: the CA renewed or cross-signed under its own
// key). Never by name: anyone can make a root with a pinned CA's subject,
// and a TLS-inspecting proxy, device management or a user's click makes
// one a system root.
bool chainReachesPinnedCa(const QList<QSslCertificate>& chain, const QList<QSslCertificate>& pinned,
                          bool verifiedAgainstPinAlone);

} // namespace lic
