// The demo's console run against the plug-in's own answers: the demo must
// show exactly what the plug-in answers for the values it passed, run the
// update check against its own server, and turn bad input into one line.
#include "demo_process.h"

#include <QDate>
#include <QFileInfo>
#include <QLocale>
#include <QTcpServer>
#include <QtTest>

namespace {

// The ten arguments of one licPlugin_init call, read back from the demo's report so that the test
// can repeat that call on its own plug-in. The texts are kept as bytes because the plug-in takes C
// strings, and constData() on them stays valid as long as this struct is alive and unchanged.
struct InitCall {
    unsigned char xml = 0;
    int selector = 0;
    int version = 0;
    int revision = 0;
    QByteArray texts[6];
};

// The "> licPlugin_init(...)" line the demo printed before its call.
bool parseInitCall(const QString& report, InitCall& call, QStringList& texts)
{
    // MultilineOption lets ^ and $ match at each line of the report, so the call may stand
    // anywhere in it. The numbers are captures 1 to 4 and the quoted texts captures 5 to 10. The
    // signed patterns let a negative number through to the comparison instead of failing the
    // parse.
    const QRegularExpression line(QStringLiteral("^> licPlugin_init\\((\\d+), (-?\\d+), (-?\\d+), (-?\\d+), "
                                                 "\"(.*)\", \"(.*)\", \"(.*)\", \"(.*)\", \"(.*)\", \"(.*)\"\\)$"),
                                  QRegularExpression::MultilineOption);
    const QRegularExpressionMatch match = line.match(report);
    if (!match.hasMatch())
        return false;
    call.xml = static_cast<unsigned char>(match.captured(1).toInt());
    call.selector = match.captured(2).toInt();
    call.version = match.captured(3).toInt();
    call.revision = match.captured(4).toInt();
    texts.clear();
    // Each text is kept twice: as a QString for comparing with the expected row, and in the local
    // 8-bit encoding for the call. That encoding undoes the fromLocal8Bit() with which runOnce()
    // read the output.
    for (int i = 0; i < 6; ++i) {
        texts << match.captured(5 + i);
        call.texts[i] = match.captured(5 + i).toLocal8Bit();
    }
    return true;
}

// Gives the index of the first line that begins with start, or -1 when there is none. Callers
// compare these indexes to check the order of the output, or add one to get the line that follows.
int lineIndex(const QStringList& lines, const QString& start)
{
    for (int i = 0; i < lines.size(); ++i) {
        if (lines[i].startsWith(start))
            return i;
    }
    return -1;
}

} // namespace

// Each test starts a private demo as a child process and judges it by its exit code, output and
// files. Qt Test runs a slot once for each row made by the slot of the same name ending in _data.
// The class is declared in a .cpp file with Q_OBJECT, so the .moc include at the end has to stay.
class DemoConsoleTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void showsThePluginsAnswers_data();
    void showsThePluginsAnswers();
    void checksForUpdatesOncePerDay();
    void servesTheGivenVersionFile_data();
    void servesTheGivenVersionFile();
    void helpSaysWhetherItChecks();
    void saysWhenBuiltWithoutUpdateCheck();
    void badInput_data();
    void badInput();
    void busyPortIsOneLine();

private:
    // Loaded into the test's own process, apart from the one the demo loads. It keeps what the
    // last licPlugin_init told it, so a test has to repeat the demo's call before it compares
    // answers.
    PluginLibrary plugin;
};

// Qt Test calls this once before the other tests and runs none of them if it fails, so they can
// use the plug-in without checking that it was loaded.
void DemoConsoleTest::initTestCase()
{
    QVERIFY2(plugin.load(), plugin.error().c_str());
}

