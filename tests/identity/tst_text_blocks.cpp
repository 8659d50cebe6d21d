// The blocks in which the plug-in hands its texts to the host: each one from
// array new, exactly length + 1 bytes, never null, new on every call and the
// caller's to release.
#include "array_allocation_recorder.h"
#include "identity_plugin.h"

#include <QtTest>
#include <cstring>

namespace {

// An unscoped enum, so its values convert to the int fields and parameters used below. Streamed
// straight into a test row they would keep the enum type, hence the int(...) casts there.
enum Query { StringValue, EndingList, AboutText, AboutTitle };

// One text answer; for the about box the block that is not looked at is
// released at once.
char* ask(PluginLibrary& plugin, int query, int first, int second)
{
    // The string query uses only the first number, as its id; the ending list uses both, as mode
    // and position; the about queries use neither.
    switch (query) {
    case StringValue:
        return plugin.licPlugin_getStringVal(first);
    case EndingList:
        return plugin.licPlugin_getStringVal_int(first, second);
    case AboutText: {
        char* title = nullptr;
        char* text = plugin.licPlugin_getAboutStr(&title);
        // The caller owns the title as well as the text. If no title was set the pointer is still
        // null, and delete[] accepts that.
        delete[] title;
        return text;
    }
    case AboutTitle: {
        char* title = nullptr;
        delete[] plugin.licPlugin_getAboutStr(&title);
        return title;
    }
    }
    // Reached only with a number outside Query; the null then fails the callers' check.
    return nullptr;
}

} // namespace

// The tests get their blocks through ask() and release them themselves. Where sizes or counts
// matter, an ArrayAllocationRecording lives in an inner scope around the call alone, and the
// results are copied out of it before the checks, so allocations made by Qt Test are not mixed in.
class TestTextBlocks : public QObject
{
    Q_OBJECT

private slots:
    // Runs once, before the first test. The library stays loaded for the whole class, and a
    // failure here skips all tests.
    void initTestCase()
    {
        QVERIFY2(plugin.loadFresh(), plugin.problem());
    }

    void blockHasLengthPlusOneBytes_data()
    {
        QTest::addColumn<int>("selector");
        QTest::addColumn<int>("query");
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("second");
        QTest::addColumn<bool>("empty");
        struct Case {
            const char* name;
            int query;
            int first;
            int second;
            bool empty;
        };
        const Case cases[] = {
            {"string id 0", StringValue, 0, 0, true},
            {"string id 3", StringValue, 3, 0, true},
            {"string id 8", StringValue, 8, 0, true},
            {"string id 9, no checker", StringValue, 9, 0, true},
            {"string id 10", StringValue, 10, 0, true},
            {"string id -1", StringValue, -1, 0, true},
            {"string id 17", StringValue, 17, 0, true},
            {"string id 1000", StringValue, 1000, 0, true},
            {"string id 1", StringValue, 1, 0, false},
            {"string id 2", StringValue, 2, 0, false},
            {"string id 6", StringValue, 6, 0, false},
            {"string id 12", StringValue, 12, 0, false},
            {"string id 16", StringValue, 16, 0, false},
            {"ending mode 0", EndingList, 0, 0, true},
            {"ending mode 1 position 3", EndingList, 1, 3, true},
            {"ending mode 3 position 0", EndingList, 3, 0, true},
            {"ending mode 1 position 0", EndingList, 1, 0, false},
            {"ending mode 2 position 0", EndingList, 2, 0, false},
            {"about text", AboutText, 0, 0, false},
            {"about title", AboutTitle, 0, 0, false},
        };
        // The 20 cases run for both variants, which gives 40 rows. Whether a text is empty does
        // not depend on the variant, so one flag per case is enough.
        for (int selector : {standardSelector, customSelector}) {
            for (const Case& c : cases)
                QTest::addRow("%s, %s", selector == standardSelector ? "standard" : "custom", c.name)
                    << selector << c.query << c.first << c.second << c.empty;
        }
    }

    // malloc cannot tell how much was asked for; the recorder can.
    void blockHasLengthPlusOneBytes()
    {
        QFETCH(int, selector);
        QFETCH(int, query);
        QFETCH(int, first);
        QFETCH(int, second);
        QFETCH(bool, empty);
        QVERIFY(plugin.init(selector));
        char* block = nullptr;
        // Stays negative unless the recorder knows the block, which is how a block from another
        // allocator is told apart from an empty text of one byte.
        long long size = -1;
        {
            ArrayAllocationRecording recording;
            block = ask(*plugin, query, first, second);
            size = recording.sizeOf(block);
        }
        QVERIFY2(block, "a text answer is never null");
        const std::size_t length = std::strlen(block);
        // Released before the remaining checks, which leave the function when they fail; they need
        // only the length and size already taken.
        delete[] block;
        QVERIFY2(size >= 0, "the block does not come from array new");
        QCOMPARE(length == 0, empty);
        // "Quellvantor Campus" has 18 characters and needs a block of 19 bytes; an empty text
        // needs 1.
        QCOMPARE(size, static_cast<long long>(length + 1));
    }

