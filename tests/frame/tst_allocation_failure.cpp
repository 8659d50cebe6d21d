// What the frame leaves behind when memory runs out inside an entry point:
// a start that gives 0 and holds nothing, and no checker without an owner.
#include "failing_allocator.h"
#include "plugin.h"
#include "plugin_library.h"
#include "plugin_state.h"
#include "stdout_capture.h"
#include "update_check.h"
#include "update_checker.h"
#include "working_directory_guard.h"

#include <QPointer>
#include <QTest>

class AllocationFailureTest : public QObject
{
    Q_OBJECT

private slots:
    void startThatThrowsGivesZero();
    void phaseFourThatThrowsLeavesNoChecker();
};

// Through the built plug-in, as the host calls it.
void AllocationFailureTest::startThatThrowsGivesZero()
{
#ifdef Q_OS_WIN
    QSKIP("A Windows DLL allocates through its C++ runtime DLL, which no program can replace");
#endif
    PluginLibrary plugin;
    QVERIFY2(plugin.load(), plugin.error().c_str());
    WorkingDirectoryGuard guard(std::string(LIC_HOSTS_DIR) + "/complete");
    QVERIFY(guard.entered());
    const std::string hostPath = QDir::currentPath().toLocal8Bit().toStdString() + "/quellvantor.dll";
    StdoutCapture out;
    // Neither 0 nor 1, so a result that was never set cannot pass for an answer.
    int result = -1;
    int refused = 0;
    {
        // Only the call itself runs without memory. The block ends before the checks, which may
        // allocate, and the count is copied out while the object still lives.
        FailingAllocations failing;
        result = plugin.simStart(nullptr, 0);
        refused = failing.refused();
    }
    // Without a refused request the test would prove nothing about running out of memory.
    QVERIFY2(refused > 0, "the plug-in's start allocated nothing: the failure never reached it");
    QCOMPARE(result, 0);
    QVERIFY2(!testlib::isLoaded(hostPath), "a start that failed holds the host library");
    // With memory back, the same plug-in must start normally: the failed start left nothing in its
    // way.
    QCOMPARE(int(plugin.simStart(nullptr, 0)), 1);
    plugin.simEnd();
    out.take();
    plugin.unload();
}

// The frame linked directly: its one checker slot is visible.
void AllocationFailureTest::phaseFourThatThrowsLeavesNoChecker()
{
    StdoutCapture out;
    lic::init(0, lic::standardEdition, 40000, 5, {});
    lic::run(4);
    // A QPointer turns null when its object is deleted, so it can be asked later whether this
    // checker is gone.
    QPointer<CUpdateCheck> first = lic::pluginState().updateChecker.get();
    QVERIFY(first);
    bool threw = false;
    {
        FailingAllocations failing;
        try {
            // The second phase 4 meets an existing checker. It has to drop that one and fail on
            // the new one, which leaves the slot empty.
            lic::run(4);
        } catch (const std::bad_alloc&) {
            threw = true;
        }
    }
    QVERIFY2(threw, "phase 4 made its checker without allocating");
    QVERIFY2(!first, "the earlier checker outlived a phase 4 that failed");
    QVERIFY(!lic::pluginState().updateChecker);
    QCOMPARE(lic::takeUpdateMessage(lic::pluginState()), std::string());
    // A later phase 4 with memory fills the slot again; phase 5 then ends the run.
    lic::run(4);
    QVERIFY(lic::pluginState().updateChecker);
    lic::run(5);
    out.take();
}

// Supplies a main without a GUI application, so the test needs no display.
QTEST_GUILESS_MAIN(AllocationFailureTest)
#include "tst_allocation_failure.moc"
