// CRKTaskGroup (RKTasksGroup.h): the files of categories with their
// version chains, the definitions of data-driven categories and their
// refresh, the category of a keyword, and the Undo of those kinds. The
// structure edits are in RKTasksGroup.cpp.
#include <utility>

#include "base/BitVector.h"
#include "base/VXProperty.h"
#include "engine/catalog/RKGroup5.h"
#include "engine/catalog/RKRelationManager.h"
#include "engine/catalog/VXDataGrouperManager.h"
#include "engine/core/RKEngine5.h"
#include "engine/core/RKEngineFrame.h"
#include "src/app/feedback/RKProgressDialog.h"
#include "src/app/resmanager/RKResManager.h"
#include "src/app/tasks/RKTasksGroup.h"
#include "ui/AfxWin.h"
#include "ui/MessageBox.h"
#include "win32/ScopeExit.h"
#include "win32/Sync.h"

// Edits the files of categories and the definitions of data-driven ones through the engine,
// storing what an edit overwrites before it is written. The editing calls set the undo flags, the
// name and the kind, then run their body through Guarded; the body's outcome decides m_bCanUndo.
// File edits are played back from m_backups by UndoAssign, definition edits from m_ids and the
// saved definition by UndoDDUpdate and UndoDDRemove, so an undo needs the object that made the
// edit. Refreshes and the keyword look-up leave nothing to undo; the refresh loop and its callback
// share m_pProgress and m_dwThread.
#define TASKGROUPASSIGN_RUN(name, ...) Guarded(u"CRKTaskGroup::" name, RK_SOURCE_FILE, __LINE__, false, __VA_ARGS__)
// Declares a local named transaction, so a scope can use it once, and the object lives until that
// scope ends. Begin and Commit stay with the user of the macro. The name must be a string literal,
// because it is joined to the prefix by adjacency.
#define TASKGROUPASSIGN_TRANSACTION(name) \
  CRKTaskTransaction transaction(m_pEngine, false, u"CRKTaskGroup::" name, __LINE__)

namespace {

constexpr DWORD kTaskGroupAssignSuccess = CRKTaskGroup::kResultSuccess;

}  // namespace

// ---- the pieces every assignment shares

void CRKTaskGroup::KeywordNotice() const {
  RKSetStatusTextId(u"VXR_CATEGORY_KEYWORDS_ASSIGN");
  // Pumped after the text is set, so that the bar is drawn before the engine calls that follow
  // occupy this thread.
  RKPumpPaintMessages();
}

// Gives the notice at most once: for {5, 9, 12} with 9 and 12 keyword children, 5 is read, 9 gives
// the notice and 12 is not read. An id that cannot be read is passed over here; the callers read
// it again in their own loop and fail there.
void CRKTaskGroup::KeywordNoticeForFirst(const std::vector<UINT>& groups) const {
  for (UINT id : groups) {
    CRKGroup5 record;
    if (m_pEngine->GetGroup(id, &record) != kTaskGroupAssignSuccess || !record.IsKeywordChild()) continue;
    KeywordNotice();
    return;
  }
}

// Only version masters start a chain: the chain is asked for them alone,
// which is the same chain at a fraction of the cost for a large selection.
CBitVector CRKTaskGroup::VersionsOf(const std::vector<UINT>& files) {
  CBitVector versions;
  const VXProperty* option = m_pEngine->VXPGetProperty(kOptionVersionPropagation);
  // Each early return hands back an empty set, which callers need not treat specially: joined to
  // the files it adds nothing, and PropagatedGroups returns at once on it.
  if (!option || option->GetInt() != 1 || files.empty()) return versions;
  CRKRelationManager& relations = m_pEngine->RelationManager();
  CBitVector masters;
  if (!relations.GetMasterFiles(CBitVector(files), masters) || masters.IsEmpty()) return versions;
  std::vector<UINT> starts;
  masters.Convert(starts);
  relations.GetVersionsChain(starts, versions, kVersionMask, false, nullptr);
  return versions;
}

