#include "plugin.h"

#include "console.h"
#include "identity.h"
#include "host_api.h"
#include "host_library.h"
#include "update_checker.h"
#include "working_directory.h"

#include <cstdio>
#include <memory>
#include <string>

namespace lic {

namespace {

constexpr std::size_t workingDirectoryBufferSize = 1024;
constexpr int hostVersionParameter = 1;
constexpr int mainWindowSelector = 1;

AboutTexts aboutTexts(const PluginState& state)
{
    return {state.versionText, state.revisionText, state.serializationVersionText,
            state.qtSuffixText,  state.buildDateText, state.qtVersionText};
}

void refuseStart(PluginState& state, const char* message)
{
    std::fputs(message, stdout);
    unloadHostLibrary(state.hostLibrary);
    state.hostLibrary = nullptr;
}

std::string textOrEmpty(const char* text)
{
    return text ? std::string(text) : std::string();
}

// The checker goes first, while the run's record it writes into is still
// the state's, and the host library with the state's reference on it.
void beginAfresh(PluginState& state)
{
    state.updateChecker.reset();
    unloadHostLibrary(state.hostLibrary);
    state = PluginState();
}

// The state a host's call stores into. After simEnd the next course begins
// from the initial state: on Windows a plug-in unloaded while a thread of
// its own still held it stays mapped, and the host's next load would find
// the earlier run's edition, texts and record.
PluginState& stateToStore()
{
    PluginState& state = pluginState();
    if (state.course == Course::ended)
        beginAfresh(state);
    return state;
}

} // namespace

bool start()
{
    PluginState& state = pluginState();
    // Whatever an earlier start of this load left (one not ended by simEnd
    // too, whose library reference would otherwise be kept for ever) is
    // dropped; what the host stored after an ended run stays.
    if (state.course != Course::fresh)
        beginAfresh(state);
    state.course = Course::started;
    char directory[workingDirectoryBufferSize];
    if (readWorkingDirectory(directory, sizeof directory)) {
        const std::string path = std::string(directory) + "/quellvantor.dll";
        state.hostLibrary = loadHostLibrary(path.c_str());
    }
    if (!state.hostLibrary) {
        std::fputs("Error, could not find or correctly load the Quellvantor library. Cannot start 'Lic' plugin.\n",
                   stdout);
        return false;
    }
    if (!bindHostApi(state.hostLibrary)) {
        refuseStart(state, "Error, could not find all required functions in the Quellvantor library. "
                           "Cannot start 'Lic' plugin.\n");
        return false;
    }
    int version = 0; // a host that does not answer counts as too old
    hostApi().simGetIntegerParameter(hostVersionParameter, &version);
    if (version < lowestHostVersion) {
        refuseStart(state, "Sorry, your Quellvantor copy is somewhat old, Quellvantor 3.6.3 or higher is "
                           "required. Cannot start 'Lic' plugin.\n");
        return false;
    }
    state.mainWindow = hostApi().simGetMainWindow(mainWindowSelector);
    return true;
}

void end()
{
    PluginState& state = pluginState();
    // The host may unload us after this: a live timer or reply would then
    // call into code that is gone.
    state.updateChecker.reset();
    state.checkRecord.reset();
    unloadHostLibrary(state.hostLibrary);
    state.hostLibrary = nullptr;
    if (state.course == Course::started)
        state.course = Course::ended;
}

void init(unsigned char xmlFilesEnabled, int variantSelector, int hostVersion, int hostRevision,
          const HostTexts& texts)
{
    PluginState& state = stateToStore();
    state.xmlFilesEnabled = xmlFilesEnabled;
    state.variant = variantSelector == standardEdition ? standardEdition : customCompilation;
    // A checker lives only under the standard edition: one left behind would
    // hand that edition's notification to another and could never be ended
    // by phase 5, which does nothing for the other editions.
    if (state.variant != standardEdition)
        state.updateChecker.reset();
    consolePrint("lic: %i\n", 1);
    state.hostVersion = hostVersion;
    state.hostRevision = hostRevision;
    state.versionText = textOrEmpty(texts.version);
    state.revisionText = textOrEmpty(texts.revision);
    if (state.hostVersion != expectedHostVersion) {
        consolePrint("Error: mismatch with zedEduZad plugin.\n");
        state.hostVersion = 0;
        state.versionText = "0.0.0";
    }
    state.serializationVersionText = textOrEmpty(texts.serializationVersion);
    state.qtSuffixText = textOrEmpty(texts.qtSuffix);
    state.buildDateText = textOrEmpty(texts.buildDate);
    state.qtVersionText = textOrEmpty(texts.qtVersion);
    state.aboutText.clear();
    const std::unique_ptr<char[]> about(newAboutTextBlock(state.variant, aboutTexts(state)));
    state.aboutText.assign(about.get());
}

char* newAboutText(const PluginState& state)
{
    if (!state.aboutText.empty())
        return newTextBlock(state.aboutText);
    return newAboutTextBlock(state.variant, aboutTexts(state));
}

void setMainWindow(void* handle)
{
    stateToStore().mainWindow = handle;
}

void run(int phase)
{
    PluginState& state = stateToStore();
    if (state.variant != standardEdition)
        return;
    switch (phase) {
    case 4:
        createUpdateChecker(state);
        break;
    case 5:
        state.updateChecker.reset();
        break;
    case 6:
        checkForUpdate(state);
        break;
    default:
        break;
    }
}

} // namespace lic
