// CViewPaneFoldersTreeFavs and its tree: the stored list, the items, the
// commands, the drop of folders and the prompt of an empty list (see
// ViewPaneFoldersTreeFavs.h).
//
// Layout record (per user, the live workspace's key): WORD version 0x0140
// and nothing more; a stored one is read for its version alone.
#include "src/app/dbview/ViewPaneFoldersTreeFavs.h"

#include <algorithm>
#include <unordered_set>

#include "base/RKMemFile.h"
#include "base/TZLLogfile.h"
#include "base/VXEvent.h"
#include "engine/catalog/RKFolder5.h"
#include "engine/core/RKEngine5.h"
#include "engine/core/RKEngineFrame.h"
#include "resources/VXRMHotKeyManager.h"
#include "sq/VXSettingsStore.h"
#include "src/app/application/AppEvent.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/application/OrvidaAppContext.h"
#include "src/app/dbview/DBTreeWnd.h"
#include "src/app/dbview/DBTreeWndTreeCtrl.h"
#include "src/app/dbview/ViewPaneFoldersTree.h"
#include "src/app/fileops/ShownPaths.h"
#include "src/app/panes/RKObjectTreeBase.h"
#include "src/app/resmanager/RKResManager.h"
#include "src/app/workspaces/RKWorkspaceManager.h"
#include "ui/MessageBox.h"
#include "ui/Mouse.h"
#include "ui/WinUser.h"

namespace {

constexpr const char16_t* kFolderFavsSource = u"ViewPaneFoldersTreeFavs";
constexpr UINT kFolderFavsGrowth = 4096;
constexpr LONG kFolderFavsIconsUpTo16 = 54, kFolderFavsIconsAbove16 = 53;

COrvidaApp* FolderFavsApp() { return dynamic_cast<COrvidaApp*>(AfxGetApp()); }

// Returns the engine only while it is open, so callers need to test nothing but the pointer.
CRKEngine5* FolderFavsEngine() {
  COrvidaApp* app = FolderFavsApp();
  CRKEngine5* engine = app ? app->GetEngine() : nullptr;
  return engine && engine->IsOpen() ? engine : nullptr;
}

void FolderFavsLog(const char16_t* text, int line) { COrvidaApp::LogToProgram(true, text, line, kFolderFavsSource); }

// The list reloads on its own change event and on four folder events of the engine. A renamed
// folder needs a new label and a removed one has to leave the list. Any other event is ignored, as
// a reload reads the store and looks up every folder.
bool FolderFavsReloadsOn(const SAppEvent& event) {
  if (event.m_nType == CViewPaneFoldersTreeFavs::kAppEventFavsChanged) return true;
  if (event.m_nType != eAppEventEngine || !event.m_pEvent || event.m_pEvent->Major() != CRKEngine5::kEventGroup)
    return false;
  const UINT minor = event.m_pEvent->Minor();
  return minor == CRKEngine5::eEventFolderChanged || minor == CRKEngine5::eEventFolderRenamed ||
         minor == CRKEngine5::eEventFolderMoved || minor == CRKEngine5::eEventFolderRemoved;
}

}  // namespace

// ---- the tree's drop target

DROPEFFECT CViewPaneFoldersTreeFavsTree::CDropTarget::OnDragEnter(CWnd* pWnd, COleDataObject* pDataObject,
                                                                  DWORD dwKeyState, CPoint point) {
  VXDropTarget::OnDragEnter(pWnd, pDataObject, dwKeyState, point);
  // Drops what an earlier drag left behind. The data is read once here; OnDragOver and OnDrop work
  // from this copy and ignore the data object passed to them.
  m_source.m_data.Clear();
  return m_source.GetGlobalData(pDataObject) ? DROPEFFECT_COPY : DROPEFFECT_NONE;
}

DROPEFFECT CViewPaneFoldersTreeFavsTree::CDropTarget::OnDragOver(CWnd* pWnd, COleDataObject* pDataObject,
                                                                 DWORD dwKeyState, CPoint point) {
  (void)pWnd, (void)pDataObject, (void)dwKeyState;
  return OnDragScroll(point);
}

