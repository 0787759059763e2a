#pragma once
// CRKTaskGroup: the undoable task of the category tree. One task object
// runs one operation: a category or a whole path of categories added,
// renamed, removed with its sub-categories, aliases and favourite-set
// references, its properties recorded before the caller changes them,
// copied (plain copy, formula reference, alias), moved, reordered among its
// siblings, or its siblings' order reset; files assigned to and removed
// from categories (with their version chains); the definitions of
// data-driven categories changed, removed and refreshed; a keyword's
// category found. Each operation keeps what its Undo needs: copies of the
// category records as they were (the backups), the ids it made or moved,
// former names, the data-driven definition before the change. The removal
// hands the favourite sets that lose references to favourites sub-tasks,
// which its Undo undoes after the categories are back.
//
// The structure edits are in RKTasksGroup.cpp, the file assignment, the
// data-driven operations and the keyword lookup in RKTasksGroupAssign.cpp.
//
// Every operation runs on the user-interface thread, inside its own
// transaction on the engine's database where it writes more than once; a
// transaction begun while another one is open (AddGroup inside AddGroups,
// the engine's own inside the task's) is a savepoint of the outer one.
//
// Error rule: the structure edits answer engine codes (10001 success; 10000
// an exception, a failed backup or removal commit; 17201 the transaction
// could not begin or commit; 10010 the user declined; 10020 a category not
// found; 10123 an invalid name; 10124 a duplicate name; 10160 an alias of
// an alias; other engine codes as they come). Nothing that did nothing
// answers 10001: a transaction that cannot begin is 17201, never success.
// The other operations answer bool. An exception is logged (source
// RKTasksGroup), clears CanUndo and CanRedo and answers 10000 or false.
// An Undo that cannot begin its transaction answers false (the task
// manager then empties its stacks).
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "base/VXStringHelper.h"
#include "engine/catalog/VXDataGrouper.h"
#include "src/app/tasks/RKTaskBase.h"
#include "win32/OleDateTime.h"

class CRKGroup5;
class CRKProgressDialog;

class CRKTaskGroup : public CRKTaskBase {
 public:
  // The kind of the last operation, which decides what Undo does.
  enum EKind : DWORD {
    eKindNone = 0,
    eKindAssign = 1,       // Assign, UnAssign, Empty
    eKindAdd = 2,          // AddGroup
    eKindAddPath = 3,      // AddGroups
    eKindRename = 4,       // RenameGroup
    eKindRemove = 5,       // RemoveGroup, RemoveGroups
    eKindProperties = 6,   // UpdateProperties
    eKindCopy = 7,         // CopyGroup
    eKindMove = 8,         // MoveGroup
    eKindReorder = 9,      // ReorderGroup
    eKindResetOrder = 10,  // ResetGroupOrder
    eKindDDUpdate = 11,    // UpdateDDDef
    eKindDDRemove = 12,    // RemoveDDDef
  };
  // Bits of CopyGroup's mode.
  enum : DWORD { eCopySubGroups = 1, eCopyReference = 2, eCopyAlias = 4 };
  // Result codes of the structure edits.
  enum : DWORD {
    kResultFailed = 10000,
    kResultSuccess = 10001,
    kResultDeclined = 10010,
    kResultNotFound = 10020,
    kResultInvalidName = 10123,
    kResultDuplicateName = 10124,
    kResultAliasOfAlias = 10160,
    kResultNoTransaction = 17201,
  };
  // Option 71 of the engine: 1 lets assignments follow version chains.
  static constexpr int kOptionVersionPropagation = 71;
  // The relation attribute whose version chains assignments follow.
  static constexpr UINT kVersionMask = 0x200;

  explicit CRKTaskGroup(bool bInteractive = true);
  ~CRKTaskGroup() override;

