// CViewPaneGroupTreeFavs and its tree: the stored list, the items, the
// commands, the drop of categories and the prompt of an empty list (see
// ViewPaneGroupTreeFavs.h).
//
// Layout record (per user, the live workspace's key): WORD version 0x0140
// and nothing more; a stored one is read for its version alone.
#include "src/app/dbview/ViewPaneGroupTreeFavs.h"

#include <algorithm>

#include "base/RKMemFile.h"
#include "base/TZLLogfile.h"
#include "base/VXEvent.h"
#include "engine/catalog/RKGroup5.h"
#include "engine/core/RKEngine5.h"
#include "engine/core/RKEngineFrame.h"
#include "sq/VXSettingsStore.h"
#include "src/app/application/AppEvent.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/application/OrvidaAppContext.h"
#include "src/app/dbview/ViewPaneGroupTree.h"
#include "src/app/panes/RKObjectTreeBase.h"
#include "src/app/resmanager/RKResManager.h"
#include "src/app/workspaces/RKWorkspaceManager.h"
#include "resources/VXRMHotKeyManager.h"
#include "ui/Mouse.h"
#include "ui/WinUser.h"

namespace {

constexpr const char16_t* kGroupFavsSource = u"ViewPaneGroupTreeFavs.cpp";
constexpr UINT kGroupFavsGrowth = 256;
constexpr LONG kGroupFavsIconsUpTo16 = 57, kGroupFavsIconsAbove16 = 58;

COrvidaApp* GroupFavsApp() { return dynamic_cast<COrvidaApp*>(AfxGetApp()); }

// Gives an engine only while it is open, so callers need a single null test for no application, no
// engine and a closed one.
CRKEngine5* GroupFavsEngine() {
  COrvidaApp* app = GroupFavsApp();
  CRKEngine5* engine = app ? app->GetEngine() : nullptr;
  return engine && engine->IsOpen() ? engine : nullptr;
}

void GroupFavsLog(const char16_t* text, int line) { COrvidaApp::LogToProgram(true, text, line, kGroupFavsSource); }

}  // namespace

// ---- the tree's drop target

DROPEFFECT CViewPaneGroupTreeFavsTree::CDropTarget::OnDragEnter(CWnd* pWnd, COleDataObject* pDataObject,
                                                                DWORD dwKeyState, CPoint point) {
  VXDropTarget::OnDragEnter(pWnd, pDataObject, dwKeyState, point);
  // Drops what an earlier drag left behind. The data read here is what OnDragOver and OnDrop go
  // by, as neither reads the data object again.
  m_source.m_data.Clear();
  return m_source.GetGlobalData(pDataObject) ? DROPEFFECT_COPY : DROPEFFECT_NONE;
}

DROPEFFECT CViewPaneGroupTreeFavsTree::CDropTarget::OnDragOver(CWnd* pWnd, COleDataObject* pDataObject,
                                                               DWORD dwKeyState, CPoint point) {
  (void)pWnd, (void)pDataObject, (void)dwKeyState;
  // Lets the user reach items outside the visible part while still dragging.
  if (m_pTree) m_pTree->DragScroll(point);
  return m_source.m_data.m_nKind != VXDragDropData::eKindNone ? DROPEFFECT_COPY : DROPEFFECT_NONE;
}

BOOL CViewPaneGroupTreeFavsTree::CDropTarget::OnDrop(CWnd* pWnd, COleDataObject* pDataObject, DROPEFFECT dropEffect,
                                                     CPoint point) {
  (void)pWnd, (void)pDataObject, (void)dropEffect, (void)point;
  const VXDragDropData& data = m_source.m_data;
  // Dragging shows the copy cursor for whatever kind was recognised; the limit to categories is
  // applied only here, at the drop.
  if (data.m_nKind != VXDragDropData::eKindCategories || !m_pTree || !m_pTree->GetFavsPane()) return FALSE;
  m_pTree->GetFavsPane()->AddFavourites(data.m_arrIds);
  return FALSE;
}

// ---- the tree window

BEGIN_MESSAGE_MAP(CViewPaneGroupTreeFavsTree, CViewPaneFavsTree)
ON_WM_DESTROY()
END_MESSAGE_MAP()

