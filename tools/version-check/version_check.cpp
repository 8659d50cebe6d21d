/*
 * Runs the check on a file or a server, writes its report and settles the exit status. Either way
 * the bytes go through checkVersionFile, and fileReport turns the result into text; the server way
 * first asks with the plug-in's own checker and ends early, with the reason, when that request
 * fails. The status is notChecked where nothing could be examined, with the cause in err; a
 * finding or a failing host makes it warned. Error and reason sentences carry no full stop, as
 * whoever prints them adds it.
 */
#include "version_check.h"

#include "build_settings.h"
#include "check_outcome.h"
#include "shown_text.h"
#include "version_file.h"

#include <QFile>
#include <QUrl>
#include <algorithm>

namespace versioncheck {

namespace {

std::string number(qint64 value)
{
    return std::to_string(value);
}

std::string hostName(const Host& host)
{
    return "version " + lic::versionString(host.version) + " (" + lic::intToString(host.version)
        + ") and revision " + lic::intToString(host.revision);
}

// A text line by line after "| "; a text that ends in a line feed is shown
// without it (the caller says so).
void appendText(std::string& out, std::string_view text)
{
    // One line feed goes, not all: "a\n\n" still shows "a" and an empty line.
    if (!text.empty() && text.back() == '\n')
        text.remove_suffix(1);
    // The line is written before the test for the end, so a last line without a line feed is kept
    // and an empty text gives one bare bar.
    for (;;) {
        const std::size_t end = text.find('\n');
        const std::string_view line = text.substr(0, end);
        out += line.empty() ? "  |\n" : "  | " + shownBytes(line) + "\n";
        if (end == std::string_view::npos)
            break;
        text.remove_prefix(end + 1);
    }
}

void appendHost(std::string& out, const HostTexts& texts)
{
    out += "\nA host of " + hostName(texts.host) + (texts.host.role.empty() ? "" : ", " + texts.host.role) + ".\n";
    const bool alike = texts.utf8.printed == texts.codePage.printed;
    if (alike) {
        out += "It prints this text, followed by a line feed:\n";
        appendText(out, texts.utf8.printed);
    } else {
        out += "On a host that reads its texts as UTF-8 (Linux; Windows set to UTF-8) it prints this text,"
               " followed by a line feed:\n";
        appendText(out, texts.utf8.printed);
        out += "On a host in a code page (most Windows machines) it prints this one, followed by a line feed:\n";
        appendText(out, texts.codePage.printed);
    }
    if (texts.utf8.notification.empty())
        out += "It hands nothing over at query 9.\n";
    else
        out += std::string(alike ? "It hands the same text" : "Each hands its text")
            + " over at query 9, without the line feed, when the week allows a notification.\n";
}

std::string publishes(const FileCheck& check)
{
    const lic::VersionFile& file = check.file;
    if (!file.hasLatestVersion)
        return "It publishes no version.\n";
    std::string text = "It publishes version " + lic::versionString(file.latestVersion) + " ("
        + lic::intToString(file.latestVersion) + "), line " + lic::intToString(check.versionLine) + ", and ";
    // A revision of 0 may be written in the file or be missing from it; the line number tells the
    // two apart.
    if (check.revisionLine == 0)
        text += "no revision (so revision 0).\n";
    else
        text += "revision " + lic::intToString(file.latestRevision) + ", line " + lic::intToString(check.revisionLine)
            + ".\n";
    return text;
}

// One failing encoding makes a host fail. This is asked beside the findings, so that a failing
// host leads to warned even where no finding was made.
bool anyFails(const FileCheck& check)
{
    return std::any_of(check.hosts.begin(), check.hosts.end(), fails);
}

std::string trustText(const ServerAsk& ask)
{
    // Comes first, since CA certificates play no part in plain HTTP, even if --ca was given.
    if (!lic::updateOverHttps())
        return "over plain HTTP";
    if (ask.trustOnly)
        return "over HTTPS, trusting only the CA certificates of --ca";
    // Looks at the first character: a zero there means an empty string, so the build pins nothing.
    return *lic::pinnedCaCertificates() ? "over HTTPS, trusting only the CA certificates this build pins"
                                        : "over HTTPS, trusting the system's root certificates";
}

// Drops a text that already occurs anywhere in the result, not just an equal one: "expired",
// "expired", "not trusted" give "expired; not trusted". A longer text after a shorter one that it
// contains is kept.
std::string joined(const std::vector<std::string>& texts)
{
    std::string all;
    for (const std::string& text : texts) {
        if (text.empty() || all.find(text) != std::string::npos)
            continue;
        all += (all.empty() ? "" : "; ") + text;
    }
    return all;
}

// An empty return can mean an empty file as well as a failure, so the caller must look at error.
// Success leaves error untouched, so it has to be empty before the call.
std::string readCaFile(const QString& path, std::string& error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        error = "cannot read the CA file " + QFile::encodeName(path).toStdString() + ": "
            + file.errorString().toStdString();
        return std::string();
    }
    return file.readAll().toStdString();
}

RunResult checkFile(const Options& options)
{
    RunResult result;
    QFile file(options.file);
    const std::string name = QFile::encodeName(options.file).toStdString();
    if (!file.open(QIODevice::ReadOnly)) {
        result.status = notChecked;
        result.err = "cannot read " + name + ": " + file.errorString().toStdString();
        return result;
    }
    const qint64 size = file.size();
    // One byte past the most the plug-in reads is enough to see it is more.
    const QByteArray body = file.read(static_cast<qint64>(lic::maxReplyBodySize) + 1);
    const FileCheck check = checkVersionFile(std::string_view(body.constData(), static_cast<std::size_t>(body.size())),
                                             options.hosts);
    // The body stops one byte past the limit, so the file's own size is reported: 3 MiB shows as
    // 3145728, not 1048577. Where size() gives less than was read, as the 0 of a file in /proc,
    // the bytes read count.
    result.out = fileReport(name, std::max(size, static_cast<qint64>(body.size())), check);
    result.status = check.findings.empty() && !anyFails(check) ? clean : warned;
    return result;
}

RunResult checkServer(const Options& options)
{
    RunResult result;
    ServerAsk ask;
    ask.url = options.url;
    // One request goes out, so the first host given makes it; the texts further down still cover
    // all the hosts given.
    if (!options.hosts.empty()) {
        ask.hostVersion = options.hosts.front().version;
        ask.hostRevision = options.hosts.front().revision;
    }
    if (!options.caFile.isEmpty()) {
        ask.trustOnly = true;
        ask.caCertificates = readCaFile(options.caFile, result.err);
        if (!result.err.empty()) {
            result.status = notChecked;
            return result;
        }
    }
    const ServerAnswer answer = askServer(ask);
    if (!answer.asked) {
        result.status = notChecked;
        result.err = "nothing was asked: the plug-in's checker could keep no state in a temporary folder";
        return result;
    }
    const lic::CheckReport& report = answer.report;
    result.out = "Asked " + answer.requestUrl + "\nas a host of " + hostName({ask.hostVersion, ask.hostRevision, {}})
        + " asks it: " + trustText(ask) + ", with a deadline of 2 s.\n";
    // A failed request is a result, not a check that could not be made: a host would fare the
    // same. So the status is warned, the lines the plug-in printed are shown, and no body is
    // examined.
    if (report.failure != lic::CheckFailure::none) {
        result.out += "A host fails here: " + failureReason(report, ask.url) + ".\n";
        result.out += "The plug-in prints these lines, each followed by a line feed:\n";
        appendText(result.out, answer.printed);
        result.out += "The check failed.\n";
        result.status = warned;
        return result;
    }
    result.out += "The server answered HTTP " + number(report.reply.httpStatus)
        + (report.reply.httpReason.empty() ? "" : " " + shownBytes(report.reply.httpReason)) + " with "
        + number(static_cast<qint64>(report.body.size())) + " bytes in " + number(answer.milliseconds) + " ms.\n\n";
    // Qt takes the bytes as they came: it decodes nothing the plug-in did
    // not ask for.
    const std::string& encoding = report.reply.contentEncoding;
    // Letter case and outer spaces do not matter: a missing header or " Identity " counts as
    // plain, "gzip" as encoded.
    const bool compressed = !encoding.empty() && QByteArray::fromStdString(encoding).trimmed().toLower() != "identity";
    if (compressed)
        result.out += "It sent the body encoded (Content-Encoding: " + shownBytes(encoding)
            + "), although the plug-in asks for it as it is (Accept-Encoding: identity): hosts read the encoded"
              " bytes.\n\n";
    const FileCheck check = checkVersionFile(report.body, options.hosts);
    result.out += fileReport(options.url, static_cast<qint64>(report.body.size()), check);
    // An encoded body gives warned by itself, because it is told in the text above and is not
    // among the findings.
    result.status = check.findings.empty() && !anyFails(check) && !compressed ? clean : warned;
    return result;
}

} // namespace