  // ---- the structure (RKTasksGroup.cpp)
  // A new category below the parent (0 or 1: the top level) with the files
  // given, marked for the colour code when asked.
  DWORD AddGroup(UINT nParent, const CString& strName, UINT& nNewId, const std::vector<UINT>* pFiles,
                 bool bColorMarker);
  // Each text a path of names split at "|" (quotation marks protect a bar
  // and are dropped; two give one): names that exist below the parent are
  // followed, the others made; the ids made go to pCreated. Everything made
  // before a failure stays (committed).
  DWORD AddGroups(UINT nParent, const std::vector<CString>& paths, std::vector<UINT>* pCreated, bool bColorMarker);
  // The same name changes nothing and still succeeds.
  DWORD RenameGroup(UINT nId, const CString& strName);
  // With the sub-categories and every alias of them (after a question for
  // an interactive task).
  DWORD RemoveGroup(UINT nId);
  DWORD RemoveGroups(const std::vector<UINT>& ids);
  // Records the category before the caller changes and stores it.
  DWORD UpdateProperties(UINT nId);
  // Copies the source below the target (1: the top level) as mode says,
  // with the new name when one is given.
  DWORD CopyGroup(UINT nSource, UINT nTarget, UINT& nNewId, DWORD dwMode, const CString* pName);
  DWORD MoveGroup(UINT nId, UINT nParent, const CString* pName);
  // Next to the target sibling: before it or after it.
  DWORD ReorderGroup(UINT nId, UINT nTarget, bool bBefore);
  // The children of each category (1: the top level) sorted by name, or for
  // mode 32768 their sequence numbers reset; undoable when a number changed
  // (the undo gives each changed category its number back).
  DWORD ResetGroupOrder(const std::vector<UINT>& ids, VXStringHelper::ECompareMode nMode);

  // ---- files and data-driven categories (RKTasksGroupAssign.cpp)
  bool Assign(UINT nGroup, const std::vector<UINT>& files);
  bool UnAssign(UINT nGroup, const std::vector<UINT>& files);
  // Into every category of the list (and out of every one of pRemoveFrom
  // first), sealed categories passed over, in one transaction.
  bool Assign(const std::vector<UINT>& groups, const std::vector<UINT>& files, const std::vector<UINT>* pRemoveFrom,
              DWORD dwEventValue);
  bool UnAssign(const std::vector<UINT>& groups, const std::vector<UINT>& files, DWORD dwEventValue);
  bool Empty(UINT nGroup);
  bool UpdateDDDef(UINT nGroup, const VXDataGrouper::SData& definition);
  bool RemoveDDDef(UINT nGroup, bool bKeepChildren);
  // Recalculates the data-driven categories with a progress dialog for an
  // interactive task (Cancel offered by the list form), never undoable.
  bool RefreshDD(UINT nGroup, CWnd* pParent);
  bool RefreshDD(const std::vector<UINT>& groups, CWnd* pParent);
  // Finds the category of a keyword path and reports it; beeps when none.
  bool GotoGroup(const CString& strKeyword);

  DWORD GetMemorySize() const override;
  bool Undo() override;

  EKind GetKind() const { return m_nKind; }
  const std::vector<UINT>& GetIds() const { return m_ids; }
  const std::vector<CString>& GetNames() const { return m_names; }
  size_t GetBackupCount() const { return m_backups.size(); }
  const CRKGroup5& GetBackup(size_t nIndex) const { return *m_backups[nIndex]; }
  bool GetBefore() const { return m_bBefore; }
  CRKProgressDialog* GetProgressDialog() const { return m_pProgress.get(); }
  // The category GotoGroup found (0: none).
  UINT GetFoundGroup() const { return m_nFoundGroup; }

  // Runs after each category RefreshDD recalculated, for the tests of Cancel.
  void SetAfterRefreshForTesting(std::function<void(UINT)> hook) { m_afterRefreshTestHook = std::move(hook); }

