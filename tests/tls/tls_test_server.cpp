// A TLS server for the update check's tests, run on the Linux side so that
// the Windows tests too can reach it over loopback (Qt's Schannel cannot act
// as a server there). Each port gets a certificate of its own; every GET
// gets the same version file, which names version 4.1.0, except one for
// /redirect?to=URL, which is sent on to URL.
//
// Usage: lic_tls_server --pid-file FILE [--idle-seconds N] PORT:CHAIN:KEY...
// where CHAIN holds the server's certificate, then those it sends with it.
// It listens on 127.0.0.1 at every port, then goes to the background and
// writes its process id to FILE; it ends on SIGTERM or after N seconds
// (600) without a connection.
#include "tls_server.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QHash>
#include <QHostAddress>
#include <QSslCertificate>
#include <QSslKey>
#include <QSslSocket>
#include <QTcpServer>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Listens on every port; a text saying what failed, or empty.
std::string serve(const QStringList& listens, std::vector<std::unique_ptr<lictest::TlsServer>>& servers, QTimer& idle)
{
    if (!QSslSocket::supportsSsl())
        return "no TLS in this Qt";
    for (const QString& listen : listens) {
        const QStringList parts = listen.split(QLatin1Char(':'));
        bool portOk = false;
        const quint16 port = parts.value(0).toUShort(&portOk);
        const QList<QSslCertificate> chain = QSslCertificate::fromData(fileBytes(parts.value(1)), QSsl::Pem);
        const QSslKey key(fileBytes(parts.value(2)), QSsl::Rsa, QSsl::Pem);
        if (parts.size() != 3 || !portOk || chain.isEmpty() || key.isNull())
            return "cannot use " + listen.toStdString();
        servers.push_back(std::make_unique<lictest::TlsServer>(chain, key, [&idle] { idle.start(); }));
        if (!servers.back()->listen(QHostAddress::LocalHost, port))
            return "port " + std::to_string(port) + ": " + servers.back()->errorString().toStdString();
    }
    return std::string();
}

int usage()
{
    std::fprintf(stderr, "Usage: lic_tls_server --pid-file FILE [--idle-seconds N] PORT:CHAIN:KEY...\n");
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    std::string pidFile;
    int idleSeconds = 600;
    QStringList listens;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--pid-file") == 0 && i + 1 < argc)
            pidFile = argv[++i];
        else if (std::strcmp(argv[i], "--idle-seconds") == 0 && i + 1 < argc)
            idleSeconds = std::atoi(argv[++i]);
        else if (argv[i][0] != '-')
            listens << QString::fromLocal8Bit(argv[i]);
        else
            return usage();
    }
    if (pidFile.empty() || listens.isEmpty() || idleSeconds <= 0)
        return usage();

    // Forked before Qt starts, so the server runs in a process of its own
    // that holds none of the caller's output; the caller returns once the
    // ports listen, or with the reason they do not.
    int ready[2];
    if (pipe(ready) != 0)
        return 1;
    const pid_t child = fork();
    if (child < 0)
        return 1;
    if (child > 0) {
        close(ready[1]);
        char reason[512] = {};
        const ssize_t got = read(ready[0], reason, sizeof reason - 1);
        if (got != 0) {
            std::fprintf(stderr, "lic_tls_server: %s\n", got > 0 ? reason : "did not start");
            waitpid(child, nullptr, 0);
            return 1;
        }
        FILE* file = std::fopen(pidFile.c_str(), "w");
        if (!file || std::fprintf(file, "%ld\n", static_cast<long>(child)) < 0 || std::fclose(file) != 0)
            return 1;
        return 0;
    }
    close(ready[0]);
    setsid();
    const int null = open("/dev/null", O_RDWR);
    dup2(null, STDIN_FILENO);
    dup2(null, STDOUT_FILENO);
    dup2(null, STDERR_FILENO);

    QCoreApplication app(argc, argv);
    QTimer idle;
    idle.setSingleShot(true);
    idle.setInterval(idleSeconds * 1000);
    QObject::connect(&idle, &QTimer::timeout, &app, &QCoreApplication::quit);
    std::vector<std::unique_ptr<lictest::TlsServer>> servers;
    const std::string failure = serve(listens, servers, idle);
    if (!failure.empty()) {
        (void)!write(ready[1], failure.data(), failure.size());
        return 1;
    }
    close(ready[1]);
    idle.start();
    return app.exec();
}
