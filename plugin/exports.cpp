// Every exported function of the plug-in: each translates the C types and
// calls the C++ behind it; no exception leaves.
#include "identity.h"
#include "plugin.h"
#include "quellvantor_lic.h"
#include "update_checker.h"

#include <new>

namespace {

// Result is named or deduced from onFailure, and the body's answer is converted to it. The catch
// must stay complete: with noexcept, an exception that got past it would end the process.
template <typename Result, typename Body>
Result guarded(Result onFailure, Body body) noexcept
{
    try {
        return body();
    } catch (...) {
        return onFailure;
    }
}

template <typename Body>
void guarded(Body body) noexcept
{
    try {
        body();
    } catch (...) {
    }
}

// A text answer must never be null: when even the copy fails there is
// nothing better to hand back than an empty block, and that may fail too.
template <typename Body>
char* textAnswer(Body body) noexcept
{
    // What body returns lives until the end of this full expression, so even a temporary string is
    // still there while its bytes are copied.
    try {
        return lic::newTextBlock(body());
    } catch (...) {
        // The empty braces zero the single byte, which makes the block an empty string.
        return new (std::nothrow) char[1]{};
    }
}

} // namespace

LIC_EXPORT unsigned char simStart(void*, int)
{
    // An exception in start gives 0, the same answer as a start that returned false.
    return guarded<unsigned char>(0, [] { return lic::start() ? 1 : 0; });
}

LIC_EXPORT void simEnd()
{
    guarded([] { lic::end(); });
}

LIC_EXPORT void* simMessage(int, int*, void*, int*)
{
    return nullptr;
}

LIC_EXPORT bool licPlugin_init(unsigned char xmlFilesEnabled, int variant, int hostVersion, int hostRevision,
                               const char* versionText, const char* revisionText,
                               const char* serializationVersionText, const char* qtSuffixText,
                               const char* buildDateText, const char* qtVersionText)
{
    // A failure inside init is swallowed, and the answer below is true either way.
    guarded([&] {
        lic::init(xmlFilesEnabled, variant, hostVersion, hostRevision,
                  {versionText, revisionText, serializationVersionText, qtSuffixText, buildDateText,
                   qtVersionText});
    });
    return true;
}

LIC_EXPORT void licPlugin_setHld(void* mainWindow)
{
    guarded([mainWindow] { lic::setMainWindow(mainWindow); });
}

LIC_EXPORT void licPlugin_run(int phase)
{
    guarded([phase] { lic::run(phase); });
}

LIC_EXPORT char* licPlugin_getStringVal(int id)
{
    if (id == lic::pendingUpdateMessageId) {
        return textAnswer([] { return lic::takeUpdateMessage(lic::pluginState()); });
    }
    return textAnswer([id] { return lic::stringValue(lic::pluginState().variant, id); });
}

LIC_EXPORT bool licPlugin_getBoolVal(int id)
{
    return lic::boolValue(lic::pluginState().variant, id);
}

LIC_EXPORT int licPlugin_getIntVal(int id)
{
    return lic::intValue(lic::pluginState().variant, id);
}

LIC_EXPORT char* licPlugin_getAboutStr(char** title)
{
    const lic::PluginState& s = lic::pluginState();
    if (title)
        *title = textAnswer([&] { return lic::aboutTitle(s.variant); });
    try {
        return lic::newAboutText(s);
    } catch (...) {
        return textAnswer([] { return std::string_view(); });
    }
}

LIC_EXPORT int licPlugin_getIntVal_str(int mode, const char* text)
{
    const lic::PluginState& s = lic::pluginState();
    return lic::intValueForText(s.variant, s.xmlFilesEnabled != 0, mode, text);
}

LIC_EXPORT bool licPlugin_getBoolVal_str(int mode, const char* text)
{
    return lic::boolValueForText(mode, text);
}

LIC_EXPORT char* licPlugin_getStringVal_int(int mode, int position)
{
    const lic::PluginState& s = lic::pluginState();
    return textAnswer([&] { return lic::fileEnding(s.variant, s.xmlFilesEnabled != 0, mode, position); });
}

LIC_EXPORT int licPlugin_handleReadOpenFile(int kind, char*)
{
    return lic::readOpenFileAnswer(lic::pluginState().variant, kind);
}
