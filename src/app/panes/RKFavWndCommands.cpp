// CRKFavWnd (RKFavWnd.h): the commands of the items, their enabling, the
// clipboard, and the applying of a favourite to what is dropped onto it;
// the rest is RKFavWnd.cpp, RKFavWndPaint.cpp and RKFavWndInput.cpp.
//
// Enabling: "edit" needs a writable database, a focused item and a set
// that is not a system set; "add" a writable database and such a set;
// "apply" a writable database and a focused item; "any" a focused item.
#include <algorithm>

#include "base/RKMemFile.h"
#include "base/TZLLogfile.h"
#include "base/VXGUID.h"
#include "base/VXProperty.h"
#include "base/VXStringHelper.h"
#include "engine/catalog/RKFolder5.h"
#include "engine/core/RKEngine5.h"
#include "engine/core/RKURI.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/dataexchange/VXClipboardManager.h"
#include "src/app/dbview/ViewWndDatabase.h"
#include "src/app/dbview/ViewWndDatabaseClient.h"
#include "src/app/fileops/ShownPaths.h"
#include "src/app/filewnd/VXFileWndTaskPattern.h"
#include "src/app/mainframe/MainFrame.h"
#include "src/app/panes/RKFavDropTarget.h"
#include "src/app/panes/RKFavWnd.h"
#include "src/app/preferences/VXPropertyEditorDlg.h"
#include "src/app/resmanager/RKResManager.h"
#include "src/app/tasks/RKTasksCollection.h"
#include "src/app/tasks/RKTasksFavorites.h"
#include "src/app/tasks/RKTasksFile.h"
#include "src/app/tasks/RKTasksGroup.h"
#include "src/app/tasks/RKTasksMDTemplate.h"
#include "src/app/tasks/RKTasksRenamer.h"
#include "ui/AfxRes.h"
#include "ui/Clipboard.h"
#include "ui/MessageBox.h"
#include "ui/WinUser.h"
#include "win32/ScopeExit.h"

namespace {

// The log entries below and the tasks run through FileWndRunTask are given this name, so that what
// happens here can be told from other panes.
constexpr const char16_t* kFavCmdSource = u"RKFavWnd";
constexpr const char16_t* kFavCmdPasteSystem = u"VXR_MSG_FAVS_PASTESYSTEMFAV";
constexpr const char16_t* kFavCmdPasteOtherDatabase = u"VXR_MSG_FAVS_PASTEOTHERDB";
constexpr const char16_t* kFavCmdFoldersNotReached = u"VXR_MSG_FAVS_FOLDERS_NOTREACHED";
constexpr UINT kFavCmdStreamGrowth = 4096;
// GetFullGroupName and GetFolder answer with a status number. They have to be compared with this
// value, since a plain truth test would let every other non-zero status pass as well.
constexpr DWORD kFavCmdSuccess = 10001;

CRKEngine5* FavCmdEngine() {
  // The result is null when the application object is of another class or has no engine, so the
  // callers below test it before use.
  const auto* app = dynamic_cast<COrvidaApp*>(AfxGetApp());
  return app ? app->GetEngine() : nullptr;
}

CRKResManager* FavCmdResources() { return CRKResManager::Instance(); }

void FavCmdBeep() { ::MessageBeep(MB_ICONEXCLAMATION); }

// The kinds whose object ids belong to the database they were made in.
bool FavCmdHoldsObjectIds(const CRKFavorite& favorite) {
  const CRKFavorite::EType type = favorite.Data().Type;
  return type == CRKFavorite::eTypeGroup || type == CRKFavorite::eTypeFolder || type == CRKFavorite::eTypeCollection;
}

CViewWndDatabaseClient* FavCmdDatabaseClient() {
  // Null comes back when the main window is of another class, when its active view is not the
  // database view, or when there is no view at all. The three goto commands then do nothing.
  auto* frame = dynamic_cast<CMainFrame*>(AfxGetMainWnd());
  auto* view = frame ? dynamic_cast<CViewWndDatabase*>(frame->GetActiveView()) : nullptr;
  return view ? view->GetDatabaseClient() : nullptr;
}

}  // namespace

// This belongs inside a catch block, while the exception is still being handled. The caller passes
// its own __LINE__, because a __LINE__ taken here would be the same for all of them.
void CRKFavWnd::LogCurrentException(int nLine) const {
  if (CTZLLogfile* log = COrvidaApp::CurrentLog()) log->AddCurrentException(nLine, kFavCmdSource);
}

// ---- enabling

