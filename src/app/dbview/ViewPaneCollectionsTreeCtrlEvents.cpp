// CViewPaneCollectionsTreeCtrl over time: the selection rules and their
// announcement, the application's and the engine's events, the timers,
// the view state and its stored layout, the context menu, the hot keys and
// the thumbnail tips (see ViewPaneCollectionsTreeCtrl.h).
#include <algorithm>

#include "base/RKException.h"
#include "base/RKFile.h"
#include "base/TZLLogfile.h"
#include "base/BitVector.h"
#include "base/VXEvent.h"
#include "base/VXProperty.h"
#include "engine/catalog/RKCollection.h"
#include "engine/catalog/RKCollectionManager.h"
#include "engine/core/RKEngine5.h"
#include "gui/RKPaintManager.h"
#include "resources/VXRMHotKeyManager.h"
#include "src/app/application/AppEvent.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/dbview/ViewPaneCollectionsTreeCtrl.h"
#include "src/app/feedback/RKThumbTip.h"
#include "src/app/filewnd/VXFileWnd.h"
#include "src/app/mainframe/MainFrame.h"
#include "src/app/resmanager/RKResManager.h"
#include "src/app/settings/AppSettings.h"
#include "ui/WinUser.h"

namespace {

using CollectionsEventsManager = CRKCollectionManager;

// The engine's events the tree follows (group 10000).
constexpr UINT kCollectionsEventLabelDefs = 110, kCollectionsEventChanged = 400, kCollectionsEventLabelsRebuilt = 401;
constexpr UINT kCollectionsEventRelationAdded = 800, kCollectionsEventRelationChanged = 801;
constexpr UINT kCollectionsEventSecondAnnoRoot = 1200000;

COrvidaApp* CollectionsEventsApp() { return dynamic_cast<COrvidaApp*>(AfxGetApp()); }

CMainFrame* CollectionsEventsFrame() {
  COrvidaApp* app = CollectionsEventsApp();
  return app ? app->GetMainFrame() : nullptr;
}

// The groups whose children the engine makes at run time: a change there
// may add or remove items, so it reloads.
bool CollectionsEventsRuntimeGroup(UINT id, bool withSecondAnnotations) {
  return id == CollectionsEventsManager::eTypeLabelRoot || id == CollectionsEventsManager::eTypeRelationRoot ||
         id == CollectionsEventsManager::eTypeAnnoRoot || (withSecondAnnotations && id == kCollectionsEventSecondAnnoRoot);
}

}  // namespace

LRESULT CViewPaneCollectionsTreeCtrl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == CVPCTCtrlDelegate::Message()) return OnCountResult(wParam, lParam);
  return CRKTreeBase::WindowProc(message, wParam, lParam);
}

// ---- selection

void CViewPaneCollectionsTreeCtrl::OnSelChanged(NMHDR* pNMHDR, LRESULT* pResult) {
  *pResult = 0;
  const auto* change = reinterpret_cast<NMTREEVIEWW*>(pNMHDR);
  const HTREEITEM item = change->itemNew.hItem;
  if (!item || !(change->itemNew.state & TVIS_SELECTED)) return;
  try {
    const HTREEITEM parent = GetParentItem(item);
    if (parent && parent == GetRootItem()) {
      // A top-level group is never chosen together with anything else.
      SelectAllIgnore(FALSE, item);
    } else {
      for (HTREEITEM selected = GetFirstSelectedItem(); selected; selected = GetNextSelectedItem(selected)) {
        if (GetParentItem(selected) == parent) continue;
        SelectAllIgnore(FALSE, item);
        break;
      }
    }
    std::vector<HTREEITEM> current;
    GetSelectedItems(current, true);
    if (current == m_lastSelection) return;
    m_lastSelection = std::move(current);
    CRKEngine5* engine = Engine();
    if (const SCollectionNode* node = GetNode(item); node && engine && engine->IsOpen())
      engine->CollectionManager().CollectionRecalc(static_cast<int>(node->collectionId));
    ::SetTimer(m_hWnd, eTimerAnnounce, kAnnounceDelay, nullptr);
  } catch (...) {
    LogCurrentException(__LINE__);
  }
}

// No collection gets a new name through the tree.
void CViewPaneCollectionsTreeCtrl::OnBeginLabelEdit(NMHDR*, LRESULT* pResult) { *pResult = TRUE; }

void CViewPaneCollectionsTreeCtrl::OnEndLabelEdit(NMHDR*, LRESULT* pResult) { *pResult = 0; }

