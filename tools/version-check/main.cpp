// quellvantor-lic-check: the maker checks the version file, on disk or on
// its server, as the plug-in of this build reads it (--help).
#include "version_check.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const versioncheck::Options options = versioncheck::parseOptions(app.arguments().mid(1));
    if (options.help) {
        std::fputs(versioncheck::usageText().c_str(), stdout);
        return versioncheck::clean;
    }
    if (!options.error.empty()) {
        std::fprintf(stderr, "quellvantor-lic-check: %s.\nTry quellvantor-lic-check --help.\n", options.error.c_str());
        return versioncheck::notChecked;
    }
    const versioncheck::RunResult result = versioncheck::runVersionCheck(options);
    std::fwrite(result.out.data(), 1, result.out.size(), stdout);
    if (!result.err.empty())
        std::fprintf(stderr, "quellvantor-lic-check: %s.\n", result.err.c_str());
    return result.status;
}
