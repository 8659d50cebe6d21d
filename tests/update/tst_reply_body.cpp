// The reply's body as it arrives: what its headers announce of its length,
// whether what came is all of it, and the bytes taken out of the reply.
#include "check_outcome.h"
#include "reply_body.h"

#include <QBuffer>
#include <QtTest>

namespace {

using Headers = QList<QPair<QByteArray, QByteArray>>;

} // namespace

// The macro takes one argument, so the comma inside the QPair type would split it; the alias
// avoids that. It stands outside the unnamed namespace because it specializes a Qt template, and
// it lets addColumn and QFETCH carry the header lists.
Q_DECLARE_METATYPE(Headers)

class TestReplyBody : public QObject
{
    Q_OBJECT

private slots:
    // QtTest pairs each slot with the one of the same name ending in _data: that one fills the
    // table, then the test runs once per row. Renaming one without the other breaks the pair.
    void announcedLength_data();
    void announcedLength();
    void wholeBody_data();
    void wholeBody();
    void takeArrivedBytes_data();
    void takeArrivedBytes();
};

void TestReplyBody::announcedLength_data()
{
    QTest::addColumn<Headers>("headers");
    // -1 stands for no usable length, whether the header is absent or its value is malformed.
    QTest::addColumn<qint64>("length");
    QTest::addColumn<bool>("conflicting");

    const QPair<QByteArray, QByteArray> type("Content-Type", "text/plain");
    QTest::newRow("none") << Headers{type} << qint64(-1) << false;
    QTest::newRow("one") << Headers{type, {"Content-Length", "84"}} << qint64(84) << false;
    QTest::newRow("zero") << Headers{{"Content-Length", "0"}} << qint64(0) << false;
    QTest::newRow("any letter case") << Headers{{"content-LENGTH", "84"}} << qint64(84) << false;
    QTest::newRow("spaces around the value") << Headers{{"Content-Length", " 84\t"}} << qint64(84) << false;
    // How Qt hands over a repeated header: its values joined in one.
    QTest::newRow("two values joined, the first shorter") << Headers{{"Content-Length", "10, 84"}} << qint64(10)
                                                          << true;
    QTest::newRow("two values joined, the first longer") << Headers{{"Content-Length", "84, 10"}} << qint64(84)
                                                         << true;
    // Values are compared across separate headers too, even with another header between them; the
    // first one gives the length.
    QTest::newRow("two headers that differ") << Headers{{"Content-Length", "10"}, type, {"Content-Length", "84"}}
                                             << qint64(10) << true;
    QTest::newRow("one value twice, joined") << Headers{{"Content-Length", "84, 84"}} << qint64(84) << false;
    QTest::newRow("one value in two headers") << Headers{{"Content-Length", "84"}, {"content-length", "84"}}
                                              << qint64(84) << false;
    // Values are compared as text, not as numbers: 84 and 084 conflict although both mean 84.
    QTest::newRow("the same number written otherwise") << Headers{{"Content-Length", "84, 084"}} << qint64(84)
                                                       << true;
    // The comma leaves an empty second value, which counts as differing from 84.
    QTest::newRow("a value and an empty one") << Headers{{"Content-Length", "84,"}} << qint64(84) << true;
    QTest::newRow("not a number") << Headers{{"Content-Length", "abc"}} << qint64(-1) << false;
    // Two equal values do not conflict even when neither is a number, so this gives the same
    // result as no header at all.
    QTest::newRow("not a number, twice") << Headers{{"Content-Length", "abc, abc"}} << qint64(-1) << false;
    QTest::newRow("negative") << Headers{{"Content-Length", "-5"}} << qint64(-1) << false;
    QTest::newRow("another header that ends in the name") << Headers{{"X-Content-Length", "84"}} << qint64(-1)
                                                          << false;
}

void TestReplyBody::announcedLength()
{
    QFETCH(Headers, headers);
    const lic::AnnouncedLength announced = lic::announcedLength(headers);
    QTEST(announced.length, "length");
    QTEST(announced.conflicting, "conflicting");
}

void TestReplyBody::wholeBody_data()
{
    QTest::addColumn<qint64>("received");
    QTest::addColumn<qint64>("length");
    QTest::addColumn<bool>("conflicting");
    QTest::addColumn<bool>("whole");

    QTest::newRow("as announced") << qint64(84) << qint64(84) << false << true;
    QTest::newRow("one byte short") << qint64(83) << qint64(84) << false << false;
    // With no length to compare against, any number of bytes counts as whole, zero included.
    QTest::newRow("nothing announced") << qint64(5) << qint64(-1) << false << true;
    QTest::newRow("nothing came, nothing announced") << qint64(0) << qint64(-1) << false << true;
    // A conflict outweighs a matching count: 10 bytes of an announced 10 are still not whole.
    QTest::newRow("two lengths, the first met") << qint64(10) << qint64(10) << true << false;
    QTest::newRow("two lengths, nothing came") << qint64(0) << qint64(-1) << true << false;
}

void TestReplyBody::wholeBody()
{
    QFETCH(qint64, received);
    QFETCH(qint64, length);
    QFETCH(bool, conflicting);
    // Filled in by hand, so a fault in the header parsing cannot affect these rows.
    lic::AnnouncedLength announced;
    announced.length = length;
    announced.conflicting = conflicting;
    QTEST(lic::wholeBody(received, announced), "whole");
}

// Whatever the device holds goes to the end of the body, up to one byte
// past the limit in all.
void TestReplyBody::takeArrivedBytes_data()
{
    QTest::addColumn<int>("before");
    QTest::addColumn<int>("waiting");
    QTest::addColumn<int>("after");

    const int limit = static_cast<int>(lic::maxReplyBodySize);
    QTest::newRow("the first bytes") << 0 << 100 << 100;
    QTest::newRow("more bytes") << 100 << 50 << 150;
    QTest::newRow("nothing waiting") << 100 << 0 << 100;
    QTest::newRow("up to the limit") << limit - 10 << 10 << limit;
    // The room left is limit + 1 - (limit - 10) = 11 bytes, so 11 of the 100 are taken. The extra
    // byte keeps an oversized body distinguishable from one that just fits.
    QTest::newRow("one byte past the limit, no more") << limit - 10 << 100 << limit + 1;
    QTest::newRow("past the limit already") << limit + 1 << 100 << limit + 1;
}

void TestReplyBody::takeArrivedBytes()
{
    QFETCH(int, before);
    QFETCH(int, waiting);
    QFETCH(int, after);
    QByteArray arrived;
    // A repeating alphabet rather than one letter, so that bytes taken from the wrong place or in
    // the wrong order show in the last comparison.
    for (int i = 0; i < waiting; ++i)
        arrived += static_cast<char>('a' + i % 26);
    // The buffer reads straight from arrived, which must outlive it; opened read-only, it leaves
    // those bytes unchanged for the comparison below.
    QBuffer reply(&arrived);
    QVERIFY(reply.open(QIODevice::ReadOnly));
    QByteArray body(before, 'x');
    lic::takeArrivedBytes(reply, body);
    QCOMPARE(body.size(), after);
    QCOMPARE(body.left(before), QByteArray(before, 'x'));
    // Only the first after - before bytes may have been appended, in order; where nothing is
    // taken, both sides are empty.
    QCOMPARE(body.mid(before), arrived.left(after - before));
}

QTEST_GUILESS_MAIN(TestReplyBody)
#include "tst_reply_body.moc"
