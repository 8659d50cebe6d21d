#include "phase6_support.h"

#include "state_file.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QLoggingCategory>
#include <QThread>
#include <cstring>
#include <ctime>

namespace bench {

QString stateFilePath()
{
    return QCoreApplication::applicationDirPath() + "/updtChck.dat";
}

bool writeState(float lastCheck, float lastNotification)
{
    char bytes[8];
    std::memcpy(bytes, &lastCheck, 4);
    std::memcpy(bytes + 4, &lastNotification, 4);
    QFile file(stateFilePath());
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes, 8) == 8;
}

bool lastCheckRecorded()
{
    QFile file(stateFilePath());
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = file.read(4);
    // A short read, as from an empty file, counts as not recorded. 0.0f is four zero bytes; 1.0f,
    // little-endian 00 00 80 3f, would count as recorded.
    return bytes.size() == 4 && bytes != QByteArray(4, '\0');
}

bool spinUntil(const std::function<bool()>& done)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        // Tested after done(), so a condition that already holds succeeds without processing
        // events.
        if (clock.elapsed() > replyWaitMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        QThread::usleep(50);
    }
    return true;
}

bool ruleAndRead(const QString& path)
{
    QLoggingCategory::setFilterRules(QLatin1String(rule));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    char bytes[8];
    benchmark::DoNotOptimize(file.read(bytes, 8));
    benchmark::DoNotOptimize(bytes);
    return true;
}

bool ruleReadAndRecord(const QString& path)
{
    return ruleAndRead(path)
        && lic::writeStateFile(path.toLocal8Bit().toStdString(), static_cast<float>(std::time(nullptr)), 0.0f);
}

void timeDuePhase6(benchmark::State& state, PluginLibrary& plugin)
{
    for (auto _ : state) {
        // A run of its own each time: simEnd ends the run's record of checks.
        plugin.licPlugin_run(phaseDestroy);
        plugin.simEnd();
        if (!writeState(0.0f, 0.0f)) {
            state.SkipWithError("cannot reset the state file");
            break;
        }
        plugin.licPlugin_run(phaseCreate);
        state.SetIterationTime(secondsOf([&] { plugin.licPlugin_run(phaseCheck); }));
        if (!spinUntil(lastCheckRecorded)) {
            state.SkipWithError("the plug-in did not record the check");
            break;
        }
    }
    plugin.licPlugin_run(phaseDestroy);
}

} // namespace bench
