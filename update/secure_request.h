// The update request over HTTPS with no more trust than the build asks for:
// the version file's address, the request's own TLS configuration, and the
// check after the handshake that the server's chain runs to a pinned CA.
// Nothing here touches the process-wide configuration, which is the host's.
#pragma once

#include <QList>
#include <QSslCertificate>
#include <string>

class QNetworkRequest;

namespace lic {

// The version file on `address` (host name, optional ":port").
std::string versionFileUrl(bool https, const std::string& address);

// The certificates of a PEM text; none for an empty or broken one.
QList<QSslCertificate> certificatesFromPem(const std::string& pem);

// What an https check trusts: the system's roots, or when `pinning` only
// `certificates` (which may have come out empty).
struct TrustedCas {
    bool pinning = false;
    QList<QSslCertificate> certificates;
};
TrustedCas trustedCas(const std::string& pem);
// Those the plug-in was built with.
TrustedCas builtInTrustedCas();

// Gives a request to an https address a TLS configuration of its own: a
// copy of Qt's default with the server always verified, TLS 1.2 or later
// and, when `pinning`, the `pinned` CA certificates as the only ones
// trusted. False where such a request cannot be made: a Qt without TLS in
// the process, or a pinned list that is empty. Other requests stay as they
// are.
bool secureRequest(QNetworkRequest& request, bool pinning, const QList<QSslCertificate>& pinned);

// Whether a verified chain, the server's certificate first, runs to one of
// the pinned CAs: it holds one, or its last certificate names one as its
// issuer. Qt's Schannel backend builds the chain with the system's roots
// too and accepts one that ends in any of them, pinned or not.
bool chainReachesPinnedCa(const QList<QSslCertificate>& chain, const QList<QSslCertificate>& pinned);

} // namespace lic
