#include "proxy_lookup.h"

namespace lic {

// Qt reads http_proxy, https_proxy and no_proxy (or the host's own proxy
// settings) inside get(): nothing there can hold the main thread.
std::unique_ptr<ProxyLookup> ProxyLookup::start(const QUrl&, QObject*, Found)
{
    return nullptr;
}

} // namespace lic
