/*
 * Decides from the URL's text alone, without resolving any name, whether a proxy lookup is needed.
 */
#include "proxy_lookup.h"

#include <QHostAddress>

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

} // namespace lic
