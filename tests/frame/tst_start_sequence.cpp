// simStart and simEnd of the built plug-in, loaded through the dynamic
// loader, against stand-in host libraries in the working directory.
#include "plugin_library.h"
#include "stdout_capture.h"
#include "working_directory_guard.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <cctype>

namespace {

// Compared with the whole captured output, so even one extra printed line fails the test. The same
// text is expected whether the library is absent, is no library at all, cannot be bound at load,
// or lies in a folder whose path is too long.
const QByteArray noLibrary =
    "Error, could not find or correctly load the Quellvantor library. Cannot start 'Lic' plugin.\n";
// Follows the line that names the missing function, so a start refused for this reason prints
// exactly two lines.
const QByteArray missingFunctions =
    "Error, could not find all required functions in the Quellvantor library. Cannot start 'Lic' plugin.\n";
const QByteArray tooOld =
    "Sorry, your Quellvantor copy is somewhat old, Quellvantor 3.6.3 or higher is required. Cannot start 'Lic' plugin.\n";

// Builds the first of the two lines expected when a name is missing; the test tables append
// missingFunctions to it.
QByteArray missingLine(const char* name)
{
    return QByteArray("Could not find function ") + name + "\n";
}

// Each variant is a folder of its own below LIC_HOSTS_DIR. Tests enter that folder rather than
// pass a path, because the plug-in looks in the working directory.
std::string hostFolder(const QByteArray& variant)
{
    return std::string(LIC_HOSTS_DIR) + "/" + variant.toStdString();
}

// As the system gives it, separators and all (the plug-in adds "/quellvantor.dll").
std::string workingDirectory()
{
    return QDir::toNativeSeparators(QDir::currentPath()).toLocal8Bit().toStdString();
}

// The path the plug-in builds from the working directory.
std::string hostPathHere()
{
    // Reads the working directory at the moment of the call, so call it only after the guard has
    // entered the host's folder. The forward slash is kept on Windows too, because the path must
    // be spelled as the plug-in spells it.
    return workingDirectory() + "/quellvantor.dll";
}

// Makes the chain of folders under base whose absolute path is exactly
// length bytes long; empty when base is already too long.
QString folderOfLength(const QString& base, int length)
{
    // Keeps each folder name well under the usual 255-byte limit of file systems, so only the
    // total length of the path is put to the test.
    constexpr int longestName = 200;
    QString path = base;
    // Counted in bytes of the local encoding, not in QChars, because the base may hold non-ASCII
    // letters. Everything added below is one byte per character.
    int remaining = length - int(base.toLocal8Bit().size());
    // The shortest possible addition is "/d", two bytes, so a base that already has the wanted
    // length is refused as well.
    if (remaining < 2)
        return QString();
    while (remaining > 0) {
        // take counts the separator too. With a base of 20 bytes and a length of 1023, 1003 bytes
        // remain: four pieces of 201 leave 199, and the last piece is a separator and 198 letters.
        // With 202 remaining, a piece of 201 would strand one byte, so 200 and then 2 are taken.
        int take = qMin(longestName + 1, remaining);
        if (remaining - take == 1)
            --take; // the last piece needs a separator and one letter
        path += QLatin1Char('/') + QString(take - 1, QLatin1Char('d'));
        remaining -= take;
    }
    return QDir().mkpath(path) ? path : QString();
}

// The result starts at -1, which is neither of the values 0 and 1 that the tests expect from
// simStart.
struct Outcome {
    int result = -1;
    QByteArray printed;
};

} // namespace

