// Opens the other end of a FIFO after a while, so that code blocked in
// opening it comes back and the test fails instead of hanging. It holds that
// end until it goes, so that a write into the FIFO cannot raise SIGPIPE.
#pragma once

#include "special_file.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

class FifoWatchdog
{
public:
    explicit FifoWatchdog(std::string fifo, std::chrono::seconds patience = std::chrono::seconds(5))
        : path(std::move(fifo)), wait(patience), thread([this] { watch(); })
    {
    }
    ~FifoWatchdog()
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            done = true;
        }
        wake.notify_one();
        thread.join();
        testlib::closeFifo(fd);
    }
    FifoWatchdog(const FifoWatchdog&) = delete;
    FifoWatchdog& operator=(const FifoWatchdog&) = delete;

    // True when it had to open the other end: something blocked on the FIFO.
    bool fired() const { return firedFlag; }

private:
    void watch()
    {
        std::unique_lock<std::mutex> lock(mutex);
        if (wake.wait_for(lock, wait, [this] { return done; }))
            return;
        firedFlag = true;
        fd = testlib::openFifoEnds(path);
    }

    std::string path;
    std::chrono::seconds wait;
    std::mutex mutex;
    std::condition_variable wake;
    bool done = false;
    std::atomic<bool> firedFlag{false};
    int fd = -1;
    std::thread thread;
};
