/*
 * Plays one scenario against the plug-in and judges what came of it. CheckRunner::run() prepares
 * the state file, gives the server its scripts, makes the host's calls and then polls the captured
 * output while the Qt event loop turns, until an outcome shows or the time limit passes. It fills
 * a CheckResult, which problems() holds against the scenario, adding a sentence for each rule it
 * finds broken. The runner remembers the sender of the first well-formed request it judges, so
 * checks whose senders are to be compared must share one runner.
 */
#include "net_check.h"

#include "peak_memory.h"
#include "stdout_capture.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <chrono>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <thread>

namespace netfuzz {

namespace {

constexpr long long day = 86400;
// The plug-in's deadline, and what Qt itself may add to it.
constexpr long long deadlineMs = 2000;
constexpr long long allowanceMs = 5000;
constexpr long long slowAllowanceMs = 10000;
constexpr long long peakLimitKb = 64 * 1024;

// Turns the Qt event loop for about ms milliseconds, so that timers and socket events on this
// thread are handled; a plain sleep would hold them up.
void spin(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

std::string bytesOf(float value)
{
    unsigned char bytes[4];
    std::memcpy(bytes, &value, 4);
    // The file is little-endian, as this machine is.
    return std::string(reinterpret_cast<const char*>(bytes), 4);
}

float floatAt(const std::string& bytes, std::size_t offset)
{
    float value = 0.0f;
    std::memcpy(&value, bytes.data() + offset, 4);
    return value;
}

bool writeFile(const std::string& path, const std::string& bytes)
{
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(file);
}

std::string readFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// Tells which prepared states must end with a new window start. WindowOpen, whose window began a
// day ago, must keep its start, and query 9 then hands over nothing.
bool windowRunsOut(StatePlace place)
{
    return place != StatePlace::WindowOpen;
}

std::string expectedStart(const Scenario& s, const Texts& texts)
{
    return std::string("lic: 1\n") + (s.host.version != 40000 ? "Error: mismatch with zedEduZad plugin.\n" : "")
        + texts.checking();
}

// Makes any bytes readable in a one-line message: a newline becomes \n, and bytes outside
// printable ASCII become hex, so 0xC3 is shown as \xC3. Text past 300 bytes is cut and marked with
// dots after the closing quote.
std::string shownText(const std::string& text)
{
    std::string out = "\"";
    for (const char c : text.substr(0, 300)) {
        const unsigned char byte = static_cast<unsigned char>(c);
        if (c == '\n')
            out += "\\n";
        else if (c == '"' || c == '\\')
            out += std::string("\\") + c;
        else if (byte < 0x20 || byte >= 0x7F) {
            static const char hex[] = "0123456789ABCDEF";
            out += std::string("\\x") + hex[byte >> 4] + hex[byte & 15];
        } else
            out += c;
    }
    return out + (text.size() > 300 ? "\"..." : "\"");
}

struct RequestFields {
    std::string identity, version, revision, machine;
};

// The request line of the version file, every piece in its place:
// "GET /lastQuellvantorVersion.txt?a=N&b=1&c=N&d=N&e=0&f=0&g=0&h=HEX&info=anonymizedData HTTP/1.1".
bool readRequest(const std::string& head, RequestFields& fields)
{
    // Both helpers move this position forward, and the && chain below runs them strictly from left
    // to right, stopping at the first piece that does not fit.
    std::size_t at = 0;
    auto literal = [&](const char* text) {
        const std::size_t length = std::strlen(text);
        if (head.compare(at, length, text) != 0)
            return false;
        at += length;
        return true;
    };
    auto run = [&](const char* allowed, std::string& into, bool sign) {
        const std::size_t start = at;
        if (sign && at < head.size() && head[at] == '-')
            ++at;
        // strchr() also finds the terminating zero of allowed, so a zero byte in the head has to
        // be ruled out separately.
        while (at < head.size() && std::strchr(allowed, head[at]) && head[at] != '\0')
            ++at;
        into = head.substr(start, at - start);
        // At least one digit is needed: "-1" passes, while a lone "-" moves one character on and
        // fails.
        return at > start + (sign && into[0] == '-' ? 1 : 0);
    };
    return literal("GET /lastQuellvantorVersion.txt?a=") && run("0123456789", fields.identity, false)
        && literal("&b=1&c=") && run("0123456789", fields.version, true) && literal("&d=")
        && run("0123456789", fields.revision, true) && literal("&e=0&f=0&g=0&h=")
        && run("0123456789abcdef", fields.machine, false) && fields.machine.size() == 32
        && literal("&info=anonymizedData HTTP/1.1\r\n");
}

} // namespace

// Clears what the last check left in both places, then writes the scenario's state: two floats,
// the time of the last check followed by the window start. remove_all() is used because a folder
// may stand at the path after FolderInTheWay, which blocks the file there so that run() reads the
// user's state file instead. preparedWindow keeps the value after rounding to float, so that
// problems() can compare it exactly.
bool CheckRunner::prepareState(const Scenario& s, CheckResult& result)
{
    namespace fs = std::filesystem;
    std::error_code error;
    fs::remove_all(setting.stateFile, error);
    fs::remove_all(setting.userStateFile, error);
    const long long now = static_cast<long long>(std::time(nullptr));
    switch (s.host.state) {
    case StatePlace::Missing: return true;
    case StatePlace::Zeros: return writeFile(setting.stateFile, std::string(8, '\0'));
    case StatePlace::CheckedLongAgo:
        result.preparedWindow = static_cast<float>(now - 8 * day);
        return writeFile(setting.stateFile, bytesOf(static_cast<float>(now - 2 * day)) + bytesOf(result.preparedWindow));
    case StatePlace::WindowOpen:
        result.preparedWindow = static_cast<float>(now - day);
        return writeFile(setting.stateFile, bytesOf(static_cast<float>(now - 2 * day)) + bytesOf(result.preparedWindow));
    case StatePlace::FolderInTheWay: return fs::create_directories(setting.stateFile, error);
    }
    return false;
}

CheckResult CheckRunner::run(const Scenario& s)
{
    CheckResult r;
    const HostPlan& plan = s.host;
    StdoutCapture capture;
    if (!prepareState(s, r)) {
        r.startError = "cannot prepare the state file " + setting.stateFile;
        return r;
    }
    if (!host.ensureStarted(r.startError))
        return r;
    server.begin(s.replies);
    testlib::resetPeakMemory();
    const long long peakBefore = testlib::peakMemoryKb();

    host.init(plan.version, plan.revision);
    host.run(4);
    if (plan.phase4Twice)
        host.run(4);
    // Floats are 128 s apart at present-day Unix times, so the bounds are rounded to single
    // precision like the stored time they are compared with. The extra second on each side allows
    // for the clock ticking over.
    r.before = static_cast<float>(std::time(nullptr) - 1);
    // A scenario that is not slow and keeps the host busy for 3000 ms gets 2000 + 5000 + 3000 =
    // 10000 ms.
    r.limitMs = deadlineMs + (s.slow ? slowAllowanceMs : allowanceMs) + plan.busyMs;

    // Any outcome but None ends the waiting, Several included; telling right from wrong is left to
    // problems().
    auto outcomeIn = [&](const std::string& out) {
        const std::size_t at = out.find(setting.texts.checking());
        return at != std::string::npos
            && readOutcome(setting.texts, std::string_view(out).substr(at + setting.texts.checking().size()))
            != Outcome::None;
    };

    QElapsedTimer clock;
    clock.start();
    host.run(6);
    if (plan.repeatPhase6)
        host.run(6);
    bool busyDone = plan.busyMs == 0;
    bool endDone = plan.ending == HostPlan::Ending::AfterOutcome;
    bool repeatDone = !plan.repeatPhase6;
    std::string out;
    for (;;) {
        // The output is read before the clock, so an outcome that came during the last spin()
        // counts even if the limit has passed by then.
        out += capture.take();
        if (outcomeIn(out)) {
            r.outcomeMs = clock.elapsed();
            break;
        }
        const long long t = clock.elapsed();
        if (t > r.limitMs)
            break;
        if (!busyDone && t >= plan.busyAfterMs) {
            // Blocks this thread without turning its event loop, while the server's threads go on
            // sending; what arrived in the meantime is handled in the next spin().
            std::this_thread::sleep_for(std::chrono::milliseconds(plan.busyMs));
            busyDone = true;
            continue;
        }
        if (!endDone && t >= plan.endAfterMs) {
            endDone = true;
            r.endedEarly = true;
            if (plan.ending == HostPlan::Ending::Phase5During) {
                host.run(5);
            } else {
                r.unloadedEarly = true;
                r.stillMapped = !host.endAndUnload();
            }
            continue;
        }
        if (!repeatDone && t >= 20) {
            host.run(6);
            repeatDone = true;
        }
        spin(5);
    }
    if (r.outcomeMs >= 0) {
        // Nothing more may follow the outcome.
        spin(10);
        out += capture.take();
    }
    // Phase 6 once more after the outcome: what it prints ends up in r.output, where problems()
    // accepts no second outcome.
    if (plan.repeatPhase6 && host.loaded()) {
        host.run(6);
        spin(5);
    }
    if (host.loaded()) {
        // Query 9 is asked before phase 5 or the unloading below, while the checker is alive
        // unless the scenario ended it early. The second call has to come back empty, as the first
        // one takes the text.
        r.queried = true;
        r.checkerAlive = !r.endedEarly;
        r.notification = host.notification();
        r.second = host.notification();
        if (plan.reloadAfter)
            r.stillMapped = !host.endAndUnload();
        else
            host.run(5);
    }
    // Whatever the plug-in left on the event loop runs now, unloaded or not.
    spin(r.unloadedEarly || plan.reloadAfter ? 100 : 5);
    r.output = out + capture.take();
    r.after = static_cast<float>(std::time(nullptr) + 1);
    // Comes after the last spin(), so that the server does not cut connections while the plug-in
    // may still be using them.
    r.exchanges = server.end();
    r.peakGrowthKb = testlib::peakMemoryKb() - peakBefore;
    r.stateBytes = readFile(plan.state == StatePlace::FolderInTheWay ? setting.userStateFile : setting.stateFile);
    return r;
}

// Not a pure comparison: the first request it can read sets identity, against which later checks
// are measured. A start error is reported alone, because the other fields were then not filled in.
std::vector<std::string> CheckRunner::problems(const Scenario& s, const CheckResult& r)
{
    std::vector<std::string> p;
    if (!r.startError.empty()) {
        p.push_back(r.startError);
        return p;
    }
    const Texts& texts = setting.texts;
    const std::string start = expectedStart(s, texts);
    bool outcomeRead = false;
    if (r.output.compare(0, start.size(), start) != 0) {
        p.push_back("standard output does not begin with " + shownText(start));
    } else {
        std::string line;
        const Outcome outcome = readOutcome(texts, std::string_view(r.output).substr(start.size()), &line);
        if (outcome == Outcome::None) {
            p.push_back(r.outcomeMs < 0 ? "no outcome within " + std::to_string(r.limitMs) + " ms"
                                        : "no outcome line after the \"Checking\" line");
        } else if (outcome == Outcome::Several) {
            p.push_back("more than the one outcome line, or other output after it");
        } else {
            outcomeRead = true;
            // Past the deadline, or with the host ending the check, a failure is right.
            const bool failureAllowed = r.outcomeMs >= deadlineMs - 10 || r.endedEarly;
            if (s.expect == Expect::ExactOrFailed && line != s.expected && line != texts.failed())
                p.push_back("expected " + shownText(s.expected) + " or the failed text, saw " + shownText(line));
            if (s.expect == Expect::Exact && line != s.expected && !(line == texts.failed() && failureAllowed))
                p.push_back("expected " + shownText(s.expected) + ", saw " + shownText(line));
            if (s.expect == Expect::Failed && line != texts.failed())
                p.push_back("expected the failed text, saw " + shownText(line));
            if (r.queried) {
                // A text is due for a Newer or BugFix outcome, from a live checker, with a state
                // other than WindowOpen. In the other cases due is empty, and any text handed over
                // is a problem.
                const bool handed = (outcome == Outcome::Newer || outcome == Outcome::BugFix) && r.checkerAlive
                    && windowRunsOut(s.host.state);
                const std::string due = handed ? line : std::string();
                if (r.notification != due)
                    p.push_back("query 9 handed " + shownText(r.notification) + " where " + shownText(due) + " was due");
                if (!r.second.empty())
                    p.push_back("query 9 handed a text a second time: " + shownText(r.second));
            }
        }
    }
    std::string why;
    std::size_t at = findUnprintable(r.output, texts.utf8Host, &why);
    if (at != std::string::npos)
        p.push_back("standard output byte " + std::to_string(at) + ": " + why);
    at = findUnprintable(r.notification, texts.utf8Host, &why);
    if (at != std::string::npos)
        p.push_back("query 9 byte " + std::to_string(at) + ": " + why);
    if (r.stillMapped)
        p.push_back("the plug-in stayed mapped after simEnd and its release");

    // Without a readable outcome there is no telling whether the file should have been written, so
    // it is not judged.
    if (outcomeRead) {
        if (r.stateBytes.size() != 8) {
            p.push_back("the state file holds " + std::to_string(r.stateBytes.size()) + " bytes after the check");
        } else {
            const float check = floatAt(r.stateBytes, 0);
            const float window = floatAt(r.stateBytes, 4);
            // Written as a negated range, so that a NaN in the file fails too: its comparisons are
            // false. The test of window below works the same way.
            if (!(check >= r.before && check <= r.after))
                p.push_back("the state file's check time " + std::to_string(check) + " is not the time of the check");
            // Either the window starts anew with this check, and both floats are equal, or the
            // prepared start must come back unchanged.
            const float due = windowRunsOut(s.host.state) ? check : r.preparedWindow;
            if (!(window == due))
                p.push_back("the state file's window start " + std::to_string(window) + " where "
                            + std::to_string(due) + " was due");
        }
    }

    // The first request for hop 0 in order of arrival is the one examined. Having none is accepted
    // if the scenario ended the check early, perhaps before anything was sent.
    const Exchange* first = nullptr;
    for (const Exchange& exchange : r.exchanges) {
        if (exchange.hop == 0 && exchange.port != 0) {
            first = &exchange;
            break;
        }
    }
    if (!first && !r.endedEarly) {
        p.push_back("no request for the version file reached the server");
    } else if (first) {
        RequestFields fields;
        if (!readRequest(first->request, fields)) {
            p.push_back("the request is not the version file's: " + shownText(first->request));
        } else {
            if (fields.version != std::to_string(s.host.effectiveVersion())
                || fields.revision != std::to_string(s.host.revision))
                p.push_back("the request names version " + fields.version + " revision " + fields.revision);
            const std::string sender = fields.identity + " " + fields.machine;
            if (identity.empty())
                identity = sender;
            else if (sender != identity)
                p.push_back("the request's identity changed from " + identity + " to " + sender);
        }
    }

    // The limit is 65536 KB; the message rounds down to whole megabytes, so 70000 KB reads as 68
    // MB.
    if (r.peakGrowthKb > peakLimitKb)
        p.push_back("peak memory grew by " + std::to_string(r.peakGrowthKb / 1024) + " MB");
    return p;
}

} // namespace netfuzz