// Each row gives the command line and the ten values expected from it, in the order of the
// licPlugin_init arguments: XML flag, edition selector, version, revision, then the six texts. The
// standard edition is selector 1 and the custom one 0.
void DemoConsoleTest::showsThePluginsAnswers_data()
{
    QTest::addColumn<QStringList>("arguments");
    // The ten values the demo must pass to licPlugin_init; "*" takes any.
    QTest::addColumn<QStringList>("expectedInit");

    const QStringList hostTexts = {"--version-text", "1.2.3", "--revision-text", "R7", "--serialization-version",
                                   "21",  "--qt-suffix", "S",  "--build-date",    "Mar 05 2021", "--qt-version",
                                   "5.9.9"};
    // The C locale keeps the month name in English whatever the machine's language, as the demo
    // must print it.
    const QString today = QLocale::c().toString(QDate::currentDate(), QStringLiteral("MMM dd yyyy"));
    QTest::newRow("standard edition, texts given") << (QStringList{"--revision", "7"} + hostTexts)
                                                   << QStringList{"0", "1", "40000", "7", "1.2.3", "R7", "21", "S",
                                                                  "Mar 05 2021", "5.9.9"};
    // With no arguments the texts follow from the numbers: 40000 becomes "4.0.0" and revision 1
    // becomes "(rev. 1)". The Qt suffix is left open with "*".
    QTest::newRow("defaults: 40000, running Qt, today") << QStringList{}
                                                         << QStringList{"0", "1", "40000", "1", "4.0.0", "(rev. 1)",
                                                                        "22", "*", today, qVersion()};
    QTest::newRow("standard edition with XML files") << (QStringList{"--xml"} + hostTexts)
                                                     << QStringList{"1", "1", "40000", "1", "1.2.3", "R7", "21", "S",
                                                                    "Mar 05 2021", "5.9.9"};
    QTest::newRow("custom compilation with XML files") << (QStringList{"--edition", "custom", "--xml"} + hostTexts)
                                                       << QStringList{"1", "0", "40000", "1", "1.2.3", "R7", "21",
                                                                      "S", "Mar 05 2021", "5.9.9"};
    // The version packs two digits each for minor and patch, so 40100 must be shown as "4.1.0".
    // This row is the one that takes the mismatch branches of the test.
    QTest::newRow("host version that the plug-in does not expect")
        << QStringList{"--host-version", "40100"}
        << QStringList{"0", "1", "40100", "1", "4.1.0", "(rev. 1)", "22", "*", today, qVersion()};
}

