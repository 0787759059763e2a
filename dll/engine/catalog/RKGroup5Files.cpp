// The files of a category: hand assignment, aliases, and the file set
// computed from the assigned files, the formula and the sub-categories,
// with the category cache in front. A computation walks the tree without
// recursion and stops with 15014 at a category met twice on one path; a
// formula's category operands start walks of their own on the same path.
#include <vector>

#include "base/RKException.h"
#include "base/TZLLogfile.h"
#include "engine/core/RKEngine5.h"
#include "engine/catalog/RKCatalog.h"
#include "engine/catalog/RKFileSetDifference.h"
#include "engine/catalog/RKGroup5.h"
#include "engine/catalog/RKGroupCache.h"
#include "win32/ScopeExit.h"
#include "win32/Sync.h"

namespace {

constexpr UINT kGroupFilesBitGrowth = 32;
constexpr ULONGLONG kGroupFilesSlowMs = 2000;
constexpr int kGroupFilesSlowLevel = 50;

CTZLLogfile* GroupFilesLog(CRKCatalog& catalog) {
  return catalog.GetEngine() ? catalog.GetEngine()->Log() : nullptr;
}

// The category that holds an alias's files: the end of the alias chain. A
// chain longer than the catalogue has categories goes round a cycle.
DWORD GroupFilesFollowAlias(CRKCatalog& catalog, UINT alias, CRKGroup5& target) {
  const UINT limit = catalog.NumberOfGroups();
  UINT next = alias;
  for (UINT hops = 0; hops <= limit; ++hops) {
    const DWORD result = catalog.LookupGroup(next, target);
    if (result != CRKGroup5::eResultSuccess || !target.IsAlias()) return result;
    next = target.Alias();
  }
  return CRKGroup5::kResultCycle;
}

bool GroupFilesOwnOnly(const CRKGroup5& group) {
  return group.StackExpr().empty() && (group.Flags() & CRKGroup5::eFlagNoChildFiles) != 0;
}

}  // namespace

void CRKGroup5::MarkError(CRKCatalog& catalog, bool error) {
  // The catalogue first: when this is its own record, it sees the change and announces it.
  catalog.SetGroupError(m_oid, error);
  m_inError = error;
}

DWORD CRKGroup5::AddImage(CRKCatalog& catalog, UINT fileId) {
  if (m_oid == kRootId) return eResultSuccess;
  // The category itself is kept: a working copy and the stored record agree.
  if (m_data.Flags & eFlagExclusive)
    catalog.RemoveImageFromGroups(fileId, 0, m_oid);
  else if (m_data.Flags & eFlagExclusiveSiblings)
    catalog.RemoveImageFromGroups(fileId, m_data.Parent, m_oid);
  if (m_data.Files.Test(fileId)) return eResultAlreadyPresent;
  m_data.Files.Set(fileId, kGroupFilesBitGrowth);
  return eResultSuccess;
}

DWORD CRKGroup5::GetFiles(CRKCatalog& catalog, CBitVector& files) const {
  if (!IsAlias()) {
    files = m_data.Files;
    return eResultSuccess;
  }
  CRKGroup5 target;
  const DWORD result = GroupFilesFollowAlias(catalog, m_data.Alias, target);
  if (result == eResultSuccess) files = target.Files();
  return result;
}

DWORD CRKGroup5::SetFiles(CRKCatalog& catalog, const CBitVector& files) {
  if (!IsAlias()) {
    m_data.Files = files;
    return eResultSuccess;
  }
  // The target lives in the catalogue: it is changed and stored there.
  CRKGroup5 target;
  const DWORD result = GroupFilesFollowAlias(catalog, m_data.Alias, target);
  if (result != eResultSuccess) return result;
  target.Files() = files;
  return catalog.UpdateGroup(target);
}

bool CRKGroup5::HasFile(CRKCatalog& catalog, UINT fileId) const {
  if (!IsAlias()) return m_data.Files.Test(fileId);
  CRKGroup5 target;
  return GroupFilesFollowAlias(catalog, m_data.Alias, target) == eResultSuccess && target.Files().Test(fileId);
}

