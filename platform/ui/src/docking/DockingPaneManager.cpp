// CXTPDockingPaneManager: installing on a site, the panes' changes of place
// (docked, tabbed, floating, auto-hidden, closed) and the notifications they
// send. The layout passes are in DockingPaneLayout.cpp, the stored layout in
// DockingPaneLayoutForm.cpp, the windows in DockingPaneWindows.cpp.
#include <algorithm>
#include <unordered_map>

#include "docking/DockingAutoHidePanel.h"
#include "docking/DockingTree.h"
#include "ui/WindowPartsTesting.h"
#include "ui/XTPDockingPane.h"

using plat::ui::docking::DockingTree;
using plat::ui::docking::Node;
using plat::ui::docking::NodeKind;

IMPLEMENT_DYNAMIC(CXTPDockingPaneManager, CWnd)

namespace {

// The manager's own window among the site's control bars: RepositionBars
// hands it the room the bars before it left.
constexpr UINT kDockingManagerBarId = 0xE8FE;
// While a pane is slid out the manager looks every so often whether the
// keyboard focus and the pointer have left it.
constexpr UINT_PTR kDockingSlideTimer = 1;
constexpr UINT kDockingSlideCheckMillis = 100;

// A site window's own procedure and the managers installed on it, in the
// order they were (the GUI thread's).
struct DockingSiteHook {
  WNDPROC next = nullptr;
  std::vector<CXTPDockingPaneManager*> managers;
};

std::unordered_map<HWND, DockingSiteHook>& DockingManagerSites() {
  static std::unordered_map<HWND, DockingSiteHook> sites;
  return sites;
}

}  // namespace

CXTPDockingPaneManager::CXTPDockingPaneManager()
    : m_pClientPane(std::make_unique<CXTPDockingPaneBase>(xtpPaneTypeClient, this)),
      m_pTree(std::make_unique<DockingTree>()),
      m_pPaintManager(std::make_unique<CXTPDockingPaneOffice2007Theme>()) {
  m_pTree->gap = m_pPaintManager->m_nSplitterSize;
}

CXTPDockingPaneManager::~CXTPDockingPaneManager() {
  // The panes' windows are the caller's: they outlive the containers.
  for (CXTPDockingPane* pane : m_paneList) pane->Detach();
  TearDownArrangement();
  for (auto& panel : m_autoHidePanels)
    if (panel) panel->DestroyWindow();
  if (m_pSite && m_bSiteHooked) {
    auto hook = DockingManagerSites().find(m_pSite->m_hWnd);
    if (hook != DockingManagerSites().end()) {
      auto& managers = hook->second.managers;
      managers.erase(std::remove(managers.begin(), managers.end(), this), managers.end());
      if (managers.empty()) {
        ::SetWindowLongPtrW(hook->first, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(hook->second.next));
        DockingManagerSites().erase(hook);
      }
    }
  }
  if (m_hWnd) DestroyWindow();
}

BOOL CXTPDockingPaneManager::InstallDockingPanes(CWnd* pSite, BOOL) {
  if (m_pSite || !pSite || !pSite->m_hWnd) return FALSE;
  if (!CreateEx(0, nullptr, u"", WS_CHILD, CRect(0, 0, 0, 0), pSite, kDockingManagerBarId)) return FALSE;
  m_pSite = pSite;
  // The site's WM_SIZE is heard here, so a site that lays out no bars of
  // its own still arranges its panes; several managers share one hook.
  DockingSiteHook& hook = DockingManagerSites()[pSite->m_hWnd];
  if (hook.managers.empty())
    hook.next = reinterpret_cast<WNDPROC>(::SetWindowLongPtrW(
        pSite->m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&CXTPDockingPaneManager::SiteProc)));
  hook.managers.push_back(this);
  m_bSiteHooked = true;
  return TRUE;
}

