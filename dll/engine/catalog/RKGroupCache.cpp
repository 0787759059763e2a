/*
 * Keeps three results that are costly to derive: the file set of a category, the colours of a
 * file, and the categories behind a keyword path. Each has its own lock and its own stale flag.
 * Invalidating mostly just sets the flag; the old entries are thrown away by the next store, or
 * for keywords by the next fill. File sets are held through shared pointers, so a reader can go on
 * using one after the cache has dropped or replaced it. Code that needs the catalogue must ask it
 * before taking the file set lock.
 */
#include "engine/catalog/RKGroupCache.h"

#include "base/RKException.h"
#include "base/TZLLogfile.h"
#include "engine/core/RKEngine5.h"
#include "engine/catalog/RKCatalog.h"
#include "engine/catalog/VXDataGrouperManager.h"
#include "engine/metabase/VXMetabase.h"

CRKGroupCache::CRKGroupCache(CRKEngine5* engine) : m_engine(engine) {}

CRKGroupCache::~CRKGroupCache() = default;

// ---- file sets

const std::shared_ptr<const CRKGroupCache::SOidCacheItem>* CRKGroupCache::FindOidItem(UINT groupId) {
  // After a full invalidation the map still holds the old sets, so it must not be searched until a
  // store has emptied it. The caller holds m_cs, and the returned pointer leads into the map, so
  // it is good only while that lock is held.
  if (!m_invalidated) {
    auto found = m_oids.find(groupId);
    if (found != m_oids.end()) {
      ++m_oidHits;
      return &found->second;
    }
  }
  ++m_oidMisses;
  return nullptr;
}

bool CRKGroupCache::GetOidItem(UINT groupId, SOidCacheItem& item) {
  CSingleLock lock(&m_cs, TRUE);
  const auto* found = FindOidItem(groupId);
  if (found) item = **found;
  return found != nullptr;
}

bool CRKGroupCache::GetOids(UINT groupId, std::vector<UINT>& files) {
  CSingleLock lock(&m_cs, TRUE);
  const auto* found = FindOidItem(groupId);
  if (found) (*found)->Files.Convert(files);
  return found != nullptr;
}

// On a miss the output is left as it was, so callers must look at the return value.
bool CRKGroupCache::GetOids(UINT groupId, CBitVector& files) {
  CSingleLock lock(&m_cs, TRUE);
  const auto* found = FindOidItem(groupId);
  if (found) files = (*found)->Files;
  return found != nullptr;
}

std::shared_ptr<const CBitVector> CRKGroupCache::GetOidsShared(UINT groupId) {
  CSingleLock lock(&m_cs, TRUE);
  const auto* found = FindOidItem(groupId);
  if (!found) return nullptr;
  // The pointer leads to the set inside the item but shares ownership of the whole item. This
  // avoids copying the set and keeps it alive after the cache lets go of it.
  return std::shared_ptr<const CBitVector>(*found, &(*found)->Files);
}

void CRKGroupCache::GetOidsShared(const std::vector<UINT>& groupIds,
                                  std::vector<std::shared_ptr<const CBitVector>>& sets) {
  // The result always has one place per id. Id 0 stands for a category that must not be served
  // from the cache: its place stays null and counts as neither hit nor miss.
  sets.assign(groupIds.size(), nullptr);
  CSingleLock lock(&m_cs, TRUE);
  for (size_t i = 0; i < groupIds.size(); ++i)
    if (groupIds[i] != 0)
      if (const auto* found = FindOidItem(groupIds[i])) sets[i] = std::shared_ptr<const CBitVector>(*found, &(*found)->Files);
}

std::shared_ptr<const CRKGroupCache::SOidCacheItem> CRKGroupCache::StoreOidItemHeld(
    UINT groupId, std::shared_ptr<SOidCacheItem> item) {
  // The emptying put off by a full invalidation happens here, before the new entry goes in;
  // otherwise clearing the flag would bring the old sets back to life.
  if (m_invalidated) {
    m_oids.clear();
    m_formulaGroups.clear();
    m_invalidated = false;
  }
  // The flag is read before the item is moved into the map, since the pointer is empty afterwards.
  const bool computed = (item->Flags & SOidCacheItem::eFlagComputed) != 0;
  auto [entry, inserted] = m_oids.insert_or_assign(groupId, std::move(item));
  if (inserted && computed) m_formulaGroups.insert(groupId);
  return entry->second;
}

