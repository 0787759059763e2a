// Categories and files in the catalogue: the file sets of categories, the
// categories of files, hand assignment, the unassigned and uncategorized
// sets, the searches of categories by regular expression, and the
// category cache under the catalogue lock.
#include <memory>
#include <vector>

#include "base/RKException.h"
#include "base/TZLLogfile.h"
#include "base/VXRegExp.h"
#include "base/VXStringHelper.h"
#include "engine/core/RKEngine5.h"
#include "engine/core/RKResultGuard.h"
#include "engine/catalog/RKCatalog.h"
#include "engine/catalog/RKCatalogChange.h"
#include "engine/catalog/RKFileSetDifference.h"
#include "engine/catalog/RKGroupCache.h"
#include "win32/ScopeExit.h"

namespace {

constexpr UINT kGroupFilesCatalogBitGrowth = 32;
// Flags that keep a category's hand assignments out of the assigned files:
// data-driven, builder, keywords root, automatic and keyword categories.
constexpr DWORD kGroupFilesNotAssigning = CRKGroup5::eFlagDDRoot | CRKGroup5::eFlagDDChild | CRKCatalog::eFlagBuilder |
                                          CRKGroup5::eFlagKeywordRoot | CRKGroup5::eFlagDDAuto |
                                          CRKGroup5::eFlagKeywordChild;
// The two operand types are compared with SExpr::Type in GroupFilesUsesFreeSets, so they have to
// stay equal to the values that formulas carry for these operands. If they drift apart, a formula
// on the free sets is no longer left out beforehand.
constexpr int kGroupFilesUncategorizedOperand = 0x10000;
constexpr int kGroupFilesUnassignedOperand = 0x20000;
// Full names are matched with the default level separator.
constexpr const char16_t* kGroupFilesNameSeparator = u"|";

// Each caller turns false into eResultBadPattern and leaves without matching, so an expression
// that failed here is not used afterwards.
bool GroupFilesCompile(VXRegExp& expression, const CString& pattern) {
  return expression.SetPattern(pattern.GetString(), false) == VXRegExp::RePatternSet;
}

// A formula that takes in the unassigned or uncategorized files would
// compute itself while those sets are being gathered.
bool GroupFilesUsesFreeSets(const CRKGroup5& group) {
  // Just the category's own formula is looked at. A free set reached through a sub-category or
  // another category's formula passes this test and is met by m_uncategorizedGuard in
  // FilesOutsideGroups, which answers eResultCycle.
  for (const CRKGroup5::SExpr& e : group.StackExpr())
    if (e.Type == kGroupFilesUncategorizedOperand || e.Type == kGroupFilesUnassignedOperand) return true;
  return false;
}

// Splits at the separator; a backslash protects the character after it.
std::vector<CString> GroupFilesSplit(const CString& text, TCHAR separator) {
  std::vector<CString> parts;
  VXStringHelper::Tokenize(text, parts, separator, u'\\', false, true);
  return parts;
}

}  // namespace

// ---- helpers

DWORD CRKCatalog::StoreAssignedGroup(UINT oid) {
  // Logs a failure but undoes nothing: the record in memory keeps the change that could not be
  // written. Callers therefore look at the result and put the file set back themselves.
  const DWORD stored = StoreGroup(oid);
  if (stored != eResultSuccess && Log()) {
    Log()->AddError(stored, __LINE__, RK_SOURCE_FILE);
    Log()->AddWarning(u"Cannot update group!", 1, __LINE__, RK_SOURCE_FILE);
  }
  return stored;
}

