#pragma once
// CRKTaskFavorites: the undoable task of the favourite sets, and the runner
// of a favourite on files. Each set operation keeps a copy of the set as it
// was and Undo stores that copy back (or adds it again, or deletes the set
// that was added); the favourites panel reloads its sets when the task
// manager's application event 43 names this family. The set operations
// change the caller's set object in place before it is stored, and find a
// favourite by its GUID, compared exactly.
//
// A favourite runs on files by its kind (ApplyFavorite): categories, folders,
// a script, a collection, an application or a metadata template, each
// through the task of its family, which goes to the task manager when it
// succeeded. LaunchApplication starts an application favourite's program
// with the files through the process launcher and the drop launcher RKPL5.
//
// Everything runs on the user-interface thread; a launch blocks it while
// the process launcher waits for the drop launcher to take the list over.
//
// Error rule: every operation answers false (CanUndo false, the copy
// dropped) when the engine does not answer 10001, the favourite is not in
// the set, or an exception ends it (logged, source RKTasksFavorites); Undo
// answers whether the engine stored the copy. ApplyFavorite answers whether
// what the favourite says was done: false for a task that failed, the first
// folder that a copy or move could not reach, a script that is not found, a
// program that did not start, a favourite without its target or a kind that
// runs nothing.
#include <memory>
#include <vector>

#include "src/app/tasks/RKTaskBase.h"

class CRKFavorite;
class CRKFavoriteSet;
class CWnd;

class CRKTaskFavorites : public CRKTaskBase {
 public:
  // What Undo does with the saved copy.
  enum EUndoKind : int {
    eUndoNothing = 0,
    eUndoUpdate = 1,  // store the copy again
    eUndoAdd = 2,     // add the copy as a set again
    eUndoDelete = 3,  // delete the set whose id the copy holds
  };

  // The drop launcher's program file in the program folder.
  static constexpr const char16_t* kDropLauncherProgram = u"RKPL5";

  explicit CRKTaskFavorites(bool bInteractive = true);
  ~CRKTaskFavorites() override;

  // Without a reference favourite, or one that is not in the set, the
  // favourite goes to the end; else in front of the reference or right
  // after it.
  bool AddFavorite(CRKFavoriteSet* pSet, const CRKFavorite& favorite, const CRKFavorite* pReference, bool bBefore,
                   DWORD dwNotify);
  bool DeleteFavorite(CRKFavoriteSet* pSet, const CRKFavorite& favorite, DWORD dwNotify);
  // Replaces the favourite with the same GUID.
  bool UpdateFavorite(CRKFavoriteSet* pSet, const CRKFavorite& favorite, DWORD dwNotify);
  // Swaps the favourite with its neighbour; stored (and undoable) also when
  // it is first (up) or last (down) and nothing moved.
  bool MoveFavorite(CRKFavoriteSet* pSet, const CRKFavorite& favorite, bool bUp, DWORD dwNotify);
  bool EmptyFavoriteSet(CRKFavoriteSet* pSet, DWORD dwNotify);
  bool DeleteFavoriteSet(CRKFavoriteSet* pSet, DWORD dwNotify);
  // The set gets the id the engine gives it; Undo deletes the set of that id.
  bool AddFavoriteSet(CRKFavoriteSet* pSet, DWORD dwNotify);
  // Stores the set (changed by the caller) over the stored one, keeping a
  // copy of the stored one read by its id; false when it cannot be read.
  bool UpdateFavoriteSet(CRKFavoriteSet* pSet, DWORD dwNotify);

  // Starts the favourite's program (its first text) with the paths of the
  // files that are online, in their order; without such files the program
  // starts by itself. An interactive task tells the user when it did not
  // start. Not undoable.
  bool LaunchApplication(const CRKFavorite& favorite, const std::vector<UINT>& fileIds);
  // Runs the favourite whose shortcut the user types. The shortcut dialog
  // is still to come: until it lands this answers false, logged.
  bool ProcessShortcut(const std::vector<UINT>& fileIds, CWnd* pParent, CString* pFavoriteName);
  // Runs the favourite on the files: the primary action assigns, copies or
  // adds; the other one unassigns, moves or removes.
  static bool ApplyFavorite(const std::vector<UINT>& fileIds, bool bPrimaryAction, const CRKFavorite& favorite,
                            CWnd* pParent);

  DWORD GetMemorySize() const override;
  bool Undo() override;

  EUndoKind GetUndoKind() const { return m_nUndoKind; }
  const CRKFavoriteSet* GetSavedSet() const { return m_pSaved.get(); }

 private:
  // What a set operation does to the favourites before the set is stored;
  // false stops it before the engine.
  using FavoritesChange = bool (*)(std::vector<CRKFavorite>& favorites, const CRKFavorite* pFavorite,
                                   const CRKFavorite* pReference, bool bFlag);
  struct SSetChange {
    FavoritesChange change = nullptr;
    const CRKFavorite* pFavorite = nullptr;
    const CRKFavorite* pReference = nullptr;
    bool bFlag = false;
  };
  // The common frame: the copy (the stored set for eUndoUpdate when
  // bCopyStored), the change, the engine call the undo kind answers, and
  // the copy kept only when the engine answered 10001.
  bool RunSetOperation(const char16_t* lpszMethod, int nLine, const char16_t* lpszTitle, CRKFavoriteSet* pSet,
                       EUndoKind nKind, bool bCopyStored, const SSetChange& step, DWORD dwNotify);
  DWORD StoreSet(EUndoKind nKind, CRKFavoriteSet* pSet, DWORD dwNotify);
  std::vector<CString> OnlinePaths(const std::vector<UINT>& fileIds) const;
  void ShowLaunchFailure(const CRKFavorite& favorite, const CString& strApplication) const;

  EUndoKind m_nUndoKind = eUndoNothing;
  std::unique_ptr<CRKFavoriteSet> m_pSaved;
};