// Works in two stages. First it checks that the demo passed the values its command line calls for;
// then it makes the same call on the local plug-in and compares each row of the report with a
// fresh answer. No product text is written down here, so a changed plug-in text needs no change in
// the test.
void DemoConsoleTest::showsThePluginsAnswers()
{
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, expectedInit);
    DemoCopy demo;
    QVERIFY(demo.isValid());
    const DemoRun run = demo.run(arguments);
    QVERIFY2(run.finished && run.exitCode == 0, qPrintable(run.err));
    QVERIFY2(run.err.isEmpty(), qPrintable(run.err));
    const QString& report = run.out;

    InitCall init;
    QStringList texts;
    QVERIFY2(parseInitCall(report, init, texts), qPrintable(report));
    // Puts the parsed values in the same order as expectedInit, so that one index serves both
    // lists.
    const QStringList passed = QStringList{QString::number(init.xml), QString::number(init.selector),
                                           QString::number(init.version), QString::number(init.revision)}
        + texts;
    for (int i = 0; i < expectedInit.size(); ++i) {
        if (expectedInit[i] != QLatin1String("*"))
            QCOMPARE(passed[i], expectedInit[i]);
    }
    // The plug-in's own answer to the call is printed right after it.
    const QStringList lines = report.split(QLatin1Char('\n'));
    // parseInitCall has already found this line, so lineIndex cannot give -1 here and the index
    // plus one is the line after the call.
    QCOMPARE(lines.value(lineIndex(lines, QStringLiteral("> licPlugin_init(")) + 1), QStringLiteral("lic: 1"));
    const bool mismatch = init.version != 40000;
    // Comparing the two booleans tests both directions: the error line must be there for 40100 and
    // must be absent for 40000.
    QCOMPARE(lines.contains(QStringLiteral("Error: mismatch with zedEduZad plugin.")), mismatch);

    // The same call here, then every answer the demo shows must be the plug-in's.
    plugin.licPlugin_init(init.xml, init.selector, init.version, init.revision, init.texts[0].constData(),
                          init.texts[1].constData(), init.texts[2].constData(), init.texts[3].constData(),
                          init.texts[4].constData(), init.texts[5].constData());
    // The queries answer for the values of the last init, so this and all later comparisons have
    // to stay below the call above.
    QCOMPARE(rowValue(report, "edition", "getIntVal(2)"), QString::number(plugin.licPlugin_getIntVal(2)));
    // Pairs each query number with the label of its row in the report. Query 9 is left out because
    // it hands over the update notification, which checksForUpdatesOncePerDay covers.
    const QList<QPair<int, QString>> textRows = {
        {1, "splash image"},  {2, "product name"}, {4, "icon"},          {5, "help entry"},
        {6, "about entry"},   {7, "credits entry"}, {11, "dialog title"}, {12, "question"},
        {13, "scene folder"}, {14, "model folder"}, {15, "other folder"}, {16, "default scene"}};
    for (const auto& textRow : textRows) {
        const QString call = QStringLiteral("getStringVal(%1)").arg(textRow.first);
        QCOMPARE(rowValue(report, textRow.second, call), quoted(plugin.text(plugin.licPlugin_getStringVal(textRow.first))));
    }

    char* title = nullptr;
    // The call sets title as well as returning the text, so it has to run before title is
    // compared.
    const std::string aboutText = plugin.text(plugin.licPlugin_getAboutStr(&title));
    QCOMPARE(rowValue(report, "title", "getAboutStr(&title)"), quoted(plugin.text(title)));
    QCOMPARE(blockAfter(report, "text", "getAboutStr(&title)"), QString::fromStdString(aboutText));
    // For a version it does not expect, the plug-in shows 0.0.0 instead of the number it was
    // given.
    if (mismatch)
        QVERIFY(aboutText.find("Version 0.0.0 ") != std::string::npos);

    // The demo prints the three endings of a mode in one row, each quoted and separated by a
    // space. For mode 1 the row is found under "scene endings" and "getStringVal_int(1, 0..2)".
    for (int mode : {1, 2}) {
        QStringList endings;
        for (int position = 0; position < 3; ++position)
            endings << quoted(plugin.text(plugin.licPlugin_getStringVal_int(mode, position)));
        QCOMPARE(rowValue(report, mode == 1 ? "scene endings" : "model endings",
                          QStringLiteral("getStringVal_int(%1, 0..2)").arg(mode)),
                 endings.join(' '));
    }

    // Matches one line per sample file name, with captures for the name, its kind, the model
    // answer and the result of reading. The name is taken as \S+, so a sample name with a space in
    // it would not be matched.
    const QRegularExpression kindLine(QStringLiteral("^  (\\S+) +kind +(-?\\d+)  model (yes|no) +read +(-?\\d+)  \\("),
                                      QRegularExpression::MultilineOption);
    QStringList names;
    for (auto it = kindLine.globalMatch(report); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        const QByteArray name = m.captured(1).toLocal8Bit();
        const int kind = plugin.licPlugin_getIntVal_str(0, name.constData());
        QCOMPARE(m.captured(2).toInt(), kind);
        QCOMPARE(m.captured(3) == QLatin1String("yes"), plugin.licPlugin_getBoolVal_str(0, name.constData()));
        // A writable array, made anew for each name, so that nothing the call might write into it
        // reaches the next name.
        char block[] = "demo";
        QCOMPARE(m.captured(4).toInt(), plugin.licPlugin_handleReadOpenFile(kind, block));
        names << m.captured(1);
    }
    // The loop above passes without a single check if no line matches. Requiring these names makes
    // sure that it really ran, among others for an upper-case ending.
    for (const char* name : {"warehouse.ttt", "gripper.ttm", "arm.ttmt", "lab.simscene.xml", "ROBOT.TTT"})
        QVERIFY2(names.contains(QLatin1String(name)), name);

    QStringList flags;
    // The ids run from 0 to 17 to match the label "getBoolVal(0..17)"; adding a query means
    // changing the bound, the label and the demo's own row together.
    for (int id = 0; id < 18; ++id)
        flags << QString::number(plugin.licPlugin_getBoolVal(id) ? 1 : 0);
    QCOMPARE(rowValue(report, "yes/no answers", "getBoolVal(0..17)"), flags.join(' '));
    QStringList numbers;
    for (int id = 0; id < 4; ++id)
        numbers << QString::number(plugin.licPlugin_getIntVal(id));
    QCOMPARE(rowValue(report, "numbers", "getIntVal(0..3)"), numbers.join(' '));
}