bool CRKGroup5::CacheMatches(CRKCatalog& catalog, UINT key) const {
  // Flag 0x10 changes nothing for a category with a formula or without sub-categories.
  if (!IsAlias() && (!m_data.StackExpr.empty() || m_data.Children.empty())) return true;
  // Calculate holds the catalogue lock: the stored record is read in place.
  const CRKGroup5* stored = catalog.GroupHeld(key);
  return stored && GroupFilesOwnOnly(*stored) == GroupFilesOwnOnly(*this);
}

DWORD CRKGroup5::CalculateHeld(CRKCatalog& catalog, CBitVector& files) {
  CBitVector visited;
  DWORD result = eResultStopped;
  try {
    result = Calc(catalog, visited, files);
  } catch (...) {
    MarkError(catalog, true);
  }
  // A failed computation gives no set at all, never a part of one.
  if (result != eResultSuccess) files.Reset();
  return result;
}

DWORD CRKGroup5::CacheFlags() const {
  return IsAlias() || !m_data.StackExpr.empty() ? DWORD(CRKGroupCache::SOidCacheItem::eFlagComputed) : 0;
}

DWORD CRKGroup5::Calculate(CRKCatalog& catalog, CBitVector& files, bool noCache) {
  if (m_inError) return kResultCycle;
  // One state of the catalogue from the first lookup to the store: a set
  // computed across a change would be cached after the change's invalidation.
  CSingleLock lock(&catalog.m_cs, TRUE);
  const UINT key = IsAlias() ? m_data.Alias : m_oid;
  const bool cached = !noCache && CacheMatches(catalog, key);
  if (cached && catalog.GroupCacheGetOids(key, files)) return eResultSuccess;
  const DWORD result = CalculateHeld(catalog, files);
  if (result == eResultSuccess && cached) {
    CRKGroupCache::SOidCacheItem item;
    item.Files = files;
    item.Flags = CacheFlags();
    catalog.GroupCacheSetOidItem(key, item);
  }
  return result;
}

UINT CRKGroup5::SharedCacheKey(CRKCatalog& catalog) const {
  const UINT key = IsAlias() ? m_data.Alias : m_oid;
  return CacheMatches(catalog, key) ? key : 0;
}

DWORD CRKGroup5::CalculateMissed(CRKCatalog& catalog, UINT key, std::shared_ptr<const CBitVector>& files) {
  CRKGroupCache::SOidCacheItem item;
  const DWORD result = CalculateHeld(catalog, item.Files);
  if (result != eResultSuccess) return result;
  item.Flags = CacheFlags();
  files = key ? catalog.GroupCacheSetOidItemShared(key, std::move(item)) : CRKCatalog::SharedFiles(std::move(item.Files));
  return result;
}

DWORD CRKGroup5::Calculate(CRKCatalog& catalog, std::shared_ptr<const CBitVector>& files) {
  files.reset();
  if (m_inError) return kResultCycle;
  // As above: one state of the catalogue from the lookup to the store.
  CSingleLock lock(&catalog.m_cs, TRUE);
  const UINT key = SharedCacheKey(catalog);
  if (key && (files = catalog.GroupCacheGetOidsShared(key))) return eResultSuccess;
  return CalculateMissed(catalog, key, files);
}

void CRKGroup5::CalculateShared(CRKCatalog& catalog, const std::vector<CRKGroup5*>& groups,
                                std::vector<std::shared_ptr<const CBitVector>>& sets) {
  sets.assign(groups.size(), nullptr);
  CSingleLock lock(&catalog.m_cs, TRUE);
  std::vector<UINT> keys(groups.size(), 0);
  for (size_t i = 0; i < groups.size(); ++i)
    if (groups[i] && !groups[i]->m_inError) keys[i] = groups[i]->SharedCacheKey(catalog);
  catalog.GroupCacheGetOidsShared(keys, sets);
  for (size_t i = 0; i < groups.size(); ++i)
    if (!sets[i] && groups[i] && !groups[i]->m_inError) groups[i]->CalculateMissed(catalog, keys[i], sets[i]);
}

