#include "proxy_lookup.h"
#include "proxy_lookup_thread.h"

#include <QHostAddress>
#include <QMetaObject>
#include <QObject>
#include <mutex>
#include <utility>

namespace lic {

bool proxyLookupNeeded(const QUrl& url)
{
    const QString scheme = url.scheme();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        return false;
    const QString host = url.host();
    if (host == QLatin1String("localhost") || host.startsWith(QLatin1String("localhost.")))
        return false;
    QHostAddress address;
    return !(address.setAddress(host) && address.isLoopback());
}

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

void lookUp(const std::shared_ptr<Shared>& shared)
{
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

} // namespace

std::unique_ptr<ProxyLookup> ProxyLookup::start(const QUrl& url, QObject* receiver, Found found)
{
    if (!proxyLookupOnThread() || !proxyLookupNeeded(url))
        return nullptr;
    auto shared = std::make_shared<Shared>();
    shared->receiver = receiver;
    shared->found = std::move(found);
    shared->query = QNetworkProxyQuery(url);
    auto lookup = std::make_unique<WorkerLookup>(shared);
    startLookupThread([shared] { lookUp(shared); });
    return lookup;
}

} // namespace lic
