// The built plug-in as the identity tests need it: loaded fresh when a test
// depends on the state before any init, and initialised the way a host does
// it, with the line every init prints kept out of the test log.
#pragma once

#include "plugin_library.h"
#include "stdout_capture.h"

#include <QByteArray>
#include <memory>
#include <string>

struct HostTextsForInit {
    QByteArray version = "4.0.0";
    QByteArray revision = "(rev. 5)";
    QByteArray serializationVersion = "22";
    QByteArray qtSuffix = "64-bit";
    QByteArray buildDate = "Dec 22 2026";
    QByteArray qtVersion = "5.15.8";
};

class IdentityPlugin
{
public:
    // Unloads the earlier copy and loads the library anew. False, with
    // problem() telling why, when it cannot promise a fresh state.
    bool loadFresh()
    {
        library.reset();
        if (PluginLibrary::isMapped()) {
            why = "the plug-in is still mapped after unloading, so its state would not be fresh";
            return false;
        }
        library = std::make_unique<PluginLibrary>();
        if (!library->load()) {
            why = library->error();
            library.reset();
            return false;
        }
        return true;
    }

    bool isLoaded() const { return library != nullptr; }
    const char* problem() const { return why.c_str(); }
    PluginLibrary& operator*() { return *library; }
    PluginLibrary* operator->() { return library.get(); }

    bool init(int selector, unsigned char xmlFiles = 0, int hostVersion = 40000,
              const HostTextsForInit& texts = HostTextsForInit())
    {
        StdoutCapture quiet;
        return library->licPlugin_init(xmlFiles, selector, hostVersion, 5, texts.version.constData(),
                                       texts.revision.constData(), texts.serializationVersion.constData(),
                                       texts.qtSuffix.constData(), texts.buildDate.constData(),
                                       texts.qtVersion.constData());
    }

    void unload() { library.reset(); }

private:
    std::unique_ptr<PluginLibrary> library;
    std::string why;
};

// The variants a host can announce: selector 1 is the standard edition,
// every other selector the custom compilation.
constexpr int standardSelector = 1;
constexpr int customSelector = 0;