// Qt Test calls init() and cleanup() around every data row, so each row gets a newly loaded
// plug-in and leaves none mapped. Tests may therefore return early from a failed check, or leave
// out simEnd: cleanup() makes up for it.
class StartSequenceTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void startAgainstHost_data();
    void startAgainstHost();
    void libraryPathIsTheWorkingDirectoryAsGiven();
    void workingDirectoryLength_data();
    void workingDirectoryLength();
    void endReleasesOnlyWhatStartHolds_data();
    void endReleasesOnlyWhatStartHolds();
    void endWithoutStartDoesNothing();
    void startsAgainAfterEnd();
    void startBeginsFromTheInitialState_data();
    void startBeginsFromTheInitialState();
    void secondStartHoldsOneReference();
    void hostNamesStayTheHostLibrarys();

private:
    Outcome start();
    Outcome end();

    PluginLibrary plugin;
    // Tells cleanup() whether simEnd may be called. A test that unloads and reloads the plug-in
    // has to keep it up to date.
    bool loaded = false;
};

void StartSequenceTest::init()
{
    // Stored before the check, because QVERIFY2 returns from the function on failure.
    loaded = plugin.load();
    QVERIFY2(loaded, plugin.error().c_str());
}

void StartSequenceTest::cleanup()
{
    qunsetenv("QV_STANDIN_VERSION");
    qunsetenv("QV_STANDIN_MAIN_WINDOW");
    // Harmless when the test has already ended the plug-in, since a second simEnd releases
    // nothing. It frees the host library after tests that stop at a successful start.
    if (loaded)
        plugin.simEnd();
    loaded = false;
    plugin.unload();
    // If the plug-in stayed mapped, its static data would survive into the next test, which counts
    // on a fresh load.
    QVERIFY2(!PluginLibrary::isMapped(), "the plug-in could not be unloaded");
}

Outcome StartSequenceTest::start()
{
    Outcome outcome;
    // Set up before the call and read straight after it, so that printed holds what simStart wrote
    // and nothing of the test's own checks.
    StdoutCapture out;
    outcome.result = plugin.simStart(nullptr, 0);
    outcome.printed = QByteArray::fromStdString(out.take());
    return outcome;
}

Outcome StartSequenceTest::end()
{
    Outcome outcome;
    StdoutCapture out;
    plugin.simEnd();
    outcome.result = 0;
    outcome.printed = QByteArray::fromStdString(out.take());
    return outcome;
}

void StartSequenceTest::startAgainstHost_data()
{
    QTest::addColumn<QByteArray>("host"); // a stand-in variant, "<empty>" or "<not a library>"
    QTest::addColumn<QByteArray>("version");
    QTest::addColumn<QByteArray>("mainWindow");
    QTest::addColumn<int>("result");
    QTest::addColumn<QByteArray>("printed");

    const QByteArray unset;
    QTest::newRow("no host library") << QByteArray("<empty>") << unset << unset << 0 << noLibrary;
    QTest::newRow("a file that is no library") << QByteArray("<not a library>") << unset << unset << 0 << noLibrary;
    QTest::newRow("complete host, version 4.0.0") << QByteArray("complete") << unset << unset << 1 << QByteArray();
    // This row and the next pin the lowest accepted version: 30600 starts, one less is refused.
    QTest::newRow("version 30600 is enough") << QByteArray("complete") << QByteArray("30600") << unset << 1
                                             << QByteArray();
    QTest::newRow("version 30599 is too old") << QByteArray("complete") << QByteArray("30599") << unset << 0
                                              << tooOld;
    QTest::newRow("version 30603 is enough") << QByteArray("complete") << QByteArray("30603") << unset << 1
                                             << QByteArray();
    // The size of the number alone, 40000, would be enough; only a comparison that respects the
    // sign refuses it.
    QTest::newRow("negative version is too old") << QByteArray("complete") << QByteArray("-40000") << unset << 0
                                                 << tooOld;
    QTest::newRow("version not filled counts as 0") << QByteArray("complete") << QByteArray("none") << unset << 0
                                                    << tooOld;
    // A missing main window is no reason to refuse the start, nor to print anything.
    QTest::newRow("no main window") << QByteArray("complete") << unset << QByteArray("null") << 1 << QByteArray();
    QTest::newRow("last name missing") << QByteArray("no_last") << unset << unset << 0
                                       << missingLine("simSetJointForce") + missingFunctions;
    // Two names are missing here but one line is expected, so the row fixes the order of the
    // search as well.
    QTest::newRow("both sensors missing: vision first")
        << QByteArray("no_sensors") << unset << unset << 0 << missingLine("simCreateVisionSensor") + missingFunctions;
    QTest::newRow("force sensor missing") << QByteArray("no_force_sensor") << unset << unset << 0
                                          << missingLine("simCreateForceSensor") + missingFunctions;
    QTest::newRow("simExt name missing") << QByteArray("no_simext") << unset << unset << 0
                                         << missingLine("simExtStep") + missingFunctions;
    QTest::newRow("underscore name missing") << QByteArray("no_underscore") << unset << unset << 0
                                             << missingLine("_simGetObject") + missingFunctions;
    // The search stops at the first name it cannot find; the later gap must not add a line.
    QTest::newRow("several missing: only the first printed")
        << QByteArray("no_first_and_later") << unset << unset << 0 << missingLine("simRunSimulator") + missingFunctions;
    // A missing name is refused before the version is asked.
    QTest::newRow("missing name beats an old version")
        << QByteArray("no_last") << QByteArray("30599") << unset << 0 << missingLine("simSetJointForce") + missingFunctions;
#ifndef Q_OS_WIN
    // Bound at load, or the version call would end the host: Windows always
    // binds a library's imports at load.
    QTest::newRow("an import the host library cannot resolve")
        << QByteArray("unresolved_import") << unset << unset << 0 << noLibrary;
#endif
}

