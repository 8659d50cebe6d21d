#include "update_check.h"

#include "build_settings.h"
#include "check_outcome.h"
#include "console.h"
#include "network_library.h"
#include "state_file.h"
#include "vclock.h"
#include "version_file.h"
#include "vpath.h"

#include <QByteArray>
#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QString>
#include <QTimer>
#include <QUrl>

namespace {

// Times are single precision throughout, as in the state file.
float currentTime()
{
    return static_cast<float>(VClock::currentSeconds());
}

std::string defaultVersionFileUrl()
{
    return std::string("http://") + lic::webSiteAddress() + "/lastQuellvantorVersion.txt";
}

void appendPiece(std::string& url, const QString& piece)
{
    url += piece.toUtf8().toStdString();
}

} // namespace

CUpdateCheck::CUpdateCheck(quint32 identityHash_, const std::string& machineText_, int variant_, int hostVersion_,
                           int hostRevision_, const std::string& versionFileUrl_, const std::string& stateFolder)
    : stateFilePath((stateFolder.empty() ? VPath::getExecutableFolder() : stateFolder) + "/" + lic::stateFileName),
      variant(variant_), hostVersion(hostVersion_), hostRevision(hostRevision_), identityHash(identityHash_),
      machineText(machineText_), versionFileUrl(versionFileUrl_.empty() ? defaultVersionFileUrl() : versionFileUrl_)
{
}

CUpdateCheck::~CUpdateCheck()
{
    if (timer) {
        timer->stop();
        timer->deleteLater();
    }
    if (reply) {
        // Completes an unfinished reply at once: replyFinished runs from here
        // and records the failed check itself.
        reply->abort();
        reply->deleteLater();
    }
    if (networkManager)
        networkManager->deleteLater();
    if (checkPending)
        writeStateFile(currentTime(), lastNotificationTime);
}

void CUpdateCheck::checkForUpdate()
{
    QLoggingCategory::setFilterRules(QStringLiteral("qt.network.ssl.warning=false"));
    // A second request would race the first for the same state file and
    // print two outcomes for one check.
    if (requestOutstanding)
        return;
    if (!readStateFile(lastCheckTime, lastNotificationTime)) {
        writeStateFile(0.0f, 0.0f);
        checkPending = false;
        if (!readStateFile(lastCheckTime, lastNotificationTime))
            disabled = true;
    }
    if (disabled)
        return;
    const float nextCheck = lastCheckTime + checkPeriod;
    if (!(currentTime() > nextCheck))
        return;
    lic::consolePrint("Checking for an updated Quellvantor version...\n");
    sendRequest();
}

void CUpdateCheck::sendRequest()
{
    std::string url = versionFileUrl + "?";
    appendPiece(url, QStringLiteral("a=%1").arg(identityHash, 0, 10, QLatin1Char(' ')));
    appendPiece(url, QStringLiteral("&b=%1").arg(variant, 0, 10, QLatin1Char(' ')));
    appendPiece(url, QStringLiteral("&c=%1").arg(hostVersion, 0, 10, QLatin1Char(' ')));
    appendPiece(url, QStringLiteral("&d=%1").arg(hostRevision, 0, 10, QLatin1Char(' ')));
    url += "&e=0&f=0&g=0&h=" + machineText + "&info=anonymizedData";

    releaseRequest();
    checkPending = true;
    requestOutstanding = true;
    networkManager = new QNetworkAccessManager(this);
    lic::keepNetworkLibraryLoaded();
    timer = new QTimer(this);
    timer->start(replyTimeout);
    connect(networkManager, &QNetworkAccessManager::finished, this, &CUpdateCheck::replyFinished);
    connect(timer, &QTimer::timeout, this, &CUpdateCheck::handleTimeOut);

    QNetworkRequest request(QUrl(QString::fromUtf8(url.c_str()), QUrl::TolerantMode));
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    reply = networkManager->get(request);
    connect(reply, &QNetworkReply::readyRead, this, &CUpdateCheck::slotReadyRead);
    connect(reply, &QNetworkReply::downloadProgress, this, &CUpdateCheck::replyDownloadProgress);
#if QT_VERSION >= QT_VERSION_CHECK(5, 15, 0)
    connect(reply, &QNetworkReply::errorOccurred, this, &CUpdateCheck::slotError);
#else
    connect(reply, QOverload<QNetworkReply::NetworkError>::of(&QNetworkReply::error), this, &CUpdateCheck::slotError);
#endif
}

// The objects of an earlier, handled request: without this its timer could
// still abort the new reply, and every day's check would leave a manager.
void CUpdateCheck::releaseRequest()
{
    if (timer) {
        timer->stop();
        timer->disconnect(this);
        timer->deleteLater();
    }
    if (reply) {
        reply->disconnect(this);
        reply->deleteLater();
    }
    if (networkManager) {
        networkManager->disconnect(this);
        networkManager->deleteLater();
    }
    timer = nullptr;
    reply = nullptr;
    networkManager = nullptr;
}

std::string CUpdateCheck::takePendingMessage()
{
    std::string message = pendingMessage;
    if (!message.empty())
        pendingMessage.clear();
    return message;
}

std::string CUpdateCheck::getVersionString(int version)
{
    return lic::versionString(version);
}

void CUpdateCheck::replyFinished(QNetworkReply* finished)
{
    // Runs from the host's event loop: nothing may escape into it.
    try {
        requestOutstanding = false;
        bool good = false;
        QByteArray body;
        const QVariant redirect = finished->attribute(QNetworkRequest::RedirectionTargetAttribute);
        if (finished->error() == QNetworkReply::NoError && redirect.isNull()) {
            good = true;
            body = finished->readAll();
        }
        const float now = currentTime();
        const lic::CheckOutcome outcome
            = lic::checkOutcome(good, std::string_view(body.constData(), static_cast<std::size_t>(body.size())),
                                hostVersion, hostRevision, now, lastNotificationTime, notificationPeriod);
        if (outcome.opensWindow) {
            lastNotificationTime = now;
            pendingMessage = outcome.notification;
        }
        lic::consolePrint("%s", outcome.printed.c_str());
        writeStateFile(now, lastNotificationTime);
        checkPending = false;
    } catch (...) {
    }
}

void CUpdateCheck::replyDownloadProgress(qint64, qint64) {}

void CUpdateCheck::slotError(QNetworkReply::NetworkError) {}

void CUpdateCheck::slotReadyRead() {}

void CUpdateCheck::handleTimeOut()
{
    try {
        timer->stop();
        // An unfinished reply completes at once as failed; a finished one
        // ignores this.
        if (reply)
            reply->abort();
    } catch (...) {
    }
}

bool CUpdateCheck::readStateFile(float& lastCheck, float& lastNotification)
{
    return lic::readStateFile(stateFilePath, lastCheck, lastNotification);
}

bool CUpdateCheck::writeStateFile(float lastCheck, float lastNotification)
{
    return lic::writeStateFile(stateFilePath, lastCheck, lastNotification);
}

quint32 getDjb2Hash(const char* text)
{
    quint32 hash = 5381;
    if (!text)
        return hash;
    for (const char* p = text; *p; ++p) {
        // Bytes of 0x80 and above count negative, as a signed char does.
        const qint32 c = static_cast<signed char>(*p);
        hash = hash * 33u + static_cast<quint32>(c);
    }
    return hash;
}