CViewPaneGroupTreeFavsTree::CViewPaneGroupTreeFavsTree(CViewPaneGroupTreeFavs* pPane)
    : CViewPaneFavsTree(pPane, CViewPaneGroupTreeFavs::kMenu, kPrompt), m_pPane(pPane) {}

CViewPaneGroupTreeFavsTree::~CViewPaneGroupTreeFavsTree() {
  // Covers a tree whose window never got WM_DESTROY. OnDestroy leaves m_pDropTarget set, so after
  // a normal end Revoke is called a second time here.
  if (m_pDropTarget) m_pDropTarget->Revoke();
}

void CViewPaneGroupTreeFavsTree::OnSetUp() {
  m_pDropTarget = std::make_unique<CDropTarget>(this);
  m_pDropTarget->Register(this);
  ApplyLook();
}

void CViewPaneGroupTreeFavsTree::OnDestroy() {
  // Done before the base handler, while the window that the drop target was registered for still
  // exists.
  if (m_pDropTarget) m_pDropTarget->Revoke();
  CViewPaneFavsTree::OnDestroy();
}

void CViewPaneGroupTreeFavsTree::ApplyLook() {
  // The second argument is half the icon size, rounded up for odd sizes: 16 gives 8, 17 gives 9
  // and 24 gives 12. Sizes up to 16 use the first icon set, larger ones the second.
  const int iconSize = CRKObjectTreeBase::TreeIconSize();
  CViewPaneFavsTree::ApplyLook(iconSize <= 16 ? kGroupFavsIconsUpTo16 : kGroupFavsIconsAbove16,
                               static_cast<UINT>(iconSize / 2.0 + 0.5));
}

int CViewPaneGroupTreeFavsTree::OnAppEvent(const SAppEvent& event) {
  if (event.m_nType == eAppEventSettingsChanged) ApplyLook();
  return 0;
}

void CViewPaneGroupTreeFavsTree::OnItemClicked(HTREEITEM hItem) {
  if (m_pPane) m_pPane->GotoItem(hItem);
}

// ---- the pane

BEGIN_MESSAGE_MAP(CViewPaneGroupTreeFavs, CViewPaneBase)
ON_WM_CREATE()
ON_WM_SIZE()
ON_WM_SETFOCUS()
ON_WM_ERASEBKGND()
ON_COMMAND(CViewPaneGroupTreeFavs::eCmdGoto, OnGotoFavourite)
ON_UPDATE_COMMAND_UI(CViewPaneGroupTreeFavs::eCmdGoto, OnUpdateGoto)
ON_COMMAND(CViewPaneGroupTreeFavs::eCmdDelete, OnDeleteFavourite)
ON_UPDATE_COMMAND_UI(CViewPaneGroupTreeFavs::eCmdDelete, OnUpdateDelete)
END_MESSAGE_MAP()

CViewPaneGroupTreeFavs::CViewPaneGroupTreeFavs(CViewWndClientBase* pClient) : CViewPaneBase(pClient), m_tree(this) {}

CViewPaneGroupTreeFavs::~CViewPaneGroupTreeFavs() {
  // The window has to go while this object is still whole. Once this body ends, m_tree is
  // destroyed and messages would no longer reach this class's overrides.
  if (m_hWnd) DestroyWindow();
}

void CViewPaneGroupTreeFavs::LogCurrentException(int line) const {
  // To be called from within a catch block, since it records the exception being handled at that
  // moment.
  if (CTZLLogfile* log = COrvidaApp::CurrentLog()) log->AddCurrentException(line, kGroupFavsSource);
}

int CViewPaneGroupTreeFavs::OnCreate(LPCREATESTRUCTW lpCreateStruct) {
  if (CViewPaneBase::OnCreate(lpCreateStruct) == -1) return -1;
  CreateCommandBars();
  // Created without a size; OnSize stretches it over the pane. Returning -1 makes the creation of
  // the pane fail.
  if (!m_tree.Create(WS_CHILD | WS_VISIBLE | TVS_SHOWSELALWAYS | TVS_INFOTIP, CRect(0, 0, 0, 0), this, kTreeId))
    return -1;
  GetHotKeyManager().LoadAccelFromMenu(kMenu, false);
  GetHotKeyManager().Enable(true);
  if (CRKResManager* resources = CRKResManager::Instance())
    if (CXTPCommandBars* bars = GetCommandBars()) resources->RegisterAccelerators(bars, kMenu);
  ReadLayout();
  // Comes after the tree's creation: without a tree window LoadFavs stops early and leaves the
  // list marked as not loaded.
  LoadFavs();
  return 0;
}

