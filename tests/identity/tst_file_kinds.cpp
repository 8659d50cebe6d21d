// The scene and model file kinds through the exported queries of the built
// plug-in: classification, model-name test, ending lists and the answer per
// kind, for both variants and both settings of the XML flag.
#include "identity_plugin.h"
#include "inaccessible_page.h"

#include <QtTest>
#include <climits>

namespace {

struct Setting {
    const char* name;
    int selector;
    unsigned char xmlFiles;
};
// Both variants with the XML flag off and on. The order is fixed by SettingIndex, which also
// numbers the columns of the tables below.
const Setting settings[] = {
    {"standard", standardSelector, 0},
    {"standard+xml", standardSelector, 1},
    {"custom", customSelector, 0},
    {"custom+xml", customSelector, 1},
};
enum SettingIndex { Standard, StandardXml, Custom, CustomXml };

// A row holds the expected kind of one name under all four settings, with 0 for a name of no known
// kind. For "a.ttb" that is 8 in both standard columns and 0 in both custom ones.
struct NameKinds {
    const char* name; // nullptr: a null text pointer
    int kind[4];      // by SettingIndex
};
// An ending counts only with its dot, in lower case and at the very end: "a.ttm.bin" is 9 and
// "a.ttt.bak" is 0. The dot explains why ".simscene.xml" is 13 while "folder/simscene.xml" is 0.
// The two XML kinds appear only for the standard variant with the flag on.
const NameKinds nameKinds[] = {
    {"a.ttt", {1, 1, 1, 1}},
    {"a.ttm", {2, 2, 2, 2}},
    {"a.ttmt", {3, 3, 0, 0}},
    {"a.ttb", {8, 8, 0, 0}},
    {"a.bin", {9, 9, 0, 0}},
    {"x.simscene.xml", {0, 13, 0, 0}},
    {"x.simmodel.xml", {0, 14, 0, 0}},
    {".simscene.xml", {0, 13, 0, 0}},
    {"simscene.xml", {0, 0, 0, 0}},
    {"folder/simscene.xml", {0, 0, 0, 0}},
    {"folder/simmodel.xml", {0, 0, 0, 0}},
    {"x.Simscene.xml", {0, 0, 0, 0}},
    {"x.simscene.XML", {0, 0, 0, 0}},
    {"x.xml", {0, 0, 0, 0}},
    {"A.TTT", {0, 0, 0, 0}},
    {"a.TTM", {0, 0, 0, 0}},
    {".ttt", {1, 1, 1, 1}},
    {".ttm", {2, 2, 2, 2}},
    {"ttt", {0, 0, 0, 0}},
    {"tt", {0, 0, 0, 0}},
    {"", {0, 0, 0, 0}},
    {nullptr, {0, 0, 0, 0}},
    {"C:/scenes/robot.ttt", {1, 1, 1, 1}},
    {"scenes\\robot.ttm", {2, 2, 2, 2}},
    {"a.ttt.bak", {0, 0, 0, 0}},
    {"a.ttt ", {0, 0, 0, 0}},
    {"a.ttmx", {0, 0, 0, 0}},
    {"a.simscene.xml.ttm", {2, 2, 2, 2}},
    {"a.ttm.simmodel.xml", {0, 14, 0, 0}},
    {"a.ttm.bin", {9, 9, 0, 0}},
};

// The setting is a SettingIndex. Mode 1 lists scene endings and mode 2 model endings. The standard
// variant has its XML endings at position 2 and lists the scene one even with the flag off; the
// custom variant has them at position 1, and only with the flag on.
struct ListedEnding {
    int setting;
    int mode;
    int position;
    const char* text;
};
// Every non-empty entry of the ending lists; all others answer "".
const ListedEnding listedEndings[] = {
    {Standard, 1, 0, "ttt"},         {Standard, 2, 0, "ttm"},          {Standard, 1, 2, "simscene.xml"},
    {StandardXml, 1, 0, "ttt"},      {StandardXml, 2, 0, "ttm"},       {StandardXml, 1, 2, "simscene.xml"},
    {StandardXml, 2, 2, "simmodel.xml"},
    {Custom, 1, 0, "ttt"},           {Custom, 2, 0, "ttm"},
    {CustomXml, 1, 0, "ttt"},        {CustomXml, 2, 0, "ttm"},         {CustomXml, 1, 1, "simscene.xml"},
    {CustomXml, 2, 1, "simmodel.xml"},
};

struct ReadAnswer {
    int kind;
    int standard;
    int custom;
};
// The variants differ only for kinds up to 0, which the custom one answers with 1 and the standard
// one with -3. Both give 1 for kinds 1 to 3 and 6 to 8, and -3 for the others listed.
const ReadAnswer readAnswers[] = {
    {INT_MIN, -3, 1}, {-1, -3, 1}, {0, -3, 1},  {1, 1, 1},    {2, 1, 1},      {3, 1, 1},
    {4, -3, -3},      {5, -3, -3}, {6, 1, 1},   {7, 1, 1},    {8, 1, 1},      {9, -3, -3},
    {10, -3, -3},     {11, -3, -3}, {12, -3, -3}, {13, -3, -3}, {14, -3, -3}, {15, -3, -3},
    {1000, -3, -3},   {INT_MAX, -3, -3},
};

// A QByteArray made from a null pointer is null, one made from "" is merely empty. constData()
// returns a valid pointer for both, so without this test the null rows would repeat the empty-name
// rows.
const char* nameOrNull(const QByteArray& name)
{
    return name.isNull() ? nullptr : name.constData();
}

QByteArray rowName(const char* name)
{
    // Null and empty names get labels of their own, since both would otherwise look alike in the
    // test log.
    return name ? (*name ? QByteArray("\"") + name + "\"" : QByteArray("empty name")) : QByteArray("null name");
}

} // namespace