void CViewPaneCollectionsTreeCtrl::OnItemExpand(NMHDR*, LRESULT* pResult) { *pResult = 0; }

// ---- events

int CViewPaneCollectionsTreeCtrl::OnAppEvent(const SAppEvent& event) {
  try {
    switch (event.m_nType) {
      case eAppEventSettingsChanged: ApplyColors(); return 0;
      case eAppEventDatabaseOpened:
        // What was asked for before the database was loaded is counted now.
        if (m_pCountWorker) m_pCountWorker->Wake();
        Invalidate();
        return 0;
      case eAppEventProtectedFiles:
        ShowProtectedLook(FindItemByCollectionId(CollectionsEventsManager::eTypeProtected));
        Invalidate();
        return 0;
      case eAppEventEngine: break;
      default: return 0;
    }
    const VXEvent* engineEvent = event.m_pEvent;
    if (!engineEvent) return 0;
    const UINT group = engineEvent->Major(), code = engineEvent->Minor(), id = engineEvent->Data1();
    const bool active = ClientActive();
    if (group == CRKCollection::eEventGroupCollection) {
      CMainFrame* frame = CollectionsEventsFrame();
      switch (code) {
        case CRKCollection::eEventCalcStart:
          if (active && frame) {
            frame->SetBusy(true);
            frame->SetStatusTextId(u"VXR_MAINFRAME_STATUSBAR_COLLECTION_CALC");
          }
          break;
        case CRKCollection::eEventCalcEnd:
          if (active && frame) {
            if (frame->GetBusyCount() > 0) frame->SetBusy(false);
            frame->SetStatusText(nullptr);
          }
          break;
        case CRKCollection::eEventInvalidated:
          if (!active) {
            m_bRefreshPending = true;
            break;
          }
          m_bRefreshPending = false;
          OnCollectionInvalidated(id);
          break;
        default: break;
      }
      return 0;
    }
    if (group != CRKEngine5::kEventGroup) return 0;
    switch (code) {
      case kCollectionsEventLabelDefs:
      case kCollectionsEventLabelsRebuilt:
      case kCollectionsEventRelationAdded:
      case kCollectionsEventRelationChanged:
        if (!active)
          m_bRefreshPending = true;
        else
          ::SetTimer(m_hWnd, eTimerReload, kReloadDelay, nullptr);
        break;
      case kCollectionsEventChanged:
        if (!active)
          m_bRefreshPending = true;
        else
          OnCollectionChanged(id);
        break;
      default: break;
    }
  } catch (...) {
    LogCurrentException(__LINE__);
  }
  return 0;
}

bool CViewPaneCollectionsTreeCtrl::IsExpandedGroup(UINT collectionId) const {
  const HTREEITEM item = FindItemByCollectionId(collectionId);
  return item && (GetItemState(item, TVIS_EXPANDED) & TVIS_EXPANDED);
}

void CViewPaneCollectionsTreeCtrl::OnCollectionInvalidated(UINT collectionId) {
  if (CollectionsEventsRuntimeGroup(collectionId, false) && IsExpandedGroup(collectionId))
    ::SetTimer(m_hWnd, eTimerReload, kGroupReloadDelay, nullptr);
  else
    ResetCounts(static_cast<int>(collectionId), static_cast<int>(collectionId));
}

void CViewPaneCollectionsTreeCtrl::OnCollectionChanged(UINT collectionId) {
  if (CollectionsEventsRuntimeGroup(collectionId, true)) {
    if (IsExpandedGroup(collectionId))
      ::SetTimer(m_hWnd, eTimerReload, kGroupReloadDelay, nullptr);
    else
      ResetCounts(static_cast<int>(collectionId), static_cast<int>(collectionId));
    return;
  }
  ResetCounts(static_cast<int>(collectionId), static_cast<int>(collectionId));
  std::vector<UINT> selected;
  GetSelectedCollectionIds(selected);
  if (std::find(selected.begin(), selected.end(), collectionId) != selected.end())
    ::SetTimer(m_hWnd, eTimerAnnounce, kSelectionReloadDelay, nullptr);
  Invalidate();
}

// ---- timers and the context menu