const CBitVector* CRKGroup5::OwnFilesAlone() const {
  return (m_data.Flags & eFlagNoChildFiles) != 0 ? OwnFilesWithoutChildren() : nullptr;
}

const CBitVector* CRKGroup5::OwnFilesWithoutChildren() const {
  if (m_inError || IsAlias() || m_oid == kRootId || !m_data.StackExpr.empty()) return nullptr;
  return &m_data.Files;
}

DWORD CRKGroup5::Calculate(CRKCatalog& catalog, std::vector<UINT>& files, bool noCache) {
  CBitVector set;
  const DWORD result = Calculate(catalog, set, noCache);
  files.clear();
  if (result == eResultSuccess) set.Convert(files);
  return result;
}

DWORD CRKGroup5::Calc(CRKCatalog& catalog, CBitVector& visited, CBitVector& files) {
  if (m_inError) MarkError(catalog, false);
  const ULONGLONG start = GetTickCount64();
  const DWORD result = InnerCalculate_(catalog, visited, files);
  CTZLLogfile* log = GroupFilesLog(catalog);
  if (log && log->GetLogLevel() >= kGroupFilesSlowLevel && GetTickCount64() - start > kGroupFilesSlowMs)
    log->AddFormat(u"##SLOWCAT '%s'", kGroupFilesSlowLevel, __LINE__, RK_SOURCE_FILE, m_data.Name);
  return result;
}

DWORD CRKGroup5::InnerCalculate_(CRKCatalog& catalog, CBitVector& visited, CBitVector& files) {
  files.Reset();
  if (m_inError) return kResultCycle;
  // The outer category decides for the whole walk.
  const bool ownOnly = GroupFilesOwnOnly(*this);
  struct Frame {
    CRKGroup5 group;
    size_t next;
  };
  std::vector<Frame> path;
  auto leave = plat::MakeScopeExit([&] {
    for (const Frame& frame : path) visited.Clear(frame.group.Oid());
  });
  auto enter = [&](const CRKGroup5& category) -> DWORD {
    const CRKGroup5* holder = &category;
    CRKGroup5 target;
    if (category.IsAlias()) {
      const DWORD followed = GroupFilesFollowAlias(catalog, category.Alias(), target);
      if (followed != eResultSuccess) return followed;
      holder = &target;
    }
    if (holder->Oid() == kRootId) {
      CBitVector all;
      const DWORD listed = catalog.GetFiles(all);
      files |= all;
      return listed;
    }
    if (visited.Test(holder->Oid())) {
      MarkError(catalog, true);
      return kResultCycle;
    }
    files |= holder->Files();
    if (ownOnly) return eResultSuccess;
    visited.Set(holder->Oid(), kGroupFilesBitGrowth);
    path.push_back({*holder, 0});
    if (path.back().group.StackExpr().empty()) return eResultSuccess;
    CBitVector formula;
    const DWORD evaluated = path.back().group.Evaluate(catalog, visited, formula);
    if (evaluated != eResultSuccess) {
      MarkError(catalog, true);
      return evaluated;
    }
    files |= formula;
    return eResultSuccess;
  };
  DWORD result = enter(*this);
  while (result == eResultSuccess && !path.empty()) {
    Frame& top = path.back();
    if (top.next == top.group.Children().size()) {
      visited.Clear(top.group.Oid());
      path.pop_back();
      continue;
    }
    const UINT child = top.group.Children()[top.next++];
    CRKGroup5 record;
    result = catalog.LookupGroup(child, record);
    if (result == eResultSuccess) result = enter(record);
  }
  return result;
}

DWORD CRKGroup5::Fill(CRKCatalog& catalog, const SStackEntry& entry, CBitVector& files,
                      const CBitVector* filterGroups) {
  CBitVector visited;
  return FillVisited(catalog, entry, visited, filterGroups, files);
}

