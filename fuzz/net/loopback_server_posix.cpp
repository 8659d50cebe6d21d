/*
 * Answers HTTP requests on three loopback listeners by playing back scripted replies. An acceptor
 * thread polls the listeners and gives each connection taken during a check a thread of its own,
 * which reads a request head, looks up the script for its hop, plays the steps and logs what
 * happened. begin() installs the scripts and lets connections in; end() raises closing, joins the
 * connection threads and hands over the log, so a begin() needs its end() before the next one. The
 * mutex guards scripts, log and connection list, while the atomic closing flag is polled by
 * threads in the middle of a wait.
 */
#include "loopback_server.h"

#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace netfuzz {

namespace {

// Every wait is cut into slices this long, so that the end of a check
// reaches each thread soon.
constexpr int sliceMs = 20;
constexpr std::size_t headLimit = 64 * 1024;
constexpr int drainMs = 500;

// Returns the listening descriptor, 0 when keepListening is false and the port was just tried out,
// or -1 on failure. With port 0 the system picks a free one and getsockname() tells which, so
// bound holds the real number either way.
int listenOn(std::uint16_t port, std::uint16_t& bound, bool keepListening)
{
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    const int on = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0
        || (keepListening && ::listen(fd, 64) != 0)
        || getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        close(fd);
        return -1;
    }
    bound = ntohs(address.sin_port);
    if (!keepListening) {
        close(fd);
        return 0;
    }
    return fd;
}

// Takes the target from the first space to the next space, '?' or line end, so a query does not
// matter: "GET /hop/12?x=1 HTTP/1.1" gives 12. One to four digits are accepted, which keeps
// std::stoi in range; "/hop/12345" is 10 characters long and gives -1.
int hopOf(const std::string& head)
{
    const std::size_t start = head.find(' ');
    if (start == std::string::npos)
        return -1;
    const std::size_t end = head.find_first_of(" ?\r\n", start + 1);
    const std::string path = head.substr(start + 1, end == std::string::npos ? std::string::npos : end - start - 1);
    if (path == "/lastQuellvantorVersion.txt")
        return 0;
    if (path.rfind("/hop/", 0) == 0 && path.size() > 5 && path.size() < 10
        && path.find_first_not_of("0123456789", 5) == std::string::npos)
        return std::stoi(path.substr(5));
    return -1;
}

// Closes the socket behind fd and leaves /dev/null at that number, so
// that the number is not given to another descriptor of the process until
// end() closes it.
void closeKeepingNumber(int fd)
{
    const int placeholder = open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (placeholder >= 0) {
        // dup2() closes the socket and puts the placeholder at its number in one step, so the
        // number is at no moment free. This is also the close that sends the RST of a Reset step.
        dup2(placeholder, fd);
        close(placeholder);
    }
}

const Reply& notFound()
{
    static const Reply reply = {
        {Step::Send, "HTTP/1.1 404 Not Found\r\nContent-Length: 9\r\nConnection: close\r\n\r\nnot found", 0},
        {Step::Finish, {}, 0}};
    return reply;
}

} // namespace

struct LoopbackServer::State {
    // Held by unique_ptr because its thread keeps a reference to it, which must survive the
    // vector's growth and the swap in end().
    struct Connection {
        int fd = -1;
        std::uint16_t port = 0;
        std::thread thread;
    };

    Ports ports;
    std::string error;
    std::vector<std::pair<int, std::uint16_t>> listeners;
    int wake[2] = {-1, -1};
    std::thread acceptor;
    std::atomic<bool> running{true};

    std::mutex mutex;
    bool active = false;
    std::atomic<bool> closing{false};
    std::map<int, Reply> replies;
    std::vector<Exchange> exchanges;
    std::vector<std::unique_ptr<Connection>> connections;

    void accepting();
    void serve(Connection& connection);
    bool readHead(int fd, std::string& buffer, std::string& head, std::string& why);
    bool send(int fd, const std::string& bytes, std::size_t index, std::string& why);
    void record(std::size_t index, const std::string& bytes);
    void wait(int ms);
    void drain(int fd);
    std::size_t startExchange(std::uint16_t port, const std::string& head, int hop);
    void endExchange(std::size_t index, const std::string& how);
};

LoopbackServer::LoopbackServer() : state(std::make_unique<State>()) {}

LoopbackServer::~LoopbackServer()
{
    // end() comes first: it joins the connection threads and clears active, so the acceptor turns
    // away whatever still arrives. running is cleared before the wake byte is written, so that the
    // woken acceptor sees it and leaves its loop. The listeners and the pipe are closed after the
    // join, since the acceptor polls them until then.
    end();
    state->running = false;
    if (state->wake[1] >= 0) {
        const char byte = 0;
        [[maybe_unused]] const ssize_t written = write(state->wake[1], &byte, 1);
    }
    if (state->acceptor.joinable())
        state->acceptor.join();
    for (const auto& listener : state->listeners)
        close(listener.first);
    for (const int fd : state->wake) {
        if (fd >= 0)
            close(fd);
    }
}

