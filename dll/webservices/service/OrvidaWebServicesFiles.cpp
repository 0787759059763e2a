// GET /v1/files and GET /v1/files/relations: file records of a selection,
// or of every file the session may see, and the records of each selected
// file's masters, versions and buddy files. The records themselves come
// from JSONFiles (OrvidaWebServicesJSONFiles.cpp); the rest of the object
// is in OrvidaWebServices.cpp.
//
// Every id that reaches JSONFiles has passed the session's access set: the
// selection through ParseFileOids, the related files here, so that a
// restricted session learns nothing of a file outside its folders. For the
// same reason a session whose files are restricted sees a buddy file the
// catalogue lacks only when it lies in a catalogued folder the session may
// see: its path alone would name what that folder holds.
#include <memory>
#include <utility>
#include <vector>

#include "base/BitVector.h"
#include "base/VXFileSystem.h"
#include "engine/catalog/RKCatalog.h"
#include "engine/catalog/RKRelationManager.h"
#include "engine/core/RKEngine5.h"
#include "engine/core/RKURI.h"
#include "webservices/http/RKWSRequestInfo.h"
#include "webservices/http/VXJSONNode.h"
#include "webservices/service/OrvidaWebServices.h"
#include "webservices/service/RKWSClientPaths.h"
#include "webservices/sessions/RKWSACL.h"
#include "webservices/sessions/RKWSSession.h"
#include "win32/WinString.h"

namespace {

// The buddies of a file and of its buddies in turn.
constexpr UINT kFilesBuddyFlags = CRKRelationManager::eBuddyRecursive;

std::vector<UINT> FilesLinkedIds(const std::vector<SRelationLink>& links) {
  std::vector<UINT> ids;
  for (const SRelationLink& link : links)
    if (link.Oid != 0) ids.push_back(link.Oid);
  return ids;
}

}  // namespace

bool COrvidaWebServices::HandlerGET_Files(CRKWSRequestInfo* request) {
  return AnswerDataRequest(request, u"COrvidaWebServices::HandlerGET_Files",
                           [&](const std::shared_ptr<VXJSONNode>& root) {
                             std::vector<UINT> files;
                             bool selected = false;
                             if (!ParseFileOids(request, files, &selected)) return false;
                             // An ID list keeps the order it was saved in unless "sortby" asks for another.
                             std::shared_ptr<VXJSONNode> target = root;
                             const bool keepOrder = request->HasParam(u"idlist");
                             if (files.empty() && !selected)
                               return JSONFiles(request, SessionFileList(request), target, 0, 0, keepOrder);
                             return JSONFiles(request, files, target, 0, 0, keepOrder);
                           });
}

bool COrvidaWebServices::HandlerGET_FilesRelations(CRKWSRequestInfo* request) {
  return AnswerDataRequest(request, u"COrvidaWebServices::HandlerGET_FilesRelations",
                           [&](const std::shared_ptr<VXJSONNode>& root) {
                             std::vector<UINT> files;
                             if (!ParseFileOids(request, files, nullptr)) return false;
                             auto list = std::make_shared<VXJSONNode>(u"files", VXJSONNode::TypeArray);
                             for (const UINT file : files) {
                               auto node = std::make_shared<VXJSONNode>(nullptr, VXJSONNode::TypeObject);
                               node->AddElement(std::make_shared<VXJSONNode>(u"id", file));
                               if (!AddFileRelations(request, file, node)) return false;
                               list->AddElement(node);
                             }
                             root->AddElement(list);
                             return true;
                           });
}

COrvidaWebServices::FileIdList COrvidaWebServices::SessionFileList(CRKWSRequestInfo* request) {
  CRKWSSession::SData session;
  // The caller checked the session; one that ended since may see nothing.
  if (!GetSessionData(request, session)) return std::make_shared<const std::vector<UINT>>();
  const bool restricted = (session.Access.Flags & CRKWSACL::SACLSet::eFiles) != 0;
  if (ReadOnly() && !restricted) return AllFileList();
  std::vector<UINT> files;
  if (ReadOnly())
    m_allFiles.Convert(files);
  else
    m_engine->GetFiles(files);
  RestrictToAccess(session.Access, files, CRKWSACL::SACLSet::eFiles);
  return std::make_shared<const std::vector<UINT>>(std::move(files));
}

