// licPlugin_init, licPlugin_run and simMessage of the built plug-in, seen
// from outside: what they print and what the queries answer afterwards.
// Every test gets a freshly loaded plug-in.
#include "plugin_library.h"
#include "stdout_capture.h"

#include <QList>
#include <QTest>
#include <array>
#include <climits>
#include <cstring>

namespace {

using Texts = std::array<const char*, 6>; // version, revision, serialization, Qt suffix, build date, Qt version

// The two sets have no text in common, so one left over from an earlier init shows up in the about
// text.
const Texts textsA = {{"9.8.7", "(rev. 77)", "serial-23", "suffix-a", "Jan 01 2031", "5.99.1"}};
const Texts textsB = {{"1.2.3", "(rev. 88)", "serial-45", "suffix-b", "Feb 02 2032", "5.88.2"}};

const QByteArray licLine = "lic: 1\n";
const QByteArray mismatchLine = "Error: mismatch with zedEduZad plugin.\n";

} // namespace

Q_DECLARE_METATYPE(QList<int>)

class EntryPointsTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void initVariantAndVersion_data();
    void initVariantAndVersion();
    void initCopiesTheTexts();
    void nullTextIsEmpty_data();
    void nullTextIsEmpty();
    void secondInitReplacesValues();
    void reloadStartsFromInitialState();
    void phases_data();
    void phases();
    void simMessageGivesNull();

private:
    QByteArray initWith(unsigned char xml, int selector, int version, int revision, const Texts& texts);
    QByteArray about();

    PluginLibrary plugin;
    bool loaded = false;
};

void EntryPointsTest::init()
{
    // Qt Test calls this before every test function and every data row, so no row sees what
    // another one set.
    loaded = plugin.load();
    QVERIFY2(loaded, plugin.error().c_str());
}

void EntryPointsTest::cleanup()
{
    loaded = false;
    plugin.unload();
    // A library that stayed mapped would keep its globals, and the next load would not start
    // fresh.
    QVERIFY2(!PluginLibrary::isMapped(), "the plug-in could not be unloaded");
}

// Calls licPlugin_init and gives what it printed.
QByteArray EntryPointsTest::initWith(unsigned char xml, int selector, int version, int revision, const Texts& texts)
{
    bool accepted = false;
    QByteArray printed;
    {
        // The block gives standard output back before the caller compares, so that Qt Test's own
        // report is not captured.
        StdoutCapture out;
        accepted = plugin.licPlugin_init(xml, selector, version, revision, texts[0], texts[1], texts[2], texts[3],
                                         texts[4], texts[5]);
        printed = QByteArray::fromStdString(out.take());
    }
    // A refused init is folded into the text: comparing with the expected lines then fails and
    // shows the reason, without a second result to check.
    return accepted ? printed : QByteArray("<init gave false>") + printed;
}

QByteArray EntryPointsTest::about()
{
    // The call hands out the title through this pointer as a block that is freed here. Only the
    // text is compared.
    char* title = nullptr;
    const std::string text = PluginLibrary::text(plugin.licPlugin_getAboutStr(&title));
    delete[] title;
    return QByteArray::fromStdString(text);
}

void EntryPointsTest::initVariantAndVersion_data()
{
    QTest::addColumn<int>("selector");
    QTest::addColumn<int>("version");
    QTest::addColumn<int>("variant");
    QTest::addColumn<bool>("mismatch");

    // Only selector 1 gives variant 1; the neighbours and the extreme values of int all give -1.
    QTest::newRow("selector 1: standard edition") << 1 << 40000 << 1 << false;
    QTest::newRow("selector 0") << 0 << 40000 << -1 << false;
    QTest::newRow("selector 2") << 2 << 40000 << -1 << false;
    QTest::newRow("selector 3") << 3 << 40000 << -1 << false;
    QTest::newRow("selector -1") << -1 << 40000 << -1 << false;
    QTest::newRow("selector INT_MAX") << INT_MAX << 40000 << -1 << false;
    QTest::newRow("selector INT_MIN") << INT_MIN << 40000 << -1 << false;
    // The version must match exactly: 39999 and 40001 both count as a mismatch, and the variant is
    // set all the same.
    QTest::newRow("version one above") << 1 << 40001 << 1 << true;
    QTest::newRow("version one below") << 1 << 39999 << 1 << true;
    QTest::newRow("version 0") << 1 << 0 << 1 << true;
    QTest::newRow("version 30600, custom") << 0 << 30600 << -1 << true;
}

