// A host that makes one update check through a plug-in given by path, as
// the release check needs it: in a working directory holding the stand-in
// quellvantor.dll, simStart, init, phases 4 and 6, its event loop until the
// outcome comes (10 s at most), phase 5, simEnd, unload. It prints what the
// plug-in printed; exit status 0 when exactly one outcome came. The state
// file beside it is the caller's to remove, so that the check is due.
// --trust adds the CA certificates of a PEM file to Qt's default
// configuration first, as a host may for requests of its own.
//
// Usage: lic_check_host [--trust <PEM file>] <plug-in>
#include "plugin_library.h"
#include "update_test_support.h"

#include <QCoreApplication>
#include <QtNetwork/qtnetworkglobal.h>
#if QT_CONFIG(ssl)
#include <QSslCertificate>
#include <QSslConfiguration>
#endif
#include <cstdio>
#include <cstring>

namespace {

bool trustInQtsDefault(const char* pemFile)
{
#if QT_CONFIG(ssl)
    const QList<QSslCertificate> certificates = QSslCertificate::fromPath(QString::fromLocal8Bit(pemFile));
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.addCaCertificates(certificates);
    QSslConfiguration::setDefaultConfiguration(configuration);
    return !certificates.isEmpty();
#else
    (void)pemFile;
    return false;
#endif
}

} // namespace

int main(int argc, char** argv)
{
    UserDataFolder userData;
    QCoreApplication app(argc, argv);
    const bool trust = argc == 4 && std::strcmp(argv[1], "--trust") == 0;
    if ((argc != 2 && !trust) || !userData.isValid()) {
        std::fprintf(stderr, "Usage: lic_check_host [--trust <PEM file>] <plug-in>\n");
        return 2;
    }
    if (trust && !trustInQtsDefault(argv[2])) {
        std::fprintf(stderr, "lic_check_host: no certificate in %s, or no TLS in this Qt\n", argv[2]);
        return 1;
    }
    std::string out;
    {
        StdoutCapture capture;
        PluginLibrary plugin(argv[argc - 1]);
        if (!plugin.load()) {
            std::fprintf(stderr, "lic_check_host: %s\n", plugin.error().c_str());
            return 1;
        }
        if (plugin.simStart(nullptr, 0) != 1 || !plugin.initStandard()) {
            std::fprintf(stderr, "lic_check_host: the plug-in did not start\n");
            return 1;
        }
        plugin.licPlugin_run(4);
        plugin.licPlugin_run(6);
        updatetest::waitForOutcomes(capture, out);
        plugin.licPlugin_run(5);
        plugin.simEnd();
        plugin.unload();
        out += capture.take();
    }
    std::fwrite(out.data(), 1, out.size(), stdout);
    return updatetest::outcomeCount(out) == 1 ? 0 : 1;
}
