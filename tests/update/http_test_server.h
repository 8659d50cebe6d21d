// A minimal HTTP/1.1 server on 127.0.0.1 for the update check's tests: it
// answers canned responses by path, records every request target and can
// misbehave on purpose. Runs on the test's own event loop.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QTcpServer>
#include <QTcpSocket>

class HttpTestServer
{
public:
    enum class Kind {
        Answer,      // the canned bytes, then close
        NeverAnswer, // reads the request and keeps the connection open, silent
        CloseAtOnce, // closes the connection without a word
    };

    HttpTestServer()
    {
        QObject::connect(&server, &QTcpServer::newConnection, [this] { acceptPending(); });
    }

    // Port 0 takes an ephemeral one.
    bool listen(quint16 port = 0) { return server.listen(QHostAddress::LocalHost, port); }
    quint16 port() const { return server.serverPort(); }
    QByteArray url(const QByteArray& path) const
    {
        return "http://127.0.0.1:" + QByteArray::number(port()) + path;
    }
    QString errorString() const { return server.errorString(); }

    void answer(const QByteArray& path, int status, const QByteArray& body, const QByteArray& extraHeaders = {})
    {
        routes[path] = {Kind::Answer, response(status, body, extraHeaders)};
    }
    void redirect(const QByteArray& path, const QByteArray& location)
    {
        routes[path] = {Kind::Answer, response(302, {}, "Location: " + location + "\r\n")};
    }
    // Bytes sent as they are, status line and all (or none).
    void raw(const QByteArray& path, const QByteArray& bytes) { routes[path] = {Kind::Answer, bytes}; }
    void neverAnswer(const QByteArray& path) { routes[path] = {Kind::NeverAnswer, {}}; }
    void closeAtOnce(const QByteArray& path) { routes[path] = {Kind::CloseAtOnce, {}}; }

    // Request targets (path and query) in arrival order.
    const QList<QByteArray>& requests() const { return received; }
    void clearRequests() { received.clear(); }

    static QByteArray response(int status, const QByteArray& body, const QByteArray& extraHeaders = {})
    {
        return "HTTP/1.1 " + QByteArray::number(status) + " " + reason(status) + "\r\n"
            + "Content-Type: text/plain\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n"
            + extraHeaders + "Connection: close\r\n\r\n" + body;
    }

private:
    struct Route {
        Kind kind;
        QByteArray bytes;
    };

    static QByteArray reason(int status)
    {
        switch (status) {
        case 200: return "OK";
        case 302: return "Found";
        case 404: return "Not Found";
        case 500: return "Internal Server Error";
        default: return "Status";
        }
    }

    void acceptPending()
    {
        while (QTcpSocket* socket = server.nextPendingConnection()) {
            QObject::connect(socket, &QTcpSocket::disconnected, socket, [this, socket] {
                pending.remove(socket);
                socket->deleteLater();
            });
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { readRequest(socket); });
        }
    }

    void readRequest(QTcpSocket* socket)
    {
        QByteArray& buffer = pending[socket];
        buffer += socket->readAll();
        if (!buffer.contains("\r\n\r\n"))
            return;
        const QByteArray requestLine = buffer.left(buffer.indexOf("\r\n"));
        pending.remove(socket);
        const QList<QByteArray> parts = requestLine.split(' ');
        const QByteArray target = parts.size() > 1 ? parts[1] : QByteArray();
        received.append(target);
        const QByteArray path = target.left(target.indexOf('?') < 0 ? target.size() : target.indexOf('?'));
        const auto route = routes.constFind(path);
        const Route chosen = route != routes.constEnd() ? *route : Route{Kind::Answer, response(404, "no such file")};
        switch (chosen.kind) {
        case Kind::NeverAnswer:
            QObject::disconnect(socket, &QTcpSocket::readyRead, nullptr, nullptr);
            break;
        case Kind::CloseAtOnce:
            socket->abort();
            break;
        case Kind::Answer:
            socket->write(chosen.bytes);
            socket->disconnectFromHost();
            break;
        }
    }

    QHash<QByteArray, Route> routes;
    QHash<QTcpSocket*, QByteArray> pending;
    QList<QByteArray> received;
    // Last, so it goes first: its sockets signal into the members above as
    // they close.
    QTcpServer server;
};
