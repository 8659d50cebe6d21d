// The about box through the exported query of the built plug-in: its title
// and its six lines for both variants, built from the host's texts.
#include "identity_plugin.h"

#include <QtTest>
#include <cstring>

namespace {

// The credit line up to its open year span. Each test appends the year it expects, or nothing when
// the build date is empty.
const QByteArray creditStart = QByteArray("Copyright (c) ") + LIC_MAKER_NAME + ", 2006-";
const QByteArray webAddress = LIC_WEBSITE_ADDRESS;

// Every text differs from the defaults in HostTextsForInit, so an answer built from other texts
// than those passed here shows up in the comparison.
HostTextsForInit sampleTexts()
{
    HostTextsForInit texts;
    texts.version = "1.2.3";
    texts.revision = "R7";
    texts.serializationVersion = "21";
    texts.qtSuffix = "S";
    texts.buildDate = "Mar 05 2021";
    texts.qtVersion = "5.9.9";
    return texts;
}

struct AboutAnswer {
    QByteArray title;
    QByteArray text;
};

AboutAnswer askAbout(PluginLibrary& plugin)
{
    char* title = nullptr;
    char* text = plugin.licPlugin_getAboutStr(&title);
    // The QByteArrays copy the characters at once, while the strings returned by text() still
    // exist; keeping the c_str() pointers instead would leave them dangling after this statement.
    AboutAnswer answer{PluginLibrary::text(title).c_str(), PluginLibrary::text(text).c_str()};
    return answer;
}

// Line by line, so that a failure names the line that differs.
void compareLines(const QByteArray& actual, const QList<QByteArray>& expected)
{
    // The loop stops at the shorter list, so it never reads past either end. A failing check
    // returns from this helper only and not from the test, which is why the tests call it as their
    // last step.
    const QList<QByteArray> lines = actual.split('\n');
    for (int i = 0; i < qMin(lines.size(), expected.size()); ++i)
        QVERIFY2(lines[i] == expected[i],
                 qPrintable(QStringLiteral("line %1: got \"%2\", expected \"%3\"")
                                .arg(i + 1)
                                .arg(QString::fromLatin1(lines[i]), QString::fromLatin1(expected[i]))));
    // Checked after the lines themselves, so that a differing line is reported first and this
    // catches only missing or extra lines at the end.
    QCOMPARE(lines.size(), expected.size());
}

} // namespace

