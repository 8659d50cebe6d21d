// The maker's checker as built, run as a program: on version files, and
// asking servers on loopback over HTTP (the test's own server, also at the
// program's built-in address and as a slow one) and over TLS (the tests' TLS
// server, with the tests' CA pinned, a foreign CA and another name). Its
// report, its exit status, and what it says on standard error.
#include "http_test_server.h"
#include "update_test_support.h"

#include <QEventLoop>
#include <QProcess>
#include <QRegularExpression>
#include <QTimer>
#include <QtTest>

using namespace updatetest;

namespace {

const QByteArray versionPath = "/lastQuellvantorVersion.txt";
// 83 bytes without a final line feed. wholeReport() adds one, which makes the 84 bytes its
// expected report names.
const char workedNewer[] = "last: 40100 rev2\nchange Faster dynamics\nchange New scene browser\nrev1 Fixed a crash";
// The address the plain program was built for.
const std::string site = "127.0.0.1:" + std::to_string(LIC_VERSION_CHECK_TEST_PORT);

// The status stays -1 when the program had to be killed or crashed. The rows expect 0, 1 or 2, so
// -1 can never pass for a result.
struct Run {
    int status = -1;
    QByteArray out;
    QByteArray err;
};

// The program to its end, with the event loop running meanwhile for the
// test's own server. Windows' line ends are taken back to line feeds.
Run run(const QString& program, const QStringList& arguments)
{
    QProcess process;
    QEventLoop loop;
    QObject::connect(&process, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), &loop,
                     &QEventLoop::quit);
    // A program that cannot be started never emits finished, so without this connection the loop
    // would wait for the timer.
    QObject::connect(&process, &QProcess::errorOccurred, &loop, &QEventLoop::quit);
    // Bounds a program that hangs. The timer is tied to the loop object and goes with it, so it
    // cannot fire into a later run.
    QTimer::singleShot(30000, &loop, &QEventLoop::quit);
    process.start(program, arguments);
    loop.exec();
    Run result;
    // Still running here means that the 30 s ran out. The program is killed and waited for, so
    // that it does not run on beside the next row, and its output is dropped.
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished();
        return result;
    }
    // After a crash the exit code has no meaning, so it is not read.
    result.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.out = process.readAllStandardOutput().replace("\r\n", "\n");
    result.err = process.readAllStandardError().replace("\r\n", "\n");
    return result;
}

QString plainProgram()
{
    return QStringLiteral(LIC_VERSION_CHECK_HTTP);
}

// Gives an empty path when writing fails, which the callers check before they start the program.
// The folder has to outlive the run, since QTemporaryDir deletes its contents when it is
// destroyed.
QString writtenFile(const QTemporaryDir& folder, const QByteArray& bytes)
{
    const QString path = folder.filePath(QStringLiteral("lastQuellvantorVersion.txt"));
    return writeFile(path, bytes) ? path : QString();
}

// Only for failure messages: the first 3000 bytes are enough to see what went wrong without
// flooding the log.
QString show(const QByteArray& bytes)
{
    return QString::fromStdString(bytes.left(3000).toStdString());
}

} // namespace

// Every test starts the built program through run() and judges it from outside. files(), servers()
// and wholeReport() use the plain HTTP program, tls() the one built for HTTPS. The rows expect
// exit status 0 for a good result, 1 for warnings or a failed check, and 2 when an option is
// unknown or the file cannot be read.
class TestVersionCheckTool : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void wholeReport();
    void files_data();
    void files();
    void servers_data();
    void servers();
    void tls_data();
    void tls();
};

// QtTest calls this slot first because of its name, and a failure here stops the whole class. A
// program that was not built is thus reported once, by its path, instead of in every row.
void TestVersionCheckTool::initTestCase()
{
    QVERIFY2(QFile::exists(plainProgram()), LIC_VERSION_CHECK_HTTP);
}