// Three runs share one DemoCopy, and so one state file: the first checks and writes it, the second
// finds it and must not check again, and the third drops it with --fresh and checks once more.
// Their order matters, and a new copy for each run would lose what is being tested.
void DemoConsoleTest::checksForUpdatesOncePerDay()
{
    if (!demoPluginChecksForUpdates)
        QSKIP("the demo's plug-in is built without the update check");
    DemoCopy demo;
    QVERIFY(demo.isValid());
    const DemoRun first = demo.run({"--fresh"});
    QVERIFY2(first.finished && first.exitCode == 0, qPrintable(first.err));
    const QStringList lines = first.out.split(QLatin1Char('\n'));

    // The host's order, and the check's outcome printed before phase 5.
    const int start = lineIndex(lines, "> simStart()");
    const int init = lineIndex(lines, "> licPlugin_init(");
    const int phase4 = lineIndex(lines, "> licPlugin_run(4)");
    const int phase6 = lineIndex(lines, "> licPlugin_run(6)");
    // Looked up as a whole line, unlike its neighbours, which are found by how they begin.
    const int checking = lines.indexOf("Checking for an updated Quellvantor version...");
    const int received = lineIndex(lines, "  version server      received");
    const int outcome = lineIndex(lines, "  outcome ");
    const int notification = lineIndex(lines, "Notification");
    const int phase5 = lineIndex(lines, "> licPlugin_run(5)");
    const int end = lineIndex(lines, "> simEnd()");
    const QList<int> order = {start, init, phase4, phase6, checking, received, outcome, notification, phase5, end};
    // Each index must be found and be smaller than the next one. The last needs no check of its
    // own: being greater than a found index, it cannot be -1.
    for (int i = 1; i < order.size(); ++i)
        QVERIFY2(order[i - 1] >= 0 && order[i - 1] < order[i], qPrintable(first.out));

    const QString request = rowValue(first.out, "version server", "received");
    // Only a (digits) and h (32 lower-case hex digits) may vary; the rest of the request must
    // match letter for letter. The dots, the question mark and the slash before the version are
    // matched literally.
    QVERIFY2(QRegularExpression(QStringLiteral("^GET /lastQuellvantorVersion\\.txt\\?a=\\d+&b=1&c=40000&d=1&e=0&f=0"
                                               "&g=0&h=[0-9a-f]{32}&info=anonymizedData HTTP/1\\.1$"))
                 .match(request)
                 .hasMatch(),
             qPrintable(request));

    // What the plug-in printed as its outcome is what query 9 hands over, once.
    const QString printed = lines.mid(received + 1, outcome - received - 1).join('\n');
    const QString handedOver = blockAfter(first.out, "first call", "getStringVal(9)");
    QCOMPARE(handedOver, printed);
    QVERIFY2(handedOver.startsWith("A new Quellvantor version is available for download: Quellvantor V4.1.0\n\n"
                                   "Main changes in that version:\n"),
             qPrintable(handedOver));
    QVERIFY(handedOver.endsWith(QStringLiteral("Please visit 127.0.0.1:%1 to download the last Quellvantor version.")
                                    .arg(DEMO_PORT)));
    // The second call must give an empty text, printed as two quotes. The demo puts a remark after
    // it, so only the start of the value is compared.
    QVERIFY(rowValue(first.out, "second call", "getStringVal(9)").startsWith("\"\" "));
    // Two 4-byte floats, the only size that decodeUpdateState accepts.
    QCOMPARE(QFileInfo(demo.stateFile()).size(), 8);

    // Without --fresh the state file of the first run is still in the copy's folder, so no check
    // is due.
    const DemoRun second = demo.run({});
    QVERIFY2(second.finished && second.exitCode == 0, qPrintable(second.err));
    QCOMPARE(second.out.count("No update check is due"), 1);
    // The count above has shown that there is one such text, so first() has a line to return.
    const QString noCheck = second.out.split('\n').filter("No update check is due").first();
    QVERIFY2(noCheck.contains("--fresh"), qPrintable(noCheck));
    QVERIFY(!second.out.contains("Checking for an updated"));
    // A null string means that the row is missing altogether: no request may have reached the
    // server.
    QVERIFY(rowValue(second.out, "version server", "received").isNull());
    QVERIFY(rowValue(second.out, "first call", "getStringVal(9)").startsWith("\"\" "));

    // --fresh forgets the last check, and with it the week's notification.
    const DemoRun third = demo.run({"--fresh"});
    QVERIFY2(third.finished && third.exitCode == 0, qPrintable(third.err));
    QVERIFY(third.out.contains("(removed: --fresh)"));
    QCOMPARE(blockAfter(third.out, "first call", "getStringVal(9)"), handedOver);
}

