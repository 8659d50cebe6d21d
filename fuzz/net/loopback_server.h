// The fuzzer's own HTTP server on 127.0.0.1, on threads of its own so that
// it goes on sending while the host's main thread is busy. Each request is
// answered by a script of sends, pauses and closes; which script is chosen
// by the request's path: the version file is hop 0, "/hop/N" is hop N.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace netfuzz {

struct Step {
    enum Kind {
        Send,   // the bytes
        Pause,  // ms of silence
        Finish, // end of the data (FIN), then close
        Reset,  // close at once with a reset (RST)
        Hold,   // silence until the check ends
    };
    Kind kind = Send;
    std::string bytes;
    int ms = 0;
};

// A script that ends without Finish, Reset or Hold keeps the connection
// for the next request.
using Reply = std::vector<Step>;

struct Ports {
    std::uint16_t main = 0;
    std::uint16_t other = 0;   // a second listener
    std::uint16_t third = 0;   // a third one
    std::uint16_t closed = 0;  // nobody listens there
};

// What one request met.
struct Exchange {
    std::uint16_t port = 0;
    std::string request; // the request's head, as received
    int hop = -1;        // -1: no such path, or no request at all
    std::string sent;    // the bytes sent, up to recordLimit
    std::uint64_t sentTotal = 0;
    std::string end;     // how the exchange ended
};

class LoopbackServer
{
public:
    static constexpr std::size_t recordLimit = 64 * 1024;

    LoopbackServer();
    ~LoopbackServer();

    // False, with error() telling why, when a port cannot be had.
    bool listen(std::uint16_t mainPort);
    const Ports& ports() const;
    const std::string& error() const;

    // The scripts for the next check, by hop.
    void begin(std::map<int, Reply> replies);
    // Closes every connection of the check; what each request met, in
    // order of arrival.
    std::vector<Exchange> end();

    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

private:
    struct State;
    std::unique_ptr<State> state;
};

} // namespace netfuzz
