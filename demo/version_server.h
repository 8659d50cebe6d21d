// The maker's web server, as far as the update check needs one: answers
// "GET /lastQuellvantorVersion.txt" on 127.0.0.1 with a version file, and
// 404 for any other path.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QTcpServer>

class QTcpSocket;

namespace demo {

class VersionServer : public QObject
{
    Q_OBJECT

public:
    explicit VersionServer(QByteArray versionFile, QObject* parent = nullptr);

    // False, with error() saying why, when the port cannot be had.
    bool listen(quint16 port);
    QString error() const { return server.errorString(); }
    int requestCount() const { return requests; }

signals:
    // The request line as the plug-in sent it, e.g. "GET /lastQuellvantorVersion.txt?a=... HTTP/1.1".
    void requestReceived(const QByteArray& requestLine);

private:
    void accept();
    void readRequest(QTcpSocket* socket);

    QTcpServer server;
    QByteArray body;
    QHash<QTcpSocket*, QByteArray> pending;
    int requests = 0;
};

} // namespace demo
