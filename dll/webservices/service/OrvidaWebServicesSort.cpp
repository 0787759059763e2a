// Sort terms of file-list requests turned into an engine sort definition,
// and file lists sorted by one (kept for reuse while read-only).
// The rest of the object is in OrvidaWebServices.cpp.
#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <memory>
#include <utility>
#include <vector>

#include "engine/catalog/RKCatFile5.h"
#include "engine/catalog/RKCollectionManager.h"
#include "engine/core/RKEngine5.h"
#include "engine/metabase/VXMetabase.h"
#include "engine/query/RKSortDefinition.h"
#include "engine/query/RKSorter.h"
#include "webservices/caches/RKWSRelationCache.h"
#include "webservices/service/OrvidaWebServices.h"
#include "win32/Memory.h"
#include "win32/Sync.h"

namespace {

constexpr DWORD kSortEngineOk = 10001;
// The files at each end of an order sorted ahead whose page values and
// relation states are read at the start: the first pages a client shows,
// ascending or descending, at the page sizes clients ask for.
constexpr size_t kSortWarmPageFiles = 1000;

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
  CRKSorter sorter(m_engine);
  if (!ReadOnly() || ids->size() < 2) {
    std::vector<UINT> order = *ids;
    const DWORD result = sorter.SortFiles(order, definition, containerId, containerStore, descending);
    ids = std::make_shared<const std::vector<UINT>>(std::move(order));
    return result;
  }
  const CRKWSSortCache::SKey key{definition.Data().keys, definition.Data().flags, descending, containerId,
                                 containerStore,         ids};
  // A sort of the same list that another request (or the start) has begun
  // is waited for: at a start every worker would sort the whole catalogue.
  DWORD result = kSortEngineOk;
  bool sortedHere = false;
  std::vector<UINT> unkept;
  CRKWSSortCache::SortedIds order = m_sortCache.Obtain(key, [&](std::vector<UINT>& list) {
    sortedHere = true;
    result = sorter.SortFiles(list, definition, containerId, containerStore, descending);
    // A failed sort may not fail the next time (an exception, a store that
    // could not be read): only orders that were made are kept.
    if (result == kSortEngineOk) return true;
    unkept = std::move(list);
    return false;
  });
  if (order) {
    ids = std::move(order);
    return result;
  }
  if (!sortedHere) {
    // The sort waited for failed: this request tries on its own.
    unkept = *ids;
    result = sorter.SortFiles(unkept, definition, containerId, containerStore, descending);
  }
  ids = std::make_shared<const std::vector<UINT>>(std::move(unkept));
  return result;
}

void COrvidaWebServices::StartSortWarming() {
  m_sortWarmDone.store(true, std::memory_order_release);
  if (!ReadOnly() || !m_engine) return;
  const FileIdList all = AllFileList();
  if (all->size() < 2) return;
  std::vector<CRKSortDefinition> definitions;
  CRKSortDefinition definition;
  if (m_engine->GetDefaultSortDefinition(definition)) definitions.push_back(definition);
  for (const SortTermKey& entry : kSortTermKeys)
    if (CreateSortDef({CString(entry.term)}, &definition)) definitions.push_back(definition);
  if (definitions.empty()) return;
  m_sortWarmDone.store(false, std::memory_order_release);
  std::vector<UINT> ends;
  const auto sortAhead = [this, all, &ends](const CRKSortDefinition& each) {
    FileIdList list = all;
    SortFileList(list, each, 0, 0, false);
    const size_t head = std::min(kSortWarmPageFiles, list->size());
    ends.insert(ends.end(), list->begin(), list->begin() + static_cast<std::ptrdiff_t>(head));
    ends.insert(ends.end(), list->end() - static_cast<std::ptrdiff_t>(head), list->end());
  };
  // Every order is there before the first request: the start waits for
  // them (4 s of a million files). Sorted behind requests, at any priority,
  // they held the sorter's name keys for a whole catalogue's ranking while a
  // request's own sort of a few files waited for them (a first query over a
  // million files waited up to 370 ms). One after the other on this thread:
  // side by side, the sorting threads' heaps kept 120 MB of a million files
  // that trimming did not give back.
  for (const CRKSortDefinition& each : definitions) sortAhead(each);
  WarmFirstPages(std::move(ends));
  // The sorts' keys of every file were freed into this thread's heap, which
  // keeps them from the system until trimmed: 190 MB of a million files.
  _heapmin();
  m_sortWarmDone.store(true, std::memory_order_release);
}


void COrvidaWebServices::WarmFirstPages(std::vector<UINT> files) {
  // What a page reads on a file's first sight (its position, rating and
  // label, its stack and version state, whether its folder is online, its
  // format's plug-in) is read here for the first pages: a first request after a start read it
  // from SQLite and the disk while a later one found it kept, and took two
  // to four times as long.
  std::sort(files.begin(), files.end());
  files.erase(std::unique(files.begin(), files.end()), files.end());
  auto* relations = static_cast<CRKWSRelationCache*>(m_caches[eCacheRelation].get());
  std::map<UINT, VXMetabase::CTagValues::SGPSCoords> coords;
  std::map<UINT, double> ratings;
  std::map<UINT, CString> labels;
  std::vector<std::shared_ptr<const SRKWSRelationData>> states;
  std::vector<CRKCatFile5> records;
  std::map<UINT, UINT> folders;  // a file of each folder of the pages
  std::vector<UINT> chunk;
  for (size_t at = 0; at < files.size(); at += kSortWarmPageFiles) {
    const auto from = files.begin() + static_cast<std::ptrdiff_t>(at);
    chunk.assign(from, from + static_cast<std::ptrdiff_t>(std::min(kSortWarmPageFiles, files.size() - at)));
    m_engine->Metabase().GetPageValues(chunk, &coords, &ratings, &labels);
    if (relations) relations->GetData(chunk, states);
    if (m_engine->GetFileRecords(chunk, records) != kSortEngineOk) continue;
    for (const CRKCatFile5& record : records) folders.emplace(record.Properties().FolderId, record.Oid());
  }
  // Whether each of their folders is online, which the engine keeps a while:
  // asked through one file of each, so no other file is looked at on disk.
  std::vector<UINT> asked;
  asked.reserve(folders.size());
  for (const auto& [folder, file] : folders) asked.push_back(file);
  std::vector<CRKEngine5::SFilePlace> places;
  std::set<std::u16string> extensions;
  for (size_t at = 0; at < asked.size(); at += kSortWarmPageFiles) {
    const auto from = asked.begin() + static_cast<std::ptrdiff_t>(at);
    chunk.assign(from, from + static_cast<std::ptrdiff_t>(std::min(kSortWarmPageFiles, asked.size() - at)));
    m_engine->GetFilePlaces(chunk, places, true, true);
    // The plug-ins' format of each extension, which their manager looks up
    // on first asking.
    for (const CRKEngine5::SFilePlace& place : places) {
      if (place.located != kSortEngineOk || !extensions.insert(place.location.ExtPart()).second) continue;
      CString formatClass, tag;
      m_engine->GetPlugInFormatOf(place.location, formatClass, tag);
    }
  }
  // The collections' protected files and a record's local date, read as a
  // page of default fields reads them.
  std::vector<UINT> members;
  if (!files.empty()) {
    chunk.assign(files.begin(), files.begin() + static_cast<std::ptrdiff_t>(std::min(kSortWarmPageFiles, files.size())));
    m_engine->CollectionManager().FilesInCollection(CRKCollectionManager::eTypeProtected, chunk, members, false);
  }
  if (!records.empty()) records.front().GetEffectiveDate();
}