bool CRKFavWnd::IsDatabaseWritable() const {
  // A missing engine and a closed database count as not writable, so one call answers for all
  // three cases.
  const CRKEngine5* engine = FavCmdEngine();
  return engine && engine->IsOpen() && !engine->IsReadOnly();
}

// The handlers ask this again although OnUpdateEdit already greys the command, because a posted
// WM_COMMAND reaches a handler without its update handler having run. The set is looked at last,
// and m_pSet must be in place by then.
bool CRKFavWnd::CanEdit() const { return IsDatabaseWritable() && GetFocusItem() && !m_pSet->IsSystem(); }

void CRKFavWnd::OnUpdateEdit(CCmdUI* pCmdUI) { pCmdUI->Enable(CanEdit()); }

// No focused item is asked for, so that something can be added to a set that is still empty.
void CRKFavWnd::OnUpdateAdd(CCmdUI* pCmdUI) { pCmdUI->Enable(IsDatabaseWritable() && !m_pSet->IsSystem()); }

void CRKFavWnd::OnUpdateApply(CCmdUI* pCmdUI) { pCmdUI->Enable(IsDatabaseWritable() && GetFocusItem()); }

void CRKFavWnd::OnUpdateAny(CCmdUI* pCmdUI) { pCmdUI->Enable(GetFocusItem() != nullptr); }

// This only asks whether the format is on the clipboard. Whether the block can be read and fits
// this database shows in OnEditPaste, which therefore has a beep and a refusal of its own.
void CRKFavWnd::OnUpdatePaste(CCmdUI* pCmdUI) {
  pCmdUI->Enable(IsDatabaseWritable() && !m_pSet->IsSystem() && ::IsClipboardFormatAvailable(kClipboardFormat));
}

void CRKFavWnd::OnUpdateNotYetBuilt(CCmdUI* pCmdUI) { pCmdUI->Enable(FALSE); }

// ---- helpers

CRKFavorite* CRKFavWnd::FocusedFavorite() const {
  // The pointer leads into the item and lasts no longer than the item does. The callers that go on
  // to an Apply method hand over a copy for that reason.
  SItem* item = GetFocusItem();
  return item ? &item->m_favorite : nullptr;
}

DWORD CRKFavWnd::Sender() const { return m_pHost ? m_pHost->GetSenderId() : 0; }

bool CRKFavWnd::SelectedFiles(std::vector<UINT>& fileIds, bool bBeepWithoutWindow) const {
  // The list is emptied first, so without a host the caller holds no ids left from an earlier use.
  // Callers that ignore the result rely on this.
  fileIds.clear();
  if (m_pHost && m_pHost->GetSelectedFileIds(fileIds)) return true;
  if (bBeepWithoutWindow) FavCmdBeep();
  return false;
}

// ---- editing

void CRKFavWnd::FillProperties(CProperties& properties, const CRKFavorite& favorite) const {
  const CRKFavorite::SData& d = favorite.Data();
  properties.VXPGetProperty(CProperties::ePropName)->SetString(d.Name);
  properties.VXPGetProperty(CProperties::ePropDesc)->SetString(d.Description);
  // A colour or icon whose flag is off is not written into its property, so a leftover value in
  // the data does not show up as if it were set. TakeProperties goes the other way and turns a
  // null property into a cleared flag; the two have to be changed together.
  if (d.Flags & CRKFavorite::eFlagBackColor) properties.VXPGetProperty(CProperties::ePropBackColor)->SetColor(d.BackColor);
  if (d.Flags & CRKFavorite::eFlagTextColor) properties.VXPGetProperty(CProperties::ePropTextColor)->SetColor(d.TextColor);
  properties.VXPGetProperty(CProperties::ePropFill)->SetBool((d.Flags & CRKFavorite::eFlagFill) != 0);
  if (d.Flags & CRKFavorite::eFlagIcon) properties.VXPGetProperty(CProperties::ePropIcon)->SetInt(d.Icon);
  // Only a group has the category list. OnFavProperties makes the same test when it constructs the
  // properties, so the list is touched only where it was asked for.
  if (d.Type != CRKFavorite::eTypeGroup) return;
  CRKEngine5* engine = FavCmdEngine();
  CString names;
  // The names go one to a line in the order of the ids: ids 4 and 9 with the names A and B give A,
  // a line break, B. The break is put before each name but the first, so none trails at the end.
  // TakeProperties splits the text at the same breaks.
  for (UINT id : d.IDs) {
    CString name;
    if (!engine || engine->GetFullGroupName(id, name) != kFavCmdSuccess) continue;
    names += names.IsEmpty() ? name : u"\r\n" + name;
  }
  properties.VXPGetProperty(CProperties::ePropCategoryList)->SetString(names);
}

