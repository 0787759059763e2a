// CXTPDockingPaneManager's layout passes: the auto-hide strips along the
// area's sides, the docked tree inside them, the containers' and mini
// windows' places, and code 1 to the panes that turned shown.
#include <algorithm>

#include "docking/DockingAutoHidePanel.h"
#include "docking/DockingTree.h"
#include "ui/XTPDockingPane.h"

using plat::ui::docking::DockingTree;
using plat::ui::docking::Node;
using plat::ui::docking::NodeKind;

namespace {

// Divides a manager's area among auto-hide strips, the docked tree and the client, then moves the
// real windows to match. RecalcLayout is the centre: it computes the strips first, lays the tree
// in what is left, places the windows, and then reports panes that turned shown, or leaves that to
// EndShowBatch while a batch is open. The mouse part works on the same tree: OnSiteMouse finds a
// gap from the last laid rectangles, and MoveGap changes node sizes and asks for a new layout.
// m_bInLayout keeps the window moves of one pass from starting another.
bool DockingLayoutHorizontalSide(int side) { return side == xtpPaneDockLeft || side == xtpPaneDockRight; }

// Where an auto-hidden container slides out: along its strip's side of the
// inner area, its extent across.
CRect DockingLayoutSlideRect(const CRect& inner, int side, int extent) {
  CRect rc = inner;
  const int across = DockingLayoutHorizontalSide(side) ? inner.Width() : inner.Height();
  // A stored extent may exceed an area that has since shrunk: with inner 400 wide, 500 becomes
  // 400. On the right side an extent of 150 in an inner area from 20 to 420 gives 270 to 420.
  extent = std::clamp(extent, 0, across);
  switch (side) {
    case xtpPaneDockLeft: rc.right = rc.left + extent; break;
    case xtpPaneDockRight: rc.left = rc.right - extent; break;
    case xtpPaneDockTop: rc.bottom = rc.top + extent; break;
    default: rc.top = rc.bottom - extent; break;
  }
  return rc;
}

}  // namespace

// Entry point for anything that changes the arrangement. A request made during a pass is dropped,
// not queued.
void CXTPDockingPaneManager::RecalcFrameLayout() {
  if (!m_pSite || !m_pSite->m_hWnd || m_bInLayout) return;
  // A frame has its own bars to fit around the panes, so the pass must start from its
  // RecalcLayout. Other sites use the last area given to RecalcLayout, or the whole client area
  // before there was one.
  if (m_pSite->IsKindOf(RUNTIME_CLASS(CFrameWnd))) {
    static_cast<CFrameWnd*>(m_pSite)->RecalcLayout();
    return;
  }
  CRect area;
  if (m_bHaveArea)
    area = m_rcArea;
  else
    m_pSite->GetClientRect(&area);
  LayOutInArea(area);
}

// For a site that is not a frame: RecalcLayout shrinks rest to the client's part, and the child
// with the first pane id, if there is one, is moved there.
void CXTPDockingPaneManager::LayOutInArea(CRect rcArea) {
  CRect rest = rcArea;
  RecalcLayout(&rest, FALSE);
  if (HWND pane = ::GetDlgItem(m_pSite->m_hWnd, AFX_IDW_PANE_FIRST))
    ::MoveWindow(pane, rest.left, rest.top, rest.Width(), rest.Height(), TRUE);
}