void EntryPointsTest::initVariantAndVersion()
{
    QFETCH(int, selector);
    QFETCH(int, version);
    QFETCH(int, variant);
    QFETCH(bool, mismatch);

    // A mismatch adds its line after the usual one but does not make init fail, since initWith
    // would then put its marker in front.
    QCOMPARE(initWith(0, selector, version, 5, textsA), mismatch ? licLine + mismatchLine : licLine);
    QCOMPARE(plugin.licPlugin_getIntVal(2), variant);

    const QByteArray text = about();
    // On a mismatch the about text shows 0.0.0 in place of the version passed in. The other five
    // texts must still appear, so the loop starts at 1.
    QCOMPARE(text.contains(textsA[0]), !mismatch);
    QCOMPARE(text.contains("0.0.0"), mismatch);
    for (std::size_t i = 1; i < textsA.size(); ++i)
        QVERIFY2(text.contains(textsA[i]), textsA[i]);
}

void EntryPointsTest::initCopiesTheTexts()
{
    // Bytes above 0x7F pass unchanged; the host's buffers may change later.
    char version[] = "4.0.0";
    // A lone E9 byte is not valid UTF-8, while the C3 A4 in the suffix is. A detour through a
    // UTF-8 conversion would change the first.
    char revision[] = "(rev. caf\xE9)";
    char serialization[] = "serial-99";
    char suffix[] = "suffix-\xC3\xA4";
    char date[] = "Mar 03 2033";
    char qt[] = "5.77.3";
    QCOMPARE(initWith(0, 1, 40000, 5, {{version, revision, serialization, suffix, date, qt}}), licLine);
    const QByteArray before = about();
    // strlen leaves the terminating zero in place, so a plug-in that had kept the pointers would
    // show a row of X of the same length instead of reading past the end.
    for (char* buffer : {version, revision, serialization, suffix, date, qt})
        std::memset(buffer, 'X', std::strlen(buffer));

    QCOMPARE(about(), before);
    // Equal texts before and after would also come from an about text that lacked them, so their
    // presence is checked too.
    for (const char* text : {"4.0.0", "(rev. caf\xE9)", "serial-99", "suffix-\xC3\xA4", "Mar 03 2033", "5.77.3"})
        QVERIFY2(before.contains(text), text);
}

void EntryPointsTest::nullTextIsEmpty_data()
{
    QTest::addColumn<int>("nullText"); // index into the six texts, -1 for all of them

    QTest::newRow("version") << 0;
    QTest::newRow("revision") << 1;
    QTest::newRow("serialization version") << 2;
    QTest::newRow("Qt suffix") << 3;
    QTest::newRow("build date") << 4;
    QTest::newRow("Qt version") << 5;
    QTest::newRow("all six") << -1;
}

void EntryPointsTest::nullTextIsEmpty()
{
    QFETCH(int, nullText);
    // Both sets start as textsA and differ in the chosen places only. For row 2, withNull[2] is
    // null and withEmpty[2] is "", while the other five stay the same.
    Texts withNull = textsA;
    Texts withEmpty = textsA;
    for (int i = 0; i < 6; ++i) {
        if (nullText == -1 || nullText == i) {
            withNull[i] = nullptr;
            withEmpty[i] = "";
        }
    }

    QCOMPARE(initWith(0, 1, 40000, 5, withEmpty), licLine);
    const QByteArray expected = about();
    // Other texts in between, so a call that gave up half-way shows.
    QCOMPARE(initWith(0, 1, 40000, 5, textsB), licLine);
    QCOMPARE(initWith(0, 1, 40000, 5, withNull), licLine);
    QCOMPARE(about(), expected);
    // The row for all six has -1, which is no index into the texts.
    if (nullText >= 0)
        QVERIFY(!about().contains(textsA[nullText]));
}

void EntryPointsTest::secondInitReplacesValues()
{
    QCOMPARE(initWith(1, 1, 40000, 5, textsA), licLine);
    QCOMPARE(plugin.licPlugin_getIntVal(2), 1);

    // Selector, revision and all texts change at once; the variant must fall from 1 back to -1 and
    // not keep the first call's value.
    QCOMPARE(initWith(0, 0, 40000, 6, textsB), licLine);
    QCOMPARE(plugin.licPlugin_getIntVal(2), -1);
    const QByteArray text = about();
    // Looks for both sets, so a text that was added to the old one instead of replacing it fails
    // as well.
    for (std::size_t i = 0; i < textsA.size(); ++i) {
        QVERIFY2(!text.contains(textsA[i]), textsA[i]);
        QVERIFY2(text.contains(textsB[i]), textsB[i]);
    }

    // A mismatch in a later call does not leave the earlier version text.
    QCOMPARE(initWith(0, 1, 40001, 6, textsB), licLine + mismatchLine);
    QCOMPARE(plugin.licPlugin_getIntVal(2), 1);
    QVERIFY(!about().contains(textsB[0]));
    QVERIFY(about().contains("0.0.0"));
}

