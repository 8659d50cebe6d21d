/*
 * Turns the command line into a ParsedOptions value: options to run with, a help text or an error
 * message. Nothing is printed and the process is not ended here; the caller acts on the outcome.
 * Parsing goes from syntax to help, then to stray arguments and single values, and the first
 * problem found ends it. The version and revision texts are worked out last, because their
 * defaults come from numbers that must have been read before. After an Invalid outcome the options
 * may be only partly filled.
 */
#include "demo_options.h"

#include <QCommandLineParser>
#include <QDate>
#include <QLocale>
#include <QtGlobal>

namespace demo {

namespace {

QString compilerName()
{
#if defined(__clang__)
    // Clang also defines __GNUC__, so it has to be tested first or it would be reported as GCC.
    return QStringLiteral("Clang %1.%2").arg(__clang_major__).arg(__clang_minor__);
#elif defined(__GNUC__)
    return QStringLiteral("GCC %1.%2").arg(__GNUC__).arg(__GNUC_MINOR__);
#else
    return QStringLiteral("C++");
#endif
}

// The host's own build-date format, as __DATE__ writes it but with a
// zero-padded day, so that it always ends in the four-digit year.
QString todaysBuildDate()
{
    // The C locale gives English month names whatever the user's language is, as __DATE__ does.
    return QLocale::c().toString(QDate::currentDate(), QStringLiteral("MMM dd yyyy"));
}

// Writes value only on success, so a failed parse leaves the earlier number in place. Base 10 is
// fixed: "010" is ten, while "0x10", "12a" and numbers too large for an int are refused.
bool toInt(const QString& text, int& value)
{
    bool ok = false;
    const int parsed = text.toInt(&ok, 10);
    if (ok)
        value = parsed;
    return ok;
}

} // namespace

QString versionTextOf(int version)
{
    // Two decimal digits each for the minor and patch parts: 40103 gives 4, then 103 / 100 = 1,
    // then 3, so "4.1.3". Parts are not zero-padded, and 40000 reads "4.0.0".
    return QStringLiteral("%1.%2.%3").arg(version / 10000).arg(version % 10000 / 100).arg(version % 100);
}

ParsedOptions parseDemoOptions(const QStringList& arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        DEMO_UPDATE_CHECK
            ? QStringLiteral("A stand-in for the Quellvantor host: loads the plug-in as the host does, shows "
                             "every answer the host takes from it and runs its update check against a "
                             "version server of its own on 127.0.0.1:%1.")
                  .arg(DEMO_PORT)
            : QStringLiteral("A stand-in for the Quellvantor host: loads the plug-in as the host does and shows "
                             "every answer the host takes from it. This plug-in is built without the update "
                             "check (LIC_UPDATE_CHECK=OFF): phases 4 to 6 do nothing."));
    // Declared by hand like the other options, so help is just another outcome and
    // parseDemoOptions can return its text.
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("Show this help."));
    const QCommandLineOption gui(QStringLiteral("gui"), QStringLiteral("Open a main window built from the answers."));
    // The last argument names a value, which makes the option require one. Options without it,
    // such as --gui, are plain switches.
    const QCommandLineOption screenshot(QStringLiteral("screenshot"),
                                        QStringLiteral("With --gui: save the window as a PNG file, report what "
                                                       "the widgets show, and quit."),
                                        QStringLiteral("file"));
    const QCommandLineOption fresh(QStringLiteral("fresh"),
                                   QStringLiteral("Remove the update check's state file first, so a check is due."));
    const QCommandLineOption versionFile(QStringLiteral("version-file"),
                                         QStringLiteral("Serve this version file instead of the built-in sample."),
                                         QStringLiteral("file"));
    // With a default, value() returns "standard" when the option is absent, so the check further
    // down needs no case for a missing edition.
    const QCommandLineOption edition(QStringLiteral("edition"),
                                     QStringLiteral("standard (selector 1) or custom (selector 0)."),
                                     QStringLiteral("name"), QStringLiteral("standard"));
    // The default is text and goes through the same toInt check as a number typed by the user.
    const QCommandLineOption hostVersion(QStringLiteral("host-version"),
                                         QStringLiteral("The host's version number, reported by the host library "
                                                        "and passed to licPlugin_init."),
                                         QStringLiteral("number"), QStringLiteral("40000"));
    const QCommandLineOption revision(QStringLiteral("revision"), QStringLiteral("The host's revision number."),
                                      QStringLiteral("number"), QStringLiteral("1"));
    const QCommandLineOption xml(QStringLiteral("xml"), QStringLiteral("Enable the XML scene and model files."));
    // No default is declared, as it depends on --host-version, which is known only after parsing.
    const QCommandLineOption versionText(QStringLiteral("version-text"),
                                         QStringLiteral("Version text (default: from --host-version)."),
                                         QStringLiteral("text"));
    const QCommandLineOption revisionText(QStringLiteral("revision-text"),
                                          QStringLiteral("Revision text (default: \"(rev. N)\")."),
                                          QStringLiteral("text"));
    const QCommandLineOption serialization(QStringLiteral("serialization-version"),
                                           QStringLiteral("Serialization version text."), QStringLiteral("text"),
                                           QStringLiteral("22"));
    // Defaults are evaluated here, before parsing, and the help text shows them as this build and
    // this day give them.
    const QCommandLineOption qtSuffix(QStringLiteral("qt-suffix"),
                                      QStringLiteral("Text after the Qt version (default: the compiler)."),
                                      QStringLiteral("text"), compilerName());
    const QCommandLineOption buildDate(QStringLiteral("build-date"),
                                       QStringLiteral("Build date, ending in the year (default: today)."),
                                       QStringLiteral("text"), todaysBuildDate());
    // qVersion() names the Qt library loaded at run time, which can be newer than the one the demo
    // was compiled with.
    const QCommandLineOption qtVersion(QStringLiteral("qt-version"),
                                       QStringLiteral("Qt version text (default: the running Qt)."),
                                       QStringLiteral("text"), QString::fromLatin1(qVersion()));
    // An option must be in this list before parse() runs; one left out would be refused as unknown
    // when typed.
    parser.addOptions({help, gui, screenshot, fresh, versionFile, edition, hostVersion, revision, xml, versionText,
                       revisionText, serialization, qtSuffix, buildDate, qtVersion});

    ParsedOptions parsed;
    // Fills the shared result through the reference and returns a copy, so each check below can
    // fail in a single return statement.
    auto invalid = [&parsed](const QString& message) {
        parsed.outcome = ParsedOptions::Invalid;
        parsed.error = message;
        return parsed;
    };
    // parse() only reports success or failure, whereas process() would print the message and exit.
    // It skips the first element of the list as the program name.
    if (!parser.parse(arguments))
        return invalid(parser.errorText());
    // Comes before the checks on values, so --help works beside a wrong edition or number. An
    // unknown option still wins, as it already failed above.
    if (parser.isSet(help)) {
        parsed.outcome = ParsedOptions::ShowHelp;
        parsed.helpText = parser.helpText();
        return parsed;
    }
    // The demo takes options only; a forgotten "--" is reported instead of being silently ignored.
    if (!parser.positionalArguments().isEmpty())
        return invalid(QStringLiteral("Unexpected argument '%1'.").arg(parser.positionalArguments().first()));

    DemoOptions& o = parsed.options;
    o.gui = parser.isSet(gui);
    o.fresh = parser.isSet(fresh);
    o.xmlFilesEnabled = parser.isSet(xml) ? 1 : 0;
    // Empty when the option was not given, which stands for the built-in sample.
    o.versionFile = parser.value(versionFile);
    o.screenshot = parser.value(screenshot);
    // Tests the file name and not isSet, so an empty name counts as no screenshot.
    if (!o.screenshot.isEmpty() && !o.gui)
        return invalid(QStringLiteral("--screenshot needs --gui."));

    // The comparison is exact, so "Standard" is refused. The name is kept beside the selector it
    // maps to.
    o.editionName = parser.value(edition);
    if (o.editionName == QLatin1String("standard"))
        o.editionSelector = 1;
    else if (o.editionName == QLatin1String("custom"))
        o.editionSelector = 0;
    else
        return invalid(QStringLiteral("Unknown edition '%1': use standard or custom.").arg(o.editionName));

    // Both numbers have to be read before the texts below are derived from them. The message
    // repeats what the user typed, since hostVersion holds no new value after a failure.
    if (!toInt(parser.value(hostVersion), o.hostVersion))
        return invalid(QStringLiteral("--host-version takes a number, not '%1'.").arg(parser.value(hostVersion)));
    if (!toInt(parser.value(revision), o.hostRevision))
        return invalid(QStringLiteral("--revision takes a number, not '%1'.").arg(parser.value(revision)));

    // isSet, not an empty value, decides: a text given as empty stays empty. Otherwise 40000
    // becomes "4.0.0" and, on the next line, revision 1 becomes "(rev. 1)".
    o.versionText = parser.isSet(versionText) ? parser.value(versionText) : versionTextOf(o.hostVersion);
    o.revisionText = parser.isSet(revisionText) ? parser.value(revisionText)
                                                : QStringLiteral("(rev. %1)").arg(o.hostRevision);
    // These four options declare defaults, so value() is enough whether or not they were given.
    // The texts are taken over unchecked, including a build date that does not end in a year.
    o.serializationVersionText = parser.value(serialization);
    o.qtSuffixText = parser.value(qtSuffix);
    o.buildDateText = parser.value(buildDate);
    o.qtVersionText = parser.value(qtVersion);
    return parsed;
}

} // namespace demo