// Computes the category as if its flags were different, without touching the stored record.
// clearFlags is applied last and wins over setFlags. With flags 0x01 and setFlags 0x10 the wanted
// value is 0x11; if 0x10 does not count for this record, both sides compare as 0x01 and the record
// computes in place, which saves a copy of it.
DWORD CRKCatalog::GroupCopyFiles(CRKGroup5& group, DWORD setFlags, DWORD clearFlags, CBitVector& files) {
  const DWORD flags = (group.Flags() | setFlags) & ~clearFlags;
  // Flag 0x10 counts only without a formula, for a category with
  // sub-categories or an alias: otherwise the record computes the same set.
  const bool flagCounts = group.StackExpr().empty() && (!group.Children().empty() || group.IsAlias());
  if (flags == group.Flags() || (!flagCounts && (flags & ~CRKGroup5::eFlagNoChildFiles) ==
                                                    (group.Flags() & ~CRKGroup5::eFlagNoChildFiles)))
    return group.Calculate(*this, files, false);
  CRKGroup5 copy(group);
  // The error state is set on the copy by hand, so that a category in error is computed as one in
  // error here too.
  copy.SetInError(group.InError());
  copy.Flags() = flags;
  return copy.Calculate(*this, files, false);
}

// Lists the ids a removal works on; the caller must hold m_cs, since m_groups is walked without a
// lock here. Id 0 and the root id both mean every record held, the root's own included if there is
// one, so a caller that must spare the root has to skip it. For another id the category itself
// comes first, then what lies below it.
DWORD CRKCatalog::GroupScope(UINT groupId, std::vector<UINT>& scope) {
  scope.clear();
  if (groupId == 0 || groupId == CRKGroup5::kRootId) {
    for (const auto& entry : m_groups) scope.push_back(entry.first);
    return eResultSuccess;
  }
  if (!GroupHeld(groupId)) return eResultNotFound;
  scope.push_back(groupId);
  return GetGroupChildrenRecursive(groupId, scope);
}

// ---- file sets

DWORD CRKCatalog::GetGroupFiles(UINT oid, CBitVector& files) {
  // The lock covers the whole computation, not just the lookup: GroupHeld gives a pointer to the
  // catalogue's own record, which has to stay in place until Calculate is done.
  CSingleLock lock(&m_cs, TRUE);
  files.Reset();
  return rk::GuardedResult(Log(), __LINE__, [&]() -> DWORD {
    CRKGroup5* group = GroupHeld(oid);
    if (!group) return eResultNotFound;
    return group->Calculate(*this, files, true);
  });
}

// Goes through the bit vector, so a file that several sub-categories hold appears once. On failure
// the list is empty, even if the computation had already put something into the set.
DWORD CRKCatalog::GetGroupFiles(UINT oid, std::vector<UINT>& files) {
  CBitVector set;
  const DWORD result = GetGroupFiles(oid, set);
  files.clear();
  if (result == eResultSuccess) set.Convert(files);
  return result;
}

// sets runs parallel to oids: the answer for oids[i] is at sets[i], and a position without an
// answer stays null. Id 0 is taken as the root. An id that is not held still goes into the pointer
// list, as null, because leaving it out would shift the answers after it.
DWORD CRKCatalog::GetGroupFilesShared(const std::vector<UINT>& oids,
                                      std::vector<std::shared_ptr<const CBitVector>>& sets) {
  CSingleLock lock(&m_cs, TRUE);
  sets.assign(oids.size(), nullptr);
  return rk::GuardedResult(Log(), __LINE__, [&]() -> DWORD {
    // The stored records compute in place: no copy of them is made.
    std::vector<CRKGroup5*> groups;
    groups.reserve(oids.size());
    for (UINT oid : oids) groups.push_back(GroupHeld(oid == 0 ? CRKGroup5::kRootId : oid));
    CRKGroup5::CalculateShared(*this, groups, sets);
    return eResultSuccess;
  });
}

DWORD CRKCatalog::GetFileGroups(UINT fileId, std::vector<UINT>& groups, bool evaluate, bool dataDriven) {
  return GetFileGroups(std::vector<UINT>{fileId}, groups, evaluate, dataDriven);
}

