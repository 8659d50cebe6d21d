// The maker's checker on version files: for each file, what it says the
// file publishes, the text each host prints (by the plug-in's own parser,
// filter and texts), and each warning with its line. Also how it shows
// bytes and reads its command line.
#include "build_settings.h"
#include "check_options.h"
#include "file_check.h"
#include "secure_request.h"
#include "shown_text.h"
#include "update_test_support.h"
#include "version_check.h"

#include <QtTest>
#include <string>

using namespace updatetest;
using versioncheck::Slip;

namespace {

// The expected texts and the expected default address below are all built from this setting, so
// the rows hold whatever address the build is given.
const std::string site = LIC_WEBSITE_ADDRESS;
const char workedNewer[] = "last: 40100 rev2\nchange Faster dynamics\nchange New scene browser\nrev1 Fixed a crash";

// Gives the enumerator's own name, so that a failed comparison reads as the slip itself. The
// switch has no default: a compiler that warns about unhandled enumerators then points here when a
// Slip is added.
QString slipName(Slip slip)
{
    switch (slip) {
    case Slip::tooLarge: return QStringLiteral("tooLarge");
    case Slip::noVersion: return QStringLiteral("noVersion");
    case Slip::notKeyword: return QStringLiteral("notKeyword");
    case Slip::startsWithSpace: return QStringLiteral("startsWithSpace");
    case Slip::noVersionWord: return QStringLiteral("noVersionWord");
    case Slip::versionNotNumber: return QStringLiteral("versionNotNumber");
    case Slip::versionNotPositive: return QStringLiteral("versionNotPositive");
    case Slip::revisionNotRead: return QStringLiteral("revisionNotRead");
    case Slip::revisionNoNumber: return QStringLiteral("revisionNoNumber");
    case Slip::revisionNotRev: return QStringLiteral("revisionNotRev");
    case Slip::revisionKept: return QStringLiteral("revisionKept");
    case Slip::wordsIgnored: return QStringLiteral("wordsIgnored");
    case Slip::laterLast: return QStringLiteral("laterLast");
    case Slip::emptyChange: return QStringLiteral("emptyChange");
    case Slip::filtered: return QStringLiteral("filtered");
    case Slip::outsideAscii: return QStringLiteral("outsideAscii");
    case Slip::noChanges: return QStringLiteral("noChanges");
    case Slip::noRevisions: return QStringLiteral("noRevisions");
    }
    // Reached only by a value without a case above. No row expects "?", so such a finding fails
    // its row instead of passing unseen.
    return QStringLiteral("?");
}

// Each finding as "slip@line".
QStringList findingsOf(const versioncheck::FileCheck& check)
{
    QStringList found;
    for (const versioncheck::Finding& finding : check.findings)
        found << slipName(finding.slip) + QLatin1Char('@') + QString::number(finding.line);
    return found;
}

// This and the three helpers after it give a text without its final line feed, which
// versionFiles() adds when it compares what is printed. A row so says which text a host gets, and
// the wording stays in the shared test support.
QByteArray failed()
{
    return QByteArray::fromStdString(failedText(site));
}
QByteArray upToDate()
{
    return QByteArray::fromStdString(upToDateText());
}
// The version is in its shown form, "4.1.0" for 40100. The changes are the change lines without
// their keyword, joined by line feeds, and empty if the file lists none.
QByteArray newer(const std::string& version, const std::string& changes)
{
    return QByteArray::fromStdString(newerText(site, version, changes));
}
// Unlike the changes, the revision lines keep their first word, as in "rev1 Fixed a crash". The
// number is the revision the file publishes, not the host's.
QByteArray bugFix(const std::string& version, int revision, const std::string& revisions)
{
    return QByteArray::fromStdString(bugFixText(site, version, revision, revisions));
}

} // namespace

// Qt Test pairs each slot with the _data slot of the same name and runs it once per row;
// findingText() has no rows and runs once. The slots share no state. Between them they take a
// file's bytes through checkVersionFile() to its findings and host texts, a result through
// fileReport(), single strings through shownBytes(), and argument lists through parseOptions().
class TestVersionCheckFile : public QObject
{
    Q_OBJECT

private slots:
    void versionFiles_data();
    void versionFiles();
    void findingText();
    void shownBytes_data();
    void shownBytes();
    void options_data();
    void options();
};