DROPEFFECT CViewPaneFoldersTreeFavsTree::CDropTarget::OnDragScroll(CPoint point) {
  // The kind stays at none when OnDragEnter found no usable data, so such a drag neither scrolls
  // the tree nor shows the copy cursor.
  if (m_source.m_data.m_nKind == VXDragDropData::eKindNone) return DROPEFFECT_NONE;
  if (m_pTree) m_pTree->DragScroll(point);
  return DROPEFFECT_COPY;
}

BOOL CViewPaneFoldersTreeFavsTree::CDropTarget::OnDrop(CWnd* pWnd, COleDataObject* pDataObject, DROPEFFECT dropEffect,
                                                       CPoint point) {
  (void)pWnd, (void)pDataObject, (void)dropEffect, (void)point;
  const VXDragDropData& data = m_source.m_data;
  // Only folders can become favourites; a drop of any other kind changes nothing.
  if (data.m_nKind != VXDragDropData::eKindFolders || !m_pTree || !m_pTree->GetFavsPane()) return FALSE;
  m_pTree->GetFavsPane()->AddFavourites(data.m_arrIds);
  return FALSE;
}

// ---- the tree window

BEGIN_MESSAGE_MAP(CViewPaneFoldersTreeFavsTree, CViewPaneFavsTree)
ON_WM_DESTROY()
END_MESSAGE_MAP()

CViewPaneFoldersTreeFavsTree::CViewPaneFoldersTreeFavsTree(CViewPaneFoldersTreeFavs* pPane)
    : CViewPaneFavsTree(pPane, CViewPaneFoldersTreeFavs::kMenu, kPrompt), m_pPane(pPane) {}

// Covers a tree that is deleted without OnDestroy having run. After a normal destroy this is a
// second call to Revoke.
CViewPaneFoldersTreeFavsTree::~CViewPaneFoldersTreeFavsTree() {
  if (m_pDropTarget) m_pDropTarget->Revoke();
}

// Runs from the base's Create once the window exists, since a drop target is registered for a
// window.
void CViewPaneFoldersTreeFavsTree::OnSetUp() {
  m_pDropTarget = std::make_unique<CDropTarget>(this);
  m_pDropTarget->Register(this);
  ApplyColors();
}

void CViewPaneFoldersTreeFavsTree::OnDestroy() {
  // Revoked while the window handle is still valid, before the base handles the destroy.
  if (m_pDropTarget) m_pDropTarget->Revoke();
  CViewPaneFavsTree::OnDestroy();
}

void CViewPaneFoldersTreeFavsTree::ApplyColors() {
  const int iconSize = CRKObjectTreeBase::TreeIconSize();
  // The indent is half the icon size, cut to a whole number: 16 gives 16.5 * 0.5 = 8.25, so 8, and
  // 24 gives 12. Size 16 still takes the first strip, 17 the second.
  ApplyLook(iconSize <= 16 ? kFolderFavsIconsUpTo16 : kFolderFavsIconsAbove16,
            static_cast<UINT>((iconSize + 0.5) * 0.5));
}

// A null item gives id 0, which counts as no folder. The beep covers each way to fail: no id, no
// tree pane, no tree, or a folder the tree could not select.
bool CViewPaneFoldersTreeFavsTree::GotoFav(HTREEITEM hItem) {
  const UINT id = hItem ? static_cast<UINT>(GetItemData(hItem)) : 0;
  CViewPaneFoldersTree* pane = m_pPane ? m_pPane->TreePane() : nullptr;
  CDBTreeWndTreeCtrl* tree = pane && pane->GetTreeWnd() ? pane->GetTreeWnd()->GetTree() : nullptr;
  if (id && tree && tree->SelectFolder(id)) return true;
  ::MessageBeep(MB_OK);
  return false;
}

// ---- the pane

BEGIN_MESSAGE_MAP(CViewPaneFoldersTreeFavs, CViewPaneBase)
ON_WM_CREATE()
ON_WM_DESTROY()
ON_WM_SIZE()
ON_WM_SETFOCUS()
ON_WM_ERASEBKGND()
ON_COMMAND(CViewPaneFoldersTreeFavs::eCmdDelete, OnDeleteFavourite)
ON_UPDATE_COMMAND_UI(CViewPaneFoldersTreeFavs::eCmdDelete, OnUpdateDelete)
ON_COMMAND(CViewPaneFoldersTreeFavs::eCmdGoto, OnGotoFavourite)
ON_UPDATE_COMMAND_UI(CViewPaneFoldersTreeFavs::eCmdGoto, OnUpdateGoto)
END_MESSAGE_MAP()