// Only version masters propagate anything: the others are not asked one by one.
CBitVector CRKTaskGroup::PropagatedGroups(const std::vector<UINT>& files, const CBitVector& versions) {
  CBitVector groups;
  if (versions.IsEmpty()) return groups;
  CRKRelationManager& relations = m_pEngine->RelationManager();
  CBitVector masters;
  if (!relations.GetMasterFiles(CBitVector(files), masters)) return groups;
  // NextSet finds the first set bit at or after its argument, and 0xFFFFFFFF means there is none.
  // For masters {4, 9} the calls are NextSet(0) = 4, NextSet(5) = 9 and NextSet(10) = the end.
  for (UINT file = masters.NextSet(0); file != 0xFFFFFFFF; file = masters.NextSet(file + 1)) {
    CBitVector propagated;
    // The sets are joined, so one master is enough to put a category in the result: {20} from one
    // and {20, 31} from another give {20, 31}. A master whose look-up fails adds nothing and does
    // not stop the rest.
    if (relations.GetPropagationGroups(file, propagated)) groups |= propagated;
  }
  return groups;
}

// False covers both a category that cannot be read and a sealed one, so callers skip the two
// alike. Where an unreadable id has to fail the operation, GetGroup is called directly instead.
bool CRKTaskGroup::ReadUnsealed(UINT nGroup, CRKGroup5& record) const {
  return m_pEngine->GetGroup(nGroup, &record) == kTaskGroupAssignSuccess && !record.IsSealed();
}

// ---- one category, for the automation objects: no transaction of its own

bool CRKTaskGroup::Assign(UINT nGroup, const std::vector<UINT>& files) { return AssignOne(nGroup, files, true); }

bool CRKTaskGroup::UnAssign(UINT nGroup, const std::vector<UINT>& files) { return AssignOne(nGroup, files, false); }

bool CRKTaskGroup::AssignOne(UINT nGroup, const std::vector<UINT>& files, bool bAssign) {
  m_bCanUndo = false;
  SetName(bAssign ? u"VXR_TASKMAN_GROUP_ASSIGN" : u"VXR_TASKMAN_GROUP_UNASSIGN");
  // Removing has the same kind as adding: UndoAssign writes whole earlier sets back and need not
  // know which way the change went.
  m_nKind = eKindAssign;
  m_bCanUndo = TASKGROUPASSIGN_RUN(u"Assign", [&] {
    CRKGroup5 record;
    if (m_pEngine->GetGroup(nGroup, &record) != kTaskGroupAssignSuccess) return false;
    {
      const CRKBusyScope busy = Busy();
      if (record.IsKeywordChild()) KeywordNotice();
      KeepBackup(record);
      // An alias's files are its target's: the target's set is the one to keep.
      if (record.IsAlias()) {
        CRKGroup5 target;
        if (m_pEngine->GetGroup(record.Alias(), &target) != kTaskGroupAssignSuccess) return false;
        // Kept after the alias, an order UndoAssign relies on: for alias 7 of target 3 the backups
        // are 7, 3, and the undo writes 3, then 7.
        KeepBackup(target);
      }
    }
    const CBitVector versions = VersionsOf(files);
    if (bAssign) {
      if (m_pEngine->AddGroupFiles(nGroup, files, true, 0) != kTaskGroupAssignSuccess) return false;
      // The versions join only a category their masters propagate. With files {4}, versions {5, 6}
      // and propagated categories {20}, category 20 gets 4, 5 and 6, while category 21 gets 4
      // alone.
      if (PropagatedGroups(files, versions).Test(nGroup)) m_pEngine->AddGroupFiles(nGroup, versions, true, 0);
    } else {
      // The versions leave with their masters, propagated or not.
      CBitVector all(files);
      all |= versions;
      if (m_pEngine->RemoveGroupFiles(nGroup, all, true, 0) != kTaskGroupAssignSuccess) return false;
    }
    m_pEngine->UpdateFavoriteSetGroupLRU(nGroup, 0);
    return true;
  });
  return m_bCanUndo;
}

// ---- several categories, in one transaction

bool CRKTaskGroup::Assign(const std::vector<UINT>& groups, const std::vector<UINT>& files,
                          const std::vector<UINT>* pRemoveFrom, DWORD dwEventValue) {
  m_bCanUndo = m_bCanRedo = false;
  SetName(u"VXR_TASKMAN_GROUP_ASSIGN");
  m_nKind = eKindAssign;
  // AssignMany answers true only through a successful Commit, so undo is offered only for a change
  // that went through as a whole.
  m_bCanUndo = TASKGROUPASSIGN_RUN(u"Assign", [&] { return AssignMany(groups, files, pRemoveFrom, dwEventValue); });
  return m_bCanUndo;
}

