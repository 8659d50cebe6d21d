// The demo's window, offscreen: what its widgets show must be the plug-in's
// answers, and the screenshot it saves must be a real picture.
#include "demo_process.h"

#include <QImage>
#include <QSet>
#include <QtTest>

// Compares the window with the plug-in through the text report that the demo prints about its own
// widgets; only the screenshot is examined directly.
class DemoWindowTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void windowShowsThePluginsAnswers_data();
    void windowShowsThePluginsAnswers();

private:
    // A second instance in the test's process; the test gives it the same init values as the demo
    // before it asks for answers.
    PluginLibrary plugin;
};

void DemoWindowTest::initTestCase()
{
    QVERIFY2(plugin.load(), plugin.error().c_str());
}

// One row per edition. The custom edition must never show a notification, while for the standard
// one it depends on whether the plug-in was built with the update check.
void DemoWindowTest::windowShowsThePluginsAnswers_data()
{
    QTest::addColumn<QString>("edition");
    QTest::addColumn<int>("selector");
    QTest::addColumn<bool>("notifies");

    QTest::newRow("standard") << "standard" << 1 << demoPluginChecksForUpdates;
    QTest::newRow("custom") << "custom" << 0 << false;
}

void DemoWindowTest::windowShowsThePluginsAnswers()
{
    QFETCH(QString, edition);
    QFETCH(int, selector);
    QFETCH(bool, notifies);
    // The edition is part of the name, so the rows do not overwrite each other's picture.
    const QString screenshot = QStringLiteral(DEMO_SCREENSHOT_DIR "/demo-window-%1.png").arg(edition);
    // A picture left by an earlier run would otherwise pass the checks below even if the demo
    // saved nothing.
    QFile::remove(screenshot);

    DemoCopy demo;
    QVERIFY(demo.isValid());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Lets Qt draw the widgets in memory, so the test also runs on a machine without a display.
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    const DemoRun run = demo.run({"--gui", "--fresh", "--screenshot", screenshot, "--edition", edition,
                                  "--build-date", "Mar 05 2021", "--qt-version", "5.9.9", "--qt-suffix", "S"},
                                 environment);
    QVERIFY2(run.finished && run.exitCode == 0, qPrintable(run.err + run.out));
    const QString& report = run.out;

    // These values have to match the demo's run: the date, the Qt version and the suffix are the
    // options given above, the others are the demo's defaults. Changing one side alone makes the
    // texts differ.
    plugin.licPlugin_init(0, selector, 40000, 1, "4.0.0", "(rev. 1)", "22", "S", "Mar 05 2021", "5.9.9");
    QCOMPARE(rowValue(report, "window title", "windowTitle()"), quoted(plugin.text(plugin.licPlugin_getStringVal(2))));
    QCOMPARE(rowValue(report, "Help menu", "actions()"),
             QStringList({quoted(plugin.text(plugin.licPlugin_getStringVal(5))),
                          quoted(plugin.text(plugin.licPlugin_getStringVal(6))),
                          quoted(plugin.text(plugin.licPlugin_getStringVal(7)))})
                 .join(' '));
    char* title = nullptr;
    const std::string aboutText = plugin.text(plugin.licPlugin_getAboutStr(&title));
    QCOMPARE(rowValue(report, "about box title", "windowTitle()"), quoted(plugin.text(title)));
    QCOMPARE(blockAfter(report, "about box text", "text()"), QString::fromStdString(aboutText));

    const QString icon = rowValue(report, "window icon", "windowIcon()");
    // The row ends with the quoted file name, so the start shows that an image was loaded and the
    // end that it came from the plug-in's path.
    QVERIFY2(!icon.startsWith("none") && icon.endsWith(quoted(plugin.text(plugin.licPlugin_getStringVal(4)))),
             qPrintable(icon));
    const QString splash = rowValue(report, "splash image", "QSplashScreen");
    QVERIFY2(!splash.startsWith("none") && splash.endsWith(quoted(plugin.text(plugin.licPlugin_getStringVal(1)))),
             qPrintable(splash));
    if (notifies) {
        const QString note = blockAfter(report, "notification box", "text()");
        QVERIFY2(note.startsWith("A new Quellvantor version is available for download: Quellvantor V4.1.0"),
                 qPrintable(report));
    } else {
        // With an empty call the pattern of rowValue asks for two runs of spaces, so at least two
        // spaces must stand between the label and the value.
        QCOMPARE(rowValue(report, "notification box", ""), QStringLiteral("none"));
    }

    const QImage picture(screenshot);
    // QImage is null when the file is missing or cannot be decoded.
    QVERIFY2(!picture.isNull(), qPrintable(screenshot));
    QVERIFY(picture.width() >= 600 && picture.height() >= 400);
    QSet<QRgb> colours;
    // Every eighth pixel in both directions is enough: a 600 by 400 picture gives 75 times 50, or
    // 3750 samples, of which at least 9 must differ in colour.
    for (int y = 0; y < picture.height(); y += 8) {
        for (int x = 0; x < picture.width(); x += 8)
            colours.insert(picture.pixel(x, y));
    }
    QVERIFY2(colours.size() > 8, "the screenshot is nearly blank");
}

// QImage needs no GUI application, so this test too does without one.
QTEST_GUILESS_MAIN(DemoWindowTest)
#include "tst_demo_window.moc"
