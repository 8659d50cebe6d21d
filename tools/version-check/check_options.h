// The checker's command line.
#pragma once

#include "file_check.h"

#include <QString>
#include <QStringList>
#include <string>
#include <vector>

namespace versioncheck {

struct Options {
    enum class Mode { file, server };
    Mode mode = Mode::server;
    QString file;            // the version file to read
    std::string url;         // the version file's address, without a query
    std::vector<Host> hosts; // those given with --host, in order
    QString caFile;          // --ca
    bool help = false;
    std::string error; // a sentence on what is wrong with the command line
};

// The arguments after the program's name.
Options parseOptions(const QStringList& arguments);

// --help, for this build: its scheme, address and trust.
std::string usageText();

// A host as --host gives it: VERSION[:REVISION], VERSION as 40100 or 4.1.0.
bool parseHost(const QString& text, Host& host);

} // namespace versioncheck
