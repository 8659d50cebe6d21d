// The version-file parser, the texts made from it and the window rule, as
// pure functions: every case here is one reply the server could send.
#include "check_outcome.h"
#include "update_check.h"
#include "version_file.h"

#include <QScopeGuard>
#if QT_VERSION < QT_VERSION_CHECK(6, 0, 0)
#include <QTextCodec>
#endif
#include <QtTest>
#include <climits>
#include <cmath>
#include <limits>
#include <string>

namespace {

const std::string site = LIC_WEBSITE_ADDRESS;
constexpr std::size_t mebibyte = 1024 * 1024;
// Both text builders end with this. It has to stay below site: the two are built in the order they
// stand in this file, and the other way round it would be joined from a string not yet
// constructed.
const std::string closing = "\n\nPlease visit " + site + " to download the last Quellvantor version.";

// Holds change lines and a revision line, so that a mix-up of the two lists shows. A host at 40000
// gets a text with the two changes only, without "rev1 Fixed a crash".
const char workedNewer[] = "last: 40100 rev2\nchange Faster dynamics\nchange New scene browser\nrev1 Fixed a crash";
// Names the same version as the host's 40000 in outcome_data, so the revision decides: 7 against
// the host's 5 makes it a bug fix, and the text shows the revision lines.
const char workedBugFix[] = "last: 40000 rev7\nrev6 Fixed A\nrev7 Fixed B";

std::string newerText(const std::string& version, const std::string& changes)
{
    // The version comes in already formatted, "4.1.0" rather than 40100. The expected text
    // therefore doesn't depend on getVersionString, which numberTexts checks on its own.
    return "A new Quellvantor version is available for download: Quellvantor V" + version
        + "\n\nMain changes in that version:\n" + changes + closing;
}

std::string bugFixText(const std::string& version, int revision, const std::string& revisions)
{
    return "A bug fix Quellvantor version is available for download: Quellvantor V" + version + " rev"
        + std::to_string(revision) + "\n\nRevisions:\n" + revisions + closing;
}

// A literal with its zero bytes.
template <std::size_t size>
QByteArray bytes(const char (&text)[size])
{
    // The array's size counts the terminating zero, hence the minus one. Built from the pointer
    // alone, the QByteArray would stop at the first zero byte and a row with an embedded \x00
    // would lose the part it is about.
    return QByteArray(text, static_cast<int>(size - 1));
}

// The text, then a line the parser ignores, to exactly `size` bytes.
QByteArray paddedTo(const QByteArray& text, std::size_t size)
{
    // The text has to end with a line end, or "note " and the filling would become part of its
    // last line, such as a change entry. "note" is neither last:, rev... nor change..., so the
    // parser passes over it.
    QByteArray body = text + "note ";
    // For the 26 bytes of "last: 40100 rev2\nchange A\n" the body has 31 bytes here, and 1048545
    // times x fill it to 1 MiB. The size asked for must be at least the text plus 5.
    body += QByteArray(static_cast<int>(size) - body.size(), 'x');
    return body;
}

// For failure messages only. The texts under test may hold escape sequences that would act on the
// terminal that prints them, so such bytes appear as %1B or %9B, while space, colon and plus stay
// readable.
QString show(const std::string& text)
{
    return QString::fromLatin1(QByteArray::fromStdString(text).toPercentEncoding(" :+"));
}

} // namespace

// Lets addColumn and QFETCH carry std::string, which outcome_data uses for its expected texts. It
// must stand outside any namespace and before its first use.
Q_DECLARE_METATYPE(std::string)

class TestVersionFile : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test pairs the slots by name: parse_data fills a table, then parse runs once per row.
    // Renaming one without the other breaks the pair. numberTexts has no table and runs once.
    void parse_data();
    void parse();
    void lines_data();
    void lines();
    void words_data();
    void words();
    void stringToInt_data();
    void stringToInt();
    void numberTexts();
    void printable_data();
    void printable();
    void localTextEncoding_data();
    void localTextEncoding();
    void outcome_data();
    void outcome();
    void window_data();
    void window();
    void djb2_data();
    void djb2();
};