// Finds the categories that hold at least one of the files: for files 4 and 9, a category with
// just 9 is in the answer. Without evaluate the hand assignments are compared and no formula is
// computed; with it each category's set is computed, which costs far more. A single id is tested
// as one bit instead of intersecting two vectors.
DWORD CRKCatalog::GetFileGroups(const std::vector<UINT>& fileIds, std::vector<UINT>& groups, bool evaluate,
                                bool dataDriven) {
  CSingleLock lock(&m_cs, TRUE);
  groups.clear();
  const CBitVector wanted(fileIds);
  auto holds = [&](const CBitVector& set) {
    return fileIds.size() == 1 ? set.Test(fileIds.front()) : set.Intersects(wanted);
  };
  return rk::GuardedResult(Log(), __LINE__, [&]() -> DWORD {
    if (!evaluate) {
      CBitVector assigned;
      for (auto& [id, group] : m_groups) {
        if (!dataDriven && group.IsDD()) continue;
        // A category's own assignment is read in place; an alias's comes from its target.
        if (!group.IsAlias() ? holds(group.Files())
                             : group.GetFiles(*this, assigned) == eResultSuccess && holds(assigned))
          groups.push_back(id);
      }
      return eResultSuccess;
    }
    // Every category of the tree below the top level; the answer is ascending.
    std::vector<UINT> order;
    const DWORD listed = GetGroups(order);
    if (listed != eResultSuccess) return listed;
    // Matches are noted as bits first because the tree order need not be the order of ids: hits on
    // 12, 3 and 7 come out as 3, 7, 12, each once.
    CBitVector noted;
    CBitVector set;
    for (UINT id : order) {
      CRKGroup5* group = GroupHeld(id);
      if (id == CRKGroup5::kRootId || !group || (!dataDriven && group->IsDD())) continue;
      // A category that cannot be computed (in error, or its formula) has logged why and holds nothing here.
      if (GroupCopyFiles(*group, CRKGroup5::eFlagNoChildFiles, 0, set) == eResultSuccess && holds(set))
        noted.Set(id, kGroupFilesCatalogBitGrowth);
    }
    noted.Convert(groups);
    return eResultSuccess;
  });
}

// Subtracts what gather collects from all files of the catalogue. While gather computes
// categories, a formula may ask for one of these sets again on the same thread; the guard answers
// that inner call with eResultCycle and an empty set instead of recursing without end. One flag
// serves both sets, so a request for the unassigned files during the uncategorized ones is a cycle
// too. Other threads wait at the lock and do not see the flag set.
template <typename Gather>
DWORD CRKCatalog::FilesOutsideGroups(CBitVector& files, int line, Gather gather) {
  CSingleLock lock(&m_cs, TRUE);
  files.Reset();
  if (m_uncategorizedGuard) return eResultCycle;
  m_uncategorizedGuard = true;
  // Declared after the lock, so it runs before the lock is released; the flag is reset on each way
  // out, also when gather fails.
  auto release = plat::MakeScopeExit([&] { m_uncategorizedGuard = false; });
  const DWORD result = rk::GuardedResult(Log(), line, [&]() -> DWORD {
    CBitVector gathered;
    const DWORD gatheredResult = gather(gathered);
    if (gatheredResult != eResultSuccess) return gatheredResult;
    CBitVector all;
    const DWORD listed = GetFiles(all);
    if (listed != eResultSuccess) return listed;
    // With all files 1, 2, 3, 4 and gathered 2, 4, the result is 1, 3.
    rk::SubtractFiles(all, gathered);
    files = all;
    return eResultSuccess;
  });
  // A failure gives nothing rather than a set that may hold files of categories.
  if (result != eResultSuccess) files.Reset();
  return result;
}

