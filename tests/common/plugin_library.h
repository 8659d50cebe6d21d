// The built plug-in, loaded through the real dynamic loader the way the host
// loads it, with its entry points typed from the plug-in's C header (never
// linked: every address comes from the loader). Unloading gives the next load a
// fresh plug-in state.
#pragma once

#include "loaded_library.h"
#include "quellvantor_lic.h"

#include <string>

#ifndef LIC_PLUGIN_PATH
#error "LIC_PLUGIN_PATH names the built plug-in"
#endif

class PluginLibrary
{
public:
    using SimStart = decltype(&::simStart);
    using SimEnd = decltype(&::simEnd);
    using SimMessage = decltype(&::simMessage);
    using Init = decltype(&::licPlugin_init);
    using SetHld = decltype(&::licPlugin_setHld);
    using Run = decltype(&::licPlugin_run);
    using GetStringVal = decltype(&::licPlugin_getStringVal);
    using GetBoolVal = decltype(&::licPlugin_getBoolVal);
    using GetIntVal = decltype(&::licPlugin_getIntVal);
    using GetAboutStr = decltype(&::licPlugin_getAboutStr);
    using GetIntValStr = decltype(&::licPlugin_getIntVal_str);
    using GetBoolValStr = decltype(&::licPlugin_getBoolVal_str);
    using GetStringValInt = decltype(&::licPlugin_getStringVal_int);
    using HandleReadOpenFile = decltype(&::licPlugin_handleReadOpenFile);

    SimStart simStart = nullptr;
    SimEnd simEnd = nullptr;
    SimMessage simMessage = nullptr;
    Init licPlugin_init = nullptr;
    SetHld licPlugin_setHld = nullptr;
    Run licPlugin_run = nullptr;
    GetStringVal licPlugin_getStringVal = nullptr;
    GetBoolVal licPlugin_getBoolVal = nullptr;
    GetIntVal licPlugin_getIntVal = nullptr;
    GetAboutStr licPlugin_getAboutStr = nullptr;
    GetIntValStr licPlugin_getIntVal_str = nullptr;
    GetBoolValStr licPlugin_getBoolVal_str = nullptr;
    GetStringValInt licPlugin_getStringVal_int = nullptr;
    HandleReadOpenFile licPlugin_handleReadOpenFile = nullptr;

    PluginLibrary() = default;
    // A plug-in of another build than LIC_PLUGIN_PATH's.
    explicit PluginLibrary(const char* otherPath) : libraryPath(otherPath) {}
    PluginLibrary(const PluginLibrary&) = delete;
    PluginLibrary& operator=(const PluginLibrary&) = delete;

    const char* path() const { return libraryPath; }

    // Loads the plug-in; false (with error() telling why) when it or one of
    // its entry points is missing.
    bool load()
    {
        handle = testlib::openLibrary(libraryPath);
        if (!handle) {
            lastError = testlib::loaderError();
            return false;
        }
        return bind(simStart, "simStart") && bind(simEnd, "simEnd") && bind(simMessage, "simMessage")
            && bind(licPlugin_init, "licPlugin_init") && bind(licPlugin_setHld, "licPlugin_setHld")
            && bind(licPlugin_run, "licPlugin_run") && bind(licPlugin_getStringVal, "licPlugin_getStringVal")
            && bind(licPlugin_getBoolVal, "licPlugin_getBoolVal") && bind(licPlugin_getIntVal, "licPlugin_getIntVal")
            && bind(licPlugin_getAboutStr, "licPlugin_getAboutStr")
            && bind(licPlugin_getIntVal_str, "licPlugin_getIntVal_str")
            && bind(licPlugin_getBoolVal_str, "licPlugin_getBoolVal_str")
            && bind(licPlugin_getStringVal_int, "licPlugin_getStringVal_int")
            && bind(licPlugin_handleReadOpenFile, "licPlugin_handleReadOpenFile");
    }

    void unload()
    {
        testlib::closeLibrary(handle);
        handle = nullptr;
    }

    // True while the plug-in is mapped into the process.
    static bool isMapped(const char* path = LIC_PLUGIN_PATH) { return testlib::isLoaded(path); }

    // The init call a standard host makes, with its texts.
    bool initStandard(int variant = 1, int version = 40000, int revision = 5, unsigned char xml = 0)
    {
        return licPlugin_init(xml, variant, version, revision, "4.0.0", "(rev. 5)", "22", "64-bit",
                              "Dec 22 2026", "5.15.8");
    }

    // Takes a text answer and releases its block.
    static std::string text(char* block)
    {
        std::string copy = block ? block : "<null>";
        delete[] block;
        return copy;
    }

    const std::string& error() const { return lastError; }
    ~PluginLibrary() { unload(); }

private:
    template <typename F>
    bool bind(F& entry, const char* name)
    {
        entry = reinterpret_cast<F>(testlib::findSymbol(handle, name));
        if (!entry)
            lastError = std::string("missing entry point ") + name;
        return entry != nullptr;
    }

    const char* libraryPath = LIC_PLUGIN_PATH;
    void* handle = nullptr;
    std::string lastError;
};