void TestVersionFile::parse_data()
{
    // The values of each row below are streamed in the order of these columns, and with exactly
    // these types; Qt Test checks the type at run time, not when compiling. QFETCH and QTEST find
    // the columns by name.
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("version");
    QTest::addColumn<int>("revision");
    QTest::addColumn<QByteArray>("changes");
    QTest::addColumn<QByteArray>("revisions");
    // Kept apart from the number because 0 is also what latestVersion holds when nothing was read:
    // the flag alone tells a missing version from a version of 0.
    QTest::addColumn<bool>("hasVersion");

    const QByteArray newer = workedNewer;
    // The revision is 2, from the last: line. The "rev1" that opens a revision line is text for
    // the list and doesn't touch the number.
    QTest::newRow("worked example: newer version") << newer << 40100 << 2
                                                   << QByteArray("Faster dynamics\nNew scene browser")
                                                   << QByteArray("rev1 Fixed a crash") << true;
    QTest::newRow("worked example: bug fix") << QByteArray(workedBugFix) << 40000 << 7 << QByteArray()
                                             << QByteArray("rev6 Fixed A\nrev7 Fixed B") << true;
    QTest::newRow("worked example: up to date") << QByteArray("last: 40000 rev5") << 40000 << 5 << QByteArray()
                                                << QByteArray() << true;
    // replace changes the array it is called on, so each of these rows works on its own copy and
    // newer keeps its plain line feeds.
    QTest::newRow("CR LF line ends") << QByteArray(newer).replace("\n", "\r\n") << 40100 << 2
                                     << QByteArray("Faster dynamics\nNew scene browser")
                                     << QByteArray("rev1 Fixed a crash") << true;
    QTest::newRow("CR alone") << QByteArray(newer).replace("\n", "\r") << 40100 << 2
                              << QByteArray("Faster dynamics\nNew scene browser") << QByteArray("rev1 Fixed a crash") << true;
    QTest::newRow("runs of line ends and blank lines, LF CR mixed")
        << QByteArray("\r\n\n\rlast: 40100 rev2\n\r\n\r\rchange A\r\n\n\n") << 40100 << 2 << QByteArray("A")
        << QByteArray() << true;
    QTest::newRow("empty body") << QByteArray() << 0 << 0 << QByteArray() << QByteArray() << false;
    // The first word of such a line is empty, so it matches no keyword, although the rest would be
    // a valid line.
    QTest::newRow("a line that starts with a space is ignored")
        << QByteArray(" last: 40100 rev2\n change A\n rev1 B") << 0 << 0 << QByteArray() << QByteArray() << false;
    // One space is consumed with "last:", the second makes the next word empty, and the reading of
    // the line stops there. Both numbers keep their 0.
    QTest::newRow("two spaces after last: end the line") << QByteArray("last:  40100 rev2") << 0 << 0
                                                         << QByteArray() << QByteArray() << false;
    // Here the version is read before the empty word turns up, so only the revision is lost: 40100
    // and 0.
    QTest::newRow("two spaces before the revision word") << QByteArray("last: 40100  rev2") << 40100 << 0
                                                         << QByteArray() << QByteArray() << true;
    QTest::newRow("keyword in other letter case") << QByteArray("Last: 40100 rev2\nLAST: 40200 rev3") << 0 << 0
                                                  << QByteArray() << QByteArray() << false;
    QTest::newRow("keyword without its colon") << QByteArray("last 40100 rev2") << 0 << 0 << QByteArray()
                                               << QByteArray() << false;
    // The first three characters of the revision word are skipped without a look at them. Nothing
    // is left of "rev" to read as a number, so the value stays as it was.
    QTest::newRow("revision word of three characters leaves the revision")
        << QByteArray("last: 40100 rev") << 40100 << 0 << QByteArray() << QByteArray() << true;
    QTest::newRow("revision word of one character") << QByteArray("last: 40100 r") << 40100 << 0 << QByteArray()
                                                    << QByteArray() << true;
    // Skipping r, v and 1 leaves "2".
    QTest::newRow("any three characters are skipped: rv12 gives 2") << QByteArray("last: 40100 rv12") << 40100 << 2
                                                                    << QByteArray() << QByteArray() << true;
    // The two numbers are read independently: "x" fails and leaves the version unset, yet the
    // revision 3 is still taken.
    QTest::newRow("a version word that does not parse gives no version")
        << QByteArray("last: x rev3") << 0 << 3 << QByteArray() << QByteArray() << false;
    QTest::newRow("version without revision word") << QByteArray("last: 40100") << 40100 << 0 << QByteArray()
                                                   << QByteArray() << true;
    QTest::newRow("words after the revision are ignored") << QByteArray("last: 40100 rev2 rev9 last: 1") << 40100
                                                          << 2 << QByteArray() << QByteArray() << true;
    QTest::newRow("signs are numbers") << QByteArray("last: +40100 rev-2") << 40100 << -2 << QByteArray()
                                       << QByteArray() << true;
    // Traced: the first line gives 40100 and 2, the second 40200 and no revision word, so the 2
    // stays, the third fails on "x" and sets only the revision to 3. A failed word doesn't take
    // back hasLatestVersion.
    QTest::newRow("repeated last: lines overwrite value by value")
        << QByteArray("last: 40100 rev2\nlast: 40200\nlast: x rev3") << 40200 << 3 << QByteArray() << QByteArray() << true;
    // 2147483648 is one above the largest int and 4294967296 is 2^32, which would turn into 0 if
    // it were merely cut to 32 bits. Both must be refused, not wrapped.
    QTest::newRow("numbers out of range leave the earlier values")
        << QByteArray("last: 40100 rev2\nlast: 2147483648 rev4294967296") << 40100 << 2 << QByteArray()
        << QByteArray() << true;
    // An entry is the first word, one space and the rest of the line as it stands. That is why
    // "rev" comes out as "rev " and "revolution" as "revolution ". No last: line is present, so
    // the revision number stays 0.
    QTest::newRow("rev... words are revision lines, kept untrimmed")
        << QByteArray("revision  fixed twice \nrev\nrevolution") << 0 << 0 << QByteArray()
        << QByteArray("revision  fixed twice \nrev \nrevolution ") << false;
    // The keyword is dropped and the spaces around the rest are trimmed. The bare "change" in the
    // middle is an empty entry, which still gets its separator: "Faster", "", "x" become
    // "Faster\n\nx".
    QTest::newRow("change... words are change lines, trimmed")
        << QByteArray("changes   Faster  \nchange\nchangelog x") << 0 << 0 << QByteArray("Faster\n\nx")
        << QByteArray() << false;
    // The separator depends on the list already holding text, not on how many entries came before.
    // An empty first entry leaves the list empty, so B follows without a line feed.
    QTest::newRow("an empty first change entry adds no separator") << QByteArray("change\nchange B") << 0 << 0
                                                                   << QByteArray("B") << QByteArray() << false;
    // "re" and "chang" are shorter than the prefixes they are compared with. "change" on its own
    // does match, but its entry is empty and the list stays empty.
    QTest::newRow("short words are neither") << QByteArray("re x\nchang y\nchange") << 0 << 0 << QByteArray()
                                             << QByteArray() << false;
    QTest::newRow("a word that holds rev or change further in is neither")
        << QByteArray("exchange B\nprerev 9 x\nunchanged C\nxrev D") << 0 << 0 << QByteArray() << QByteArray() << false;
}

void TestVersionFile::parse()
{
    QFETCH(QByteArray, body);
    // The size goes along so that a zero byte can't end the body early. The view only points into
    // body, which lives to the end of this function.
    const lic::VersionFile file = lic::parseVersionFile(std::string_view(body.constData(), body.size()));
    QTEST(file.latestVersion, "version");
    QTEST(file.latestRevision, "revision");
    QTEST(QByteArray::fromStdString(file.changes), "changes");
    QTEST(QByteArray::fromStdString(file.revisions), "revisions");
    QTEST(file.hasLatestVersion, "hasVersion");
}

// extractLine hands out the lines one by one; joined by "|" here.
void TestVersionFile::lines_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("lines");

    QTest::newRow("every kind of line end") << QByteArray("a\r\nb\rc\nd") << QByteArray("a|b|c|d");
    // A run of CR and LF in any mix counts as one separator, and runs at either end give no empty
    // lines. The spaces beside the line ends belong to the lines and stay.
    QTest::newRow("runs at start, middle and end") << QByteArray("\n\r\n a\r\r\n\n\rb \r\n\r")
                                                   << QByteArray(" a|b ");
    QTest::newRow("only line ends") << QByteArray("\r\n\r\n") << QByteArray();
    QTest::newRow("empty") << QByteArray() << QByteArray();
    QTest::newRow("no line end") << QByteArray("one line") << QByteArray("one line");
}

