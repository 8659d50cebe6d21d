#include "check_failure.h"

#include <QNetworkReply>

namespace lic {

// The checker's own ends come first (each aborts the reply, which then
// reports a cancel), then what the handshake found, then Qt's error.
CheckFailure checkFailure(const ReplyFacts& reply, const TlsFindings& tls)
{
    if (reply.cut)
        return CheckFailure::size;
    if (reply.timedOut)
        return CheckFailure::time;
    if (!reply.replied)
        return CheckFailure::notMade;
    if (tls.pinRefused)
        return CheckFailure::pin;
    if (tls.hostNameMismatch)
        return CheckFailure::hostName;
    if (!tls.certificateErrors.empty())
        return CheckFailure::certificate;
    switch (reply.error) {
    case QNetworkReply::NoError:
        break;
    case QNetworkReply::OperationCanceledError:
        // The checker ends a reply at a redirect it will not follow (from
        // HTTPS down to HTTP), which the reply still names.
        return reply.redirectTarget.empty() ? CheckFailure::ended : CheckFailure::redirect;
    case QNetworkReply::TooManyRedirectsError:
    case QNetworkReply::InsecureRedirectError:
        return CheckFailure::redirect;
    default:
        return reply.httpStatus >= 400 ? CheckFailure::status : CheckFailure::network;
    }
    if (!reply.redirectTarget.empty())
        return CheckFailure::redirect;
    if (!reply.wholeBody)
        return CheckFailure::length;
    return CheckFailure::none;
}

} // namespace lic