void CViewPaneGroupTreeFavs::ReadLayout() {
  CRKMemFile file(false, kGroupFavsGrowth, kGroupFavsGrowth);
  if (!VXSettingsStore::Instance()->GetFileU(CRKWorkspaceManager::MakeSettingsKey(-1, kLayoutKey), &file)) return;
  try {
    file.Rewind();
    WORD version = 0;
    file >> version;
  } catch (...) {
    // Only the version is there to read; a short record changes nothing.
  }
}

void CViewPaneGroupTreeFavs::OnStoreWorkspaceData() {
  CRKMemFile file(false, kGroupFavsGrowth, kGroupFavsGrowth);
  file << kLayoutVersion;
  file.Rewind();
  if (!VXSettingsStore::Instance()->SetFileU(CRKWorkspaceManager::MakeSettingsKey(-1, kLayoutKey), &file))
    GroupFavsLog(u"The favourites pane's layout was not stored.", __LINE__);
}

void CViewPaneGroupTreeFavs::OnSize(UINT nType, int cx, int cy) {
  CViewPaneBase::OnSize(nType, cx, cy);
  // A size message can arrive before OnCreate has made the tree.
  if (m_tree.m_hWnd) m_tree.MoveWindow(0, 0, cx, cy, TRUE);
}

void CViewPaneGroupTreeFavs::OnSetFocus(CWnd* pOldWnd) {
  CViewPaneBase::OnSetFocus(pOldWnd);
  if (COrvidaApp* app = GroupFavsApp()) app->AppContext().SetContext(kPaneId);
  // The pane shows nothing of its own, so the keyboard focus goes on to the tree.
  if (m_tree.m_hWnd) m_tree.SetFocus();
}

// The tree covers the pane.
BOOL CViewPaneGroupTreeFavs::OnEraseBkgnd(CDC* pDC) {
  (void)pDC;
  // Reports the background as erased, which avoids a flicker before the tree paints over it.
  return TRUE;
}

int CViewPaneGroupTreeFavs::OnAppEvent(const SAppEvent& event) {
  CViewPaneBase::OnAppEvent(event);
  if (m_tree.m_hWnd) m_tree.OnAppEvent(event);
  // Sent by DispatchChanged, so a list changed in one pane is read again by the panes that receive
  // the event.
  bool reload = event.m_nType == kAppEventFavsChanged;
  if (event.m_nType == eAppEventEngine && event.m_pEvent && event.m_pEvent->Major() == CRKEngine5::kEventGroup) {
    const UINT minor = event.m_pEvent->Minor();
    // The items show full category names, so a category that is renamed or moved can change an
    // item's text, and a removed one has to leave the list.
    reload = minor == CRKEngine5::eEventGroupChanged || minor == CRKEngine5::eEventGroupRemoved ||
             minor == CRKEngine5::eEventGroupMoved;
  }
  if (reload && m_hWnd) LoadFavs();
  return 0;
}

// ---- the stored list

CViewPaneGroupTreeFavs::EStored CViewPaneGroupTreeFavs::ReadStored(std::vector<UINT>& ids) const {
  // Tells a list that was never stored from one that cannot be read. LoadFavs takes the first as
  // an empty list that may be written to, while the second blocks writing so that the stored data
  // survives.
  ids.clear();
  // The favourites belong to the store from DBIDInstance, not to the one from Instance that holds
  // the layout.
  VXSettingsStore* store = VXSettingsStore::DBIDInstance();
  if (!store->Has(kFavsKey)) return EStored::eNone;
  CRKMemFile file(false, kGroupFavsGrowth, kGroupFavsGrowth);
  if (!store->GetFile(kFavsKey, &file)) return EStored::eUnreadable;
  return CViewPaneFavsTree::ReadIds(file, ids) ? EStored::eRead : EStored::eUnreadable;
}

