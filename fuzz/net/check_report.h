// A check told in full on standard error: the seed and how to replay it,
// the reply bytes as sent (escaped), what the host did, and what was seen.
#pragma once

#include "net_check.h"
#include "reply_scenario.h"

#include <cstdio>
#include <string>
#include <vector>

namespace netfuzz {

// C-style escapes for every byte outside printable ASCII; a long text keeps
// its start and its end.
std::string escaped(const std::string& bytes, std::size_t head = 3000, std::size_t tail = 400);

void printReport(std::FILE* to, const Scenario& scenario, const CheckResult& result,
                 const std::vector<std::string>& problems, const std::string& replay);

} // namespace netfuzz
