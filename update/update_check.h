// The update checker: at most once a day asks the maker's web server for the
// latest published version, prints the outcome and keeps a notification for
// the host at most once a week. Lives on the host's main thread; never waits.
#pragma once

#include <QNetworkReply>
#include <QObject>
#include <QtGlobal>
#include <string>

class QNetworkAccessManager;
class QTimer;

class CUpdateCheck : public QObject
{
    Q_OBJECT

public:
    // versionFileUrl and stateFolder default to the build's web site and the
    // host executable's folder; tests pass their own.
    CUpdateCheck(quint32 identityHash, const std::string& machineText, int variant, int hostVersion,
                 int hostRevision, const std::string& versionFileUrl = std::string(),
                 const std::string& stateFolder = std::string());
    // Aborts an outstanding request; an attempt whose outcome was never
    // recorded is recorded as the last check.
    ~CUpdateCheck() override;

    // Sends one request when a day has passed since the last check and none
    // is outstanding; returns as soon as the request is handed to Qt.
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
    void sendRequest();
    void cutOversizedReply(qint64 bytesReceived, qint64 bytesAnnounced);
    void releaseRequest();

    std::string pendingMessage;
    std::string stateFilePath;
    float lastCheckTime = 0.0f;
    float lastNotificationTime = 0.0f;
    float checkPeriod = 86400.0f;
    float notificationPeriod = 604800.0f;
    int replyTimeout = 2000;
    bool disabled = false;
    bool checkPending = false;
    // A request was sent and its reply has not been handled yet.
    bool requestOutstanding = false;
    QNetworkAccessManager* networkManager = nullptr;
    QNetworkReply* reply = nullptr;
    QTimer* timer = nullptr;
    // The reply brought more than a version file can be and was aborted.
    bool replyCut = false;
    int variant;
    int hostVersion;
    int hostRevision;
    quint32 identityHash;
    std::string machineText;
    std::string versionFileUrl;
};

// djb2 over the bytes up to the terminating zero, each byte sign-extended.
quint32 getDjb2Hash(const char* text);
