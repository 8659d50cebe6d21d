// One run of the host as the plug-in sees it: a working folder holding the
// host library as "quellvantor.dll", the plug-in loaded from there, the
// start-up calls in the host's order, the queries, the update check on the
// event loop, and the shut-down calls. Every call is written to standard
// output as "> call" before it is made, so the plug-in's own lines (at the
// left margin) appear right where it printed them.
#pragma once

#include "demo_options.h"
#include "plugin_answers.h"
#include "plugin_module.h"
#include "version_server.h"

#include <QTemporaryDir>
#include <memory>
#include <string>

namespace demo {

// Writes to the standard output that the plug-in writes to, in order.
void out(const QString& text);
// One line on standard error.
void fail(const QString& message);

class HostSession
{
public:
    HostSession(DemoOptions options, QByteArray versionFile);

    // Version server, working folder and plug-in; on failure it has said
    // why on standard error and gives the exit status, else 0.
    int prepare();
    // simStart, licPlugin_init, licPlugin_setHld and start-up phases 0 to 4.
    // False when the plug-in refused to start (it printed why).
    bool startUp(void* mainWindow);
    // Asks every identity query and prints the answers.
    const PluginAnswers& identity();
    // Phase 6, then the event loop until the check's outcome is recorded
    // (or a few seconds pass); says so in one line when no check is due.
    void checkForUpdate();
    // Query 9, twice: the notification is handed out once.
    std::string takeNotification();
    // Phase 5 and simEnd.
    void shutDown();

    const QString& reportText() const { return report; }

private:
    void call(const QString& what);
    // The standard edition, with a plug-in built with the update check.
    bool checksForUpdates() const;

    DemoOptions options;
    QByteArray versionFile;
    VersionServer server;
    QTemporaryDir workingFolder;
    PluginModule plugin;
    PluginAnswers answers;
    QString report;
    bool started = false;
};

} // namespace demo
