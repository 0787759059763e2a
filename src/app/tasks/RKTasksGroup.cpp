// CRKTaskGroup (RKTasksGroup.h): construction, Undo by kind and the edits
// of the category tree; the file assignment and the data-driven operations
// are in RKTasksGroupAssign.cpp.
#include "src/app/tasks/RKTasksGroup.h"

#include <algorithm>
#include <string>
#include <utility>

#include "base/BitVector.h"
#include "engine/catalog/RKFavorite.h"
#include "engine/catalog/RKGroup5.h"
#include "engine/catalog/VXDataGrouperManager.h"
#include "engine/core/RKEngine5.h"
#include "engine/core/RKEngineFrame.h"
#include "src/app/feedback/RKProgressDialog.h"
#include "src/app/resmanager/RKResManager.h"
#include "src/app/tasks/RKTaskIds.h"
#include "src/app/tasks/RKTasksFavorites.h"

// Edits the category tree as undoable steps. Each operation clears the undo flags, sets title and
// kind, and works inside a guarded lambda, as a rule in a transaction that is rolled back when the
// lambda returns without a commit. What the undo needs is kept in shared members: record backups,
// ids, names and sibling places. Undo chooses its routine by the kind, so the kind and those
// members must come from the same operation. Several operations run others inside themselves, such
// as AddGroups with AddGroup, and then have to set title and kind again.
#define TASKGROUP_RUN(name, ...) \
  Guarded(u"CRKTaskGroup::" name, RK_SOURCE_FILE, __LINE__, DWORD(kResultFailed), __VA_ARGS__)
// Declares a local named transaction that uses m_pEngine, so it works only inside member functions
// and once per scope. Leaving the scope before Commit gives the changes up.
#define TASKGROUP_TRANSACTION(name) CRKTaskTransaction transaction(m_pEngine, false, u"CRKTaskGroup::" name, __LINE__)

namespace {

constexpr DWORD kTaskGroupSuccess = CRKTaskGroup::kResultSuccess;
// The bits a category copy takes from where it lands, not from its source.
constexpr DWORD kTaskGroupPlaceBits = CRKGroup5::eFlagSystem | 0x400 | CRKGroup5::eFlagKeywordRoot |
                                      CRKGroup5::eFlagDDRoot | CRKGroup5::eFlagDDChild | CRKGroup5::eFlagDDAuto |
                                      CRKGroup5::eFlagKeywordChild;
// Categories whose children keep the order the system gives them.
constexpr DWORD kTaskGroupFixedOrder = CRKGroup5::eFlagSystem | CRKGroup5::eFlagDDRoot | CRKGroup5::eFlagDDChild |
                                       CRKGroup5::eFlagKeywordRoot | CRKGroup5::eFlagKeywordChild;
// The compare mode of ResetGroupOrder that resets the sequence numbers.
constexpr int kTaskGroupResetSequences = 32768;
// The sort-order store of categories.
constexpr auto kTaskGroupSortStore = CRKEngine5::eBlobSortArray2;

// The top level has two spellings, 0 and the root's id. Records store 0, so callers may pass
// either one.
bool TaskGroupIsTop(UINT parent) { return parent == 0 || parent == CRKGroup5::kRootId; }

}  // namespace

void CRKTaskGroup::SProgressCloser::operator()(CRKProgressDialog* pDialog) const {
  // The window has to be destroyed while its object still exists. A null pointer or a dialog whose
  // window was never made is accepted.
  if (pDialog && pDialog->GetSafeHwnd()) pDialog->DestroyWindow();
  delete pDialog;
}

CRKTaskGroup::CRKTaskGroup(bool bInteractive)
    : CRKTaskBase(rktask::kIdGroup, u"VXR_TASKMAN_GROUP_GENERIC", bInteractive) {}

CRKTaskGroup::~CRKTaskGroup() { DeleteBackups(); }

// The figure the manager's statistics have always counted for this family.
DWORD CRKTaskGroup::GetMemorySize() const {
  // Two backups, for example, add 108 + 2 * 208 = 524 to the base figure.
  return CRKTaskBase::GetMemorySize() + 108 + 208 * static_cast<DWORD>(m_backups.size());
}

void CRKTaskGroup::DeleteBackups() {
  try {
    m_backups.clear();
  } catch (...) {
    if (CTZLLogfile* log = Log()) log->AddError(u"...", __LINE__, RK_SOURCE_FILE);
  }
}

// Stores a copy of its own, so the caller can go on changing or drop its record.
void CRKTaskGroup::KeepBackup(const CRKGroup5& record) { m_backups.push_back(std::make_unique<CRKGroup5>(record)); }

// ---- adding