// One loaded library serves all tests here. Its state carries over from one test to the next, so
// each test announces its own texts before it asks, except the one that reloads the library to see
// it before any init.
class TestAboutText : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this before every test function and every data row. The library is loaded only
    // when none is held, so a failed load is tried again for the next row.
    void init()
    {
        if (!plugin.isLoaded())
            QVERIFY2(plugin.loadFresh(), plugin.problem());
    }

    void aboutBox_data()
    {
        QTest::addColumn<int>("selector");
        QTest::addColumn<int>("hostVersion");
        QTest::addColumn<QByteArray>("buildDate");
        QTest::addColumn<QByteArray>("title");
        QTest::addColumn<QList<QByteArray>>("lines");

        // The six lines in order; the rows below copy this list and replace just the lines that
        // their case changes. The version line has one space after the version and two after the
        // revision, which matters once one of them is empty.
        const QList<QByteArray> customLines = {
            "Quellvantor custom compilation, Version 1.2.3 R7  64bit (serialization version 21)",
            "(Qt Version 5.9.9, S)",
            "",
            "Built Mar 05 2021",
            creditStart + "2021",
            webAddress,
        };
        QList<QByteArray> standardLines = customLines;
        standardLines[0] = "Quellvantor Campus, Version 1.2.3 R7  64bit (serialization version 21)";

        QTest::newRow("custom, sample texts") << customSelector << 40000 << QByteArray("Mar 05 2021")
                                              << QByteArray("About Quellvantor") << customLines;
        // Neither 0 nor 1, so this row shows that the custom variant is what remains when the
        // selector is not the standard one.
        QTest::newRow("custom, selector 2") << 2 << 40000 << QByteArray("Mar 05 2021")
                                            << QByteArray("About Quellvantor") << customLines;
        QTest::newRow("standard, sample texts") << standardSelector << 40000 << QByteArray("Mar 05 2021")
                                                << QByteArray("About Quellvantor Campus") << standardLines;

        // Any host version other than 40000 shows as 0.0.0.
        for (int version : {40001, 39999, 0}) {
            // Only the version text gives way to 0.0.0; revision, serialization version and the
            // other five lines still come from the host.
            QList<QByteArray> mismatch = customLines;
            mismatch[0] = "Quellvantor custom compilation, Version 0.0.0 R7  64bit (serialization version 21)";
            QTest::addRow("custom, host version %d", version)
                << customSelector << version << QByteArray("Mar 05 2021") << QByteArray("About Quellvantor")
                << mismatch;
        }
        QList<QByteArray> standardMismatch = standardLines;
        standardMismatch[0] = "Quellvantor Campus, Version 0.0.0 R7  64bit (serialization version 21)";
        QTest::newRow("standard, host version 40001") << standardSelector << 40001 << QByteArray("Mar 05 2021")
                                                      << QByteArray("About Quellvantor Campus")
                                                      << standardMismatch;

        // The year span ends in the last four characters of the build date;
        // a shorter date is taken whole.
        struct YearCase {
            const char* name;
            const char* buildDate;
            const char* yearEnd;
        };
        const YearCase years[] = {
            {"five characters", "12021", "2021"},
            {"exactly four characters", "2021", "2021"},
            {"three characters", "021", "021"},
            {"one character", "1", "1"},
            {"empty", "", ""},
            {"not a year at its end", "2021 (beta)", "eta)"},
        };
        for (const YearCase& year : years) {
            // The date appears twice: whole in the fourth line and by its end in the fifth. For
            // "12021" that gives "Built 12021" and a span ending in 2021, for "021" both show 021.
            QList<QByteArray> lines = customLines;
            lines[3] = QByteArray("Built ") + year.buildDate;
            lines[4] = creditStart + year.yearEnd;
            QTest::addRow("build date %s", year.name) << customSelector << 40000 << QByteArray(year.buildDate)
                                                      << QByteArray("About Quellvantor") << lines;
        }
    }
    void aboutBox()
    {
        QFETCH(int, selector);
        QFETCH(int, hostVersion);
        QFETCH(QByteArray, buildDate);
        QFETCH(QByteArray, title);
        QFETCH(QList<QByteArray>, lines);
        // Only the build date varies by row among the texts; the version number is a separate
        // argument of init and leaves texts.version as it is.
        HostTextsForInit texts = sampleTexts();
        texts.buildDate = buildDate;
        QVERIFY(plugin.init(selector, 0, hostVersion, texts));
        const AboutAnswer about = askAbout(*plugin);
        QCOMPARE(about.title, title);
        compareLines(about.text, lines);
    }

    // Before any init the texts are empty and the variant is the custom one.
    void beforeInit()
    {
        // Tests that ran earlier may have initialised the shared library, so only a new load
        // brings back the state before any init.
        QVERIFY2(plugin.loadFresh(), plugin.problem());
        const AboutAnswer about = askAbout(*plugin);
        QCOMPARE(about.title, QByteArray("About Quellvantor"));
        // The four spaces after "Version" are the separators left around two empty texts: one
        // before the version, one after it and two after the revision. With no build date the
        // credit line ends at its hyphen.
        compareLines(about.text, {"Quellvantor custom compilation, Version    64bit (serialization version )",
                                  "(Qt Version , )", "", "Built ", creditStart, webAddress});
    }

    // The host may reuse its buffers after init: the about text must show
    // what the host passed, not what its buffers hold later.
    void keepsCopiesOfHostTexts()
    {
        HostTextsForInit texts = sampleTexts();
        QVERIFY(plugin.init(standardSelector, 0, 40000, texts));
        // init takes the texts by reference and no other QByteArray shares their data, so fill
        // overwrites the very buffers whose addresses the plug-in received. A shared copy would
        // make fill detach and write elsewhere, and the test would prove nothing.
        for (QByteArray* text : {&texts.version, &texts.revision, &texts.serializationVersion, &texts.qtSuffix,
                                 &texts.buildDate, &texts.qtVersion})
            text->fill('#');
        const AboutAnswer about = askAbout(*plugin);
        QVERIFY2(!about.text.contains('#'), about.text.constData());
        QVERIFY2(about.text.startsWith("Quellvantor Campus, Version 1.2.3 R7  64bit (serialization version 21)\n"
                                       "(Qt Version 5.9.9, S)\n\nBuilt Mar 05 2021\n"),
                 about.text.constData());
    }

    // Each call hands out new blocks of equal texts; an earlier title
    // block stays the caller's and stays intact.
    void twoCallsGiveEqualTextsInDistinctBlocks()
    {
        QVERIFY(plugin.init(standardSelector, 0, 40000, sampleTexts()));
        char* firstTitle = nullptr;
        char* firstText = plugin->licPlugin_getAboutStr(&firstTitle);
        // The second call starts with a pointer that already holds a block. It has to store a new
        // address there without releasing or rewriting the old block, which firstTitle still
        // refers to.
        char* title = firstTitle;
        char* secondText = plugin->licPlugin_getAboutStr(&title);
        QVERIFY(firstText && secondText && firstTitle && title);
        // Different addresses mean something only while both blocks are alive, since a released
        // address can be handed out again. That is why nothing is deleted before these checks.
        QVERIFY(firstText != secondText);
        QVERIFY(firstTitle != title);
        QCOMPARE(QByteArray(firstText), QByteArray(secondText));
        QCOMPARE(QByteArray(firstTitle), QByteArray("About Quellvantor Campus"));
        QCOMPARE(QByteArray(title), QByteArray(firstTitle));
        delete[] firstText;
        delete[] firstTitle;
        // Read after the first pair is gone, so a second answer that shared storage with the first
        // would show here.
        QCOMPARE(QByteArray(title), QByteArray("About Quellvantor Campus"));
        QVERIFY(QByteArray(secondText).startsWith("Quellvantor Campus, Version 1.2.3 R7"));
        delete[] secondText;
        delete[] title;
    }

    // A second init in the same load: the about text shows the edition and
    // texts of the last one.
    void laterInitShowsItsOwnTexts()
    {
        QVERIFY(plugin.init(standardSelector, 0, 40000, sampleTexts()));
        QVERIFY(askAbout(*plugin).text.startsWith("Quellvantor Campus, Version 1.2.3 R7"));
        StdoutCapture console;
        // Called directly because plugin.init() swallows the printed line, which this test wants
        // to compare. The arguments follow the same order: XML flag, selector, host version, the
        // constant 5 and the six texts.
        QVERIFY(plugin->licPlugin_init(0, customSelector, 40000, 5, "7.8.9", "R2", "23", "T", "Jan 02 2027", "5.15.8"));
        QCOMPARE(console.take(), std::string("lic: 1\n"));
        const AboutAnswer about = askAbout(*plugin);
        QCOMPARE(about.title, QByteArray("About Quellvantor"));
        QVERIFY2(about.text.startsWith("Quellvantor custom compilation, Version 7.8.9 R2  64bit (serialization version 23)\n"
                                       "(Qt Version 5.15.8, T)\n\nBuilt Jan 02 2027\n"),
                 about.text.constData());
    }

    // A host that wants no title still gets the text.
    void nullTitleStillGivesText()
    {
        QVERIFY(plugin.init(customSelector, 0, 40000, sampleTexts()));
        // The text asked for with a title is the reference, so both forms of the call are held to
        // the same answer.
        const QByteArray expected = askAbout(*plugin).text;
        char* text = plugin->licPlugin_getAboutStr(nullptr);
        QVERIFY(text);
        QCOMPARE(QByteArray(PluginLibrary::text(text).c_str()), expected);
    }

    // A host that passes no text for one of the six: that one shows as
    // empty, and every other text and line is as the host passed it.
    void nullHostText_data()
    {
        // An index into the six texts in the order licPlugin_init takes them. The table below and
        // the pointer array in the test must both keep that order.
        QTest::addColumn<int>("absent");
        QTest::addColumn<QList<QByteArray>>("lines");

        const QList<QByteArray> sample = {
            "Quellvantor custom compilation, Version 1.2.3 R7  64bit (serialization version 21)",
            "(Qt Version 5.9.9, S)", "", "Built Mar 05 2021", creditStart + "2021", webAddress,
        };
        // An absent text leaves its separators in place: without the revision, the one space
        // before it and the two after it make three in a row.
        const struct {
            const char* name;
            int line;
            QByteArray shown;
        } absentTexts[] = {
            {"version", 0, "Quellvantor custom compilation, Version  R7  64bit (serialization version 21)"},
            {"revision", 0, "Quellvantor custom compilation, Version 1.2.3   64bit (serialization version 21)"},
            {"serialization version", 0, "Quellvantor custom compilation, Version 1.2.3 R7  64bit (serialization version )"},
            {"Qt suffix", 1, "(Qt Version 5.9.9, )"},
            {"build date", 3, "Built "},
            {"Qt version", 1, "(Qt Version , S)"},
        };
        for (int i = 0; i < 6; ++i) {
            QList<QByteArray> lines = sample;
            lines[absentTexts[i].line] = absentTexts[i].shown;
            // Index 4 is the build date, the only text that reaches two lines, so the year in the
            // credit line disappears too.
            if (i == 4)
                lines[4] = creditStart;
            QTest::addRow("no %s", absentTexts[i].name) << i << lines;
        }
    }
    void nullHostText()
    {
        QFETCH(int, absent);
        QFETCH(QList<QByteArray>, lines);
        const HostTextsForInit sample = sampleTexts();
        // The pointers refer to the buffers of sample, which therefore has to outlive the init
        // call.
        const char* texts[] = {sample.version.constData(),   sample.revision.constData(),
                               sample.serializationVersion.constData(), sample.qtSuffix.constData(),
                               sample.buildDate.constData(), sample.qtVersion.constData()};
        texts[absent] = nullptr;
        StdoutCapture console;
        // IdentityPlugin::init cannot pass a null pointer, because constData() of a QByteArray
        // never returns one; hence the direct call.
        QVERIFY(plugin->licPlugin_init(0, customSelector, 40000, 5, texts[0], texts[1], texts[2], texts[3],
                                       texts[4], texts[5]));
        QCOMPARE(console.take(), std::string("lic: 1\n"));
        const AboutAnswer about = askAbout(*plugin);
        QCOMPARE(about.title, QByteArray("About Quellvantor"));
        compareLines(about.text, lines);
    }

    void printsNothing()
    {
        QVERIFY(plugin.init(standardSelector, 0, 40000, sampleTexts()));
        StdoutCapture console;
        askAbout(*plugin);
        // Covers the path without a title as well. The capture starts after init, whose own line
        // would otherwise be counted.
        delete[] plugin->licPlugin_getAboutStr(nullptr);
        QCOMPARE(console.take(), std::string());
    }

private:
    IdentityPlugin plugin;
};

// Runs the tests with a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TestAboutText)
#include "tst_about_text.moc"