// A flag follows its property: null (or hidden) clears it.
void CRKFavWnd::TakeProperties(const CProperties& properties, CRKFavorite& favorite) const {
  CRKFavorite::SData& d = favorite.Data();
  const auto property = [&](int id) { return properties.VXPGetProperty(id); };
  // One bit is changed and the rest are kept, so flags that have no property, such as the one for
  // a hot key, survive an edit. With flags 0x5, switching off 0x4 leaves 0x1.
  const auto set = [&](DWORD flag, bool on) { d.Flags = on ? d.Flags | flag : d.Flags & ~flag; };
  d.Name = property(CProperties::ePropName)->GetString();
  d.Description = property(CProperties::ePropDesc)->GetString();
  const VXProperty* back = property(CProperties::ePropBackColor);
  set(CRKFavorite::eFlagBackColor, !back->IsNull());
  // For a null property the old colour stays in the data and only the flag says that it no longer
  // counts. Readers of the data have to look at the flag first, as FillProperties does.
  if (!back->IsNull()) d.BackColor = back->GetColor();
  const VXProperty* text = property(CProperties::ePropTextColor);
  const bool textShown = !text->IsNull() && !text->Template()->IsHidden();
  set(CRKFavorite::eFlagTextColor, textShown);
  if (textShown) d.TextColor = text->GetColor();
  // Fill is a yes or no value, so besides null and hidden a plain false clears the flag too.
  const VXProperty* fill = property(CProperties::ePropFill);
  set(CRKFavorite::eFlagFill, !fill->IsNull() && !fill->Template()->IsHidden() && fill->GetBool());
  const VXProperty* icon = property(CProperties::ePropIcon);
  set(CRKFavorite::eFlagIcon, !icon->IsNull());
  if (!icon->IsNull()) d.Icon = static_cast<int>(icon->GetInt());
  if (d.Type != CRKFavorite::eTypeGroup) return;
  // Names that name no category, and repeats, are left out.
  CRKEngine5* engine = FavCmdEngine();
  std::vector<CString> names;
  VXStringHelper::Tokenize(property(CProperties::ePropCategoryList)->GetString(), names, CString(u"\r\n"), u'"',
                           false, false);
  std::vector<UINT> ids;
  for (CString& name : names) {
    name.Trim();
    // A blank line gives 0 without asking the engine, and 0 is also what an unknown name is taken
    // to give. Id 0 therefore never gets into the list.
    const UINT id = engine && !name.IsEmpty() ? engine->GetGroup(name) : 0;
    // The first of equal ids stays and the order of the lines is kept: lookups giving 4, 0, 9, 4
    // leave 4, 9.
    if (id && std::find(ids.begin(), ids.end(), id) == ids.end()) ids.push_back(id);
  }
  d.IDs = ids;
}

void CRKFavWnd::OnFavProperties() {
  CTZLogfileMethodTracker tracker(COrvidaApp::CurrentLog(), 10, u"CRKFavWnd::OnFavProperties", __LINE__, kFavCmdSource);
  SItem* item = GetFocusItem();
  if (!item || !CanEdit()) return;
  // The dialog's answers go into this copy. The item takes it over only when the task has
  // succeeded, so a cancel or a failed update leaves the item's data as it was.
  CRKFavorite favorite = item->m_favorite;
  CProperties properties(favorite.Data().Type == CRKFavorite::eTypeGroup);
  FillProperties(properties, favorite);
  CRKResManager* resources = FavCmdResources();
  const CString caption = resources ? resources->GetString(kPropertiesCaption) : CString();
  INT_PTR answer = IDCANCEL;
  {
    // The inner block ends the dialog before the focus returns to the pane, and while the
    // properties whose containers it was given still exist.
    VXPropertyEditorDlg dialog(kPropertiesKey, caption, properties.VXPGetPropertyContainers(), false, false, this);
    // A runner that has been set answers in place of the modal loop. Either way the edited values
    // are read from the properties afterwards, and only after IDOK.
    answer = m_propertiesRunner ? m_propertiesRunner(dialog) : dialog.DoModal();
  }
  if (m_hWnd) SetFocus();
  if (answer == IDOK) {
    TakeProperties(properties, favorite);
    // The task is created here and handed to FileWndRunTask. It is neither used nor deleted after
    // that call.
    auto* task = new CRKTaskFavorites(true);
    if (FileWndRunTask(task, kFavCmdSource, [&](CRKTaskFavorites& t) {
          return t.UpdateFavorite(m_pSet.get(), favorite, Sender());
        }))
      item->m_favorite = favorite;
  }
  // This also runs after a cancel or a failed task, so the pictures match whichever data the item
  // ended up with.
  item->LoadImages();
  if (m_hWnd) Invalidate(FALSE);
}

