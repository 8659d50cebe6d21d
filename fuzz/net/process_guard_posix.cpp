/*
 * Keeps a note about the running check in a fixed buffer, so that a dying or stuck process can
 * still say what it was doing. setCurrentCheck fills the buffer and stamps the start time; the
 * sanitizer's death callback or the signal handlers, and a detached watchdog thread, print it
 * through writeNote. The shared state is that buffer with two atomics, where zero means no check
 * is running. The heap count is independent of all this.
 */
#include "process_guard.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstring>
#include <malloc.h>
#include <mutex>
#include <thread>
#include <unistd.h>

extern "C" {
// Present only in a process built with a sanitizer.
std::size_t __sanitizer_get_current_allocated_bytes() __attribute__((weak));
void __sanitizer_set_death_callback(void (*callback)()) __attribute__((weak));
}

// Under AddressSanitizer, a replay by hand measures memory as the
// hardening run does: freed blocks held back stay few.
extern "C" __attribute__((visibility("default"))) const char* __asan_default_options()
{
    return "quarantine_size_mb=8";
}

namespace netfuzz {

namespace {

// Written before each check, read by handlers that may not allocate.
char note[512];
// Counts the line feed that setCurrentCheck puts after the text.
std::atomic<std::size_t> noteLength{0};
std::atomic<long long> checkStartedMs{0};

long long nowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void writeNote(const char* why)
{
    const std::size_t length = noteLength.load();
    if (length == 0)
        return;
    [[maybe_unused]] ssize_t written = write(STDERR_FILENO, why, std::strlen(why));
    written = write(STDERR_FILENO, note, length);
}

void onDeath()
{
    writeNote("\nnet fuzz: the process dies during ");
}

void onSignal(int signal)
{
    writeNote("\nnet fuzz: a fatal signal during ");
    // With the default action back in place, the signal raised again ends the process instead of
    // entering this handler once more.
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

} // namespace

std::size_t heapInUse()
{
    if (__sanitizer_get_current_allocated_bytes)
        return __sanitizer_get_current_allocated_bytes();
    // Blocks with a mapping of their own are counted apart from the arenas, hence the sum.
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

void guardProcess(int hangSeconds)
{
    if (__sanitizer_set_death_callback) {
        __sanitizer_set_death_callback(onDeath);
    } else {
        for (const int signal : {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT})
            std::signal(signal, onSignal);
    }
    std::thread([hangSeconds] {
        for (;;) {
            std::this_thread::sleep_for(std::chrono::seconds(1));
            const long long started = checkStartedMs.load();
            if (started != 0 && nowMs() - started > hangSeconds * 1000LL) {
                writeNote("\nnet fuzz: a check hangs: ");
                // Leaves without running destructors or exit handlers, which could wait on the
                // stuck check.
                _exit(3);
            }
        }
    }).detach();
}

void setCurrentCheck(const std::string& text)
{
    // Zero comes first, so a signal handler interrupting the copy finds no note instead of half of
    // one.
    noteLength = 0;
    const std::size_t length = std::min(text.size(), sizeof note - 2);
    std::memcpy(note, text.data(), length);
    note[length] = '\n';
    checkStartedMs = text.empty() ? 0 : nowMs();
    noteLength = text.empty() ? 0 : length + 1;
}

} // namespace netfuzz