DWORD CRKTaskGroup::AddGroup(UINT nParent, const CString& strName, UINT& nNewId, const std::vector<UINT>* pFiles,
                             bool bColorMarker) {
  // Stays 0 until the commit has worked, so the caller never gets the id of a category that was
  // rolled back.
  nNewId = 0;
  m_bCanUndo = m_bCanRedo = false;
  SetName(u"VXR_TASKMAN_GROUP_ADD");
  m_nKind = eKindAdd;
  return TASKGROUP_RUN(u"AddGroup", [&]() -> DWORD {
    TASKGROUP_TRANSACTION(u"AddGroup");
    if (!transaction.Begin()) return kResultNoTransaction;
    DWORD result = m_pEngine->IsValidGroupName(std::u16string(strName.GetString()), nParent);
    if (result != kTaskGroupSuccess) return result;
    CRKGroup5 record;
    {
      const CRKBusyScope busy = Busy();
      record.Name() = strName;
      record.Parent() = TaskGroupIsTop(nParent) ? 0 : nParent;
      if (pFiles)
        for (UINT file : *pFiles) record.AddImage(m_pEngine->Catalog(), file);
      if (bColorMarker) record.ColorCodeSettings() |= 2;
      result = m_pEngine->AddGroup(&record, false);
    }
    if (result != kTaskGroupSuccess) return result;
    if (!transaction.Commit()) return kResultNoTransaction;
    nNewId = record.Oid();
    // Taken after the engine call, because the record has its new id only then and the undo
    // removes the category by that id.
    KeepBackup(record);
    m_bCanUndo = true;
    return result;
  });
}

// Returns 0 when there is no match and gives the reason in dwResult. That value starts as "not
// found" and changes only on a match, so a parent or child that cannot be read also ends the
// search as "not found".
UINT CRKTaskGroup::FindChild(UINT nParent, const CString& strName, DWORD& dwResult) {
  std::vector<UINT> children;
  dwResult = kResultNotFound;
  if (TaskGroupIsTop(nParent)) {
    if (m_pEngine->GetTopLevelGroups(children) != kTaskGroupSuccess) return 0;
  } else {
    CRKGroup5 parent;
    if (m_pEngine->GetGroup(nParent, &parent) != kTaskGroupSuccess) return 0;
    children = parent.Children();
  }
  for (UINT child : children) {
    CRKGroup5 record;
    if (m_pEngine->GetGroup(child, &record) != kTaskGroupSuccess) return 0;
    if (record.Name().Compare(strName.GetString()) != 0) continue;
    dwResult = kTaskGroupSuccess;
    return child;
  }
  return 0;
}

// Walks each path from nParent downwards, entering categories that exist and making those that do
// not. With "Places|Europe|Rome" and only "Places" present, the first part is entered, "Europe" is
// made inside it and "Rome" inside "Europe"; pCreated gets the last two ids.
DWORD CRKTaskGroup::AddGroups(UINT nParent, const std::vector<CString>& paths, std::vector<UINT>* pCreated,
                              bool bColorMarker) {
  m_bCanUndo = m_bCanRedo = false;
  SetName(u"VXR_TASKMAN_GROUP_ADD_MULIT");
  m_nKind = eKindAddPath;
  DWORD result = TASKGROUP_RUN(u"AddGroups", [&]() -> DWORD {
    TASKGROUP_TRANSACTION(u"AddGroups");
    // Nothing was made: saying so keeps an empty task off the undo stack.
    if (!transaction.Begin()) return kResultNoTransaction;
    DWORD walk = kTaskGroupSuccess;
    for (size_t i = 0; i < paths.size() && walk == kTaskGroupSuccess; ++i) {
      std::vector<CString> parts;
      VXStringHelper::Tokenize(paths[i], parts, u'|', u'"', false, false);
      // Every path starts again at nParent. A category made for an earlier path is found as a
      // duplicate name and entered, so it is not made twice.
      UINT current = nParent;
      for (const CString& part : parts) {
        walk = m_pEngine->IsValidGroupName(std::u16string(part.GetString()), current);
        if (walk == kTaskGroupSuccess) {
          UINT id = 0;
          // AddGroup opens its own transaction inside this one and raises the undo flag when it
          // succeeds. When every part of every path exists already it is never called, and the
          // task stays not undoable.
          walk = AddGroup(current, part, id, nullptr, bColorMarker);
          if (walk != kTaskGroupSuccess) break;
          if (pCreated) pCreated->push_back(id);
          // Parents come before their children in this list, and UndoAddPath relies on that order.
          m_ids.push_back(id);
          current = id;
        } else if (walk == kResultDuplicateName) {
          current = FindChild(current, part, walk);
          if (walk != kTaskGroupSuccess) break;
        } else {
          break;
        }
      }
    }
    // What was made before a failure stays.
    if (!transaction.Commit()) {
      m_ids.clear();
      m_bCanUndo = false;
      return kResultNoTransaction;
    }
    return walk;
  });
  // AddGroup set its own title and kind; Undo must take back every category made.
  SetName(u"VXR_TASKMAN_GROUP_ADD_MULIT");
  m_nKind = eKindAddPath;
  return result;
}