CViewPaneFoldersTreeFavs::CViewPaneFoldersTreeFavs(CViewWndClientBase* pClient)
    : CViewPaneBase(pClient), m_tree(this) {}

CViewPaneFoldersTreeFavs::~CViewPaneFoldersTreeFavs() {
  // Destroyed here, while m_tree and this class's handlers still exist. OnDestroy then runs in
  // full and stores the layout.
  if (m_hWnd) DestroyWindow();
}

void CViewPaneFoldersTreeFavs::LogCurrentException(int line) const {
  if (CTZLLogfile* log = COrvidaApp::CurrentLog()) log->AddCurrentException(line, kFolderFavsSource);
}

int CViewPaneFoldersTreeFavs::OnCreate(LPCREATESTRUCTW lpCreateStruct) {
  if (CViewPaneBase::OnCreate(lpCreateStruct) == -1) return -1;
  CreateCommandBars();
  if (!m_tree.Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 0, 0), this, kTreeId)) return -1;
  // The same menu is the tree's context menu, so its shortcuts and its entries come from one
  // source.
  GetHotKeyManager().LoadAccelFromMenu(kMenu, false);
  GetHotKeyManager().Enable(true);
  if (CRKResManager* resources = CRKResManager::Instance())
    if (CXTPCommandBars* bars = GetCommandBars()) resources->RegisterAccelerators(bars, kMenu);
  ReadLayout();
  // Needs the tree window made above: without one LoadFavs leaves the list marked as not loaded,
  // and nothing could be added or stored.
  LoadFavs();
  return 0;
}

void CViewPaneFoldersTreeFavs::OnDestroy() {
  GetHotKeyManager().Enable(false);
  OnStoreWorkspaceData();
  CViewPaneBase::OnDestroy();
}

void CViewPaneFoldersTreeFavs::ReadLayout() {
  CRKMemFile file(false, kFolderFavsGrowth, kFolderFavsGrowth);
  if (!VXSettingsStore::Instance()->GetFileU(CRKWorkspaceManager::MakeSettingsKey(-1, kLayoutKey), &file)) return;
  try {
    file.Rewind();
    WORD version = 0;
    // The value is read and then dropped; nothing in the pane depends on it.
    file >> version;
  } catch (...) {
    // Only the version is there to read; a short record changes nothing.
  }
}

void CViewPaneFoldersTreeFavs::OnStoreWorkspaceData() {
  CRKMemFile file(false, kFolderFavsGrowth, kFolderFavsGrowth);
  // Must stay a single WORD, as ReadLayout reads exactly that.
  file << kLayoutVersion;
  file.Rewind();
  if (!VXSettingsStore::Instance()->SetFileU(CRKWorkspaceManager::MakeSettingsKey(-1, kLayoutKey), &file))
    FolderFavsLog(u"The favourite folders pane's layout was not stored.", __LINE__);
}

void CViewPaneFoldersTreeFavs::OnSize(UINT nType, int cx, int cy) {
  CViewPaneBase::OnSize(nType, cx, cy);
  // WM_SIZE can arrive before OnCreate has made the tree, hence the test of the handle.
  if (m_tree.m_hWnd) m_tree.MoveWindow(0, 0, cx, cy, TRUE);
}

void CViewPaneFoldersTreeFavs::OnSetFocus(CWnd* pOldWnd) {
  CViewPaneBase::OnSetFocus(pOldWnd);
  if (COrvidaApp* app = FolderFavsApp()) app->AppContext().SetContext(kPaneId);
  if (m_tree.m_hWnd) m_tree.SetFocus();
}

// The tree covers the pane.
BOOL CViewPaneFoldersTreeFavs::OnEraseBkgnd(CDC* pDC) {
  (void)pDC;
  return TRUE;
}

BOOL CViewPaneFoldersTreeFavs::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
  // The tree is asked first; the delete and go-to commands are in this pane's own map and are
  // reached through the base call below.
  if (m_tree.m_hWnd && m_tree.OnCmdMsg(nID, nCode, pExtra, pHandlerInfo)) return TRUE;
  return CViewPaneBase::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