void TestVersionFile::lines()
{
    QFETCH(QByteArray, text);
    // extractLine moves the front of rest past each line it hands out, so the loop walks through
    // the text without a position of its own.
    std::string_view rest(text.constData(), text.size());
    std::string_view line;
    QByteArray seen;
    int count = 0;
    while (lic::extractLine(rest, line)) {
        // Without this bound an extractLine that makes no progress would hang the test run instead
        // of failing it. The longest row has four lines.
        QVERIFY2(++count <= 10, "extractLine does not come to an end");
        QVERIFY(line.find_first_of("\r\n") == std::string_view::npos);
        // Counts lines instead of asking whether seen is empty: an empty first line, which must
        // not be handed out, would then still leave its mark as a leading bar.
        if (count > 1)
            seen += '|';
        seen += QByteArray(line.data(), static_cast<int>(line.size()));
    }
    // The call that returns false must also clear line, so that a caller can't go on with the
    // previous one.
    QVERIFY(line.empty());
    QVERIFY(rest.empty());
    QTEST(seen, "lines");
}

// extractWord until it gives no word; the words joined by "|" and what is
// left of the line.
void TestVersionFile::words_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QByteArray>("words");
    QTest::addColumn<QByteArray>("left");

    QTest::newRow("single spaces") << QByteArray("last: 40100 rev2") << QByteArray("last:|40100|rev2")
                                   << QByteArray();
    // After "a" one space is gone and " b c" is left. The next call finds an empty word, consumes
    // the second space and returns false, so "b c" stays in the line unread.
    QTest::newRow("two spaces end the words") << QByteArray("a  b c") << QByteArray("a") << QByteArray("b c");
    QTest::newRow("leading space gives no word and loses the space") << QByteArray(" a") << QByteArray()
                                                                     << QByteArray("a");
    QTest::newRow("trailing space") << QByteArray("a ") << QByteArray("a") << QByteArray();
    QTest::newRow("tabs are not separators") << QByteArray("a\tb c") << QByteArray("a\tb|c") << QByteArray();
    QTest::newRow("empty") << QByteArray() << QByteArray() << QByteArray();
}

void TestVersionFile::words()
{
    QFETCH(QByteArray, line);
    std::string_view rest(line.constData(), line.size());
    std::string_view word;
    QByteArray seen;
    bool first = true;
    // The loop stops at the first empty word, which is not always the end of the line. What rest
    // still holds is therefore part of the expected result and is compared as "left".
    while (lic::extractWord(rest, word)) {
        if (!first)
            seen += '|';
        first = false;
        seen += QByteArray(word.data(), static_cast<int>(word.size()));
    }
    QVERIFY(word.empty());
    QTEST(seen, "words");
    QTEST(QByteArray(rest.data(), static_cast<int>(rest.size())), "left");
}

void TestVersionFile::stringToInt_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("parses");
    // In rows that don't parse, this 0 is only a filler: stringToInt compares the target with its
    // old value there.
    QTest::addColumn<int>("value");

    QTest::newRow("digits") << QByteArray("40100") << true << 40100;
    QTest::newRow("plus sign") << QByteArray("+7") << true << 7;
    QTest::newRow("minus sign") << QByteArray("-7") << true << -7;
    QTest::newRow("leading zeros") << QByteArray("007") << true << 7;
    QTest::newRow("largest") << QByteArray("2147483647") << true << INT_MAX;
    QTest::newRow("smallest") << QByteArray("-2147483648") << true << INT_MIN;
    // Together with the two rows before it and the one after, this fixes both ends of the range:
    // the extremes parse, and one step beyond fails instead of wrapping round.
    QTest::newRow("one above the largest") << QByteArray("2147483648") << false << 0;
    QTest::newRow("one below the smallest") << QByteArray("-2147483649") << false << 0;
    QTest::newRow("empty") << QByteArray() << false << 0;
    QTest::newRow("sign alone") << QByteArray("-") << false << 0;
    QTest::newRow("two signs") << QByteArray("+-1") << false << 0;
    QTest::newRow("leading space") << QByteArray(" 1") << false << 0;
    // The whole text has to be the number. A reader that stops at the first odd character would
    // return 12 here, and 0 or 1 for the three rows that follow.
    QTest::newRow("trailing text") << QByteArray("12ab") << false << 0;
    QTest::newRow("hexadecimal") << QByteArray("0x10") << false << 0;
    QTest::newRow("exponent") << QByteArray("1e3") << false << 0;
    QTest::newRow("decimal point") << QByteArray("1.0") << false << 0;
}

void TestVersionFile::stringToInt()
{
    QFETCH(QByteArray, text);
    QFETCH(bool, parses);
    QFETCH(int, value);
    // A value no row expects, so a write to the target on failure can't pass unnoticed.
    // parseVersionFile depends on this: a number that fails leaves the one from an earlier last:
    // line.
    const int untouched = 12345;
    int target = untouched;
    QCOMPARE(lic::stringToInt(std::string_view(text.constData(), text.size()), target), parses);
    QCOMPARE(target, parses ? value : untouched);
}

void TestVersionFile::numberTexts()
{
    QCOMPARE(lic::intToString(0), std::string("0"));
    QCOMPARE(lic::intToString(-1), std::string("-1"));
    QCOMPARE(lic::intToString(INT_MAX), std::string("2147483647"));
    // INT_MIN has no positive counterpart in int, so a conversion that first negates the number
    // would overflow here.
    QCOMPARE(lic::intToString(INT_MIN), std::string("-2147483648"));
    // The number packs three parts as major * 10000 + minor * 100 + patch: 40100 is 4, 1 and 0.
    // Parts are printed without leading zeros, so 5 gives 0.0.5.
    QCOMPARE(CUpdateCheck::getVersionString(40100), std::string("4.1.0"));
    QCOMPARE(CUpdateCheck::getVersionString(40000), std::string("4.0.0"));
    QCOMPARE(CUpdateCheck::getVersionString(123456), std::string("12.34.56"));
    QCOMPARE(CUpdateCheck::getVersionString(5), std::string("0.0.5"));
    // Division and remainder round toward zero and keep the sign, so each part of a negative
    // number is negative: -40102 / 10000 is -4, the remainder -102 gives -1 and -2.
    QCOMPARE(CUpdateCheck::getVersionString(-40102), std::string("-4.-1.-2"));
}

