// The lookups made apart from the main thread, on one thread of the
// process at a time (proxy_lookup_thread.h starts it).
#include "proxy_lookup.h"
#include "proxy_lookup_thread.h"

#include <QMetaObject>
#include <QNetworkProxy>
#include <QObject>
#include <algorithm>
#include <deque>
#include <mutex>
#include <utility>

namespace lic {

namespace {

// What the thread and the lookup's owner share; either may let go last.
struct Shared {
    std::mutex mutex;
    bool dropped = false; // the owner let go: nothing may reach the receiver
    QObject* receiver;
    ProxyLookup::Found found;
    QUrl url;
};

// The process's one lookup thread and the lookups waiting for it. Qt makes
// every lookup under one lock of its own, so a second thread would only
// wait there; each check that came while a slow lookup ran would leave one
// more thread behind.
struct Turns {
    std::mutex mutex;
    bool threadRunning = false;
    std::deque<std::shared_ptr<Shared>> waiting;
};

Turns& turns()
{
    static Turns instance;
    return instance;
}

bool isDropped(Shared& shared)
{
    std::lock_guard<std::mutex> lock(shared.mutex);
    return shared.dropped;
}

class WorkerLookup : public ProxyLookup
{
public:
    explicit WorkerLookup(std::shared_ptr<Shared> shared) : shared(std::move(shared)) {}
    ~WorkerLookup() override
    {
        // Held by the thread only while it hands a result over.
        std::lock_guard<std::mutex> lock(shared->mutex);
        shared->dropped = true;
    }

private:
    std::shared_ptr<Shared> shared;
};

void lookUp(const std::shared_ptr<Shared>& shared)
{
    if (isDropped(*shared))
        return;
    const QList<QNetworkProxy> proxies = proxiesFor(shared->url);
    std::lock_guard<std::mutex> lock(shared->mutex);
    if (shared->dropped)
        return;
    // Posted while the receiver is certainly alive: its owner drops the
    // lookup, under this lock, before it goes, and a posted call dies with
    // its receiver.
    QMetaObject::invokeMethod(
        shared->receiver,
        [shared, proxies] {
            ProxyLookup::Found found;
            {
                std::lock_guard<std::mutex> lock(shared->mutex);
                if (shared->dropped)
                    return;
                found = shared->found;
            }
            found(proxies);
        },
        Qt::QueuedConnection);
}

// The next lookup whose owner still wants it; none: the thread is done.
std::shared_ptr<Shared> nextTurn()
{
    Turns& all = turns();
    std::lock_guard<std::mutex> lock(all.mutex);
    while (!all.waiting.empty()) {
        std::shared_ptr<Shared> next = std::move(all.waiting.front());
        all.waiting.pop_front();
        if (!isDropped(*next))
            return next;
    }
    all.threadRunning = false;
    return nullptr;
}

// Queues the lookup; starts the thread where none runs. Lookups dropped
// while they waited leave the queue here, so it holds only wanted ones.
void enqueue(const std::shared_ptr<Shared>& shared)
{
    Turns& all = turns();
    std::lock_guard<std::mutex> lock(all.mutex);
    all.waiting.erase(std::remove_if(all.waiting.begin(), all.waiting.end(),
                                     [](const std::shared_ptr<Shared>& waiting) { return isDropped(*waiting); }),
                      all.waiting.end());
    all.waiting.push_back(shared);
    if (all.threadRunning)
        return;
    if (!startLookupThread()) {
        all.waiting.pop_back();
        return;
    }
    all.threadRunning = true;
}

} // namespace

void takeLookupTurns()
{
    for (std::shared_ptr<Shared> shared = nextTurn(); shared; shared = nextTurn()) {
        try {
            lookUp(shared);
        } catch (...) {
        }
    }
}

std::unique_ptr<ProxyLookup> ProxyLookup::start(const QUrl& url, QObject* receiver, Found found)
{
    if (!proxyLookupOnThread() || !proxyLookupNeeded(url))
        return nullptr;
    auto shared = std::make_shared<Shared>();
    shared->receiver = receiver;
    shared->found = std::move(found);
    shared->url = url;
    auto lookup = std::make_unique<WorkerLookup>(shared);
    enqueue(shared);
    return lookup;
}

} // namespace lic
