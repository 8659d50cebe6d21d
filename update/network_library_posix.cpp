#include "network_library.h"

#include <QNetworkProxy>
#include <dlfcn.h>

namespace lic {

void keepNetworkLibraryLoaded()
{
    // Qt's bearer plug-ins would hold the network library only where Qt finds
    // them; a host that ships its own Qt with a plug-in folder of its own (a
    // qt.conf) has none. Then the plug-in's dlclose would unmap the library
    // while Qt Core still holds its post routines, and the host would crash in
    // its QCoreApplication destructor. One more reference, taken on the copy
    // already mapped and marked never to be unloaded, keeps it until the
    // process ends; the plug-in itself still unloads. A function's address
    // always lies in the library itself (data may be copied into a program).
    static bool kept = false;
    if (kept)
        return;
    Dl_info info;
    if (dladdr(reinterpret_cast<const void*>(&QNetworkProxy::applicationProxy), &info) == 0 || !info.dli_fname)
        return;
    kept = dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE) != nullptr;
}

} // namespace lic
