#include "update_request.h"

#include <QString>
#include <QUrl>

namespace lic {

namespace {

void appendPiece(std::string& url, const QString& piece)
{
    url += piece.toUtf8().toStdString();
}

} // namespace

std::string updateRequestUrl(const std::string& versionFileUrl, const RequestValues& values)
{
    std::string url = versionFileUrl + "?";
    appendPiece(url, QStringLiteral("a=%1").arg(values.identityHash, 0, 10, QLatin1Char(' ')));
    appendPiece(url, QStringLiteral("&b=%1").arg(values.variant, 0, 10, QLatin1Char(' ')));
    appendPiece(url, QStringLiteral("&c=%1").arg(values.hostVersion, 0, 10, QLatin1Char(' ')));
    appendPiece(url, QStringLiteral("&d=%1").arg(values.hostRevision, 0, 10, QLatin1Char(' ')));
    url += "&e=0&f=0&g=0&h=" + values.machineText + "&info=anonymizedData";
    return url;
}

QNetworkRequest updateRequest(const std::string& url)
{
    QNetworkRequest request(QUrl(QString::fromUtf8(url.c_str()), QUrl::TolerantMode));
    // Otherwise Qt asks for gzip and inflates whatever comes in its own
    // thread, without bound and past an abort; the bytes as sent can be
    // counted and cut off.
    request.setRawHeader("Accept-Encoding", "identity");
#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
    // HTTP/1.1, the request Qt 5 sends: Qt 6 would speak HTTP/2 to a server
    // that offers it.
    request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
#endif
    return request;
}

} // namespace lic
