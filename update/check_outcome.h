// What one finished check comes to: the line printed and whether it opens a
// new notification window. Pure, so the reply slot only moves bytes.
#pragma once

#include "text_encoding.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace lic {

// The most a version file can be: a longer reply is no version file, and the
// checker stops receiving it once it has gone past this.
constexpr std::size_t maxReplyBodySize = 1024 * 1024;

std::string upToDateText();
std::string failedText();

// True when more than `period` seconds (single precision) have passed since
// `windowStart`. A time that is not a number never runs out.
bool notificationWindowRunOut(float now, float windowStart, float period);

struct CheckOutcome {
    // When set, `now` starts a new window and `notification` (even empty)
    // replaces the message waiting for the host.
    bool opensWindow = false;
    std::string notification; // newer-version or bug-fix text, or empty
    std::string printed;      // the outcome line, with its line feed
};

// `good`: the reply finished without error or redirection target; only
// then is `body` parsed. A body over maxReplyBodySize, or one without a
// version number on a "last:" line, makes the check failed: a failure is
// never reported as up to date. The texts are made printable for a host
// that reads them in `encoding`.
CheckOutcome checkOutcome(bool good, std::string_view body, int hostVersion, int hostRevision, float now,
                          float lastNotification, float notificationPeriod, TextEncoding encoding);

} // namespace lic