// What of a list reaches the terminal and the host's window, on a host that
// reads its texts as UTF-8 and on one in a code page. Every row that drops
// something is a sequence a terminal or a text view acts on.
void TestVersionFile::printable_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("utf8");
    QTest::addColumn<QByteArray>("codePage");

    // For rows where both kinds of host print the same. On a code-page host, bytes of 0x80 and
    // above are filtered only in a line that is well-formed UTF-8 as a whole; any other line keeps
    // them, and such rows spell out two results.
    const auto both = [](const char* name, const QByteArray& text, const QByteArray& printed) {
        QTest::newRow(name) << text << printed << printed;
    };
    // The literals are cut after some escapes because a hex escape takes in every hex digit that
    // follows: "\x00b" would be the one byte 0x0B, not a zero and a b. The rows below are split
    // for the same reason.
    both("C0 controls and DEL go, tab and line feed stay",
         bytes("a\x00" "b\x01\x08\x0b\x0c\x0d\x1b\x1f\x7f" "c\td\ne"), "abc\td\ne");
    // Only the control itself, U+009B or C2 9B, is taken out. Its parameters "31m" stay as
    // harmless plain text, since without the introducer they start no sequence.
    both("the 8-bit CSI in UTF-8 goes", "A\xc2\x9b" "31mB", "A31mB");
    // The C1 range is C2 80 to C2 9F. C2 A0, the first character past it, and the letter C3 A9
    // mark that the filter stops at the right place.
    both("every C1 control goes, its neighbours stay",
         "~\xc2\x80\xc2\x85\xc2\x8d\xc2\x90\xc2\x9d\xc2\x9f\xc2\xa0\xc3\xa9", "~\xc2\xa0\xc3\xa9");
    both("a right-to-left override goes", "change at moc.elpmaxe\xe2\x80\xae" "txt.exe", "change at moc.elpmaxetxt.exe");
    both("embeddings and overrides U+202A-U+202E go, U+2029 and U+202F stay",
         "\xe2\x80\xa9" "a\xe2\x80\xaa" "b\xe2\x80\xab" "c\xe2\x80\xac" "d\xe2\x80\xad" "e\xe2\x80\xae" "f\xe2\x80\xaf",
         "\xe2\x80\xa9" "abcdef\xe2\x80\xaf");
    both("isolates U+2066-U+2069 go, U+2065 and U+206A stay",
         "\xe2\x81\xa5" "a\xe2\x81\xa6" "b\xe2\x81\xa7" "c\xe2\x81\xa8" "d\xe2\x81\xa9" "e\xe2\x81\xaa",
         "\xe2\x81\xa5" "abcde\xe2\x81\xaa");
    // The marks are bidirectional controls too; a code-page host keeps them.
    QTest::newRow("the marks LRM, RLM and ALM go on a UTF-8 host; U+200D, U+2010 and U+061B stay")
        << QByteArray("a\xe2\x80\x8e" "b\xe2\x80\x8f" "c\xd8\x9c" "d\xe2\x80\x8d\xe2\x80\x90\xd8\x9b")
        << QByteArray("abcd\xe2\x80\x8d\xe2\x80\x90\xd8\x9b")
        << QByteArray("a\xe2\x80\x8e" "b\xe2\x80\x8f" "c\xd8\x9c" "d\xe2\x80\x8d\xe2\x80\x90\xd8\x9b");
    // The C2 9B at the end is a probe that many rows below share: on a code-page host it
    // disappears only if the whole line counts as UTF-8. Here it goes, so both four-byte
    // sequences, the second being U+10FFFF, were accepted.
    both("four-byte sequences up to U+10FFFF are UTF-8", "\xf0\x9f\x98\x80\xf4\x8f\xbf\xbf\xc2\x9b",
         "\xf0\x9f\x98\x80\xf4\x8f\xbf\xbf");
    // In Windows-1252 0x80 is the euro sign, 0x85 an ellipsis, 0x9B a
    // closing quote: such a line keeps every byte of 0x80 and above on a
    // code-page host. A UTF-8 host reads C2 9B as the CSI wherever it is,
    // and drops the lone bytes 0x80-0x9F: U+FFFD to it, they are C1
    // controls to a terminal in ISO-8859-1 (9B the CSI, 9D the OSC).
    QTest::newRow("a line in a single-byte code page keeps its bytes")
        << QByteArray("Caf\xe9 \x80 5\x85 \x9b" "1\x9d \xc2\x9b") << QByteArray("Caf\xe9  5 1 ")
        << QByteArray("Caf\xe9 \x80 5\x85 \x9b" "1\x9d \xc2\x9b");
    // C0 controls go whatever the encoding of the line: 1B and 07 are dropped on both hosts, while
    // the lone 9B is dropped only for the UTF-8 host.
    QTest::newRow("a line in a single-byte code page loses its C0 controls")
        << QByteArray("\x1b[1m\x9b" "31m caf\xe9\x07") << QByteArray("[1m31m caf\xe9")
        << QByteArray("[1m\x9b" "31m caf\xe9");
    QTest::newRow("a lone 8-bit CSI and OSC")
        << QByteArray("A\x9b" "31mB\x9d" "0;title\x07" "C") << QByteArray("A31mB0;titleC")
        << QByteArray("A\x9b" "31mB\x9d" "0;titleC");
    QTest::newRow("every lone byte 0x80-0x9F, none of 0xA0-0xBF")
        << QByteArray("\x80\x81\x8a\x8f\x90\x9a\x9f|\xa0\xbf") << QByteArray("|\xa0\xbf")
        << QByteArray("\x80\x81\x8a\x8f\x90\x9a\x9f|\xa0\xbf");
    QTest::newRow("lone bytes between and beside UTF-8 sequences")
        << QByteArray("\x9b\xc3\xa9\x9b\xe2\x82\xac\x9d\xf0\x9f\x98\x80\x85")
        << QByteArray("\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80")
        << QByteArray("\x9b\xc3\xa9\x9b\xe2\x82\xac\x9d\xf0\x9f\x98\x80\x85");
    // These bytes are continuation bytes, not controls, and dropping them would destroy the
    // characters. ED 9F BF is U+D7FF, the last character before the surrogates, and so the highest
    // second byte that ED may have.
    both("bytes 0x80-0x9F inside well-formed sequences stay",
         "\xe2\x80\x99 \xe2\x82\xac \xf0\x9f\x98\x80 \xed\x9f\xbf \xc4\x80",
         "\xe2\x80\x99 \xe2\x82\xac \xf0\x9f\x98\x80 \xed\x9f\xbf \xc4\x80");
    // After F0 9F 98 comes an A where a fourth byte is due, so the three are lone bytes: F0 stays,
    // 9F and 98 go. In the second group E2 80 is cut off by a new lead, and the euro sign E2 82 AC
    // after it is kept whole.
    QTest::newRow("a sequence cut short keeps its lead, not its bytes 0x80-0x9F")
        << QByteArray("\xf0\x9f\x98" "A \xe2\x80\xe2\x82\xac") << QByteArray("\xf0" "A \xe2\xe2\x82\xac")
        << QByteArray("\xf0\x9f\x98" "A \xe2\x80\xe2\x82\xac");
    // The tail is C2 C2 9B 9B 9B. Taking out the inner C2 9B leaves C2 9B 9B, taking out the next
    // leaves a lone 9B, and that goes as well. Only the x remains.
    QTest::newRow("a lone byte beside a C1 control, and one a control leaves behind")
        << QByteArray("\x9b\xc2\x9b" "x\xc2\xc2\x9b\x9b\x9b") << QByteArray("x")
        << QByteArray("\x9b\xc2\x9b" "x\xc2\xc2\x9b\x9b\x9b");
    // Out of the lead's range for its second byte: a lone byte, whatever
    // follows; taking it out may join the lead with what follows.
    QTest::newRow("a byte 0x80-0x9F out of the range of E0, F0 and F4")
        << QByteArray("\xe0\x9b\xa0\x80|\xf0\x8f|\xf4\x90|\xe0\x80\xa0\xa0")
        << QByteArray("\xe0\xa0|\xf0|\xf4|\xe0\xa0\xa0")
        << QByteArray("\xe0\x9b\xa0\x80|\xf0\x8f|\xf4\x90|\xe0\x80\xa0\xa0");
    // The letters used here are all 0xA0 or above, outside the range of lone bytes that is
    // dropped. C0, E2 and C2 look like leads, but no fitting continuation byte follows, so they
    // stay as single letters.
    both("a Latin-1 line keeps its letters",
         "Gr\xfc\xdf" "e aus K\xf6ln: caf\xe9, na\xefve, \xc0 la carte, \xe2ge, \xc2 \xa9 \xb0",
         "Gr\xfc\xdf" "e aus K\xf6ln: caf\xe9, na\xefve, \xc0 la carte, \xe2ge, \xc2 \xa9 \xb0");
    // A code-page host judges each line by itself. E9 makes the first line no UTF-8, so its C2 9B
    // stays; the other two lines are well-formed and lose their controls. One odd line must not
    // switch off the filter for the rest.
    QTest::newRow("line by line on a code-page host: a code-page line beside a UTF-8 line")
        << QByteArray("caf\xe9 \xc2\x9b\n\xe2\x80\xae" "gpj.exe\n\xc2\x9b" "2J") << QByteArray("caf\xe9 \ngpj.exe\n2J")
        << QByteArray("caf\xe9 \xc2\x9b\ngpj.exe\n2J");
    // The C0 controls have to go before the line is judged. With 01 and 1B still in place the line
    // is no UTF-8 and would pass on a code-page host; once they are out, C2 9B and E2 80 AE stand
    // there complete.
    both("a C0 byte cannot split a C1 control into a line that passes",
         bytes("x\xc2\x01\x9b" "31m\xe2\x80\x1b\xae"), "x31m");
    // Taking one out joins its neighbours into another: until none is left.
    QTest::newRow("a CSI inside a CSI") << QByteArray("a\xc2\xc2\x9b\x9b" "b") << QByteArray("ab")
                                        << QByteArray("a\xc2\xc2\x9b\x9b" "b");
    // Traced from the inside: E2 80 AE goes, which joins E2 80 with AE into a second override;
    // that goes and joins E2 81 with A6 into an isolate, which goes too.
    QTest::newRow("an override inside an override inside an isolate")
        << QByteArray("a\xe2\x81\xe2\x80\xe2\x80\xae\xae\xa6" "b") << QByteArray("ab")
        << QByteArray("a\xe2\x81\xe2\x80\xe2\x80\xae\xae\xa6" "b");
    // Three kinds in one another: without 7F the bytes C2 9B meet, without those E2 80 and AE
    // meet. The code-page host drops just the DEL, as what is left is no UTF-8 line.
    QTest::newRow("a CSI inside an override, a DEL inside the CSI")
        << bytes("a\xe2\x80\xc2\x7f\x9b\xae" "b") << QByteArray("ab") << QByteArray("a\xe2\x80\xc2\x9b\xae" "b");
    // One byte that is no UTF-8 anywhere in the line: a UTF-8 host still
    // reads the controls around it, so they go there.
    QTest::newRow("a Latin-1 letter beside an override")
        << QByteArray("Caf\xe9 \xe2\x80\xae" "txt.exe") << QByteArray("Caf\xe9 txt.exe")
        << QByteArray("Caf\xe9 \xe2\x80\xae" "txt.exe");
    // FF occurs nowhere in UTF-8, so one such byte at the end makes the whole line foreign to a
    // code-page host. It must not shield the override on a UTF-8 host.
    QTest::newRow("a trailing FF after an override")
        << QByteArray("Fixed: \xe2\x80\xae" "exe.txt\xff") << QByteArray("Fixed: exe.txt\xff")
        << QByteArray("Fixed: \xe2\x80\xae" "exe.txt\xff");
    QTest::newRow("an overlong form is no UTF-8") << QByteArray("\xc0\x80 \xc2\x9b") << QByteArray("\xc0 ")
                                                  << QByteArray("\xc0\x80 \xc2\x9b");
    // Decoded without a check for the shortest form, E0 82 9B would be U+009B. It is taken as
    // three lone bytes instead: E0 stays, 82 and 9B go. The four-byte form in the next row spells
    // the same character.
    QTest::newRow("an overlong C1 control is no UTF-8")
        << QByteArray("\xe0\x82\x9b \xc2\x9b") << QByteArray("\xe0 ") << QByteArray("\xe0\x82\x9b \xc2\x9b");
    QTest::newRow("an overlong four-byte form is no UTF-8")
        << QByteArray("\xf0\x80\x82\x9b \xc2\x9b") << QByteArray("\xf0 ")
        << QByteArray("\xf0\x80\x82\x9b \xc2\x9b");
    // ED A0 80 would be the surrogate U+D800. A0 lies above the range of lone bytes that is
    // dropped, so it stays beside ED and only the 80 goes.
    QTest::newRow("a surrogate is no UTF-8") << QByteArray("\xed\xa0\x80 \xc2\x9b") << QByteArray("\xed\xa0 ")
                                             << QByteArray("\xed\xa0\x80 \xc2\x9b");
    QTest::newRow("past U+10FFFF is no UTF-8") << QByteArray("\xf4\x90\x80\x80 \xc2\x9b")
                                               << QByteArray("\xf4 ")
                                               << QByteArray("\xf4\x90\x80\x80 \xc2\x9b");
    QTest::newRow("a lead byte past F4 is no UTF-8") << QByteArray("\xf5\x80\x80\x80 \xc2\x9b")
                                                     << QByteArray("\xf5 ")
                                                     << QByteArray("\xf5\x80\x80\x80 \xc2\x9b");
    QTest::newRow("a missing continuation byte is no UTF-8") << QByteArray("\xe2\x80" "A \xc2\x9b")
                                                             << QByteArray("\xe2" "A ")
                                                             << QByteArray("\xe2\x80" "A \xc2\x9b");
    // A sequence can't reach across a line feed: E2 80 is incomplete at the end of its line, and
    // the z of the next line isn't drawn into it.
    QTest::newRow("a sequence cut at the line's end is no UTF-8")
        << QByteArray("\xc2\x9b \xe2\x80\nz") << QByteArray(" \xe2\nz") << QByteArray("\xc2\x9b \xe2\x80\nz");
    QTest::newRow("a stray continuation byte is no UTF-8") << QByteArray("\x9b \xc2\x9b") << QByteArray(" ")
                                                           << QByteArray("\x9b \xc2\x9b");
    // Where a sequence's bounds lie: a byte either side of each is no UTF-8.
    QTest::newRow("a stray 0x80, the euro sign of Windows-1252, is no UTF-8")
        << QByteArray("\x80 \xc2\x9b") << QByteArray(" ") << QByteArray("\x80 \xc2\x9b");
    // The highest two-byte lead with the lowest continuation byte. That the probe C2 9B goes on
    // both hosts shows the pair was accepted.
    both("DF 80 is UTF-8", "\xdf\x80 \xc2\x9b", "\xdf\x80 ");
    both("a byte-order mark, then an override", "\xef\xbb\xbf\xe2\x80\xae" "A", "\xef\xbb\xbf" "A");
    // EE differs from the AE of an override by one bit, but it is a lead and no continuation byte.
    // E2 and EE stay, and the 80 between them goes as a lone byte.
    QTest::newRow("E2 80 EE is no UTF-8") << QByteArray("\xe2\x80\xee \xc2\x9b") << QByteArray("\xe2\xee ")
                                          << QByteArray("\xe2\x80\xee \xc2\x9b");
    both("empty entries and an empty list", "\n\n", "\n\n");
}

