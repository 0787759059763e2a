// GET /v1/download/file, the one route that hands whole files from disk to a
// client, and the maintenance-mode routes.
//
// A download sends only the location the catalogue gives for one catalogued
// file that the session may see, after every check of the session's rights:
// no parameter names a path on disk. The client's "filename" only names the
// attachment, cut to its last path component and written into the header
// quoted and encoded (CRKWSRequestInfoCW::ContentDisposition).
#include <algorithm>
#include <memory>
#include <vector>

#include "base/RKException.h"
#include "base/TZLLogfile.h"
#include "base/VXFileSystem.h"
#include "engine/catalog/RKCollectionManager.h"
#include "engine/core/RKEngine5.h"
#include "engine/core/RKURI.h"
#include "webservices/http/RKWSRequestInfo.h"
#include "webservices/http/VXJSONNode.h"
#include "webservices/service/OrvidaWebServices.h"
#include "webservices/service/RKWSClientPaths.h"
#include "webservices/sessions/RKWSACL.h"
#include "webservices/sessions/RKWSSession.h"

namespace {

constexpr DWORD kDownloadEngineOk = 10001;
constexpr DWORD kDownloadNotAvailableCode = 1108;
constexpr const char16_t* kDownloadNotAvailableText = u"The file is not available.";

}  // namespace

bool COrvidaWebServices::HandlerGET_DownloadFile(CRKWSRequestInfo* request) {
  CTZLogfileMethodTracker tracker(m_log, 10, u"COrvidaWebServices::HandlerGET_DownloadFile", __LINE__,
                                  RK_SOURCE_FILE);
  if (!ValidateSession(request, true)) return true;
  CRKWSSession::SData session;
  GetSessionData(request, session);
  UINT file = 0;
  if (!DownloadFileId(request, session, file)) return true;
  CRKURI location;
  CString path;
  if (m_engine->GetFileURI(file, location) == kDownloadEngineOk) path = CString(location.WindowsPath().c_str());
  // A file off-line (its volume gone, the file moved or deleted) cannot be
  // sent either; the server would otherwise answer with a bare 404.
  if (path.IsEmpty() || !VXFileSystem::FileExistsStatic(path)) {
    request->SendError(404, kDownloadNotAvailableCode, kDownloadNotAvailableText, nullptr);
    return true;
  }
  const CString name = DownloadName(request, path);
  return request->SendFile(path, name.GetString());
}

// The checks in their order; the first that fails decides the reply.
bool COrvidaWebServices::DownloadFileId(CRKWSRequestInfo* request, const CRKWSSession::SData& session, UINT& file) {
  if ((session.Rights & CRKWSSession::SData::eRightOriginalFiles) == 0) {
    request->SendError(400, 1101, u"Unknown or unsupported method.", nullptr);
    return false;
  }
  std::vector<UINT> ids;
  if (!ParseFileOids(request, ids, nullptr)) return false;
  if (ids.size() != 1) {
    request->SendError(400, 1102, u"Invalid parameter.", nullptr);
    return false;
  }
  file = ids.front();
  if ((session.Rights & CRKWSSession::SData::eRightProtectedFiles) == 0 &&
      m_engine->CollectionManager().GetFileProtection(file)) {
    request->SendError(404, 1105, u"This file is protected.", nullptr);
    return false;
  }
  if ((session.Access.Flags & CRKWSACL::SACLSet::eFiles) != 0 && !session.Access.Files.Test(file)) {
    request->SendError(400, 1106, u"This file is not inaccessible (ACL).", nullptr);
    return false;
  }
  return true;
}

CString COrvidaWebServices::DownloadName(CRKWSRequestInfo* request, const CString& path) {
  CString name;
  request->GetParam(u"filename", name);
  name.Remove(u'\r');
  name.Remove(u'\n');
  // A name is a name, never a path for the client to save to.
  name = name.Mid(std::max(name.ReverseFind(u'\\'), name.ReverseFind(u'/')) + 1);
  if (name == u"." || name == u"..") name.Empty();
  return name.IsEmpty() ? rkws::ClientPath(VXFileSystem::GetNameExtFromFileName(path).view()) : name;
}

bool COrvidaWebServices::HandlerGET_MaintenanceMode(CRKWSRequestInfo* request) {
  CTZLogfileMethodTracker tracker(m_log, 10, u"COrvidaWebServices::HandlerGET_MaintenanceMode", __LINE__,
                                  RK_SOURCE_FILE);
  const unsigned __int64 start = TickCount();
  auto root = std::make_shared<VXJSONNode>(nullptr, VXJSONNode::TypeObject);
  root->AddElement(std::make_shared<VXJSONNode>(u"enabled", MaintenanceMode()));
  if (m_settings.DebugLevel >= 1) JSONDebugInfo(request, root, start);
  return request->SendResponse(root->AsStringUTF8(), true, "application/json", "UTF-8", 200);
}

bool COrvidaWebServices::HandlerPOST_AdminMaintenanceMode(CRKWSRequestInfo* request) {
  CTZLogfileMethodTracker tracker(m_log, 10, u"COrvidaWebServices::HandlerPOST_AdminMaintenanceMode", __LINE__,
                                  RK_SOURCE_FILE);
  if (!ValidateSession(request, true) || !ValidateRole(request, SSettings::SUser::RoleAdmin, true)) return true;
  bool enable = false;
  if (!request->GetParam(u"enable", enable)) {
    InvalidJSONParameter(request, u"enable", u"enable parameter missing or invalid.");
    return true;
  }
  if (enable != MaintenanceMode()) SetMaintenanceMode(enable);
  return request->SendResponse(std::string(), true, "application/text", "UTF-8", 204);
}