void CRKFavWnd::OnFavDelete() {
  CTZLogfileMethodTracker tracker(COrvidaApp::CurrentLog(), 10, u"CRKFavWnd::OnFavDelete", __LINE__, kFavCmdSource);
  SItem* item = GetFocusItem();
  if (!item || !CanEdit()) return;
  // The hover pointer is dropped before anything changes, since it may point at the item that is
  // about to go. The next mouse move finds the item under the cursor anew.
  m_pHoverItem = nullptr;
  // The task works on a copy, so it does not depend on the item while it changes the set.
  const CRKFavorite favorite = item->m_favorite;
  // The set is changed first and the pane follows only on success. After a failure the item stays,
  // and the list still shows what the set holds.
  if (!FileWndRunTask(new CRKTaskFavorites(true), kFavCmdSource,
                      [&](CRKTaskFavorites& t) { return t.DeleteFavorite(m_pSet.get(), favorite, Sender()); }))
    return;
  // The row is read before the erase, because the item must not be touched after it.
  const int row = item->m_nRow;
  // If the button went down on this item and is still held, OnLButtonUp would otherwise compare
  // against, and perhaps click, an item that is no longer there.
  if (m_pPressedItem == item) m_pPressedItem = nullptr;
  m_items.erase(m_items.begin() + IndexOf(item));
  // The cells have to be laid out again before the focus moves, since the items behind the erased
  // one have shifted.
  RecalcLayout();
  FocusIndex(std::min(row, static_cast<int>(m_items.size()) - 1), true);
  if (m_hWnd) Invalidate(FALSE);
}

void CRKFavWnd::MoveFocused(bool bUp) {
  SItem* item = GetFocusItem();
  if (!item || !CanEdit()) return;
  m_pHoverItem = nullptr;
  const CRKFavorite favorite = item->m_favorite;
  if (FileWndRunTask(new CRKTaskFavorites(true), kFavCmdSource,
                     [&](CRKTaskFavorites& t) { return t.MoveFavorite(m_pSet.get(), favorite, bUp, Sender()); })) {
    // The neighbour to swap with is the item before or after in the list, not the one in the row
    // above: index 3 going up trades places with 2. At either end there is no neighbour, as with
    // index 0 going up, which gives -1, and the list stays as it is.
    const int index = IndexOf(item), other = bUp ? index - 1 : index + 1;
    if (other >= 0 && other < static_cast<int>(m_items.size()))
      std::swap(m_items[static_cast<size_t>(index)], m_items[static_cast<size_t>(other)]);
  }
  RecalcLayout();
  // The focus is set by item and not by index, so it travels with the moved favourite and repeated
  // moves carry the same one along.
  SetFocusItem(item, true);
  if (m_hWnd) Invalidate(FALSE);
}

void CRKFavWnd::OnFavMoveUp() {
  CTZLogfileMethodTracker tracker(COrvidaApp::CurrentLog(), 10, u"CRKFavWnd::OnFavMoveUp", __LINE__, kFavCmdSource);
  MoveFocused(true);
}

void CRKFavWnd::OnFavMoveDown() {
  CTZLogfileMethodTracker tracker(COrvidaApp::CurrentLog(), 10, u"CRKFavWnd::OnFavMoveDown", __LINE__, kFavCmdSource);
  MoveFocused(false);
}

void CRKFavWnd::OnFavPlaceholder() {
  // These are the conditions of OnUpdateAdd, tested again for a command that arrives without the
  // update handler.
  if (!IsDatabaseWritable() || m_pSet->IsSystem()) return;
  CRKFavorite favorite;
  favorite.Data().Type = kTypePlaceholder;
  favorite.Data().Name = kPlaceholderName;
  // No neighbour is named here, whereas a paste names the focused item and asks for the place
  // after it. The new item takes the focus only if it was added.
  if (AddFav(favorite, nullptr, 0)) FocusFavorite(favorite.Data().ID);
}

// ---- applying to the selected files