// Takes the area in lpRect and returns the client's rectangle in it, an empty one at the inner
// corner when the client is hidden. A query also recomputes the strips and the tree's rectangles,
// but leaves the remembered area and the windows alone and reports nothing.
void CXTPDockingPaneManager::RecalcLayout(LPRECT lpRect, BOOL bQuery) {
  if (!lpRect || m_bInLayout) return;
  CRect area(*lpRect);
  if (!bQuery) {
    m_rcArea = area;
    m_bHaveArea = true;
  }
  CRect inner = area;
  LayoutAutoHideStrips(inner);
  // Must be set before Lay and Visible, which work on the tree as it stands.
  m_pTree->clientHidden = m_bHideClient != FALSE;
  m_pTree->Lay(m_pTree->root.get(), inner);
  const CRect rest = m_pTree->Visible(m_pTree->client) ? m_pTree->client->rect
                                                        : CRect(inner.left, inner.top, inner.left, inner.top);
  *lpRect = rest;
  if (bQuery) return;
  m_bInLayout = true;
  // Goes before the slid-out container is placed, so that HWND_TOP then lifts that one above the
  // docked windows just moved.
  PlaceWindows();
  // The slid-out container covers the inner area's side over the rest.
  if (m_pSlidOut && m_pSlidOut->m_pContainer) {
    CXTPDockingPaneTabbedContainer* container = m_pSlidOut->m_pContainer;
    const CRect rc = DockingLayoutSlideRect(inner, container->m_nAutoHideSide, container->m_nAutoHideExtent);
    container->m_rcWindow = rc;
    ::SetWindowPos(container->m_hWnd, HWND_TOP, rc.left, rc.top, rc.Width(), rc.Height(),
                   SWP_SHOWWINDOW | SWP_NOACTIVATE);
    container->LayoutContents();
  }
  // Cleared before NotifyShown, so that a handler which changes the arrangement can get a new
  // layout; while it is set, such a call returns at once.
  m_bInLayout = false;
  if (m_nShowBatch > 0)
    m_bShowOwed = true;
  else
    NotifyShown();
}

void CXTPDockingPaneManager::EndShowBatch() {
  // Only the end of the outermost batch reports, and only if a layout ran meanwhile. With two
  // nested batches the first call lowers the count to 1 and returns, and the second reports once
  // for both.
  if (m_nShowBatch == 0 || --m_nShowBatch > 0 || !m_bShowOwed) return;
  m_bShowOwed = false;
  NotifyShown();
}

// Shrinks rcInner by one strip for each side that has hidden containers with open panes, and
// records the tab rectangles that GetAutoHideTabs hands out.
void CXTPDockingPaneManager::LayoutAutoHideStrips(CRect& rcInner) {
  const int thickness = m_pPaintManager->m_nAutoHideStripSize;
  // The order decides the corners: left and right take the full height, top and bottom only the
  // width between them. With thickness 20 in a 400 by 300 area, a left strip is 20 by 300 and a
  // top strip then starts at x = 20.
  const int order[4] = {xtpPaneDockLeft, xtpPaneDockRight, xtpPaneDockTop, xtpPaneDockBottom};
  for (int side : order) {
    // Cleared before the test for hidden containers, because an empty rectangle is what tells
    // PlaceWindows to hide that side's panel.
    m_rcStrips[side].SetRectEmpty();
    m_stripTabs[side].clear();
    std::vector<CXTPDockingPaneTabbedContainer*> hidden;
    for (auto& container : m_containers)
      if (container->m_nAutoHideSide == side && !container->GetOpenPanes().empty()) hidden.push_back(container.get());
    if (hidden.empty()) continue;
    CRect strip = rcInner;
    switch (side) {
      case xtpPaneDockLeft: strip.right = strip.left + thickness; rcInner.left = strip.right; break;
      case xtpPaneDockRight: strip.left = strip.right - thickness; rcInner.right = strip.left; break;
      case xtpPaneDockTop: strip.bottom = strip.top + thickness; rcInner.top = strip.bottom; break;
      default: strip.top = strip.bottom - thickness; rcInner.bottom = strip.top; break;
    }
    m_rcStrips[side] = strip;
    const bool along = !DockingLayoutHorizontalSide(side);
    // Tabs run from 2 past the strip's start: lengths 50 and 60 give 2 to 52 and 52 to 112, and
    // the next container's first tab starts at 118.
    int at = (along ? strip.left : strip.top) + 2;
    for (CXTPDockingPaneTabbedContainer* container : hidden) {
      for (CXTPDockingPane* pane : container->GetOpenPanes()) {
        const int length = m_pPaintManager->GetTabLength(m_pSite, pane->GetTabCaption());
        const CRect tab = along ? CRect(at, strip.top, at + length, strip.bottom)
                                : CRect(strip.left, at, strip.right, at + length);
        m_stripTabs[side].emplace_back(pane, tab);
        at += length;
      }
      at += 6;  // between the groups of two containers
    }
  }
}

