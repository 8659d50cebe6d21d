// The frame's C++ side linked directly: what the entry points leave in the
// plug-in state, and the life of the one update checker.
#include "plugin.h"
#include "update_check.h"

#include "loaded_library.h"
#include "stdout_capture.h"
#include "working_directory_guard.h"

#include <QPointer>
#include <QTest>

namespace {

// Each variant has its own folder below LIC_HOSTS_DIR, and the library file is called the same in
// all of them: "complete" gives LIC_HOSTS_DIR/complete/quellvantor.dll. A test can therefore pick
// a host just by entering a folder.
std::string hostPathOf(const char* variant)
{
    return std::string(LIC_HOSTS_DIR) + "/" + variant + "/quellvantor.dll";
}

// Runs a frame call with its console output kept out of the test log.
template <typename Call>
std::string quietly(Call call)
{
    // The text is taken while the capture is still in scope and handed back, so a test can either
    // drop it or compare it with an empty string to prove that the call printed nothing.
    StdoutCapture out;
    call();
    return out.take();
}

} // namespace

// The tests share the one state object behind lic::pluginState(), which lives as long as the
// process. What one test stores would be seen by the next, so cleanup() ends each test by emptying
// it through the same entry points. Checkers are watched through a QPointer, which turns null when
// the object is deleted.
class PluginStateTest : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();

    // Must stay the first slot: Qt Test runs them in the order of declaration, and after any other
    // test (or its cleanup) init has already written to the state.
    void initialState();
    void initStoresValues_data();
    void initStoresValues();
    void setMainWindowStoresAnyHandle();
    void startKeepsTheHostsMainWindow_data();
    void startKeepsTheHostsMainWindow();
    void phaseFourCreatesOneCheckerForTheStandardEdition();
    void phaseFiveDestroysTheChecker();
    void otherPhasesLeaveTheCheckerAlone();
    void customCompilationCreatesNoChecker();
    void initLeavingTheStandardEditionDestroysTheChecker_data();
    void initLeavingTheStandardEditionDestroysTheChecker();
    void endDestroysTheCheckerBeforeReleasingTheHost();
};

// Qt Test calls this after a failed test too, so it can't assume that a test got as far as its own
// phase 5 or end. The checker goes first, while a host library that may still be held is mapped;
// then end releases the host, and an init with selector -1 and empty texts overwrites what the
// test stored.
void PluginStateTest::cleanup()
{
    qunsetenv("QV_STANDIN_MAIN_WINDOW");
    lic::pluginState().updateChecker.reset();
    lic::end();
    quietly([] { lic::init(0, -1, 0, 0, {}); });
}

void PluginStateTest::initialState()
{
    // Runs first, before anything has touched the state.
    const lic::PluginState& state = lic::pluginState();
    QCOMPARE(state.hostLibrary, nullptr);
    QCOMPARE(state.mainWindow, nullptr);
    // The same value that init stores for any selector other than 1, so a plug-in not yet
    // initialised doesn't count as the standard edition.
    QCOMPARE(state.variant, -1);
    QCOMPARE(int(state.xmlFilesEnabled), 0);
    QCOMPARE(state.hostVersion, 0);
    QCOMPARE(state.hostRevision, 0);
    for (const std::string* text : {&state.versionText, &state.revisionText, &state.serializationVersionText,
                                    &state.qtSuffixText, &state.buildDateText, &state.qtVersionText})
        QVERIFY(text->empty());
    QVERIFY(!state.updateChecker);
}

// Selector 1 is stored as variant 1, while 0 and 2 become -1. A version other than 40000 is stored
// as 0 together with the text "0.0.0", although the revision beside it is kept: 40100 with
// revision 3 leaves 0 and 3.
void PluginStateTest::initStoresValues_data()
{
    QTest::addColumn<int>("xml");
    QTest::addColumn<int>("selector");
    QTest::addColumn<int>("version");
    QTest::addColumn<int>("revision");
    QTest::addColumn<int>("variant");
    QTest::addColumn<int>("storedVersion");
    QTest::addColumn<QByteArray>("storedVersionText");

    QTest::newRow("standard, matching host") << 0 << 1 << 40000 << 5 << 1 << 40000 << QByteArray("4.0.0");
    QTest::newRow("any non-zero XML flag is kept as given") << 7 << 1 << 40000 << 5 << 1 << 40000 << QByteArray("4.0.0");
    QTest::newRow("XML flag 0xFF") << 255 << 0 << 40000 << 0 << -1 << 40000 << QByteArray("4.0.0");
    QTest::newRow("negative revision") << 1 << 2 << 40000 << -1 << -1 << 40000 << QByteArray("4.0.0");
    QTest::newRow("mismatch clears the version") << 1 << 1 << 40100 << 3 << 1 << 0 << QByteArray("0.0.0");
    QTest::newRow("mismatch, negative version") << 0 << 0 << -40000 << 9 << -1 << 0 << QByteArray("0.0.0");
}