bool LoopbackServer::listen(std::uint16_t mainPort)
{
    std::uint16_t* targets[] = {&state->ports.main, &state->ports.other, &state->ports.third};
    for (int i = 0; i < 3; ++i) {
        const int fd = listenOn(i == 0 ? mainPort : 0, *targets[i], true);
        if (fd < 0) {
            state->error = "cannot listen on 127.0.0.1:" + std::to_string(i == 0 ? mainPort : 0) + ": "
                + std::strerror(errno);
            return false;
        }
        state->listeners.emplace_back(fd, *targets[i]);
    }
    // The closed port is picked while the three listeners hold theirs, so it differs from them.
    if (listenOn(0, state->ports.closed, false) != 0 || pipe2(state->wake, O_CLOEXEC) != 0) {
        state->error = std::string("cannot set up the server: ") + std::strerror(errno);
        return false;
    }
    state->acceptor = std::thread([this] { state->accepting(); });
    return true;
}

const Ports& LoopbackServer::ports() const
{
    return state->ports;
}

const std::string& LoopbackServer::error() const
{
    return state->error;
}

// Expects the last check to have been ended: a connection thread still running would hold an index
// into the exchanges cleared here, and would miss closing once it is reset.
void LoopbackServer::begin(std::map<int, Reply> replies)
{
    std::lock_guard<std::mutex> lock(state->mutex);
    state->replies = std::move(replies);
    state->exchanges.clear();
    state->closing = false;
    state->active = true;
}

std::vector<Exchange> LoopbackServer::end()
{
    std::vector<std::unique_ptr<State::Connection>> connections;
    {
        std::lock_guard<std::mutex> lock(state->mutex);
        state->active = false;
        state->closing = true;
        // Swapped out under the mutex but joined without it, because the connection threads need
        // the same mutex to finish their log entries. accepting() tests active and adds the
        // connection under one lock, so a connection is either in this list or turned away.
        connections.swap(state->connections);
    }
    for (const auto& connection : connections) {
        connection->thread.join();
        close(connection->fd);
    }
    std::lock_guard<std::mutex> lock(state->mutex);
    return std::move(state->exchanges);
}