void TestVersionCheckFile::versionFiles_data()
{
    // Each row must stream its values in the order of these columns and with exactly these types,
    // since QFETCH looks them up by name and type. The utf8 list needs one text for each host
    // checked, in the hosts' order.
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QStringList>("hosts");     // --host values; none: the file's defaults
    QTest::addColumn<QString>("publishes");     // "version@line revision@line", "none"
    QTest::addColumn<QStringList>("findings");  // slip@line
    QTest::addColumn<QList<QByteArray>>("utf8"); // each host's printed text, without its line feed
    // Where a code-page host prints otherwise, its texts; empty: the same.
    QTest::addColumn<QList<QByteArray>>("codePage");

    using Texts = QList<QByteArray>;
    // Serves two columns: as hosts it leaves the choice to the checker, as findings it says that
    // there must be none.
    const QStringList none;
    const QByteArray changes = "Faster dynamics\nNew scene browser";
    QTest::newRow("the worked example: a host below, one a revision below, one at both")
        << QByteArray(workedNewer) << none << "40100@1 2@1" << none
        << Texts{newer("4.1.0", changes.toStdString()), bugFix("4.1.0", 2, "rev1 Fixed a crash"), upToDate()}
        << Texts{};
    // The host at 4.0.0 revision 5 is behind 7 and gets the bug-fix text. Host 0 has an older
    // version and gets the text for a newer one, with nothing listed because the file has no
    // change line. The host at revision 7 is up to date.
    QTest::newRow("hosts given")
        << QByteArray("last: 40000 rev7\nrev6 Fixed A\nrev7 Fixed B") << QStringList{"4.0.0:5", "0", "40000:7"}
        << "40000@1 7@1" << QStringList{"noChanges@0"}
        << Texts{bugFix("4.0.0", 7, "rev6 Fixed A\nrev7 Fixed B"), newer("4.0.0", ""), upToDate()} << Texts{};
    // The slips of the issue.
    QTest::newRow("a version written 4.1.0") << QByteArray("last: 4.1.0 rev2\nchange Faster dynamics") << none
                                             << "none 2@1" << QStringList{"versionNotNumber@1", "noVersion@0"}
                                             << Texts{failed()} << Texts{};
    // Nothing is left after the three skipped characters, so no revision is published. The default
    // hosts are then two instead of three: with no revision, none can be one revision below.
    QTest::newRow("a revision word without its number")
        << QByteArray("last: 40100 rev\nchange A\nrev1 B") << none << "40100@1 none"
        << QStringList{"revisionNoNumber@1"} << Texts{newer("4.1.0", "A"), upToDate()} << Texts{};
    // The later last: line replaces both version and revision, but change lines are gathered from
    // the whole file. The 4.0.0 text therefore lists "New in 4.1" too, the mix-up that laterLast
    // warns of.
    QTest::newRow("a change line under the wrong last:")
        << QByteArray("last: 40100 rev0\nchange New in 4.1\nlast: 40000 rev7\nchange Old in 4.0\nrev7 Fixed")
        << none << "40000@3 7@3" << QStringList{"laterLast@3"}
        << Texts{newer("4.0.0", "New in 4.1\nOld in 4.0"), bugFix("4.0.0", 7, "rev7 Fixed"), upToDate()} << Texts{};
    // Zero is reported but still counts as a published version, so this is no failure: the three
    // default hosts get their usual texts, with the version shown as 0.0.0.
    QTest::newRow("a version of 0") << QByteArray("last: 0 rev1\nchange A\nrev1 B") << none << "0@1 1@1"
                                    << QStringList{"versionNotPositive@1"}
                                    << Texts{newer("0.0.0", "A"), bugFix("0.0.0", 1, "rev1 B"), upToDate()}
                                    << Texts{};
    QTest::newRow("the filter changes a line")
        << QByteArray("last: 40100 rev2\nchange Faster \x1b[31mdynamics\x7f\nrev1 Fix\xe2\x80\xae" "ed")
        << QStringList{"40000"} << "40100@1 2@1" << QStringList{"filtered@2", "filtered@3"}
        << Texts{newer("4.1.0", "Faster [31mdynamics")} << Texts{};
    // U+200F goes for a UTF-8 host; in a code page it is letters.
    QTest::newRow("the filter changes a line for one kind of host")
        << QByteArray("last: 40100 rev2\nchange A\xe2\x80\x8f" "B") << QStringList{"40000"} << "40100@1 2@1"
        << QStringList{"filtered@2", "outsideAscii@0"} << Texts{newer("4.1.0", "AB")}
        << Texts{newer("4.1.0", "A\xe2\x80\x8f" "B")};
    // The filler alone is 1 MiB, so the lines before it carry the file past the limit. Neither
    // version nor revision is then taken from it, good as its first line is, and the one default
    // host gets the failure text.
    QTest::newRow("a file over 1 MiB")
        << QByteArray(workedNewer) + "\nnote " + QByteArray(1024 * 1024, 'x') << none << "none none"
        << QStringList{"tooLarge@0"} << Texts{failed()} << Texts{};
    QTest::newRow("no usable last: line") << QByteArray("change A\nrev1 B") << none << "none none"
                                          << QStringList{"noVersion@0"} << Texts{failed()} << Texts{};
    QTest::newRow("an empty file") << QByteArray() << none << "none none" << QStringList{"noVersion@0"}
                                   << Texts{failed()} << Texts{};
    // What else the parser takes otherwise than meant.
    QTest::newRow("keywords that are none")
        << QByteArray("Last: 40300\nlast 40300\nlast:40300\nLAST: 1\nChange A\nRev1 B\nlast: 40100 rev2\nchange C"
                      "\nrev1 D\nnote anything")
        << QStringList{"40000"} << "40100@7 2@7"
        << QStringList{"notKeyword@1", "notKeyword@2", "notKeyword@3", "notKeyword@4", "notKeyword@5",
                       "notKeyword@6"}
        << Texts{newer("4.1.0", "C")} << Texts{};
    // The three bytes of the mark become part of the first word, which is then not "last:". As
    // that was the only such line, the file has no version, and its change line reaches no host.
    QTest::newRow("a byte order mark before last:")
        << QByteArray("\xef\xbb\xbflast: 40100 rev2\nchange A") << none << "none none"
        << QStringList{"notKeyword@1", "noVersion@0"} << Texts{failed()} << Texts{};
    QTest::newRow("lines that start with a space")
        << QByteArray("last: 40100 rev2\n change A\n rev1 B\n  remark\nchange C") << QStringList{"40000"}
        << "40100@1 2@1" << QStringList{"startsWithSpace@2", "startsWithSpace@3"} << Texts{newer("4.1.0", "C")}
        << Texts{};
    // The word after the first space is empty, so no version is found there, and the rev2 behind
    // it is not taken either.
    QTest::newRow("two spaces after last:") << QByteArray("last:  40100 rev2") << none << "none none"
                                            << QStringList{"noVersionWord@1", "noVersion@0"} << Texts{failed()}
                                            << Texts{};
    // Here the extra space costs only the revision: the version before it is still read, and as in
    // the row for a bare "rev" two default hosts remain.
    QTest::newRow("two spaces before the revision")
        << QByteArray("last: 40100  rev2\nchange A") << none << "40100@1 none" << QStringList{"revisionNotRead@1"}
        << Texts{newer("4.1.0", "A"), upToDate()} << Texts{};
    // Skipping three characters of "rv12" takes away "rv1" and leaves "2", so the file publishes
    // revision 2, not 12.
    QTest::newRow("any three characters are skipped, and words after the revision ignored")
        << QByteArray("last: 40100 rv12 beta\nchange A\nrev1 B") << none << "40100@1 2@1"
        << QStringList{"revisionNotRev@1", "wordsIgnored@1"}
        << Texts{newer("4.1.0", "A"), bugFix("4.1.0", 2, "rev1 B"), upToDate()} << Texts{};
    QTest::newRow("a later last: without a revision keeps the earlier one")
        << QByteArray("last: 40100 rev2\nchange A\nrev1 B\nlast: 40200") << QStringList{"40000", "40200:1"}
        << "40200@4 2@1" << QStringList{"laterLast@4", "revisionKept@4"}
        << Texts{newer("4.2.0", "A"), bugFix("4.2.0", 2, "rev1 B")} << Texts{};
    // The empty change is not dropped: it leaves a blank line between A and C in the text.
    QTest::newRow("an empty change line") << QByteArray("last: 40100 rev2\nchange A\nchange\nchange C")
                                          << QStringList{"40000"} << "40100@1 2@1" << QStringList{"emptyChange@3"}
                                          << Texts{newer("4.1.0", "A\n\nC")} << Texts{};
    // Each missing list has its own warning, and the hosts still get their texts, with nothing
    // after the heading part.
    QTest::newRow("texts with nothing listed") << QByteArray("last: 40100 rev2") << none << "40100@1 2@1"
                                               << QStringList{"noChanges@0", "noRevisions@0"}
                                               << Texts{newer("4.1.0", ""), bugFix("4.1.0", 2, ""), upToDate()}
                                               << Texts{};
    QTest::newRow("bytes outside ASCII, as written for both")
        << QByteArray("last: 40100 rev2\nchange Caf\xc3\xa9\nrev1 Gr\xc3\xbc\xc3\x9f" "e")
        << QStringList{"40000"} << "40100@1 2@1" << QStringList{"outsideAscii@0"}
        << Texts{newer("4.1.0", "Caf\xc3\xa9")} << Texts{};
    // Lines as an editor counts them: CR LF is one line end, CR alone too.
    QTest::newRow("line numbers with CR LF, CR alone and blank lines")
        << QByteArray("change A\r\n\r\nLast: 1\rlast: 40100 rev2\n\n\r\nRev1 B") << QStringList{"40000"}
        << "40100@4 2@4" << QStringList{"notKeyword@3", "notKeyword@7"} << Texts{newer("4.1.0", "A")} << Texts{};
}

