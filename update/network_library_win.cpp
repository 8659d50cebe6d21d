#include "network_library.h"

#include <QNetworkAccessManager>
#include <windows.h>

namespace lic {

void keepNetworkLibraryLoaded()
{
    // FreeLibrary of the plug-in would unload Qt5Network.dll with it when the
    // host does not link it, while Qt5Core still holds a post routine in it:
    // the host would then crash in its QCoreApplication destructor. Pinned, the
    // library stays until the process ends; the plug-in itself still unloads.
    HMODULE module = nullptr;
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_PIN | GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS,
                       reinterpret_cast<LPCWSTR>(&QNetworkAccessManager::staticMetaObject), &module);
}

} // namespace lic
