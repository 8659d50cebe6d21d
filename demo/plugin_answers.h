// Every answer the host takes from the plug-in while it builds its user
// interface, asked once through the exported queries.
#pragma once

#include "plugin_module.h"

#include <string>
#include <vector>

namespace demo {

struct FileKindAnswer {
    std::string name;
    int kind = 0;           // licPlugin_getIntVal_str(0, name)
    bool modelFile = false; // licPlugin_getBoolVal_str(0, name)
    int readAnswer = 0;     // licPlugin_handleReadOpenFile(kind, ...)
};

struct PluginAnswers {
    int variant = 0; // licPlugin_getIntVal(2)
    std::string splashImage, productName, icon;
    std::string helpEntry, aboutEntry, creditsEntry;
    std::string crashTitle, crashQuestion;
    std::string sceneFolder, modelFolder, otherFolder, defaultScene;
    std::string aboutTitle, aboutText;
    std::vector<std::string> sceneEndings, modelEndings; // positions 0 to endingPositions - 1
    std::vector<FileKindAnswer> fileKinds;
    std::vector<bool> flags;  // licPlugin_getBoolVal(0 .. flagCount - 1)
    std::vector<int> numbers; // licPlugin_getIntVal(0 .. numberCount - 1)
};

constexpr int endingPositions = 3;
constexpr int flagCount = 18;
constexpr int numberCount = 4;
constexpr int pendingUpdateMessageId = 9;

// The sample names whose kinds the demo shows.
const std::vector<std::string>& sampleFileNames();

PluginAnswers askPlugin(const PluginModule& plugin);

} // namespace demo
