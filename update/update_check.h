// The update checker: at most once a day asks the maker's web server for the
// latest published version, prints the outcome and keeps a notification for
// the host at most once a week. Lives on the host's main thread; never waits.
#pragma once

#include "vclock.h"

#include <QNetworkReply>
#include <QObject>
#include <QtGlobal>
#include <functional>
#include <string>

class QNetworkAccessManager;
class QTimer;

class CUpdateCheck : public QObject
{
    Q_OBJECT

public:
    // Whole seconds since 1970 (UTC).
    using Clock = std::function<quint32()>;

    // versionFileUrl, stateFolder, clock and userDataFolder default to the
    // build's web site, the host executable's folder, the system clock and
    // QStandardPaths::GenericDataLocation; tests pass their own. The state
    // file is read from stateFolder and, where there is one, from
    // userDataFolder + "/Quellvantor" (the later times count); it is written
    // to stateFolder, or where that cannot be written, to the user's folder.
    CUpdateCheck(quint32 identityHash, const std::string& machineText, int variant, int hostVersion,
                 int hostRevision, const std::string& versionFileUrl = std::string(),
                 const std::string& stateFolder = std::string(), Clock clock = VClock::currentSeconds,
                 const std::string& userDataFolder = std::string());
    // Aborts an outstanding request; an attempt whose outcome was never
    // recorded is recorded as the last check.
    ~CUpdateCheck() override;

    // Sets the process's logging rules to "qt.network.ssl.warning=false",
    // then sends one request when a day has passed since the last check and
    // none is outstanding; returns as soon as the request is handed to Qt.
    // Reads the state files and writes none of them unless the one beside the
    // program is missing or damaged. A check made in this run counts even
    // where no file could record it.
    void checkForUpdate();

    // The waiting notification, once; empty on every other call.
    std::string takePendingMessage();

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
    void loadTimes();
    void recordCheck(float now);
    float currentTime() const;
    void sendRequest();
    void cutOversizedReply(qint64 bytesReceived, qint64 bytesAnnounced);
    void releaseRequest();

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
    // The last check of this run and the window then, whatever the files
    // hold or fail to hold.
    bool checkedThisRun = false;
    float checkTimeThisRun = 0.0f;
    float notificationTimeThisRun = 0.0f;
    bool checkPending = false;
    // A request was sent and its reply has not been handled yet.
    bool requestOutstanding = false;
    QNetworkAccessManager* networkManager = nullptr;
    QNetworkReply* reply = nullptr;
    QTimer* timer = nullptr;
    // The reply brought more than a version file can be and was aborted.
    bool replyCut = false;
    // The reply's body, taken out of Qt's buffer as it arrives: at most one
    // byte past the limit.
    QByteArray receivedBody;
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
