// Why a check failed, for the maker's checker (quellvantor-lic-check): a
// host prints the failed text alone, and the checker tells the maker the
// reason, from the same request made by the same code. Pure, apart from
// gathering the facts.
#pragma once

#include "reply_body.h"

#include <QtGlobal>
#include <functional>
#include <string>
#include <vector>

namespace lic {

// What the handshakes of one request found, as the TLS file sees them.
struct TlsFindings {
    bool pinRefused = false;       // a chain that verified, but not to a pinned CA
    bool hostNameMismatch = false; // a certificate for another name
    std::vector<std::string> certificateErrors; // Qt's words for each, in order
};

// What the checker saw of one request when it ended.
struct ReplyFacts {
    bool replied = false;  // a reply came to its end (else none was made, or none came)
    bool timedOut = false; // the deadline ended it
    bool cut = false;      // it brought more than a version file can be
    int error = 0;         // QNetworkReply::NetworkError
    std::string errorText; // Qt's words for it
    int httpStatus = 0;    // 0: none came
    std::string httpReason;
    std::string redirectTarget; // a redirect that the reply still carries
    AnnouncedLength announced;
    qint64 received = 0; // body bytes taken
    bool wholeBody = false;
    std::string contentEncoding; // as the reply names it: the request asks for identity
};

enum class CheckFailure {
    none,        // a whole reply: its body decides (it may be no version file)
    notMade,     // no request could be made (no TLS in Qt, a pin without a certificate)
    time,        // not over by the deadline
    size,        // past the most a version file can be, or announced so
    pin,         // a certificate that verified, from a CA not pinned
    hostName,    // a certificate for another name
    certificate, // a certificate that does not verify
    status,      // an HTTP error status
    redirect,    // a redirect not followed
    length,      // a body short of its announced length, or of two lengths
    ended,       // ended before its reply, not by the deadline
    network,     // anything else: the connection, the name, a proxy, TLS itself
};

CheckFailure checkFailure(const ReplyFacts& reply, const TlsFindings& tls);

// One finished check, as the plug-in printed it and why.
struct CheckReport {
    CheckFailure failure = CheckFailure::none;
    ReplyFacts reply;
    TlsFindings tls;
    std::string body;    // the bytes taken, whatever the outcome
    std::string printed; // the outcome line, as the plug-in printed it
};

using CheckReporter = std::function<void(const CheckReport&)>;

} // namespace lic