// Applies the computed rectangles to the windows and sets each container's m_bOnScreen, which
// NotifyShown reads afterwards.
void CXTPDockingPaneManager::PlaceWindows() {
  for (auto& owned : m_containers) {
    CXTPDockingPaneTabbedContainer* container = owned.get();
    const bool open = !container->GetOpenPanes().empty();
    if (CXTPDockingPaneMiniWnd* mini = container->m_pMiniWnd) {
      container->m_bOnScreen = open;
      if (open) {
        // A mini window is not placed by the tree: its current position is read back from the
        // window, and only its contents are laid out.
        mini->GetWindowRect(&mini->m_rcWindow);
        mini->LayoutContents();
        if (!mini->IsWindowVisible()) mini->ShowWindow(SW_SHOWNA);
      } else {
        mini->ShowWindow(SW_HIDE);
      }
      continue;
    }
    const Node* node = static_cast<const Node*>(container->m_pNode);
    const bool slidOut = m_pSlidOut && m_pSlidOut->m_pContainer == container;
    const bool docked = node && !container->IsAutoHide() && m_pTree->Visible(node);
    container->m_bOnScreen = docked || slidOut;
    if (docked) {
      container->m_rcWindow = node->rect;
      container->MoveWindow(&node->rect, TRUE);
      if (!container->IsWindowVisible()) container->ShowWindow(SW_SHOWNA);
      container->LayoutContents();
    } else if (!slidOut) {
      container->m_rcWindow.SetRectEmpty();
      container->ShowWindow(SW_HIDE);
      container->LayoutContents();
    }
  }
  for (int side = 0; side < 4; ++side) {
    auto& panel = m_autoHidePanels[side];
    if (m_rcStrips[side].IsRectEmpty()) {
      if (panel && panel->m_hWnd) panel->ShowWindow(SW_HIDE);
      continue;
    }
    // Created hidden when its side first gets a strip, then kept and only hidden or shown. It is
    // repainted each time because the tabs can change while the rectangle stays the same.
    if (!panel) {
      panel = std::make_unique<CXTPDockingPaneAutoHidePanel>(this, side);
      panel->CreateEx(0, nullptr, u"", WS_CHILD, m_rcStrips[side], m_pSite, 0);
    }
    panel->MoveWindow(&m_rcStrips[side], TRUE);
    panel->ShowWindow(SW_SHOWNA);
    panel->Invalidate(FALSE);
  }
}

// A pane counts as shown when it is open, selected in a container on screen, and, if auto-hidden,
// is the one slid out. Only a change from not shown to shown is reported, and only for a pane
// without m_pChild.
void CXTPDockingPaneManager::NotifyShown() {
  std::vector<int> fresh;
  for (CXTPDockingPane* pane : m_paneList) {
    const CXTPDockingPaneTabbedContainer* container = pane->m_pContainer;
    const bool shown = container && !pane->m_bClosed && container->m_pSelected == pane && container->m_bOnScreen &&
                       (!container->IsAutoHide() || m_pSlidOut == pane);
    if (shown && !pane->m_bShown && !pane->m_pChild) fresh.push_back(pane->GetID());
    // Stored for all panes before any handler runs, so a layout started by a handler does not
    // report the same change again.
    pane->m_bShown = shown;
  }
  // By id: a handler may destroy panes while the others wait.
  for (int id : fresh)
    if (CXTPDockingPane* pane = FindPane(id); pane && !pane->m_pChild)
      NotifyOwner(XTP_DPN_SHOWWINDOW, reinterpret_cast<LPARAM>(pane));
}

