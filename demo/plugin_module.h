// The plug-in as the host holds it: loaded with the dynamic loader and bound
// by name to the exported functions, nothing else.
#pragma once

#include "quellvantor_lic.h"

#include <QString>
#include <string>

namespace demo {

namespace entry {
// Function types from the plug-in's C header; the addresses come from dlsym.
using SimStart = decltype(::simStart);
using SimEnd = decltype(::simEnd);
using Init = decltype(::licPlugin_init);
using SetHld = decltype(::licPlugin_setHld);
using Run = decltype(::licPlugin_run);
using GetStringVal = decltype(::licPlugin_getStringVal);
using GetBoolVal = decltype(::licPlugin_getBoolVal);
using GetIntVal = decltype(::licPlugin_getIntVal);
using GetAboutStr = decltype(::licPlugin_getAboutStr);
using GetIntValStr = decltype(::licPlugin_getIntVal_str);
using GetBoolValStr = decltype(::licPlugin_getBoolVal_str);
using GetStringValInt = decltype(::licPlugin_getStringVal_int);
using HandleReadOpenFile = decltype(::licPlugin_handleReadOpenFile);
} // namespace entry

class PluginModule
{
public:
    PluginModule() = default;
    PluginModule(const PluginModule&) = delete;
    PluginModule& operator=(const PluginModule&) = delete;
    // The host keeps the plug-in mapped until the process ends: its code
    // may still be named by Qt objects that are released late.
    ~PluginModule() = default;

    // False, with error() saying why, when the library or an entry point
    // is missing.
    bool load(const QString& path);
    const QString& error() const { return lastError; }

    entry::SimStart* simStart = nullptr;
    entry::SimEnd* simEnd = nullptr;
    entry::Init* licPlugin_init = nullptr;
    entry::SetHld* licPlugin_setHld = nullptr;
    entry::Run* licPlugin_run = nullptr;
    entry::GetStringVal* licPlugin_getStringVal = nullptr;
    entry::GetBoolVal* licPlugin_getBoolVal = nullptr;
    entry::GetIntVal* licPlugin_getIntVal = nullptr;
    entry::GetAboutStr* licPlugin_getAboutStr = nullptr;
    entry::GetIntValStr* licPlugin_getIntVal_str = nullptr;
    entry::GetBoolValStr* licPlugin_getBoolVal_str = nullptr;
    entry::GetStringValInt* licPlugin_getStringVal_int = nullptr;
    entry::HandleReadOpenFile* licPlugin_handleReadOpenFile = nullptr;

    // Copies a text the plug-in handed over and releases its block, as the
    // host must (array delete).
    static std::string takeText(char* block);

private:
    template <typename F>
    bool bind(F*& entryPoint, const char* name);

    void* handle = nullptr;
    QString lastError;
};

} // namespace demo
