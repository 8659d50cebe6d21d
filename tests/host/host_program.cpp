// A host program as hosts are shipped: Qt Core and its event loop, no
// QtNetwork of its own, the plug-in loaded by path and its entry points found
// by name. It makes one of the host's call sequences, releases the plug-in,
// runs its event loop a little longer and leaves the way a host does, through
// the application object's destructor. Run it in a folder that holds the
// stand-in quellvantor.dll.
//
//   host_program <sequence>
//     blocks              every text answer checked against the heap, then released
//     start-end           simStart, init, phase 4, simEnd
//     checked-end         ... phase 6, the reply handled, simEnd
//     checked-phase5-end  ... phase 6, the reply handled, phase 5, simEnd
//     outstanding-end     ... phase 6 with the reply outstanding, simEnd
//     no-application      simStart, init, phases 4, 6 and 5, simEnd, with no
//                         QCoreApplication at all
//
// Except without an application object, it first prints the folders where
// Qt looks for its plug-ins (a qt.conf beside it may name them). Exit status 0 when everything went as a host
// expects; otherwise a line on standard error says what did not.
#include "heap_block.h"
#include "plugin_library.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QStringList>
#include <QEventLoop>
#include <QTimer>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr int replyWaitMs = 10000;
constexpr int afterUnloadMs = 300;

int fail(const std::string& why)
{
    std::fprintf(stderr, "host program: %s\n", why.c_str());
    return 1;
}

void runEventLoop(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// The reply has been handled once the notification is there for the host.
std::string waitForNotification(PluginLibrary& plugin)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < replyWaitMs) {
        runEventLoop(10);
        const std::string message = PluginLibrary::text(plugin.licPlugin_getStringVal(9));
        if (!message.empty())
            return message;
    }
    return std::string();
}

// A block the host releases must come from the heap the host's delete[]
// returns it to, with room for the text and its zero.
bool blockFits(char* block, std::string& problem)
{
    if (!block) {
        problem = "a text answer was null";
        return false;
    }
    const std::size_t needed = std::strlen(block) + 1;
    const std::size_t size = testlib::heapBlockSize(block);
    if (size < needed) {
        problem = "a block of " + std::to_string(size) + " bytes holds a text of " + std::to_string(needed);
        delete[] block;
        return false;
    }
    delete[] block;
    return true;
}

int checkBlocks(PluginLibrary& plugin)
{
    std::string problem;
    int checked = 0;
    auto check = [&](char* block) {
        ++checked;
        return blockFits(block, problem);
    };
    for (int id = -1; id <= 17; ++id) {
        if (!check(plugin.licPlugin_getStringVal(id)))
            return fail(problem);
    }
    for (int mode = 0; mode <= 3; ++mode) {
        for (int position = -1; position <= 8; ++position) {
            if (!check(plugin.licPlugin_getStringVal_int(mode, position)))
                return fail(problem);
        }
    }
    char* title = nullptr;
    char* about = plugin.licPlugin_getAboutStr(&title);
    if (!check(about) || !check(title))
        return fail(problem);
    std::printf("blocks released: %d\n", checked);
    return 0;
}

int runSequence(PluginLibrary& plugin, const std::string& sequence)
{
    const bool blocks = sequence == "blocks";
    const bool checks = sequence == "checked-end" || sequence == "checked-phase5-end";
    const bool outstanding = sequence == "outstanding-end";
    if (!blocks && !checks && !outstanding && sequence != "start-end")
        return fail("unknown sequence " + sequence);

    if (plugin.simStart(nullptr, 0) != 1)
        return fail("simStart refused");
    plugin.initStandard();
    if (blocks) {
        const int status = checkBlocks(plugin);
        plugin.simEnd();
        return status;
    }
    plugin.licPlugin_run(4);
    if (checks) {
        plugin.licPlugin_run(6);
        const std::string message = waitForNotification(plugin);
        if (message.empty())
            return fail("no notification within " + std::to_string(replyWaitMs) + " ms");
        std::printf("notification received: %zu bytes\n", message.size());
    } else if (outstanding) {
        plugin.licPlugin_run(6);
        runEventLoop(200);
    }
    if (sequence == "checked-phase5-end")
        plugin.licPlugin_run(5);
    plugin.simEnd();
    return 0;
}

// A host that makes no application object: nothing of Qt's event loop may
// run here, and the plug-in must not need it.
int runWithoutApplication()
{
    PluginLibrary plugin;
    if (!plugin.load())
        return fail(plugin.error());
    if (plugin.simStart(nullptr, 0) != 1)
        return fail("simStart refused");
    plugin.initStandard();
    plugin.licPlugin_run(4);
    plugin.licPlugin_run(6);
    plugin.licPlugin_run(5);
    plugin.simEnd();
    plugin.unload();
    if (PluginLibrary::isMapped())
        return fail("the plug-in is still loaded after its release");
    std::fflush(stdout);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 2 && std::strcmp(argv[1], "no-application") == 0)
        return runWithoutApplication();
    QCoreApplication app(argc, argv);
    if (argc != 2)
        return fail("usage: host_program <sequence>");
    std::printf("Qt plug-in folders: %s\n", qPrintable(QCoreApplication::libraryPaths().join(QLatin1Char(';'))));
    int status = 0;
    {
        PluginLibrary plugin;
        if (!plugin.load())
            return fail(plugin.error());
        status = runSequence(plugin, argv[1]);
        plugin.unload();
    }
    if (PluginLibrary::isMapped())
        return fail("the plug-in is still loaded after its release");
    // What the host's event loop and its exit still do once the plug-in is gone.
    runEventLoop(afterUnloadMs);
    std::fflush(stdout);
    return status;
}
