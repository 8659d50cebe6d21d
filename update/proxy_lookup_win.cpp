#include "proxy_lookup.h"

#include <QMetaObject>
#include <QObject>
#include <mutex>
#include <utility>
#include <windows.h>

namespace lic {

namespace {

// What the thread and the lookup's owner share; either may let go last.
struct Shared {
    std::mutex mutex;
    bool dropped = false; // the owner let go: nothing may reach the receiver
    QObject* receiver;
    ProxyLookup::Found found;
    QNetworkProxyQuery query;
};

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

struct Job {
    std::shared_ptr<Shared> shared;
    HMODULE module;
};

void lookUp(Job* job)
{
    const std::unique_ptr<Job> owned(job);
    std::shared_ptr<Shared> shared = owned->shared;
    const QList<QNetworkProxy> proxies = QNetworkProxyFactory::proxyForQuery(shared->query);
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

// The plug-in may be unloaded while the lookup runs: the reference taken
// for this thread keeps its code mapped until the thread is out of it, and
// the last step gives the reference back without returning into it.
DWORD WINAPI lookUpThread(void* parameter)
{
    Job* job = static_cast<Job*>(parameter);
    const HMODULE module = job->module;
    try {
        lookUp(job);
    } catch (...) {
    }
    FreeLibraryAndExitThread(module, 0);
}

} // namespace

std::unique_ptr<ProxyLookup> ProxyLookup::start(const QUrl& url, QObject* receiver, Found found)
{
    if (!proxyLookupNeeded(url))
        return nullptr;
    auto shared = std::make_shared<Shared>();
    shared->receiver = receiver;
    shared->found = std::move(found);
    shared->query = QNetworkProxyQuery(url);
    auto lookup = std::make_unique<WorkerLookup>(shared);
    // Taken here, before the thread exists, so that an unload right after
    // this call cannot come first.
    HMODULE module = nullptr;
    if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS, reinterpret_cast<LPCWSTR>(&lookUpThread),
                            &module))
        return lookup;
    auto job = std::make_unique<Job>(Job{shared, module});
    HANDLE thread = CreateThread(nullptr, 0, lookUpThread, job.get(), 0, nullptr);
    if (!thread) {
        FreeLibrary(module);
        return lookup;
    }
    job.release();
    CloseHandle(thread);
    return lookup;
}

} // namespace lic