// What the maker reads for a good file, byte for byte.
void TestVersionCheckTool::wholeReport()
{
    QTemporaryDir folder;
    const QString file = writtenFile(folder, QByteArray(workedNewer) + "\n");
    QVERIFY(!file.isEmpty());
    // The argument 4.0.0:5 is a version and a revision: 4 x 10000 + 0 x 100 + 0 gives the 40000 in
    // the report, with revision 5.
    const Run result = run(plainProgram(), {QStringLiteral("--host"), QStringLiteral("4.0.0:5"), file});
    // The report starts with the path as bytes, so the expected text needs the path in the
    // encoding used for file names.
    const QByteArray name = QFile::encodeName(file);
    const QByteArray expected
        = name + ": 84 bytes, 4 lines.\n"
                 "It publishes version 4.1.0 (40100), line 1, and revision 2, line 1.\n"
                 "\n"
                 "Each text is shown line by line after \"| \", byte for byte: a backslash as \\\\, a tab as \\t and"
                 " every other byte outside printable ASCII as \\xNN.\n"
                 "\n"
                 "A host of version 4.0.0 (40000) and revision 5.\n"
                 "It prints this text, followed by a line feed:\n"
                 "  | A new Quellvantor version is available for download: Quellvantor V4.1.0\n"
                 "  |\n"
                 "  | Main changes in that version:\n"
                 "  | Faster dynamics\n"
                 "  | New scene browser\n"
                 "  |\n"
                 "  | Please visit "
        + QByteArray::fromStdString(site)
        + " to download the last Quellvantor version.\n"
          "It hands the same text over at query 9, without the line feed, when the week allows a notification.\n"
          "\n"
          "No warnings.\n";
    QCOMPARE(result.out, expected);
    QCOMPARE(result.err, QByteArray());
    QCOMPARE(result.status, 0);
}

void TestVersionCheckTool::files_data()
{
    // The null value is what counts: a row for an empty file would need QByteArray(""), because
    // QByteArray() means that no file is written.
    QTest::addColumn<QByteArray>("bytes"); // none: no file at all
    QTest::addColumn<QStringList>("arguments"); // "FILE" stands for the file
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArrayList>("out"); // lines the report holds
    QTest::addColumn<QByteArray>("err");     // the start of what goes to standard error

    const QStringList file{QStringLiteral("FILE")};
    // Without a number in the first line the file publishes no version, so a host prints the
    // failure text. Of the escape sequence only the control byte is filtered out, and the
    // printable [2J stays. The rows need not list every line of a report: the count is 5, but
    // three warnings are spelled out.
    QTest::newRow("the slips of a hand-edited file")
        << QByteArray("last: 4.1.0 rev\nchange Faster dynamics\nchange\nrev1 Fixed\x1b[2J a crash\n") << file << 1
        << QByteArrayList{"It publishes no version.",
                          "  | Failed checking whether this Quellvantor version is up-to-date.",
                          "It hands nothing over at query 9.",
                          "Warnings:",
                          "  line 1: the version \"4.1.0\" is no number, so the line gives no version: version 4.1.0"
                          " is written 40100 (major x 10000 + minor x 100 + patch).",
                          "  line 3: a change line with no text: it adds an empty line to the change list (or"
                          " nothing, before the first entry).",
                          "  line 4: the plug-in's filter changes this revision entry: hosts get \"rev1 Fixed[2J a"
                          " crash\", not \"rev1 Fixed\\x1b[2J a crash\" (it takes out control characters, and the"
                          " Unicode controls that reorder or hide what follows them).",
                          "5 warnings."}
        << QByteArray();
    // The expected error stops before the path, which is different in each run.
    QTest::newRow("no such file") << QByteArray() << file << 2 << QByteArrayList{}
                                  << QByteArray("quellvantor-lic-check: cannot read ");
    // The file is there and good, so status 2 can come only from the misspelt option.
    QTest::newRow("an option that is none") << QByteArray("last: 40100 rev2") << QStringList{"--hots", "4.0.0", "FILE"}
                                            << 2 << QByteArrayList{}
                                            << QByteArray("quellvantor-lic-check: there is no option --hots.\n"
                                                          "Try quellvantor-lic-check --help.\n");
    QTest::newRow("--help names the build's own address") << QByteArray() << QStringList{"--help"} << 0
                                                          << QByteArrayList{"  With neither: this build's own address,"
                                                                            " http://" + QByteArray::fromStdString(site)
                                                                            + "/lastQuellvantorVersion.txt."}
                                                          << QByteArray();
}

