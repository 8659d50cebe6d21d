#include "proxy_lookup.h"

#include <QtGlobal>

namespace lic {

// Qt reads http_proxy, https_proxy and no_proxy (or the host's own proxy
// settings) inside get(): nothing there can hold the main thread.
std::unique_ptr<ProxyLookup> ProxyLookup::start(const QUrl&, QObject*, Found)
{
    return nullptr;
}

// Only where Qt reads the environment itself: a host's application proxy or
// proxy factory decides as it likes, no_proxy or not.
QList<QNetworkProxy> proxiesFor(const QUrl& url)
{
    if (QNetworkProxyFactory::usesSystemConfiguration() && noProxyNames(qgetenv("no_proxy"), url))
        return {QNetworkProxy(QNetworkProxy::NoProxy)};
    return QNetworkProxyFactory::proxyForQuery(QNetworkProxyQuery(url));
}

} // namespace lic