// ---- renaming, properties

DWORD CRKTaskGroup::RenameGroup(UINT nId, const CString& strName) {
  m_bCanUndo = m_bCanRedo = false;
  SetName(u"VXR_TASKMAN_GROUP_RENAME");
  m_nKind = eKindRename;
  return TASKGROUP_RUN(u"RenameGroup", [&]() -> DWORD {
    const CRKBusyScope busy = Busy();
    TASKGROUP_TRANSACTION(u"RenameGroup");
    if (!transaction.Begin()) return kResultNoTransaction;
    CRKGroup5 record;
    DWORD result = m_pEngine->GetGroup(nId, &record);
    if (result != kTaskGroupSuccess) return result;
    if (record.Name().Compare(strName.GetString()) != 0) {
      result = m_pEngine->RenameGroup(nId, strName);
      if (result != kTaskGroupSuccess) return result;
    }
    if (!transaction.Commit()) return kResultNoTransaction;
    // The record was read before the rename, so the backup holds the former name. It is kept only
    // after the commit; until then there is nothing to take back.
    KeepBackup(record);
    m_bCanUndo = true;
    return kTaskGroupSuccess;
  });
}

// Only keeps the record as it is now; the caller makes the change afterwards. Undo writes this
// whole record back.
DWORD CRKTaskGroup::UpdateProperties(UINT nId) {
  m_bCanUndo = m_bCanRedo = false;
  SetName(u"VXR_TASKMAN_GROUP_UPDATE");
  m_nKind = eKindProperties;
  return TASKGROUP_RUN(u"UpdateProperties", [&]() -> DWORD {
    TASKGROUP_TRANSACTION(u"UpdateProperties");
    if (!transaction.Begin()) return kResultNoTransaction;
    CRKGroup5 record;
    const DWORD result = m_pEngine->GetGroup(nId, &record);
    if (result != kTaskGroupSuccess) return result;
    KeepBackup(record);
    transaction.Commit();
    m_bCanUndo = true;
    return result;
  });
}

// ---- removing

DWORD CRKTaskGroup::RemoveGroup(UINT nId) { return RemoveWithAliases({nId}, false); }

// Differs from the single removal only in the wording of the question about aliases.
DWORD CRKTaskGroup::RemoveGroups(const std::vector<UINT>& ids) { return RemoveWithAliases(ids, true); }

// A category goes with its aliases: left behind, an alias would stand for
// nothing, and the undo could not add it back beside itself.
DWORD CRKTaskGroup::RemoveWithAliases(const std::vector<UINT>& ids, bool bSeveral) {
  m_bCanUndo = false;
  SetName(u"VXR_TASKMAN_GROUP_REMOVE");
  m_nKind = eKindRemove;
  const DWORD result = TASKGROUP_RUN(u"RemoveGroup", [&]() -> DWORD {
    const CRKBusyScope busy = Busy();
    // A separate copy, because aliases are added to it while the loop still walks the ids that
    // were given.
    std::vector<UINT> list = ids;
    bool bAsked = false;
    for (UINT id : ids) {
      std::vector<UINT> aliases;
      if (!AliasesOfTree(id, aliases) || aliases.empty()) continue;
      // Asked once at most, at the first category that has aliases; one yes covers all the others.
      // A task that is not interactive is not asked, and its aliases go as well.
      if (!bAsked && m_bInteractive) {
        bAsked = true;
        const int answer = ShowMessage(bSeveral ? u"VXR_MSG_CATEGORY_DELETE_ALIASMULTI" : u"VXR_MSG_CATEGORY_DELETE_ALIAS",
                                       nullptr, CRKResManager::kButtonYes | CRKResManager::kButtonNo, IDYES);
        if (answer != IDYES) return kResultDeclined;
      }
      // One alias can turn up more than once or be among the given ids already. A repeated entry
      // would be backed up and removed twice, so it enters the list once.
      for (UINT alias : aliases)
        if (std::find(list.begin(), list.end(), alias) == list.end()) list.push_back(alias);
    }
    if (list.empty()) return kResultFailed;
    // Opened only after the question, so no transaction is held while the user decides.
    TASKGROUP_TRANSACTION(u"RemoveGroup");
    if (!transaction.Begin()) return kResultNoTransaction;
    // Has to come before the removal, while records, sibling order and favourites can still be
    // read. When part of the backup fails, nothing is removed.
    if (!BackupGroups(list)) return kResultFailed;
    DWORD removed = list.size() == 1 ? m_pEngine->RemoveGroup(list.front()) : m_pEngine->RemoveGroups(list);
    if (removed == kTaskGroupSuccess && !transaction.Commit()) removed = kResultFailed;
    return removed;
  });
  m_bCanUndo = result == kTaskGroupSuccess;
  if (!m_bCanUndo) {
    // What the rolled-back transaction took back must not be undone again.
    DeleteSubTasks();
    DeleteBackups();
    m_places.clear();
  }
  return result;
}

