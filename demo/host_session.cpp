/*
 * Drives the plug-in through one host run and narrates it on standard output. prepare() must
 * succeed first, because it binds the entry points that the later methods call through. After
 * startUp() returns true, identity() collects the answers, checkForUpdate() waits for the check to
 * finish, takeNotification() fetches its message and shutDown() ends the run. The update check is
 * followed from outside, by watching the contents of the state file.
 */
#include "host_session.h"

#include "answer_report.h"
#include "update_state.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTimer>
#include <cstdio>

namespace demo {

namespace {

// The plug-in gives up on a reply after 2 s; this leaves it room to print.
constexpr int outcomeTimeoutMs = 5000;
constexpr int pollIntervalMs = 10;
// Whether the demo's plug-in is built with the update check.
constexpr bool pluginHasUpdateCheck = DEMO_UPDATE_CHECK != 0;

// The fraction of a second is dropped, and 0 prints as 1970-01-01 00:00 UTC. A float holds 24
// significant bits, so for times near 1.7 billion seconds neighbouring values lie 128 s apart and
// the printed minute can be off by one.
QString utcTime(float seconds)
{
    return QDateTime::fromSecsSinceEpoch(static_cast<qint64>(seconds), Qt::UTC)
        .toString(QStringLiteral("yyyy-MM-dd HH:mm 'UTC'"));
}

QByteArray local8(const QString& text)
{
    return text.toLocal8Bit();
}

} // namespace

void out(const QString& text)
{
    std::fputs(text.toLocal8Bit().constData(), stdout);
}

void fail(const QString& message)
{
    // Standard output is buffered, so it is flushed first to keep the error after the lines that
    // led up to it.
    std::fflush(stdout);
    std::fprintf(stderr, "quellvantor-demo: %s\n", message.toLocal8Bit().constData());
}

// versionFile_ initialises both the member and the server, so it is copied and not moved.
// QTemporaryDir replaces the XXXXXX with random characters and by default removes the folder when
// the session is destroyed.
HostSession::HostSession(DemoOptions options_, QByteArray versionFile_)
    : options(std::move(options_)), versionFile(versionFile_), server(versionFile_),
      workingFolder(QDir::tempPath() + QStringLiteral("/quellvantor-demo-XXXXXX"))
{
}

void HostSession::call(const QString& what)
{
    out(QStringLiteral("> ") + what + QLatin1Char('\n'));
    // The line must leave the buffer before the plug-in runs, so that it is visible even if the
    // call crashes.
    std::fflush(stdout);
}

bool HostSession::checksForUpdates() const
{
    return pluginHasUpdateCheck && options.editionSelector == 1;
}

int HostSession::prepare()
{
    // The port is opened only when a check can happen, so a custom edition runs even while the
    // port is taken. A busy port gives status 2; the later failures give 1.
    if (checksForUpdates() && !server.listen(DEMO_PORT)) {
        fail(QStringLiteral("the demo's version server cannot listen on 127.0.0.1:%1 (%2); is another demo "
                            "running?")
                 .arg(DEMO_PORT)
                 .arg(server.error()));
        return 2;
    }
    const QString hostLibrary = workingFolder.filePath(QStringLiteral("quellvantor.dll"));
    // The tests run left to right: the copy needs a valid folder, and the current directory
    // changes only once the library is in it. That change affects the whole process.
    if (!workingFolder.isValid() || !QFile::copy(QStringLiteral(DEMO_HOST_LIBRARY_PATH), hostLibrary)
        || !QDir::setCurrent(workingFolder.path())) {
        fail(QStringLiteral("cannot prepare a working folder with the host library %1")
                 .arg(QStringLiteral(DEMO_HOST_LIBRARY_PATH)));
        return 1;
    }
    // The stand-in host library reports this version number to simStart.
    qputenv("QV_STANDIN_VERSION", QByteArray::number(options.hostVersion));

    out(QStringLiteral("Quellvantor demo host: the plug-in as the host application sees it\n"));
    out(row(QStringLiteral("plug-in"), QStringLiteral("dlopen"), QStringLiteral(DEMO_PLUGIN_PATH)));
    out(row(QStringLiteral("working folder"), QStringLiteral("chdir"),
            workingFolder.path() + QStringLiteral(" (the stand-in host library as quellvantor.dll)")));
    out(QStringLiteral("Lines that begin with \">\" are the host's calls; lines at the left margin are "
                       "the plug-in's own output.\n\n"));
    // dlopen already runs the plug-in's static initialisers, so the folder, the current directory
    // and the environment variable are set up before this step.
    if (!plugin.load(QStringLiteral(DEMO_PLUGIN_PATH))) {
        fail(QStringLiteral("cannot load the plug-in: %1").arg(plugin.error()));
        return 1;
    }
    return 0;
}

bool HostSession::startUp(void* mainWindow)
{
    out(QStringLiteral("Start-up\n"));
    call(QStringLiteral("simStart()"));
    // Only a result of exactly 1 counts as started; any other value is treated as a refusal, and
    // no further plug-in call is made here.
    started = plugin.simStart(nullptr, 0) == 1;
    out(started ? QStringLiteral("  = 1 (started)\n") : QStringLiteral("  = 0 (refused)\n"));
    if (!started)
        return false;

    // The numbers fill %1 to %4 one by one. The six texts go into a single arg() call, which
    // replaces them together, so a text that itself contains something like "%7" is not expanded
    // again.
    call(QStringLiteral("licPlugin_init(%1, %2, %3, %4, \"%5\", \"%6\", \"%7\", \"%8\", \"%9\", \"%10\")")
             .arg(static_cast<int>(options.xmlFilesEnabled))
             .arg(options.editionSelector)
             .arg(options.hostVersion)
             .arg(options.hostRevision)
             .arg(options.versionText, options.revisionText, options.serializationVersionText,
                  options.qtSuffixText, options.buildDateText, options.qtVersionText));
    // Each local8() result is a temporary that lives until the end of this statement, so the
    // pointers are valid only during the call.
    plugin.licPlugin_init(options.xmlFilesEnabled, options.editionSelector, options.hostVersion,
                          options.hostRevision, local8(options.versionText).constData(),
                          local8(options.revisionText).constData(),
                          local8(options.serializationVersionText).constData(),
                          local8(options.qtSuffixText).constData(), local8(options.buildDateText).constData(),
                          local8(options.qtVersionText).constData());
    call(mainWindow ? QStringLiteral("licPlugin_setHld(main window)")
                    : QStringLiteral("licPlugin_setHld(null: no main window in a console run)"));
    plugin.licPlugin_setHld(mainWindow);
    for (int phase = 0; phase <= 4; ++phase) {
        call(QStringLiteral("licPlugin_run(%1)").arg(phase));
        plugin.licPlugin_run(phase);
    }
    return true;
}

const PluginAnswers& HostSession::identity()
{
    // Answers and report are kept in members because the caller receives a reference and
    // reportText() is read later. Another call would overwrite both.
    answers = askPlugin(plugin);
    report = identityReport(answers);
    out(report);
    return answers;
}

void HostSession::checkForUpdate()
{
    out(QStringLiteral("\nUpdate check\n"));
    // applicationDirPath() is the folder of the executable, so the change of the current directory
    // in prepare() does not affect this path.
    const QString statePath = stateFilePath(QCoreApplication::applicationDirPath());
    if (checksForUpdates()) {
        out(row(QStringLiteral("version server"), QStringLiteral("listens"),
                QStringLiteral("http://127.0.0.1:%1/lastQuellvantorVersion.txt, serving %2")
                    .arg(DEMO_PORT)
                    .arg(options.versionFile.isEmpty() ? QStringLiteral("the built-in sample version file")
                                                       : options.versionFile)));
        QString stateNote;
        // The file has to go before the state is read below; otherwise the due test would still
        // see the old check time.
        if (options.fresh) {
            const bool removed = QFile::remove(statePath);
            stateNote = removed ? QStringLiteral(" (removed: --fresh)") : QStringLiteral(" (none yet)");
        }
        out(row(QStringLiteral("state file"), QString(), statePath + stateNote));
        // Requests arrive while an event loop runs, so the handler is connected before phase 6 can
        // cause one.
        QObject::connect(&server, &VersionServer::requestReceived, [](const QByteArray& requestLine) {
            out(row(QStringLiteral("version server"), QStringLiteral("received"), QString::fromLatin1(requestLine)));
        });
    } else if (options.editionSelector == 1) {
        out(QStringLiteral("  This plug-in is built without the update check (LIC_UPDATE_CHECK=OFF): phases 4 to 6 "
                           "do nothing for it.\n"));
    } else {
        out(QStringLiteral("  A custom compilation has no update checker: phases 4 to 6 do nothing for it.\n"));
    }

    const QString userStatePath = userStateFilePath();
    // Both states are read before phase 6, since the plug-in may record a new time from then on.
    // An empty user path counts as a default state, so laterOf() still gets two values.
    const UpdateState before = laterOf(decodeUpdateState(stateFileBytes(statePath)),
                                       userStatePath.isEmpty() ? UpdateState()
                                                               : decodeUpdateState(stateFileBytes(userStatePath)));
    const bool due = checksForUpdates() && isCheckDue(before, currentSeconds());
    call(QStringLiteral("licPlugin_run(6)"));
    plugin.licPlugin_run(6);
    std::fflush(stdout);
    if (!checksForUpdates())
        return;
    if (!due) {
        out(QStringLiteral("No update check is due: the last one was at %1 and the next comes a day later; "
                           "run with --fresh to check now.\n")
                .arg(utcTime(before.lastCheckTime)));
        return;
    }

    // The checker records the time of the check right after it has printed
    // its outcome, so a changed state file means the outcome is out.
    const QByteArray afterRequest = stateFileBytes(statePath);
    QElapsedTimer elapsed;
    elapsed.start();
    QEventLoop loop;
    QTimer poll;
    // The lambda uses locals by reference, which works because loop.exec() blocks until it quits.
    // While it blocks, the same loop lets the version server in this process answer the request.
    // Each 10 ms tick compares the file with the copy taken after phase 6, so only a change made
    // after that copy ends the wait early.
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        std::fflush(stdout);
        if (stateFileBytes(statePath) != afterRequest || elapsed.elapsed() > outcomeTimeoutMs)
            loop.quit();
    });
    poll.start(pollIntervalMs);
    loop.exec();
    std::fflush(stdout);
    // The loop also ends on the timeout, so the file is read again to tell the two cases apart.
    // With 5000 ms the message says 5 s.
    if (stateFileBytes(statePath) == afterRequest)
        out(QStringLiteral("  (no outcome within %1 s)\n").arg(outcomeTimeoutMs / 1000));
    else
        out(row(QStringLiteral("outcome"), QStringLiteral("recorded"),
                QStringLiteral("in updtChck.dat after %1 ms").arg(elapsed.elapsed())));
}

