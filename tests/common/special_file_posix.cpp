/*
 * Makes FIFOs, socket files and links with POSIX calls, and keeps a thread waiting in a FIFO's
 * open. WaitingFifoWriter starts the thread, which publishes its id and then opens for writing;
 * the constructor polls that id through /proc until the thread sleeps in the open. The destructor
 * opens the reading end, which lets the thread go, and then joins it.
 */
#include "special_file.h"

#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sys/syscall.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace testlib {

namespace {

bool makeFifo(const std::string& path)
{
    return mkfifo(path.c_str(), 0600) == 0;
}

// A bound socket leaves its file behind when it is closed.
bool makeSocket(const std::string& path)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The terminating zero must fit too: with a 108-byte sun_path, 107 characters pass and 108 are
    // refused.
    if (path.size() >= sizeof address.sun_path)
        return false;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd < 0)
        return false;
    const bool bound = bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    close(fd);
    return bound;
}

} // namespace

bool makeSpecialFile(SpecialFile kind, const std::string& path)
{
    switch (kind) {
    case SpecialFile::Fifo:
        return makeFifo(path);
    case SpecialFile::Socket:
        return makeSocket(path);
    case SpecialFile::LinkToDevice:
        return symlink("/dev/null", path.c_str()) == 0;
    case SpecialFile::LinkToFifo:
        return makeFifo(path + ".fifo") && symlink((path + ".fifo").c_str(), path.c_str()) == 0;
    }
    return false;
}

bool makeSymbolicLink(const std::string& target, const std::string& path)
{
    return symlink(target.c_str(), path.c_str()) == 0;
}

bool isFifo(const std::string& path)
{
    struct stat status;
    // stat follows symbolic links, so a link to a FIFO counts as one.
    return ::stat(path.c_str(), &status) == 0 && S_ISFIFO(status.st_mode);
}

int openFifoEnds(const std::string& path)
{
    // Read and write at once: this unblocks a reader and a writer alike.
    return isFifo(path) ? ::open(path.c_str(), O_RDWR | O_NONBLOCK) : -1;
}

void closeFifo(int handle)
{
    if (handle >= 0)
        ::close(handle);
}

namespace {

// Whether the thread sleeps in a system call that opens a file: what
// /proc names as its current system call (open or openat), or where that
// cannot be read, its state.
bool sleepsInOpen(long threadId)
{
    const std::string task = "/proc/self/task/" + std::to_string(threadId);
    std::ifstream syscallFile(task + "/syscall");
    long number = -1;
    // A thread that is running has the word "running" here instead of a number; the read then
    // fails and the state decides.
    if (syscallFile >> number)
        return number == SYS_openat || number == SYS_open;
    std::ifstream statFile(task + "/stat");
    const std::string stat((std::istreambuf_iterator<char>(statFile)), std::istreambuf_iterator<char>());
    // The thread's name stands in parentheses and may itself hold one, so the last is sought. In
    // "7 (tst) S 1" it is at index 6 and the state at 8.
    const std::size_t end = stat.rfind(')');
    return end != std::string::npos && end + 2 < stat.size() && stat[end + 2] == 'S';
}

} // namespace

// The thread member is declared last, so the path and the atomics exist before the lambda uses
// them.
WaitingFifoWriter::WaitingFifoWriter(std::string fifo)
    : path(std::move(fifo)), thread([this] {
          threadId = static_cast<long>(::syscall(SYS_gettid));
          const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
          openReturned = true;
          if (fd >= 0)
              ::close(fd);
      })
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!openReturned && std::chrono::steady_clock::now() < deadline) {
        if (threadId != 0 && sleepsInOpen(threadId)) {
            inOpen = true;
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

WaitingFifoWriter::~WaitingFifoWriter()
{
    // This must come before the join, which would otherwise wait for ever. The reader stays open
    // across it, so a thread that reaches its open late gets through too.
    const int reader = openReturned ? -1 : ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    thread.join();
    if (reader >= 0)
        ::close(reader);
}

} // namespace testlib