LRESULT CALLBACK CXTPDockingPaneManager::SiteProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
  auto found = DockingManagerSites().find(hWnd);
  if (found == DockingManagerSites().end()) return ::DefWindowProcW(hWnd, message, wParam, lParam);
  const WNDPROC next = found->second.next;
  if (message == WM_NCDESTROY) {
    for (CXTPDockingPaneManager* manager : found->second.managers) manager->m_bSiteHooked = false;
    DockingManagerSites().erase(found);
    ::SetWindowLongPtrW(hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(next));
    return ::CallWindowProcW(next, hWnd, message, wParam, lParam);
  }
  const std::vector<CXTPDockingPaneManager*> managers = found->second.managers;
  if (message == WM_LBUTTONDOWN || message == WM_MOUSEMOVE || message == WM_LBUTTONUP || message == WM_SETCURSOR ||
      message == WM_CAPTURECHANGED)
    for (CXTPDockingPaneManager* manager : managers)
      if (manager->OnSiteMouse(message, wParam, lParam)) return message == WM_SETCURSOR ? TRUE : 0;
  if (message != WM_SIZE) return ::CallWindowProcW(next, hWnd, message, wParam, lParam);
  for (CXTPDockingPaneManager* manager : managers)
    if (manager->m_nSizeDepth++ == 0) manager->m_bLaidOutInSize = false;
  const LRESULT result = ::CallWindowProcW(next, hWnd, message, wParam, lParam);
  // A manager the site's own layout did not reach lays out in what the
  // managers before it left.
  CRect area;
  ::GetClientRect(hWnd, &area);
  for (CXTPDockingPaneManager* manager : managers) {
    if (--manager->m_nSizeDepth != 0 || wParam == SIZE_MINIMIZED) continue;
    if (!manager->m_bLaidOutInSize) {
      manager->LayOutInArea(area);
    } else {
      area = manager->m_rcArea;
    }
    if (manager->m_pTree->Visible(manager->m_pTree->client)) area = manager->m_pTree->client->rect;
  }
  return result;
}

LRESULT CXTPDockingPaneManager::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_SIZEPARENT) {
    auto* layout = reinterpret_cast<AFX_SIZEPARENTPARAMS*>(lParam);
    RecalcLayout(&layout->rect, layout->bQuery);
    if (!layout->bQuery) m_bLaidOutInSize = true;
    return 0;
  }
  if (message == WM_TIMER && wParam == kDockingSlideTimer) {
    CollapseWhenLeft();
    return 0;
  }
  return CWnd::WindowProc(message, wParam, lParam);
}

void CXTPDockingPaneManager::CollapseWhenLeft() {
  CXTPDockingPaneTabbedContainer* container = m_pSlidOut ? m_pSlidOut->m_pContainer : nullptr;
  if (!container || !container->m_hWnd) {
    ::KillTimer(m_hWnd, kDockingSlideTimer);
    return;
  }
  const HWND focus = ::GetFocus();
  const bool focused = focus && (focus == container->m_hWnd || ::IsChild(container->m_hWnd, focus));
  CPoint pointer;
  ::GetCursorPos(&pointer);
  CRect over;
  container->GetWindowRect(&over);
  if (!focused && !over.PtInRect(pointer)) Collapse();
}

// ---- panes and containers

bool CXTPDockingPaneManager::Owns(const CXTPDockingPaneBase* pBase) const {
  return pBase && pBase->GetDockingPaneManager() == this &&
         (pBase->GetType() == xtpPaneTypeDockingPane || pBase->GetType() == xtpPaneTypeTabbedContainer);
}

std::vector<CXTPDockingPane*> CXTPDockingPaneManager::PanesOf(CXTPDockingPaneBase* pBase) const {
  if (!Owns(pBase)) return {};
  if (pBase->GetType() == xtpPaneTypeDockingPane) return {static_cast<CXTPDockingPane*>(pBase)};
  return static_cast<CXTPDockingPaneTabbedContainer*>(pBase)->GetPanes();
}

CXTPDockingPane* CXTPDockingPaneManager::FindPane(int nID) const {
  for (CXTPDockingPane* pane : m_paneList)
    if (pane->GetID() == nID) return pane;
  return nullptr;
}

CXTPDockingPaneBase* CXTPDockingPaneManager::OnCreatePane(XTPDockingPaneType type, CXTPDockingPaneLayout*) {
  if (type == xtpPaneTypeTabbedContainer) return new CXTPDockingPaneTabbedContainer(this);
  if (type == xtpPaneTypeMiniWnd) return new CXTPDockingPaneMiniWnd(this);
  return nullptr;
}