void TestVersionCheckFile::versionFiles()
{
    QFETCH(QByteArray, body);
    QFETCH(QStringList, hosts);
    QFETCH(QString, publishes);
    QFETCH(QStringList, findings);
    QFETCH(QList<QByteArray>, utf8);
    QFETCH(QList<QByteArray>, codePage);

    // Stays empty when the row names no hosts, which makes the checker use its defaults. A host
    // that does not parse ends the row here, before anything is checked with a shorter list.
    std::vector<versioncheck::Host> given;
    for (const QString& text : hosts) {
        versioncheck::Host host;
        QVERIFY2(versioncheck::parseHost(text, host), qPrintable(text));
        given.push_back(host);
    }
    // The length is passed along, so a zero byte would not end the text early. The view does not
    // own the bytes; body holds them until this function returns.
    const versioncheck::FileCheck check
        = versioncheck::checkVersionFile(std::string_view(body.constData(), static_cast<std::size_t>(body.size())), given);

    const auto at = [](bool has, int value, int line) {
        return has ? QString::number(value) + QLatin1Char('@') + QString::number(line) : QStringLiteral("none");
    };
    QCOMPARE(at(check.file.hasLatestVersion, check.file.latestVersion, check.versionLine) + QLatin1Char(' ')
                 + at(check.revisionLine != 0, check.file.latestRevision, check.revisionLine),
             publishes);
    QCOMPARE(findingsOf(check), findings);
    // Must come before the loop, which indexes check.hosts by the expected count; QCOMPARE leaves
    // the function when the sizes differ. A codePage list that is not empty must be as long as
    // utf8, since it is indexed the same way.
    QCOMPARE(int(check.hosts.size()), utf8.size());
    for (int i = 0; i < utf8.size(); ++i) {
        const versioncheck::HostTexts& texts = check.hosts[static_cast<std::size_t>(i)];
        const QByteArray expectedCodePage = codePage.isEmpty() ? utf8[i] : codePage[i];
        // The printed text ends with one line feed; the notification compared below is the same
        // text without it.
        QCOMPARE(QByteArray::fromStdString(texts.utf8.printed), utf8[i] + "\n");
        QCOMPARE(QByteArray::fromStdString(texts.codePage.printed), expectedCodePage + "\n");
        // What is handed over is what is printed, for a text with news.
        const bool news = utf8[i] != failed() && utf8[i] != upToDate();
        // A host that is up to date, or whose check failed, is handed nothing, so the notification
        // must be empty although a text is printed.
        QCOMPARE(QByteArray::fromStdString(texts.utf8.notification), news ? utf8[i] : QByteArray());
        // Holds in both directions: the failure text must count as failing, and a text with news
        // or the up-to-date one must not.
        QCOMPARE(versioncheck::fails(texts), utf8[i] == failed());
    }
}

