// The HTTPS build's request trust, on Qt's TLS.
#include "secure_request.h"
#include "secure_request_tls.h"

#include "build_settings.h"
#include "check_failure.h"

#include <QByteArray>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslConfiguration>
#include <QSslError>
#include <QSslKey>
#include <QSslSocket>
#include <QUrl>
#include <algorithm>
#include <utility>
#include <vector>

namespace lic {

struct RequestTrust::Pinned {
    bool pinning = false;
    QList<QSslCertificate> certificates;
};

RequestTrust::RequestTrust() : pem(pinnedCaCertificates()) {}

RequestTrust::RequestTrust(std::string pem_) : pem(std::move(pem_)) {}

bool RequestTrust::secureHttps(QNetworkRequest& request)
{
    if (!pinned) {
        auto parsed = std::make_shared<Pinned>();
        parsed->pinning = !pem.empty();
        if (parsed->pinning)
            parsed->certificates = certificatesFromPem(pem);
        pinned = std::move(parsed);
    }
    return secureRequest(request, pinned->pinning, pinned->certificates);
}

void RequestTrust::guard(QNetworkReply& reply, const std::shared_ptr<TlsFindings>& findings) const
{
    QNetworkReply* const watched = &reply;
    // Only heard: nothing here ignores an error.
    if (findings) {
        QObject::connect(watched, &QNetworkReply::sslErrors, watched, [findings](const QList<QSslError>& errors) {
            for (const QSslError& error : errors) {
                findings->hostNameMismatch = findings->hostNameMismatch || error.error() == QSslError::HostNameMismatch;
                findings->certificateErrors.push_back(error.errorString().toStdString());
            }
        });
    }
    if (!pinned || !pinned->pinning)
        return;
    // Direct, so that no reply can finish first; a redirect's handshake
    // comes here too.
    QObject::connect(watched, &QNetworkReply::encrypted, watched, [watched, pin = pinned, findings] {
        if (!chainReachesPinnedCa(watched->sslConfiguration().peerCertificateChain(), pin->certificates,
                                  backendVerifiesAgainstPinAlone())) {
            if (findings)
                findings->pinRefused = true;
            watched->abort();
        }
    });
}

QList<QSslCertificate> certificatesFromPem(const std::string& pem)
{
    return QSslCertificate::fromData(QByteArray::fromStdString(pem), QSsl::Pem);
}

bool secureRequest(QNetworkRequest& request, bool pinning, const QList<QSslCertificate>& pinned)
{
    if (request.url().scheme() != QLatin1String("https"))
        return true;
    // The host's own Qt may lack a TLS backend; the request must then not go
    // out at all rather than leave it to Qt.
    if (!QSslSocket::supportsSsl() || (pinning && pinned.isEmpty()))
        return false;
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    // The default is the host's to change, verification included.
    tls.setPeerVerifyMode(QSslSocket::VerifyPeer);
    tls.setProtocol(QSsl::TlsV1_2OrLater);
    // Also ends Qt's loading of the system's roots on demand.
    if (pinning)
        tls.setCaCertificates(pinned);
    request.setSslConfiguration(tls);
    return true;
}

bool backendVerifiesAgainstPinAlone()
{
    // Qt 5 names its backend only here ("OpenSSL 3.0.11 ...", "Secure
    // Channel, ..."); any other counts as one that may trust more.
    static const bool openSsl = QSslSocket::sslLibraryVersionString().startsWith(QLatin1String("OpenSSL "));
    return openSsl;
}

bool chainReachesPinnedCa(const QList<QSslCertificate>& chain, const QList<QSslCertificate>& pinned,
                          bool verifiedAgainstPinAlone)
{
    if (chain.isEmpty() || pinned.isEmpty())
        return false;
    if (verifiedAgainstPinAlone)
        return true;
    std::vector<QSslKey> pinnedKeys;
    for (const QSslCertificate& ca : pinned) {
        // Two keys Qt cannot read would compare equal.
        if (!ca.publicKey().isNull())
            pinnedKeys.push_back(ca.publicKey());
    }
    return std::any_of(chain.cbegin(), chain.cend(), [&](const QSslCertificate& certificate) {
        if (pinned.contains(certificate))
            return true;
        const QSslKey key = certificate.publicKey();
        return !key.isNull() && std::find(pinnedKeys.cbegin(), pinnedKeys.cend(), key) != pinnedKeys.cend();
    });
}

} // namespace lic