void CRKFavWnd::ReportFoldersNotReached(const std::vector<UINT>& folders) {
  CRKEngine5* engine = FavCmdEngine();
  CRKResManager* resources = FavCmdResources();
  // An empty list ends here, so that no dialog appears without a folder to name.
  if (folders.empty() || !engine || !resources) return;
  CString names;
  for (UINT id : folders) {
    CRKFolder5 folder;
    const CString name =
        engine->GetFolder(id, &folder) == kFavCmdSuccess ? ShownPath(folder.URI().WindowsPath()) : CString();
    // A folder that cannot be read, or has no path to show, is left out of the text instead of
    // leaving an empty line.
    if (!name.IsEmpty()) names += names.IsEmpty() ? name : u"\n" + name;
  }
  if (CTZLLogfile* log = COrvidaApp::CurrentLog())
    log->AddFormat(u"The favourite's files did not reach these folders: %s", 1, __LINE__, kFavCmdSource, names);
  CRKTaskDialogParams params;
  params.SetParam(u"{0}", names, true);
  resources->ShowTaskDialog(kFavCmdFoldersNotReached, this, CRKResManager::kButtonOK, &params);
}

bool CRKFavWnd::TransferToFolders(const CRKFavorite& favorite, const std::vector<UINT>& fileIds, bool bCopy) {
  // The host is busy for the whole run over the folders, not for each folder apart.
  if (m_pHost) m_pHost->SetBusy(true);
  // The guard runs on both ways out, after the last folder and after a failure. Busy is switched
  // off first; a reload that became pending in the meantime is then started through the timer.
  const auto idle = plat::MakeScopeExit([&] {
    if (!m_pHost) return;
    m_pHost->SetBusy(false);
    if (m_pHost->IsReloadPending()) m_pHost->StartReloadTimer();
  });
  const std::vector<UINT>& folders = favorite.Data().IDs;
  for (size_t i = 0; i < folders.size(); ++i) {
    const UINT folder = folders[i];
    // Each folder gets a task of its own, so folders already served stay served when a later one
    // fails.
    const bool done = FileWndRunTask(new CRKTaskFile(true), kFavCmdSource, [&](CRKTaskFile& task) {
      return bCopy ? task.CopyFilesToFolder(fileIds, folder, this, true)
                   : task.MoveFilesToFolder(fileIds, folder, this, true);
    });
    // The first failure ends the loop; the folders behind it are not tried.
    if (done) continue;
    ReportFoldersNotReached(std::vector<UINT>(folders.begin() + static_cast<std::ptrdiff_t>(i) + 1, folders.end()));
    return false;
  }
  return true;
}

// A read-only database takes no files anywhere: the appliers do nothing there.
void CRKFavWnd::ApplyFolders(const CRKFavorite& favorite, const std::vector<UINT>& fileIds, bool bCopy) {
  // The menu commands and the drop both come through here, so the tests for an empty list and a
  // writable database stand in one place.
  if (!fileIds.empty() && IsDatabaseWritable()) TransferToFolders(favorite, fileIds, bCopy);
}

void CRKFavWnd::OnFavFolderCopy() {
  std::vector<UINT> files;
  // Without a focused favourite nothing happens and nothing sounds. The beep comes from
  // SelectedFiles, when the host is missing or gives no selection. The copy lives until
  // ApplyFolders returns, whatever becomes of the item meanwhile.
  if (const CRKFavorite* favorite = FocusedFavorite(); favorite && SelectedFiles(files, true))
    ApplyFolders(CRKFavorite(*favorite), files, true);
}

void CRKFavWnd::OnFavFolderMove() {
  std::vector<UINT> files;
  if (const CRKFavorite* favorite = FocusedFavorite(); favorite && SelectedFiles(files, true))
    ApplyFolders(CRKFavorite(*favorite), files, false);
}

void CRKFavWnd::ApplyGroups(const CRKFavorite& favorite, const std::vector<UINT>& fileIds, bool bAssign) {
  const std::vector<UINT>& groups = favorite.Data().IDs;
  if (fileIds.empty() || !IsDatabaseWritable()) return;
  // One task takes all the groups together, unlike the folders, which are gone through one by one.
  // Capturing by reference is enough, as the lists belong to the caller and outlive the call.
  FileWndRunTask(new CRKTaskGroup(true), kFavCmdSource, [&](CRKTaskGroup& task) {
    return bAssign ? task.Assign(groups, fileIds, nullptr, 0) : task.UnAssign(groups, fileIds, 0);
  });
}

void CRKFavWnd::AssignFocused(bool bAssign, const std::vector<UINT>& fileIds) {
  if (const CRKFavorite* favorite = FocusedFavorite()) ApplyGroups(CRKFavorite(*favorite), fileIds, bAssign);
}

