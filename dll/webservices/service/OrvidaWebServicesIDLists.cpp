// The sessions' ID lists: making a list under a name of the client's or a
// new GUID, sorted as the request asks. The rest of the object is in
// OrvidaWebServices.cpp; reading a list by name is in
// OrvidaWebServicesParsersOids.cpp.
//
// Sorting runs before the ID-list lock is taken: a long sort must not hold
// up the other sessions' lists.
#include <utility>
#include <vector>

#include "base/VXCriticalSection.h"
#include "base/VXGUID.h"
#include "engine/core/RKEngine5.h"
#include "engine/query/RKSortDefinition.h"
#include "webservices/http/RKWSRequestInfo.h"
#include "webservices/service/OrvidaWebServices.h"
#include "win32/WinString.h"

namespace {

constexpr DWORD kIDListsEngineOk = 10001;

}  // namespace

bool COrvidaWebServices::CreateIDList(CRKWSRequestInfo* request, CString& name, const std::vector<UINT>* ids) {
  if (request->AuthToken().IsEmpty()) return false;
  if (name.IsEmpty() && !NameNewIDList(request, name)) return false;
  SOIDList list;
  if (ids) {
    list.oids = *ids;
    if (!SortNewIDList(request, list)) return false;
  }
  const CString key = GetIDListKey(request, name);
  VXCriticalSectionLock lock(&m_csIDLists);
  SOIDList& entry = m_idLists[key];
  entry.oids = std::move(list.oids);
  entry.reserved = list.reserved;
  entry.flags = list.flags;
  // New ids are read from their start: a position into the old ones would skip some.
  entry.readPosition = 0;
  return true;
}

bool COrvidaWebServices::NameNewIDList(CRKWSRequestInfo* request, CString& name) {
  if (request->GetParam(u"idlistname", name) && !name.IsEmpty()) return true;
  name.Empty();
  return VXGUID::GenerateGUID(name, false, false);
}

bool COrvidaWebServices::SortNewIDList(CRKWSRequestInfo* request, SOIDList& list) {
  CRKSortDefinition definition;
  const CRKWSRequestInfo::SValues* sortBy = request->GetParam(u"sortby");
  if (sortBy && !sortBy->values.empty()) {
    if (!CreateSortDef(sortBy->values, &definition)) {
      InvalidJSONParameter(request, u"sortby", u"One or more sort critzeria are unknown.");
      return false;
    }
  } else if (!FindSortProfile(request, definition) && !m_engine->GetDefaultSortDefinition(definition)) {
    return true;  // nothing to sort by: the ids keep the client's order
  }
  CString direction;
  request->GetParam(u"sortdir", direction);
  const bool descending = direction.CompareNoCase(u"desc") == 0;
  // A file the catalogue lacks leaves the ids as given, and a list that was
  // not sorted does not say it was.
  if (SortFileIds(list.oids, definition, 0, 0, descending) == kIDListsEngineOk) list.flags |= SOIDList::eSorted;
  return true;
}

bool COrvidaWebServices::FindSortProfile(CRKWSRequestInfo* request, CRKSortDefinition& definition) const {
  CString profile;
  if (!request->GetParam(u"sortprofile", profile)) return false;
  std::vector<CRKSortDefinition*> definitions;
  m_engine->GetSortDefinitions(definitions);
  bool found = false;
  for (const CRKSortDefinition* candidate : definitions) {
    if (candidate->Data().name.CompareNoCase(profile) != 0) continue;
    definition = *candidate;
    found = true;
    break;
  }
  CRKSortDefinition::FreeTVRKPSortDefinition(definitions);
  return found;
}