// The rows differ in how the served version compares with the demo's defaults, version 40000 and
// revision 1: the same, a higher revision only, and a higher version.
void DemoConsoleTest::servesTheGivenVersionFile_data()
{
    QTest::addColumn<QByteArray>("versionFile");
    QTest::addColumn<QString>("printedStart");
    QTest::addColumn<QString>("notificationStart"); // empty: nothing handed over

    QTest::newRow("up to date") << QByteArray("last: 40000 rev1\n")
                                << "This Quellvantor version is up-to-date." << QString();
    // The file uses CR LF line ends while the expected notification has plain line feeds, so this
    // row also checks that the carriage returns are dropped.
    QTest::newRow("bug-fix revision")
        << QByteArray("last: 40000 rev3\r\nrev2 Fixed the grid\r\nrev3 Fixed the joints\r\n")
        << "A bug fix Quellvantor version is available for download: Quellvantor V4.0.0 rev3"
        << "A bug fix Quellvantor version is available for download: Quellvantor V4.0.0 rev3\n\nRevisions:\n"
           "rev2 Fixed the grid\nrev3 Fixed the joints\n\nPlease visit ";
    // 50201 reads as V5.2.1, and the leading word "change" does not appear in the notification.
    QTest::newRow("another newer version") << QByteArray("last: 50201 rev0\nchange Everything\n")
                                           << "A new Quellvantor version is available for download: Quellvantor V5.2.1"
                                           << "A new Quellvantor version is available for download: Quellvantor "
                                              "V5.2.1\n\nMain changes in that version:\nEverything\n";
}

void DemoConsoleTest::servesTheGivenVersionFile()
{
    if (!demoPluginChecksForUpdates)
        QSKIP("the demo's plug-in is built without the update check");
    QFETCH(QByteArray, versionFile);
    QFETCH(QString, printedStart);
    QFETCH(QString, notificationStart);
    DemoCopy demo;
    QTemporaryDir files;
    QFile file(files.filePath("versions.txt"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(versionFile);
    // Closing writes out QFile's buffer; the demo is another process and would otherwise find an
    // empty or partial file.
    file.close();

    const DemoRun run = demo.run({"--fresh", "--version-file", file.fileName()});
    QVERIFY2(run.finished && run.exitCode == 0, qPrintable(run.err));
    const QStringList lines = run.out.split('\n');
    // The line right after the received row is compared whole, not just by its start.
    QCOMPARE(lines.value(lineIndex(lines, "  version server      received") + 1), printedStart);
    const QString handedOver = blockAfter(run.out, "first call", "getStringVal(9)");
    // A row without an expected notification must show an empty answer; blockAfter alone could not
    // tell an empty answer from a missing row.
    if (notificationStart.isEmpty())
        QVERIFY(rowValue(run.out, "first call", "getStringVal(9)").startsWith("\"\" "));
    else
        QVERIFY2(handedOver.startsWith(notificationStart), qPrintable(handedOver));
}

// The help says whether the demo's plug-in checks for updates.
void DemoConsoleTest::helpSaysWhetherItChecks()
{
    DemoCopy demo;
    QVERIFY(demo.isValid());
    const DemoRun help = demo.run({"--help"});
    QVERIFY2(help.finished && help.exitCode == 0, qPrintable(help.err));
    // The help may go to either stream, so both are searched.
    const QString text = help.out + help.err;
    QCOMPARE(text.contains("runs its update check against a version server of its own"), demoPluginChecksForUpdates);
    // Together the two comparisons demand exactly one of the sentences, the one that fits the
    // build.
    QCOMPARE(text.contains("built without the update check"), !demoPluginChecksForUpdates);
}

// The standard edition with a plug-in built without the update check: the
// demo says so, runs no server, and phase 6 prints nothing and leaves no file.
void DemoConsoleTest::saysWhenBuiltWithoutUpdateCheck()
{
    if (demoPluginChecksForUpdates)
        QSKIP("the demo's plug-in is built with the update check");
    DemoCopy demo;
    QVERIFY(demo.isValid());
    const DemoRun run = demo.run({"--fresh"});
    QVERIFY2(run.finished && run.exitCode == 0, qPrintable(run.err));
    const QStringList lines = run.out.split(QLatin1Char('\n'));
    const int without = lineIndex(lines, "  This plug-in is built without the update check");
    const int phase6 = lineIndex(lines, "> licPlugin_run(6)");
    // The two lines must be neighbours, so nothing about a server can be printed between them.
    QVERIFY2(without >= 0 && phase6 == without + 1, qPrintable(run.out));
    // The next heading follows the call at once, which shows that phase 6 printed nothing.
    QCOMPARE(lines.value(phase6 + 1), QStringLiteral("Notification"));
    QVERIFY(!run.out.contains("Checking for an updated"));
    QVERIFY(rowValue(run.out, "version server", "listens").isNull());
    QVERIFY(rowValue(run.out, "first call", "getStringVal(9)").startsWith("\"\" "));
    QVERIFY(!QFileInfo::exists(demo.stateFile()));
}

// Two kinds of failure: a bad command line exits with 2 and writes only to standard error, while a
// host that the plug-in refuses exits with 1 and writes only to standard output.
void DemoConsoleTest::badInput_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("errorMentions"); // empty: nothing on standard error
    QTest::addColumn<QString>("outputLine");    // empty: nothing on standard output

    QTest::newRow("unknown option") << QStringList{"--no-such-option"} << 2 << "no-such-option" << QString();
    QTest::newRow("missing version file") << QStringList{"--version-file", "/nonexistent/versions.txt"} << 2
                                          << "/nonexistent/versions.txt" << QString();
    QTest::newRow("unknown edition") << QStringList{"--edition", "pro"} << 2 << "pro" << QString();
    QTest::newRow("stray argument") << QStringList{"scene.ttt"} << 2 << "scene.ttt" << QString();
    // Read like the other versions, 30000 is 3.0.0 and so below the 3.6.3 that the message asks
    // for.
    QTest::newRow("host too old for the plug-in")
        << QStringList{"--host-version", "30000"} << 1 << QString()
        << "Sorry, your Quellvantor copy is somewhat old, Quellvantor 3.6.3 or higher is required. Cannot start "
           "'Lic' plugin.";
}

void DemoConsoleTest::badInput()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QString, errorMentions);
    QFETCH(QString, outputLine);
    DemoCopy demo;
    // Exit code 2 alone does not make run() try again; isPortBusy also looks for the listen
    // message, so these errors come back from the first attempt.
    const DemoRun run = demo.run(arguments);
    QVERIFY(run.finished);
    QCOMPARE(run.exitCode, exitCode);
    if (errorMentions.isEmpty()) {
        QVERIFY2(run.err.isEmpty(), qPrintable(run.err));
    } else {
        // A single line feed, and that at the very end, means exactly one complete line.
        QVERIFY2(run.err.endsWith('\n') && run.err.count('\n') == 1, qPrintable(run.err));
        QVERIFY2(run.err.contains(errorMentions), qPrintable(run.err));
    }
    if (outputLine.isEmpty()) {
        QVERIFY2(run.out.isEmpty(), qPrintable(run.out));
    } else {
        QVERIFY2(run.out.split('\n').contains(outputLine), qPrintable(run.out));
        // The demo has to stop before it prints any of the plug-in's answers.
        QVERIFY(!run.out.contains("Product identity"));
    }
}