// Gathers from the top-level categories, without the root, builder categories and those whose own
// formula uses a free set. Sub-categories are not visited by themselves; they count through the
// computation of the category above them, which is why eFlagNoChildFiles is cleared for it, the
// opposite of what GetFileGroups does.
DWORD CRKCatalog::GetUncategorizedFiles(CBitVector& files) {
  return FilesOutsideGroups(files, __LINE__, [&](CBitVector& gathered) -> DWORD {
    CBitVector set;
    for (auto& [id, group] : m_groups) {
      if (group.Parent() != 0 || id == CRKGroup5::kRootId || (group.Flags() & eFlagBuilder) ||
          GroupFilesUsesFreeSets(group))
        continue;
      const DWORD computed = GroupCopyFiles(group, 0, CRKGroup5::eFlagNoChildFiles, set);
      // A free set further down in the tree or in a formula comes back as a cycle. That category
      // then adds nothing, but the others still count; any other error ends the whole request.
      if (computed == eResultCycle) continue;
      if (computed != eResultSuccess) {
        if (Log())
          Log()->AddFormat(u"Failed to parse category %s with error %lu", 1, __LINE__, RK_SOURCE_FILE, group.Name(),
                           computed);
        return computed;
      }
      gathered |= set;
    }
    return eResultSuccess;
  });
}

// Goes by assignment at every level of the tree and computes no formula: a file that a formula
// alone takes in still counts as unassigned. A category whose files cannot be read is passed over,
// and its result is not merged because assigned is reused from one category to the next.
DWORD CRKCatalog::GetUnassignedFiles(CBitVector& files) {
  return FilesOutsideGroups(files, __LINE__, [&](CBitVector& gathered) -> DWORD {
    CBitVector assigned;
    for (const auto& [id, group] : m_groups) {
      if (id == CRKGroup5::kRootId || (group.Flags() & kGroupFilesNotAssigning)) continue;
      if (group.GetFiles(*this, assigned) == eResultSuccess) gathered |= assigned;
    }
    return eResultSuccess;
  });
}

// ---- assignments

DWORD CRKCatalog::SetFileGroups(UINT fileId, const std::vector<UINT>& groupIds, bool add) {
  CTZLogfileMethodTracker tracker(Log(), 10, u"CRKCatalog::SetFileGroups", __LINE__, RK_SOURCE_FILE);
  return GroupChange(u"CRKCatalog::SetFileGroups", __LINE__, [&](bool&) -> DWORD {
    DWORD result = eResultSuccess;
    // Keeps the first error and lets the work go on: with categories 3 and 5 asked for and the
    // store of 3 failing, 5 is still stored and the error of 3 is returned.
    auto note = [&](DWORD stored) {
      if (stored != eResultSuccess && result == eResultSuccess) result = stored;
      return stored == eResultSuccess;
    };
    // A category whose store failed keeps in memory what it has on disk.
    if (!add)
      for (auto& [id, group] : m_groups) {
        // Without add the file leaves every category first, also those in groupIds, which get it
        // back in the second loop. An empty groupIds thus leaves the file without a hand
        // assignment.
        if (id == CRKGroup5::kRootId || !group.Files().Test(fileId)) continue;
        group.Files().Clear(fileId);
        if (!note(StoreAssignedGroup(id))) group.Files().Set(fileId, kGroupFilesCatalogBitGrowth);
      }
    for (UINT id : groupIds) {
      // An id that is not held, or a category that does not take the file, is passed over without
      // an error, so success does not mean that each id in groupIds now has the file.
      CRKGroup5* group = GroupHeld(id);
      if (group && group->AddImage(*this, fileId) == eResultSuccess && !note(StoreAssignedGroup(id)))
        group->Files().Clear(fileId);
    }
    return result;
  });
}