std::string HostSession::takeNotification()
{
    out(QStringLiteral("Notification\n"));
    // The two queries must stay separate and in this order: the first takes the message, the
    // second is only printed to show what is left. Only the first is returned, so the caller has
    // to keep it.
    const std::string first = PluginModule::takeText(plugin.licPlugin_getStringVal(pendingUpdateMessageId));
    const std::string second = PluginModule::takeText(plugin.licPlugin_getStringVal(pendingUpdateMessageId));
    if (first.empty()) {
        out(row(QStringLiteral("first call"), QStringLiteral("getStringVal(9)"),
                QStringLiteral("\"\" (nothing to hand to the host)")));
    } else {
        out(row(QStringLiteral("first call"), QStringLiteral("getStringVal(9)"), QStringLiteral("(below)")));
        out(textBlock(first));
    }
    out(row(QStringLiteral("second call"), QStringLiteral("getStringVal(9)"),
            quoted(second) + QStringLiteral(" (each notification is handed out once)")));
    return first;
}

void HostSession::shutDown()
{
    out(QStringLiteral("\nShut-down\n"));
    call(QStringLiteral("licPlugin_run(5)"));
    // Phase 5 comes before simEnd(), and both need a plug-in that has started; callers skip this
    // method when startUp() returns false.
    plugin.licPlugin_run(5);
    call(QStringLiteral("simEnd()"));
    plugin.simEnd();
    std::fflush(stdout);
}

} // namespace demo