// Answers from the last laid rectangles; a container without a node, or one with an empty
// rectangle, counts as right. Left and right are tested first, so a pane both left of and above
// the client is left.
XTPDockingPaneDirection CXTPDockingPaneManager::SideOf(const CXTPDockingPaneTabbedContainer* pContainer) const {
  const Node* node = static_cast<const Node*>(pContainer->m_pNode);
  if (!node || node->rect.IsRectEmpty()) return xtpPaneDockRight;
  const CRect client = m_pTree->Visible(m_pTree->client) && !m_pTree->client->rect.IsRectEmpty()
                           ? m_pTree->client->rect
                           : m_rcArea;
  const CRect& rc = node->rect;
  if (rc.right <= client.left) return xtpPaneDockLeft;
  if (rc.left >= client.right) return xtpPaneDockRight;
  if (rc.bottom <= client.top) return xtpPaneDockTop;
  if (rc.top >= client.bottom) return xtpPaneDockBottom;
  // Without the client: the side its centre leans to.
  const CPoint d = rc.CenterPoint() - client.CenterPoint();
  // Compares the offsets relative to the client's proportions, multiplied crosswise to avoid
  // division. In a 400 by 200 client an offset of (100, -60) gives 100 * 200 = 20000 against 60 *
  // 400 = 24000, so the answer is top, although 100 is the larger distance.
  if (static_cast<long long>(std::abs(d.x)) * std::max(1, client.Height()) >=
      static_cast<long long>(std::abs(d.y)) * std::max(1, client.Width()))
    return d.x < 0 ? xtpPaneDockLeft : xtpPaneDockRight;
  return d.y < 0 ? xtpPaneDockTop : xtpPaneDockBottom;
}

CRect CXTPDockingPaneManager::GetAutoHideStripRect(XTPDockingPaneDirection side) const {
  return side >= 0 && side < 4 ? m_rcStrips[side] : CRect();
}

std::vector<std::pair<CXTPDockingPane*, CRect>> CXTPDockingPaneManager::GetAutoHideTabs(
    XTPDockingPaneDirection side) const {
  return side >= 0 && side < 4 ? m_stripTabs[side] : std::vector<std::pair<CXTPDockingPane*, CRect>>{};
}

// ---- the gaps between docked panes

namespace {

// Gap indexes count within this list, not within split->children, so whoever stores one must
// rebuild the list the same way.
std::vector<Node*> DockingLayoutShownChildren(const DockingTree& tree, const Node* split) {
  std::vector<Node*> shown;
  for (const auto& child : split->children)
    if (tree.Visible(child.get())) shown.push_back(child.get());
  return shown;
}

// The gap after the shown child (the split's axis across it).
CRect DockingLayoutGapRect(const Node* split, const Node* before, const Node* after) {
  if (split->horizontal) return CRect(before->rect.right, split->rect.top, after->rect.left, split->rect.bottom);
  return CRect(split->rect.left, before->rect.bottom, split->rect.right, after->rect.top);
}

bool DockingLayoutFindGap(const DockingTree& tree, const Node* node, CPoint point, const Node*& split,
                          size_t& before) {
  // A leaf ends the recursion here, and a subtree whose rectangle misses the point is not
  // searched. Each split tests its own gaps before those of its children.
  if (node->kind != NodeKind::Split || !tree.Visible(node) || !node->rect.PtInRect(point)) return false;
  const std::vector<Node*> shown = DockingLayoutShownChildren(tree, node);
  for (size_t i = 0; i + 1 < shown.size(); ++i)
    if (DockingLayoutGapRect(node, shown[i], shown[i + 1]).PtInRect(point)) {
      split = node;
      before = i;
      return true;
    }
  for (Node* child : shown)
    if (DockingLayoutFindGap(tree, child, point, split, before)) return true;
  return false;
}

// Compares addresses only and never reads through wanted, so it can be asked about a node that may
// already be destroyed.
bool DockingLayoutHolds(const Node* node, const Node* wanted) {
  if (node == wanted) return true;
  for (const auto& child : node->children)
    if (DockingLayoutHolds(child.get(), wanted)) return true;
  return false;
}

}  // namespace

bool CXTPDockingPaneManager::FindGap(CPoint point, void*& split, size_t& before) const {
  const Node* found = nullptr;
  if (!DockingLayoutFindGap(*m_pTree, m_pTree->root.get(), point, found, before)) return false;
  split = const_cast<Node*>(found);
  return true;
}