// Gives the target file the source file's hand assignments. With the source in 3 and 5 and the
// target in 5 and 8, the target ends up in 3 and 5 without keep, and in 3, 5 and 8 with it.
// Aliases and the data-driven categories filtered out below are left as they are, so the target
// stays in them even without keep.
DWORD CRKCatalog::CopyFileGroups(UINT sourceId, UINT targetId, bool keep, bool dataDriven, bool keywordDataDriven) {
  return GroupChange(u"CRKCatalog::CopyFileGroups", __LINE__, [&](bool&) -> DWORD {
    DWORD step = eResultSuccess;
    for (auto& [id, group] : m_groups) {
      if (id == CRKGroup5::kRootId || group.IsAlias()) continue;
      // For data-driven categories, a keyword child needs keywordDataDriven; the others are taken
      // with either switch. dataDriven alone therefore leaves keyword children out, while
      // keywordDataDriven alone lets both kinds in.
      if (group.IsDD() && (group.IsKeywordChild() ? !keywordDataDriven : !(dataDriven || keywordDataDriven))) continue;
      // Not an alias: the hand-assigned files are the category's own.
      const bool hadSource = group.Files().Test(sourceId);
      // The whole set is kept because one store can cover a removal and an addition, and a failed
      // store must take back both.
      const CBitVector before = group.Files();
      bool store = false;
      if (!keep && group.Files().Test(targetId)) {
        group.Files().Clear(targetId);
        step = eResultSuccess;
        store = true;
      } else if (step != eResultSuccess) {
        continue;
      }
      // The order of the condition matters: AddImage has to run before store is looked at. With
      // store first, a category that had both files would lose the target, as the short circuit
      // would skip adding it again.
      if ((hadSource && group.AddImage(*this, targetId) == eResultSuccess) || store) {
        step = StoreAssignedGroup(id);
        if (step != eResultSuccess) {
          group.Files() = before;
          return step;
        }
      }
    }
    return step;
  });
}

// Takes one file out of a category and those below it, or out of all for id 0, sparing the root
// and keepGroupId. A failed store puts the bit back for that category and the loop goes on; the
// first error is returned, and the removals already stored stay.
DWORD CRKCatalog::RemoveImageFromGroups(UINT fileId, UINT groupId, UINT keepGroupId) {
  return GroupChange(u"CRKCatalog::RemoveImageFromGroups", __LINE__, [&](bool&) -> DWORD {
    std::vector<UINT> scope;
    const DWORD listed = GroupScope(groupId, scope);
    if (listed != eResultSuccess) return listed;
    DWORD result = eResultSuccess;
    for (UINT id : scope) {
      CRKGroup5* group = GroupHeld(id);
      if (id == keepGroupId || id == CRKGroup5::kRootId || !group || group->RemoveImage(fileId) != eResultSuccess)
        continue;
      const DWORD stored = StoreAssignedGroup(id);
      if (stored != eResultSuccess) {
        group->Files().Set(fileId, kGroupFilesCatalogBitGrowth);
        if (result == eResultSuccess) result = stored;
      }
    }
    return result;
  });
}

// Works on the records directly and not through GroupChange, so it takes the lock and invalidates
// the cache itself, once after the loop. If the scope cannot be listed, no record has changed and
// the cache is left as it is.
DWORD CRKCatalog::RemoveImageFromGroups(const std::vector<UINT>& fileIds, UINT groupId) {
  CSingleLock lock(&m_cs, TRUE);
  return rk::GuardedResult(Log(), __LINE__, [&]() -> DWORD {
    std::vector<UINT> scope;
    const DWORD listed = GroupScope(groupId, scope);
    if (listed != eResultSuccess) return listed;
    for (UINT id : scope)
      if (CRKGroup5* group = GroupHeld(id)) group->RemoveImage(fileIds);
    // Stored or not, the computed sets no longer hold.
    if (m_groupCache) m_groupCache->Invalidate(0, false);
    return eResultSuccess;
  });
}

// ---- searches