bool CRKTaskGroup::AssignMany(const std::vector<UINT>& groups, const std::vector<UINT>& files,
                              const std::vector<UINT>* pRemoveFrom, DWORD dwEventValue) {
  TASKGROUPASSIGN_TRANSACTION(u"Assign");
  if (!transaction.Begin()) return false;
  const CRKBusyScope busy = Busy();
  const CBitVector versions = VersionsOf(files);
  const CBitVector fileSet(files);
  if (pRemoveFrom) {
    // The copies are all taken before the first removal. With an alias and its target both in the
    // list, removing from one would otherwise change the other's set before it was kept.
    for (UINT id : *pRemoveFrom) {
      CRKGroup5 record;
      if (m_pEngine->GetGroup(id, &record) != kTaskGroupAssignSuccess) return false;
      if (!record.IsSealed()) KeepBackup(record);
    }
    for (UINT id : *pRemoveFrom) {
      CRKGroup5 record;
      if (!ReadUnsealed(id, record)) continue;
      if (m_pEngine->RemoveGroupFiles(id, fileSet, true, dwEventValue) != kTaskGroupAssignSuccess) return false;
    }
  }
  KeywordNoticeForFirst(groups);
  for (UINT id : groups) {
    CRKGroup5 record;
    if (m_pEngine->GetGroup(id, &record) != kTaskGroupAssignSuccess) return false;
    // Tested before KeepBackup, so that the undo does not write to a category this call left
    // alone.
    if (record.IsSealed()) continue;
    KeepBackup(record);
    if (m_pEngine->AddGroupFiles(id, fileSet, true, dwEventValue) != kTaskGroupAssignSuccess) return false;
    m_pEngine->UpdateFavoriteSetGroupLRU(id, dwEventValue);
  }
  // The versions follow into the categories of the list their masters'
  // relations propagate: those alone are backed up, so Undo takes it back.
  const CBitVector propagated = PropagatedGroups(files, versions);
  if (!propagated.IsEmpty()) {
    // Only categories of the list are visited: with groups {20, 21} and propagated {20, 31}, the
    // versions go into 20, and 31 is not touched. No backup is taken here, since the loop above
    // kept each unsealed category before its first change and a copy made now would contain the
    // new files.
    for (UINT id : groups) {
      CRKGroup5 record;
      if (!propagated.Test(id) || !ReadUnsealed(id, record)) continue;
      if (m_pEngine->AddGroupFiles(id, versions, true, dwEventValue) != kTaskGroupAssignSuccess) return false;
    }
    if (pRemoveFrom) {
      for (UINT id : *pRemoveFrom) {
        CRKGroup5 record;
        if (!ReadUnsealed(id, record)) continue;
        if (m_pEngine->RemoveGroupFiles(id, versions, true, dwEventValue) != kTaskGroupAssignSuccess) return false;
      }
    }
  }
  // Reached only when no step failed; the earlier returns leave the transaction without a Commit.
  return transaction.Commit();
}

bool CRKTaskGroup::UnAssign(const std::vector<UINT>& groups, const std::vector<UINT>& files, DWORD dwEventValue) {
  m_bCanUndo = m_bCanRedo = false;
  SetName(u"VXR_TASKMAN_GROUP_UNASSIGN");
  m_nKind = eKindAssign;
  m_bCanUndo = TASKGROUPASSIGN_RUN(u"UnAssign", [&] { return UnAssignMany(groups, files, dwEventValue); });
  return m_bCanUndo;
}

bool CRKTaskGroup::UnAssignMany(const std::vector<UINT>& groups, const std::vector<UINT>& files, DWORD dwEventValue) {
  // Nothing to take the files from: nothing done, nothing to undo.
  if (groups.empty()) return false;
  TASKGROUPASSIGN_TRANSACTION(u"UnAssign");
  if (!transaction.Begin()) return false;
  const CRKBusyScope busy = Busy();
  // The versions leave with their masters, propagated or not.
  CBitVector all(files);
  all |= VersionsOf(files);
  KeywordNoticeForFirst(groups);
  for (UINT id : groups) {
    CRKGroup5 record;
    if (m_pEngine->GetGroup(id, &record) != kTaskGroupAssignSuccess) return false;
    if (record.IsSealed()) continue;
    KeepBackup(record);
    if (m_pEngine->RemoveGroupFiles(id, all, true, dwEventValue) != kTaskGroupAssignSuccess) return false;
    m_pEngine->UpdateFavoriteSetGroupLRU(id, dwEventValue);
  }
  return transaction.Commit();
}

