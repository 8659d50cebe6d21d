// The reply as it arrives, through the checker on this thread: a valid
// version file in 150 000 HTTP chunks of one byte each, from a server on a
// thread of its own. What counts is the longest time the main thread's
// event loop stood still while the reply came in, as a host's window would.
#include "benches.h"
#include "ratio_report.h"
#include "update_check.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QHostAddress>
#include <QSemaphore>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <memory>
#include <string>

namespace bench {

namespace {

constexpr int chunkCount = 150000;
constexpr int outcomeWaitMs = 10000;

// A newer version at the very end of `size` bytes, where a body read short
// would lose it.
QByteArray versionFileOfSize(int size)
{
    const QByteArray version = "\nlast: 40100 rev2\nchange A";
    return "note " + QByteArray(size - 5 - version.size(), 'x') + version;
}

QByteArray oneByteChunks(const QByteArray& body)
{
    QByteArray reply = "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nTransfer-Encoding: chunked\r\n"
                       "Connection: close\r\n\r\n";
    reply.reserve(reply.size() + 6 * body.size() + 5);
    for (const char byte : body)
        reply += QByteArray("1\r\n") + byte + "\r\n";
    return reply + "0\r\n\r\n";
}

// Answers every request with the same bytes and closes, on its own thread.
class ServerThread : public QThread
{
public:
    explicit ServerThread(QByteArray reply) : reply(std::move(reply)) {}
    ~ServerThread() override
    {
        quit();
        wait();
    }

    // The port it listens on, 0 when it could not.
    quint16 begin()
    {
        start();
        listening.acquire();
        return port;
    }

private:
    void run() override
    {
        QTcpServer server;
        QObject::connect(&server, &QTcpServer::newConnection, [this, &server] {
            while (QTcpSocket* socket = server.nextPendingConnection()) {
                QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
                auto request = std::make_shared<QByteArray>();
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, request] {
                    *request += socket->readAll();
                    if (request->contains("\r\n\r\n")) {
                        socket->write(reply);
                        socket->disconnectFromHost();
                    }
                });
            }
        });
        port = server.listen(QHostAddress::LocalHost, 0) ? server.serverPort() : 0;
        listening.release();
        exec();
    }

    QByteArray reply;
    quint16 port = 0;
    QSemaphore listening;
};

// One check per iteration; the worst of their longest gaps is the figure.
void oneByteChunkReply(benchmark::State& state)
{
    ServerThread server(oneByteChunks(versionFileOfSize(chunkCount)));
    const quint16 port = server.begin();
    if (port == 0) {
        state.SkipWithError("cannot listen on 127.0.0.1");
        return;
    }
    const std::string url = "http://127.0.0.1:" + std::to_string(port) + "/lastQuellvantorVersion.txt";
    double longestMs = 0.0;
    double outcomeMs = 0.0;
    for (auto _ : state) {
        // A state folder of its own beside this program, on its disk.
        QTemporaryDir folder(QCoreApplication::applicationDirPath() + "/arrival-XXXXXX");
        if (!folder.isValid()) {
            state.SkipWithError("cannot make a state folder");
            return;
        }
        const std::string path = folder.path().toStdString();
        CUpdateCheck checker(77, "0123456789abcdef0123456789abcdef", 1, 40000, 5, url, path, VClock::currentSeconds,
                             path + "/user-data");
        std::string notification;
        QElapsedTimer clock;
        qint64 last = 0;
        qint64 longest = 0;
        QEventLoop loop;
        QTimer tick;
        tick.setTimerType(Qt::PreciseTimer);
        QObject::connect(&tick, &QTimer::timeout, [&] {
            const qint64 now = clock.nsecsElapsed();
            longest = std::max(longest, now - last);
            last = now;
            notification = checker.takePendingMessage();
            if (!notification.empty() || now > qint64(outcomeWaitMs) * 1000000)
                loop.quit();
        });
        clock.start();
        tick.start(1);
        checker.checkForUpdate();
        loop.exec();
        if (notification.rfind("A new Quellvantor version is available for download: Quellvantor V4.1.0", 0) != 0) {
            state.SkipWithError("the check did not come to the newer version in time");
            return;
        }
        longestMs = std::max(longestMs, static_cast<double>(longest) / 1e6);
        outcomeMs = std::max(outcomeMs, static_cast<double>(clock.elapsed()));
    }
    state.counters["longest_gap_ms"] = longestMs;
    state.counters["outcome_ms"] = outcomeMs;
    addMeasurement("reply_150000_one_byte_chunks_main_thread_longest_gap", longestMs, "ms", 50.0);
}

} // namespace

void registerArrivalBenchmarks()
{
    benchmark::RegisterBenchmark("reply_150000_one_byte_chunks", oneByteChunkReply)->Iterations(5);
}

} // namespace bench
