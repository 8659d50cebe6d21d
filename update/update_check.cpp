#include "update_check.h"

#include "build_settings.h"
#include "check_outcome.h"
#include "console.h"
#include "network_library.h"
#include "reply_body.h"
#include "state_file.h"
#include "text_encoding.h"
#include "vclock.h"
#include "version_file.h"
#include "vpath.h"

#include <QByteArray>
#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QStandardPaths>
#include <QString>
#include <QTimer>
#include <QUrl>
#include <algorithm>
#include <utility>

namespace {

// A system-wide installation is read-only for the users who run it; each of
// them then keeps the state in a data folder of their own.
std::string userStateFilePath(const std::string& userDataFolder)
{
    const QString folder = userDataFolder.empty()
        ? QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
        : QString::fromLocal8Bit(userDataFolder.c_str());
    if (folder.isEmpty())
        return std::string();
    return (folder + QStringLiteral("/Quellvantor/") + QLatin1String(lic::stateFileName)).toLocal8Bit().toStdString();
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
                           int hostRevision_, const std::string& versionFileUrl_, const std::string& stateFolder,
                           Clock clock_, const std::string& userDataFolder)
    : stateFilePath((stateFolder.empty() ? VPath::getExecutableFolder() : stateFolder) + "/" + lic::stateFileName),
      userStateFile(userStateFilePath(userDataFolder)), variant(variant_), hostVersion(hostVersion_), hostRevision(hostRevision_),
      identityHash(identityHash_), machineText(machineText_),
      versionFileUrl(versionFileUrl_.empty() ? defaultVersionFileUrl() : versionFileUrl_), clock(std::move(clock_))
{
}

CUpdateCheck::~CUpdateCheck()
{
    if (timer)
        timer->stop();
    // Completes an unfinished reply at once: replyFinished runs from here,
    // records the failed check and releases the request itself.
    if (reply)
        reply->abort();
    // What an abort that could not complete the reply at once left behind.
    releaseRequest();
    if (checkPending)
        writeStateFile(currentTime(), lastNotificationTime);
}

void CUpdateCheck::checkForUpdate()
{
    // Every phase 6 sets this one rule, due or not, in place of whatever
    // rules were set before (the host's own included): hosts may rely on it.
    QLoggingCategory::setFilterRules(QStringLiteral("qt.network.ssl.warning=false"));
    // A second request would race the first for the same state file and
    // print two outcomes for one check.
    if (requestOutstanding)
        return;
    loadTimes();
    const float nextCheck = lastCheckTime + checkPeriod;
    if (!(currentTime() > nextCheck))
        return;
    lic::consolePrint("Checking for an updated Quellvantor version...\n");
    sendRequest();
}

// Both times, the later of each from the program folder's file and the
// user's, and never earlier than what this run has recorded itself: a
// read-only install keeps its old file beside the program while the user's
// holds the later record, and a file that lost a record, or that none could
// take, must not make the check due twice in a day nor open the window twice
// in a week. Healthy files are only read; only a missing or damaged file
// beside the program is made anew.
void CUpdateCheck::loadTimes()
{
    if (!readStateFile(lastCheckTime, lastNotificationTime)) {
        lic::writeStateFile(stateFilePath, 0.0f, 0.0f);
        checkPending = false;
        readStateFile(lastCheckTime, lastNotificationTime);
    }
    float userCheck = 0.0f;
    float userNotification = 0.0f;
    if (!userStateFile.empty() && lic::readStateFile(userStateFile, userCheck, userNotification)) {
        lastCheckTime = std::max(lastCheckTime, userCheck);
        lastNotificationTime = std::max(lastNotificationTime, userNotification);
    }
    if (checkedThisRun) {
        lastCheckTime = std::max(lastCheckTime, checkTimeThisRun);
        lastNotificationTime = std::max(lastNotificationTime, notificationTimeThisRun);
    }
}

void CUpdateCheck::recordCheck(float now)
{
    checkedThisRun = true;
    checkTimeThisRun = now;
    notificationTimeThisRun = lastNotificationTime;
    writeStateFile(now, lastNotificationTime);
    checkPending = false;
}

// Times are single precision throughout, as in the state file.
float CUpdateCheck::currentTime() const
{
    return static_cast<float>(clock());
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
    replyCut = false;
    networkManager = new QNetworkAccessManager(this);
    lic::keepNetworkLibraryLoaded();
    timer = new QTimer(this);
    // A coarse timer may fire up to 5 % early.
    timer->setTimerType(Qt::PreciseTimer);
    timer->start(replyTimeout);
    connect(networkManager, &QNetworkAccessManager::finished, this, &CUpdateCheck::replyFinished);
    connect(timer, &QTimer::timeout, this, &CUpdateCheck::handleTimeOut);

    QNetworkRequest request(QUrl(QString::fromUtf8(url.c_str()), QUrl::TolerantMode));
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    // Otherwise Qt asks for gzip and inflates whatever comes in its own
    // thread, without bound and past an abort; the bytes as sent can be
    // counted and cut off.
    request.setRawHeader("Accept-Encoding", "identity");
    reply = networkManager->get(request);
    // Qt stops receiving while this much waits unread. Small: Qt keeps each
    // arrival (each chunk of a chunked body) as a piece of its own, signals
    // one readyRead for all that queued up meanwhile, and taking many pieces
    // at once costs the square of their number.
    reply->setReadBufferSize(4096);
    connect(reply, &QNetworkReply::readyRead, this, &CUpdateCheck::slotReadyRead);
    // Headers that announce more than a version file can be end the reply
    // before its body comes, or while a server holds it back. Queued: Qt
    // goes on with the headers (a redirect, say) after this signal, and an
    // abort from inside it would make Qt report the reply's end twice.
    connect(reply, &QNetworkReply::metaDataChanged, this, [this] { slotReadyRead(); }, Qt::QueuedConnection);
    connect(reply, &QNetworkReply::downloadProgress, this, &CUpdateCheck::replyDownloadProgress);
#if QT_VERSION >= QT_VERSION_CHECK(5, 15, 0)
    connect(reply, &QNetworkReply::errorOccurred, this, &CUpdateCheck::slotError);
#else
    connect(reply, QOverload<QNetworkReply::NetworkError>::of(&QNetworkReply::error), this, &CUpdateCheck::slotError);
#endif
}

// The objects of a handled request. A live manager keeps Qt's network
// polling waking the host for the rest of its run, and a timer left behind
// could still abort a later reply. May run nested in an abort(): deleteLater
// only.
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
    receivedBody.clear();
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
        const QVariant redirect = finished->attribute(QNetworkRequest::RedirectionTargetAttribute);
        if (!replyCut && finished->error() == QNetworkReply::NoError && redirect.isNull()) {
            // What came since the last arrival was taken.
            lic::takeArrivedBytes(*finished, receivedBody);
            // Qt may finish a reply short of its announced length without an
            // error (after it resent the request on a connection closed
            // early, or when chunks end before the length): a body cut short.
            // Of two lengths it reads by the first, and either may be a lie.
            good = lic::wholeBody(receivedBody.size(), lic::announcedLength(finished->rawHeaderPairs()));
        }
        const float now = currentTime();
        const lic::CheckOutcome outcome = lic::checkOutcome(
            good, std::string_view(receivedBody.constData(), static_cast<std::size_t>(receivedBody.size())),
            hostVersion, hostRevision, now, lastNotificationTime, notificationPeriod, lic::localTextEncoding());
        if (outcome.opensWindow) {
            lastNotificationTime = now;
            pendingMessage = outcome.notification;
        }
        lic::consolePrint("%s", outcome.printed.c_str());
        recordCheck(now);
        releaseRequest();
    } catch (...) {
    }
}