void CXTPDockingPaneManager::OnActivatePane(BOOL, CXTPDockingPane*) {}

CXTPDockingPaneTabbedContainer* CXTPDockingPaneManager::NewContainer(CWnd* pParent) {
  CXTPDockingPaneBase* made = OnCreatePane(xtpPaneTypeTabbedContainer, nullptr);
  auto* container = dynamic_cast<CXTPDockingPaneTabbedContainer*>(made);
  if (!container) {
    delete made;
    container = new CXTPDockingPaneTabbedContainer(this);
  }
  m_containers.emplace_back(container);
  container->CreateEx(0, nullptr, u"", WS_CHILD | WS_CLIPCHILDREN, CRect(0, 0, 0, 0), pParent, 0);
  // Its caption ("panecaption", the selected pane's title) and its tabs
  // ("panetab", each pane's tab caption) for the map of shown windows.
  plat::ui::SetWindowMapParts(container->GetSafeHwnd(), [container] {
    std::vector<plat::ui::WindowMapPart> parts;
    const CXTPDockingPane* selected = container->GetSelected();
    if (selected && !container->GetCaptionRect().IsRectEmpty())
      parts.push_back({"panecaption", std::u16string(selected->GetTitle().view()), {}, "", container->GetCaptionRect()});
    const std::vector<CXTPDockingPane*> open = container->GetOpenPanes();
    for (size_t i = 0; i < open.size() && i < container->GetTabRects().size(); ++i)
      parts.push_back({"panetab", std::u16string(open[i]->GetTabCaption().view()), {},
                       open[i] == selected ? "selected" : "", container->GetTabRects()[i]});
    return parts;
  });
  return container;
}

CXTPDockingPaneMiniWnd* CXTPDockingPaneManager::NewMiniWnd(CRect rc) {
  CXTPDockingPaneBase* made = OnCreatePane(xtpPaneTypeMiniWnd, nullptr);
  auto* mini = dynamic_cast<CXTPDockingPaneMiniWnd*>(made);
  if (!mini) {
    delete made;
    mini = new CXTPDockingPaneMiniWnd(this);
  }
  m_miniWnds.emplace_back(mini);
  mini->CreateEx(WS_EX_TOOLWINDOW, nullptr, u"", WS_POPUP | WS_CLIPCHILDREN, rc, m_pSite->GetTopLevelParent(), 0);
  mini->m_pContainer = NewContainer(mini);
  mini->m_pContainer->m_pMiniWnd = mini;
  return mini;
}

void CXTPDockingPaneManager::PlaceInto(CXTPDockingPaneTabbedContainer* pContainer,
                                       const std::vector<CXTPDockingPane*>& panes) {
  for (CXTPDockingPane* pane : panes) {
    pContainer->m_panes.push_back(pane);
    pane->m_pContainer = pContainer;
    pane->ParkChild(pContainer);
  }
  auto open = std::find_if(panes.begin(), panes.end(), [](CXTPDockingPane* p) { return !p->m_bClosed; });
  if (open != panes.end())
    pContainer->m_pSelected = *open;
  else if (!pContainer->m_pSelected && !panes.empty())
    pContainer->m_pSelected = panes.front();
}

void CXTPDockingPaneManager::Unplace(const std::vector<CXTPDockingPane*>& panes) {
  for (CXTPDockingPane* pane : panes) {
    CXTPDockingPaneTabbedContainer* container = pane->m_pContainer;
    if (m_pSlidOut == pane) m_pSlidOut = nullptr;
    if (!container) continue;
    // The window waits on the site while its container may go.
    pane->ParkChild(m_pSite);
    auto& list = container->m_panes;
    list.erase(std::remove(list.begin(), list.end(), pane), list.end());
    pane->m_pContainer = nullptr;
    if (container->m_pSelected == pane) {
      const std::vector<CXTPDockingPane*> open = container->GetOpenPanes();
      container->m_pSelected = open.empty() ? (list.empty() ? nullptr : list.front()) : open.front();
    }
  }
  DropEmptyContainers();
}

