#include "proxy_lookup.h"
#include "proxy_lookup_thread.h"

#include <QtGlobal>
#include <dlfcn.h>
#include <pthread.h>

namespace lic {

namespace {

// A thread's reference on the plug-in, given back by the C library's
// dlclose as the thread ends, after it has left the plug-in's code: the
// key's destructor runs once the thread function has returned.
struct ReleaseKey {
    pthread_key_t key;
    bool made;
    // dlclose's result goes unread, as a destructor's would: the calling
    // convention passes and returns it alike.
    ReleaseKey()
    {
        made = pthread_key_create(&key, reinterpret_cast<void (*)(void*)>(reinterpret_cast<void (*)()>(&dlclose))) == 0;
    }
    ~ReleaseKey()
    {
        if (made)
            pthread_key_delete(key);
    }
};

ReleaseKey& releaseKey()
{
    static ReleaseKey key;
    return key;
}

void* lookUpThread(void* library)
{
    if (library)
        pthread_setspecific(releaseKey().key, library);
    takeLookupTurns();
    return nullptr;
}

} // namespace

bool proxyLookupOnThread()
{
    // Debian's Qt 5 reads http_proxy, https_proxy and no_proxy inside get():
    // nothing there holds the main thread. Qt 6 asks libproxy, which may run
    // desktop settings or fetch a PAC file (for up to a minute) there.
    return QT_VERSION >= QT_VERSION_CHECK(6, 0, 0);
}

bool startLookupThread()
{
    ReleaseKey& key = releaseKey();
    if (!key.made)
        return false;
    // Taken here, before the thread exists, so that an unload right after
    // this call cannot come first. A function's address lies in the plug-in
    // itself; a program that links this code has no file to hold.
    Dl_info info;
    if (dladdr(reinterpret_cast<const void*>(&lookUpThread), &info) == 0 || !info.dli_fname)
        return false;
    void* library = dlopen(info.dli_fname, RTLD_LAZY | RTLD_NOLOAD);
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
    pthread_t thread;
    const bool started = pthread_create(&thread, &attributes, lookUpThread, library) == 0;
    pthread_attr_destroy(&attributes);
    if (!started && library)
        dlclose(library);
    return started;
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
