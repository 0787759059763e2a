// CRKFavContainerWnd: the set commands of the tool bar, new, empty, delete,
// rename and choose, each an undoable favourites task that goes to the
// task manager when it succeeds (see RKFavContainerWnd.h).
#include <algorithm>

#include "engine/catalog/RKFavorite.h"
#include "engine/core/RKEngine5.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/dialogs/DlgRKTextinput.h"
#include "src/app/filewnd/VXFileWndTaskPattern.h"
#include "src/app/panes/DlgFavsChooser.h"
#include "src/app/panes/RKFavContainerWnd.h"
#include "src/app/resmanager/RKResManager.h"
#include "src/app/tasks/RKTasksFavorites.h"
#include "ui/WinUser.h"

namespace {

// Every handler here tests for a writable database again on its own, since a posted or direct
// command need not have passed the update handlers. New, empty, delete and rename pass a lambda
// with the one task call to FileWndRunTask, while choose takes over the chosen ids without a task.
// A change to m_sets is followed by StoreWorkspaceFavSets, then LoadFavs and RecalcLayout run with
// an id that was copied out beforehand.
constexpr const char16_t* kFavSetCmdSource = u"RKFavContainerWnd";

CString FavSetCmdString(const char16_t* id) {
  CRKResManager* resources = CRKResManager::Instance();
  return resources ? resources->GetString(id) : CString();
}

int FavSetCmdAsk(const char16_t* id, CWnd* pParent, UINT nButtons) {
  CRKResManager* resources = CRKResManager::Instance();
  // Without resources no question can be shown, and IDCANCEL makes OnFavSetDelete stop as if the
  // user had declined.
  return resources ? resources->ShowTaskDialog(CString(id), pParent, nButtons) : IDCANCEL;
}

}  // namespace

void CRKFavContainerWnd::OnUpdateDatabase(CCmdUI* pCmdUI) { pCmdUI->Enable(IsDatabaseWritable()); }

void CRKFavContainerWnd::OnUpdateSet(CCmdUI* pCmdUI) {
  const CRKFavWnd* wnd = GetSelectedWnd();
  pCmdUI->Enable(IsDatabaseWritable() && (!wnd || !wnd->GetSet()->IsSystem()));
}

void CRKFavContainerWnd::OnFavSetAdd() {
  if (!IsDatabaseWritable()) return;
  CRKFavoriteSet set;
  set.Name() = FavSetCmdString(u"VXR_FAVS_DEFAULTNAME");
  if (!FileWndRunTask(new CRKTaskFavorites(true), kFavSetCmdSource,
                      [&](CRKTaskFavorites& task) { return task.AddFavoriteSet(&set, GetSenderId()); }))
    return;
  // The id is read only once the task has succeeded, and the search keeps it from being listed
  // twice.
  if (std::find(m_sets.begin(), m_sets.end(), set.Oid()) == m_sets.end()) {
    m_sets.push_back(set.Oid());
    StoreWorkspaceFavSets();
  }
  LoadFavs(set.Oid(), 0);
  RecalcLayout();
  // Posted, not sent, so the rename starts after this handler has returned and works on the window
  // selected by then.
  PostMessage(WM_COMMAND, eCmdSetRename, 0);
}

void CRKFavContainerWnd::OnFavSetEmpty() {
  CRKFavWnd* wnd = GetSelectedWnd();
  if (!wnd || !IsDatabaseWritable()) return;
  const UINT id = wnd->GetSet()->Oid();
  FileWndRunTask(new CRKTaskFavorites(true), kFavSetCmdSource,
                 [&](CRKTaskFavorites& task) { return task.EmptyFavoriteSet(wnd->GetSet(), GetSenderId()); });
  // Reached after a failed task too, so the window is loaded again either way.
  LoadFavs(id, 0);
  RecalcLayout();
}

void CRKFavContainerWnd::OnFavSetDelete() {
  CRKFavWnd* wnd = GetSelectedWnd();
  if (!wnd || !IsDatabaseWritable()) return;
  if (wnd->GetSet()->IsSystem()) {
    FavSetCmdAsk(u"VXR_MSG_FAVS_DELETEFAVSET_SYS", this, CRKResManager::kButtonOK);
    return;
  }
  if (FavSetCmdAsk(u"VXR_MSG_FAVS_DELETEFAVSET", this, CRKResManager::kButtonYes | CRKResManager::kButtonNo) != IDYES)
    return;
  // Copied before the task deletes the set, because the erase below still needs it.
  const UINT id = wnd->GetSet()->Oid();
  if (FileWndRunTask(new CRKTaskFavorites(true), kFavSetCmdSource,
                     [&](CRKTaskFavorites& task) { return task.DeleteFavoriteSet(wnd->GetSet(), GetSenderId()); })) {
    // With ids 3, 7, 9 and id 7 deleted, 3 and 9 stay in their order.
    m_sets.erase(std::remove(m_sets.begin(), m_sets.end(), id), m_sets.end());
    StoreWorkspaceFavSets();
  }
  LoadFavs(0, 0);
  RecalcLayout();
}

void CRKFavContainerWnd::OnFavSetRename() {
  CRKFavWnd* wnd = GetSelectedWnd();
  if (!wnd || !IsDatabaseWritable() || wnd->GetSet()->IsSystem()) return;
  // A copy, used below to detect an unchanged name and to restore it when the task fails.
  const CString name = wnd->GetSet()->Name();
  // The dialog gives the focus back itself.
  CDlgRKTextinput dialog(FavSetCmdString(u"VXR_FAVS_DLG_RENAME_TITLE"), FavSetCmdString(u"VXR_FAVS_DLG_RENAME_PROMPT"),
                         name, 1, 255, this);
  const INT_PTR answer = m_renameRunner ? m_renameRunner(dialog) : dialog.DoModal();
  if (answer != IDOK) return;
  CString text = dialog.GetText();
  text.Trim();
  // Cut after trimming, so blanks at the ends do not use up the limit.
  if (text.GetLength() > kMaxNameLength) text = text.Left(kMaxNameLength);
  if (text.IsEmpty() || text == name) return;
  const UINT id = wnd->GetSet()->Oid();
  // The task is given the window's own set, so the new name has to be in it before the call.
  wnd->GetSet()->Name() = text;
  if (!FileWndRunTask(new CRKTaskFavorites(true), kFavSetCmdSource,
                      [&](CRKTaskFavorites& task) { return task.UpdateFavoriteSet(wnd->GetSet(), GetSenderId()); }))
    wnd->GetSet()->Name() = name;
  LoadFavs(id, 0);
  RecalcLayout();
}

void CRKFavContainerWnd::OnFavSetChoose() {
  if (!IsDatabaseWritable()) return;
  // Read before m_sets is replaced, so the reload can ask for the same set again.
  const UINT selected = GetSelectedSetID();
  CDlgFavsChooser dialog(m_sets, this);
  const INT_PTR answer = m_chooserRunner ? m_chooserRunner(dialog) : dialog.DoModal();
  if (answer != IDOK) return;
  m_sets = dialog.GetSetIds();
  StoreWorkspaceFavSets();
  LoadFavs(selected, 0);
  RecalcLayout();
}