void CXTPDockingPaneManager::ReleaseContainer(CXTPDockingPaneTabbedContainer* pContainer) {
  for (CXTPDockingPane* pane : pContainer->m_panes) pane->ParkChild(m_pSite);
  if (pContainer->m_pNode) {
    m_pTree->Remove(static_cast<Node*>(pContainer->m_pNode));
    pContainer->m_pNode = nullptr;
  }
  CXTPDockingPaneMiniWnd* mini = pContainer->m_pMiniWnd;
  if (pContainer->m_hWnd) pContainer->DestroyWindow();
  m_containers.erase(std::find_if(m_containers.begin(), m_containers.end(),
                                  [pContainer](const auto& c) { return c.get() == pContainer; }));
  if (mini) {
    if (mini->m_hWnd) mini->DestroyWindow();
    m_miniWnds.erase(
        std::find_if(m_miniWnds.begin(), m_miniWnds.end(), [mini](const auto& m) { return m.get() == mini; }));
  }
}

void CXTPDockingPaneManager::DropEmptyContainers() {
  for (size_t i = m_containers.size(); i-- > 0;)
    if (m_containers[i]->m_panes.empty()) ReleaseContainer(m_containers[i].get());
}

void CXTPDockingPaneManager::TearDownArrangement() {
  m_pSlidOut = nullptr;
  while (!m_containers.empty()) {
    CXTPDockingPaneTabbedContainer* container = m_containers.back().get();
    for (CXTPDockingPane* pane : container->m_panes) pane->m_pContainer = nullptr;
    ReleaseContainer(container);
  }
  m_pTree = std::make_unique<DockingTree>();
  m_pTree->gap = m_pPaintManager->m_nSplitterSize;
}

// ---- the changes of place

CXTPDockingPane* CXTPDockingPaneManager::CreatePane(UINT nID, CRect rc, XTPDockingPaneDirection direction,
                                                    CXTPDockingPaneBase* pNeighbour) {
  if (!m_pSite || FindPane(static_cast<int>(nID))) return nullptr;
  m_panes.push_back(std::make_unique<CXTPDockingPane>(this, static_cast<int>(nID)));
  CXTPDockingPane* pane = m_panes.back().get();
  m_paneList.push_back(pane);
  pane->m_dwOptions = m_dwDefaultPaneOptions;
  if (rc.Width() > 0) pane->m_szDocking.cx = rc.Width();
  if (rc.Height() > 0) pane->m_szDocking.cy = rc.Height();
  DockPane(pane, direction, pNeighbour);
  return pane;
}

BOOL CXTPDockingPaneManager::DockPane(CXTPDockingPaneBase* pPane, XTPDockingPaneDirection direction,
                                      CXTPDockingPaneBase* pNeighbour) {
  const std::vector<CXTPDockingPane*> panes = PanesOf(pPane);
  if (panes.empty() || !m_pSite) return FALSE;
  const std::vector<CXTPDockingPane*> near = PanesOf(pNeighbour);
  for (CXTPDockingPane* pane : near)
    if (std::find(panes.begin(), panes.end(), pane) != panes.end()) return FALSE;
  CXTPDockingPane* selected = panes.front()->m_pContainer && pPane->GetType() == xtpPaneTypeTabbedContainer
                                  ? panes.front()->m_pContainer->m_pSelected
                                  : nullptr;
  Unplace(panes);
  CXTPDockingPaneTabbedContainer* container = NewContainer(m_pSite);
  PlaceInto(container, panes);
  if (selected && !selected->m_bClosed) container->m_pSelected = selected;
  auto node = std::make_unique<Node>();
  node->kind = NodeKind::Tabs;
  node->tabs = container;
  const bool horizontal = direction == xtpPaneDockLeft || direction == xtpPaneDockRight;
  node->size = horizontal ? panes.front()->m_szDocking.cx : panes.front()->m_szDocking.cy;
  container->m_pNode = node.get();
  Node* target = nullptr;
  int targetRequest = 0;
  if (pNeighbour == m_pClientPane.get()) {
    target = m_pTree->client;
  } else if (!near.empty() && near.front()->m_pContainer) {
    target = static_cast<Node*>(near.front()->m_pContainer->m_pNode);
    targetRequest = horizontal ? near.front()->m_szDocking.cx : near.front()->m_szDocking.cy;
  }
  m_pTree->InsertBeside(target, std::move(node), direction, targetRequest);
  RecalcFrameLayout();
  return TRUE;
}