bool CRKTaskGroup::Empty(UINT nGroup) {
  m_bCanUndo = false;
  SetName(u"VXR_TASKMAN_GROUP_UNASSIGN");
  m_nKind = eKindAssign;
  m_bCanUndo = TASKGROUPASSIGN_RUN(u"Empty", [&] {
    TASKGROUPASSIGN_TRANSACTION(u"Empty");
    if (!transaction.Begin()) return false;
    CRKGroup5 record;
    if (m_pEngine->GetGroup(nGroup, &record) != kTaskGroupAssignSuccess) return false;
    KeepBackup(record);
    // An empty set replaces the whole content, so the files need not be listed first. The copy
    // kept above is what brings them back.
    if (m_pEngine->SetGroupFiles(nGroup, CBitVector(), true, 0) != kTaskGroupAssignSuccess) return false;
    m_pEngine->UpdateFavoriteSetGroupLRU(nGroup, 0);
    return transaction.Commit();
  });
  return m_bCanUndo;
}

// Newest backup first: an alias's target gets its set back before the
// alias, whose set is its target's.
bool CRKTaskGroup::UndoAssign() {
  TASKGROUPASSIGN_TRANSACTION(u"Undo");
  if (!transaction.Begin()) return false;
  for (auto it = m_backups.rbegin(); it != m_backups.rend(); ++it) {
    CBitVector files;
    (*it)->GetFiles(m_pEngine->Catalog(), files);
    // The whole earlier set is written, not the difference: if {1, 2} became {1, 2, 3}, the undo
    // writes {1, 2}, and a file that joined later leaves as well.
    if (m_pEngine->SetGroupFiles((*it)->Oid(), files, true, 0) != kTaskGroupAssignSuccess) return false;
  }
  return transaction.Commit();
}

// ---- data-driven definitions

bool CRKTaskGroup::UpdateDDDef(UINT nGroup, const VXDataGrouper::SData& definition) {
  m_bCanUndo = m_bCanRedo = false;
  SetName(u"VXR_TASKMAN_GROUP_DDUPDATE");
  m_nKind = eKindDDUpdate;
  return TASKGROUPASSIGN_RUN(u"UpdateDDDef", [&] {
    VXDataGrouperManager* grouper = m_pEngine->DataGrouperManager();
    if (!grouper) return false;
    // Read before the new definition overwrites it. False is no error here: it records that the
    // category had no definition, and UndoDDUpdate then deletes the new one instead of restoring.
    m_bHadDefinition =
        grouper->GetGroupData(nGroup, m_savedDefinition, &m_dwSavedDefinitionFlags, &m_savedDefinitionTime);
    if (!grouper->SetGroupData(nGroup, definition)) return false;
    // Added only after the write succeeded, because the undo takes an empty m_ids to mean that
    // nothing was changed. The undo reads the front id alone.
    m_ids.push_back(nGroup);
    m_bCanUndo = true;
    return true;
  });
}

bool CRKTaskGroup::RemoveDDDef(UINT nGroup, bool bKeepChildren) {
  m_bCanUndo = m_bCanRedo = false;
  SetName(u"VXR_TASKMAN_GROUP_DDUPDATE");
  m_nKind = eKindDDRemove;
  return TASKGROUPASSIGN_RUN(u"RemoveDDDef", [&] {
    const CRKBusyScope busy = Busy();
    VXDataGrouperManager* grouper = m_pEngine->DataGrouperManager();
    if (!grouper) return false;
    m_bHadDefinition =
        grouper->GetGroupData(nGroup, m_savedDefinition, &m_dwSavedDefinitionFlags, &m_savedDefinitionTime);
    // Without a definition there is nothing to remove, and the call ends before any write.
    if (!m_bHadDefinition) return false;
    TASKGROUPASSIGN_TRANSACTION(u"RemoveDDDef");
    if (!transaction.Begin()) return false;
    // The record as it was before the deletion, which clears the root's
    // flags itself: the undo gives them back from it.
    CRKGroup5 record;
    // A failed read does not stop the deletion. No backup is kept then, and UndoDDRemove restores
    // the definition without touching the flags.
    const bool read = m_pEngine->GetGroup(nGroup, &record) == kTaskGroupAssignSuccess;
    const bool deleted = grouper->DeleteGroupData(nGroup, bKeepChildren);
    if (deleted) {
      m_ids.push_back(nGroup);
      if (read) {
        KeepBackup(record);
        CRKGroup5 now;
        // The record is read again after the deletion, so that writing it back keeps whatever the
        // deletion changed in it and takes off only the two flags.
        if (m_pEngine->GetGroup(nGroup, &now) == kTaskGroupAssignSuccess) {
          now.Flags() &= ~(CRKGroup5::eFlagDDRoot | CRKGroup5::eFlagSystem);
          m_pEngine->SetGroup(&now, 2, 0);
        }
      }
      m_bCanUndo = true;
    }
    // Nothing else was written when the deletion failed.
    transaction.Commit();
    return deleted;
  });
}