// The aliases of the category and of everything below it: each would
// stand for a category that is gone.
bool CRKTaskGroup::AliasesOfTree(UINT nId, std::vector<UINT>& aliases) {
  // The list begins with the category itself, so its own aliases are looked up along with those of
  // its descendants.
  std::vector<UINT> tree{nId};
  m_pEngine->GetGroupChildrenRecursive(nId, tree);
  bool found = false;
  for (UINT id : tree) {
    std::vector<UINT> own;
    if (m_pEngine->GetGroupAliases(id, own) != kTaskGroupSuccess) continue;
    found = true;
    // An alias that lies inside the tree goes with the tree anyway and is left out.
    for (UINT alias : own)
      if (std::find(tree.begin(), tree.end(), alias) == tree.end()) aliases.push_back(alias);
  }
  // True means that at least one category could be asked, not that it has aliases; the caller
  // therefore tests the list too.
  return found;
}

bool CRKTaskGroup::BackupGroups(const std::vector<UINT>& ids) {
  std::vector<UINT> top = ids;
  if (ids.size() >= 2) {
    // Reduces the ids to the topmost ones. With 3, 7 and 12 given and 7 somewhere below 3, bit 7
    // is cleared and 3 and 12 remain. Otherwise 7 would be kept once by itself and once with the
    // tree of 3, and the restore would add it twice.
    CBitVector set(ids);
    for (UINT id : ids) {
      std::vector<UINT> below;
      if (m_pEngine->GetGroupChildrenRecursive(id, below) != kTaskGroupSuccess) return false;
      for (UINT child : below) set.Clear(child);
    }
    top.clear();
    set.Convert(top);
  }
  for (UINT id : top) {
    CRKGroup5 record;
    if (m_pEngine->GetGroup(id, &record) != kTaskGroupSuccess) return false;
    // The right-hand neighbour is noted while the category still has its place. Only the topmost
    // ones need this note.
    m_places.emplace_back(id, NextSibling(record));
    if (!BackupGroupTree(id)) return false;
  }
  return true;
}

// The siblings in the order the parent shows them (and the engine reorders
// them in): by sequence, then by name.
DWORD CRKTaskGroup::ShownSiblings(const CRKGroup5& record, std::vector<UINT>& siblings) {
  std::vector<UINT> ids;
  DWORD result = kTaskGroupSuccess;
  if (TaskGroupIsTop(record.Parent())) {
    result = m_pEngine->GetTopLevelGroups(ids);
  } else {
    CRKGroup5 parent;
    result = m_pEngine->GetGroup(record.Parent(), &parent);
    ids = parent.Children();
  }
  if (result != kTaskGroupSuccess) return result;
  std::vector<CRKGroup5> records;
  // A sibling that cannot be read is left out of the order and does not fail the call.
  for (UINT id : ids) {
    CRKGroup5 sibling;
    if (m_pEngine->GetGroup(id, &sibling) == kTaskGroupSuccess) records.push_back(sibling);
  }
  std::sort(records.begin(), records.end());
  siblings.clear();
  for (const CRKGroup5& sibling : records) siblings.push_back(sibling.Oid());
  return result;
}

// For the siblings 4, 9, 6 the answer for 9 is 6, and for 6 it is 0. Zero also stands for an order
// that could not be read; RestoreGroups takes it as "leave it where it was added".
UINT CRKTaskGroup::NextSibling(const CRKGroup5& record) {
  std::vector<UINT> siblings;
  if (ShownSiblings(record, siblings) != kTaskGroupSuccess) return 0;
  const auto at = std::find(siblings.begin(), siblings.end(), record.Oid());
  return at == siblings.end() || at + 1 == siblings.end() ? 0 : *(at + 1);
}

// Parents go to the backups before their children, so that the restore
// can add them back in list order.
bool CRKTaskGroup::BackupGroupTree(UINT nId) {
  CRKGroup5 record;
  if (m_pEngine->GetGroup(nId, &record) != kTaskGroupSuccess) return false;
  // Kept before the recursion: a category 3 with child 7, which has child 8, gives the backups 3,
  // 7, 8. A failure at any depth makes the whole backup fail.
  KeepBackup(record);
  BackupFavoriteReferences(nId);
  for (UINT child : record.Children())
    if (!BackupGroupTree(child)) return false;
  return true;
}