void CUpdateCheck::replyDownloadProgress(qint64 bytesReceived, qint64 bytesTotal)
{
    cutOversizedReply(bytesReceived, bytesTotal);
}

void CUpdateCheck::slotError(QNetworkReply::NetworkError) {}

// Every arrival of bytes comes here; downloadProgress is throttled by Qt.
// The bytes are taken at once: Qt keeps each arrival as a piece of its own,
// and one read of many pieces moves the rest of its list after each piece,
// a time that grows with the square of their number.
void CUpdateCheck::slotReadyRead()
{
    if (!reply)
        return;
    try {
        lic::takeArrivedBytes(*reply, receivedBody);
    } catch (...) {
    }
    cutOversizedReply(receivedBody.size(), reply->header(QNetworkRequest::ContentLengthHeader).toLongLong());
}

// More than a version file can be: stop receiving at once, so that memory
// and parsing stay bounded whatever a server sends. The abort completes the
// reply, and replyFinished, run from inside it, records a failed check.
void CUpdateCheck::cutOversizedReply(qint64 bytesReceived, qint64 bytesAnnounced)
{
    const auto limit = static_cast<qint64>(lic::maxReplyBodySize);
    if (!reply || replyCut || (bytesReceived <= limit && bytesAnnounced <= limit))
        return;
    try {
        replyCut = true;
        reply->abort();
    } catch (...) {
    }
}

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

// The program folder's file first, so that an existing file keeps its
// meaning; where it cannot be written (a read-only install, something other
// than a regular file of that name), the user's own. With neither the record
// lives in this run's memory alone.
bool CUpdateCheck::writeStateFile(float lastCheck, float lastNotification)
{
    return lic::writeStateFile(stateFilePath, lastCheck, lastNotification)
        || (!userStateFile.empty() && lic::writeStateFile(userStateFile, lastCheck, lastNotification));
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
