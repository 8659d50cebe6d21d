// The identity answers by id (texts, flags, numbers), asked through the
// exported queries of the built plug-in, for both variants, for ids outside
// the tables and before the host has initialised the plug-in.
#include "identity_plugin.h"

#include <QtTest>
#include <climits>

namespace {

// The rows for id 12 point here for both variants. The pieces are joined with nothing between
// them, so the space that ends the first and second piece is part of the expected text.
const char crashQuestion[] =
    "It seems that Quellvantor crashed in last session (or you might be running several instances of "
    "Quellvantor in parallel). Would you like to try to recover auto-saved scenes? (see also "
    "Quellvantor's installation folder for backuped scenes)";

struct StringAnswer {
    int id;
    const char* standard;
    const char* custom;
};
// The two variants differ in ids 1, 2 and 6 only. The ids listed in beforeInit_data need a row
// here and in boolAnswers, because the row found there is dereferenced directly.
const StringAnswer stringAnswers[] = {
    {0, "", ""},
    {1, ":/imageFiles/splashCampus.png", ":/imageFiles/splashBasic.png"},
    {2, "Quellvantor Campus", "Quellvantor (customized)"},
    {3, "", ""},
    {4, ":/imageFiles/icon.png", ":/imageFiles/icon.png"},
    {5, "Help topics", "Help topics"},
    {6, "About Quellvantor Campus...", "About Quellvantor..."},
    {7, "Credits...", "Credits..."},
    {8, "", ""},
    {9, "", ""}, // no update checker exists in these tests
    {10, "", ""},
    {11, "Quellvantor Crash", "Quellvantor Crash"},
    {12, crashQuestion, crashQuestion},
    {13, "scenes", "scenes"},
    {14, "models", "models"},
    {15, "non-mobile", "non-mobile"},
    {16, "dfltscn.ttt", "dfltscn.ttt"},
    {17, "", ""},
    {18, "", ""},
    {1000, "", ""},
    {-1, "", ""},
    {INT_MIN, "", ""},
    {INT_MAX, "", ""},
};

struct BoolAnswer {
    int id;
    bool standard;
    bool custom;
};
// Id 17 is the one flag on which the variants disagree, which is why selectorGivesVariant asks for
// it.
const BoolAnswer boolAnswers[] = {
    {0, false, false}, {1, false, false}, {2, true, true},   {3, true, true},     {4, true, true},
    {5, true, true},   {6, true, true},   {7, true, true},   {8, false, false},   {9, true, true},
    {10, true, true},  {11, true, true},  {12, true, true},  {13, false, false},  {14, true, true},
    {15, false, false}, {16, true, true}, {17, true, false}, {18, false, false},  {1000, false, false},
    {-1, false, false}, {INT_MIN, false, false}, {INT_MAX, false, false},
};

struct IntAnswer {
    int id;
    int standard;
    int custom;
};
// Only id 2 tells the variants apart (1 against -1). Ids without a number of their own give -1, so
// this table lists just a few of them and beforeInit_data fills in -1 for the rest.
const IntAnswer intAnswers[] = {
    {0, 0, 0}, {1, 1, 1}, {2, 1, -1}, {3, -1, -1}, {17, -1, -1}, {1000, -1, -1}, {-1, -1, -1},
    {INT_MIN, -1, -1}, {INT_MAX, -1, -1},
};

// Makes two test rows from each entry: {17, true, false} becomes "standard, id 17" expecting true
// and "custom, id 17" expecting false. The type of the answer fields must equal that of the
// "expected" column, since Qt Test checks the type of each streamed value.
template <typename Answer>
void addRowsForBothVariants(const Answer* begin, const Answer* end)
{
    for (const Answer* row = begin; row != end; ++row) {
        QTest::addRow("standard, id %d", row->id) << standardSelector << row->id << row->standard;
        QTest::addRow("custom, id %d", row->id) << customSelector << row->id << row->custom;
    }
}

} // namespace