void CViewPaneCollectionsTreeCtrl::OnTimer(UINT_PTR nIDEvent) {
  switch (nIDEvent) {
    case eTimerAnnounce:
    case eTimerReload:
    case eTimerContextMenu: ::KillTimer(m_hWnd, nIDEvent); break;
    default: break;
  }
  try {
    switch (nIDEvent) {
      case eTimerAnnounce:
        if (CWnd* parent = GetParent()) parent->SendMessage(NotifyMessage(), 0, 0);
        break;
      case eTimerReload: LoadCollections(true); break;
      case eTimerContextMenu: ShowContextMenu(m_nRButtonX, m_nRButtonY); break;
      default: break;
    }
  } catch (...) {
    LogCurrentException(__LINE__);
  }
  CRKTreeBase::OnTimer(nIDEvent);
}

// The menu waits for the selection message when the click moved the focus.
void CViewPaneCollectionsTreeCtrl::OnRButtonDown(UINT nFlags, CPoint point) {
  const HTREEITEM before = GetFocusedItem();
  CRKTreeBase::OnRButtonDown(nFlags, point);
  SetFocus();
  m_nRButtonFlags = nFlags;
  m_nRButtonX = point.x;
  m_nRButtonY = point.y;
  // The toolkit leaves the focus where it was; the menu selects the item
  // under the pointer, which is a change unless it is the focused one.
  UINT flags = 0;
  const HTREEITEM hit = HitTest(point, &flags);
  const bool moved = GetFocusedItem() != before ||
                     (hit && hit != before && (flags & (TVHT_ONITEMICON | TVHT_ONITEMLABEL | TVHT_ONITEMSTATEICON)));
  ::SetTimer(m_hWnd, eTimerContextMenu, moved ? kMenuElsewhereDelay : kMenuOnFocusedDelay, nullptr);
}

void CViewPaneCollectionsTreeCtrl::OnContextMenu(CWnd*, CPoint point) {
  CPoint at = point;
  ::GetCursorPos(&at);
  ScreenToClient(&at);
  ShowContextMenu(at.x, at.y);
}

void CViewPaneCollectionsTreeCtrl::ShowContextMenu(int x, int y) {
  if (const auto tips = reinterpret_cast<HWND>(SendMessage(TVM_GETTOOLTIPS))) ::SendMessageW(tips, TTM_POP, 0, 0);
  UINT flags = 0;
  const HTREEITEM item = HitTest(CPoint(x, y), &flags);
  if (!item) return;
  if (flags & (TVHT_ONITEMICON | TVHT_ONITEMLABEL | TVHT_ONITEMSTATEICON)) SelectItem(item);
  ++m_nMenus;
  CPoint screen(x, y);
  ClientToScreen(&screen);
  if (CRKResManager* resources = CRKResManager::Instance())
    resources->TrackPopupMenu(kContextMenu, screen.x, screen.y, GetCommandBars(), kContextMenuScripts);
}

// ---- view state

void CViewPaneCollectionsTreeCtrl::SaveState(CTreeItemStateMap& states) const {
  states.clear();
  const HTREEITEM focused = GetFocusedItem();
  for (const auto& [item, node] : m_nodes) {
    const UINT bits = GetItemState(item, TVIS_SELECTED | TVIS_EXPANDED);
    STreeItemState state;
    if (bits & TVIS_EXPANDED) state.m_dwFlags = STreeItemState::eExpanded;
    if (bits & TVIS_SELECTED)
      state.m_dwFlags = (bits & TVIS_EXPANDED) ? STreeItemState::eExpanded | STreeItemState::eSelected
                                               : STreeItemState::eSelected;
    if (item == focused) state.m_dwFlags |= STreeItemState::eFocused;
    CString key;
    key.Format(u"%lu", static_cast<ULONG>(node.collectionId));
    states[key] = state;
  }
}

void CViewPaneCollectionsTreeCtrl::RestoreState(const CTreeItemStateMap& states) {
  if (HTREEITEM first = GetRootItem()) RestoreItemWalk(first, states);
  if (HTREEITEM focused = GetFocusedItem()) EnsureVisible(focused);
}

// The children first, then the item: a parent collapsed by its record
// does not hide what its children's records open.
void CViewPaneCollectionsTreeCtrl::RestoreItemWalk(HTREEITEM hItem, const CTreeItemStateMap& states) {
  for (HTREEITEM child = GetChildItem(hItem); child; child = GetNextSiblingItem(child)) RestoreItemWalk(child, states);
  const SCollectionNode* node = GetNode(hItem);
  if (!node) return;
  CString key;
  key.Format(u"%lu", static_cast<ULONG>(node->collectionId));
  const auto found = states.find(key);
  if (found != states.end()) found->second.Apply(*this, hItem);
}