// The member count is cached before the store: readers on other threads
// count a shared set, and a first Count would write its cache under none of
// their locks.
void CRKGroupCache::SetOidItem(UINT groupId, const SOidCacheItem& item) {
  // The copy is made before the lock is taken, so other threads wait only for the change to the
  // map.
  auto stored = std::make_shared<SOidCacheItem>(item);
  stored->Files.Count();
  CSingleLock lock(&m_cs, TRUE);
  StoreOidItemHeld(groupId, std::move(stored));
}

std::shared_ptr<const CBitVector> CRKGroupCache::SetOidItemShared(UINT groupId, SOidCacheItem&& item) {
  auto stored = std::make_shared<SOidCacheItem>(std::move(item));
  stored->Files.Count();
  CSingleLock lock(&m_cs, TRUE);
  const std::shared_ptr<const SOidCacheItem> held = StoreOidItemHeld(groupId, std::move(stored));
  return std::shared_ptr<const CBitVector>(held, &held->Files);
}

// Works in three ways. With formulas set, the id is ignored and all known formula categories go,
// along with their ancestors. Otherwise id 0 makes the whole cache stale, and any other id drops
// that one entry. If formula category 12 lies under 7 and 7 under 3, the drop set is 12, 7, 3 and
// the root.
void CRKGroupCache::Invalidate(UINT groupId, bool formulas) {
  std::set<UINT> formulaGroups;
  if (formulas) {
    // The ids are copied and the lock released at the end of this block, because the calls to the
    // engine below must not run under it.
    CSingleLock lock(&m_cs, TRUE);
    formulaGroups = m_formulaGroups;
  }
  // The ancestors come from the catalogue, whose lock goes before the cache's.
  std::set<UINT> drop = formulaGroups;
  if (m_engine)
    for (UINT id : formulaGroups) {
      CBitVector parents;
      m_engine->GetGroupParentsRecursive(id, parents);
      for (UINT parent = parents.NextSet(0); parent != CBitVector::npos; parent = parents.NextSet(parent + 1))
        drop.insert(parent);
    }
  CSingleLock lock(&m_cs, TRUE);
  if (formulas) {
    if (!formulaGroups.empty()) {
      drop.insert(CRKGroup5::kRootId);
      for (UINT id : drop) {
        m_formulaGroups.erase(id);
        m_oids.erase(id);
      }
      if (m_engine) m_engine->EQAdd(kEventGroup, kEventCacheChanged, 1, 0, nullptr, nullptr, 0);
    }
  } else if (groupId == 0) {
    // Only the first full invalidation is announced; repeats before the next store change nothing
    // for listeners.
    if (!m_invalidated && m_engine) m_engine->EQAdd(kEventGroup, kEventCacheChanged, 1, 0, nullptr, nullptr, 0);
    ++m_oidInvalidates;
    m_invalidated = true;
  } else if (m_oids.erase(groupId) != 0) {
    m_formulaGroups.erase(groupId);
    if (m_engine) m_engine->EQAdd(kEventGroup, kEventCacheChanged, 1, 0, nullptr, nullptr, 0);
  }
  // Colours become stale on every call, even when no file set was dropped.
  ++m_colorInvalidates;
  m_colorsStale = true;
}

bool CRKGroupCache::IsInvalidated() {
  CSingleLock lock(&m_cs, TRUE);
  return m_invalidated;
}

std::set<UINT> CRKGroupCache::FormulaGroupsForTesting() {
  CSingleLock lock(&m_cs, TRUE);
  return m_formulaGroups;
}

// ---- colours

bool CRKGroupCache::GetFileColors(UINT fileId, std::vector<CRKEngineColors::SColorData>& colors) {
  // The flag is tested before the map is searched, because stale entries stay in it until the next
  // store.
  if (m_colorsStale) {
    ++m_colorMisses;
    return false;
  }
  CSingleLock lock(&m_csColor, TRUE);
  auto found = m_colors.find(fileId);
  if (found == m_colors.end()) {
    ++m_colorMisses;
    return false;
  }
  colors = found->second;
  ++m_colorHits;
  return true;
}

// The first store after an invalidation empties the map, so old and new colours never stand side
// by side.
bool CRKGroupCache::SetFileColorItem(UINT fileId, const SFileColorCacheItem& item) {
  CSingleLock lock(&m_csColor, TRUE);
  // Taking the flag back under the colour lock: an invalidation after this
  // store stales the map again.
  if (m_colorsStale.exchange(false)) m_colors.clear();
  m_colors.insert_or_assign(fileId, item.Colors);
  return true;
}

