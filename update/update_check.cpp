#include "update_check.h"

#include "build_settings.h"
#include "check_outcome.h"
#include "console.h"
#include "network_library.h"
#include "proxy_lookup.h"
#include "reply_body.h"
#include "secure_request.h"
#include "state_file.h"
#include "text_encoding.h"
#include "update_request.h"
#include "user_data_folder.h"
#include "vclock.h"
#include "version_file.h"
#include "vpath.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QLoggingCategory>
#include <QMetaObject>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QString>
#include <QTimer>
#include <QUrl>
#include <algorithm>
#include <utility>

namespace {

// A system-wide installation is read-only for the users who run it; each of
// them then keeps the state in a data folder of their own. The folder's
// bytes stay as the system gives them: a text conversion would lose those
// that are no text in the locale's encoding.
std::string userStateFilePath(const std::string& userDataFolder)
{
    const std::string folder = userDataFolder.empty() ? VPath::getUserDataFolder() : userDataFolder;
    return folder.empty() ? std::string() : folder + "/Quellvantor/" + lic::stateFileName;
}

std::string defaultVersionFileUrl()
{
    return lic::versionFileUrl(lic::updateOverHttps(), lic::webSiteAddress());
}

} // namespace

CUpdateCheck::CUpdateCheck(quint32 identityHash_, const std::string& machineText_, int variant_, int hostVersion_,
                           int hostRevision_, const std::string& versionFileUrl_, const std::string& stateFolder,
                           Clock clock_, const std::string& userDataFolder,
                           std::shared_ptr<lic::CheckRecord> runRecord)
    : stateFilePath((stateFolder.empty() ? VPath::getExecutableFolder() : stateFolder) + "/" + lic::stateFileName),
      userStateFile(userStateFilePath(userDataFolder)),
      record(runRecord ? std::move(runRecord) : std::make_shared<lic::CheckRecord>()), variant(variant_),
      hostVersion(hostVersion_), hostRevision(hostRevision_), identityHash(identityHash_), machineText(machineText_),
      versionFileUrl(versionFileUrl_.empty() ? defaultVersionFileUrl() : versionFileUrl_), clock(std::move(clock_))
{
}

CUpdateCheck::~CUpdateCheck()
{
    if (timer)
        timer->stop();
    // Completes an unfinished reply at once: replyFinished runs from here,
    // records the failed check and releases the request itself.
    abortRequest();
    // What an abort that could not complete the reply at once left behind.
    releaseRequest();
    if (requestState == Request::outstanding)
        recordCheck(currentTime());
}

void CUpdateCheck::checkForUpdate()
{
    // Every phase 6 sets this one rule, due or not, in place of whatever
    // rules were set before (the host's own included): hosts may rely on it.
    QLoggingCategory::setFilterRules(QStringLiteral("qt.network.ssl.warning=false"));
    // Without an application object no reply and no deadline could ever be
    // delivered: the request would hang until phase 5 recorded it as the
    // day's failed check.
    if (!QCoreApplication::instance())
        return;
    // A second request would race the first for the same state file and
    // print two outcomes for one check.
    if (requestState == Request::outstanding)
        return;
    const float now = currentTime();
    loadTimes(now);
    if (record->disabled)
        return;
    const float nextCheck = lastCheckTime + checkPeriod;
    if (!(now > nextCheck))
        return;
    // A check that no file can keep would be asked for again at every start
    // of the host, and a notification handed over each time. A file that
    // looks writable may still refuse the bytes (a full disk, a quota, a
    // file another process holds open): the check is recorded before it is
    // asked, and asked only where that write was taken.
    const bool placeForIt = lic::stateFileWritable(stateFilePath)
        || (!userStateFile.empty() && lic::stateFileWritable(userStateFile));
    if (!placeForIt || !recordCheck(now)) {
        record->disabled = true;
        return;
    }
    lic::consolePrint("Checking for an updated Quellvantor version...\n");
    sendRequest();
}

// Both times, the later of each from the program folder's file and the
// user's, and never earlier than what this run has recorded itself: a
// read-only install keeps its old file beside the program while the user's
// holds the later record, and a file that lost a record must not make the
// check due twice in a day nor open the window twice in a week. Healthy
// files are only read; only a missing or damaged file beside the program is
// made anew. Times far ahead of the clock count as damaged: they would
// silence the check for good.
void CUpdateCheck::loadTimes(float now)
{
    const auto believable = [&](float check, float notification) {
        return lic::timesBelievable(check, notification, now, checkPeriod, notificationPeriod);
    };
    if (!readStateFile(lastCheckTime, lastNotificationTime) || !believable(lastCheckTime, lastNotificationTime)) {
        lic::writeStateFile(stateFilePath, 0.0f, 0.0f);
        // A file that could not be made anew (a read-only install) counts
        // for nothing either.
        if (!readStateFile(lastCheckTime, lastNotificationTime) || !believable(lastCheckTime, lastNotificationTime)) {
            lastCheckTime = 0.0f;
            lastNotificationTime = 0.0f;
        }
    }
    if (record->checked) {
        lastCheckTime = std::max(lastCheckTime, record->checkTime);
        lastNotificationTime = std::max(lastNotificationTime, record->notificationTime);
    }
    // A later time in the user's file can only make a due check not due:
    // the start of a host with nothing due reads one file.
    float userCheck = 0.0f;
    float userNotification = 0.0f;
    if (now > lastCheckTime + checkPeriod && !userStateFile.empty()
        && lic::readStateFile(userStateFile, userCheck, userNotification) && believable(userCheck, userNotification)) {
        lastCheckTime = std::max(lastCheckTime, userCheck);
        lastNotificationTime = std::max(lastNotificationTime, userNotification);
    }
}

