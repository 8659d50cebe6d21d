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

    const qint64 before = static_cast<qint64>(std::time(nullptr));
    const qint64 seconds = VClock::currentSeconds();
    const qint64 after = static_cast<qint64>(std::time(nullptr));
    QVERIFY2(before <= seconds && seconds <= after,
             qPrintable(QStringLiteral("%1 not within [%2, %3]").arg(seconds).arg(before).arg(after)));
    QVERIFY(qAbs(seconds - QDateTime::currentSecsSinceEpoch()) <= 1);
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