void TestVersionFile::printable()
{
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, utf8);
    QFETCH(QByteArray, codePage);
    const std::string_view view(text.constData(), text.size());
    const std::string forUtf8 = lic::printableText(view, lic::TextEncoding::Utf8);
    // Compared by hand rather than with QCOMPARE, so that a failure prints the bytes through show
    // and not as raw control characters.
    QVERIFY2(forUtf8 == utf8.toStdString(), qPrintable("UTF-8 host: " + show(forUtf8)));
    const std::string forCodePage = lic::printableText(view, lic::TextEncoding::CodePage);
    QVERIFY2(forCodePage == codePage.toStdString(), qPrintable("code-page host: " + show(forCodePage)));
    // Nothing that one pass leaves is taken out by another.
    QCOMPARE(lic::printableText(forUtf8, lic::TextEncoding::Utf8), forUtf8);
    QCOMPARE(lic::printableText(forCodePage, lic::TextEncoding::CodePage), forCodePage);
}

// The encoding the filter is told is the one Qt decodes this process's
// local 8-bit texts in, also where a host chose Qt's codec for them itself
// (a Qt host on a Windows-1252 system that set UTF-8, say): what the host
// then decodes from a list holds no bidirectional control.
void TestVersionFile::localTextEncoding_data()
{
    QTest::addColumn<QByteArray>("codec"); // empty: the host set none
    QTest::addColumn<int>("utf8");         // 1, 0, or -1: as the system's default
    QTest::newRow("the host set no codec") << QByteArray() << -1;
    QTest::newRow("the host set UTF-8") << QByteArray("UTF-8") << 1;
    QTest::newRow("the host set ISO-8859-1") << QByteArray("ISO-8859-1") << 0;
    QTest::newRow("the host set Windows-1252") << QByteArray("windows-1252") << 0;
}