// The tests share one loaded plug-in, and the variant chosen by an earlier row stays in force. A
// test therefore calls plugin.init with its own selector before it asks anything; beforeInit
// instead loads a fresh library to get rid of that state.
class TestIdentityQueries : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this before each data row. It loads only when nothing is loaded, so it does not
    // reset the variant; a failure here keeps the row's test function from running.
    void init()
    {
        if (!plugin.isLoaded())
            QVERIFY2(plugin.loadFresh(), plugin.problem());
    }

    void stringValue_data()
    {
        QTest::addColumn<int>("selector");
        QTest::addColumn<int>("id");
        QTest::addColumn<QByteArray>("expected");
        // The text rows do not go through addRowsForBothVariants: a streamed const char* would be
        // stored as a QString and would not match the QByteArray column, so it is converted here.
        for (const StringAnswer& row : stringAnswers) {
            QTest::addRow("standard, id %d", row.id) << standardSelector << row.id << QByteArray(row.standard);
            QTest::addRow("custom, id %d", row.id) << customSelector << row.id << QByteArray(row.custom);
        }
    }
    void stringValue()
    {
        QFETCH(int, selector);
        QFETCH(int, id);
        QFETCH(QByteArray, expected);
        QVERIFY(plugin.init(selector));
        char* block = plugin->licPlugin_getStringVal(id);
        // Checked before the text is read, so that a null answer is reported as such. Ids outside
        // the table must also give a block, holding an empty text.
        QVERIFY2(block, "a text answer is never null");
        QCOMPARE(QByteArray(PluginLibrary::text(block).c_str()), expected);
    }

    void boolValue_data()
    {
        QTest::addColumn<int>("selector");
        QTest::addColumn<int>("id");
        QTest::addColumn<bool>("expected");
        addRowsForBothVariants(std::begin(boolAnswers), std::end(boolAnswers));
    }
    void boolValue()
    {
        QFETCH(int, selector);
        QFETCH(int, id);
        QFETCH(bool, expected);
        QVERIFY(plugin.init(selector));
        QCOMPARE(plugin->licPlugin_getBoolVal(id), expected);
    }

    void intValue_data()
    {
        QTest::addColumn<int>("selector");
        QTest::addColumn<int>("id");
        QTest::addColumn<int>("expected");
        addRowsForBothVariants(std::begin(intAnswers), std::end(intAnswers));
    }
    void intValue()
    {
        QFETCH(int, selector);
        QFETCH(int, id);
        QFETCH(int, expected);
        QVERIFY(plugin.init(selector));
        QCOMPARE(plugin->licPlugin_getIntVal(id), expected);
    }

    // Only selector 1 is the standard edition; each row first announces the
    // other variant, so a later init must replace the earlier one.
    void selectorGivesVariant_data()
    {
        QTest::addColumn<int>("selector");
        QTest::addColumn<bool>("standard");
        QTest::newRow("1") << 1 << true;
        QTest::newRow("0") << 0 << false;
        QTest::newRow("2") << 2 << false;
        QTest::newRow("3") << 3 << false;
        QTest::newRow("-1") << -1 << false;
        // 257 is 0x101. A selector cut down to its low byte would become 1 and wrongly choose the
        // standard edition, so this row demands that the whole int is compared.
        QTest::newRow("257 (low byte 1)") << 257 << false;
        QTest::newRow("INT_MIN") << INT_MIN << false;
        QTest::newRow("INT_MAX") << INT_MAX << false;
    }
    void selectorGivesVariant()
    {
        QFETCH(int, selector);
        QFETCH(bool, standard);
        // Selector 0 is preceded by the standard edition, selector 1 by the custom one. Without
        // this step the rows for the custom variant could pass on a plug-in that ignores init,
        // because custom is also the answer before any init.
        QVERIFY(plugin.init(standard ? customSelector : standardSelector));
        QVERIFY(plugin.init(selector));
        // These three queries are ones whose answers differ between the variants, one for each
        // kind of answer, so a switch that reaches only some of them is noticed.
        QCOMPARE(plugin->licPlugin_getIntVal(2), standard ? 1 : -1);
        QCOMPARE(plugin->licPlugin_getBoolVal(17), standard);
        QCOMPARE(PluginLibrary::text(plugin->licPlugin_getStringVal(2)),
                 std::string(standard ? "Quellvantor Campus" : "Quellvantor (customized)"));
    }

    // A fresh library has seen no init: every query answers for the custom
    // compilation.
    void beforeInit_data()
    {
        QTest::addColumn<int>("id");
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("flag");
        QTest::addColumn<int>("number");
        // A mix of ids: outside the tables, equal in both variants, and different between them (1,
        // 2, 6 and 17).
        for (int id : {-1, 0, 1, 2, 6, 9, 12, 16, 17, 1000}) {
            const auto textRow = std::find_if(std::begin(stringAnswers), std::end(stringAnswers),
                                              [id](const StringAnswer& row) { return row.id == id; });
            const auto flagRow = std::find_if(std::begin(boolAnswers), std::end(boolAnswers),
                                              [id](const BoolAnswer& row) { return row.id == id; });
            const auto numberRow = std::find_if(std::begin(intAnswers), std::end(intAnswers),
                                                [id](const IntAnswer& row) { return row.id == id; });
            // Ids 6, 9, 12 and 16 have no row in intAnswers and expect -1. Id 6, for example,
            // expects "About Quellvantor...", true and -1.
            QTest::addRow("id %d", id) << id << QByteArray(textRow->custom) << flagRow->custom
                                       << (numberRow != std::end(intAnswers) ? numberRow->custom : -1);
        }
    }
    void beforeInit()
    {
        QFETCH(int, id);
        QFETCH(QByteArray, text);
        QFETCH(bool, flag);
        QFETCH(int, number);
        // Loaded anew for each row, because the library kept by init() may already have been given
        // a selector by another test.
        QVERIFY2(plugin.loadFresh(), plugin.problem());
        QCOMPARE(QByteArray(PluginLibrary::text(plugin->licPlugin_getStringVal(id)).c_str()), text);
        QCOMPARE(plugin->licPlugin_getBoolVal(id), flag);
        QCOMPARE(plugin->licPlugin_getIntVal(id), number);
    }

    // Query 9 hands out the checker's notification; with no checker it is
    // empty. Phase 4 under the custom compilation must not create one.
    void pendingMessageWithoutChecker_data()
    {
        QTest::addColumn<int>("selector");
        QTest::addColumn<QList<int>>("phases");
        QTest::newRow("standard, no phase") << standardSelector << QList<int>();
        QTest::newRow("standard, check before creation") << standardSelector << QList<int>{6};
        QTest::newRow("custom, created") << customSelector << QList<int>{4};
        QTest::newRow("custom, created and checked") << customSelector << QList<int>{4, 6};
        QTest::newRow("custom, full course") << customSelector << QList<int>{4, 6, 5};
    }
    void pendingMessageWithoutChecker()
    {
        QFETCH(int, selector);
        QFETCH(QList<int>, phases);
        QVERIFY(plugin.init(selector));
        // Capturing starts after init, so only what the phases and the queries print counts.
        StdoutCapture console;
        for (int phase : phases)
            plugin->licPlugin_run(phase);
        // Asked twice, so that an answer which changes after the first request is noticed too.
        for (int call = 0; call < 2; ++call)
            QCOMPARE(PluginLibrary::text(plugin->licPlugin_getStringVal(9)), std::string());
        QCOMPARE(console.take(), std::string());
    }

    void queriesPrintNothing()
    {
        QVERIFY(plugin.init(standardSelector));
        StdoutCapture console;
        for (int id : {-1, 0, 2, 9, 12, 17, 1000}) {
            // The text block belongs to the caller and is released here; the flag and the number
            // are dropped, as only the output matters in this test.
            delete[] plugin->licPlugin_getStringVal(id);
            plugin->licPlugin_getBoolVal(id);
            plugin->licPlugin_getIntVal(id);
        }
        QCOMPARE(console.take(), std::string());
    }

private:
    // Outlives the single tests, and with it the library and the last selector given to it.
    IdentityPlugin plugin;
};

QTEST_GUILESS_MAIN(TestIdentityQueries)
#include "tst_identity_queries.moc"
