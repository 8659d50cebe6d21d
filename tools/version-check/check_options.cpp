/*
 * Turns the checker's command line into one Options value and builds the help text shown for it.
 * Parsing runs in two stages: a loop sorts the arguments into options and positional ones, then
 * the single target is settled as a file, a URL or this build's own address. Checks that depend on
 * both an option and the target wait for the second stage, so options may come before or after the
 * target. The first mistake ends the parse with an error text. The scheme and address come from
 * the build settings, for the parse and the help alike.
 */
#include "check_options.h"

#include "build_settings.h"
#include "secure_request.h"
#include "version_file.h"

#include <QUrl>

namespace versioncheck {

namespace {

const char* scheme()
{
    return lic::updateOverHttps() ? "https" : "http";
}

// Starts with a comma because usageText puts it straight after the scheme: "(https, trusting
// ...)", or just "(http)" when this is empty.
std::string trust()
{
    if (!lic::updateOverHttps())
        return std::string();
    // The result is dereferenced unchecked, so it must not be null; a zero first element means
    // that nothing is pinned.
    return *lic::pinnedCaCertificates() ? ", trusting only the CA certificates it pins"
                                        : ", trusting the system's root certificates";
}

// Starts from fresh Options, so hosts or a CA file gathered before the mistake are dropped.
Options wrong(std::string error)
{
    Options options;
    options.error = std::move(error);
    return options;
}

// The value of "--name value" or "--name=value"; false where the argument
// is another.
bool optionValue(const QStringList& arguments, int& at, const QString& name, QString& value, bool& missing)
{
    const QString& argument = arguments[at];
    // For "--host=4.0.0:5" the name has 6 characters, so the value starts at index 7: "4.0.0:5".
    if (argument.startsWith(name + QLatin1Char('='))) {
        value = argument.mid(name.size() + 1);
        return true;
    }
    if (argument != name)
        return false;
    // The separate form takes whatever comes next, even if it starts with a dash: "--ca --help"
    // names a file "--help". Moving the caller's index keeps the loop from reading the value again
    // as an argument.
    missing = at + 1 >= arguments.size();
    if (!missing)
        value = arguments[++at];
    return true;
}

} // namespace

// Splits at the first colon, so "4.0.0:5" gives version "4.0.0" and revision "5", and without a
// colon the revision is 0.
bool parseHost(const QString& text, Host& host)
{
    const int colon = text.indexOf(QLatin1Char(':'));
    const std::string version = (colon < 0 ? text : text.left(colon)).toStdString();
    const std::string revision = colon < 0 ? std::string("0") : text.mid(colon + 1).toStdString();
    Host parsed;
    // The plain number is tried first; the dotted form is read only when that fails.
    if (!lic::stringToInt(version, parsed.version) && !dottedVersion(version, parsed.version))
        return false;
    if (!lic::stringToInt(revision, parsed.revision))
        return false;
    // Written only once both parts have parsed, so a failure leaves the caller's host as it was.
    host = parsed;
    return true;
}

Options parseOptions(const QStringList& arguments)
{
    Options options;
    QStringList positional;
    for (int at = 0; at < arguments.size(); ++at) {
        const QString& argument = arguments[at];
        QString value;
        bool missing = false;
        if (argument == QLatin1String("--help") || argument == QLatin1String("-h")) {
            // Does not stop the loop: a wrong option after --help is still an error, while the
            // checks on the target are skipped.
            options.help = true;
        } else if (argument == QLatin1String("--")) {
            // After "--" even arguments with a leading dash are positional, so a file named "-x"
            // can be given.
            positional += arguments.mid(at + 1);
            break;
        } else if (optionValue(arguments, at, QStringLiteral("--host"), value, missing)) {
            Host host;
            if (missing || !parseHost(value, host))
                return wrong("--host takes VERSION[:REVISION], such as 40000, 4.0.0 or 4.0.0:5, not \""
                             + value.toStdString() + "\"");
            // Keeps the order given and any repeats; the first host is the one a URL is asked as.
            options.hosts.push_back(host);
        } else if (optionValue(arguments, at, QStringLiteral("--ca"), value, missing)) {
            if (missing || value.isEmpty())
                return wrong("--ca takes a PEM file");
            // When --ca is repeated, the last one counts.
            options.caFile = value;
        } else if (argument.startsWith(QLatin1Char('-')) && argument != QLatin1String("-")) {
            return wrong("there is no option " + argument.toStdString());
        } else {
            positional << argument;
        }
    }
    if (options.help)
        return options;
    if (positional.size() > 1)
        return wrong("one FILE or URL at most, not " + std::to_string(positional.size()));
    // value(0) gives an empty string when there is no positional argument, where indexing would be
    // out of range. The test below therefore also looks at the list, to tell an empty argument
    // from none.
    const QString target = positional.value(0);
    const bool isUrl = target.startsWith(QLatin1String("http://"), Qt::CaseInsensitive)
        || target.startsWith(QLatin1String("https://"), Qt::CaseInsensitive);
    if (target.isEmpty() && !positional.isEmpty())
        return wrong("an empty FILE");
    if (positional.isEmpty()) {
        options.url = lic::versionFileUrl(lic::updateOverHttps(), lic::webSiteAddress());
    } else if (isUrl) {
        QUrl url(target, QUrl::StrictMode);
        if (!url.isValid() || url.host().isEmpty())
            return wrong("\"" + target.toStdString() + "\" is no address the plug-in could ask");
        if (url.scheme() != QLatin1String(scheme()))
            return wrong(std::string("this build asks over ") + scheme() + " alone, so no host asks \""
                         + target.toStdString() + "\"");
        // Tested on the parsed URL, so a bare "#" at the end is refused too.
        if (url.hasFragment())
            return wrong("the plug-in puts a query of its own after the address, which a \"#\" would hide from the"
                         " server: give it without one");
        // What the plug-in asks on a server.
        if (url.path().isEmpty() || url.path() == QLatin1String("/"))
            url.setPath(QStringLiteral("/lastQuellvantorVersion.txt"));
        // Full encoding leaves only ASCII in the string. A query the user typed is kept, also when
        // the path was filled in above.
        options.url = url.toString(QUrl::FullyEncoded).toStdString();
    } else {
        options.mode = Options::Mode::file;
        options.file = target;
    }
    // Comes before the HTTPS test, so a FILE with --ca gets this message on either kind of build.
    if (!options.caFile.isEmpty() && options.mode == Options::Mode::file)
        return wrong("--ca goes with a URL: a FILE is read from disk");
    if (!options.caFile.isEmpty() && !lic::updateOverHttps())
        return wrong("--ca is for a build that asks over HTTPS, and this one asks over plain HTTP");
    return options;
}

std::string usageText()
{
    const std::string own = lic::versionFileUrl(lic::updateOverHttps(), lic::webSiteAddress());
    // The std::string at the start makes each + below a string append; two bare literals could not
    // be added.
    return std::string("Usage: quellvantor-lic-check [--host VERSION[:REVISION]]... [FILE]\n"
                       "       quellvantor-lic-check [--host VERSION[:REVISION]]... [--ca PEM] [URL]\n"
                       "\n"
                       "Checks a version file (lastQuellvantorVersion.txt) as the plug-in of this build\n"
                       "reads it, before the hosts do. It shows, byte for byte, the text each host\n"
                       "prints and the one it hands over at query 9, and says in words what the\n"
                       "plug-in ignores or takes in a way you may not mean.\n"
                       "\n"
                       "  FILE  a version file on disk.\n"
                       "  URL   a version file on a server, asked as the plug-in asks it: over this\n"
                       "        build's scheme (")
        + scheme() + trust()
        + "), through the proxy the\n"
          "        plug-in would take, with its deadline of 2 s and its rules for the reply's\n"
          "        size, length and redirects. It says why a host would fail, then checks\n"
          "        the body as a FILE. Without a path it asks /lastQuellvantorVersion.txt.\n"
          "  With neither: this build's own address, "
        + own
        + ".\n"
          "\n"
          "  --host VERSION[:REVISION]\n"
          "        a host to show, by the version and revision it hands the plug-in\n"
          "        (VERSION as 40100 or 4.1.0, REVISION 0 unless given); give it again for\n"
          "        more. By default three: a host one version below what the file\n"
          "        publishes (every older host gets the same text), one at that version\n"
          "        and one revision below, and one at both; a host of 4.0.0 at revision 0\n"
          "        for a file that publishes no version. A URL is asked as the first host\n"
          "        asks it, or as a host of 4.0.0 at revision 0. The plug-in checks every\n"
          "        host version other than 4.0.0 as version 0 (it prints \"Error: mismatch\n"
          "        with zedEduZad plugin.\"): show such a host with --host 0.\n"
          "  --ca PEM\n"
          "        for a build that asks over HTTPS: trust only the CA certificates of the\n"
          "        PEM file in place of the build's own, to try a server's new certificate\n"
          "        before the build that pins its CA.\n"
          "  --help  this text.\n"
          "\n"
          "A URL's request carries a=0 and h= 32 zeros in place of a machine's values, so\n"
          "that the server can tell the checker's requests from the hosts'.\n"
          "\n"
          "Texts are shown line by line after \"| \", byte for byte: a backslash as \\\\, a\n"
          "tab as \\t and every other byte outside printable ASCII as \\xNN.\n"
          "\n"
          "Exit status: 0 when every host shown gets a text and nothing is warned; 1 when\n"
          "a host would fail or something is warned; 2 when the command line is wrong,\n"
          "FILE cannot be read or nothing could be asked.\n";
}

} // namespace versioncheck
