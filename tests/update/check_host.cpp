// A host that makes one update check through a plug-in given by path, as
// the release check needs it: in a working directory holding the stand-in
// quellvantor.dll, simStart, init, phases 4 and 6, its event loop until the
// outcome comes (10 s at most), phase 5, simEnd, unload. It prints what the
// plug-in printed; exit status 0 when exactly one outcome came. The state
// file beside it is the caller's to remove, so that the check is due.
//
// Usage: lic_check_host <plug-in>
#include "plugin_library.h"
#include "update_test_support.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char** argv)
{
    UserDataFolder userData;
    QCoreApplication app(argc, argv);
    if (argc != 2 || !userData.isValid()) {
        std::fprintf(stderr, "Usage: lic_check_host <plug-in>\n");
        return 2;
    }
    std::string out;
    {
        StdoutCapture capture;
        PluginLibrary plugin(argv[1]);
        if (!plugin.load()) {
            std::fprintf(stderr, "lic_check_host: %s\n", plugin.error().c_str());
            return 1;
        }
        if (plugin.simStart(nullptr, 0) != 1 || !plugin.initStandard()) {
            std::fprintf(stderr, "lic_check_host: the plug-in did not start\n");
            return 1;
        }
        plugin.licPlugin_run(4);
        plugin.licPlugin_run(6);
        updatetest::waitForOutcomes(capture, out);
        plugin.licPlugin_run(5);
        plugin.simEnd();
        plugin.unload();
        out += capture.take();
    }
    std::fwrite(out.data(), 1, out.size(), stdout);
    return updatetest::outcomeCount(out) == 1 ? 0 : 1;
}
