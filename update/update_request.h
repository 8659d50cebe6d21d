// The update request as this machine and host send it: the version file's
// address with its query, and the headers of the plug-in's own. Pure: the
// same values give the same request; TLS, the proxy and the redirect policy
// are the sender's.
#pragma once

#include <QNetworkRequest>
#include <QtGlobal>
#include <string>

namespace lic {

struct RequestValues {
    quint32 identityHash;
    std::string machineText;
    int variant;
    int hostVersion;
    int hostRevision;
};

// versionFileUrl followed by "?" and the query, key by key.
std::string updateRequestUrl(const std::string& versionFileUrl, const RequestValues& values);
// The GET for that address.
QNetworkRequest updateRequest(const std::string& url);

} // namespace lic