bool CViewPaneGroupTreeFavs::WriteStored(const std::vector<UINT>& ids) const {
  CRKMemFile file(false, kGroupFavsGrowth, kGroupFavsGrowth);
  CViewPaneFavsTree::WriteIds(file, ids);
  return VXSettingsStore::DBIDInstance()->SetFile(kFavsKey, &file);
}

void CViewPaneGroupTreeFavs::DispatchChanged() {
  if (COrvidaApp* app = GroupFavsApp()) app->DispatchAppEvent(SAppEvent(kAppEventFavsChanged, 0, 0), false);
}

// Rebuilds m_ids and the tree from the stored list, then removes categories the engine reports as
// not found. m_bLoaded is true afterwards only if the whole list was gone through; StoreFavs and
// AddFavourites do nothing without it.
void CViewPaneGroupTreeFavs::LoadFavs() {
  CTZLogfileMethodTracker tracker(COrvidaApp::CurrentLog(), 10, u"CViewPaneGroupTreeFavs::LoadFavs", __LINE__,
                                  kGroupFavsSource);
  CWaitCursor wait;
  bool written = false;
  try {
    const HTREEITEM caret = m_tree.m_hWnd ? m_tree.GetSelectedItem() : nullptr;
    // The selection is remembered by category id, because the item handles end with
    // DeleteAllItems. 0 means that nothing was selected.
    const UINT caretId = caret ? static_cast<UINT>(m_tree.GetItemData(caret)) : 0;
    if (m_tree.m_hWnd) m_tree.DeleteAllItems();
    m_ids.clear();
    // Cleared first, so that each early return below and an exception leave the list protected
    // from being written.
    m_bLoaded = false;
    CRKEngine5* engine = GroupFavsEngine();
    std::vector<UINT> stored;
    const EStored read = ReadStored(stored);
    if (read == EStored::eUnreadable) {
      GroupFavsLog(u"The favourite categories could not be read; they stay as stored.", __LINE__);
      return;
    }
    // Without an open engine the ids cannot be checked or named. The pane stays empty and
    // unloaded, and the stored list is left alone.
    if (!engine || !m_tree.m_hWnd) return;
    std::vector<std::pair<HTREEITEM, UINT>> items;
    bool dropped = false;
    for (UINT id : stored) {
      CString name;
      // Suppose 7, 9 and 12 are stored, 7 has a name, 9 fails with some other error and 12 is not
      // found. Then m_ids becomes 7 and 9, only 7 gets an item, and the list is written back
      // without 12.
      if (engine->GetFullGroupName(id, name) != rk::kEngineSuccess) {
        CRKGroup5 record;
        // Only a category the engine does not have leaves the list.
        if (engine->GetGroup(id, &record) == rk::kEngineNotFound) {
          dropped = true;
          continue;
        }
        // Kept without a tree item, so that a passing failure does not remove the favourite at the
        // next write.
        m_ids.push_back(id);
        continue;
      }
      m_ids.push_back(id);
      const HTREEITEM item = m_tree.InsertItem(name, CViewPaneGroupTreeFavsTree::kIcon,
                                               CViewPaneGroupTreeFavsTree::kIcon, TVI_ROOT, TVI_LAST);
      m_tree.SetItemData(item, id);
      items.emplace_back(item, id);
    }
    m_bLoaded = true;
    // Writes directly and not through StoreFavs, which would send the change event while the tree
    // is still being filled.
    if (dropped) written = WriteStored(m_ids);
    if (dropped && !written) GroupFavsLog(u"The cleaned list of favourite categories was not stored.", __LINE__);
    // Only the display is sorted; m_ids, and so the stored list, keeps the order in which
    // favourites were added.
    m_tree.SortChildren(TVI_ROOT);
    for (const auto& [item, id] : items)
      if (caretId && id == caretId) m_tree.SelectItem(item);
    m_tree.Invalidate();
  } catch (...) {
    LogCurrentException(__LINE__);
    // m_ids may be half filled at this point. With the flag down it cannot be written over the
    // stored list, and the tree is emptied to match.
    m_bLoaded = false;
    if (m_tree.m_hWnd) m_tree.DeleteAllItems();
  }
  // Sent last, because the event can lead back into LoadFavs through OnAppEvent. That pass reads
  // the cleaned list; with nothing more to drop it sends no event, which ends the cycle.
  if (written) DispatchChanged();
}

