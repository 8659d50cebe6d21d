// One check from its scenario: the state file prepared, the loopback
// server set up, the host's calls made as the scenario's host makes them,
// and everything seen held against what must come of it.
#pragma once

#include "fuzz_host.h"
#include "loopback_server.h"
#include "reply_oracle.h"
#include "reply_scenario.h"

#include <string>
#include <vector>

namespace netfuzz {

struct CheckSetting {
    std::string stateFile;     // beside the host program
    std::string userStateFile; // in the user's data folder
    Texts texts;
};

struct CheckResult {
    std::string output;        // standard output of the whole check
    std::string notification;  // query 9 after the outcome
    std::string second;        // query 9 once more
    bool queried = false;
    bool checkerAlive = false; // query 9 was asked of a live checker
    bool endedEarly = false;   // phase 5 or simEnd came before the outcome
    bool unloadedEarly = false;
    bool stillMapped = false;  // the plug-in stayed mapped after its release
    long long outcomeMs = -1;  // from phase 6 until the outcome was seen
    long long limitMs = 0;
    long long peakGrowthKb = 0;
    std::string stateBytes;
    float before = 0.0f; // the clock around the check, single precision as stored
    float after = 0.0f;
    float preparedWindow = 0.0f;
    std::vector<Exchange> exchanges;
    std::string startError;
};

class CheckRunner
{
public:
    CheckRunner(CheckSetting setting, LoopbackServer& server, FuzzHost& host)
        : setting(std::move(setting)), server(server), host(host)
    {
    }

    CheckResult run(const Scenario& scenario);
    // What breaks the rules; empty when the check passed.
    std::vector<std::string> problems(const Scenario& scenario, const CheckResult& result);

private:
    bool prepareState(const Scenario& scenario, CheckResult& result);

    CheckSetting setting;
    LoopbackServer& server;
    FuzzHost& host;
    // The identity the plug-in sends: the same in every request.
    std::string identity;
};

} // namespace netfuzz
