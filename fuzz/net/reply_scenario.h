// One check, drawn from its seed: the replies of the loopback server by
// hop, what the host does around the check, and what must come of it.
#pragma once

#include "loopback_server.h"
#include "reply_oracle.h"

#include <cstdint>
#include <map>
#include <string>

namespace netfuzz {

enum class Expect {
    Exact,  // a well-formed reply: exactly the expected outcome line
    Failed, // a reply that cannot be a version file: the failed text
    ExactOrFailed, // a good reply with more after it, which Qt may take as an error: one of the two
    AnyOne, // a malformed reply, which Qt may read more than one way: any one outcome
};

// What is at the state file's place before the check; each makes the check due.
enum class StatePlace {
    Missing,
    Zeros,
    CheckedLongAgo, // checked two days ago, notified eight days ago: the window has run out
    WindowOpen,     // checked two days ago, notified yesterday: nothing is handed over
    FolderInTheWay, // a folder of that name beside the program: the user's file is used
};

struct HostPlan {
    enum class Ending {
        AfterOutcome,       // phase 5 (or the next phase 4) once the outcome is there
        Phase5During,       // phase 5 while the reply arrives
        EndAndUnloadDuring, // simEnd and unload while the reply arrives
    };
    int version = 40000;
    int revision = 5;
    StatePlace state = StatePlace::Missing;
    Ending ending = Ending::AfterOutcome;
    int endAfterMs = 0;  // event loop time after phase 6 before the early end
    int busyAfterMs = 0; // event loop time after phase 6 before the main thread turns busy
    int busyMs = 0;      // how long it is busy, not running the event loop
    bool repeatPhase6 = false;
    bool phase4Twice = false; // the first checker replaced at once
    bool reloadAfter = false; // simEnd and unload after the check

    // The host's version as init leaves it: 0 after a mismatch.
    int effectiveVersion() const { return version == 40000 ? 40000 : 0; }
    bool misbehaves() const;
    std::string describe() const;
};

struct Scenario {
    std::uint64_t seed = 0;
    std::string family;  // the kind of reply
    std::string variant; // which one of that kind
    std::string bodyKind;
    std::map<int, Reply> replies;
    Expect expect = Expect::AnyOne;
    std::string expected; // for Exact: the outcome line without its line feed
    bool slow = false;    // a reply of a kind that takes Qt itself seconds
    HostPlan host;

    std::string name() const { return family + "/" + variant; }
};

Scenario makeScenario(std::uint64_t seed, const Ports& ports, const Texts& texts);

} // namespace netfuzz