// The check counts for the run whatever the files take; false where no
// file took it.
bool CUpdateCheck::recordCheck(float now)
{
    record->checked = true;
    record->checkTime = now;
    record->notificationTime = lastNotificationTime;
    return writeStateFile(now, lastNotificationTime);
}

// Times are single precision throughout, as in the state file.
float CUpdateCheck::currentTime() const
{
    return static_cast<float>(clock());
}

void CUpdateCheck::sendRequest()
{
    const std::string url
        = lic::updateRequestUrl(versionFileUrl, {identityHash, machineText, variant, hostVersion, hostRevision});

    releaseRequest();
    requestState = Request::outstanding;
    ++requestNumber;
    replyCut = false;
    replyFacts = {};
    tlsFindings = reporter ? std::make_shared<lic::TlsFindings>() : nullptr;
    networkManager = new QNetworkAccessManager(this);
    // Taken by the manager: get() and each redirect then look nothing up
    // where a lookup was made apart.
    foundProxies = new lic::FoundProxies;
    networkManager->setProxyFactory(foundProxies);
    lic::keepNetworkLibraryLoaded();
    timer = new QTimer(this);
    // A coarse timer may fire up to 5 % early.
    timer->setTimerType(Qt::PreciseTimer);
    timer->start(replyTimeout);
    connect(networkManager, &QNetworkAccessManager::finished, this, &CUpdateCheck::replyFinished);
    connect(timer, &QTimer::timeout, this, &CUpdateCheck::handleTimeOut);

    QNetworkRequest request = lic::updateRequest(url);
    // Each redirect waits for followRedirect: a new host may need a proxy of
    // its own.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
    if (request.url().scheme() == QLatin1String("https") && !requestTrust.secureHttps(request)) {
        // Never sent, and never over plain HTTP instead: failed, through the
        // event loop like every outcome.
        QMetaObject::invokeMethod(this, [this] { failBeforeReply(); }, Qt::QueuedConnection);
        return;
    }
    // The trust the request was made with, whatever trustOnly does meanwhile.
    proxyLookup = lic::ProxyLookup::start(request.url(), this, [this, request, trust = requestTrust](const QList<QNetworkProxy>& proxies) {
        proxyLookup.reset();
        foundProxies->add(request.url(), proxies);
        sendGet(request, trust);
    });
    if (!proxyLookup)
        sendGet(request, requestTrust);
}

void CUpdateCheck::sendGet(const QNetworkRequest& request, const lic::RequestTrust& trust)
{
    reply = networkManager->get(request);
    // A limit on what waits unread (Qt 5.15 and 6.4 take it too late to hold
    // back the request under way). Small: Qt keeps each arrival (each chunk
    // of a chunked body) as a piece of its own, signals one readyRead for all
    // that queued up meanwhile, and taking many pieces at once costs the
    // square of their number.
    reply->setReadBufferSize(4096);
    connect(reply, &QNetworkReply::readyRead, this, &CUpdateCheck::slotReadyRead);
    // Headers that announce more than a version file can be end the reply
    // before its body comes, or while a server holds it back. Queued: Qt
    // goes on with the headers (a redirect, say) after this signal, and an
    // abort from inside it would make Qt report the reply's end twice.
    connect(reply, &QNetworkReply::metaDataChanged, this, [this] { slotReadyRead(); }, Qt::QueuedConnection);
    connect(reply, &QNetworkReply::downloadProgress, this, &CUpdateCheck::replyDownloadProgress);
    connect(reply, &QNetworkReply::redirected, this,
            [this, sent = reply, trust](const QUrl& target) { followRedirect(sent, target, trust); },
            Qt::QueuedConnection);
#if QT_VERSION >= QT_VERSION_CHECK(5, 15, 0)
    connect(reply, &QNetworkReply::errorOccurred, this, &CUpdateCheck::slotError);
#else
    connect(reply, QOverload<QNetworkReply::NetworkError>::of(&QNetworkReply::error), this, &CUpdateCheck::slotError);
#endif
    // A chain that verified only through a root the pin leaves out ends the
    // check.
    trust.guard(*reply, tlsFindings);
}

