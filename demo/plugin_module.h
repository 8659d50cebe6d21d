// The plug-in as the host holds it: loaded with the dynamic loader and bound
// by name to the exported functions, nothing else.
#pragma once

#include <QString>
#include <string>

namespace demo {

namespace entry {
using SimStart = unsigned char(void*, int);
using SimEnd = void();
using Init = bool(unsigned char, int, int, int, const char*, const char*, const char*, const char*, const char*,
                  const char*);
using SetHld = void(void*);
using Run = void(int);
using GetStringVal = char*(int);
using GetBoolVal = bool(int);
using GetIntVal = int(int);
using GetAboutStr = char*(char**);
using GetIntValStr = int(int, const char*);
using GetBoolValStr = bool(int, const char*);
using GetStringValInt = char*(int, int);
using HandleReadOpenFile = int(int, char*);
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