bool CRKTaskGroup::UndoDDUpdate() {
  VXDataGrouperManager* grouper = m_pEngine->DataGrouperManager();
  // Tested before the grouper, so that undoing an edit that wrote nothing succeeds even without
  // one.
  if (m_ids.empty()) return true;
  if (!grouper) return false;
  if (m_bHadDefinition)
    return grouper->SetGroupData(m_ids.front(), m_savedDefinition, &m_dwSavedDefinitionFlags, &m_savedDefinitionTime);
  // The edit created the definition, so undoing it means deleting it. The true is the
  // bKeepChildren argument that RemoveDDDef passes in the same place.
  return grouper->DeleteGroupData(m_ids.front(), true);
}

bool CRKTaskGroup::UndoDDRemove() {
  VXDataGrouperManager* grouper = m_pEngine->DataGrouperManager();
  if (m_ids.empty()) return true;
  if (!grouper) return false;
  TASKGROUPASSIGN_TRANSACTION(u"Undo");
  if (!transaction.Begin()) return false;
  if (m_bHadDefinition &&
      !grouper->SetGroupData(m_ids.front(), m_savedDefinition, &m_dwSavedDefinitionFlags, &m_savedDefinitionTime))
    return false;
  if (!m_backups.empty()) {
    // Read after the definition is back, and only its flags are replaced, so the other fields keep
    // their present values. The front backup is the record from before the deletion.
    CRKGroup5 record;
    if (m_pEngine->GetGroup(m_ids.front(), &record) != kTaskGroupAssignSuccess) return false;
    record.Flags() = m_backups.front()->Flags();
    if (m_pEngine->SetGroup(&record, 128, 0) != kTaskGroupAssignSuccess) return false;
  }
  return transaction.Commit();
}

// ---- refreshing data-driven categories

void CRKTaskGroup::ShowProgress(LPCWSTR lpszHeadline, CWnd* pParent, bool bCancellable) {
  // m_pProgress then stays null, as it does when the window cannot be created, and the refresh
  // runs without a dialog. Code that uses the pointer has to test it.
  if (!m_bInteractive) return;
  std::unique_ptr<CRKProgressDialog, SProgressCloser> dialog(new CRKProgressDialog(pParent, bCancellable));
  dialog->m_nLastEstimate = 0;
  dialog->EnableEstimate(true);
  dialog->SetPos(0);
  dialog->SetMainInstructionId(lpszHeadline);
  dialog->ShowProgressBar(true, true);
  if (dialog->CreateModeless()) m_pProgress = std::move(dialog);
}

void CRKTaskGroup::HideProgress() {
  try {
    // Runs from a scope exit, possibly while another exception is unwinding; one escaping from
    // there would end the program, so everything is caught and logged.
    m_pProgress.reset();
  } catch (...) {
    if (CTZLLogfile* log = Log()) log->AddError(u"...", __LINE__, RK_SOURCE_FILE);
  }
}

// The data grouper calls it from its workers too: only the operation's
// own thread may touch the dialog's window.
bool CRKTaskGroup::RefreshProgress(VXDataGrouper::ECallbackMsg, ULONG_PTR nTask, UINT, LONG) {
  auto* task = reinterpret_cast<CRKTaskGroup*>(nTask);
  CRKProgressDialog* dialog = task ? task->m_pProgress.get() : nullptr;
  // Without a dialog there is no cancelling, and the answer is true throughout.
  if (!dialog) return true;
  if (::GetCurrentThreadId() == task->m_dwThread) dialog->PumpMessages();
  return !dialog->m_bCancelled;
}

bool CRKTaskGroup::RefreshDD(UINT nGroup, CWnd* pParent) {
  return TASKGROUPASSIGN_RUN(u"RefreshDD", [&] { return RefreshGroups({nGroup}, pParent, false); });
}

