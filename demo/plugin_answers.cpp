/*
 * Runs the plug-in's queries one after another and gathers the results in one PluginAnswers value.
 * Texts pass through takeText(), so the struct owns its copies and no plug-in memory is left to
 * release. The module must have loaded successfully, because its entry points are called without a
 * null test.
 */
#include "plugin_answers.h"

namespace demo {

const std::vector<std::string>& sampleFileNames()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid.
    static const std::vector<std::string> names = {
        "warehouse.ttt",       "gripper.ttm",  "arm.ttmt",  "cell.ttb",  "mesh.bin",
        "lab.simscene.xml",    "arm.simmodel.xml", "ROBOT.TTT", "notes.txt",
    };
    return names;
}

PluginAnswers askPlugin(const PluginModule& plugin)
{
    auto text = [&plugin](int id) { return PluginModule::takeText(plugin.licPlugin_getStringVal(id)); };
    PluginAnswers a;
    a.variant = plugin.licPlugin_getIntVal(2);
    a.splashImage = text(1);
    a.productName = text(2);
    a.icon = text(4);
    a.helpEntry = text(5);
    a.aboutEntry = text(6);
    a.creditsEntry = text(7);
    a.crashTitle = text(11);
    a.crashQuestion = text(12);
    a.sceneFolder = text(13);
    a.modelFolder = text(14);
    a.otherFolder = text(15);
    a.defaultScene = text(16);

    char* title = nullptr;
    // The call returns the text and hands back the title through the pointer; each is a block of
    // its own and is released separately. If title stays null, aboutTitle becomes empty.
    a.aboutText = PluginModule::takeText(plugin.licPlugin_getAboutStr(&title));
    a.aboutTitle = PluginModule::takeText(title);

    for (int position = 0; position < endingPositions; ++position) {
        a.sceneEndings.push_back(PluginModule::takeText(plugin.licPlugin_getStringVal_int(1, position)));
        a.modelEndings.push_back(PluginModule::takeText(plugin.licPlugin_getStringVal_int(2, position)));
    }
    for (const std::string& name : sampleFileNames()) {
        FileKindAnswer answer;
        answer.name = name;
        // The kind is asked first because it is passed back to the plug-in in the read call below.
        answer.kind = plugin.licPlugin_getIntVal_str(0, name.c_str());
        answer.modelFile = plugin.licPlugin_getBoolVal_str(0, name.c_str());
        // The host hands over the bytes it read; the plug-in only looks at the kind.
        char fileStart[] = "demo";
        answer.readAnswer = plugin.licPlugin_handleReadOpenFile(answer.kind, fileStart);
        a.fileKinds.push_back(answer);
    }
    // Pushed in id order, so the index in the vector is the id.
    for (int id = 0; id < flagCount; ++id)
        a.flags.push_back(plugin.licPlugin_getBoolVal(id));
    for (int id = 0; id < numberCount; ++id)
        a.numbers.push_back(plugin.licPlugin_getIntVal(id));
    return a;
}

} // namespace demo
