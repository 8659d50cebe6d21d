// Where the update request's proxy is looked up. On Windows the system's
// lookup (Internet Options, PAC scripts, WPAD over DHCP and DNS) may take
// seconds, and so may Qt 6's on Linux (libproxy: desktop settings, PAC
// files); Qt would make it inside QNetworkAccessManager::get(), on the
// host's main thread. There it runs on a thread of its own. With Qt 5 on
// Linux it is an environment read and stays in get().
#pragma once

#include <QByteArray>
#include <QList>
#include <QNetworkProxy>
#include <QUrl>
#include <functional>
#include <memory>
#include <utility>

class QObject;

namespace lic {

class ProxyLookup
{
public:
    using Found = std::function<void(const QList<QNetworkProxy>&)>;

    // Looks up the proxies for `url` (proxiesFor) apart from the caller.
    // `found` then runs on the thread of `receiver`, from its event loop,
    // unless the lookup or the receiver is gone first. Null where the lookup
    // stays in get(), or where Qt makes none. A lookup that cannot start
    // never finds anything. Never waits: the lookups of the whole process
    // take turns on one thread, so one asked for while another runs
    // starts when that one has ended (whatever its owner did meanwhile); its
    // check ends with the answer or at its deadline, whichever comes first.
    static std::unique_ptr<ProxyLookup> start(const QUrl& url, QObject* receiver, Found found);

    // Drops the lookup at once: `found` never runs, a lookup still waiting
    // for its turn is never made, and nothing waits for one that runs.
    virtual ~ProxyLookup() = default;
};

// Whether Qt would look a proxy up for `url` at all: HTTP and HTTPS to a
// host that is not loopback (Qt never proxies localhost or a loopback
// address).
bool proxyLookupNeeded(const QUrl& url);

// The proxies Qt would choose for `url`: the host's application proxy or
// proxy factory, else the system's. On Linux, where the system's (the
// environment) decides, the forms of no_proxy that Qt misses go direct too
// (noProxyNames). May take seconds on Windows.
QList<QNetworkProxy> proxiesFor(const QUrl& url);

// Whether the no_proxy list `names` sends `url` direct, in the forms other
// tools read as well as Qt's own: `*` alone for every host; a host name or
// address, alone or as a domain (with or without a leading `.` or `*.`,
// matching it and every name below it), in any letter case, a trailing dot
// of the entry ignored; either followed by `:port` for that port only
// (`[address]:port` for IPv6). Entries are separated by commas, spaces
// around them ignored.
bool noProxyNames(const QByteArray& names, const QUrl& url);

// The proxies of one request and its redirects, taken by its manager: for a
// URL looked up before (the same scheme, host and port), what was found
// then; for any other, what proxiesFor decides at once (loopback: none).
class FoundProxies : public QNetworkProxyFactory
{
public:
    void add(const QUrl& url, const QList<QNetworkProxy>& proxies);
    bool knows(const QUrl& url) const;
    QList<QNetworkProxy> queryProxy(const QNetworkProxyQuery& query) override;

private:
    QList<std::pair<QUrl, QList<QNetworkProxy>>> found;
};

} // namespace lic
