// A host as its developer writes one from a release package: a Qt program
// that loads the installed plug-in by path, finds the entry points by name
// with the header's types, makes the start-up calls in the host's order,
// takes a few answers, releases each text block with delete[] and shuts the
// plug-in down. It runs no update check (phase 6), which would ask the
// maker's server. Run it in a folder that holds the stand-in quellvantor.dll.
//
//   release_host [plug-in path]    (default: the package's, from find_package;
//                                   on Windows quellvantorLic.dll beside it)
//
// Prints a "name: value" line per answer after the plug-in's own output;
// exit status 0 when the plug-in started and answered.
#include "plugin_loader.h"
#include "quellvantor_lic.h"

#include <QCoreApplication>

#include <cstdio>
#include <string>

// The headers this host is built with: any 1.x plug-in serves it.
static_assert(LIC_VERSION_MAJOR == 1, "this host is written for version 1 of the plug-in's interface");

namespace {

template <typename Function>
bool bind(void* plugin, const char* name, Function& function)
{
    function = reinterpret_cast<Function>(findEntry(plugin, name));
    if (!function)
        std::fprintf(stderr, "release host: the plug-in has no %s\n", name);
    return function != nullptr;
}

std::string take(char* block)
{
    std::string text = block ? block : "<null>";
    delete[] block;
    return text;
}

} // namespace

int main(int argc, char** argv)
{
    // The plug-in's checker lives on the application's event loop: the
    // application object comes before phase 4.
    QCoreApplication application(argc, argv);
    const char* path = argc > 1 ? argv[1] : PLUGIN_PATH;
    void* plugin = openPlugin(path);
    if (!plugin) {
        std::fprintf(stderr, "release host: cannot load %s: %s\n", path, loaderError().c_str());
        return 1;
    }
    decltype(&simStart) start = nullptr;
    decltype(&simEnd) end = nullptr;
    decltype(&licPlugin_init) init = nullptr;
    decltype(&licPlugin_run) run = nullptr;
    decltype(&licPlugin_getStringVal) getStringVal = nullptr;
    decltype(&licPlugin_getIntVal_str) getIntValStr = nullptr;
    decltype(&licPlugin_getAboutStr) getAboutStr = nullptr;
    if (!(bind(plugin, "simStart", start) && bind(plugin, "simEnd", end) && bind(plugin, "licPlugin_init", init)
          && bind(plugin, "licPlugin_run", run)
          && bind(plugin, "licPlugin_getStringVal", getStringVal)
          && bind(plugin, "licPlugin_getIntVal_str", getIntValStr)
          && bind(plugin, "licPlugin_getAboutStr", getAboutStr)))
        return 1;

    const int started = start(nullptr, 0);
    if (started != 1) {
        std::fprintf(stderr, "release host: simStart refused (%d)\n", started);
        return 1;
    }
    const bool initialised = init(0, 1, 40000, 0, "4.0.0", "(rev. 0)", "22", "64-bit", "Dec 23 2026", "5.15.8");
    run(4);
    std::fflush(stdout);

    const std::string product = take(getStringVal(2));
    const int sceneKind = getIntValStr(0, "robot.ttt");
    char* titleBlock = nullptr;
    const std::string about = take(getAboutStr(&titleBlock));
    const std::string title = take(titleBlock);
    run(5);
    end();
    closePlugin(plugin);

    std::printf("header version: %s\n", LIC_VERSION_STRING);
    std::printf("simStart: %d\n", started);
    std::printf("licPlugin_init: %d\n", initialised ? 1 : 0);
    std::printf("product name: %s\n", product.c_str());
    std::printf("kind of robot.ttt: %d\n", sceneKind);
    std::printf("about title: %s\n", title.c_str());
    std::printf("about names the server: %s\n",
                about.find(WEBSITE_ADDRESS) != std::string::npos ? WEBSITE_ADDRESS : "no");
    return 0;
}