DWORD CRKCatalog::FindGroupsRegEx(const CString& pattern, std::vector<UINT>& groups, bool recursive, UINT startId) {
  CTZLogfileMethodTracker tracker(Log(), 10, u"CRKCatalog::FindGroupsRegEx", __LINE__, RK_SOURCE_FILE);
  CSingleLock lock(&m_cs, TRUE);
  groups.clear();
  return rk::GuardedResult(Log(), __LINE__, [&]() -> DWORD {
    // The pattern is compiled before the start category is looked up, so a bad pattern is reported
    // even if startId does not exist either.
    VXRegExp expression;
    if (!GroupFilesCompile(expression, pattern)) return eResultBadPattern;
    std::vector<UINT> candidates;
    // Start id 0 searches all records, whatever recursive says. Another id offers its direct
    // children, or with recursive the categories below it.
    if (startId == 0) {
      for (const auto& entry : m_groups) candidates.push_back(entry.first);
    } else {
      const CRKGroup5* start = GroupHeld(startId);
      if (!start) return eResultNotFound;
      if (!recursive) {
        candidates = start->Children();
      } else {
        const DWORD listed = GetGroupChildrenRecursive(startId, candidates);
        if (listed != eResultSuccess) return listed;
      }
    }
    CString name;
    for (UINT id : candidates)
      if (GetFullGroupName(id, name, kGroupFilesNameSeparator, false) == eResultSuccess &&
          expression.Match(name.GetString()) == VXRegExp::ReMatch)
        groups.push_back(id);
    return eResultSuccess;
  });
}

// Chooses how a matched category gives its files. eOperandNoRecurse is tested first and wins over
// eOperandDistinct, giving the plain assignment. The filter has an effect with eOperandDistinct
// alone; the other two ways ignore it.
DWORD CRKCatalog::RegExGroupFiles(CRKGroup5& group, DWORD flags, const CBitVector* filter, CBitVector& files) {
  if (flags & CRKGroup5::eOperandNoRecurse) return group.GetFiles(*this, files);
  if (flags & CRKGroup5::eOperandDistinct) {
    CRKGroup5::SStackEntry entry;
    entry.Type = CRKGroup5::eExprGroup;
    entry.Flags = CRKGroup5::eOperandDistinct;
    entry.Id = group.Oid();
    return group.Fill(*this, entry, files, filter);
  }
  return group.Calculate(*this, files, true);
}