void CViewPaneCollectionsTreeCtrl::StoreLayout(CRKFile& file) {
  CTZLogfileMethodTracker tracker(COrvidaApp::CurrentLog(), 50, u"CViewPaneCollectionsTreeCtrl::StoreLayout", __LINE__,
                                  RK_SOURCE_FILE);
  try {
    file << kLayoutVersion;
    CTreeItemStateMap states;
    SaveState(states);
    RKStoreTreeState(file, states);
  } catch (...) {
    LogCurrentException(__LINE__);
  }
}

void CViewPaneCollectionsTreeCtrl::LoadLayout(CRKFile& file) {
  CTZLogfileMethodTracker tracker(COrvidaApp::CurrentLog(), 50, u"CViewPaneCollectionsTreeCtrl::LoadLayout", __LINE__,
                                  RK_SOURCE_FILE);
  try {
    WORD version = 0;
    file >> version;
    CTreeItemStateMap states;
    if (RKLoadTreeState(file, states)) RestoreState(states);
  } catch (...) {
    LogCurrentException(__LINE__);
  }
}

// ---- keys and tips

BOOL CViewPaneCollectionsTreeCtrl::PreTranslateMessage(MSG* pMsg) {
  m_pThumbTip->FilterToolTipMessage(this, pMsg);
  CWnd* main = AfxGetMainWnd();
  if (main && m_pHotKeys->TranslateAcceleratorW(main->GetSafeHwnd(), pMsg, true, false, m_hWnd)) return TRUE;
  return CRKTreeBase::PreTranslateMessage(pMsg);
}

INT_PTR CViewPaneCollectionsTreeCtrl::OnToolHitTest(CPoint point, TOOLINFO* pTI) const {
  UINT flags = 0;
  const HTREEITEM item = HitTest(point, &flags);
  if (!item || !(flags & (TVHT_ONITEMICON | TVHT_ONITEMLABEL | TVHT_ONITEMSTATEICON)) || !GetNode(item)) return -1;
  CString text;
  try {
    text = TipText(item);
  } catch (...) {
    LogCurrentException(__LINE__);
  }
  if (text.IsEmpty()) return -1;
  CRect row;
  GetItemRect(item, &row, FALSE);
  CXTPToolTipContext::FillInToolInfo(pTI, m_hWnd, row, reinterpret_cast<INT_PTR>(item), text);
  return reinterpret_cast<INT_PTR>(item);
}

// The collection's files as they are: under a lock taken with a bound, a
// tip never recalculates (that would hold the manager for as long as it takes).
CString CViewPaneCollectionsTreeCtrl::TipText(HTREEITEM hItem) const {
  const SCollectionNode* node = GetNode(hItem);
  COrvidaApp* app = CollectionsEventsApp();
  const VXProperty* on = app && app->GetAppSettings() ? app->GetAppSettings()->VXPGetProperty(CAppSettings::ePrefThumbTips) : nullptr;
  if (!node || !on || on->IsNull() || !on->GetBool()) return CString();
  CRKThumbTip& tip = *m_pThumbTip;
  if (m_nTipCollection != 0 && m_nTipCollection == node->collectionId) return tip.GetMarkup();
  CRKEngine5* engine = Engine();
  if (!engine || !engine->IsOpen()) return CString();
  CRKCollectionManager& manager = engine->CollectionManager();
  std::vector<UINT> files;
  CString description;
  {
    VXCriticalSectionLock lock(&manager.CriticalSection(), 0);
    if (!lock.TryEnter(kTipLockWait)) return CString();
    const CRKCollection* collection = manager.GetCollection(static_cast<int>(node->collectionId), true);
    if (!collection) return CString();
    description = collection->Desc();
    const CBitVector& members = collection->Data().Oids;
    for (UINT at = members.NextSet(0); at != CBitVector::npos && files.size() < kTipMaxFiles; at = members.NextSet(at + 1))
      files.push_back(at);
  }
  if (files.empty() && description.IsEmpty()) return CString();
  CMainFrame* frame = CollectionsEventsFrame();
  if (VXFileWnd* fileWnd = frame ? frame->GetActiveFileWnd() : nullptr) fileWnd->SortFileIds(files, node->collectionId);
  const size_t cut = static_cast<size_t>(std::max<UINT>(1, tip.Layout().nMaxColumns)) * kTipRows;
  if (files.size() > cut) files.resize(cut);
  tip.SetFileIds(files);
  tip.SetText(description, false);
  m_nTipCollection = node->collectionId;
  return tip.GetMarkup();
}