BOOL CXTPDockingPaneManager::AttachPane(CXTPDockingPaneBase* pPane, CXTPDockingPaneBase* pNeighbour) {
  const std::vector<CXTPDockingPane*> panes = PanesOf(pPane);
  const std::vector<CXTPDockingPane*> near = PanesOf(pNeighbour);
  if (panes.empty() || near.empty() || !near.front()->m_pContainer) return FALSE;
  CXTPDockingPaneTabbedContainer* target = near.front()->m_pContainer;
  for (CXTPDockingPane* pane : panes)
    if (pane->m_pContainer == target) return FALSE;
  Unplace(panes);
  PlaceInto(target, panes);
  RecalcFrameLayout();
  return TRUE;
}

BOOL CXTPDockingPaneManager::FloatPane(CXTPDockingPaneBase* pPane, CRect rc) {
  const std::vector<CXTPDockingPane*> panes = PanesOf(pPane);
  if (panes.empty() || !m_pSite) return FALSE;
  Unplace(panes);
  CXTPDockingPaneMiniWnd* mini = NewMiniWnd(rc);
  PlaceInto(mini->m_pContainer, panes);
  for (CXTPDockingPane* pane : panes) pane->m_rcFloating = rc;
  RecalcFrameLayout();
  return TRUE;
}

void CXTPDockingPaneManager::ShowPane(CXTPDockingPane* pPane, BOOL bSetFocus) {
  if (!Owns(pPane) || !pPane->m_pContainer) return;
  CXTPDockingPaneTabbedContainer* container = pPane->m_pContainer;
  pPane->m_bClosed = FALSE;
  if (container->IsAutoHide()) {
    SlideOut(pPane);
  } else {
    if (m_pSlidOut) Collapse();
    container->m_pSelected = pPane;
    RecalcFrameLayout();
  }
  Activate(pPane);
  if (CWnd* child = pPane->LiveChild(); bSetFocus && child) child->SetFocus();
}

void CXTPDockingPaneManager::ClosePane(CXTPDockingPane* pPane) {
  if (!Owns(pPane) || pPane->m_bClosed) return;
  if (NotifyOwner(XTP_DPN_CLOSEPANE, reinterpret_cast<LPARAM>(pPane)) == XTP_ACTION_NOCLOSE) return;
  CloseNow(pPane);
}

void CXTPDockingPaneManager::CloseNow(CXTPDockingPane* pPane) {
  if (m_pSlidOut == pPane) m_pSlidOut = nullptr;
  pPane->m_bClosed = TRUE;
  if (CXTPDockingPaneTabbedContainer* container = pPane->m_pContainer; container && container->m_pSelected == pPane) {
    const std::vector<CXTPDockingPane*> open = container->GetOpenPanes();
    if (!open.empty()) container->m_pSelected = open.front();
  }
  if (m_pActivePane == pPane) {
    m_pActivePane = nullptr;
    OnActivatePane(FALSE, pPane);
  }
  RecalcFrameLayout();
  SendAction(xtpPaneActionClosed, pPane);
}

void CXTPDockingPaneManager::HidePane(CXTPDockingPaneBase* pPane) {
  const std::vector<CXTPDockingPane*> panes = PanesOf(pPane);
  if (panes.empty()) return;
  CXTPDockingPaneTabbedContainer* container = panes.front()->m_pContainer;
  if (!container || container->IsAutoHide() || container->IsFloating()) return;
  const XTPDockingPaneDirection side = SideOf(container);
  const bool across = side == xtpPaneDockLeft || side == xtpPaneDockRight;
  const Node* node = static_cast<const Node*>(container->m_pNode);
  container->m_nAutoHideExtent = node && !node->rect.IsRectEmpty()
                                     ? DockingTree::Extent(node->rect, across)
                                     : (across ? panes.front()->m_szDocking.cx : panes.front()->m_szDocking.cy);
  container->m_nAutoHideSide = side;
  RecalcFrameLayout();
}