void CRKFavWnd::OnFavGroupAssign() {
  CTZLogfileMethodTracker tracker(COrvidaApp::CurrentLog(), 10, u"CRKFavWnd::OnFavGroupAssign", __LINE__,
                                  kFavCmdSource);
  std::vector<UINT> files;
  // The result can be ignored: a failure leaves the list empty, and ApplyGroups does nothing with
  // an empty list.
  SelectedFiles(files, false);
  AssignFocused(true, files);
}

void CRKFavWnd::OnFavGroupUnAssign() {
  CTZLogfileMethodTracker tracker(COrvidaApp::CurrentLog(), 10, u"CRKFavWnd::OnFavGroupUnAssign", __LINE__,
                                  kFavCmdSource);
  std::vector<UINT> files;
  SelectedFiles(files, false);
  AssignFocused(false, files);
}

void CRKFavWnd::ApplyCollection(const CRKFavorite& favorite, const std::vector<UINT>& fileIds, bool bAdd) {
  const std::vector<UINT>& ids = favorite.Data().IDs;
  // The test for an empty id list has to come before front() below, which is undefined on an empty
  // vector.
  if (fileIds.empty() || ids.empty() || !IsDatabaseWritable()) return;
  // A collection favourite is applied through its first id alone; further ids would be passed
  // over.
  const int collection = static_cast<int>(ids.front());
  FileWndRunTask(new CRKTaskCollection(true), kFavCmdSource, [&](CRKTaskCollection& task) {
    return bAdd ? task.AddFiles(collection, fileIds) : task.RemoveFiles(collection, fileIds);
  });
}

void CRKFavWnd::CollectFocused(bool bAdd, const std::vector<UINT>& fileIds) {
  if (const CRKFavorite* favorite = FocusedFavorite(); favorite && CanEdit()) ApplyCollection(CRKFavorite(*favorite), fileIds, bAdd);
}

void CRKFavWnd::OnFavColAdd() {
  CTZLogfileMethodTracker tracker(COrvidaApp::CurrentLog(), 10, u"CRKFavWnd::OnFavColAdd", __LINE__, kFavCmdSource);
  std::vector<UINT> files;
  SelectedFiles(files, false);
  CollectFocused(true, files);
}

void CRKFavWnd::OnFavColRemove() {
  CTZLogfileMethodTracker tracker(COrvidaApp::CurrentLog(), 10, u"CRKFavWnd::OnFavColRemove", __LINE__, kFavCmdSource);
  std::vector<UINT> files;
  SelectedFiles(files, false);
  CollectFocused(false, files);
}

void CRKFavWnd::OnFavTemplApply() {
  const CRKFavorite* favorite = FocusedFavorite();
  std::vector<UINT> files;
  // The order of the tests matters: the favourite is checked before its names are read, and
  // front() below needs at least one name. The selection is asked for last, and its absence is
  // passed over without a beep.
  if (!favorite || favorite->Data().Names.empty() || !IsDatabaseWritable() || !SelectedFiles(files, false) ||
      files.empty())
    return;
  // The id is copied out of the item, so the lambda does not hold on to the favourite while the
  // task runs.
  const CString id = favorite->Data().Names.front();
  FileWndRunTask(new CRKTaskMDTemplate, kFavCmdSource,
                 [&](CRKTaskMDTemplate& task) { return task.ApplyTemplate(id, files); });
}

void CRKFavWnd::OnFavRenamerApply() {
  const CRKFavorite* favorite = FocusedFavorite();
  std::vector<UINT> files;
  if (!favorite || favorite->Data().Names.empty() || !IsDatabaseWritable() || !SelectedFiles(files, false) ||
      files.empty())
    return;
  // As with the template, the first name is the one used, and it is copied before the task starts.
  const CString preset = favorite->Data().Names.front();
  FileWndRunTask(new CRKTaskRenamer(true), kFavCmdSource,
                 [&](CRKTaskRenamer& task) { return task.RunPreset(files, preset, this); });
}

// Starting a program is not undoable: the task is its own and goes.
void CRKFavWnd::OnFavAppExecute() {
  const CRKFavorite* favorite = FocusedFavorite();
  std::vector<UINT> files;
  if (!favorite || !SelectedFiles(files, true)) {
    // SelectedFiles beeps by itself, but it is not called when there is no favourite. This beep
    // covers that case, so each failure sounds once.
    if (!favorite) FavCmdBeep();
    return;
  }
  CRKTaskFavorites task(true);
  task.LaunchApplication(*favorite, files);
}

// ---- going to the object