void StartSequenceTest::startAgainstHost()
{
    QFETCH(QByteArray, host);
    QFETCH(QByteArray, version);
    QFETCH(QByteArray, mainWindow);
    QFETCH(int, result);
    QFETCH(QByteArray, printed);

    // Declared before the guard and so destroyed after it: the folder is removed only once the
    // guard is gone.
    QTemporaryDir scratch;
    QVERIFY(scratch.isValid());
    std::string folder = scratch.path().toStdString();
    // The file object goes out of scope with this block, which flushes and closes the file before
    // the plug-in tries to load it.
    if (host == "<not a library>") {
        QFile fake(scratch.filePath("quellvantor.dll"));
        QVERIFY(fake.open(QIODevice::WriteOnly));
        fake.write("MZ this is not a shared object\n");
    } else if (host != "<empty>") {
        folder = hostFolder(host);
    }
    if (!version.isEmpty())
        qputenv("QV_STANDIN_VERSION", version);
    if (!mainWindow.isEmpty())
        qputenv("QV_STANDIN_MAIN_WINDOW", mainWindow);

    WorkingDirectoryGuard guard(folder);
    QVERIFY(guard.entered());
    const std::string hostPath = hostPathHere();

    const Outcome started = start();
    // The output is compared before the result, so a wrong refusal shows its message in the test
    // log.
    QCOMPARE(started.printed, printed);
    QCOMPARE(started.result, result);
    // Holds in both directions: a successful start keeps the host library loaded, a refused one
    // has already let it go.
    QVERIFY2(testlib::isLoaded(hostPath) == (result == 1),
             result == 1 ? "started without holding the host library" : "a refused start kept the host library");

    // simEnd is also called after a refused start, where it must stay silent and find nothing to
    // release.
    const Outcome ended = end();
    QCOMPARE(ended.printed, QByteArray());
    QVERIFY2(!testlib::isLoaded(hostPath), "simEnd kept the host library");
}

