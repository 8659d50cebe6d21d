// One run of the maker's checker: the report in words and its exit status.
#pragma once

#include "check_options.h"
#include "file_check.h"
#include "server_check.h"

#include <string>

namespace versioncheck {

// The exit statuses.
constexpr int clean = 0;       // every host shown gets a text, nothing warned
constexpr int warned = 1;      // a host would fail, or something is warned
constexpr int notChecked = 2;  // a wrong command line, an unreadable FILE, nothing asked

struct RunResult {
    int status = clean;
    std::string out; // the report
    std::string err; // why nothing could be checked
};

// Needs a QCoreApplication for a URL.
RunResult runVersionCheck(const Options& options);

// The report's parts, each ending in a line feed.
std::string fileReport(const std::string& name, qint64 size, const FileCheck& check);
std::string failureReason(const lic::CheckReport& report, const std::string& url);

} // namespace versioncheck
