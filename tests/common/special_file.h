// Files that are no regular file, made for a test: FIFOs, sockets, links to
// devices and symbolic links. Windows has none of the first three at an
// ordinary path; a symbolic link there is a reparse point, which not every
// system lets a test make.
#pragma once

#include <atomic>
#include <string>
#include <thread>

namespace testlib {

enum class SpecialFile { Fifo, Socket, LinkToDevice, LinkToFifo };

// Makes one at the path; false when it could not, or the system has none.
bool makeSpecialFile(SpecialFile kind, const std::string& path);
bool isFifo(const std::string& path);
// A symbolic link at `path` to `target` (a file, which need not exist);
// false when the system made none.
bool makeSymbolicLink(const std::string& target, const std::string& path);

// Opens both ends of a FIFO without blocking: whoever waits in opening the
// other end comes back. -1 when the path is none; closeFifo gives it back.
int openFifoEnds(const std::string& path);
void closeFifo(int handle);

// A thread that opens the FIFO for writing and waits in that open, as a
// program writing into a pipe waits for its reader. It comes back only when
// something opens the FIFO for reading; the destructor does that at last.
class WaitingFifoWriter
{
public:
    explicit WaitingFifoWriter(std::string fifo);
    ~WaitingFifoWriter();
    WaitingFifoWriter(const WaitingFifoWriter&) = delete;
    WaitingFifoWriter& operator=(const WaitingFifoWriter&) = delete;

    // True once the thread was seen inside its open (never on Windows).
    bool waiting() const { return inOpen; }
    // True when its open came back: the FIFO was opened for reading.
    bool released() const { return openReturned; }

private:
    std::string path;
    std::atomic<long> threadId{0};
    std::atomic<bool> openReturned{false};
    bool inOpen = false;
    std::thread thread;
};

} // namespace testlib