void TestVersionFile::localTextEncoding()
{
    QFETCH(QByteArray, codec);
    QFETCH(int, utf8);
#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
    // Skips only the rows that name a codec. The row with an empty name still runs and checks the
    // system's default under Qt 6 too.
    if (!codec.isEmpty())
        QSKIP("Qt 6 has no codec for local 8-bit text that a host could set");
#else
    QTextCodec* chosen = codec.isEmpty() ? nullptr : QTextCodec::codecForName(codec);
    // codecForName returns null for a name it doesn't know, and a null codec would silently mean
    // the system's default in the next line. A row that names a codec must therefore get one.
    QVERIFY(codec.isEmpty() || chosen);
    QTextCodec::setCodecForLocale(chosen);
    // The codec is a setting of the whole process. The guard puts the default back even when a
    // failed check returns early, so that later rows and tests don't inherit this row's choice.
    const auto restore = qScopeGuard([] { QTextCodec::setCodecForLocale(nullptr); });
#endif
    // Asks Qt itself instead of trusting the codec's name. Only UTF-8 turns these five bytes into
    // the two characters U+00E9 and U+202E; a single-byte codec gives five characters.
    const bool decodesUtf8 = QString::fromLocal8Bit("\xc3\xa9\xe2\x80\xae") == QString(QChar(0xE9)) + QChar(0x202E);
    // With -1 the system decides, and no particular answer is required; only the agreement with
    // localTextEncoding is checked below.
    if (utf8 >= 0)
        QCOMPARE(decodesUtf8, utf8 == 1);
    // Has to be asked after the codec is set, since the answer must follow the host's choice and
    // not just the system's.
    const lic::TextEncoding encoding = lic::localTextEncoding();
    QCOMPARE(encoding == lic::TextEncoding::Utf8, decodesUtf8);
    // An override beside one byte that is no UTF-8, and a right-to-left mark.
    const std::string shown = lic::printableText("Fixed: \xe2\x80\xae" "exe.txt\xff \xe2\x80\x8f" "x", encoding);
    // Decodes the way a Qt host would. The FF in the text makes the line no well-formed UTF-8, the
    // case in which an override would survive if the encoding were reported wrongly as a code
    // page.
    const QString decoded = QString::fromLocal8Bit(shown.c_str());
    QVERIFY2(!decoded.contains(QChar(0x202E)) && !decoded.contains(QChar(0x200F)), qPrintable(show(shown)));
}