void PluginStateTest::initStoresValues()
{
    QFETCH(int, xml);
    QFETCH(int, selector);
    QFETCH(int, version);
    QFETCH(int, revision);
    QFETCH(int, variant);
    QFETCH(int, storedVersion);
    QFETCH(QByteArray, storedVersionText);

    quietly([&] {
        // The first text is "4.0.0" in all rows, so a stored "0.0.0" can only come from init
        // itself. The empty third text and the lone byte E9, which is not valid UTF-8, show that
        // the texts are kept byte for byte. The escape ends at the bracket; a hex digit put right
        // after it would become part of it.
        lic::init(static_cast<unsigned char>(xml), selector, version, revision,
                  {"4.0.0", "(rev. \xE9)", "", "64-bit", "Dec 22 2026", "5.15.8"});
    });
    const lic::PluginState& state = lic::pluginState();
    QCOMPARE(int(state.xmlFilesEnabled), xml);
    QCOMPARE(state.variant, variant);
    QCOMPARE(state.hostVersion, storedVersion);
    QCOMPARE(state.hostRevision, revision);
    QCOMPARE(QByteArray::fromStdString(state.versionText), storedVersionText);
    QCOMPARE(state.revisionText, std::string("(rev. \xE9)"));
    QCOMPARE(state.serializationVersionText, std::string());
    QCOMPARE(state.qtSuffixText, std::string("64-bit"));
    QCOMPARE(state.buildDateText, std::string("Dec 22 2026"));
    QCOMPARE(state.qtVersionText, std::string("5.15.8"));
}

void PluginStateTest::setMainWindowStoresAnyHandle()
{
    // The address of a plain int serves as the handle, which works only while setMainWindow stores
    // the pointer without looking behind it. It is replaced by null at the end, so no address of a
    // dead local stays in the state.
    int window = 0;
    QCOMPARE(quietly([&] { lic::setMainWindow(&window); }), std::string());
    QCOMPARE(lic::pluginState().mainWindow, static_cast<void*>(&window));
    lic::setMainWindow(nullptr);
    QCOMPARE(lic::pluginState().mainWindow, nullptr);
}

void PluginStateTest::startKeepsTheHostsMainWindow_data()
{
    QTest::addColumn<bool>("hostHasWindow");
    QTest::newRow("host with a main window") << true;
    QTest::newRow("host without one") << false;
}

void PluginStateTest::startKeepsTheHostsMainWindow()
{
    QFETCH(bool, hostHasWindow);
    if (!hostHasWindow)
        qputenv("QV_STANDIN_MAIN_WINDOW", "null");
    // With a handle already stored, a null afterwards proves that start overwrote it. Without this
    // the row for a host with no window would pass even if start left the field alone.
    int stale = 0;
    lic::setMainWindow(&stale);

    // start looks for the host library in the working directory, so the folder has to be entered
    // before the call.
    WorkingDirectoryGuard guard(std::string(LIC_HOSTS_DIR) + "/complete");
    QVERIFY(guard.entered());
    bool started = false;
    QCOMPARE(quietly([&] { started = lic::start(); }), std::string());
    QVERIFY(started);

    void* expected = nullptr;
    if (hostHasWindow) {
        // The stand-in's answer, asked through a reference of our own.
        void* ours = testlib::openLibrary(hostPathOf("complete"));
        QVERIFY(ours);
        auto mainWindow = reinterpret_cast<void* (*)(int)>(testlib::findSymbol(ours, "simGetMainWindow"));
        expected = mainWindow(1);
        // Only our own reference is given back. The plug-in still holds the library from start, so
        // it stays mapped and the pointer stays comparable.
        testlib::closeLibrary(ours);
        QVERIFY(expected != nullptr);
    }
    QCOMPARE(lic::pluginState().mainWindow, expected);
    QVERIFY(lic::pluginState().hostLibrary != nullptr);
}

void PluginStateTest::phaseFourCreatesOneCheckerForTheStandardEdition()
{
    quietly([] { lic::init(0, 1, 40000, 5, {"4.0.0", "", "", "", "", ""}); });
    QCOMPARE(quietly([] { lic::run(4); }), std::string());
    // A QPointer rather than an address: the second checker may be allocated where the first one
    // was, so comparing raw pointers could not tell a replaced checker from a kept one.
    QPointer<CUpdateCheck> first = lic::pluginState().updateChecker.get();
    QVERIFY(first);

    QCOMPARE(quietly([] { lic::run(4); }), std::string());
    QVERIFY2(!first, "a second phase 4 left the earlier checker alive");
    QVERIFY(lic::pluginState().updateChecker);
}