void StartSequenceTest::libraryPathIsTheWorkingDirectoryAsGiven()
{
    WorkingDirectoryGuard guard(hostFolder("complete"));
    QVERIFY(guard.entered());
    const std::string directory = workingDirectory();
#ifdef Q_OS_WIN
    // A drive letter and backslashes, with "/quellvantor.dll" put after them.
    QVERIFY2(directory.size() > 3 && std::isalpha(static_cast<unsigned char>(directory[0])) && directory[1] == ':'
                 && directory[2] == '\\',
             directory.c_str());
#else
    QVERIFY2(directory.front() == '/' && directory.find('\\') == std::string::npos, directory.c_str());
#endif
    // No end() follows in this test; cleanup() releases the host library.
    const Outcome started = start();
    QCOMPARE(started.printed, QByteArray());
    QCOMPARE(started.result, 1);
    QVERIFY2(testlib::isLoaded(directory + "/quellvantor.dll"), "the host library was not loaded from the working directory");
}

void StartSequenceTest::workingDirectoryLength_data()
{
    QTest::addColumn<int>("length");
    QTest::addColumn<int>("result");
    QTest::addColumn<QByteArray>("printed");

    // The folder always holds a complete host: only its path's length decides.
    QTest::newRow("1023 bytes fit with the zero") << 1023 << 1 << QByteArray();
    // The limit concerns the folder alone. At 1023 bytes the terminating zero makes 1024, and the
    // start succeeds although "/quellvantor.dll" brings the full path to 1039 bytes. One byte more
    // in the folder is refused.
    QTest::newRow("1024 bytes do not fit") << 1024 << 0 << noLibrary;
    QTest::newRow("1500 bytes") << 1500 << 0 << noLibrary;
}

void StartSequenceTest::workingDirectoryLength()
{
#ifdef Q_OS_WIN
    QSKIP("Windows keeps the working directory below MAX_PATH (260): none reaches 1024 bytes");
#endif
    QFETCH(int, length);
    QFETCH(int, result);
    QFETCH(QByteArray, printed);

    QTemporaryDir scratch;
    QVERIFY(scratch.isValid());
    // The system reports the working directory with symbolic links resolved. Counting from an
    // unresolved path could miss the wanted length.
    const QString base = QDir(scratch.path()).canonicalPath();
    const QString deep = folderOfLength(base, length);
    QVERIFY2(!deep.isEmpty(), "could not make the folder chain");
    QVERIFY(QFile::copy(QString::fromStdString(hostFolder("complete") + "/quellvantor.dll"),
                        deep + "/quellvantor.dll"));

    WorkingDirectoryGuard guard(deep.toStdString());
    QVERIFY(guard.entered());
    // Makes sure that the length the process really sees is the one under test, before anything is
    // concluded from the start.
    QCOMPARE(int(workingDirectory().size()), length);

    const Outcome started = start();
    QCOMPARE(started.printed, printed);
    QCOMPARE(started.result, result);
    QCOMPARE(testlib::isLoaded(hostPathHere()), result == 1);
    plugin.simEnd();
    QVERIFY(!testlib::isLoaded(hostPathHere()));
}

void StartSequenceTest::endReleasesOnlyWhatStartHolds_data()
{
    QTest::addColumn<QByteArray>("host");
    QTest::addColumn<QByteArray>("version");
    QTest::addColumn<int>("result");

    QTest::newRow("after a start") << QByteArray("complete") << QByteArray() << 1;
    QTest::newRow("after an old host was refused") << QByteArray("complete") << QByteArray("30599") << 0;
    QTest::newRow("after a missing name") << QByteArray("no_last") << QByteArray() << 0;
}