// The words of two findings, as a maker reads them in the report.
void TestVersionCheckFile::findingText()
{
    const versioncheck::FileCheck check
        = versioncheck::checkVersionFile("last: 4.1.0 rev2\nlast: 40100 rev\nchange A", {});
    // 41 is the length of the text above in bytes (16 + 1 + 15 + 1 + 8); a change to that text
    // needs a change here.
    const std::string report = versioncheck::fileReport("v.txt", 41, check);
    // Searching from the indent to the line feed fixes the whole line, while the rest of the
    // report may change freely. A failure prints the full report.
    QVERIFY2(report.find("  line 1: the version \"4.1.0\" is no number, so the line gives no version: version 4.1.0"
                         " is written 40100 (major x 10000 + minor x 100 + patch).\n")
                 != std::string::npos,
             report.c_str());
    QVERIFY2(report.find("  line 2: the revision word \"rev\" yields no number: the plug-in skips its first three"
                         " characters, whatever they are, and reads nothing after them; revision 2 of line 1"
                         " stays.\n")
                 != std::string::npos,
             report.c_str());
    // The line feed in front keeps a count such as 14 from matching.
    QVERIFY2(report.find("\n4 warnings.\n") != std::string::npos, report.c_str());
}

void TestVersionCheckFile::shownBytes_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArray>("shown");
    QTest::newRow("printable ASCII") << QByteArray("Faster \"dynamics\" ~") << QByteArray("Faster \"dynamics\" ~");
    // A backslash is doubled so that the characters \x1b written out in a file cannot be mistaken
    // for the shown form of the byte 0x1B.
    QTest::newRow("backslash and tab") << QByteArray("a\\b\tc") << QByteArray("a\\\\b\\tc");
    // The length 7 counts ESC, the four characters "[31m", DEL and CR. CR appears in hex; among
    // the control bytes in these rows only the tab has a short form.
    QTest::newRow("controls") << QByteArray("\x1b[31m\x7f\r", 7) << QByteArray("\\x1b[31m\\x7f\\x0d");
    // Without the length 3 the QByteArray would end at the zero byte and hold only "a".
    QTest::newRow("a zero byte") << QByteArray("a\0b", 3) << QByteArray("a\\x00b");
    // Bytes are shown one by one, never as characters: the two bytes of one UTF-8 letter become
    // two escapes, just as the stray 0xFF becomes one.
    QTest::newRow("UTF-8 and other bytes") << QByteArray("caf\xc3\xa9 \xff") << QByteArray("caf\\xc3\\xa9 \\xff");
}