std::string fileReport(const std::string& name, qint64 size, const FileCheck& check)
{
    std::string out = name + ": " + number(size) + (size == 1 ? " byte" : " bytes") + ", "
        + lic::intToString(check.lines) + (check.lines == 1 ? " line" : " lines") + ".\n" + publishes(check);
    out += "\nEach text is shown line by line after \"| \", byte for byte: a backslash as \\\\, a tab as \\t and"
           " every other byte outside printable ASCII as \\xNN.\n";
    for (const HostTexts& texts : check.hosts)
        appendHost(out, texts);
    if (check.findings.empty()) {
        out += "\nNo warnings.\n";
        return out;
    }
    out += "\nWarnings:\n";
    for (const Finding& finding : check.findings)
        out += (finding.line > 0 ? "  line " + lic::intToString(finding.line) : std::string("  the file")) + ": "
            + finding.text + ".\n";
    out += lic::intToString(static_cast<int>(check.findings.size()))
        + (check.findings.size() == 1 ? " warning.\n" : " warnings.\n");
    return out;
}

std::string failureReason(const lic::CheckReport& report, const std::string& url)
{
    const lic::ReplyFacts& reply = report.reply;
    // There is no default, so a compiler that warns about unhandled enumerators can point at a
    // failure added later. The value none has no reason to give and ends at the empty string.
    switch (report.failure) {
    case lic::CheckFailure::none:
        break;
    case lic::CheckFailure::notMade:
        return "this build could make no request: its Qt has no TLS, or the CA file holds no certificate";
    case lic::CheckFailure::time:
        return "no whole reply came within 2 s, the plug-in's deadline (" + number(reply.received)
            + " bytes of a body had come)";
    // The announced length is named if it is itself above the limit; a reply that announced less,
    // or nothing, gets the shorter sentence.
    case lic::CheckFailure::size:
        return "the reply is longer than 1 MiB (" + std::to_string(lic::maxReplyBodySize)
            + " bytes), the most a version file can be"
            + (reply.announced.length > static_cast<qint64>(lic::maxReplyBodySize)
                   ? ": its headers announce " + number(reply.announced.length) + " bytes"
                   : std::string());
    case lic::CheckFailure::pin:
        return "the server's certificate verifies, but its chain does not run to a CA certificate this check trusts"
               " alone";
    case lic::CheckFailure::hostName:
        // The host named is that of the address asked, not one from the certificate.
        return "the server's certificate is not for " + QUrl(QString::fromStdString(url)).host().toStdString() + " ("
            + shownBytes(joined(report.tls.certificateErrors)) + ")";
    case lic::CheckFailure::certificate:
        return "the server's certificate does not verify against the CA certificates this check trusts ("
            + shownBytes(joined(report.tls.certificateErrors)) + ")";
    case lic::CheckFailure::status:
        return "the server answered HTTP " + number(reply.httpStatus)
            + (reply.httpReason.empty() ? "" : " " + shownBytes(reply.httpReason))
            + ", and a host takes only a reply of success";
    case lic::CheckFailure::redirect:
        // With a Qt error, its text says what went wrong; without one, the target that was not
        // followed is named.
        return "a redirect was not followed ("
            + shownBytes(reply.error != 0 ? reply.errorText : "to " + reply.redirectTarget) + ")";
    case lic::CheckFailure::length:
        // Tested first: with two different lengths there is no one number to hold the received
        // bytes against.
        if (reply.announced.conflicting)
            return "the reply's headers announce two different lengths (Content-Length), so a host takes none";
        return "the body came short of the length its headers announce: " + number(reply.received) + " of "
            + number(reply.announced.length) + " bytes";
    case lic::CheckFailure::ended:
        return "the request was ended before its reply came";
    case lic::CheckFailure::network:
        // Qt's words may hold the server's own (a reason phrase).
        return "the request failed" + (reply.errorText.empty() ? std::string() : " (" + shownBytes(reply.errorText) + ")");
    }
    return std::string();
}

// Looks at neither the error nor the help flag of the options, so the caller must deal with both
// first, as main does before it returns this status as the exit code.
RunResult runVersionCheck(const Options& options)
{
    return options.mode == Options::Mode::file ? checkFile(options) : checkServer(options);
}

} // namespace versioncheck
