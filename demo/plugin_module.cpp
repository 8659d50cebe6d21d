/*
 * Loads the plug-in library and looks up each entry point by name. load() has to return true
 * before any of the function pointers is called.
 */
#include "plugin_module.h"

#include <dlfcn.h>

namespace demo {

template <typename F>
bool PluginModule::bind(F*& entryPoint, const char* name)
{
    entryPoint = reinterpret_cast<F*>(dlsym(handle, name));
    if (!entryPoint)
        lastError = QStringLiteral("the plug-in has no entry point %1").arg(QLatin1String(name));
    return entryPoint != nullptr;
}

bool PluginModule::load(const QString& path)
{
    // RTLD_NOW resolves the library's function references at once, so an unresolved one fails here
    // and not in the middle of a run.
    handle = dlopen(path.toLocal8Bit().constData(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        lastError = QString::fromLocal8Bit(dlerror());
        return false;
    }
    // && stops at the first missing name, so error() reports that one and the pointers after it
    // stay null.
    return bind(simStart, "simStart") && bind(simEnd, "simEnd") && bind(licPlugin_init, "licPlugin_init")
        && bind(licPlugin_setHld, "licPlugin_setHld") && bind(licPlugin_run, "licPlugin_run")
        && bind(licPlugin_getStringVal, "licPlugin_getStringVal")
        && bind(licPlugin_getBoolVal, "licPlugin_getBoolVal") && bind(licPlugin_getIntVal, "licPlugin_getIntVal")
        && bind(licPlugin_getAboutStr, "licPlugin_getAboutStr")
        && bind(licPlugin_getIntVal_str, "licPlugin_getIntVal_str")
        && bind(licPlugin_getBoolVal_str, "licPlugin_getBoolVal_str")
        && bind(licPlugin_getStringVal_int, "licPlugin_getStringVal_int")
        && bind(licPlugin_handleReadOpenFile, "licPlugin_handleReadOpenFile");
}

std::string PluginModule::takeText(char* block)
{
    // The copy is made before the block is freed, and null gives an empty string. The caller must
    // not use the block afterwards.
    std::string copy = block ? block : "";
    delete[] block;
    return copy;
}

} // namespace demo