// Combines the files of the categories a pattern names. The text before the first semicolon
// chooses them; the text after it names filter categories and is read just with eOperandDistinct.
// computing belongs to the caller and marks categories under computation: a call given the same
// set passes over them, which stops a formula from running into itself. Each mark made here is
// cleared again, so the set goes back as it came.
DWORD CRKCatalog::RegExGroup(const CString& patternText, CBitVector& files, UINT leaveOutId, DWORD flags,
                             bool intersect, CBitVector& computing) {
  CTZLogfileMethodTracker tracker(Log(), 10, u"CRKCatalog::RegExGroup", __LINE__, RK_SOURCE_FILE);
  CSingleLock lock(&m_cs, TRUE);
  files.Reset();
  const DWORD result = rk::GuardedResult(Log(), __LINE__, [&]() -> DWORD {
    const std::vector<CString> parts = GroupFilesSplit(patternText, u';');
    if (parts.empty()) return eResultBadPattern;
    CBitVector filter;
    if (parts.size() >= 2 && (flags & CRKGroup5::eOperandDistinct)) {
      std::vector<UINT> found;
      const DWORD searched = FindGroupsRegEx(parts[1], found, true, 0);
      if (searched != eResultSuccess) return searched;
      for (UINT id : found)
        if (id != CRKGroup5::kRootId) filter.Set(id, kGroupFilesCatalogBitGrowth);
    }
    std::vector<UINT> chosen;
    const std::vector<CString> levels = GroupFilesSplit(parts[0], u'|');
    // For "@ALL|A.*|B.*" the top-level categories are matched against "A.*", and the children of
    // those that match against "B.*"; just the last level is chosen. "@ALL" without a level has
    // one part and is taken as an ordinary expression on full names.
    if (levels.size() >= 2 && levels[0].CompareNoCase(u"@ALL") == 0) {
      // Level by level from the top, each level's pattern against the categories' own names.
      std::vector<VXRegExp> patterns(levels.size() - 1);
      for (size_t level = 1; level < levels.size(); ++level)
        if (!GroupFilesCompile(patterns[level - 1], levels[level])) return eResultBadPattern;
      std::vector<UINT> current;
      GetTopLevelGroups(current);
      for (size_t level = 0; level < patterns.size() && !current.empty(); ++level) {
        std::vector<UINT> next;
        for (UINT id : current) {
          const CRKGroup5* group = GroupHeld(id);
          // A category that is passed over here, or does not match, takes its whole branch out,
          // since children are reached through a matching parent.
          if (!group || computing.Test(id)) continue;
          if (patterns[level].Match(group->Name().GetString()) != VXRegExp::ReMatch) continue;
          if (level + 1 == patterns.size())
            chosen.push_back(id);
          else
            next.insert(next.end(), group->Children().begin(), group->Children().end());
        }
        current.swap(next);
      }
    } else {
      // A pattern that does not compile names no category: an error, not an empty success.
      VXRegExp expression;
      if (!GroupFilesCompile(expression, parts[0])) return eResultBadPattern;
      CString name;
      for (const auto& entry : m_groups)
        if (entry.first != leaveOutId && !computing.Test(entry.first) &&
            GetFullGroupName(entry.first, name, kGroupFilesNameSeparator, false) == eResultSuccess &&
            expression.Match(name.GetString()) == VXRegExp::ReMatch)
          chosen.push_back(entry.first);
    }
    const bool distinct = (flags & CRKGroup5::eOperandDistinct) != 0;
    if (distinct) SetIgnoreGroupError(true);
    // A computation below can return early; without the scope exit, the catalogue would go on
    // ignoring category errors after this call.
    auto heed = plat::MakeScopeExit([&] {
      if (distinct) SetIgnoreGroupError(false);
    });
    bool first = true;
    CBitVector set;
    for (UINT id : chosen) {
      // The level walk does not look at leaveOutId, so the category to leave out is dropped here
      // for both ways of choosing.
      if (id == leaveOutId || computing.Test(id)) continue;
      CRKGroup5* group = GroupHeld(id);
      if (!group) return eResultNotFound;
      computing.Set(id, kGroupFilesCatalogBitGrowth);
      auto unmark = plat::MakeScopeExit([&] { computing.Clear(id); });
      const DWORD computed = RegExGroupFiles(*group, flags, filter.IsEmpty() ? nullptr : &filter, set);
      if (computed != eResultSuccess) return computed;
      // The first set is taken over as it is, because intersecting with the still empty files
      // would give nothing. Sets 1, 2, 3 and 2, 3, 4 then give 2, 3 with intersect and 1, 2, 3, 4
      // without. If no category was chosen, the result is an empty set and success.
      if (first)
        files = set;
      else if (intersect)
        files &= set;
      else
        files |= set;
      first = false;
    }
    return eResultSuccess;
  });
  // An error at a later category would otherwise leave the files of the earlier ones, which could
  // pass for an answer.
  if (result != eResultSuccess) files.Reset();
  return result;
}

// For an outermost call, where no category is being computed yet: it starts with an empty set of
// marks.
DWORD CRKCatalog::RegExGroup(const CString& patternText, CBitVector& files, UINT leaveOutId, DWORD flags,
                             bool intersect) {
  CBitVector computing;
  return RegExGroup(patternText, files, leaveOutId, flags, intersect, computing);
}

// ---- the category cache

void CRKCatalog::GroupCacheInvalidate(UINT oid, bool formulas) {
  // The methods from here on take the lock before they look at m_groupCache, which may be null. A
  // reader then reports a miss, and a writer without a cache to write to drops the item.
  CSingleLock lock(&m_cs, TRUE);
  if (m_groupCache) m_groupCache->Invalidate(oid, formulas);
}

bool CRKCatalog::GroupCacheGetOidItem(UINT oid, CRKGroupCache::SOidCacheItem& item) {
  CSingleLock lock(&m_cs, TRUE);
  return m_groupCache && m_groupCache->GetOidItem(oid, item);
}

