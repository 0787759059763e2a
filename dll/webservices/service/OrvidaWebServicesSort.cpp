// Sort terms of file-list requests turned into an engine sort definition,
// and file lists sorted by one (kept for reuse while read-only).
// The rest of the object is in OrvidaWebServices.cpp.
#include <memory>
#include <utility>
#include <vector>

#include "engine/core/RKEngine5.h"
#include "engine/metabase/VXMetabase.h"
#include "engine/query/RKSortDefinition.h"
#include "engine/query/RKSorter.h"
#include "webservices/service/OrvidaWebServices.h"

namespace {

constexpr DWORD kSortEngineOk = 10001;

struct SortTermKey {
  const char16_t* term;  // compared without regard to case
  int key;
};

constexpr SortTermKey kSortTermKeys[] = {
    {u"filename", 20}, {u"smartfilename", 22}, {u"extension", 23}, {u"formatid", 30},
    {u"folder", 50},   {u"size", 60},          {u"datetime", 200},
};

// The term without its suffix, and the order that suffix gives: a "-" at the
// first character is no suffix, "-asc" and "-desc" choose, any other keeps
// the order of the term before.
CRKSortDefinition::EOrder SortTermSplit(CString& term, CRKSortDefinition::EOrder previous) {
  const int dash = term.ReverseFind(u'-');
  if (dash <= 0) return CRKSortDefinition::eAscending;
  const CString suffix = term.Mid(dash);
  term = term.Left(dash);
  if (suffix.CompareNoCase(u"-asc") == 0) return CRKSortDefinition::eAscending;
  if (suffix.CompareNoCase(u"-desc") == 0) return CRKSortDefinition::eDescending;
  return previous;
}

const SortTermKey* SortTermFind(const CString& term) {
  for (const SortTermKey& entry : kSortTermKeys)
    if (term.CompareNoCase(entry.term) == 0) return &entry;
  return nullptr;
}

}  // namespace

bool COrvidaWebServices::CreateSortDef(const std::vector<CString>& terms, CRKSortDefinition* definition) {
  if (!definition) return false;
  definition->Data() = CRKSortDefinition::SData();
  CRKSortDefinition::EOrder previous = CRKSortDefinition::eAscending;
  for (CString term : terms) {
    const CRKSortDefinition::EOrder order = SortTermSplit(term, previous);
    CRKSortDefinition::SSortKey key;
    key.Order = order;
    if (const SortTermKey* known = SortTermFind(term)) {
      key.Key = known->key;
    } else {
      VXMetabase::STag tag;
      if (!term.view().starts_with(u"tag") || !m_engine || !m_engine->Metabase().GetTag(term.Mid(3), tag, false))
        return false;
      key.Key = CRKSortDefinition::eKeyTagValue;
      key.Id = tag.oid;
    }
    definition->Data().keys.push_back(key);
    previous = order;
  }
  return true;
}

DWORD COrvidaWebServices::SortFileIds(std::vector<UINT>& ids, const CRKSortDefinition& definition, UINT containerId,
                                      int containerStore, bool descending) {
  // A writable catalogue may change between two requests, and a list this
  // short costs nothing to sort.
  if (!ReadOnly() || ids.size() < 2) {
    CRKSorter sorter(m_engine);
    return sorter.SortFiles(ids, definition, containerId, containerStore, descending);
  }
  FileIdList list = std::make_shared<const std::vector<UINT>>(std::move(ids));
  const DWORD result = SortFileList(list, definition, containerId, containerStore, descending);
  ids = *list;
  return result;
}

DWORD COrvidaWebServices::SortFileList(FileIdList& ids, const CRKSortDefinition& definition, UINT containerId,
                                       int containerStore, bool descending) {
  const bool cached = ReadOnly() && ids->size() >= 2;
  CRKWSSortCache::SKey key{definition.Data().keys, definition.Data().flags, descending, containerId, containerStore,
                           ids};
  if (cached)
    if (CRKWSSortCache::SortedIds sorted = m_sortCache.Find(key)) {
      ids = std::move(sorted);
      return kSortEngineOk;
    }
  std::vector<UINT> order = *ids;
  CRKSorter sorter(m_engine);
  const DWORD result = sorter.SortFiles(order, definition, containerId, containerStore, descending);
  // A failed sort may not fail the next time (an exception, a store that
  // could not be read): only orders that were made are kept.
  if (cached && result == kSortEngineOk) {
    // A list that owns nothing (a caller's vector lent for the request)
    // must not outlive it in the cache's key.
    if (key.ids.use_count() == 0) key.ids = std::make_shared<const std::vector<UINT>>(*ids);
    ids = m_sortCache.Add(std::move(key), std::move(order));
  } else {
    ids = std::make_shared<const std::vector<UINT>>(std::move(order));
  }
  return result;
}
