/*
 * Sends one HTTP reply per connection and then closes it. Each new socket is tied to readRequest,
 * which gathers its bytes in pending until the blank line that ends the header, then emits
 * requestReceived and writes the body or a 404. Everything is driven by Qt signals, so an event
 * loop has to run.
 */
#include "version_server.h"

#include <QHostAddress>
#include <QTcpSocket>

namespace demo {

namespace {

constexpr int maxRequestBytes = 16 * 1024;

QByteArray response(const QByteArray& status, const QByteArray& content)
{
    return "HTTP/1.1 " + status + "\r\nContent-Type: text/plain\r\nContent-Length: "
        + QByteArray::number(content.size()) + "\r\nConnection: close\r\n\r\n" + content;
}

} // namespace

VersionServer::VersionServer(QByteArray versionFile, QObject* parent) : QObject(parent), body(std::move(versionFile))
{
    connect(&server, &QTcpServer::newConnection, this, &VersionServer::accept);
}

bool VersionServer::listen(quint16 port)
{
    return server.listen(QHostAddress::LocalHost, port);
}

void VersionServer::accept()
{
    // One newConnection signal can stand for several waiting connections, so the queue is drained.
    while (QTcpSocket* socket = server.nextPendingConnection()) {
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { readRequest(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            pending.remove(socket);
            socket->deleteLater();
        });
    }
}

void VersionServer::readRequest(QTcpSocket* socket)
{
    QByteArray& buffer = pending[socket];
    buffer += socket->readAll();
    const int headerEnd = buffer.indexOf("\r\n\r\n");
    if (headerEnd < 0) {
        // abort emits disconnected at once, and that handler removes the entry buffer refers to:
        // return without touching it again.
        if (buffer.size() > maxRequestBytes)
            socket->abort();
        return;
    }
    const QByteArray requestLine = buffer.left(buffer.indexOf("\r\n"));
    // requestLine is taken before this, because buffer refers into pending and dangles from here
    // on.
    pending.remove(socket);
    ++requests;
    emit requestReceived(requestLine);

    const QList<QByteArray> parts = requestLine.split(' ');
    const QByteArray target = parts.value(1);
    // The query is cut off before the comparison: "/a?b=1" is matched as "/a".
    const QByteArray path = target.left(target.indexOf('?') < 0 ? target.size() : target.indexOf('?'));
    if (parts.value(0) == "GET" && path == "/lastQuellvantorVersion.txt")
        socket->write(response("200 OK", body));
    else
        socket->write(response("404 Not Found", "not found\n"));
    socket->disconnectFromHost();
}

} // namespace demo