bool CViewPaneGroupTreeFavs::StoreFavs() {
  CTZLogfileMethodTracker tracker(COrvidaApp::CurrentLog(), 10, u"CViewPaneGroupTreeFavs::StoreFavs", __LINE__,
                                  kGroupFavsSource);
  CWaitCursor wait;
  // An unread list would be overwritten by what little this pane holds.
  if (!m_bLoaded) {
    GroupFavsLog(u"The favourite categories were not loaded; nothing is stored.", __LINE__);
    return false;
  }
  bool stored = false;
  try {
    stored = WriteStored(m_ids);
    if (!stored) GroupFavsLog(u"The favourite categories were not stored.", __LINE__);
  } catch (...) {
    LogCurrentException(__LINE__);
  }
  // Sent even when writing failed: panes that react read the stored list again and so show what is
  // really there. This pane may be among them, so m_ids can have been rebuilt when the call
  // returns.
  DispatchChanged();
  return stored;
}

bool CViewPaneGroupTreeFavs::AddFavourites(const std::vector<UINT>& categoryIds) {
  if (!m_bLoaded) return false;
  bool added = false;
  for (UINT id : categoryIds) {
    // Looks through the growing list, so repeats within the argument are skipped as well. With 5
    // already held, adding 5, 8 and 8 appends a single 8.
    if (std::find(m_ids.begin(), m_ids.end(), id) != m_ids.end()) continue;
    m_ids.push_back(id);
    added = true;
  }
  // False means that nothing was stored, which includes the case where all the ids were favourites
  // already.
  if (!added) return false;
  const bool stored = StoreFavs();
  // StoreFavs writes ids only; this call gives the new ones their names and items and drops those
  // the engine does not know.
  LoadFavs();
  return stored;
}

// ---- the commands

CViewPaneGroupTree* CViewPaneGroupTreeFavs::TreePane() const {
  // Goes up from the owner first and from the parent second, since the two can differ and the tree
  // pane may be found along only one of them. Null when neither way leads to it.
  for (CWnd* window = GetOwner(); window; window = window->GetParent())
    if (auto* pane = dynamic_cast<CViewPaneGroupTree*>(window)) return pane;
  for (CWnd* window = GetParent(); window; window = window->GetParent())
    if (auto* pane = dynamic_cast<CViewPaneGroupTree*>(window)) return pane;
  return nullptr;
}

void CViewPaneGroupTreeFavs::GotoItem(HTREEITEM hItem) {
  // An id of 0 stands for no item, and then nothing happens; the same holds when no tree pane is
  // found.
  const UINT id = hItem ? static_cast<UINT>(m_tree.GetItemData(hItem)) : 0;
  CViewPaneGroupTree* pane = TreePane();
  if (id && pane) pane->GotoCategory(id);
}

void CViewPaneGroupTreeFavs::OnGotoFavourite() { GotoItem(m_tree.GetSelectedItem()); }

void CViewPaneGroupTreeFavs::OnDeleteFavourite() {
  const HTREEITEM caret = m_tree.GetSelectedItem();
  // The command stays enabled without a selection, so that case ends here.
  if (!caret) return;
  // Has to be read before DeleteItem, after which the handle is no longer valid.
  const UINT id = static_cast<UINT>(m_tree.GetItemData(caret));
  m_tree.DeleteItem(caret);
  const auto at = std::find(m_ids.begin(), m_ids.end(), id);
  if (at == m_ids.end()) return;
  m_ids.erase(at);
  // Writes the shortened list at once and tells the other panes; there is no separate step for
  // saving.
  StoreFavs();
}

void CViewPaneGroupTreeFavs::OnUpdateGoto(CCmdUI* pCmdUI) { pCmdUI->Enable(m_tree.GetSelectedItem() != nullptr); }

void CViewPaneGroupTreeFavs::OnUpdateDelete(CCmdUI* pCmdUI) { pCmdUI->Enable(TRUE); }
