#pragma once
// CRKTaskFavorites: the undoable task of the favourite sets. Each operation
// keeps a copy of the set as it was and Undo stores that copy back. The
// operation built so far is UpdateFavoriteSet, which the category task uses
// for the sets that lose their references to removed categories; the
// favourites panel's operations join it on the same copy and Undo.
//
// Everything runs on the user-interface thread.
//
// Error rule: every operation answers false (CanUndo false, the copy
// dropped) when the engine does not answer 10001 or an exception ends it
// (logged, source RKTasksFavorites); Undo answers whether the engine stored
// the copy.
#include <memory>

#include "src/app/tasks/RKTaskBase.h"

class CRKFavoriteSet;

class CRKTaskFavorites : public CRKTaskBase {
 public:
  // What Undo does with the saved copy.
  enum EUndoKind : int {
    eUndoNothing = 0,
    eUndoUpdate = 1,  // store the copy again
    eUndoAdd = 2,     // add the copy as a set again
    eUndoDelete = 3,  // delete the set whose id the copy holds
  };

  explicit CRKTaskFavorites(bool bInteractive = true);
  ~CRKTaskFavorites() override;

  // Stores the set (changed by the caller) over the stored one, keeping a
  // copy of the stored one read by its id; false when it cannot be read.
  bool UpdateFavoriteSet(CRKFavoriteSet* pSet, DWORD dwNotify);
  DWORD GetMemorySize() const override;
  bool Undo() override;

  EUndoKind GetUndoKind() const { return m_nUndoKind; }
  const CRKFavoriteSet* GetSavedSet() const { return m_pSaved.get(); }

 private:
  EUndoKind m_nUndoKind = eUndoNothing;
  std::unique_ptr<CRKFavoriteSet> m_pSaved;
};
