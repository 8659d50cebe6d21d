// Placeholder until the checker lands: keeps the frame linkable.
#include "update_check.h"

CUpdateCheck::CUpdateCheck(quint32 identityHash_, const std::string& machineText_, int variant_, int hostVersion_,
                           int hostRevision_, const std::string& versionFileUrl_, const std::string&)
    : variant(variant_), hostVersion(hostVersion_), hostRevision(hostRevision_), identityHash(identityHash_),
      machineText(machineText_), versionFileUrl(versionFileUrl_)
{
}
CUpdateCheck::~CUpdateCheck() = default;
void CUpdateCheck::checkForUpdate() {}
std::string CUpdateCheck::takePendingMessage() { return std::string(); }
std::string CUpdateCheck::getVersionString(int) { return std::string(); }
void CUpdateCheck::replyFinished(QNetworkReply*) {}
void CUpdateCheck::replyDownloadProgress(qint64, qint64) {}
void CUpdateCheck::slotError(QNetworkReply::NetworkError) {}
void CUpdateCheck::slotReadyRead() {}
void CUpdateCheck::handleTimeOut() {}
bool CUpdateCheck::readStateFile(float&, float&) { return false; }
bool CUpdateCheck::writeStateFile(float, float) { return false; }
quint32 getDjb2Hash(const char*) { return 5381; }