void EntryPointsTest::reloadStartsFromInitialState()
{
    // Taken before any init, this is the state that the reloaded plug-in must show again.
    const QByteArray initialAbout = about();
    QCOMPARE(plugin.licPlugin_getIntVal(2), -1);
    QCOMPARE(initWith(1, 1, 40000, 5, textsA), licLine);
    // If init changed nothing, the comparison after the reload would pass without proving
    // anything.
    QVERIFY(about() != initialAbout);

    plugin.unload();
    QVERIFY2(!PluginLibrary::isMapped(), "the plug-in could not be unloaded");
    loaded = plugin.load();
    QVERIFY2(loaded, plugin.error().c_str());

    QCOMPARE(plugin.licPlugin_getIntVal(2), -1);
    QCOMPARE(about(), initialAbout);
}

void EntryPointsTest::phases_data()
{
    QTest::addColumn<int>("selector");
    QTest::addColumn<bool>("initialise"); // false: no licPlugin_init, the variant stays at its initial -1
    QTest::addColumn<QList<int>>("phases");

    // The numbers other than 4, 5 and 6, with negative and extreme ones; the rows that use them
    // expect no effect.
    const QList<int> others = {0, 1, 2, 3, 7, 100, -1, INT_MAX, INT_MIN};
    // Phase 6 runs only where no checker exists: with one it would reach
    // for the maker's web server, which belongs to the update check's tests.
    QTest::newRow("before any init") << 0 << false << QList<int>{4, 6, 5, 6};
    QTest::newRow("custom: create, check, destroy") << 0 << true << QList<int>{4, 6, 5};
    QTest::newRow("custom selector 2: twice each") << 2 << true << QList<int>{4, 4, 6, 6, 5, 5};
    QTest::newRow("custom: other phases") << 0 << true << others;
    QTest::newRow("standard: check before create") << 1 << true << QList<int>{6, 5};
    QTest::newRow("standard: create, destroy") << 1 << true << QList<int>{4, 5};
    QTest::newRow("standard: destroy twice") << 1 << true << QList<int>{4, 5, 5};
    QTest::newRow("standard: create twice") << 1 << true << QList<int>{4, 4, 5};
    QTest::newRow("standard: destroy without create") << 1 << true << QList<int>{5};
    QTest::newRow("standard: check after destroy") << 1 << true << QList<int>{4, 5, 6};
    QTest::newRow("standard: other phases") << 1 << true << others;
    // Gives 4, then the nine others, then 5, so that the unknown phases run while a checker
    // exists.
    QTest::newRow("standard: other phases around a checker") << 1 << true << (QList<int>{4} + others + QList<int>{5});
}

void EntryPointsTest::phases()
{
    QFETCH(int, selector);
    QFETCH(bool, initialise);
    QFETCH(QList<int>, phases);

    if (initialise)
        QCOMPARE(initWith(0, selector, 40000, 5, textsA), licLine);

    QByteArray printed;
    {
        // One capture spans the whole sequence, so output from any phase in it shows.
        StdoutCapture out;
        for (int phase : phases)
            plugin.licPlugin_run(phase);
        printed = QByteArray::fromStdString(out.take());
    }
    // No sequence may print, leave a message in string 9 or change the variant. The row without
    // init has selector 0 and so expects -1, the initial value.
    QCOMPARE(printed, QByteArray());
    QCOMPARE(PluginLibrary::text(plugin.licPlugin_getStringVal(9)), std::string());
    QCOMPARE(plugin.licPlugin_getIntVal(2), selector == 1 ? 1 : -1);
}

void EntryPointsTest::simMessageGivesNull()
{
    // The values all differ, so a write to the first element of either array is noticed. The
    // second call passes real pointers, the first one nulls; both must give null.
    int auxiliary[4] = {11, 22, 33, 44};
    int replyData[4] = {55, 66, 77, 88};
    QCOMPARE(plugin.simMessage(0, nullptr, nullptr, nullptr), nullptr);
    QCOMPARE(plugin.simMessage(7, auxiliary, auxiliary, replyData), nullptr);
    QCOMPARE(auxiliary[0], 11);
    QCOMPARE(replyData[0], 55);
}

// The main made here has no GUI application, so these tests run without a display.
QTEST_GUILESS_MAIN(EntryPointsTest)
#include "tst_entry_points.moc"