void TestVersionCheckFile::shownBytes()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, shown);
    QCOMPARE(QByteArray::fromStdString(versioncheck::shownBytes(bytes.toStdString())), shown);
}

void TestVersionCheckFile::options_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("parsed"); // "file <name>", "url <url>", "help", or "error"
    QTest::addColumn<QStringList>("hosts");

    // The build's own address, with the scheme it asks.
    const QString own = QString::fromStdString(lic::versionFileUrl(lic::updateOverHttps(), site));
    // A build accepts only the scheme it asks with itself, so the rows take both schemes from the
    // build and hold for either kind.
    const QString scheme = lic::updateOverHttps() ? QStringLiteral("https") : QStringLiteral("http");
    const QString other = lic::updateOverHttps() ? QStringLiteral("http") : QStringLiteral("https");
    QTest::newRow("nothing: the build's own address") << QStringList{} << "url " + own << QStringList{};
    QTest::newRow("a file") << QStringList{"v.txt"} << "file v.txt" << QStringList{};
    QTest::newRow("a file named like an option, after --") << QStringList{"--", "--v.txt"} << "file --v.txt"
                                                            << QStringList{};
    // With no path given, the usual name of the version file is added.
    QTest::newRow("an address without a path") << QStringList{scheme + "://127.0.0.1:8080"}
                                               << "url " + scheme + "://127.0.0.1:8080/lastQuellvantorVersion.txt"
                                               << QStringList{};
    // Both spellings of --host are taken, before or after the address, and the hosts keep their
    // order. "4.0.0:5" becomes 40000:5, and a host without a revision gets 0, so "40100" becomes
    // 40100:0.
    QTest::newRow("an address with a path, and hosts")
        << QStringList{"--host", "4.0.0:5", scheme + "://h.test/staged/v.txt", "--host=40100"}
        << "url " + scheme + "://h.test/staged/v.txt" << QStringList{"40000:5", "40100:0"};
    // Help wins even though a usable file name comes first.
    QTest::newRow("--help") << QStringList{"v.txt", "--help"} << "help" << QStringList{};
    QTest::newRow("the other scheme") << QStringList{other + "://h.test/v.txt"} << "error" << QStringList{};
    // The plug-in's own query goes after it.
    QTest::newRow("an address with a query") << QStringList{scheme + "://h.test/v.txt?a=1"}
                                             << "url " + scheme + "://h.test/v.txt?a=1" << QStringList{};
    QTest::newRow("an address with a fragment") << QStringList{scheme + "://h.test/v.txt#a"} << "error"
                                                << QStringList{};
    // Two parts are not enough: a version is either a plain number or has all three parts, as
    // 4.0.0 above.
    QTest::newRow("a host that is no version") << QStringList{"--host", "4.1", "v.txt"} << "error" << QStringList{};
    // The revision is a bare number here, unlike in the version file, where the word "rev5" is the
    // usual form.
    QTest::newRow("a revision that is no number") << QStringList{"--host", "40000:rev5"} << "error" << QStringList{};
    QTest::newRow("--host without a value") << QStringList{"v.txt", "--host"} << "error" << QStringList{};
    QTest::newRow("two files") << QStringList{"a.txt", "b.txt"} << "error" << QStringList{};
    QTest::newRow("an unknown option") << QStringList{"--verbose", "v.txt"} << "error" << QStringList{};
    QTest::newRow("--ca with a file") << QStringList{"--ca", "ca.pem", "v.txt"} << "error" << QStringList{};
}

void TestVersionCheckFile::options()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, parsed);
    QFETCH(QStringList, hosts);

    const versioncheck::Options options = versioncheck::parseOptions(arguments);
    QString got;
    // Help and errors are looked at first, since mode, file and url say what to check only when
    // neither is set. The wording of an error is not compared, only that there is one.
    if (options.help)
        got = QStringLiteral("help");
    else if (!options.error.empty())
        got = QStringLiteral("error");
    else if (options.mode == versioncheck::Options::Mode::file)
        got = "file " + options.file;
    else
        got = "url " + QString::fromStdString(options.url);
    QCOMPARE(got, parsed);
    QStringList gotHosts;
    for (const versioncheck::Host& host : options.hosts)
        gotHosts << QString::number(host.version) + QLatin1Char(':') + QString::number(host.revision);
    // Compared after errors and help too: those rows expect that no host is left in the result.
    QCOMPARE(gotHosts, hosts);
}

// Supplies main() with a QCoreApplication, so the test needs no display. The moc output is
// included after it because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestVersionCheckFile)
#include "tst_version_check_file.moc"
