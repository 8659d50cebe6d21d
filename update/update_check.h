// The update checker: at most once a day asks the maker's web server for the
// latest published version, prints the outcome and keeps a notification for
// the host at most once a week. Lives on the host's main thread; never waits.
#pragma once

#include "check_failure.h"
#include "check_record.h"
#include "secure_request.h"
#include "vclock.h"

#include <QNetworkReply>
#include <QNetworkRequest>
#include <QObject>
#include <QtGlobal>
#include <functional>
#include <memory>
#include <string>

class QNetworkAccessManager;
class QTimer;

namespace lic {
class FoundProxies;
class ProxyLookup;
}

class CUpdateCheck : public QObject
{
    Q_OBJECT

public:
    // Whole seconds since 1970 (UTC).
    using Clock = std::function<quint32()>;

    // versionFileUrl, stateFolder, clock and userDataFolder default to the
    // build's web site, the host executable's folder, the system clock and
    // VPath::getUserDataFolder(); tests pass their own (folders as 8-bit
    // paths). The state file is read from stateFolder and, where it says a
    // check is due and there is a user's folder, from userDataFolder +
    // "/Quellvantor" (the later times count); it is written to stateFolder,
    // or where that cannot be written, to the user's folder. runRecord is
    // what the checks of this run recorded, shared with the checkers before
    // and after this one; without it the checker keeps a record of its own.
    CUpdateCheck(quint32 identityHash, const std::string& machineText, int variant, int hostVersion,
                 int hostRevision, const std::string& versionFileUrl = std::string(),
                 const std::string& stateFolder = std::string(), Clock clock = VClock::currentSeconds,
                 const std::string& userDataFolder = std::string(),
                 std::shared_ptr<lic::CheckRecord> runRecord = nullptr);
    // Aborts an outstanding request; an attempt whose outcome was never
    // recorded is recorded as the last check.
    ~CUpdateCheck() override;

    // Sets the process's logging rules to "qt.network.ssl.warning=false",
    // then sends one request when a day has passed since the last check and
    // none is outstanding; returns as soon as the request is handed to Qt.
    // A due check is recorded before it is asked: its time and the window
    // start go to the file that will take its outcome; where no file takes
    // them, no check is made for the rest of the run, and nothing is printed:
    // it would be made again at every start of the host. Otherwise the
    // state files are only read, unless the one beside the program is
    // missing or damaged (a time more than a day ahead, or a window start
    // more than a week ahead, counts as damaged). A check made in this run
    // counts even where a write then fails.
    // Without a QCoreApplication no reply could come: nothing is done but
    // setting the rule.
    void checkForUpdate();

    // The waiting notification, once; empty on every other call.
    std::string takePendingMessage();

    // An https check trusts only the CA certificates of this PEM text, in
    // place of those the plug-in was built with (tests use their own CA).
    void trustOnly(const std::string& caCertificates);

    // For the maker's checker: each outcome also goes to `reporter`, with
    // why a failed check failed. What the host sees stays as it is.
    void reportTo(lic::CheckReporter reporter);

    static std::string getVersionString(int version);

private slots:
    void replyFinished(QNetworkReply* reply);
    void replyDownloadProgress(qint64 bytesReceived, qint64 bytesTotal);
    void slotError(QNetworkReply::NetworkError code);
    void slotReadyRead();
    void handleTimeOut();

private:
    bool readStateFile(float& lastCheck, float& lastNotification);
    bool writeStateFile(float lastCheck, float lastNotification);
    void loadTimes(float now);
    bool recordCheck(float now);
    float currentTime() const;
    void sendRequest();
    void sendGet(const QNetworkRequest& request, const lic::RequestTrust& trust);
    void followRedirect(QNetworkReply* redirected, const QUrl& target, const lic::RequestTrust& trust);
    void abortRequest();
    void failBeforeReply();
    void finishCheck(bool good, const QByteArray& body);
    void cutOversizedReply(qint64 bytesReceived, qint64 bytesAnnounced);
    void releaseRequest();
    void noteReply(QNetworkReply& finished);

    std::string pendingMessage;
    // The state file beside the program, and the user's own (empty where the
    // system names no user data folder).
    std::string stateFilePath;
    std::string userStateFile;
    float lastCheckTime = 0.0f;
    float lastNotificationTime = 0.0f;
    float checkPeriod = 86400.0f;
    float notificationPeriod = 604800.0f;
    int replyTimeout = 2000;
    // The run's checks (this one's among them) and whether any file can
    // take their record, whatever the files hold or fail to hold.
    std::shared_ptr<lic::CheckRecord> record;
    // None: no request made; outstanding: sent, its outcome not yet
    // recorded; recorded: its outcome recorded.
    enum class Request { none, outstanding, recorded };
    Request requestState = Request::none;
    // Counts the requests, so that a deadline acts on its own only.
    unsigned requestNumber = 0;
    QNetworkAccessManager* networkManager = nullptr;
    QNetworkReply* reply = nullptr;
    QTimer* timer = nullptr;
    // The proxy lookup the request waits for, where it runs apart.
    std::unique_ptr<lic::ProxyLookup> proxyLookup;
    // The proxies found for the request and its redirects (the manager's).
    lic::FoundProxies* foundProxies = nullptr;
    // What an https check trusts, parsed by the first due check.
    lic::RequestTrust requestTrust;
    // The reply brought more than a version file can be and was aborted.
    bool replyCut = false;
    // The reply's body, taken out of Qt's buffer as it arrives: at most one
    // byte past the limit.
    QByteArray receivedBody;
    // What the reporter is told of the request, gathered only for one.
    lic::CheckReporter reporter;
    lic::ReplyFacts replyFacts;
    std::shared_ptr<lic::TlsFindings> tlsFindings;
    int variant;
    int hostVersion;
    int hostRevision;
    quint32 identityHash;
    std::string machineText;
    std::string versionFileUrl;
    Clock clock;
};

// djb2 over the bytes up to the terminating zero, each byte sign-extended.
quint32 getDjb2Hash(const char* text);