// Counts references through the loader. After a successful start the library is held twice, by the
// test and by the plug-in; the first simEnd brings that to one and the second must leave it there.
// After a refused start only the test's reference is left from the outset.
void StartSequenceTest::endReleasesOnlyWhatStartHolds()
{
    QFETCH(QByteArray, host);
    QFETCH(QByteArray, version);
    QFETCH(int, result);
    if (!version.isEmpty())
        qputenv("QV_STANDIN_VERSION", version);

    WorkingDirectoryGuard guard(hostFolder(host));
    QVERIFY(guard.entered());
    const std::string hostPath = hostPathHere();

    // A reference of our own: if the plug-in gave back more than it took,
    // the library would vanish while we still hold it.
    void* ours = testlib::openLibrary(hostPath);
    QVERIFY2(ours, testlib::loaderError().c_str());

    QCOMPARE(start().result, result);
    const Outcome first = end();
    const Outcome second = end();
    QCOMPARE(first.printed, QByteArray());
    QCOMPARE(second.printed, QByteArray());
    QVERIFY2(testlib::isLoaded(hostPath), "the plug-in gave back a reference it did not hold");
    testlib::closeLibrary(ours);
    // With the test's own reference returned, nothing may be left. This catches the opposite
    // error, a plug-in that gave back too little.
    QVERIFY2(!testlib::isLoaded(hostPath), "the plug-in still holds the host library");
}

// The plug-in is freshly loaded and no host folder is entered, so simEnd has to cope with never
// having held a library.
void StartSequenceTest::endWithoutStartDoesNothing()
{
    const Outcome ended = end();
    QCOMPARE(ended.printed, QByteArray());
}

void StartSequenceTest::startsAgainAfterEnd()
{
    WorkingDirectoryGuard guard(hostFolder("complete"));
    QVERIFY(guard.entered());
    const std::string hostPath = hostPathHere();
    // The second round shows that simEnd leaves the plug-in ready for a new start, with its
    // reference taken and returned once more.
    for (int round = 0; round < 2; ++round) {
        const Outcome started = start();
        QCOMPARE(started.result, 1);
        QCOMPARE(started.printed, QByteArray());
        QVERIFY(testlib::isLoaded(hostPath));
        plugin.simEnd();
        QVERIFY(!testlib::isLoaded(hostPath));
    }
}

// A start begins from the initial state whatever an earlier start of this
// load left, while the plug-in stays mapped as it does on Windows when a
// thread of its own still holds it at the unload (here a second handle of
// the test's); what a host stores before its start stays.
enum Course { StartEndReload, StartEndInitReload, StartWithoutEnd, StartEndInit, InitFirst };

void StartSequenceTest::startBeginsFromTheInitialState_data()
{
    QTest::addColumn<int>("course");
    QTest::addColumn<int>("edition"); // licPlugin_getIntVal(2) after the next start
    // An edition of -1 stands for the initial state. The value 1 is expected only where
    // initStandard(1) runs after the last simEnd, or before the first start.
    QTest::newRow("start, end, unload and load again, start") << int(StartEndReload) << -1;
    QTest::newRow("start, end, unload and load again, init, start") << int(StartEndInitReload) << 1;
    QTest::newRow("start, start again without end") << int(StartWithoutEnd) << -1;
    QTest::newRow("start, end, init, start") << int(StartEndInit) << 1;
    QTest::newRow("init before the first start") << int(InitFirst) << 1;
}