COrvidaWebServices::FileIdList COrvidaWebServices::AllFileList() {
  VXCriticalSectionLock lock(&m_csAllFileList);
  if (!m_allFileList) {
    std::vector<UINT> all;
    m_allFiles.Convert(all);
    m_allFileList = std::make_shared<const std::vector<UINT>>(std::move(all));
  }
  return m_allFileList;
}

void COrvidaWebServices::GetSessionFiles(CRKWSRequestInfo* request, std::vector<UINT>& files) {
  files = *SessionFileList(request);
}

bool COrvidaWebServices::AddFileRelations(CRKWSRequestInfo* request, UINT file,
                                          const std::shared_ptr<VXJSONNode>& node) {
  const CRKWSRequestInfo::SValues* types = request->GetParam(u"types");
  const auto wanted = [types](const char16_t* kind) { return !types || types->HasValue(kind); };
  CRKRelationManager& relations = m_engine->RelationManager();
  std::vector<SRelationLink> links;
  if (wanted(u"masters")) {
    relations.GetLinkMasters(file, links, 0, eRelationVersion);
    if (!AddRelatedFiles(request, u"masters", FilesLinkedIds(links), node)) return false;
  }
  links.clear();
  if (wanted(u"versions")) {
    relations.GetRelationInfo(file, links, false, eRelationVersion);
    if (!AddRelatedFiles(request, u"versions", FilesLinkedIds(links), node)) return false;
  }
  return !wanted(u"buddies") || AddBuddyFiles(request, file, node);
}

bool COrvidaWebServices::AddRelatedFiles(CRKWSRequestInfo* request, const char16_t* name, std::vector<UINT> ids,
                                         const std::shared_ptr<VXJSONNode>& node) {
  RestrictToSession(request, ids, CRKWSACL::SACLSet::eFiles);
  if (ids.empty()) return true;
  auto related = std::make_shared<VXJSONNode>(name, VXJSONNode::TypeObject);
  if (!JSONFiles(request, ids, related, 0, 0, false)) return false;
  node->AddElement(related);
  return true;
}

bool COrvidaWebServices::AddBuddyFiles(CRKWSRequestInfo* request, UINT file, const std::shared_ptr<VXJSONNode>& node) {
  std::vector<SBuddy> buddies;
  m_engine->RelationManager().GetBuddyFiles(file, buddies, kFilesBuddyFlags);
  std::vector<UINT> ids;
  std::vector<CString> externals;
  for (const SBuddy& buddy : buddies) {
    if (buddy.Oid != 0)
      ids.push_back(buddy.Oid);
    else
      externals.emplace_back(buddy.Location.WindowsPath().c_str());
  }
  RestrictToSession(request, ids, CRKWSACL::SACLSet::eFiles);
  RestrictExternalsToSession(request, externals);
  auto object = std::make_shared<VXJSONNode>(u"buddies", VXJSONNode::TypeObject);
  if (!ids.empty() && !JSONFiles(request, ids, object, 0, 0, false)) return false;
  // Restricted in the catalogue's form, shown in the client's.
  for (CString& path : externals) path = rkws::ClientPath(path.view());
  if (!externals.empty()) object->AddElement(std::make_shared<VXJSONNode>(u"externals", externals));
  node->AddElement(object);
  return true;
}

void COrvidaWebServices::RestrictExternalsToSession(CRKWSRequestInfo* request, std::vector<CString>& paths) {
  CRKWSSession::SData session;
  if (!GetSessionData(request, session)) {
    paths.clear();
    return;
  }
  const CRKWSACL::SACLSet& access = session.Access;
  if ((access.Flags & CRKWSACL::SACLSet::eFiles) == 0) return;
  const bool byFolder = (access.Flags & CRKWSACL::SACLSet::eFolders) != 0;
  std::erase_if(paths, [&](const CString& path) {
    if (!byFolder) return true;
    const UINT folder =
        m_engine->Catalog().LookupFolder(CRKURI(VXFileSystem::GetPathFromFileName(path), true), CString(), CString());
    return folder == 0 || !access.Folders.Test(folder);
  });
}