DWORD CRKGroup5::FillVisited(CRKCatalog& catalog, const SStackEntry& entry, CBitVector& visited,
                             const CBitVector* filterGroups, CBitVector& files) {
  files.Reset();
  if (entry.Type == kStackComputed) {
    files = entry.FileSet;
    return eResultSuccess;
  }
  switch (entry.Type) {
    case eExprGroup:
      break;
    case eExprFolder: {
      // Sized once from the id list: a folder's ids lie far apart.
      CSingleLock lock(&catalog.m_cs, TRUE);
      const CRKFolder5* folder = catalog.GetFolder(entry.Id);
      if (!folder) return eResultNotFound;
      files = folder->Files();
      return eResultSuccess;
    }
    case eExprFolderRecursive:
      return GetFolderFilesRecursive(catalog, entry.Id, files);
    case CRKGroupParser::eTokenGroupPattern:
      return catalog.RegExGroup(entry.Arg, files, m_oid, static_cast<DWORD>(entry.Flags), false, visited);
    case CRKGroupParser::eTokenFolderRegExp:
    case CRKGroupParser::eTokenFolderRegExpRecursive:
      return catalog.RegExFolder(entry.Arg, files, entry.Type == CRKGroupParser::eTokenFolderRegExpRecursive);
    case CRKGroupParser::eTokenFileRegExp:
      return catalog.RegExFile(entry.Arg, files);
    case CRKGroupParser::eTokenUncategorized:
      return catalog.GetUncategorizedFiles(files);
    case CRKGroupParser::eTokenUnassigned:
      return catalog.GetUnassignedFiles(files);
    case eExprRating:
    case eExprLabel:
    case eExprCollection:
      return FillCollectionOperand(catalog, entry, files);
    default:
      return eResultSuccess;
  }
  CRKGroup5 named;
  DWORD result = catalog.LookupGroup(entry.Id, named);
  if (result != eResultSuccess) return result;
  if (entry.Flags & eOperandNoRecurse) return named.GetFiles(catalog, files);
  if (!(entry.Flags & eOperandDistinct)) return named.Calc(catalog, visited, files);
  // The files come from the end of an alias chain: that category is no other one.
  CRKGroup5 holder;
  result = named.IsAlias() ? GroupFilesFollowAlias(catalog, named.Alias(), holder) : catalog.LookupGroup(named.Oid(), holder);
  if (result != eResultSuccess) return result;
  files = holder.Files();
  catalog.SetIgnoreGroupError(true);
  auto heed = plat::MakeScopeExit([&] { catalog.SetIgnoreGroupError(false); });
  std::vector<UINT> order;
  catalog.GetGroups(order);
  for (UINT other : order) {
    if (files.IsEmpty()) break;
    if (other == named.Oid() || other == holder.Oid() || (filterGroups && !filterGroups->Test(other))) continue;
    // Each category's own assignments: an alias holds none, its target counts for itself.
    CRKGroup5 record;
    if (catalog.LookupGroup(other, record) == eResultSuccess) rk::SubtractFiles(files, record.Files());
  }
  return eResultSuccess;
}

DWORD CRKGroup5::GetFolderFilesRecursive(CRKCatalog& catalog, UINT folderId, CBitVector& files) const {
  // Depth first in child order without recursion; a folder met again (a
  // damaged tree) is not walked twice. The ids are gathered, then set at once.
  CSingleLock lock(&catalog.m_cs, TRUE);
  files.Reset();
  std::vector<UINT> ids;
  std::vector<UINT> pending{folderId};
  CBitVector walked;
  while (!pending.empty()) {
    const UINT id = pending.back();
    pending.pop_back();
    if (walked.Test(id)) continue;
    walked.Set(id, kGroupFilesBitGrowth);
    const CRKFolder5* folder = catalog.GetFolder(id);
    if (!folder) return eResultNotFound;
    ids.insert(ids.end(), folder->Files().begin(), folder->Files().end());
    pending.insert(pending.end(), folder->Children().rbegin(), folder->Children().rend());
  }
  files = ids;
  return eResultSuccess;
}