void CRKFavWnd::OnFavFolderGoto() {
  CTZLogfileMethodTracker tracker(COrvidaApp::CurrentLog(), 10, u"CRKFavWnd::OnFavFolderGoto", __LINE__, kFavCmdSource);
  const CRKFavorite* favorite = FocusedFavorite();
  // A favourite may list several folders; the view goes to the first, and an empty list ends here
  // before front() is reached.
  if (!favorite || favorite->Data().IDs.empty()) return;
  if (CViewWndDatabaseClient* client = FavCmdDatabaseClient()) client->GotoFolder(favorite->Data().IDs.front(), 0);
}

void CRKFavWnd::OnFavGroupGoto() {
  CTZLogfileMethodTracker tracker(COrvidaApp::CurrentLog(), 10, u"CRKFavWnd::OnFavGroupGoto", __LINE__, kFavCmdSource);
  const CRKFavorite* favorite = FocusedFavorite();
  if (!favorite || favorite->Data().IDs.empty()) return;
  if (CViewWndDatabaseClient* client = FavCmdDatabaseClient()) client->GotoCategory(favorite->Data().IDs.front(), 0);
}

void CRKFavWnd::OnFavColGoto() {
  CTZLogfileMethodTracker tracker(COrvidaApp::CurrentLog(), 10, u"CRKFavWnd::OnFavColGoto", __LINE__, kFavCmdSource);
  const CRKFavorite* favorite = FocusedFavorite();
  if (!favorite || favorite->Data().IDs.empty()) return;
  if (CViewWndDatabaseClient* client = FavCmdDatabaseClient()) client->GotoCollection(favorite->Data().IDs.front(), 0);
}

// ---- the clipboard

void CRKFavWnd::StoreClipboardBlock(CRKFile& stream, const CRKFavorite& favorite, const CString& strDatabaseId) {
  // The order is the format. LoadClipboardBlock reads the favourite first and takes whatever
  // follows as the database id, so both sides have to change together.
  favorite.Store(&stream);
  stream << strDatabaseId;
}

bool CRKFavWnd::LoadClipboardBlock(CRKFile& stream, CRKFavorite& favorite, CString& strDatabaseId) {
  strDatabaseId.Empty();
  try {
    // Loading goes into a local favourite, so a block that breaks off halfway leaves the caller's
    // favourite untouched.
    CRKFavorite read;
    read.Load(&stream);
    favorite = read;
  } catch (...) {
    if (CTZLLogfile* log = COrvidaApp::CurrentLog()) {
      log->AddCurrentException(__LINE__, kFavCmdSource);
      log->AddFormat(u"The favourite on the clipboard does not hold what it announces; nothing is pasted.", 1,
                     __LINE__, kFavCmdSource);
    }
    return false;
  }
  // A block of an older writer ends with the favourite.
  try {
    LONGLONG position = 0;
    stream.GetFilePosition(position);
    // The id is read only if bytes remain behind the favourite. Without them the id stays empty
    // and the load still counts as successful.
    if (position < stream.GetFileSize()) stream >> strDatabaseId;
  } catch (...) {
    // A damaged id costs only the id, as the favourite has been read by then. PasteRefused then
    // decides with an empty id.
    strDatabaseId.Empty();
  }
  return true;
}

void CRKFavWnd::OnEditCopy() {
  const CRKFavorite* favorite = FocusedFavorite();
  auto* app = dynamic_cast<COrvidaApp*>(AfxGetApp());
  VXClipboardManager* clipboard = app ? app->GetClipboardManager() : nullptr;
  const CRKEngine5* engine = FavCmdEngine();
  if (!favorite || !clipboard) return;
  try {
    CRKMemFile stream(false, kFavCmdStreamGrowth, kFavCmdStreamGrowth);
    // The block is built in memory before the clipboard is opened, so an exception while storing
    // leaves the clipboard alone.
    StoreClipboardBlock(stream, *favorite, engine ? engine->GetUniqueIDString() : CString());
    if (!clipboard->Open(true)) return;
    // The guard is set only after Open has succeeded, and it closes the clipboard even if one of
    // the two writes throws.
    const auto close = plat::MakeScopeExit([&] { clipboard->Close(); });
    clipboard->SetClipboardData(kClipboardFormat, stream, kClipboardHeader);
    // The name goes along as plain text, so programs that do not know the pane's own format can
    // paste something as well.
    clipboard->SetClipboardText(favorite->Data().Name);
  } catch (...) {
    LogCurrentException(__LINE__);
  }
}

