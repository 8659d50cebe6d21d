// Shared pieces of the update check's tests: the texts the checker prints,
// counting outcomes in captured output, state-file bytes and the clock.
#pragma once

#include "stdout_capture.h"
#include "vclock.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QNetworkProxy>
#include <QStandardPaths>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <cstdio>
#include <cstring>
#include <string>
#ifndef Q_OS_WIN
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace updatetest {

inline std::string closingText(const std::string& site)
{
    return "\n\nPlease visit " + site + " to download the last Quellvantor version.";
}
inline std::string newerText(const std::string& site, const std::string& version, const std::string& changes)
{
    return "A new Quellvantor version is available for download: Quellvantor V" + version
        + "\n\nMain changes in that version:\n" + changes + closingText(site);
}
inline std::string bugFixText(const std::string& site, const std::string& version, int revision,
                              const std::string& revisions)
{
    return "A bug fix Quellvantor version is available for download: Quellvantor V" + version + " rev"
        + std::to_string(revision) + "\n\nRevisions:\n" + revisions + closingText(site);
}
inline std::string upToDateText()
{
    return "This Quellvantor version is up-to-date.";
}
inline std::string failedText(const std::string& site)
{
    return "Failed checking whether this Quellvantor version is up-to-date.\nPlease visit " + site
        + " to verify\nthat you are running the last Quellvantor version.";
}
inline const char* checkingLine()
{
    return "Checking for an updated Quellvantor version...\n";
}

// Output as a failure message shows it: controls and other bytes escaped,
// and no more than its first 2000 bytes (a hostile reply can be 1 MiB).
inline QString shown(const std::string& text)
{
    return QString::fromLatin1(QByteArray::fromStdString(text.substr(0, 2000)).toPercentEncoding(" :.,-+"));
}

// How many outcome texts the output holds.
inline int outcomeCount(const std::string& out)
{
    int count = 0;
    for (const char* start : {"A new Quellvantor version is available for download: ",
                              "A bug fix Quellvantor version is available for download: ",
                              "This Quellvantor version is up-to-date.\n", "Failed checking whether this "}) {
        for (std::size_t at = out.find(start); at != std::string::npos; at = out.find(start, at + 1))
            ++count;
    }
    return count;
}

// Runs the event loop until `count` outcomes have been printed, collecting
// the output into `out`; false when they did not come within the time. A
// loop that runs as a host's does, woken by whatever arrives: qWait sleeps
// between its rounds, and a reply that Qt hands over a piece at a time
// would wait out each sleep.
inline bool waitForOutcomes(StdoutCapture& capture, std::string& out, int count = 1, int timeoutMs = 10000)
{
    QElapsedTimer clock;
    clock.start();
    out += capture.take();
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        out += capture.take();
        if (outcomeCount(out) >= count || clock.elapsed() >= timeoutMs)
            loop.quit();
    });
    if (outcomeCount(out) < count) {
        poll.start(5);
        loop.exec();
    }
    return outcomeCount(out) >= count;
}

// The checker's clock: whole seconds as single precision.
inline float now()
{
    return static_cast<float>(VClock::currentSeconds());
}

// At present-day values the checker's time moves in steps of 128 s. A test
// that compares with it waits, when needed, until the next few seconds all
// fall on one step.
inline void waitForSteadyClock(quint32 seconds = 4)
{
    const quint32 t = VClock::currentSeconds();
    if (static_cast<float>(t) != static_cast<float>(t + seconds))
        QTest::qWait(static_cast<int>(seconds + 1) * 1000);
}

inline QByteArray bytesOf(float value)
{
    quint32 bits;
    std::memcpy(&bits, &value, sizeof bits);
    QByteArray bytes;
    for (int shift = 0; shift < 32; shift += 8)
        bytes += static_cast<char>((bits >> shift) & 0xFF);
    return bytes;
}

inline float floatAt(const QByteArray& bytes, int offset)
{
    quint32 bits = 0;
    for (int i = 0; i < 4; ++i)
        bits |= static_cast<quint32>(static_cast<quint8>(bytes.at(offset + i))) << (8 * i);
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

inline QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace updatetest

// The checker prints to stdout, which the tests capture, so the test log
// goes elsewhere, or a failure message could be swallowed with it: to
// stderr by name (unless stderr is a file, which reopening by name would
// truncate). Windows cannot reopen what CTest gives it as stderr by name:
// there the log goes to a scratch file, copied to stderr at the end.
// Requests go straight to loopback, whatever proxy the environment names.
inline int runTests(QObject& test, QStringList arguments)
{
    QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy);
    if (arguments.contains(QStringLiteral("-o")))
        return QTest::qExec(&test, arguments);
#ifdef Q_OS_WIN
    QTemporaryDir scratch;
    const QString log = scratch.filePath(QStringLiteral("log.txt"));
    arguments << QStringLiteral("-o") << log + QStringLiteral(",txt");
    const int status = QTest::qExec(&test, arguments);
    QFile file(log);
    if (file.open(QIODevice::ReadOnly)) {
        const QByteArray text = file.readAll();
        std::fwrite(text.constData(), 1, static_cast<std::size_t>(text.size()), stderr);
    }
    return status;
#else
    struct stat status;
    const bool stderrIsFile = fstat(STDERR_FILENO, &status) == 0 && S_ISREG(status.st_mode);
    if (!stderrIsFile)
        arguments << QStringLiteral("-o") << QStringLiteral("/dev/stderr,txt");
    return QTest::qExec(&test, arguments);
#endif
}

// Makes the user's data folder one of the test's own for the life of the
// process, before anything asks QStandardPaths: the checker keeps its state
// there when the program's folder cannot, and no test may write into the
// real one. Elsewhere the environment names it (HOME, XDG_DATA_HOME);
// Windows asks the system, so there Qt's test mode gives a folder of its own
// below the user's, and the tests clear what they put there.
class UserDataFolder
{
public:
    UserDataFolder()
    {
#ifdef Q_OS_WIN
        QStandardPaths::setTestModeEnabled(true);
#else
        qputenv("HOME", home.path().toLocal8Bit());
        qputenv("XDG_DATA_HOME", home.filePath(QStringLiteral("data")).toLocal8Bit());
#endif
    }
    bool isValid() const { return home.isValid(); }

private:
    QTemporaryDir home;
};

// The folder UserDataFolder made the user's.
inline QString userDataFolder()
{
#ifdef Q_OS_WIN
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
#else
    return QString::fromLocal8Bit(qgetenv("XDG_DATA_HOME"));
#endif
}

#define LIC_UPDATE_TEST_MAIN(TestClass)                                                                           \
    int main(int argc, char** argv)                                                                              \
    {                                                                                                            \
        UserDataFolder userData;                                                                                 \
        if (!userData.isValid())                                                                                 \
            return 1;                                                                                            \
        QCoreApplication app(argc, argv);                                                                        \
        TestClass test;                                                                                          \
        return runTests(test, app.arguments());                                                                  \
    }