void PluginStateTest::phaseFiveDestroysTheChecker()
{
    quietly([] { lic::init(0, 1, 40000, 5, {"4.0.0", "", "", "", "", ""}); });
    lic::run(4);
    QPointer<CUpdateCheck> checker = lic::pluginState().updateChecker.get();
    QVERIFY(checker);

    QCOMPARE(quietly([] { lic::run(5); }), std::string());
    QVERIFY(!checker);
    QVERIFY(!lic::pluginState().updateChecker);
    // A repeated phase 5 finds no checker and must stay silent as well.
    QCOMPARE(quietly([] { lic::run(5); }), std::string());
    QVERIFY(!lic::pluginState().updateChecker);
    // Phase 6 without a checker does nothing.
    QCOMPARE(quietly([] { lic::run(6); }), std::string());
    QVERIFY(!lic::pluginState().updateChecker);
}

void PluginStateTest::otherPhasesLeaveTheCheckerAlone()
{
    quietly([] { lic::init(0, 1, 40000, 5, {"4.0.0", "", "", "", "", ""}); });
    lic::run(4);
    QPointer<CUpdateCheck> checker = lic::pluginState().updateChecker.get();
    QVERIFY(checker);
    // Phases 4, 5 and 6 are left out because they act on the checker. The rest covers both
    // neighbours of that range, 3 and 7, and negative numbers.
    for (int phase : {0, 1, 2, 3, 7, 100, -1, -4, -5}) {
        QCOMPARE(quietly([phase] { lic::run(phase); }), std::string());
        QVERIFY2(checker && lic::pluginState().updateChecker.get() == checker.data(),
                 qPrintable(QStringLiteral("phase %1 touched the checker").arg(phase)));
    }
}

void PluginStateTest::customCompilationCreatesNoChecker()
{
    // Selectors on both sides of 1. Phase 6 follows phase 4 to show that it copes with the checker
    // that was never made.
    for (int selector : {0, 2, -1}) {
        quietly([selector] { lic::init(0, selector, 40000, 5, {"4.0.0", "", "", "", "", ""}); });
        QCOMPARE(quietly([] {
                     lic::run(4);
                     lic::run(6);
                 }),
                 std::string());
        QVERIFY(!lic::pluginState().updateChecker);
    }
}

// A checker lives only while the edition is the standard one: an init that
// announces another ends it as phase 5 would (which that edition's phase 5
// no longer can). An init that stays standard keeps it.
void PluginStateTest::initLeavingTheStandardEditionDestroysTheChecker_data()
{
    QTest::addColumn<int>("selector");
    QTest::addColumn<bool>("survives");
    QTest::newRow("to selector 0") << 0 << false;
    QTest::newRow("to selector 2") << 2 << false;
    QTest::newRow("to selector -1") << -1 << false;
    QTest::newRow("standard again") << 1 << true;
}

void PluginStateTest::initLeavingTheStandardEditionDestroysTheChecker()
{
    QFETCH(int, selector);
    QFETCH(bool, survives);
    quietly([] { lic::init(0, 1, 40000, 5, {"4.0.0", "", "", "", "", ""}); });
    lic::run(4);
    QPointer<CUpdateCheck> checker = lic::pluginState().updateChecker.get();
    QVERIFY(checker);

    // The line "lic: 1" is expected for each selector, so ending the checker must add nothing to
    // the output.
    QCOMPARE(quietly([selector] { lic::init(0, selector, 40000, 5, {"4.0.0", "", "", "", "", ""}); }),
             std::string("lic: 1\n"));
    QCOMPARE(bool(checker), survives);
    // When the checker survives it must be the very same object, not a new one made by the second
    // init.
    QCOMPARE(lic::pluginState().updateChecker.get(), survives ? checker.data() : nullptr);
}

void PluginStateTest::endDestroysTheCheckerBeforeReleasingTheHost()
{
    WorkingDirectoryGuard guard(std::string(LIC_HOSTS_DIR) + "/complete");
    QVERIFY(guard.entered());
    bool started = false;
    quietly([&] { started = lic::start(); });
    QVERIFY(started);
    quietly([] { lic::init(0, 1, 40000, 5, {"4.0.0", "", "", "", "", ""}); });
    lic::run(4);
    QPointer<CUpdateCheck> checker = lic::pluginState().updateChecker.get();
    QVERIFY(checker);

    const std::string hostPath = hostPathOf("complete");
    bool hostMappedWhenDestroyed = false;
    // QObject emits destroyed from within its destructor, so the lambda runs in the middle of end
    // and sees whether the host library is still mapped at that moment. The locals it refers to
    // outlive the signal, because end is called in this same function.
    connect(checker.data(), &QObject::destroyed, this,
            [&] { hostMappedWhenDestroyed = testlib::isLoaded(hostPath); });
    QCOMPARE(quietly([] { lic::end(); }), std::string());

    QVERIFY(!checker);
    QVERIFY2(hostMappedWhenDestroyed, "the host library went before the checker");
    // No other reference is held here, so the plug-in's release must unmap the library.
    QVERIFY(!testlib::isLoaded(hostPath));
    QCOMPARE(lic::pluginState().hostLibrary, nullptr);
}

QTEST_GUILESS_MAIN(PluginStateTest)
#include "tst_plugin_state.moc"