// Does more than keep a copy: it takes the category out of each favourite set that refers to it
// and stores the set through a sub-task. The undo of that sub-task brings the reference back.
void CRKTaskGroup::BackupFavoriteReferences(UINT nId) {
  std::vector<UINT> sets;
  if (m_pEngine->GetFavoriteSets(sets) != kTaskGroupSuccess) return;
  for (UINT setId : sets) {
    CRKFavoriteSet set;
    if (m_pEngine->GetFavoriteSet(setId, &set) != kTaskGroupSuccess) continue;
    // A set without a reference to this category is unchanged and needs no sub-task.
    if (!set.RemoveReferences(CRKFavorite::eTypeGroup, nId)) continue;
    auto favorites = std::make_unique<CRKTaskFavorites>(m_bInteractive);
    // The pointer is released only after the update worked; when it failed, unique_ptr deletes the
    // sub-task and the list never sees it.
    if (favorites->UpdateFavoriteSet(&set, 0)) AddSubTask(favorites.release());
  }
}

bool CRKTaskGroup::RestoreGroups() {
  TASKGROUP_TRANSACTION(u"RestoreGroups");
  if (!transaction.Begin()) return false;
  for (const auto& backup : m_backups) {
    CRKGroup5 copy(*backup);
    // The children have backups of their own and are added after their parent. Left in the record,
    // they would name categories that do not exist yet.
    copy.Children().clear();
    if (m_pEngine->AddGroup(&copy, true) != kTaskGroupSuccess) return false;
  }
  // A category added back goes to the end of its siblings; the last one
  // placed first, so that a neighbour restored too is in place for the one before.
  // Its own sequence usually puts it there; the reorder, which numbers
  // every sibling anew, only when it does not.
  for (auto it = m_places.rbegin(); it != m_places.rend(); ++it) {
    CRKGroup5 record;
    // Four cases need no reorder: no neighbour was noted, the neighbour no longer exists, the
    // category itself cannot be read, or it already stands before its neighbour.
    if (it->second == 0 || m_pEngine->GetGroup(it->second, nullptr) != kTaskGroupSuccess ||
        m_pEngine->GetGroup(it->first, &record) != kTaskGroupSuccess || NextSibling(record) == it->second)
      continue;
    m_pEngine->ReorderGroup(it->first, it->second, true);
  }
  // The favourites come last, because their references need the categories to exist again.
  UndoSubTasks(true);
  return transaction.Commit();
}

// ---- copying

DWORD CRKTaskGroup::CopyGroup(UINT nSource, UINT nTarget, UINT& nNewId, DWORD dwMode, const CString* pName) {
  nNewId = 0;
  m_bCanUndo = m_bCanRedo = false;
  SetName((dwMode & eCopyReference) ? u"VXR_TASKMAN_GROUP_COPYREF" : u"VXR_TASKMAN_GROUP_COPY");
  m_nKind = eKindCopy;
  return TASKGROUP_RUN(u"CopyGroup", [&]() -> DWORD {
    // A bad name is refused here before a transaction is opened.
    if (pName) {
      const DWORD valid = m_pEngine->IsValidGroupName(std::u16string(pName->GetString()), nTarget);
      if (valid != kTaskGroupSuccess) return valid;
    }
    TASKGROUP_TRANSACTION(u"CopyGroup");
    if (!transaction.Begin()) return kResultNoTransaction;
    DWORD result = InnerCopyGroup(nSource, nTarget, nNewId, dwMode, pName);
    if (result != kTaskGroupSuccess) return result;
    if (!transaction.Commit()) {
      nNewId = 0;
      return kResultNoTransaction;
    }
    // Only the top of the copy is kept: the undo removes that one category, and the copied
    // subcategories lie below it.
    m_ids.push_back(nNewId);
    m_bCanUndo = true;
    return result;
  });
}

// Copies one category and, through CopyContents, calls itself for each child. The new category is
// added before its contents, because the children need its id as their parent.
DWORD CRKTaskGroup::InnerCopyGroup(UINT nSource, UINT nTarget, UINT& nNewId, DWORD dwMode, const CString* pName) {
  nNewId = 0;
  if (pName) {
    const DWORD valid = m_pEngine->IsValidGroupName(std::u16string(pName->GetString()), nTarget);
    if (valid != kTaskGroupSuccess) return valid;
  }
  CRKGroup5 source;
  DWORD result = m_pEngine->GetGroup(nSource, &source);
  if (result != kTaskGroupSuccess) return result;
  const CRKBusyScope busy = Busy();
  CRKGroup5 record;
  result = CopyRecord(source, nTarget, dwMode, pName, record);
  if (result != kTaskGroupSuccess) return result;
  result = m_pEngine->AddGroup(&record, false);
  if (result != kTaskGroupSuccess) return result;
  nNewId = record.Oid();
  result = CopyContents(nSource, source, nNewId, dwMode);
  if (result != kTaskGroupSuccess) {
    // Takes away the half-made copy together with the children already copied into it, and the
    // caller gets 0 as the id.
    m_pEngine->RemoveGroup(nNewId);
    nNewId = 0;
  }
  return result;
}