// The test holds the demo's port itself, so the demo cannot start its server. The holder is a
// local variable and keeps the port until the test returns, after the demo has ended.
void DemoConsoleTest::busyPortIsOneLine()
{
    if (!demoPluginChecksForUpdates)
        QSKIP("without the update check the demo runs no server");
    // A demo of another test run may hold the port for a moment.
    QTcpServer holder;
    QElapsedTimer waited;
    waited.start();
    // Tries every 50 ms for up to portWaitMs, 20 seconds, the same patience that run() has with a
    // busy port.
    while (!holder.listen(QHostAddress::LocalHost, DEMO_PORT) && waited.elapsed() < DemoCopy::portWaitMs)
        QThread::msleep(50);
    QVERIFY2(holder.isListening(), qPrintable(holder.errorString()));
    DemoCopy demo;
    // Has to be runOnce: run() would take the expected failure for a passing clash and repeat it
    // until its 20 seconds were over.
    const DemoRun run = demo.runOnce({"--fresh"}, QProcessEnvironment::systemEnvironment());
    QVERIFY(run.finished);
    QCOMPARE(run.exitCode, 2);
    QVERIFY2(run.err.count('\n') == 1 && run.err.contains(QString::number(DEMO_PORT)), qPrintable(run.err));
    QVERIFY2(run.out.isEmpty(), qPrintable(run.out));
}

// A QCoreApplication is enough, since the demo runs as a process of its own, and the test then
// needs no display.
QTEST_GUILESS_MAIN(DemoConsoleTest)
#include "tst_demo_console.moc"