// A favourite of object ids pastes only into the database it was copied in.
bool CRKFavWnd::PasteRefused(const CRKFavorite& favorite, const CString& strDatabaseId) {
  const CRKEngine5* engine = FavCmdEngine();
  // Kinds without object ids pass whatever the database. For a group, folder or collection the ids
  // must match, and with no engine to compare against the paste is refused.
  if (!FavCmdHoldsObjectIds(favorite) || (engine && strDatabaseId == engine->GetUniqueIDString())) return false;
  if (CRKResManager* resources = FavCmdResources())
    resources->ShowTaskDialog(kFavCmdPasteOtherDatabase, this, CRKResManager::kButtonOK);
  return true;
}

void CRKFavWnd::OnEditPaste() {
  // The system set is the one case that is explained in a dialog; a missing clipboard manager or a
  // database that cannot be written ends the command silently.
  if (m_pSet->IsSystem()) {
    if (CRKResManager* resources = FavCmdResources())
      resources->ShowTaskDialog(kFavCmdPasteSystem, this, CRKResManager::kButtonOK);
    return;
  }
  auto* app = dynamic_cast<COrvidaApp*>(AfxGetApp());
  VXClipboardManager* clipboard = app ? app->GetClipboardManager() : nullptr;
  if (!clipboard || !IsDatabaseWritable()) return;
  CRKMemFile stream(false, kFavCmdStreamGrowth, kFavCmdStreamGrowth);
  DWORD header = 0;
  CRKFavorite favorite;
  CString database;
  // Missing data and an unreadable block end alike in a beep. The load runs only when the data was
  // fetched, so it never works on a stream that was not filled.
  if (!clipboard->GetClipboardData(kClipboardFormat, stream, header) ||
      !LoadClipboardBlock(stream, favorite, database)) {
    FavCmdBeep();
    return;
  }
  if (PasteRefused(favorite, database)) return;
  // The block carries the id of the favourite it was copied from. A fresh one keeps the pasted
  // copy apart from the original, and FocusFavorite below finds the new item by it.
  VXGUID::GenerateGUID(favorite.Data().ID, false, false);
  if (AddFav(favorite, GetFocusItem(), SItem::eDropAfter)) FocusFavorite(favorite.Data().ID);
}

// ---- applying to a drop

void CRKFavWnd::OnDrop(CRKFavDropTarget* pTarget, DWORD dropEffect, SItem* pItem) {
  CTZLogfileMethodTracker tracker(COrvidaApp::CurrentLog(), 10, u"CRKFavWnd::OnDrop", __LINE__, kFavCmdSource);
  if (!pTarget || !pItem) return;
  auto* frame = dynamic_cast<CMainFrame*>(AfxGetMainWnd());
  if (frame) frame->SetBusy(true);
  // The frame leaves its busy state on every way out, also when applying throws.
  const auto idle = plat::MakeScopeExit([&] {
    if (frame) frame->SetBusy(false);
  });
  CWaitCursor wait;
  try {
    // A copy is used because applying can run tasks for some time, and the item need not outlast
    // them.
    const CRKFavorite favorite = pItem->m_favorite;
    const int kind = pTarget->m_data.m_nKind;
    // Only an effect of exactly DROPEFFECT_MOVE counts as a move; any other value takes the
    // copying side. On a folder a move moves the files, on a group it removes the assignment, and
    // on a collection it takes the files out.
    const bool move = dropEffect == DROPEFFECT_MOVE;
    const bool files = kind == VXDragDropData::eKindFileList || kind == VXDragDropData::eKindFileWindowFiles;
    const bool objects = kind == VXDragDropData::eKindFolders || kind == VXDragDropData::eKindCategories ||
                         kind == VXDragDropData::eKindCollections;
    if (files) {
      const std::vector<UINT> dropped = pTarget->PayloadFiles();
      switch (favorite.Data().Type) {
        case CRKFavorite::eTypeGroup: ApplyGroups(favorite, dropped, !move); break;
        case CRKFavorite::eTypeFolder: ApplyFolders(favorite, dropped, !move); break;
        case CRKFavorite::eTypeCollection: ApplyCollection(favorite, dropped, !move); break;
        case CRKFavorite::eTypeApplication: {
          std::vector<UINT> selected;
          if (SelectedFiles(selected, false) && !selected.empty()) CRKTaskFavorites(true).LaunchApplication(favorite, selected);
          break;
        }
        // The import/export manager is still to come: its presets and print
        // templates cannot run on a drop until it lands.
        case CRKFavorite::eTypeImportExport:
        case CRKFavorite::eTypePrintTemplate: FavCmdBeep(); break;
        default: break;
      }
    } else if (objects) {
      // Folders, categories and collections are recognised but not applied to a favourite, so the
      // user hears a beep. Any other kind of payload is passed over in silence.
      FavCmdBeep();
    }
  } catch (...) {
    LogCurrentException(__LINE__);
  }
}