bool CRKCatalog::GroupCacheGetOids(UINT oid, std::vector<UINT>& files) {
  CSingleLock lock(&m_cs, TRUE);
  return m_groupCache && m_groupCache->GetOids(oid, files);
}

bool CRKCatalog::GroupCacheGetOids(UINT oid, CBitVector& files) {
  CSingleLock lock(&m_cs, TRUE);
  return m_groupCache && m_groupCache->GetOids(oid, files);
}

// The caller shares ownership, so the set stays valid after the lock is gone, even if the cache
// lets go of it. It is const because other holders may be reading the same vector.
std::shared_ptr<const CBitVector> CRKCatalog::GroupCacheGetOidsShared(UINT oid) {
  CSingleLock lock(&m_cs, TRUE);
  return m_groupCache ? m_groupCache->GetOidsShared(oid) : nullptr;
}

// Without a cache the result still has one entry per id, all null, so a caller can index sets by
// the position in oids.
void CRKCatalog::GroupCacheGetOidsShared(const std::vector<UINT>& oids,
                                         std::vector<std::shared_ptr<const CBitVector>>& sets) {
  CSingleLock lock(&m_cs, TRUE);
  if (m_groupCache)
    m_groupCache->GetOidsShared(oids, sets);
  else
    sets.assign(oids.size(), nullptr);
}

// The caller gets a usable set with or without a cache: if there is none, the files are moved into
// a shared vector of their own. Either way item is handed over and must not be read afterwards.
std::shared_ptr<const CBitVector> CRKCatalog::GroupCacheSetOidItemShared(UINT oid,
                                                                         CRKGroupCache::SOidCacheItem&& item) {
  CSingleLock lock(&m_cs, TRUE);
  if (m_groupCache) return m_groupCache->SetOidItemShared(oid, std::move(item));
  return SharedFiles(std::move(item.Files));
}

std::shared_ptr<const CBitVector> CRKCatalog::SharedFiles(CBitVector&& files) {
  auto shared = std::make_shared<CBitVector>(std::move(files));
  // Counted before it is shared: a first Count writes the vector's cache.
  shared->Count();
  return shared;
}

void CRKCatalog::GroupCacheSetOidItem(UINT oid, const CRKGroupCache::SOidCacheItem& item) {
  CSingleLock lock(&m_cs, TRUE);
  if (m_groupCache) m_groupCache->SetOidItem(oid, item);
}

// The list is emptied first, so a miss for want of a cache does not leave the groups of an earlier
// keyword in it. The GroupCacheGetOids methods do not do this; there, files counts only when true
// is returned.
bool CRKCatalog::GroupCacheGetKeywordGroups(const CString& keyword, std::vector<UINT>& groups, bool knownKindsOnly) {
  CSingleLock lock(&m_cs, TRUE);
  groups.clear();
  return m_groupCache && m_groupCache->GetKeywordGroups(keyword, groups, knownKindsOnly);
}

void CRKCatalog::GroupCacheInvalidateKWCache(bool refill) {
  CSingleLock lock(&m_cs, TRUE);
  if (m_groupCache) m_groupCache->InvalidateKWCache(refill);
}

bool CRKCatalog::GroupCacheGetFileColors(UINT fileId, std::vector<CRKEngineColors::SColorData>& colors) {
  CSingleLock lock(&m_cs, TRUE);
  return m_groupCache && m_groupCache->GetFileColors(fileId, colors);
}

bool CRKCatalog::GroupCacheSetFileColorItem(UINT fileId, const CRKGroupCache::SFileColorCacheItem& item) {
  CSingleLock lock(&m_cs, TRUE);
  return m_groupCache && m_groupCache->SetFileColorItem(fileId, item);
}

void CRKCatalog::GroupCacheInvalidateFileColorCache() {
  CSingleLock lock(&m_cs, TRUE);
  if (m_groupCache) m_groupCache->InvalidateFileColorCache();
}