 private:
  // ---- structure steps
  bool BackupGroups(const std::vector<UINT>& ids);
  bool BackupGroupTree(UINT nId);
  DWORD ShownSiblings(const CRKGroup5& record, std::vector<UINT>& siblings);
  // The sibling shown after the category (0 when it is the last or cannot be read).
  UINT NextSibling(const CRKGroup5& record);
  // The favourite sets lose their references to the category through sub-tasks.
  void BackupFavoriteReferences(UINT nId);
  bool AliasesOfTree(UINT nId, std::vector<UINT>& aliases);
  DWORD RemoveWithAliases(const std::vector<UINT>& ids, bool bSeveral);
  bool RestoreGroups();
  DWORD InnerCopyGroup(UINT nSource, UINT nTarget, UINT& nNewId, DWORD dwMode, const CString* pName);
  DWORD CopyRecord(const CRKGroup5& source, UINT nTarget, DWORD dwMode, const CString* pName, CRKGroup5& record);
  DWORD CopyContents(UINT nSource, const CRKGroup5& source, UINT nNewId, DWORD dwMode);
  DWORD ResetChildOrder(UINT nId, VXStringHelper::ECompareMode nMode);
  // The first child of that exact name below the parent (0 and 1: the top level); 0 when none.
  UINT FindChild(UINT nParent, const CString& strName, DWORD& dwResult);
  void DeleteBackups();
  void KeepBackup(const CRKGroup5& record);
  bool UndoStructure();
  bool UndoAddPath();

  // ---- assignment steps
  void KeywordNotice() const;
  void KeywordNoticeForFirst(const std::vector<UINT>& groups) const;
  CBitVector VersionsOf(const std::vector<UINT>& files);
  // The categories the files' relations propagate, each once.
  CBitVector PropagatedGroups(const std::vector<UINT>& files, const CBitVector& versions);
  bool ReadUnsealed(UINT nGroup, CRKGroup5& record) const;
  bool AssignOne(UINT nGroup, const std::vector<UINT>& files, bool bAssign);
  bool AssignMany(const std::vector<UINT>& groups, const std::vector<UINT>& files, const std::vector<UINT>* pRemoveFrom,
                  DWORD dwEventValue);
  bool UnAssignMany(const std::vector<UINT>& groups, const std::vector<UINT>& files, DWORD dwEventValue);
  bool UndoAssign();
  bool UndoDDUpdate();
  bool UndoDDRemove();
  bool RefreshGroups(const std::vector<UINT>& groups, CWnd* pParent, bool bCancellable);
  void ShowProgress(LPCWSTR lpszHeadline, CWnd* pParent, bool bCancellable);
  void HideProgress();
  static bool RefreshProgress(VXDataGrouper::ECallbackMsg nMsg, ULONG_PTR nTask, UINT a, LONG b);

  // Runs an operation: the method tracker and the catch-all; an exception
  // clears CanUndo and CanRedo and answers the failure value.
  template <typename Result, typename Body>
  Result Guarded(const char16_t* lpszMethod, const char16_t* lpszSource, int nLine, Result failure, Body&& body) {
    if (!m_pEngine) return failure;
    bool bThrew = true;
    const Result result = RKTaskRun(Log(), lpszMethod, lpszSource, nLine, failure, [&] {
      const Result value = body();
      bThrew = false;
      return value;
    });
    if (bThrew) m_bCanUndo = m_bCanRedo = false;
    return result;
  }

  struct SProgressCloser {
    void operator()(CRKProgressDialog* pDialog) const;
  };

  EKind m_nKind = eKindNone;
  std::vector<std::unique_ptr<CRKGroup5>> m_backups;
  std::vector<UINT> m_ids;
  std::vector<CString> m_names;
  bool m_bBefore = false;
  // RemoveGroup: each topmost removed category with the sibling that
  // followed it (0: none), so that the restore puts it back in its place.
  std::vector<std::pair<UINT, UINT>> m_places;
  bool m_bHadDefinition = false;
  VXDataGrouper::SData m_savedDefinition;
  DWORD m_dwSavedDefinitionFlags = 0;
  COleDateTime m_savedDefinitionTime;
  std::unique_ptr<CRKProgressDialog, SProgressCloser> m_pProgress;
  // The thread that runs the operation: the progress callback pumps the
  // dialog only there (the data grouper also calls it from its workers).
  DWORD m_dwThread = 0;
  UINT m_nFoundGroup = 0;
  std::function<void(UINT)> m_afterRefreshTestHook;
};