// Fills the new record without storing it. A reference becomes a sealed category whose expression
// is the quoted full name of the source, an alias only points at the source, and a plain copy
// takes over the whole source record. The name and the parent are set for all three.
DWORD CRKTaskGroup::CopyRecord(const CRKGroup5& source, UINT nTarget, DWORD dwMode, const CString* pName,
                               CRKGroup5& record) {
  DWORD targetFlags = 0;
  if (nTarget != CRKGroup5::kRootId) {
    CRKGroup5 target;
    if (m_pEngine->GetGroup(nTarget, &target) == kTaskGroupSuccess) targetFlags = target.Flags();
  }
  const bool targetKeywords = (targetFlags & (CRKGroup5::eFlagKeywordChild | CRKGroup5::eFlagKeywordRoot)) != 0;
  // The keyword flags are given only when the source is a keyword and the target belongs to the
  // keywords; a keyword copied elsewhere becomes an ordinary category.
  const bool keywords = source.IsKeywordChild() && targetKeywords;
  if (keywords) KeywordNotice();
  DWORD result = kTaskGroupSuccess;
  if (dwMode & eCopyReference) {
    record.Description() = source.Description();
    record.Flags() |= CRKGroup5::eFlagSealed;
    CString full;
    m_pEngine->GetFullGroupName(source.Oid(), full);
    CString formula;
    formula.Format(u"\"%s\"", full.GetString());
    result = static_cast<DWORD>(record.SetExpression(m_pEngine->Catalog(), formula).Code);
  } else if (dwMode & eCopyAlias) {
    record.Description() = source.Description();
    // An alias has to point at a real category, so an alias as the source is refused.
    if (source.IsAlias()) return kResultAliasOfAlias;
    record.Alias() = source.Oid();
  } else {
    record = source;
    // The plain copy began as the full source record, so its id and children have to go: it must
    // get an id of its own, and its children are copied separately when asked for.
    record.Oid() = 0;
    record.Children().clear();
    if (source.Oid() == m_pEngine->GetBuilderGroupOid()) {
      record.Flags() &= ~(CRKGroup5::eFlagSystem | CRKGroup5::eFlagSealed | 0x400u);
      record.Description().Empty();
      // The builder category cannot pass its own name on, so a copy of it needs one from the
      // caller.
      if (!pName) return kResultInvalidName;
    }
    const bool targetDD = (targetFlags & (CRKGroup5::eFlagDDRoot | CRKGroup5::eFlagDDChild)) != 0;
    // First all place bits go, then those that fit the target come back. A data-driven child
    // copied into an ordinary category therefore loses its child and system bits, while under a
    // data-driven root it gets both again.
    record.Flags() &= ~kTaskGroupPlaceBits;
    if (source.IsDDRoot()) record.Flags() |= CRKGroup5::eFlagDDRoot;
    if (source.IsDDChild() && targetDD)
      record.Flags() |= CRKGroup5::eFlagDDChild | CRKGroup5::eFlagSystem;
    else if (source.IsDDAuto() && targetDD)
      record.Flags() |= CRKGroup5::eFlagDDAuto | CRKGroup5::eFlagSystem;
    if (keywords) record.Flags() |= CRKGroup5::eFlagKeywordChild | CRKGroup5::eFlagDDChild | CRKGroup5::eFlagSystem;
  }
  record.Name() = pName ? *pName : source.Name();
  record.Parent() = nTarget == CRKGroup5::kRootId ? 0 : nTarget;
  return result;
}

// Fills a category that is already stored: the grouping definition of a data-driven root, then the
// subcategories when the mode asks for them, then the manual sort order. The first child that
// fails ends the copy.
DWORD CRKTaskGroup::CopyContents(UINT nSource, const CRKGroup5& source, UINT nNewId, DWORD dwMode) {
  DWORD result = kTaskGroupSuccess;
  VXDataGrouperManager* grouper = m_pEngine->DataGrouperManager();
  if (source.IsDDRoot() && grouper) {
    VXDataGrouper::SData definition;
    if (grouper->GetGroupData(nSource, definition)) grouper->SetGroupData(nNewId, definition);
  }
  if (dwMode & eCopySubGroups) {
    for (UINT child : source.Children()) {
      UINT copied = 0;
      // The name override is not passed on, so each child keeps the name of its source.
      result = InnerCopyGroup(child, nNewId, copied, dwMode, nullptr);
      if (result != kTaskGroupSuccess) return result;
    }
  }
  std::vector<UINT> order;
  // A source without a stored order is no error and leaves the result at success; when there is
  // one, failing to store it for the copy fails the whole copy.
  if (m_pEngine->GetSortArray(kTaskGroupSortStore, nSource, order) == kTaskGroupSuccess)
    result = m_pEngine->UpdateSortArray(kTaskGroupSortStore, nNewId, order, 0);
  return result;
}

// ---- moving and ordering

