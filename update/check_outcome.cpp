/*
 * Turns a finished reply into the line to print and the message to hand on. `good` is narrowed
 * step by step, first by size and then by parsing, and what is left of it picks the fallback text.
 * The window test does not depend on it, so a failed check can open a window too.
 */
#include "check_outcome.h"

#include "build_settings.h"
#include "version_file.h"

namespace lic {

std::string upToDateText()
{
    return "This Quellvantor version is up-to-date.";
}

std::string failedText()
{
    return std::string("Failed checking whether this Quellvantor version is up-to-date.\nPlease visit ")
        + webSiteAddress() + " to verify\nthat you are running the last Quellvantor version.";
}

bool notificationWindowRunOut(float now, float windowStart, float period)
{
    // The end itself still belongs to the window: start 0, period 128 and now 128 give false.
    const float windowEnd = windowStart + period;
    return now > windowEnd;
}

CheckOutcome checkOutcome(bool good, std::string_view body, int hostVersion, int hostRevision, float now,
                          float lastNotification, float notificationPeriod, TextEncoding encoding)
{
    CheckOutcome outcome;
    good = good && body.size() <= maxReplyBodySize;
    if (good) {
        const VersionFile file = parseVersionFile(body);
        good = file.hasLatestVersion;
        if (good)
            outcome.notification = notificationText(file, hostVersion, hostRevision, encoding);
    }
    outcome.opensWindow = notificationWindowRunOut(now, lastNotification, notificationPeriod);
    if (!outcome.notification.empty())
        outcome.printed = outcome.notification;
    else
        outcome.printed = good ? upToDateText() : failedText();
    outcome.printed += '\n';
    return outcome;
}

} // namespace lic