void CViewPaneFoldersTreeFavs::OnSettingsChanged() {
  // The children have to be included: the tree covers the whole pane, so repainting the pane alone
  // would show no change.
  if (m_hWnd) ::RedrawWindow(m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
}

int CViewPaneFoldersTreeFavs::OnAppEvent(const SAppEvent& event) {
  CViewPaneBase::OnAppEvent(event);
  // Without a window there are no items to fill; OnCreate loads the list later anyway.
  if (m_hWnd && FolderFavsReloadsOn(event)) LoadFavs();
  return 0;
}

// ---- the stored list

CViewPaneFoldersTreeFavs::EStored CViewPaneFoldersTreeFavs::ReadStored(std::vector<UINT>& ids) const {
  // The answer keeps two cases apart that both leave no usable ids. With no record the list is
  // simply empty and may be stored; an unreadable record must not be overwritten, so LoadFavs
  // stops on it.
  ids.clear();
  CRKMemFile file(false, kFolderFavsGrowth, kFolderFavsGrowth);
  if (!VXSettingsStore::DBIDInstance()->GetFileU(kFavsKey, &file)) return EStored::eNone;
  return CViewPaneFavsTree::ReadIds(file, ids) ? EStored::eRead : EStored::eUnreadable;
}

bool CViewPaneFoldersTreeFavs::WriteStored(const std::vector<UINT>& ids) const {
  CRKMemFile file(false, kFolderFavsGrowth, kFolderFavsGrowth);
  CViewPaneFavsTree::WriteIds(file, ids);
  return VXSettingsStore::DBIDInstance()->SetFileU(kFavsKey, &file);
}

// The pane answers to this event itself, through FolderFavsReloadsOn, so callers must be ready for
// LoadFavs to run again inside this call.
void CViewPaneFoldersTreeFavs::AnnounceChange() {
  if (COrvidaApp* app = FolderFavsApp()) app->DispatchAppEvent(SAppEvent(kAppEventFavsChanged, 0, 0), false);
}

void CViewPaneFoldersTreeFavs::LoadFavs() {
  CTZLogfileMethodTracker tracker(COrvidaApp::CurrentLog(), 10, u"CViewPaneFoldersTreeFavs::LoadFavs", __LINE__,
                                  kFolderFavsSource);
  CWaitCursor wait;
  bool written = false;
  try {
    const HTREEITEM caret = m_tree.m_hWnd ? m_tree.GetSelectedItem() : nullptr;
    // The id is kept rather than the item, because DeleteAllItems makes every item handle invalid.
    const UINT caretId = caret ? static_cast<UINT>(m_tree.GetItemData(caret)) : 0;
    if (m_tree.m_hWnd) m_tree.DeleteAllItems();
    m_ids.clear();
    // Stays false on each early return below, and StoreFavs and AddFavourites refuse to work until
    // a load has gone through. This protects the stored list from being replaced by an empty one.
    m_bLoaded = false;
    std::vector<UINT> stored;
    if (ReadStored(stored) == EStored::eUnreadable) {
      FolderFavsLog(u"The favourite folders could not be read; they stay as stored.", __LINE__);
      return;
    }
    CRKEngine5* engine = FolderFavsEngine();
    // With the engine closed no id can be checked. Going on would drop every favourite as unknown
    // and write the emptied list back.
    if (!engine || !m_tree.m_hWnd) return;
    HTREEITEM reselect = nullptr;
    std::unordered_set<UINT> seen;
    for (UINT id : stored) {
      CRKFolder5 folder;
      // A repeated id would show one folder twice.
      if (!seen.insert(id).second || engine->GetFolder(id, &folder) != rk::kEngineSuccess) continue;
      const HTREEITEM item =
          m_tree.InsertItem(ShownName(CString(folder.URI().LastName().c_str())), CViewPaneFoldersTreeFavsTree::kImage,
                            CViewPaneFoldersTreeFavsTree::kImage, TVI_ROOT, TVI_LAST);
      m_tree.SetItemData(item, id);
      if (caretId && id == caretId) reselect = item;
      m_ids.push_back(id);
    }
    m_bLoaded = true;
    // A shorter list means something was skipped. Stored 5, 7, 5 with folder 7 gone leaves only 5;
    // 1 is less than 3, so the cleaned list is written back.
    if (m_ids.size() < stored.size()) {
      written = WriteStored(m_ids);
      if (!written) FolderFavsLog(u"The cleaned list of favourite folders was not stored.", __LINE__);
    }
    // Sorts the items shown, not m_ids, which keeps the stored order. Item handles survive the
    // sort, so reselect is still good afterwards.
    m_tree.SortChildren(TVI_ROOT);
    if (reselect) m_tree.SelectItem(reselect);
    m_tree.Invalidate();
  } catch (...) {
    LogCurrentException(__LINE__);
    // m_ids may be half filled at this point; the flag keeps it from being stored.
    m_bLoaded = false;
    if (m_tree.m_hWnd) m_tree.DeleteAllItems();
  }
  // Announced after all work on the tree is finished, as the event can start another load. That
  // load finds nothing more to drop, writes nothing and announces nothing, so the chain ends
  // there.
  if (written) AnnounceChange();
}

bool CViewPaneFoldersTreeFavs::StoreFavs() {
  CTZLogfileMethodTracker tracker(COrvidaApp::CurrentLog(), 10, u"CViewPaneFoldersTreeFavs::StoreFavs", __LINE__,
                                  kFolderFavsSource);
  CWaitCursor wait;
  // An unread list would be overwritten by what little this pane holds.
  if (!m_bLoaded) {
    FolderFavsLog(u"The favourite folders were not loaded; nothing is stored.", __LINE__);
    return false;
  }
  bool stored = false;
  try {
    stored = WriteStored(m_ids);
    if (!stored) FolderFavsLog(u"The favourite folders were not stored.", __LINE__);
  } catch (...) {
    LogCurrentException(__LINE__);
  }
  // Sent even when the write failed: a list that reloads on it shows what is really stored, so an
  // item deleted only on screen comes back.
  AnnounceChange();
  return stored;
}

bool CViewPaneFoldersTreeFavs::AddFavourites(const std::vector<UINT>& folderIds) {
  if (!m_bLoaded) return false;
  bool added = false;
  for (UINT id : folderIds) {
    // m_ids grows inside the loop, so repeats within the input are caught too. With 5, 7 present,
    // adding 7, 9, 9 gives 5, 7, 9.
    if (std::find(m_ids.begin(), m_ids.end(), id) != m_ids.end()) continue;
    m_ids.push_back(id);
    added = true;
  }
  // False also stands for nothing new; in that case nothing is written and no event is sent.
  if (!added) return false;
  // Stored before the reload, because LoadFavs clears m_ids and fills it from the store. The other
  // way round the new ids would be lost. The reload also creates their items.
  const bool stored = StoreFavs();
  LoadFavs();
  return stored;
}

// ---- the commands

CViewPaneFoldersTree* CViewPaneFoldersTreeFavs::TreePane() const {
  // The owner chain is tried first, since CViewPaneFoldersTree makes itself the owner when it
  // attaches this pane. The parent chain is the fallback; null means that the pane stands outside
  // a tree pane.
  for (CWnd* window = GetOwner(); window; window = window->GetParent())
    if (auto* pane = dynamic_cast<CViewPaneFoldersTree*>(window)) return pane;
  for (CWnd* window = GetParent(); window; window = window->GetParent())
    if (auto* pane = dynamic_cast<CViewPaneFoldersTree*>(window)) return pane;
  return nullptr;
}

void CViewPaneFoldersTreeFavs::OnGotoFavourite() {
  if (const HTREEITEM caret = m_tree.GetSelectedItem()) m_tree.GotoFav(caret);
}

void CViewPaneFoldersTreeFavs::OnDeleteFavourite() {
  const HTREEITEM caret = m_tree.GetSelectedItem();
  if (!caret) return;
  // Read before the item is deleted, as the handle is of no use afterwards.
  const UINT id = static_cast<UINT>(m_tree.GetItemData(caret));
  m_tree.DeleteItem(caret);
  const auto at = std::find(m_ids.begin(), m_ids.end(), id);
  // An id that m_ids does not hold changes nothing in the list, so nothing is stored or announced.
  if (at == m_ids.end()) return;
  m_ids.erase(at);
  StoreFavs();
}

void CViewPaneFoldersTreeFavs::OnUpdateGoto(CCmdUI* pCmdUI) { pCmdUI->Enable(m_tree.GetSelectedItem() != nullptr); }

void CViewPaneFoldersTreeFavs::OnUpdateDelete(CCmdUI* pCmdUI) { pCmdUI->Enable(TRUE); }
