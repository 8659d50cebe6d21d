// A host as its developer writes one from a release package: a Qt program
// that loads the installed plug-in by path, finds the entry points by name
// with the header's types and makes every call of a host's sequence in its
// order: the start, a few answers (each text block released with delete[]),
// the update check at phase 6 from its running event loop, the notification
// of query 9 once the check is over, and the shut-down. Run it in a folder
// that holds the stand-in quellvantor.dll.
//
//   release_host [--proxy HOST:PORT] [plug-in path]
//
// The plug-in path defaults to the package's, from find_package (on Windows
// quellvantorLic.dll beside the program). --proxy sends the plug-in's HTTP
// request through that proxy, as the host's application proxy: with
// version_server.py beside this file listening there, a plug-in built for
// any server over HTTP completes its check on this machine.
//
// Prints a "name: value" line per answer amid the plug-in's own output, then
// the notification; exit status 0 when the plug-in started and answered.
#include "plugin_loader.h"
#include "quellvantor_lic.h"

#include <QCoreApplication>
#include <QNetworkProxy>
#include <QString>
#include <QTimer>

#include <cstdio>
#include <cstring>
#include <string>

// The headers this host is built with: any 1.x plug-in serves it.
static_assert(LIC_VERSION_MAJOR == 1, "this host is written for version 1 of the plug-in's interface");

namespace {

// How long after phase 6 returns a check is over at the latest, as the
// reference bounds it: the plug-in's 2000 ms deadline runs from inside
// phase 6, and its outcome is handled by then unless the main thread was
// held. A little more, so that this host's timer comes after the plug-in's.
constexpr int checkOverAfterMs = 2000 + 250;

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

// HOST:PORT as the application proxy; false when it is not of that form.
bool useProxy(const char* hostAndPort)
{
    const QString text = QString::fromLocal8Bit(hostAndPort);
    const int colon = text.lastIndexOf(QLatin1Char(':'));
    bool isNumber = false;
    const int port = colon > 0 ? text.mid(colon + 1).toInt(&isNumber) : 0;
    if (!isNumber || port <= 0 || port > 65535)
        return false;
    QNetworkProxy::setApplicationProxy(
        QNetworkProxy(QNetworkProxy::HttpProxy, text.left(colon), static_cast<quint16>(port)));
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    // The plug-in's checker lives on the application's event loop: the
    // application object comes before phase 4.
    QCoreApplication application(argc, argv);
    const char* path = PLUGIN_PATH;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--proxy") == 0 && i + 1 < argc) {
            if (!useProxy(argv[++i])) {
                std::fprintf(stderr, "release host: --proxy takes HOST:PORT, not %s\n", argv[i]);
                return 2;
            }
        } else {
            path = argv[i];
        }
    }
    void* plugin = openPlugin(path);
    if (!plugin) {
        std::fprintf(stderr, "release host: cannot load %s: %s\n", path, loaderError().c_str());
        return 1;
    }
    decltype(&simStart) start = nullptr;
    decltype(&simEnd) end = nullptr;
    decltype(&licPlugin_init) init = nullptr;
    decltype(&licPlugin_setHld) setHld = nullptr;
    decltype(&licPlugin_run) run = nullptr;
    decltype(&licPlugin_getStringVal) getStringVal = nullptr;
    decltype(&licPlugin_getIntVal_str) getIntValStr = nullptr;
    decltype(&licPlugin_getAboutStr) getAboutStr = nullptr;
    if (!(bind(plugin, "simStart", start) && bind(plugin, "simEnd", end) && bind(plugin, "licPlugin_init", init)
          && bind(plugin, "licPlugin_setHld", setHld) && bind(plugin, "licPlugin_run", run)
          && bind(plugin, "licPlugin_getStringVal", getStringVal)
          && bind(plugin, "licPlugin_getIntVal_str", getIntValStr)
          && bind(plugin, "licPlugin_getAboutStr", getAboutStr)))
        return 1;

    // 1 to 4: the start, the host's settings, its main window, the checker.
    const int started = start(nullptr, 0);
    if (started != 1) {
        std::fprintf(stderr, "release host: simStart refused (%d)\n", started);
        return 1;
    }
    const bool initialised = init(0, 1, 40000, 0, "4.0.0", "(rev. 0)", "22", "64-bit", "Dec 23 2026", "5.15.8");
    setHld(nullptr);
    run(4);

    // 5: the answers the user interface is built from.
    const std::string product = take(getStringVal(2));
    const int sceneKind = getIntValStr(0, "robot.ttt");
    char* titleBlock = nullptr;
    const std::string about = take(getAboutStr(&titleBlock));
    const std::string title = take(titleBlock);
    std::fflush(stdout);
    std::printf("header version: %s\n", LIC_VERSION_STRING);
    std::printf("simStart: %d\n", started);
    std::printf("licPlugin_init: %d\n", initialised ? 1 : 0);
    std::printf("product name: %s\n", product.c_str());
    std::printf("kind of robot.ttt: %d\n", sceneKind);
    std::printf("about title: %s\n", title.c_str());
    std::printf("about names the server: %s\n",
                about.find(WEBSITE_ADDRESS) != std::string::npos ? WEBSITE_ADDRESS : "no");
    std::fflush(stdout);

    // 6, once the event loop runs: the check goes out and phase 6 returns at
    // once; its reply and its deadline come through this loop. 7, once the
    // check is over: the notification, handed over once ("" when the
    // version is up to date, the check failed, none was due, or this week's
    // notification was handed over already).
    QTimer::singleShot(0, &application, [&] {
        run(6);
        QTimer::singleShot(checkOverAfterMs, &application, [&] {
            const std::string notification = take(getStringVal(9));
            std::fflush(stdout);
            if (notification.empty())
                std::printf("update notification (query 9): none\n");
            else
                std::printf("update notification (query 9):\n%s\n", notification.c_str());
            std::fflush(stdout);
            application.quit();
        });
    });
    application.exec();

    // 8: the checker ends before the plug-in goes.
    run(5);
    end();
    closePlugin(plugin);
    return 0;
}