void TestVersionFile::outcome_data()
{
    QTest::addColumn<bool>("good");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("hostVersion");
    QTest::addColumn<int>("hostRevision");
    QTest::addColumn<std::string>("notification");
    QTest::addColumn<std::string>("printed");

    const std::string upToDate = "This Quellvantor version is up-to-date.";
    const std::string failed = "Failed checking whether this Quellvantor version is up-to-date.\nPlease visit " + site
        + " to verify\nthat you are running the last Quellvantor version.";
    const std::string newer = newerText("4.1.0", "Faster dynamics\nNew scene browser");
    const std::string bugFix = bugFixText("4.0.0", 7, "rev6 Fixed A\nrev7 Fixed B");

    QTest::newRow("worked example: newer version") << true << QByteArray(workedNewer) << 40000 << 5 << newer << newer;
    QTest::newRow("worked example: bug fix") << true << QByteArray(workedBugFix) << 40000 << 5 << bugFix << bugFix;
    // An empty notification means there is nothing to tell in a window; the printed text is still
    // there. The failure rows further down follow the same pattern.
    QTest::newRow("worked example: up to date") << true << QByteArray("last: 40000 rev5") << 40000 << 5
                                                << std::string() << upToDate;
    QTest::newRow("equal version, lower published revision") << true << QByteArray("last: 40000 rev4") << 40000
                                                             << 5 << std::string() << upToDate;
    // Revisions count only between equal versions: 30900 is below 40000, so that 99 is greater
    // than the host's 5 has no effect.
    QTest::newRow("lower published version, whatever its revision")
        << true << QByteArray("last: 30900 rev99\nrev99 x") << 40000 << 5 << std::string() << upToDate;
    QTest::newRow("newer version puts in both lists whole, no revision text")
        << true << QByteArray("last: 40001 rev1\nrev9 x\nchange y") << 40000 << 5 << newerText("4.0.1", "y")
        << newerText("4.0.1", "y");
    // No version number, no version file: a failure, never up to date.
    QTest::newRow("no last: line") << true << QByteArray("change x") << 40000 << 5 << std::string() << failed;
    QTest::newRow("empty body") << true << QByteArray() << 40000 << 5 << std::string() << failed;
    // One line of the page does start with "last:", but its next word is "step,", which is no
    // number. A page like this with a good reply status must end as a failure, not as up to date.
    QTest::newRow("an HTML login page")
        << true
        << QByteArray("<!DOCTYPE html>\r\n<html><head><title>Guest WiFi</title></head>\r\n"
                      "last: step, accept the terms\r\n<form action=\"/login\"></form></html>\r\n")
        << 40000 << 5 << std::string() << failed;
    // The unset version is 0, the same as the host's, and revision 9 is above 5. Without the look
    // at hasLatestVersion this reply would be announced as a bug fix.
    QTest::newRow("a version word that does not parse, host version 0")
        << true << QByteArray("last: x rev9\nrev9 y") << 0 << 5 << std::string() << failed;
    QTest::newRow("a later version word that does not parse keeps the earlier")
        << true << QByteArray("last: 40100 rev2\nlast: x\nchange A") << 40000 << 5 << newerText("4.1.0", "A")
        << newerText("4.1.0", "A");
    // The limit is the documented 1 MiB, not whatever the constant says.
    QTest::newRow("a body of exactly 1 MiB is read")
        << true << paddedTo("last: 40100 rev2\nchange A\n", mebibyte) << 40000 << 5
        << newerText("4.1.0", "A") << newerText("4.1.0", "A");
    // The valid lines stand in the first 26 bytes, yet nothing of them is used: a body over the
    // limit fails as a whole and is not cut to size.
    QTest::newRow("one byte over 1 MiB fails")
        << true << paddedTo("last: 40100 rev2\nchange A\n", mebibyte + 1) << 40000 << 5
        << std::string() << failed;
    // Terminal escapes and other control characters never reach the output.
    QTest::newRow("control characters dropped from the change list")
        << true
        << bytes("last: 40100 rev2\nchange A\x1b[31mB\x00" "C\x7f\x01" "D\x0b\x0c\x1f\nchange \x1b]0;t\x07" "E")
        << 40000 << 5 << newerText("4.1.0", "A[31mBCD\n]0;tE") << newerText("4.1.0", "A[31mBCD\n]0;tE");
    QTest::newRow("control characters dropped from the revision list")
        << true << bytes("last: 40000 rev7\nrev6\x1b \x1b[2JFixed\x00 A\x08") << 40000 << 5
        << bugFixText("4.0.0", 7, "rev6 [2JFixed A") << bugFixText("4.0.0", 7, "rev6 [2JFixed A");
    // Trimming a change entry takes off spaces only, so the tabs on both sides of the A survive,
    // and the filter lets tabs through as well. A lone FF lies outside 0x80-0x9F and stays.
    QTest::newRow("tabs and bytes of 0x80 and above stay")
        << true << QByteArray("last: 40100 rev2\nchange \tA\t\nchange caf\xc3\xa9 \xff") << 40000 << 5
        << newerText("4.1.0", "\tA\t\ncaf\xc3\xa9 \xff") << newerText("4.1.0", "\tA\t\ncaf\xc3\xa9 \xff");
    QTest::newRow("C1 and bidirectional controls dropped from UTF-8 lists")
        << true << QByteArray("last: 40100 rev2\nchange \xc2\x9b" "2JVisit moc.elpmaxe\xe2\x80\xae\nrev1 \xe2\x81\xa7x")
        << 40000 << 5 << newerText("4.1.0", "2JVisit moc.elpmaxe") << newerText("4.1.0", "2JVisit moc.elpmaxe");
    // Any published version above 0 is newer for such a host. The body has no change lines, so the
    // heading of the list is followed directly by the closing.
    QTest::newRow("host version 0 after a mismatch") << true << QByteArray("last: 40000 rev5") << 0 << 5
                                                     << newerText("4.0.0", "") << newerText("4.0.0", "");
    // Revision 0 is greater than -1, so even a first release counts as a bug fix here, with "rev0"
    // in the text.
    QTest::newRow("negative host revision") << true << QByteArray("last: 40000 rev0") << 40000 << -1
                                            << bugFixText("4.0.0", 0, "") << bugFixText("4.0.0", 0, "");
    // The body is the one that gives a new version in the first row. Only the flag differs, so a
    // failed reply isn't parsed however good its content looks.
    QTest::newRow("failed reply: body not read") << false << QByteArray(workedNewer) << 40000 << 5 << std::string()
                                                 << failed;
}