void CXTPDockingPaneManager::ToggleAutoHide(CXTPDockingPaneBase* pPane) {
  const std::vector<CXTPDockingPane*> panes = PanesOf(pPane);
  if (panes.empty() || !panes.front()->m_pContainer) return;
  CXTPDockingPaneTabbedContainer* container = panes.front()->m_pContainer;
  if (!container->IsAutoHide()) {
    HidePane(pPane);
    return;
  }
  if (m_pSlidOut && m_pSlidOut->m_pContainer == container) m_pSlidOut = nullptr;
  container->m_nAutoHideSide = -1;
  RecalcFrameLayout();
}

void CXTPDockingPaneManager::DestroyPane(CXTPDockingPane* pPane) {
  if (!Owns(pPane)) return;
  pPane->Detach();
  if (m_pActivePane == pPane) m_pActivePane = nullptr;
  Unplace({pPane});
  m_paneList.erase(std::remove(m_paneList.begin(), m_paneList.end(), pPane), m_paneList.end());
  m_panes.erase(std::find_if(m_panes.begin(), m_panes.end(), [pPane](const auto& p) { return p.get() == pPane; }));
  RecalcFrameLayout();
}

// ---- activation, sliding and the notification

LRESULT CXTPDockingPaneManager::NotifyOwner(UINT nCode, LPARAM lParam) {
  if (!m_pSite || !m_pSite->m_hWnd) return 0;
  return m_pSite->SendMessage(XTPWM_DOCKINGPANE_NOTIFY, nCode, lParam);
}

void CXTPDockingPaneManager::SendAction(XTPDockingPaneAction action, CXTPDockingPane* pPane) {
  XTP_DOCKINGPANE_ACTION record{action, pPane, FALSE};
  NotifyOwner(XTP_DPN_ACTION, reinterpret_cast<LPARAM>(&record));
}

void CXTPDockingPaneManager::Activate(CXTPDockingPane* pPane) {
  if (m_pActivePane == pPane) return;
  if (CXTPDockingPane* old = m_pActivePane) OnActivatePane(FALSE, old);
  m_pActivePane = pPane;
  OnActivatePane(TRUE, pPane);
  SendAction(xtpPaneActionActivated, pPane);
  for (auto& container : m_containers) container->Invalidate(FALSE);
}

void CXTPDockingPaneManager::SlideOut(CXTPDockingPane* pPane) {
  if (m_pSlidOut == pPane) return;
  if (m_pSlidOut) Collapse();
  SendAction(xtpPaneActionExpanding, pPane);
  m_pSlidOut = pPane;
  pPane->m_pContainer->m_pSelected = pPane;
  RecalcFrameLayout();
  SendAction(xtpPaneActionExpanded, pPane);
  if (m_hWnd) ::SetTimer(m_hWnd, kDockingSlideTimer, kDockingSlideCheckMillis, nullptr);
}

void CXTPDockingPaneManager::Collapse() {
  CXTPDockingPane* pane = m_pSlidOut;
  if (!pane) return;
  if (m_hWnd) ::KillTimer(m_hWnd, kDockingSlideTimer);
  SendAction(xtpPaneActionCollapsing, pane);
  m_pSlidOut = nullptr;
  RecalcFrameLayout();
  SendAction(xtpPaneActionCollapsed, pane);
  if (m_pActivePane == pane) {
    m_pActivePane = nullptr;
    OnActivatePane(FALSE, pane);
  }
}

// ---- the switches

void CXTPDockingPaneManager::SetTheme(int nTheme) {
  m_nTheme = nTheme;
  SetCustomTheme(new CXTPDockingPaneOffice2007Theme);
}

void CXTPDockingPaneManager::SetCustomTheme(CXTPDockingPanePaintManager* pPaintManager) {
  if (!pPaintManager) return;
  m_pPaintManager.reset(pPaintManager);
  m_pTree->gap = m_pPaintManager->m_nSplitterSize;
  RecalcFrameLayout();
}

void CXTPDockingPaneManager::SetAnimationDelay(double dAnimationDelay, int nAnimationDuration,
                                               int nAnimationInterval) {
  // Kept for the program; panes slide in and out at once here.
  m_dAnimationDelay = dAnimationDelay;
  m_nAnimationDuration = nAnimationDuration;
  m_nAnimationInterval = nAnimationInterval;
}

void CXTPDockingPaneManager::HideClient(BOOL bHide) {
  m_bHideClient = bHide;
  RecalcFrameLayout();
}