void TestVersionCheckTool::files()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, arguments);
    QFETCH(int, status);
    QFETCH(QByteArrayList, out);
    QFETCH(QByteArray, err);

    QTemporaryDir folder;
    // A missing file still gets a path, inside the fresh and empty folder, so nothing can exist
    // under that name. The --help row takes this way too, but never uses the path.
    const QString path = bytes.isNull() ? folder.filePath(QStringLiteral("missing.txt")) : writtenFile(folder, bytes);
    QVERIFY(!path.isEmpty());
    // The anchors limit the replacement to an argument that is exactly FILE, so an option that
    // merely contains the word would stay as it is.
    arguments.replaceInStrings(QRegularExpression(QStringLiteral("^FILE$")), path);
    const Run result = run(plainProgram(), arguments);
    const QByteArrayList lines = result.out.split('\n');
    for (const QByteArray& line : out)
        QVERIFY2(lines.contains(line), qPrintable(QString::fromLatin1(line) + QStringLiteral("\nnot in:\n") + show(result.out)));
    // Every text starts with an empty one, so the second condition is needed: a row that expects
    // nothing on standard error fails as soon as anything is written there.
    QVERIFY2(result.err.startsWith(err) && (err.isEmpty() == result.err.isEmpty()), result.err.constData());
    QCOMPARE(result.status, status);
}

void TestVersionCheckTool::servers_data()
{
    QTest::addColumn<bool>("slow");
    QTest::addColumn<bool>("ownAddress"); // asked with no URL, at the program's built-in address
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArrayList>("out");

    // No --host is given either, so this row also fixes the default host: version 4.0.0 and
    // revision 0, seen as c=40000 and d=0 in the address.
    QTest::newRow("its own address") << false << true << 0
                                     << QByteArrayList{"Asked http://" + QByteArray::fromStdString(site)
                                                           + "/lastQuellvantorVersion.txt?a=0&b=1&c=40000&d=0&e=0&f=0"
                                                             "&g=0&h=00000000000000000000000000000000&info=anonymizedData",
                                                       "as a host of version 4.0.0 (40000) and revision 0 asks it: over"
                                                       " plain HTTP, with a deadline of 2 s.",
                                                       "It publishes version 4.1.0 (40100), line 1, and revision 2,"
                                                       " line 1.",
                                                       "No warnings."};
    QTest::newRow("a slow server") << true << false << 1
                                   << QByteArrayList{"A host fails here: no whole reply came within 2 s, the plug-in's"
                                                     " deadline (0 bytes of a body had come).",
                                                     "  | Checking for an updated Quellvantor version...",
                                                     "  | Failed checking whether this Quellvantor version is up-to-date.",
                                                     "The check failed."};
}

void TestVersionCheckTool::servers()
{
    QFETCH(bool, slow);
    QFETCH(bool, ownAddress);
    QFETCH(int, status);
    QFETCH(QByteArrayList, out);

    HttpTestServer http;
    // The built-in address holds a fixed port, so this row needs that port to be free on the
    // machine. The other row takes whatever port listen() gives and passes the URL as an argument.
    QVERIFY(ownAddress ? http.listen(LIC_VERSION_CHECK_TEST_PORT) : http.listen());
    if (slow)
        http.neverAnswer(versionPath);
    else
        http.answer(versionPath, 200, workedNewer);
    // Started before the program, so the time includes its start and its end. It can therefore
    // serve only as a lower bound for the 2 s deadline.
    QElapsedTimer clock;
    clock.start();
    const Run result = run(plainProgram(), ownAddress ? QStringList() : QStringList{QString::fromLatin1(http.url(versionPath))});
    const QByteArrayList lines = result.out.split('\n');
    for (const QByteArray& line : out)
        QVERIFY2(lines.contains(line), qPrintable(QString::fromLatin1(line) + QStringLiteral("\nnot in:\n") + show(result.out)));
    QCOMPARE(result.status, status);
    // Holds for the slow server as well: the program must not ask a second time after the
    // deadline.
    QCOMPARE(http.requests().size(), 1);
    if (slow)
        QVERIFY2(clock.elapsed() >= 2000, qPrintable(QString::number(clock.elapsed())));
}

