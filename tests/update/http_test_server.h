// A minimal HTTP/1.1 server on 127.0.0.1 for the update check's tests: it
// answers canned responses by path, records every request target and can
// misbehave on purpose. Runs on the test's own event loop.
#pragma once

#include <QByteArray>
#include <QByteArrayList>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <algorithm>
#include <functional>
#include <memory>

#include "socket_half_close.h"

// A port on which nobody listens: bound once, then given back.
inline quint16 closedPort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
}

class HttpTestServer
{
public:
    enum class Kind {
        Answer,      // the canned bytes, then close
        NeverAnswer, // reads the request and keeps the connection open, silent
        CloseAtOnce, // closes the connection without a word
        Stream,      // the canned head, then a body made as the client takes it
        HalfClose,   // the canned bytes, then the sending side ended, the socket held open a while
        Delayed,     // the canned head at once, the body a while later, then close
    };

    // The next piece of a streamed body; empty when the body is complete.
    using Source = std::function<QByteArray()>;

    // What became of one streamed reply.
    struct StreamReport {
        qint64 sent = 0;       // body bytes the socket took
        bool complete = false; // the source ran dry and the server closed
        bool ended = false;    // the connection is gone
    };

    HttpTestServer()
    {
        QObject::connect(&server, &QTcpServer::newConnection, [this] { acceptPending(); });
    }

    // Port 0 takes an ephemeral one.
    bool listen(quint16 port = 0) { return server.listen(QHostAddress::LocalHost, port); }
    bool listen(const QHostAddress& address) { return server.listen(address, 0); }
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
    // `bytes`, then the end of the server's sending side once they are sent
    // (a FIN), then the socket kept open for `holdMs` before it closes,
    // whatever the client does meanwhile.
    void halfClose(const QByteArray& path, const QByteArray& bytes, int holdMs)
    {
        routes[path] = {Kind::HalfClose, bytes, {}, holdMs};
    }
    // `head` (status line and headers, up to the blank line), then the
    // pieces of a fresh source for each request. Only a short queue is kept
    // on the socket, so a body of any size is never held whole and a client
    // that stops reading stops the source.
    void stream(const QByteArray& path, const QByteArray& head, std::function<Source()> makeSource)
    {
        routes[path] = {Kind::Stream, head, std::move(makeSource)};
    }
    // `head` at once, `body` `delayMs` later, then the connection closed.
    void answerLater(const QByteArray& path, const QByteArray& head, const QByteArray& body, int delayMs)
    {
        routes[path] = {Kind::Delayed, head, {}, delayMs, body};
    }
    // `head` alone, then silence with the connection open: a streamed reply
    // whose body never comes.
    void headOnly(const QByteArray& path, const QByteArray& head) { routes[path] = {Kind::Stream, head}; }

    // Request targets (path and query) in arrival order.
    const QList<QByteArray>& requests() const { return received; }
    // Each request's head as it came, request line and header lines, each
    // without its CR LF, in arrival order.
    const QList<QByteArrayList>& requestHeads() const { return heads; }
    void clearRequests()
    {
        received.clear();
        heads.clear();
    }
    // One report per streamed reply, in arrival order.
    const QList<StreamReport>& streams() const { return streamed; }
    // Whether the client has let go of streamed reply `index`. Where the
    // connection still looks open, the socket is asked once, without
    // waiting, whether it can write and read: Wine may drop the notice of a
    // peer's close while writes are queued, and the question brings it.
    bool streamEnded(int index)
    {
        if (index >= streamed.size())
            return false;
        QTcpSocket* socket = streamSockets.value(index);
        if (!streamed[index].ended && socket && socket->state() == QAbstractSocket::ConnectedState) {
            socket->flush();
            if (socket->state() == QAbstractSocket::ConnectedState)
                socket->waitForReadyRead(0);
        }
        return streamed[index].ended;
    }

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
        std::function<Source()> makeSource = {};
        int holdMs = 0;
        QByteArray later = {};
    };

    static constexpr qint64 streamQueue = 256 * 1024;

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
        heads.append(buffer.left(buffer.indexOf("\r\n\r\n")).split('\n'));
        for (QByteArray& line : heads.last())
            line = line.endsWith('\r') ? line.chopped(1) : line;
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
        case Kind::Stream:
            startStream(socket, chosen);
            break;
        case Kind::HalfClose:
            halfCloseAfter(socket, chosen);
            break;
        case Kind::Delayed:
            socket->write(chosen.bytes);
            QTimer::singleShot(chosen.holdMs, socket, [socket, body = chosen.later] {
                socket->write(body);
                socket->disconnectFromHost();
            });
            break;
        }
    }

    void halfCloseAfter(QTcpSocket* socket, const Route& route)
    {
        QObject::disconnect(socket, &QTcpSocket::readyRead, nullptr, nullptr);
        auto shutDown = [socket] {
            if (socket->bytesToWrite() == 0)
                testlib::shutDownSending(socket->socketDescriptor());
        };
        QObject::connect(socket, &QTcpSocket::bytesWritten, socket, shutDown);
        socket->write(route.bytes);
        QTimer::singleShot(route.holdMs, socket, [socket] { socket->abort(); });
    }

    void startStream(QTcpSocket* socket, const Route& route)
    {
        const int index = streamed.size();
        streamed.append(StreamReport{});
        streamSockets.append(socket);
        if (!route.makeSource) {
            QObject::connect(socket, &QTcpSocket::disconnected, socket, [this, index] { streamed[index].ended = true; });
            socket->write(route.bytes);
            return;
        }
        auto source = std::make_shared<Source>(route.makeSource());
        auto feed = [this, socket, source, index] {
            while (socket->state() == QAbstractSocket::ConnectedState && socket->bytesToWrite() < streamQueue) {
                const QByteArray piece = (*source)();
                if (piece.isEmpty()) {
                    streamed[index].complete = true;
                    socket->disconnectFromHost();
                    return;
                }
                socket->write(piece);
            }
        };
        auto written = std::make_shared<qint64>(-route.bytes.size());
        QObject::connect(socket, &QTcpSocket::bytesWritten, socket, [this, index, written, feed](qint64 bytes) {
            *written += bytes;
            streamed[index].sent = std::max<qint64>(0, *written);
            if (!streamed[index].complete)
                feed();
        });
        QObject::connect(socket, &QTcpSocket::disconnected, socket, [this, index] { streamed[index].ended = true; });
        socket->write(route.bytes);
        feed();
    }

    QHash<QByteArray, Route> routes;
    QHash<QTcpSocket*, QByteArray> pending;
    QList<QByteArray> received;
    QList<QByteArrayList> heads;
    QList<StreamReport> streamed;
    QList<QPointer<QTcpSocket>> streamSockets; // parallel to streamed
    // Last, so it goes first: its sockets signal into the members above as
    // they close.
    QTcpServer server;
};
