// The version file asked of a server as a host's plug-in of this build asks
// it: the plug-in's own checker, request, TLS and reply rules, on the main
// thread's event loop.
#pragma once

#include "check_failure.h"
#include "update_request.h"

#include <QtGlobal>
#include <string>

namespace versioncheck {

struct ServerAsk {
    std::string url; // the version file's address, without a query
    int hostVersion = 40000;
    int hostRevision = 0;
    // Trust only these CA certificates (PEM) in place of the build's own.
    bool trustOnly = false;
    std::string caCertificates;
};

// The request's values: those of a host of that version and revision, with
// an identity hash of 0 and a machine text of 32 zeros, so that the server
// can tell the checker's requests from the hosts'.
lic::RequestValues requestValues(const ServerAsk& ask);

struct ServerAnswer {
    bool asked = false;      // false: the checker could keep no state, so asked nothing
    std::string requestUrl;  // the address with its query
    lic::CheckReport report; // the outcome and why it failed
    std::string printed;     // every line the plug-in printed meanwhile
    qint64 milliseconds = 0; // from the check's start to its outcome
};

// Needs a QCoreApplication, whose event loop it runs until the check is
// over; the checker's state lives in a folder of its own meanwhile.
ServerAnswer askServer(const ServerAsk& ask);

} // namespace versioncheck