bool CRKTaskGroup::RefreshDD(const std::vector<UINT>& groups, CWnd* pParent) {
  // An empty list counts as done. RefreshGroups would start from a false result, run no refresh
  // and show the busy message.
  if (groups.empty()) return true;
  return TASKGROUPASSIGN_RUN(u"RefreshDD", [&] { return RefreshGroups(groups, pParent, true); });
}

bool CRKTaskGroup::RefreshGroups(const std::vector<UINT>& groups, CWnd* pParent, bool bCancellable) {
  m_bCanUndo = m_bCanRedo = false;
  VXDataGrouperManager* grouper = m_pEngine->DataGrouperManager();
  if (!grouper) return false;
  const CRKBusyScope busy = Busy();
  RKSetStatusTextId(u"VXR_CATEGORY_DD_REFRESH");
  // Set before the refresh starts, since RefreshProgress compares its own thread with it to decide
  // whether it may pump messages.
  m_dwThread = ::GetCurrentThreadId();
  ShowProgress(u"VXR_CATEGORY_PROGRESSDLG_HEADLINE", pParent, bCancellable);
  bool result = false;
  {
    // Closes the dialog when an exception leaves the loop too, and, as the block ends before the
    // message below, the dialog is gone by the time that message appears.
    auto hide = plat::MakeScopeExit([&] { HideProgress(); });
    const bool several = groups.size() > 1;
    // For several categories the bar counts them: with three the range is 0 to 3 and the positions
    // are 0, 1 and 2, each set before its category is refreshed.
    if (m_pProgress && several) {
      m_pProgress->ShowProgressBar(true, false);
      m_pProgress->SetRange(0, static_cast<int>(groups.size()));
    }
    for (size_t i = 0; i < groups.size(); ++i) {
      if (m_pProgress) {
        // Pumped before m_bCancelled is tested, so that a click already waiting takes effect
        // before the next category begins.
        m_pProgress->PumpMessages();
        CString name;
        m_pEngine->GetFullGroupName(groups[i], name);
        m_pProgress->SetContent(name);
        if (several) m_pProgress->SetPos(static_cast<int>(i));
        if (m_pProgress->m_bCancelled) break;
      }
      // The task travels as a pointer-sized integer, which RefreshProgress casts back to
      // CRKTaskGroup.
      result = grouper->RefreshGroup(groups[i], &CRKTaskGroup::RefreshProgress, reinterpret_cast<ULONG_PTR>(this),
                                     nullptr);
      if (m_afterRefreshTestHook) m_afterRefreshTestHook(groups[i]);
    }
  }
  if (!result) ShowMessage(u"VXR_MSG_APP_BUSY_BACKGROUNDTASK", pParent, CRKResManager::kButtonOK, IDOK);
  return result;
}

// ---- the category of a keyword

bool CRKTaskGroup::GotoGroup(const CString& strKeyword) {
  m_bCanUndo = m_bCanRedo = false;
  // Zero stays when no category is found. The result does not tell that case apart, as a look-up
  // that finds nothing also answers true.
  m_nFoundGroup = 0;
  return TASKGROUPASSIGN_RUN(u"GotoGroup", [&] {
    VXDataGrouperManager* grouper = m_pEngine->DataGrouperManager();
    const UINT root = m_pEngine->GetKeywordsGroupOid();
    // A lambda, so the state is asked afresh at each use: after a refresh that settled the
    // keywords root, the later test does not start a second one.
    const auto pending = [&] { return grouper && grouper->IsGroupPending(root); };
    std::vector<UINT> ids;
    if (m_pEngine->GetKeywordGroups(strKeyword, ids) != kTaskGroupAssignSuccess) {
      ids.clear();
      // The keyword may be missing only because the keywords root is still to be refreshed, so the
      // look-up is repeated once after that refresh.
      if (pending()) {
        RefreshDD(root, AfxGetMainWnd());
        if (m_pEngine->GetKeywordGroups(strKeyword, ids) != kTaskGroupAssignSuccess) return true;
      }
    }
    if (ids.empty()) {
      ::MessageBeep(0);
      return true;
    }
    if (pending()) RefreshDD(root, AfxGetMainWnd());
    // When the keyword has several categories, the first one returned is taken.
    m_nFoundGroup = ids.front();
    // The database view, which shows a category in its Categories tab, is not part of the program yet.
    if (CTZLLogfile* log = Log())
      log->AddFormat(u"GotoGroup: the keyword's category is %lu; no database view shows it.\n", 10, __LINE__,
                     RK_SOURCE_FILE, static_cast<ULONG>(m_nFoundGroup));
    return true;
  });
}
