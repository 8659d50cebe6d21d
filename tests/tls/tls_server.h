// A TLS server on loopback for the update check's tests and benchmarks:
// every GET gets the same version file, which names version 4.1.0, except
// one for /redirect?to=URL, which is sent on to URL.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QSslCertificate>
#include <QSslKey>
#include <QSslSocket>
#include <QTcpServer>
#include <functional>
#include <utility>

namespace lictest {

const QByteArray versionFile
    = "last: 40100 rev2\r\nchange Faster dynamics\r\nchange New scene browser\r\nrev1 Fixed a crash\r\n";
// "/redirect?to=URL" answers with a redirect to URL.
const QByteArray redirectPath = "/redirect?to=";

// Each accepted connection becomes a QSslSocket owned by the server. Its bytes gather in pending
// until the blank line that ends the headers, then it gets one answer and is closed.
class TlsServer : public QTcpServer
{
public:
    TlsServer(QList<QSslCertificate> chain, QSslKey key, std::function<void()> connected)
        : chain(std::move(chain)), key(std::move(key)), connected(std::move(connected))
    {
    }

protected:
    void incomingConnection(qintptr descriptor) override
    {
        // Called before the TLS handshake, so a connection counts even if its handshake fails;
        // tls_test_server.cpp restarts its idle timer here.
        connected();
        auto* socket = new QSslSocket(this);
        if (!socket->setSocketDescriptor(descriptor)) {
            delete socket;
            return;
        }
        socket->setLocalCertificateChain(chain);
        socket->setPrivateKey(key);
        QObject::connect(socket, &QSslSocket::disconnected, socket, &QObject::deleteLater);
        QObject::connect(socket, &QAbstractSocket::errorOccurred, socket, [socket] { socket->abort(); });
        QObject::connect(socket, &QSslSocket::readyRead, socket, [socket] {
            // A request may arrive in pieces: "GET / HT" is kept here until later reads bring the
            // rest.
            QByteArray& request = pending[socket];
            request += socket->readAll();
            if (!request.contains("\r\n\r\n"))
                return;
            const QList<QByteArray> line = request.left(request.indexOf("\r\n")).split(' ');
            // "GET /a HTTP/1.1" gives "/a"; a line without a space gives an empty target, which
            // gets the version file.
            const QByteArray target = line.value(1);
            // This ends the life of what request refers to, so line and target, which hold their
            // own bytes, are taken first.
            pending.remove(socket);
            if (target.startsWith(redirectPath)) {
                socket->write("HTTP/1.1 302 Found\r\nLocation: " + target.mid(redirectPath.size())
                              + "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
            } else {
                socket->write("HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: "
                              + QByteArray::number(versionFile.size()) + "\r\nConnection: close\r\n\r\n"
                              + versionFile);
            }
            // Closes only after the queued answer has been written.
            socket->disconnectFromHost();
        });
        socket->startServerEncryption();
    }

private:
    // Shared by all servers in the process and not locked, so they must run on one thread.
    static inline QHash<QSslSocket*, QByteArray> pending;
    QList<QSslCertificate> chain;
    QSslKey key;
    std::function<void()> connected;
};

} // namespace lictest