// Qt stops at each redirect, its own checks made (an http or https target,
// within the number of redirects left), and tells where it leads. Then the
// check Qt makes for its default policy: never from HTTPS down to HTTP. A
// new scheme, host or port gets the proxy found for it, looked up as the
// first was (off the main thread where that is slow), within the same
// deadline, and the target is asked with a reply of its own: Qt's
// redirectAllowed() would follow the n-th redirect of one reply n times
// (each leg connects it once more).
void CUpdateCheck::followRedirect(QNetworkReply* redirected, const QUrl& target, const lic::RequestTrust& trust)
{
    if (redirected != reply)
        return;
    const QNetworkRequest asked = reply->request();
    if (asked.url().scheme() == QLatin1String("https") && target.scheme() != QLatin1String("https")) {
        replyFacts.redirectTarget = target.toString().toStdString();
        reply->abort();
        return;
    }
    QNetworkRequest next(asked);
    next.setUrl(target);
    next.setMaximumRedirectsAllowed(asked.maximumRedirectsAllowed() - 1);
    // The reply that led here ends without ending the check.
    QNetworkReply* led = std::exchange(reply, nullptr);
    led->disconnect(this);
    led->abort();
    led->deleteLater();
    receivedBody.clear();
    std::unique_ptr<lic::ProxyLookup> lookup;
    if (!foundProxies->knows(target)) {
        lookup = lic::ProxyLookup::start(target, this, [this, next, trust](const QList<QNetworkProxy>& proxies) {
            proxyLookup.reset();
            foundProxies->add(next.url(), proxies);
            sendGet(next, trust);
        });
    }
    if (lookup)
        proxyLookup = std::move(lookup);
    else
        sendGet(next, trust);
}

// Ends the request now: an unfinished reply completes at once as failed (a
// finished one ignores this), and a request still waiting to go out fails.
void CUpdateCheck::abortRequest()
{
    if (reply)
        reply->abort();
    else if (requestState == Request::outstanding)
        failBeforeReply();
}

// The failed outcome of a request that got no reply: it could not be made
// safely, or its proxy was still being looked up when the check ended.
void CUpdateCheck::failBeforeReply()
{
    if (requestState != Request::outstanding || reply)
        return;
    try {
        finishCheck(false, QByteArray());
    } catch (...) {
    }
}

void CUpdateCheck::trustOnly(const std::string& caCertificates)
{
    requestTrust = lic::RequestTrust(caCertificates);
}

void CUpdateCheck::reportTo(lic::CheckReporter reporter_)
{
    reporter = std::move(reporter_);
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
    foundProxies = nullptr;
    proxyLookup.reset();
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
        // A reply that led to a redirect ends when the target is asked.
        if (finished != reply)
            return;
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
        if (reporter)
            noteReply(*finished);
        finishCheck(good, receivedBody);
    } catch (...) {
    }
}

// One outcome, whatever ended the check: printed, the window and the state
// file updated, the request's objects released.
void CUpdateCheck::finishCheck(bool good, const QByteArray& body)
{
    const float now = currentTime();
    const lic::CheckOutcome outcome
        = lic::checkOutcome(good, std::string_view(body.constData(), static_cast<std::size_t>(body.size())),
                            hostVersion, hostRevision, now, lastNotificationTime, notificationPeriod,
                            lic::localTextEncoding());
    if (outcome.opensWindow) {
        lastNotificationTime = now;
        pendingMessage = outcome.notification;
    }
    lic::consolePrint("%s", outcome.printed.c_str());
    requestState = Request::recorded;
    recordCheck(now);
    lic::CheckReport report;
    if (reporter) {
        const lic::TlsFindings tls = tlsFindings ? *tlsFindings : lic::TlsFindings();
        report = {lic::checkFailure(replyFacts, tls), replyFacts, tls, body.toStdString(), outcome.printed};
    }
    releaseRequest();
    // Last: the reporter may end the run.
    if (reporter)
        reporter(report);
}

void CUpdateCheck::noteReply(QNetworkReply& finished)
{
    replyFacts.replied = true;
    replyFacts.cut = replyCut;
    replyFacts.error = finished.error();
    replyFacts.errorText = finished.errorString().toStdString();
    replyFacts.httpStatus = finished.attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    replyFacts.httpReason = finished.attribute(QNetworkRequest::HttpReasonPhraseAttribute).toByteArray().toStdString();
    // Or the one the checker refused to follow.
    const QUrl redirect = finished.attribute(QNetworkRequest::RedirectionTargetAttribute).toUrl();
    if (!redirect.isEmpty())
        replyFacts.redirectTarget = redirect.toString().toStdString();
    replyFacts.announced = lic::announcedLength(finished.rawHeaderPairs());
    replyFacts.received = receivedBody.size();
    replyFacts.wholeBody = lic::wholeBody(replyFacts.received, replyFacts.announced);
    replyFacts.contentEncoding = finished.rawHeader("Content-Encoding").toStdString();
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

// Queued behind whatever is already posted: a reply that finished arriving
// while the main thread was held (in Qt's own header parsing, say) has its
// finish waiting in the queue, and is handled as it came, not as too late.
// Only a reply still arriving is ended.
void CUpdateCheck::handleTimeOut()
{
    try {
        timer->stop();
        const unsigned timedOut = requestNumber;
        QMetaObject::invokeMethod(
            this,
            [this, timedOut] {
                if (timedOut == requestNumber) {
                    replyFacts.timedOut = true;
                    abortRequest();
                }
            },
            Qt::QueuedConnection);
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
