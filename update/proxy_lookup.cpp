#include "proxy_lookup.h"

#include <QHostAddress>
#include <QString>
#include <algorithm>

namespace lic {

namespace {

// The one proxy a request to that origin gets: whatever the path, a PAC
// script or a bypass list decides by scheme, host and port.
bool sameOrigin(const QUrl& a, const QUrl& b)
{
    const auto port = [](const QUrl& url) {
        return url.port(url.scheme() == QLatin1String("https") ? 443 : 80);
    };
    return a.scheme() == b.scheme() && a.host() == b.host() && port(a) == port(b);
}

// A no_proxy entry's host and port (-1: any), as written.
struct NoProxyEntry {
    QString host;
    int port = -1;
};

NoProxyEntry noProxyEntry(const QString& entry)
{
    const auto withPort = [](const QString& host, const QString& port) {
        bool number = false;
        const int value = port.toInt(&number);
        return number && value > 0 && value <= 65535 ? NoProxyEntry{host, value} : NoProxyEntry{QString(), 0};
    };
    if (entry.startsWith(QLatin1Char('['))) {
        const int close = entry.indexOf(QLatin1Char(']'));
        if (close < 0)
            return {entry, -1};
        const QString rest = entry.mid(close + 1);
        if (rest.isEmpty())
            return {entry.mid(1, close - 1), -1};
        return rest.startsWith(QLatin1Char(':')) ? withPort(entry.mid(1, close - 1), rest.mid(1))
                                                 : NoProxyEntry{QString(), 0};
    }
    // More than one colon: an IPv6 address without a port.
    if (entry.count(QLatin1Char(':')) != 1)
        return {entry, -1};
    const int colon = entry.indexOf(QLatin1Char(':'));
    return withPort(entry.left(colon), entry.mid(colon + 1));
}

// Qt's own rule, without regard to case: the name itself or any name
// below it, a leading "*" or "." aside, a trailing dot of the pattern
// ignored where the host has none.
bool hostMatches(QString pattern, QString host)
{
    if (pattern.startsWith(QLatin1Char('*')))
        pattern.remove(0, 1);
    if (pattern.endsWith(QLatin1Char('.')) && !host.endsWith(QLatin1Char('.')))
        pattern.chop(1);
    if (!pattern.startsWith(QLatin1Char('.')))
        pattern.prepend(QLatin1Char('.'));
    if (!host.startsWith(QLatin1Char('.')))
        host.prepend(QLatin1Char('.'));
    return host.endsWith(pattern, Qt::CaseInsensitive);
}

} // namespace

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

bool noProxyNames(const QByteArray& names, const QUrl& url)
{
    const int port = url.port(url.scheme() == QLatin1String("https") ? 443 : 80);
    const QList<QByteArray> entries = names.split(',');
    return std::any_of(entries.begin(), entries.end(), [&](const QByteArray& raw) {
        const QString text = QString::fromLatin1(raw.trimmed());
        if (text == QLatin1String("*"))
            return true;
        const NoProxyEntry entry = noProxyEntry(text);
        return !entry.host.isEmpty() && (entry.port < 0 || entry.port == port) && hostMatches(entry.host, url.host());
    });
}

void FoundProxies::add(const QUrl& url, const QList<QNetworkProxy>& proxies)
{
    found.append({url, proxies});
}

bool FoundProxies::knows(const QUrl& url) const
{
    return std::any_of(found.begin(), found.end(), [&url](const auto& entry) { return sameOrigin(entry.first, url); });
}

QList<QNetworkProxy> FoundProxies::queryProxy(const QNetworkProxyQuery& query)
{
    const QUrl url = query.url();
    for (const auto& entry : found) {
        if (sameOrigin(entry.first, url))
            return entry.second;
    }
    // As Qt answers loopback, without its proxy lock, which a lookup thread
    // may hold for seconds.
    if (!proxyLookupNeeded(url))
        return {QNetworkProxy(QNetworkProxy::NoProxy)};
    return proxiesFor(url);
}

} // namespace lic