void LoopbackServer::State::accepting()
{
    std::vector<pollfd> watched;
    for (const auto& listener : listeners)
        watched.push_back({listener.first, POLLIN, 0});
    watched.push_back({wake[0], POLLIN, 0});
    while (running) {
        if (poll(watched.data(), watched.size(), 100) <= 0)
            continue;
        for (std::size_t i = 0; i < listeners.size(); ++i) {
            if (!(watched[i].revents & POLLIN))
                continue;
            // Non-blocking, so that a full send buffer comes back as EAGAIN and State::send() can
            // look at closing instead of being stuck.
            const int fd = accept4(listeners[i].first, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
            if (fd < 0)
                continue;
            std::lock_guard<std::mutex> lock(mutex);
            if (!active) {
                // Between checks: nothing of the last check may be answered.
                close(fd);
                continue;
            }
            auto connection = std::make_unique<Connection>();
            connection->fd = fd;
            connection->port = listeners[i].second;
            Connection& served = *connection;
            connection->thread = std::thread([this, &served] { serve(served); });
            connections.push_back(std::move(connection));
        }
    }
}

// The connection's descriptor stays open until end() has joined this
// thread: its number can then not pass to another socket of the process
// while anything here still uses it.
void LoopbackServer::State::serve(Connection& connection)
{
    const int fd = connection.fd;
    // Outlives a single request: bytes received past one head stay here for the next readHead().
    std::string buffer;
    while (!closing) {
        std::string head;
        std::string why;
        if (!readHead(fd, buffer, head, why)) {
            // An empty why means that the client closed or the check ended before a full head
            // came: nothing is logged, and end() closes the socket. A refusal is logged with hop
            // -1.
            if (!why.empty()) {
                endExchange(startExchange(connection.port, head, -1), why);
                closeKeepingNumber(fd);
            }
            return;
        }
        const int hop = hopOf(head);
        Reply reply;
        {
            // The script is copied so that the mutex is free while it plays, pauses included;
            // end() needs that mutex to raise closing.
            std::lock_guard<std::mutex> lock(mutex);
            const auto found = replies.find(hop);
            reply = found == replies.end() ? notFound() : found->second;
        }
        const std::size_t index = startExchange(connection.port, head, hop);
        std::string how = "kept open for the next request";
        bool over = false;
        for (const Step& step : reply) {
            if (closing) {
                how = "cut by the end of the check";
                over = true;
                break;
            }
            if (step.kind == Step::Send) {
                if (!send(fd, step.bytes, index, how)) {
                    over = true;
                    break;
                }
            } else if (step.kind == Step::Pause) {
                wait(step.ms);
            } else if (step.kind == Step::Finish) {
                shutdown(fd, SHUT_WR);
                drain(fd);
                closeKeepingNumber(fd);
                how = "finished (FIN)";
                over = true;
                break;
            } else if (step.kind == Step::Reset) {
                // Lingering switched on with zero seconds makes the close drop unsent data and
                // send RST instead of FIN, so it has to be set before the close.
                const linger reset{1, 0};
                setsockopt(fd, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
                closeKeepingNumber(fd);
                how = "reset (RST)";
                over = true;
                break;
            } else {
                wait(-1);
                how = "held silent until the end of the check";
                over = true;
                break;
            }
        }
        endExchange(index, how);
        if (over)
            return;
    }
}

// True with one head, blank line included, cut from the front of buffer. The buffer is searched
// before the socket is read, so a request that came together with the last one is found without
// waiting. On a refusal, head holds the first bytes for the log.
bool LoopbackServer::State::readHead(int fd, std::string& buffer, std::string& head, std::string& why)
{
    char chunk[4096];
    for (;;) {
        const std::size_t end = buffer.find("\r\n\r\n");
        if (end != std::string::npos) {
            head = buffer.substr(0, end + 4);
            buffer.erase(0, end + 4);
            return true;
        }
        // Anything but a request (a TLS hello after a redirect to https)
        // gets no answer.
        if (!buffer.empty() && (buffer[0] < 'A' || buffer[0] > 'Z')) {
            head = buffer.substr(0, 64);
            why = "no HTTP request: closed";
            return false;
        }
        if (buffer.size() > headLimit) {
            head = buffer.substr(0, 256);
            why = "request head too long: closed";
            return false;
        }
        if (closing)
            return false;
        pollfd watched{fd, POLLIN, 0};
        if (poll(&watched, 1, sliceMs) <= 0)
            continue;
        const ssize_t got = recv(fd, chunk, sizeof chunk, 0);
        if (got == 0 || (got < 0 && errno != EAGAIN && errno != EINTR))
            return false;
        if (got > 0)
            buffer.append(chunk, static_cast<std::size_t>(got));
    }
}

bool LoopbackServer::State::send(int fd, const std::string& bytes, std::size_t index, std::string& why)
{
    // The kernel may take part of the bytes: if it takes 60000 of 100000, the loop goes on at
    // offset 60000. Just the part taken is logged.
    std::size_t done = 0;
    while (done < bytes.size()) {
        if (closing) {
            why = "cut by the end of the check";
            return false;
        }
        // Without MSG_NOSIGNAL, sending to a client that has gone could raise SIGPIPE, which by
        // default ends the process; this way it is an error that lands in why.
        const ssize_t sent = ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (sent > 0) {
            record(index, bytes.substr(done, static_cast<std::size_t>(sent)));
            done += static_cast<std::size_t>(sent);
            continue;
        }
        if (sent < 0 && (errno == EAGAIN || errno == EINTR)) {
            pollfd watched{fd, POLLOUT, 0};
            poll(&watched, 1, sliceMs);
            continue;
        }
        why = std::string("the client closed while the server sent (") + std::strerror(errno) + ")";
        return false;
    }
    return true;
}

void LoopbackServer::State::wait(int ms)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms < 0 ? 0 : ms);
    while (!closing && (ms < 0 || std::chrono::steady_clock::now() < until))
        std::this_thread::sleep_for(std::chrono::milliseconds(ms < 0 ? sliceMs : std::min(ms, 5)));
}

// After the last byte, read what the client still sends until it closes:
// closing with unread data would turn the end into a reset.
void LoopbackServer::State::drain(int fd)
{
    char chunk[4096];
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(drainMs);
    while (!closing && std::chrono::steady_clock::now() < until) {
        pollfd watched{fd, POLLIN, 0};
        if (poll(&watched, 1, sliceMs) <= 0)
            continue;
        const ssize_t got = recv(fd, chunk, sizeof chunk, 0);
        if (got == 0 || (got < 0 && errno != EAGAIN && errno != EINTR))
            return;
    }
}

// Returns an index rather than a reference, since another connection's push_back may move the
// entries. It stays valid during the check because entries are only appended until end().
std::size_t LoopbackServer::State::startExchange(std::uint16_t port, const std::string& head, int hop)
{
    std::lock_guard<std::mutex> lock(mutex);
    Exchange exchange;
    exchange.port = port;
    exchange.request = head;
    exchange.hop = hop;
    exchanges.push_back(std::move(exchange));
    return exchanges.size() - 1;
}

void LoopbackServer::State::record(std::size_t index, const std::string& bytes)
{
    std::lock_guard<std::mutex> lock(mutex);
    Exchange& exchange = exchanges[index];
    exchange.sentTotal += bytes.size();
    // With 65530 bytes kept and 100 new ones, 6 are appended, while sentTotal still grows by 100.
    if (exchange.sent.size() < LoopbackServer::recordLimit)
        exchange.sent.append(bytes, 0, LoopbackServer::recordLimit - exchange.sent.size());
}

void LoopbackServer::State::endExchange(std::size_t index, const std::string& how)
{
    std::lock_guard<std::mutex> lock(mutex);
    exchanges[index].end = how;
}

} // namespace netfuzz