    void twoCallsGiveTwoBlocks_data() { blockHasLengthPlusOneBytes_data(); }
    void twoCallsGiveTwoBlocks()
    {
        QFETCH(int, selector);
        QFETCH(int, query);
        QFETCH(int, first);
        QFETCH(int, second);
        QVERIFY(plugin.init(selector));
        char* one = ask(*plugin, query, first, second);
        // The first block is still held here. Had it been released, the allocator could rightly
        // give the same address again and the comparison below would mean nothing.
        char* other = ask(*plugin, query, first, second);
        QVERIFY(one && other);
        QVERIFY2(one != other, "the same block was handed out twice");
        // A deep copy, so it stays valid after the first block is released. The second block must
        // still hold the same text then, which shows that the two share no memory.
        const QByteArray expected(one);
        QCOMPARE(QByteArray(other), expected);
        delete[] one;
        QCOMPARE(QByteArray(other), expected);
        delete[] other;
    }

    // No title is asked for, so only the text block may be made.
    void nullTitleMakesOnlyTheTextBlock()
    {
        QVERIFY(plugin.init(standardSelector));
        int withTitle = 0;
        {
            ArrayAllocationRecording recording;
            char* title = nullptr;
            char* text = plugin->licPlugin_getAboutStr(&title);
            // The baseline for the second call. Only the difference is compared, so array
            // allocations common to both calls do not matter: 2 with a title would require 1
            // without.
            withTitle = recording.count();
            delete[] title;
            delete[] text;
        }
        char* text = nullptr;
        int withoutTitle = 0;
        long long size = -1;
        {
            ArrayAllocationRecording recording;
            text = plugin->licPlugin_getAboutStr(nullptr);
            withoutTitle = recording.count();
            size = recording.sizeOf(text);
        }
        QVERIFY(text);
        const std::size_t length = std::strlen(text);
        delete[] text;
        QCOMPARE(withoutTitle, withTitle - 1);
        QCOMPARE(size, static_cast<long long>(length + 1));
    }

    // When the block cannot be had, the answer is still a block: an empty
    // text of one byte, never null and never an exception into the host.
    void failedAllocationGivesOneByteBlock_data()
    {
        QTest::addColumn<int>("query");
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("second");
        QTest::addColumn<int>("failing"); // which array new fails, counted from 1
        QTest::newRow("string id 1") << int(StringValue) << 1 << 0 << 1;
        QTest::newRow("string id 9, no checker") << int(StringValue) << 9 << 0 << 1;
        QTest::newRow("ending mode 1 position 0") << int(EndingList) << 1 << 0 << 1;
        QTest::newRow("about title") << int(AboutTitle) << 0 << 0 << 1;
        // The title is allocated before the text, so failing the second request hits the text. In
        // the row above, the first request is the title.
        QTest::newRow("about text, after its title") << int(AboutText) << 0 << 0 << 2;
    }

    void failedAllocationGivesOneByteBlock()
    {
        QFETCH(int, query);
        QFETCH(int, first);
        QFETCH(int, second);
        QFETCH(int, failing);
        // Done before recording starts, so that array allocations made by init are not counted and
        // request 1 is the first one of the query itself.
        QVERIFY(plugin.init(standardSelector));
        char* block = nullptr;
        long long size = -1;
        {
            ArrayAllocationRecording recording;
            recording.failRequest(failing);
            // Catches everything, so an exception that escapes is reported as a failure of this
            // row with its own message.
            try {
                block = ask(*plugin, query, first, second);
            } catch (...) {
                QFAIL("an exception left the plug-in");
            }
            size = recording.sizeOf(block);
        }
        QVERIFY2(block, "a text answer is never null");
        // The one-byte block must be known to the recorder as well, so that the host can release
        // it with delete[] like any other answer.
        QCOMPARE(size, 1LL);
        QCOMPARE(block[0], '\0');
        delete[] block;
        // The next call is answered in full again.
        char* again = ask(*plugin, query, first, second);
        QVERIFY(again);
        // Id 9 is empty even when memory is available, as there is no checker. The other queries
        // must give their real text again, which shows that the failure left nothing behind.
        const bool expectEmpty = query == StringValue && first == 9;
        QCOMPARE(std::strlen(again) == 0, expectEmpty);
        delete[] again;
    }

private:
    IdentityPlugin plugin;
};

QTEST_GUILESS_MAIN(TestTextBlocks)
#include "tst_text_blocks.moc"
