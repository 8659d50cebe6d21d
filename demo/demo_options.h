// The demo's command line: what the host would pass to the plug-in, and how
// the demo runs. Parsing is pure so that every bad input gets one message.
#pragma once

#include <QString>
#include <QStringList>

namespace demo {

struct DemoOptions {
    bool gui = false;
    bool fresh = false;
    unsigned char xmlFilesEnabled = 0;
    int editionSelector = 1; // 1 = the standard edition; any other = a custom compilation
    QString editionName = QStringLiteral("standard");
    int hostVersion = 40000;
    int hostRevision = 1;
    QString versionText;
    QString revisionText;
    QString serializationVersionText;
    QString qtSuffixText;
    QString buildDateText;
    QString qtVersionText;
    QString versionFile; // empty: the built-in sample
    QString screenshot;  // with --gui: save the window there and quit
};

struct ParsedOptions {
    enum Outcome { Run, ShowHelp, Invalid };
    Outcome outcome = Run;
    DemoOptions options;
    QString helpText;
    QString error; // one line, for Invalid
};

// arguments as in QCoreApplication::arguments(), the program name first.
ParsedOptions parseDemoOptions(const QStringList& arguments);

// "4.0.0" for 40000: major × 10000 + minor × 100 + patch.
QString versionTextOf(int version);

} // namespace demo
