#include "server_check.h"

#include "console.h"
#include "update_check.h"
#include "vclock.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>

namespace versioncheck {

namespace {

// What the plug-in prints while the checker runs, for the report.
std::string* printedLines = nullptr;

void collectPrinted(const char* text, std::size_t size)
{
    if (printedLines)
        printedLines->append(text, size);
}

class CollectPrinted
{
public:
    explicit CollectPrinted(std::string& into)
    {
        printedLines = &into;
        lic::setConsoleSink(collectPrinted);
    }
    ~CollectPrinted()
    {
        lic::setConsoleSink(nullptr);
        printedLines = nullptr;
    }
    CollectPrinted(const CollectPrinted&) = delete;
    CollectPrinted& operator=(const CollectPrinted&) = delete;
};

} // namespace

lic::RequestValues requestValues(const ServerAsk& ask)
{
    return {0, std::string(32, '0'), 1, ask.hostVersion, ask.hostRevision};
}

ServerAnswer askServer(const ServerAsk& ask)
{
    ServerAnswer answer;
    const lic::RequestValues values = requestValues(ask);
    answer.requestUrl = lic::updateRequestUrl(ask.url, values);
    // A fresh state, so that the check is due; never the user's own.
    QTemporaryDir state;
    if (!state.isValid())
        return answer;
    const std::string folder = QFile::encodeName(state.path()).toStdString();
    // Before the checker, so that they outlive it: a checker that ends with
    // its request still out reports and prints from its destructor.
    QEventLoop loop;
    bool over = false;
    CollectPrinted collect(answer.printed);
    CUpdateCheck checker(values.identityHash, values.machineText, values.variant, values.hostVersion,
                         values.hostRevision, ask.url, folder, VClock::currentSeconds, folder);
    if (ask.trustOnly)
        checker.trustOnly(ask.caCertificates);
    checker.reportTo([&](const lic::CheckReport& report) {
        answer.report = report;
        over = true;
        loop.quit();
    });
    QElapsedTimer clock;
    clock.start();
    checker.checkForUpdate();
    // A checker that could keep no record of the check makes none.
    answer.asked = over || !answer.printed.empty();
    if (answer.asked && !over)
        loop.exec();
    answer.milliseconds = clock.elapsed();
    return answer;
}

} // namespace versioncheck
