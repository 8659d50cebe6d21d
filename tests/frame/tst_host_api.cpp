// The host API table against the tests' own list of host names and the list
// that ships with the plug-in, and the binder against stand-in host libraries
// that lack chosen names.
#include "host_api.h"
#include "host_library.h"

#include "loaded_library.h"
#include "stdout_capture.h"

#include <QFile>
#include <QSet>
#include <QStringList>
#include <QTest>

namespace {

constexpr int listedNames = 607;
// 1-based positions of the two sensors whose checks are swapped.
constexpr int forceSensorPosition = 258;
constexpr int visionSensorPosition = 259;

QStringList hostNamesFromFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    QStringList names;
    while (!file.atEnd())
        names << QString::fromLatin1(file.readLine()).trimmed();
    return names;
}

std::string hostLibraryOf(const char* variant)
{
    return std::string(LIC_HOSTS_DIR) + "/" + variant + "/quellvantor.dll";
}

// Every entry, read back by its field name.
std::vector<const void*> tableEntries()
{
    const lic::HostApiTable& table = lic::hostApi();
    return {
#define LIC_X(name) reinterpret_cast<const void*>(table.name),
        LIC_HOST_API_NAMES(LIC_X)
#undef LIC_X
    };
}

std::vector<const char*> tableFieldNames()
{
    return {
#define LIC_X(name) #name,
        LIC_HOST_API_NAMES(LIC_X)
#undef LIC_X
    };
}

} // namespace

class HostApiTest : public QObject
{
    Q_OBJECT

private slots:
    void namesMatchTheHostsList_data();
    void namesMatchTheHostsList();
    void namePositionsOfTheSpecialGroups();
    void checkOrderSwapsOnlyTheSensors();
    void bindHostApi_data();
    void bindHostApi();
};

void HostApiTest::namesMatchTheHostsList_data()
{
    QTest::addColumn<QString>("path");
    // Kept apart from the plug-in's list on purpose: a misspelling in either fails.
    QTest::newRow("the stand-in hosts' list") << QStringLiteral(LIC_HOST_NAMES_FILE);
    // Written from the plug-in's list at build time: what a host developer gets.
    QTest::newRow("the shipped list") << QStringLiteral(LIC_SHIPPED_HOST_NAMES_FILE);
}

void HostApiTest::namesMatchTheHostsList()
{
    QFETCH(QString, path);
    const QStringList expected = hostNamesFromFile(path);
    QCOMPARE(expected.size(), listedNames);
    QCOMPARE(int(lic::hostFunctionCount), listedNames);
    QCOMPARE(QSet<QString>(expected.begin(), expected.end()).size(), listedNames);

    const std::vector<const char*> fields = tableFieldNames();
    QCOMPARE(int(fields.size()), listedNames);
    for (int i = 0; i < listedNames; ++i) {
        const QByteArray where = "position " + QByteArray::number(i + 1);
        QVERIFY2(QString::fromLatin1(lic::hostFunctionNames[i]) == expected[i],
                 where + ": " + lic::hostFunctionNames[i] + " != " + expected[i].toLatin1());
        // The field that holds an entry bears the name that is looked up.
        QVERIFY2(qstrcmp(fields[i], lic::hostFunctionNames[i]) == 0, where.constData());
    }
}

void HostApiTest::namePositionsOfTheSpecialGroups()
{
    // The eight "simExt" names sit at 431 to 438, the 99 underscore names at
    // 439 to 527 and 556 to 565 (1-based).
    int simExt = 0;
    int underscore = 0;
    for (int position = 1; position <= listedNames; ++position) {
        const QByteArray name = lic::hostFunctionNames[position - 1];
        const bool inSimExt = position >= 431 && position <= 438;
        const bool inUnderscore = (position >= 439 && position <= 527) || (position >= 556 && position <= 565);
        QVERIFY2(name.startsWith("simExt") == inSimExt, name.constData());
        QVERIFY2(name.startsWith('_') == inUnderscore, name.constData());
        simExt += inSimExt;
        underscore += inUnderscore;
    }
    QCOMPARE(simExt, 8);
    QCOMPARE(underscore, 99);
}

void HostApiTest::checkOrderSwapsOnlyTheSensors()
{
    QCOMPARE(QByteArray(lic::hostFunctionNames[forceSensorPosition - 1]), QByteArray("simCreateForceSensor"));
    QCOMPARE(QByteArray(lic::hostFunctionNames[visionSensorPosition - 1]), QByteArray("simCreateVisionSensor"));
    for (int i = 0; i < listedNames; ++i) {
        int expected = i;
        if (i == forceSensorPosition - 1)
            expected = visionSensorPosition - 1;
        else if (i == visionSensorPosition - 1)
            expected = forceSensorPosition - 1;
        QVERIFY2(lic::hostCheckOrder[i] == expected,
                 qPrintable(QStringLiteral("check %1 looks at entry %2").arg(i + 1).arg(lic::hostCheckOrder[i] + 1)));
    }
}

void HostApiTest::bindHostApi_data()
{
    QTest::addColumn<QByteArray>("variant");
    QTest::addColumn<int>("result");
    QTest::addColumn<QByteArray>("missing");

    QTest::newRow("every name present") << QByteArray("complete") << 1 << QByteArray();
    QTest::newRow("last name missing") << QByteArray("no_last") << 0 << QByteArray("simSetJointForce");
    QTest::newRow("force sensor missing") << QByteArray("no_force_sensor") << 0 << QByteArray("simCreateForceSensor");
    QTest::newRow("vision sensor missing") << QByteArray("no_vision_sensor") << 0
                                           << QByteArray("simCreateVisionSensor");
    QTest::newRow("both sensors missing: vision is checked first")
        << QByteArray("no_sensors") << 0 << QByteArray("simCreateVisionSensor");
    QTest::newRow("a simExt name missing") << QByteArray("no_simext") << 0 << QByteArray("simExtStep");
    QTest::newRow("an underscore name missing") << QByteArray("no_underscore") << 0 << QByteArray("_simGetObject");
    QTest::newRow("several missing: only the first") << QByteArray("no_first_and_later") << 0
                                                     << QByteArray("simRunSimulator");
    QTest::newRow("a called name missing") << QByteArray("no_version_call") << 0
                                           << QByteArray("simGetIntegerParameter");
}

void HostApiTest::bindHostApi()
{
    QFETCH(QByteArray, variant);
    QFETCH(int, result);
    QFETCH(QByteArray, missing);

    void* handle = lic::loadHostLibrary(hostLibraryOf(variant.constData()).c_str());
    QVERIFY2(handle, testlib::loaderError().c_str());

    int bound = -1;
    std::string printed;
    {
        StdoutCapture out;
        bound = lic::bindHostApi(handle);
        printed = out.take();
    }

    // All lookups happen before the first check: every entry holds exactly
    // what the library exports under its name, also after a missing one.
    const std::vector<const void*> entries = tableEntries();
    const std::vector<const char*> names = tableFieldNames();
    for (std::size_t i = 0; i < entries.size(); ++i)
        QVERIFY2(entries[i] == testlib::findSymbol(handle, names[i]), names[i]);
    lic::unloadHostLibrary(handle);

    QCOMPARE(bound, result);
    const QByteArray expectedLine = missing.isEmpty() ? QByteArray() : "Could not find function " + missing + "\n";
    QCOMPARE(QByteArray::fromStdString(printed), expectedLine);
}

QTEST_GUILESS_MAIN(HostApiTest)
#include "tst_host_api.moc"
