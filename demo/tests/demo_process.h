// Runs a private copy of the demo program, so that its state files (kept in
// the program's folder, or the user's) belong to one test alone, and reads
// its report.
#pragma once

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>

// The demo's own plug-in: its about text names the demo's server.
#undef LIC_PLUGIN_PATH
#define LIC_PLUGIN_PATH DEMO_PLUGIN_PATH
#include "plugin_library.h"

// Whether the demo's plug-in is built with the update check.
constexpr bool demoPluginChecksForUpdates = DEMO_UPDATE_CHECK != 0;

struct DemoRun {
    bool finished = false;
    int exitCode = -1;
    QString out;
    QString err;
};

class DemoCopy
{
public:
    DemoCopy()
    {
        program = folder.filePath(QStringLiteral("quellvantor-demo"));
        copied = folder.isValid() && QFile::copy(QStringLiteral(DEMO_EXECUTABLE_PATH), program);
    }
    bool isValid() const { return copied; }
    QString stateFile() const { return folder.filePath(QStringLiteral("updtChck.dat")); }

    // The demo's version server has one fixed port for every build folder
    // on the machine: when a demo of another test run holds it, this one
    // says so and stops at once, and is tried again.
    DemoRun run(const QStringList& arguments,
                const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment()) const
    {
        QElapsedTimer waited;
        waited.start();
        for (;;) {
            DemoRun attempt = runOnce(arguments, environment);
            if (!isPortBusy(attempt) || waited.elapsed() > portWaitMs)
                return attempt;
            QThread::msleep(50 + QRandomGenerator::global()->bounded(200));
        }
    }

    static bool isPortBusy(const DemoRun& run)
    {
        return run.exitCode == 2 && run.err.contains(QStringLiteral("cannot listen on 127.0.0.1"));
    }

    static constexpr int portWaitMs = 20000;

    DemoRun runOnce(const QStringList& arguments, const QProcessEnvironment& environment) const
    {
        // The plug-in reads the user's state file as well: one of this copy's
        // own, never the real user's.
        QProcessEnvironment own = environment;
        own.insert(QStringLiteral("XDG_DATA_HOME"), folder.filePath(QStringLiteral("user-data")));
        QProcess process;
        process.setProcessEnvironment(own);
        process.setWorkingDirectory(folder.path());
        process.start(program, arguments);
        DemoRun run;
        run.finished = process.waitForFinished(30000);
        if (!run.finished)
            process.kill();
        run.exitCode = process.exitCode();
        run.out = QString::fromLocal8Bit(process.readAllStandardOutput());
        run.err = QString::fromLocal8Bit(process.readAllStandardError());
        return run;
    }

private:
    QTemporaryDir folder;
    QString program;
    bool copied = false;
};

// The value of the report row "  label  call  value"; a null string when
// there is no such row.
inline QString rowValue(const QString& report, const QString& label, const QString& call)
{
    const QRegularExpression row(QStringLiteral("^  %1 +%2 +(.*)$")
                                     .arg(QRegularExpression::escape(label), QRegularExpression::escape(call)),
                                 QRegularExpression::MultilineOption);
    const QRegularExpressionMatch match = row.match(report);
    return match.hasMatch() ? match.captured(1) : QString();
}

// The "  | " lines right after that row, joined by line feeds.
inline QString blockAfter(const QString& report, const QString& label, const QString& call)
{
    const QStringList lines = report.split(QLatin1Char('\n'));
    const QRegularExpression row(QStringLiteral("^  %1 +%2 ")
                                     .arg(QRegularExpression::escape(label), QRegularExpression::escape(call)));
    int i = 0;
    while (i < lines.size() && !row.match(lines[i]).hasMatch())
        ++i;
    if (i == lines.size())
        return QString();
    QStringList block;
    for (++i; i < lines.size() && lines[i].startsWith(QLatin1String("  | ")); ++i)
        block << lines[i].mid(4);
    return block.join(QLatin1Char('\n'));
}

inline QString quoted(const std::string& text)
{
    return QLatin1Char('"') + QString::fromStdString(text) + QLatin1Char('"');
}
