#include "proxy_lookup.h"
#include "proxy_lookup_thread.h"

#include <QNetworkProxy>
#include <windows.h>

namespace lic {

namespace {

// The plug-in may be unloaded while a lookup runs: the reference taken for
// this thread keeps its code mapped until the thread is out of it, and the
// last step gives the reference back without returning into it.
DWORD WINAPI lookUpThread(void* parameter)
{
    const HMODULE module = static_cast<HMODULE>(parameter);
    takeLookupTurns();
    FreeLibraryAndExitThread(module, 0);
}

} // namespace

bool proxyLookupOnThread()
{
    return true;
}

bool startLookupThread()
{
    // Taken here, before the thread exists, so that an unload right after
    // this call cannot come first.
    HMODULE module = nullptr;
    if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS, reinterpret_cast<LPCWSTR>(&lookUpThread),
                            &module))
        return false;
    HANDLE thread = CreateThread(nullptr, 0, lookUpThread, module, 0, nullptr);
    if (!thread) {
        FreeLibrary(module);
        return false;
    }
    CloseHandle(thread);
    return true;
}

// Qt's system lookup on Windows reads Internet Options, not the environment.
QList<QNetworkProxy> proxiesFor(const QUrl& url)
{
    return QNetworkProxyFactory::proxyForQuery(QNetworkProxyQuery(url));
}

} // namespace lic
