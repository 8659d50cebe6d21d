#include "secure_request.h"

#include "build_settings.h"

#include <QByteArray>
#include <QNetworkRequest>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QStringList>
#include <QUrl>
#include <algorithm>
#include <utility>
#include <vector>

namespace lic {

namespace {

using Name = std::vector<std::pair<QByteArray, QStringList>>;

// A distinguished name as its attributes and their values, in a fixed order.
Name nameOf(const QSslCertificate& certificate, bool issuer)
{
    Name name;
    const QList<QByteArray> attributes
        = issuer ? certificate.issuerInfoAttributes() : certificate.subjectInfoAttributes();
    for (const QByteArray& attribute : attributes)
        name.emplace_back(attribute, issuer ? certificate.issuerInfo(attribute) : certificate.subjectInfo(attribute));
    std::sort(name.begin(), name.end());
    return name;
}

} // namespace

std::string versionFileUrl(bool https, const std::string& address)
{
    return (https ? "https://" : "http://") + address + "/lastQuellvantorVersion.txt";
}

QList<QSslCertificate> certificatesFromPem(const std::string& pem)
{
    return QSslCertificate::fromData(QByteArray::fromStdString(pem), QSsl::Pem);
}

TrustedCas trustedCas(const std::string& pem)
{
    // Without a pin nothing is parsed: a plain-HTTP checker has no use for
    // Qt's TLS code at all.
    if (pem.empty())
        return {};
    return {true, certificatesFromPem(pem)};
}

TrustedCas builtInTrustedCas()
{
    return trustedCas(lic::pinnedCaCertificates());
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
    if (pinning)
        tls.setCaCertificates(pinned);
    request.setSslConfiguration(tls);
    return true;
}

bool chainReachesPinnedCa(const QList<QSslCertificate>& chain, const QList<QSslCertificate>& pinned)
{
    if (chain.isEmpty())
        return false;
    for (const QSslCertificate& certificate : chain) {
        if (pinned.contains(certificate))
            return true;
    }
    const Name issuer = nameOf(chain.last(), true);
    return std::any_of(pinned.cbegin(), pinned.cend(),
                       [&issuer](const QSslCertificate& ca) { return nameOf(ca, false) == issuer; });
}

} // namespace lic