void StartSequenceTest::startBeginsFromTheInitialState()
{
    QFETCH(int, course);
    QFETCH(int, edition);
    // Keeps the plug-in mapped when the other handle is unloaded, so its static data survives and
    // only simStart itself can restore the initial state.
    PluginLibrary keeper;
    QVERIFY2(keeper.load(), keeper.error().c_str());
    WorkingDirectoryGuard guard(hostFolder("complete"));
    QVERIFY(guard.entered());
    StdoutCapture out;
    // Taken before any init or start of this load, as the reference for the comparison at the end.
    // The title is handed over through the pointer and is the caller's to release, like the text
    // itself.
    const QByteArray initialAbout = [&] {
        char* title = nullptr;
        const std::string text = PluginLibrary::text(plugin.licPlugin_getAboutStr(&title));
        delete[] title;
        return QByteArray::fromStdString(text);
    }();
    // Leaves deliberate traces of an earlier run: an edition, a stored pointer and a phase 4.
    // InitFirst skips this, as it tests a value stored before any start.
    if (course != InitFirst) {
        QCOMPARE(int(plugin.simStart(nullptr, 0)), 1);
        QVERIFY(plugin.initStandard(1));
        plugin.licPlugin_setHld(&keeper);
        plugin.licPlugin_run(4);
        QCOMPARE(plugin.licPlugin_getIntVal(2), 1);
        // StartWithoutEnd skips both phase 5 and simEnd, so the next simStart meets a run that is
        // still open.
        if (course != StartWithoutEnd) {
            plugin.licPlugin_run(5);
            plugin.simEnd();
            // The stored values stay for the queries after simEnd.
            QCOMPARE(plugin.licPlugin_getIntVal(2), 1);
        }
    }
    if (course == StartEndReload || course == StartEndInitReload) {
        plugin.unload();
        // Without this the test could pass for the wrong reason: a plug-in that really left the
        // process would come back with fresh data anyway.
        QVERIFY(PluginLibrary::isMapped());
        loaded = plugin.load();
        QVERIFY2(loaded, plugin.error().c_str());
    }
    // Called before simStart on purpose: the start has to clear what an earlier run left, yet keep
    // what the host stored for this one.
    if (edition == 1)
        QVERIFY(plugin.initStandard(1));
    QCOMPARE(int(plugin.simStart(nullptr, 0)), 1);
    QCOMPARE(plugin.licPlugin_getIntVal(2), edition);
    QCOMPARE(PluginLibrary::text(plugin.licPlugin_getStringVal(2)),
             std::string(edition == 1 ? "Quellvantor Campus" : "Quellvantor (customized)"));
    char* title = nullptr;
    const QByteArray about = QByteArray::fromStdString(PluginLibrary::text(plugin.licPlugin_getAboutStr(&title)));
    delete[] title;
    // The about text must equal the initial one exactly when no edition is set, and must differ
    // from it when one is.
    QCOMPARE(about == initialAbout, edition == -1);
    QCOMPARE(PluginLibrary::text(plugin.licPlugin_getStringVal(9)), std::string());
    plugin.simEnd();
    out.take();
    // The second handle has to be released before cleanup() checks that the plug-in is no longer
    // mapped.
    keeper.unload();
}

void StartSequenceTest::secondStartHoldsOneReference()
{
    WorkingDirectoryGuard guard(hostFolder("complete"));
    QVERIFY(guard.entered());
    const std::string hostPath = hostPathHere();
    QCOMPARE(start().result, 1);
    QCOMPARE(start().result, 1);
    // A single simEnd has to suffice after two starts. Had the second start taken another
    // reference without returning the first, the library would still be loaded here.
    plugin.simEnd();
    QVERIFY2(!testlib::isLoaded(hostPath), "a second simStart leaked a reference on the host library");
}

// The plug-in's reference on the host library must not make the host's
// names everyone's: a library loaded later would bind to them instead of
// its own, and this process links no host library.
void StartSequenceTest::hostNamesStayTheHostLibrarys()
{
#ifdef Q_OS_WIN
    QSKIP("Windows has no global namespace: every name belongs to its module");
#endif
    WorkingDirectoryGuard guard(hostFolder("complete"));
    QVERIFY(guard.entered());
    // Checked before the start as well: a name already visible in the process would make the check
    // below say nothing about the plug-in.
    QVERIFY(!testlib::findGlobalSymbol("simRunSimulator"));
    QCOMPARE(start().result, 1);
    // Proves that the host library is present, so the names are not missing below merely because
    // nothing was loaded.
    QVERIFY(testlib::isLoaded(hostPathHere()));
    for (const char* name : {"simRunSimulator", "simGetIntegerParameter", "simSetJointForce"})
        QVERIFY2(!testlib::findGlobalSymbol(name), name);
}

QTEST_GUILESS_MAIN(StartSequenceTest)
#include "tst_start_sequence.moc"