DWORD CRKTaskGroup::MoveGroup(UINT nId, UINT nParent, const CString* pName) {
  m_bCanUndo = m_bCanRedo = false;
  SetName(u"VXR_TASKMAN_GROUP_MOVE");
  m_nKind = eKindMove;
  return TASKGROUP_RUN(u"MoveGroup", [&]() -> DWORD {
    TASKGROUP_TRANSACTION(u"MoveGroup");
    if (!transaction.Begin()) return kResultNoTransaction;
    CRKGroup5 record;
    DWORD result = m_pEngine->GetGroup(nId, &record);
    if (result != kTaskGroupSuccess) return result;
    const CRKBusyScope busy = Busy();
    if (record.IsKeywordChild()) KeywordNotice();
    result = m_pEngine->MoveGroup(nId, nParent, pName ? pName->GetString() : nullptr);
    if (result != kTaskGroupSuccess) return result;
    if (!transaction.Commit()) return kResultNoTransaction;
    // The record was read before the move, so it still holds the old parent: moving 12 from 5 to 8
    // keeps 12 and 5. A top-level category keeps 0.
    m_ids = {nId, record.Parent()};
    // The former name is kept only when the move also renamed the category; an empty list tells
    // the undo to leave the name alone.
    if (pName) m_names.push_back(record.Name());
    m_bCanUndo = true;
    return result;
  });
}

DWORD CRKTaskGroup::ReorderGroup(UINT nId, UINT nTarget, bool bBefore) {
  m_bCanUndo = m_bCanRedo = false;
  SetName(u"VXR_TASKMAN_GROUP_REORDER");
  m_nKind = eKindReorder;
  return TASKGROUP_RUN(u"ReorderGroup", [&]() -> DWORD {
    TASKGROUP_TRANSACTION(u"ReorderGroup");
    if (!transaction.Begin()) return kResultNoTransaction;
    CRKGroup5 record;
    DWORD result = m_pEngine->GetGroup(nId, &record);
    if (result != kTaskGroupSuccess) return result;
    std::vector<UINT> siblings;
    // Read before the reorder, since the old neighbour cannot be found afterwards.
    result = ShownSiblings(record, siblings);
    if (result != kTaskGroupSuccess) return result;
    const auto at = std::find(siblings.begin(), siblings.end(), nId);
    // For the siblings 4, 9, 6, moving 9 keeps 6 as the neighbour to stand before, while moving 6
    // keeps 9 as the one to stand after. An only child keeps nothing, and its undo then has
    // nothing to do.
    if (siblings.size() >= 2 && at != siblings.end()) {
      // The last child keeps the one before it, every other the one after it.
      const bool last = at + 1 == siblings.end();
      m_ids = {nId, last ? *(at - 1) : *(at + 1)};
      m_bBefore = !last;
    }
    result = m_pEngine->ReorderGroup(nId, nTarget, bBefore);
    if (result != kTaskGroupSuccess) return result;
    if (!transaction.Commit()) return kResultNoTransaction;
    m_bCanUndo = nTarget != 0;
    return result;
  });
}

// Never undoable, and no earlier task either: the tasks before it kept
// sibling positions that a reset order makes wrong, so the manager is
// emptied before anything else, whether the reset then succeeds or not.
DWORD CRKTaskGroup::ResetGroupOrder(const std::vector<UINT>& ids, VXStringHelper::ECompareMode nMode) {
  m_bCanUndo = m_bCanRedo = false;
  SetName(u"VXR_TASKMAN_GROUP_REORDER");
  m_nKind = eKindResetOrder;
  DeleteBackups();
  if (VXTaskManager* manager = GetTaskManager()) manager->Clear();
  return TASKGROUP_RUN(u"ResetGroupOrder", [&]() -> DWORD {
    TASKGROUP_TRANSACTION(u"ResetGroupOrder");
    if (!transaction.Begin()) return kResultNoTransaction;
    // All categories share one transaction, so a failure at one of them also gives up the orders
    // already reset before it.
    for (UINT id : ids) {
      const DWORD result = ResetChildOrder(id, nMode);
      if (result != kTaskGroupSuccess) return result;
    }
    if (!transaction.Commit()) return kResultNoTransaction;
    return kTaskGroupSuccess;
  });
}

