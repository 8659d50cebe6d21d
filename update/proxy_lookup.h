// Where the update request's proxy is looked up. On Windows the system's
// lookup (Internet Options, PAC scripts, WPAD over DHCP and DNS) may take
// seconds, and so may Qt 6's on Linux (libproxy: desktop settings, PAC
// files); Qt would make it inside QNetworkAccessManager::get(), on the
// host's main thread. There it runs on a short-lived thread of its own. With
// Qt 5 on Linux it is an environment read and stays in get().
#pragma once

#include <QList>
#include <QNetworkProxy>
#include <QUrl>
#include <functional>
#include <memory>

class QObject;

namespace lic {

class ProxyLookup
{
public:
    using Found = std::function<void(const QList<QNetworkProxy>&)>;

    // Looks up the proxies Qt would use for `url`: the host's application
    // proxy or proxy factory, else the system's. `found` then runs on the
    // thread of `receiver`, from its event loop, unless the lookup or the
    // receiver is gone first. Null where the lookup stays in get(), or
    // where Qt makes none. A lookup that cannot start never finds anything.
    static std::unique_ptr<ProxyLookup> start(const QUrl& url, QObject* receiver, Found found);

    // Drops the lookup at once: `found` never runs, and nothing waits for
    // the lookup to end.
    virtual ~ProxyLookup() = default;
};

// Whether Qt would look a proxy up for `url` at all: HTTP and HTTPS to a
// host that is not loopback (Qt never proxies localhost or a loopback
// address).
bool proxyLookupNeeded(const QUrl& url);

// Answers every query with the proxies found before, so that get() looks
// nothing up itself.
class FoundProxies : public QNetworkProxyFactory
{
public:
    explicit FoundProxies(QList<QNetworkProxy> proxies) : proxies(std::move(proxies)) {}
    QList<QNetworkProxy> queryProxy(const QNetworkProxyQuery&) override { return proxies; }

private:
    QList<QNetworkProxy> proxies;
};

} // namespace lic