// Moves the dragged gap to the point by changing the sizes of its two neighbours, then lays
// everything out again.
void CXTPDockingPaneManager::MoveGap(CPoint point) {
  auto* split = static_cast<Node*>(m_pDragSplit);
  // The arrangement may have changed under the drag.
  if (!DockingLayoutHolds(m_pTree->root.get(), split)) {
    m_pDragSplit = nullptr;
    return;
  }
  const std::vector<Node*> shown = DockingLayoutShownChildren(*m_pTree, split);
  // The split may still be there with fewer shown children than when the drag began.
  if (m_nDragBefore + 1 >= shown.size()) return;
  Node* a = shown[m_nDragBefore];
  Node* b = shown[m_nDragBefore + 1];
  const bool horizontal = split->horizontal;
  // Where a's far edge should go. With a from 0 to 100 and a press at 102 the offset is 2, so a
  // move to 132 gives 130 and the gap does not jump to the pointer.
  const int at = (horizontal ? point.x : point.y) - m_nDragOffset;
  const int aStart = horizontal ? a->rect.left : a->rect.top;
  const int bEnd = horizontal ? b->rect.right : b->rect.bottom;
  const int gap = m_pTree->gap;
  auto within = [&](const Node* n, int extent) {
    const auto [least, most] = m_pTree->Limits(n, horizontal);
    return std::clamp(extent, least, most);
  };
  // Beside the client only the pane's size is set, and the side holding the client gets none. On
  // the far side the gap is taken off too: with bEnd 400, at 296 and gap 4, b becomes 100.
  if (m_pTree->HoldsClient(b)) {
    a->size = within(a, std::max(0, at - aStart));
  } else if (m_pTree->HoldsClient(a)) {
    b->size = within(b, std::max(0, bEnd - at - gap));
  } else {
    // Two panes share their room anew; the others keep what they have.
    const int room = DockingTree::Extent(a->rect, horizontal) + DockingTree::Extent(b->rect, horizontal);
    for (Node* n : shown) n->size = std::max(1, DockingTree::Extent(n->rect, horizontal));
    // Both sides keep at least 1: of a room of 200, a move to 130 gives a 130 and b 70, and a move
    // far past the end gives a at most 199, if its limits allow that.
    a->size = std::clamp(within(a, at - aStart), 1, std::max(1, room - 1));
    b->size = std::max(1, room - a->size);
  }
  RecalcFrameLayout();
}

bool CXTPDockingPaneManager::OnSiteMouse(UINT message, WPARAM, LPARAM lParam) {
  // Read as signed, because under capture the pointer can be left of or above the site, where the
  // coordinates are negative.
  const CPoint point(static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam)));
  void* split = nullptr;
  size_t before = 0;
  switch (message) {
    case WM_LBUTTONDOWN:
      if (!FindGap(point, split, before)) return false;
      m_pDragSplit = split;
      m_nDragBefore = before;
      {
        const Node* gapAfter = DockingLayoutShownChildren(*m_pTree, static_cast<Node*>(split))[before];
        m_nDragOffset = static_cast<Node*>(split)->horizontal ? point.x - gapAfter->rect.right
                                                              : point.y - gapAfter->rect.bottom;
      }
      ::SetCapture(m_pSite->m_hWnd);
      return true;
    case WM_MOUSEMOVE:
      if (!m_pDragSplit) return false;
      MoveGap(point);
      return true;
    case WM_LBUTTONUP:
      if (!m_pDragSplit) return false;
      MoveGap(point);
      // Cleared before the capture is released, since ReleaseCapture sends WM_CAPTURECHANGED back
      // into this method.
      m_pDragSplit = nullptr;
      if (::GetCapture() == m_pSite->m_hWnd) ::ReleaseCapture();
      return true;
    // Also ends a drag when another window takes the capture; the gap stays where the last move
    // put it.
    case WM_CAPTURECHANGED:
      m_pDragSplit = nullptr;
      return false;
    case WM_SETCURSOR: {
      if (m_pDragSplit) return true;
      // This message carries no position in lParam, so the cursor's own is taken and converted to
      // the site's coordinates.
      CPoint at;
      ::GetCursorPos(&at);
      m_pSite->ScreenToClient(&at);
      if (!FindGap(at, split, before)) return false;
      ::SetCursor(::LoadCursorW(nullptr, static_cast<Node*>(split)->horizontal ? IDC_SIZEWE : IDC_SIZENS));
      return true;
    }
    default:
      return false;
  }
}
