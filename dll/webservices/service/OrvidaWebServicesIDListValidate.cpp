// Checking a session's ID list against the database and the session's
// access set. The rest of the ID lists is in OrvidaWebServicesIDLists.cpp
// and OrvidaWebServicesIDListStore.cpp.
//
// It works on a caller's copy, outside the ID-list lock; the engine's calls
// take the engine's own locks. The ids are checked as a sorted set, never
// as a bit vector over their values: a list may hold any 32-bit id, and a
// vector sized by one would take half a gigabyte.
#include <algorithm>
#include <vector>

#include "base/BitVector.h"
#include "engine/catalog/RKCollectionManager.h"
#include "engine/core/RKEngine5.h"
#include "engine/history/RKTimeline.h"
#include "webservices/http/RKWSRequestInfo.h"
#include "webservices/service/OrvidaWebServices.h"
#include "webservices/sessions/RKWSACL.h"
#include "webservices/sessions/RKWSSession.h"
#include "win32/WinString.h"

namespace {

// The timeline's root node: every node lies below it.
constexpr int kIDListValidateTimelineRoot = 0;

// Moves the ids of kept that fail the test into removed.
template <typename Allowed>
void IDListValidateKeep(std::vector<UINT>& kept, std::vector<UINT>& removed, Allowed allowed) {
  std::vector<UINT> passed;
  for (const UINT id : kept) (allowed(id) ? passed : removed).push_back(id);
  kept.swap(passed);
}

const CBitVector& IDListValidateAllowedSet(const CRKWSACL::SACLSet& access, DWORD kind) {
  switch (kind) {
    case CRKWSACL::SACLSet::eFolders:
      return access.Folders;
    case CRKWSACL::SACLSet::eCategories:
      return access.Categories;
    case CRKWSACL::SACLSet::eCollections:
      return access.Collections;
    case CRKWSACL::SACLSet::eTimeline:
      return access.TimelineNodes;
    default:
      return access.Files;
  }
}

}  // namespace

bool COrvidaWebServices::IDListFlag(CRKWSRequestInfo* request, const CString& name, bool fallback) {
  const CRKWSRequestInfo::SValues* values = request->GetParam(name);
  if (!values || values->values.empty()) return fallback;
  bool value = false;
  request->GetParam(name, value);
  return value;
}

bool COrvidaWebServices::IDListExistingIds(const CString& type, CBitVector& existing, DWORD& aclKind) {
  std::vector<UINT> ids;
  if (type == u"file") {
    aclKind = CRKWSACL::SACLSet::eFiles;
    m_engine->GetFiles(existing);
    return true;
  }
  if (type == u"category") {
    aclKind = CRKWSACL::SACLSet::eCategories;
    m_engine->GetGroups(existing);
    return true;
  }
  if (type == u"folder") {
    aclKind = CRKWSACL::SACLSet::eFolders;
    m_engine->GetFolders(ids);
  } else if (type == u"collection") {
    aclKind = CRKWSACL::SACLSet::eCollections;
    std::vector<int> collections;
    m_engine->CollectionManager().GetCollections(collections);
    for (const int id : collections)
      if (id > 0) ids.push_back(static_cast<UINT>(id));
  } else if (type == u"timeline") {
    aclKind = CRKWSACL::SACLSet::eTimeline;
    if (CRKTimeline* timeline = m_engine->Timeline()) timeline->GetNodeChildren(kIDListValidateTimelineRoot, ids, true);
  } else {
    return false;
  }
  existing = ids;
  return true;
}

bool COrvidaWebServices::ValidateIDList(CRKWSRequestInfo* request, SOIDList& list, const CString& /*name*/,
                                        std::vector<UINT>& removed, bool answer) {
  removed.clear();
  CRKWSSession::SData session;
  GetSessionData(request, session);
  CString type;
  if (!request->GetParam(u"type", type)) {
    if (answer) InvalidJSONParameter(request, u"type", u"type parameter missing.");
    return false;
  }
  const bool update = IDListFlag(request, u"noupdate", true);
  const bool checkDatabase = IDListFlag(request, u"valdb", true);
  const bool checkAccess = IDListFlag(request, u"valacl", true);
  CBitVector existing;
  DWORD kind = 0;
  if (!IDListExistingIds(type, existing, kind)) {
    if (answer) InvalidJSONParameter(request, u"type", u"type parameter invalud.");
    return false;
  }
  std::vector<UINT> kept = list.oids;
  std::sort(kept.begin(), kept.end());
  kept.erase(std::unique(kept.begin(), kept.end()), kept.end());
  if (checkDatabase) IDListValidateKeep(kept, removed, [&](UINT id) { return existing.Test(id); });
  if (checkAccess && (session.Access.Flags & kind) != 0) {
    const CBitVector& allowed = IDListValidateAllowedSet(session.Access, kind);
    IDListValidateKeep(kept, removed, [&](UINT id) { return allowed.Test(id); });
  }
  std::sort(removed.begin(), removed.end());
  if (!removed.empty() && update) list.oids = std::move(kept);
  return true;
}