class TestFileKinds : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        // The library stays loaded between rows, so the setting of an earlier row persists until
        // the next init. Each test below therefore runs init first, or reloads the library.
        if (!plugin.isLoaded())
            QVERIFY2(plugin.loadFresh(), plugin.problem());
    }

    void classification_data()
    {
        QTest::addColumn<int>("selector");
        QTest::addColumn<int>("xmlFiles");
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<int>("kind");
        for (const NameKinds& row : nameKinds) {
            // Every name is tried under every setting, and s picks the matching column of the row
            // as the expected kind.
            for (int s = 0; s < 4; ++s)
                QTest::addRow("%s, %s", settings[s].name, rowName(row.name).constData())
                    << settings[s].selector << int(settings[s].xmlFiles) << QByteArray(row.name) << row.kind[s];
        }
    }
    void classification()
    {
        QFETCH(int, selector);
        QFETCH(int, xmlFiles);
        QFETCH(QByteArray, name);
        QFETCH(int, kind);
        QVERIFY(plugin.init(selector, static_cast<unsigned char>(xmlFiles)));
        QCOMPARE(plugin->licPlugin_getIntVal_str(0, nameOrNull(name)), kind);
    }

    // Modes 1 and 2 belong to a format that is not built; all others
    // outside mode 0 are undefined. None of them classifies.
    void classificationOutsideModeZero_data()
    {
        QTest::addColumn<int>("selector");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QByteArray>("name");
        // Only the name and the selector of these two settings are used; the test itself turns the
        // XML flag on for both.
        for (const Setting& setting : {settings[StandardXml], settings[Custom]}) {
            for (int mode : {1, 2, 3, 7, -1, INT_MIN, INT_MAX}) {
                // The cast gives the null entry the same type as the literals; a bare nullptr
                // would keep the list from having one element type.
                for (const char* name : {"a.ttt", "a.ttm", "x.simscene.xml", "", static_cast<const char*>(nullptr)})
                    QTest::addRow("%s, mode %d, %s", setting.name, mode, rowName(name).constData())
                        << setting.selector << mode << QByteArray(name);
            }
        }
    }
    void classificationOutsideModeZero()
    {
        QFETCH(int, selector);
        QFETCH(int, mode);
        QFETCH(QByteArray, name);
        QVERIFY(plugin.init(selector, 1));
        // An unsupported mode gives -1, which stays distinct from the 0 that mode 0 gives for an
        // unknown name.
        QCOMPARE(plugin->licPlugin_getIntVal_str(mode, nameOrNull(name)), -1);
    }

    void modelName_data()
    {
        QTest::addColumn<int>("selector");
        QTest::addColumn<int>("xmlFiles");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<bool>("model");
        struct Case {
            int mode;
            const char* name;
            bool model;
        };
        // True needs mode 0 and the exact ending ".ttm". An XML model name is refused even where
        // classification gives it kind 14, and "b.ttmt" shows that a longer ending does not pass.
        const Case cases[] = {
            {0, "b.ttm", true},
            {0, ".ttm", true},
            {0, "models/b.ttm", true},
            {0, "b.ttmt", false},
            {0, "b.ttt", false},
            {0, "B.TTM", false},
            {0, "ttm", false},
            {0, "x.simmodel.xml", false},
            {0, "", false},
            {0, nullptr, false},
            {1, "b.ttm", false},
            {1, nullptr, false},
            {2, "b.ttm", false},
            {3, "b.ttm", false},
            {-1, "b.ttm", false},
            {INT_MIN, "b.ttm", false},
        };
        // One expected answer serves all four settings, because neither the variant nor the XML
        // flag may change this test.
        for (const Setting& setting : settings) {
            for (const Case& c : cases)
                QTest::addRow("%s, mode %d, %s", setting.name, c.mode, rowName(c.name).constData())
                    << setting.selector << int(setting.xmlFiles) << c.mode << QByteArray(c.name) << c.model;
        }
    }
    void modelName()
    {
        QFETCH(int, selector);
        QFETCH(int, xmlFiles);
        QFETCH(int, mode);
        QFETCH(QByteArray, name);
        QFETCH(bool, model);
        QVERIFY(plugin.init(selector, static_cast<unsigned char>(xmlFiles)));
        QCOMPARE(plugin->licPlugin_getBoolVal_str(mode, nameOrNull(name)), model);
    }

    void endingLists_data()
    {
        QTest::addColumn<int>("selector");
        QTest::addColumn<int>("xmlFiles");
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("position");
        QTest::addColumn<QByteArray>("ending");
        for (int s = 0; s < 4; ++s) {
            for (int mode : {0, 1, 2, 3, -1}) {
                for (int position : {0, 1, 2, 3, -1, 1000}) {
                    // Combinations missing from the table expect an empty text. For the standard
                    // setting with XML off, mode 1 at position 2 finds "simscene.xml", while mode
                    // 2 at position 2 finds nothing and stays empty.
                    QByteArray ending = "";
                    for (const ListedEnding& listed : listedEndings) {
                        if (listed.setting == s && listed.mode == mode && listed.position == position)
                            ending = listed.text;
                    }
                    QTest::addRow("%s, mode %d, position %d", settings[s].name, mode, position)
                        << settings[s].selector << int(settings[s].xmlFiles) << mode << position << ending;
                }
            }
        }
    }
    void endingLists()
    {
        QFETCH(int, selector);
        QFETCH(int, xmlFiles);
        QFETCH(int, mode);
        QFETCH(int, position);
        QFETCH(QByteArray, ending);
        QVERIFY(plugin.init(selector, static_cast<unsigned char>(xmlFiles)));
        char* block = plugin->licPlugin_getStringVal_int(mode, position);
        // Checked before the block is turned into a string, so that a null answer fails with this
        // message.
        QVERIFY2(block, "a text answer is never null");
        QCOMPARE(QByteArray(PluginLibrary::text(block).c_str()), ending);
    }

    // The flag is on for every non-zero value, not only for 1.
    void anyNonZeroFlagEnablesXml_data()
    {
        QTest::addColumn<int>("xmlFiles");
        // 2 and 128 have their lowest bit clear, and 128 and 255 would be negative as signed
        // bytes, so a test of one bit or for a value above zero would be caught.
        for (int flag : {2, 128, 255})
            QTest::addRow("%d", flag) << flag;
    }
    void anyNonZeroFlagEnablesXml()
    {
        QFETCH(int, xmlFiles);
        QVERIFY(plugin.init(standardSelector, static_cast<unsigned char>(xmlFiles)));
        QCOMPARE(plugin->licPlugin_getIntVal_str(0, "x.simscene.xml"), 13);
        QCOMPARE(plugin->licPlugin_getIntVal_str(0, "x.simmodel.xml"), 14);
        QCOMPARE(PluginLibrary::text(plugin->licPlugin_getStringVal_int(2, 2)), std::string("simmodel.xml"));
        // A second init in the same load has to replace the variant: the XML endings move from
        // position 2 to position 1.
        QVERIFY(plugin.init(customSelector, static_cast<unsigned char>(xmlFiles)));
        QCOMPARE(PluginLibrary::text(plugin->licPlugin_getStringVal_int(1, 1)), std::string("simscene.xml"));
        QCOMPARE(PluginLibrary::text(plugin->licPlugin_getStringVal_int(2, 1)), std::string("simmodel.xml"));
    }

    // The host's data block must be neither read nor written: it lies on a
    // page without any access, so touching it ends the test.
    void readOpenFile_data()
    {
        QTest::addColumn<int>("selector");
        QTest::addColumn<int>("xmlFiles");
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("answer");
        for (const ReadAnswer& row : readAnswers) {
            for (const Setting& setting : settings) {
                // The XML flag takes no part in choosing the expected answer; each kind runs with
                // it off and on to show that.
                const bool standard = setting.selector == standardSelector;
                QTest::addRow("%s, kind %d", setting.name, row.kind)
                    << setting.selector << int(setting.xmlFiles) << row.kind
                    << (standard ? row.standard : row.custom);
            }
        }
    }
    void readOpenFile()
    {
        QFETCH(int, selector);
        QFETCH(int, xmlFiles);
        QFETCH(int, kind);
        QFETCH(int, answer);
        QVERIFY(plugin.init(selector, static_cast<unsigned char>(xmlFiles)));
        const testlib::InaccessiblePage page;
        // A null pointer would not be the guarded page, and the call below would then no longer
        // show that the data block is left alone.
        QVERIFY(page.data());
        QCOMPARE(plugin->licPlugin_handleReadOpenFile(kind, page.data()), answer);
    }

    // A fresh library answers as the custom compilation with XML off.
    void beforeInit()
    {
        // Needed because earlier tests have already initialised the shared library.
        QVERIFY2(plugin.loadFresh(), plugin.problem());
        for (const NameKinds& row : nameKinds)
            QVERIFY2(plugin->licPlugin_getIntVal_str(0, row.name) == row.kind[Custom],
                     rowName(row.name).constData());
        QCOMPARE(PluginLibrary::text(plugin->licPlugin_getStringVal_int(1, 1)), std::string());
        QCOMPARE(PluginLibrary::text(plugin->licPlugin_getStringVal_int(2, 1)), std::string());
        QCOMPARE(PluginLibrary::text(plugin->licPlugin_getStringVal_int(1, 0)), std::string("ttt"));
        // Tells the variants apart: the standard one lists "simscene.xml" at this position even
        // with XML off.
        QCOMPARE(PluginLibrary::text(plugin->licPlugin_getStringVal_int(1, 2)), std::string());
        // Kind 0 also separates the variants, as the standard one would answer -3; kind 9 gives -3
        // in both.
        QCOMPARE(plugin->licPlugin_handleReadOpenFile(0, nullptr), 1);
        QCOMPARE(plugin->licPlugin_handleReadOpenFile(9, nullptr), -3);
    }

    void printsNothing()
    {
        QVERIFY(plugin.init(standardSelector, 1));
        StdoutCapture console;
        // Recognised and refused inputs are mixed on purpose, so that neither path may write to
        // standard output. The two ending answers are blocks owned by the caller, hence the
        // delete[].
        plugin->licPlugin_getIntVal_str(0, "x.simscene.xml");
        plugin->licPlugin_getIntVal_str(5, nullptr);
        plugin->licPlugin_getBoolVal_str(0, "b.ttm");
        delete[] plugin->licPlugin_getStringVal_int(2, 2);
        delete[] plugin->licPlugin_getStringVal_int(9, 9);
        plugin->licPlugin_handleReadOpenFile(13, nullptr);
        QCOMPARE(console.take(), std::string());
    }

private:
    IdentityPlugin plugin;
};

// The tests run under a QCoreApplication and need no display.
QTEST_GUILESS_MAIN(TestFileKinds)
#include "tst_file_kinds.moc"