void CRKGroupCache::InvalidateFileColorCache() {
  ++m_colorInvalidates;
  m_colorsStale = true;
}

// ---- keyword index

bool CRKGroupCache::NeedsKWFill() {
  CSingleLock lock(&m_csKeywords, TRUE);
  return m_needsFill;
}

void CRKGroupCache::InvalidateKWCache(bool refill) {
  CTZLogfileMethodTracker tracker(m_engine ? m_engine->Log() : nullptr, 50, u"CRKGroupCache::InvalidateKWCache",
                                  __LINE__, RK_SOURCE_FILE);
  // The lock spans both steps, so no reader can come between the invalidation and the refill.
  CSingleLock lock(&m_csKeywords, TRUE);
  m_needsFill = true;
  if (refill) FillKWCacheHeld();
}

void CRKGroupCache::FillKWCache() {
  CSingleLock lock(&m_csKeywords, TRUE);
  FillKWCacheHeld();
}

void CRKGroupCache::FillKWCacheHeld() {
  CTZLogfileMethodTracker tracker(m_engine ? m_engine->Log() : nullptr, 10, u"CRKGroupCache::FillKWCache", __LINE__,
                                  RK_SOURCE_FILE);
  // Cleared before the early returns below, so having no engine or no keywords root also counts as
  // filled. Lookups then find nothing and do not retry until the next invalidation.
  m_needsFill = false;
  m_keywords.clear();
  // Keyword paths ignore case unless the data-driven definition of the
  // keywords root says otherwise; without a category manager there is none.
  m_caseInsensitive = true;
  if (!m_engine) return;
  const UINT root = m_engine->Catalog().GetTagGroup();
  if (root == 0) return;
  // Read without the manager's lock: the catalogue lock is held here, and
  // the manager takes the catalogue lock while it holds its own.
  if (const VXDataGrouperManager* manager = m_engine->DataGrouperManager())
    m_caseInsensitive = manager->KeywordCaseInsensitive(root);
  std::vector<UINT> keywords;
  m_engine->GetGroupChildrenRecursive(root, keywords);
  const CString separator = m_engine->Metabase().PathSepChar();
  for (UINT id : keywords) AddKeywordGroup(id, separator);
}

// With "|" as separator, "Root|Places|Rome" is stored as "PLACES|ROME" and counts as nested, while
// "Root|Places" becomes "PLACES" at top level. A category whose name cannot be read, or whose path
// has no separator, is left out.
void CRKGroupCache::AddKeywordGroup(UINT groupId, const CString& separator) {
  CString path;
  if (m_engine->GetFullGroupName(groupId, path, separator.GetString(), false) != CRKGroup5::eResultSuccess) return;
  // The keywords root's own name is no part of a keyword.
  const int first = path.Find(separator.GetString());
  if (first < 0) return;
  path = path.Mid(first + separator.GetLength());
  if (m_caseInsensitive) path.MakeUpper();
  const UINT kind = path.Find(separator.GetString()) >= 0 ? eKeywordNested : eKeywordTopLevel;
  // One path can hold several ids: when case is ignored, "Rome" and "ROME" under the same parent
  // share an entry.
  m_keywords[path].emplace_back(kind, groupId);
}

bool CRKGroupCache::GetKeywordGroups(const CString& keyword, std::vector<UINT>& groups, bool knownKindsOnly) {
  groups.clear();
  CSingleLock lock(&m_csKeywords, TRUE);
  if (m_needsFill) FillKWCacheHeld();
  // The key is built after a possible fill, because the fill decides whether case matters.
  CString key = keyword;
  if (m_caseInsensitive) key.MakeUpper();
  auto found = m_keywords.find(key);
  if (found == m_keywords.end()) return false;
  for (const auto& [kind, id] : found->second)
    if ((kind & (eKeywordNested | eKeywordTopLevel)) != 0 || !knownKindsOnly) groups.push_back(id);
  return !groups.empty();
}

// Looks the path up exactly as stored: no fill is started and the case is not adjusted.
std::vector<std::pair<UINT, UINT>> CRKGroupCache::KeywordEntriesForTesting(const CString& path) {
  CSingleLock lock(&m_csKeywords, TRUE);
  auto found = m_keywords.find(path);
  return found == m_keywords.end() ? std::vector<std::pair<UINT, UINT>>() : found->second;
}