DWORD CRKTaskGroup::ResetChildOrder(UINT nId, VXStringHelper::ECompareMode nMode) {
  std::vector<UINT> children;
  // The id of the "all" category stands for the top level, which has no parent record to read the
  // children from.
  if (nId == m_pEngine->GetAllGroupOid()) {
    const DWORD result = m_pEngine->GetTopLevelGroups(children);
    if (result != kTaskGroupSuccess) return result;
  } else {
    CRKGroup5 record;
    const DWORD result = m_pEngine->GetGroup(nId, &record);
    if (result != kTaskGroupSuccess) return result;
    // Children in a fixed order are left alone, and this counts as success so that the remaining
    // categories are still handled.
    if (record.Flags() & kTaskGroupFixedOrder) return kTaskGroupSuccess;
    children = record.Children();
  }
  if (children.size() < 2) return kTaskGroupSuccess;
  std::vector<CRKGroup5> records;
  for (UINT child : children) {
    CRKGroup5 record;
    if (m_pEngine->GetGroup(child, &record) != kTaskGroupSuccess) continue;
    // System, data-driven and keyword children, and those with a negative sequence, keep their
    // number and take no part in the new count.
    if ((record.Flags() & kTaskGroupFixedOrder) || record.SortSequence() < 0) continue;
    records.push_back(record);
  }
  // This mode sorts nothing: every positive sequence goes back to 0, and siblings with equal
  // sequences are then shown by name.
  if (static_cast<int>(nMode) == kTaskGroupResetSequences) {
    for (CRKGroup5& record : records) {
      if (record.SortSequence() <= 0) continue;
      record.SortSequence() = 0;
      const DWORD result = m_pEngine->SetGroup(&record, 16, 0);
      if (result != kTaskGroupSuccess) return result;
    }
    return kTaskGroupSuccess;
  }
  // The sort is stable, so names that compare as equal in the chosen mode keep the order they had
  // among the children.
  std::stable_sort(records.begin(), records.end(), [nMode](const CRKGroup5& a, const CRKGroup5& b) {
    return VXStringHelper::Compare(a.Name(), b.Name(), nMode, false) < 0;
  });
  int sequence = 0;
  for (CRKGroup5& record : records) {
    // Writes only the numbers that change. If the sorted children have the sequences 0, 5 and 2,
    // the first stays at 0, the second is stored as 1 and the third already has 2, so there is one
    // write.
    if (record.SortSequence() == sequence) {
      ++sequence;
      continue;
    }
    record.SortSequence() = sequence++;
    const DWORD result = m_pEngine->SetGroup(&record, 16, 0);
    if (result != kTaskGroupSuccess) return result;
  }
  return kTaskGroupSuccess;
}

// ---- undo

bool CRKTaskGroup::Undo() {
  const bool result = Guarded(u"CRKTaskGroup::Undo", RK_SOURCE_FILE, __LINE__, false, [&] {
    // Without an engine nothing can be restored, and the answer is false.
    if (!m_pEngine) return false;
    const CRKBusyScope busy = Busy();
    switch (m_nKind) {
      case eKindAssign:
        return UndoAssign();
      case eKindDDUpdate:
        return UndoDDUpdate();
      case eKindDDRemove:
        return UndoDDRemove();
      default:
        return UndoStructure();
    }
  });
  // The backups go whether the undo worked or not, so they serve a single run.
  DeleteBackups();
  return result;
}

bool CRKTaskGroup::UndoStructure() {
  // The kinds that work on one record use the first backup. Without one, nothing was changed and
  // the undo answers true.
  const CRKGroup5* first = m_backups.empty() ? nullptr : m_backups.front().get();
  switch (m_nKind) {
    case eKindAdd:
      return !first || m_pEngine->RemoveGroup(first->Oid()) == kTaskGroupSuccess;
    case eKindAddPath:
      return UndoAddPath();
    case eKindRename: {
      // A rename to the same name changed nothing to take back.
      CRKGroup5 now;
      if (!first || (m_pEngine->GetGroup(first->Oid(), &now) == kTaskGroupSuccess &&
                     now.Name().Compare(first->Name().GetString()) == 0))
        return true;
      return m_pEngine->RenameGroup(first->Oid(), first->Name()) == kTaskGroupSuccess;
    }
    case eKindRemove:
      return RestoreGroups();
    case eKindProperties:
      return !first || m_pEngine->SetGroup(first, 0, 0) == kTaskGroupSuccess;
    case eKindCopy:
      // Removing the top of the copy takes its subcategories along.
      return m_ids.empty() || m_pEngine->RemoveGroup(m_ids.front()) == kTaskGroupSuccess;
    case eKindMove:
      // Without a former name the category keeps the one it has.
      if (m_ids.size() != 2) return true;
      return m_pEngine->MoveGroup(m_ids[0], m_ids[1], m_names.empty() ? nullptr : m_names.front().GetString()) ==
             kTaskGroupSuccess;
    case eKindReorder:
      return m_ids.size() != 2 || m_pEngine->ReorderGroup(m_ids[0], m_ids[1], m_bBefore) == kTaskGroupSuccess;
    default:
      return true;
  }
}

bool CRKTaskGroup::UndoAddPath() {
  TASKGROUP_TRANSACTION(u"Undo");
  if (!transaction.Begin()) return false;
  // With 20, 21 and 22 made inside each other, removing 20 takes the other two along, and their
  // "not found" is passed over. Any other failure returns without a commit, so the categories
  // removed so far come back.
  for (UINT id : m_ids) {
    // Gone with a parent made before it.
    const DWORD result = m_pEngine->RemoveGroup(id);
    if (result == kResultNotFound) continue;
    if (result != kTaskGroupSuccess) return false;
  }
  return transaction.Commit();
}