void TestVersionCheckTool::tls_data()
{
#ifndef LIC_VERSION_CHECK_HTTPS
    // A skip in the data slot skips the test itself, so tls() may have an empty body in such a
    // build.
    QSKIP("this Qt has no TLS");
#else
    // An offset added to LIC_TLS_TEST_PORT: Foreign, the fifth name in the enum below, is 4 and so
    // means the base port plus 4. The order of the enum must match the order of the server's
    // ports.
    QTest::addColumn<int>("port"); // after the first of the TLS server's
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("pin"); // --ca with the tests' CA
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("out");

    // The ports of the tests' TLS server (tests/update/CMakeLists.txt).
    enum Port { Valid, SelfSigned, WrongName, Expired, Foreign };
    const QString version = QStringLiteral("/lastQuellvantorVersion.txt");
    // An empty path means no URL argument at all, so this row also tests the HTTPS program's
    // built-in address.
    QTest::newRow("a certificate from the pinned CA") << int(Valid) << QString() << true << 0
                                                      << QByteArray("The server answered HTTP 200 ");
    // The target is plain HTTP on port 1. The report must blame the redirect; a network error
    // would mean that the program had tried to go there.
    QTest::newRow("a redirect from HTTPS to HTTP")
        << int(Valid) << QStringLiteral("/redirect?to=http://127.0.0.1:1/lastQuellvantorVersion.txt") << true << 1
        << QByteArray("A host fails here: a redirect was not followed (");
    QTest::newRow("a certificate from a foreign CA")
        << int(Foreign) << version << true << 1
        << QByteArray("A host fails here: the server's certificate does not verify against the CA certificates this"
                      " check trusts (");
    QTest::newRow("a certificate for another name")
        << int(WrongName) << version << true << 1
        << QByteArray("A host fails here: the server's certificate is not for 127.0.0.1 (");
    // Same server and address as the first row, only without --ca, so the trusted roots make the
    // whole difference. The row would fail on a machine where the tests' CA is installed among the
    // system's roots.
    QTest::newRow("the system's roots, of which the tests' CA is none")
        << int(Valid) << QString() << false << 1
        << QByteArray("A host fails here: the server's certificate does not verify against the CA certificates this"
                      " check trusts (");
#endif
}

void TestVersionCheckTool::tls()
{
#ifdef LIC_VERSION_CHECK_HTTPS
    QFETCH(int, port);
    QFETCH(QString, path);
    QFETCH(bool, pin);
    QFETCH(int, status);
    QFETCH(QByteArray, out);

    // May stay empty: without a pin and a path the program runs with no arguments and asks its
    // built-in address.
    QStringList arguments;
    if (pin)
        arguments << QStringLiteral("--ca") << QStringLiteral(LIC_TLS_DIR "/ca.pem");
    // No path: the program's built-in address, the first port.
    if (!path.isEmpty())
        arguments << QStringLiteral("https://127.0.0.1:%1").arg(LIC_TLS_TEST_PORT + port) + path;
    const Run result = run(QStringLiteral(LIC_VERSION_CHECK_HTTPS), arguments);
    // The line feed in front ties the text to the start of a line, while its end stays open for
    // details such as those in brackets.
    QVERIFY2(result.out.contains("\n" + out), qPrintable(show(result.out)));
    // The report must also name the trust it used, so a --ca that was silently ignored would show
    // here even if the status were right.
    QVERIFY2(result.out.contains(pin ? "over HTTPS, trusting only the CA certificates of --ca, with a deadline of 2 s."
                                     : "over HTTPS, trusting the system's root certificates, with a deadline of 2 s."),
             qPrintable(show(result.out)));
    QCOMPARE(result.status, status);
#endif
}

LIC_UPDATE_TEST_MAIN(TestVersionCheckTool)
#include "tst_version_check_tool.moc"