void TestVersionFile::outcome()
{
    QFETCH(bool, good);
    QFETCH(QByteArray, body);
    QFETCH(int, hostVersion);
    QFETCH(int, hostRevision);
    QFETCH(std::string, notification);
    QFETCH(std::string, printed);

    // The times are chosen so that the window has run out in each row: the start is 0 and the
    // current time 1.0e9 s, far more than 604800 s later. The encoding is fixed to keep the
    // results independent of the system.
    const lic::CheckOutcome outcome = lic::checkOutcome(good, std::string_view(body.constData(), body.size()),
                                                        hostVersion, hostRevision, 1.0e9f, 0.0f, 604800.0f,
                                                        lic::TextEncoding::Utf8);
    QVERIFY2(outcome.notification == notification, qPrintable(show(outcome.notification)));
    // The printed text ends in a line feed that the notification doesn't have.
    QVERIFY2(outcome.printed == printed + "\n", qPrintable(show(outcome.printed)));
    // Holds for failed and up-to-date rows too: the window depends on the times alone, not on what
    // the reply says.
    QVERIFY(outcome.opensWindow);
}

// A new window opens only when more than a week (in single precision) has
// passed since the current one began.
void TestVersionFile::window_data()
{
    QTest::addColumn<float>("now");
    QTest::addColumn<float>("windowStart");
    QTest::addColumn<bool>("opens");

    // Between 2^30 and 2^31 a float has steps of 2^7 = 128. A week is 4725 such steps, so now -
    // week is exact as well and the rows around the limit don't hang on rounding.
    const float now = 1700000128.0f; // a multiple of 128: exact in single precision
    const float week = 604800.0f;
    QTest::newRow("never notified") << now << 0.0f << true;
    QTest::newRow("one step past the week") << now << now - week - 128.0f << true;
    // The comparison is strict: a difference of exactly 604800 keeps the current window, and the
    // 604928 of the row before opens a new one.
    QTest::newRow("exactly a week") << now << now - week << false;
    QTest::newRow("within the week") << now << now - 3600.0f << false;
    // The difference is negative, so a start that lies ahead, as after the clock was set back,
    // opens no window until the time has caught up and a week more has passed.
    QTest::newRow("window start in the future") << now << now + week << false;
    // Any comparison with a NaN is false, so the rule must be written as "greater than a week".
    // Written as "not within a week" it would open a window every time.
    QTest::newRow("start not a number") << now << std::numeric_limits<float>::quiet_NaN() << false;
    // 60 s is below the step of 128 s: the start rounds to a week ago.
    QTest::newRow("a difference below the step does not count") << now << now - week - 60.0f << false;
}

void TestVersionFile::window()
{
    QFETCH(float, now);
    QFETCH(float, windowStart);
    QFETCH(bool, opens);
    QCOMPARE(lic::notificationWindowRunOut(now, windowStart, 604800.0f), opens);
    const lic::CheckOutcome outcome
        = lic::checkOutcome(true, "last: 40100 rev1", 40000, 5, now, windowStart, 604800.0f, lic::TextEncoding::Utf8);
    QCOMPARE(outcome.opensWindow, opens);
    // The notification is filled in even when no new window opens. The caller has to look at
    // opensWindow as well and can't take a text that isn't empty as permission to show it.
    QCOMPARE(outcome.printed, outcome.notification + "\n");
}

void TestVersionFile::djb2_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<quint32>("hash");

    QTest::newRow("empty") << QByteArray("") << 5381u;
    // Each step is hash * 33 + character, starting from 5381: a gives 177670, b 5863208 and c
    // 193485963.
    QTest::newRow("abc") << QByteArray("abc") << 193485963u;
    // The byte is read as a signed char: E9 is -23, and 5381 * 33 - 23 = 177550. Read as unsigned
    // it would be 233 and give another hash, so the sign must not depend on the platform's plain
    // char.
    QTest::newRow("a byte of 0x80 or more counts negative") << QByteArray("\xE9") << 177550u;
    // With -1, -2 and -128 the steps are 177572, 5859874 and 193375714.
    QTest::newRow("several high bytes") << QByteArray("\xFF\xFE\x80") << 193375714u;
    // Thirty-two characters take the value past 2^32 many times. The arithmetic has to be
    // unsigned, where wrapping is defined; overflow of a signed int is not.
    QTest::newRow("wraps modulo 2^32") << QByteArray("7896f3ba2b864517bfbba3c1522104aa") << 2772211862u;
}

void TestVersionFile::djb2()
{
    QFETCH(QByteArray, text);
    // No length is passed, so the text ends at the zero that QByteArray keeps behind its data. A
    // row with a zero byte inside would be hashed only up to it.
    QTEST(getDjb2Hash(text.constData()), "hash");
}

// Runs the tests with a QCoreApplication, so no display is needed. The include below it is
// required because a class with Q_OBJECT is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestVersionFile)
#include "tst_version_file.moc"
