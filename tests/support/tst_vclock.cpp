// VClock::currentSeconds counts UTC seconds since 1970, whatever the local
// time zone.
#include "vclock.h"

#include <QDateTime>
#include <QTest>
#include <ctime>

class VClockTest : public QObject
{
    Q_OBJECT

private slots:
    void currentSecondsIsUtc_data();
    void currentSecondsIsUtc();
    void cleanupTestCase();

private:
    QByteArray savedTz = qgetenv("TZ");
    bool hadTz = qEnvironmentVariableIsSet("TZ");
};

void VClockTest::currentSecondsIsUtc_data()
{
    QTest::addColumn<QByteArray>("timeZone");

    // POSIX zone texts, so no zone database is needed.
    QTest::newRow("UTC") << QByteArray("UTC0");
    QTest::newRow("fourteen hours ahead") << QByteArray("<+14>-14");
    QTest::newRow("twelve hours behind") << QByteArray("<-12>12");
}

void VClockTest::currentSecondsIsUtc()
{
    QFETCH(QByteArray, timeZone);
    qputenv("TZ", timeZone);
    tzset();

    // Between two readings of the clock the code reads, Qt's UTC clock, and
    // of the C library's own: time() reads a coarser clock that may lag a
    // second behind at a second's turn. A sample across a step of the
    // system clock back is taken again.
    qint64 libcBefore = 0;
    qint64 before = 0;
    qint64 seconds = 0;
    qint64 after = 0;
    qint64 libcAfter = 0;
    for (int sample = 0; sample < 10; ++sample) {
        libcBefore = static_cast<qint64>(std::time(nullptr));
        before = QDateTime::currentSecsSinceEpoch();
        seconds = VClock::currentSeconds();
        after = QDateTime::currentSecsSinceEpoch();
        libcAfter = static_cast<qint64>(std::time(nullptr));
        if (before <= after && libcBefore <= libcAfter)
            break;
    }
    QVERIFY2(before <= seconds && seconds <= after,
             qPrintable(QStringLiteral("%1 not within [%2, %3]").arg(seconds).arg(before).arg(after)));
    QVERIFY2(libcBefore - 1 <= seconds && seconds <= libcAfter + 1,
             qPrintable(QStringLiteral("%1 not within a second of [%2, %3]").arg(seconds).arg(libcBefore).arg(libcAfter)));
}

void VClockTest::cleanupTestCase()
{
    if (hadTz)
        qputenv("TZ", savedTz);
    else
        qunsetenv("TZ");
    tzset();
}

QTEST_GUILESS_MAIN(VClockTest)
#include "tst_vclock.moc"
