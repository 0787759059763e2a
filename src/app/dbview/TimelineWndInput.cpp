// CTimelineWnd: hit tests, the scroll bars and the wheel, hot tracking,
// clicks, double clicks and keys, the context menu, the thumbnail tool tips,
// message pre-translation and the configuration (see TimelineWnd.h for the
// other parts).
#include <algorithm>

#include "base/BitVector.h"
#include "base/TZLLogfile.h"
#include "engine/core/RKEngine5.h"
#include "engine/history/RKTimeline.h"
#include "gdi/AfxGdi.h"
#include "resources/VXRMHotKeyManager.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/dbview/TimelineWnd.h"
#include "src/app/feedback/RKThumbTip.h"
#include "src/app/preferences/VXPropertyEditorDlg.h"
#include "src/app/filewnd/VXFileWnd.h"
#include "src/app/mainframe/MainFrame.h"
#include "src/app/resmanager/RKResManager.h"
#include "src/app/settings/AppSettings.h"
#include "ui/Keyboard.h"
#include "ui/Mouse.h"
#include "ui/WinUser.h"
#include "ui/WindowPartsTesting.h"
#include "ui/XTPToolTip.h"

namespace {

// The first limit bounds the ids that are sorted for a tip, the second the rows of thumbnails that
// it shows.
constexpr size_t kTimelineInputTipMaxFiles = 1000;
constexpr UINT kTimelineInputTipRows = 3;
// The system's default hover time (HOVER_DEFAULT).
constexpr DWORD kTimelineInputHoverDefault = 0xFFFFFFFF;

COrvidaApp* TimelineInputApp() { return dynamic_cast<COrvidaApp*>(AfxGetApp()); }

// GetKeyState is negative while the key is down. It reflects the keyboard as of the message being
// handled, not the present moment.
bool TimelineInputCtrlDown() { return ::GetKeyState(VK_CONTROL) < 0; }

}  // namespace

// ---- hit tests

std::vector<plat::ui::WindowMapPart> CTimelineWnd::MappedNodes() const {
  // Walks the tree with a stack instead of recursion and reports the nodes that are at least
  // partly inside the client area, each with its rectangle clipped to it. The list stays empty
  // while the tree is dirty.
  std::vector<plat::ui::WindowMapPart> nodes;
  if (!m_pRoot || m_bDirty || !m_hWnd) return nodes;
  const CPoint scroll = ScrollPos();
  CRect client;
  ::GetClientRect(m_hWnd, &client);
  // The root is never drawn: its children and theirs while open.
  std::vector<const CTimelineWndNode*> open{m_pRoot.get()};
  while (!open.empty()) {
    const CTimelineWndNode* node = open.back();
    open.pop_back();
    // The test comes before the decrement, so the unsigned index ends correctly at 0 and a node
    // without children is skipped. Going backwards leaves the first open child on top of the
    // stack, to be visited next.
    for (size_t i = node->ChildCount(); i-- > 0;) {
      const CTimelineWndNode* child = node->ChildAt(i);
      // This comes before the test against the client area, because children lie in another column
      // or row than their parent and can be in view when the parent is not.
      if (child->IsExpanded()) open.push_back(child);
      const CRect rect = child->GetRect(scroll.x, scroll.y);
      CRect shown;
      if (!shown.IntersectRect(&rect, &client)) continue;
      const CString& name = child->Name();
      nodes.push_back({"treeitem", std::u16string(name.view()), {},
                       child->Has(CTimelineWndNode::eFlagSelected) ? "selected" : "", shown});
    }
  }
  return nodes;
}

// Depth-first search in client coordinates. A miss on the node itself does not end it, since the
// children's rectangles lie outside their parent's; only a collapsed or invisible node cuts off
// its branch.
CTimelineWndNode* CTimelineWndNode::HitTest(int nScrollX, int nScrollY, CPoint point) {
  if (!IsVisible()) return nullptr;
  if (GetRect(nScrollX, nScrollY).PtInRect(point)) return this;
  if (!IsExpanded()) return nullptr;
  for (size_t i = 0; i < ChildCount(); ++i)
    if (CTimelineWndNode* hit = ChildAt(i)->HitTest(nScrollX, nScrollY, point)) return hit;
  return nullptr;
}

int CTimelineWndNode::HitPart(int nScrollX, int nScrollY, CPoint point) const {
  const CRect rect = GetRect(nScrollX, nScrollY);
  if (!rect.PtInRect(point)) return eHitNone;
  // Nodes of the leaf level have no expander, so their whole rectangle counts as the node.
  if (IsLeafLevel()) return eHitNode;
  const CTimelineWnd::SMetrics& m = Owner()->Metrics();
  const bool vertical = Owner()->IsVertical();
  int x = rect.left + m.padLeft, y = rect.top + m.padTop;
  // When the start of a long node is scrolled out of view, the expander sticks to the window's
  // edge and stays clickable. With a padding of 4 and a height of 8, a node whose top is at -50
  // would have it at -46; it is moved to 4 and covers 4 to 11. The next line does the same for the
  // horizontal layout.
  if (vertical && y < 0) y = m.padTop;
  if (!vertical && x < 0) x = m.padLeft;
  return CRect(x, y, x + m.expanderWidth, y + m.expanderHeight).PtInRect(point) ? eHitExpander : eHitNode;
}

CTimelineWndNode* CTimelineWnd::NodeAt(CPoint point) const {
  // The point is in client coordinates. While the tree is dirty no node rectangle is consulted and
  // nothing is hit.
  if (!m_pRoot || m_bDirty) return nullptr;
  const CPoint scroll = ScrollPos();
  return m_pRoot->HitTest(scroll.x, scroll.y, point);
}

// ---- painting and scrolling

BOOL CTimelineWnd::OnEraseBkgnd(CDC* pDC) {
  (void)pDC;
  // Nonzero tells Windows that the background is dealt with, so the old picture stays until Draw
  // paints over it and the window does not flicker.
  return TRUE;
}

void CTimelineWnd::OnPaint() {
  // CPaintDC also validates the update region; without it Windows would keep sending WM_PAINT.
  CPaintDC dc(this);
  Draw(&dc, false);
}

// Moves either bar for a scroll code and repaints. Line and page steps stop at the ends of the
// range: at position 10 with a line step of 20, a line up gives 0 and not -10.
void CTimelineWnd::ScrollBy(int nBar, UINT nSBCode) {
  // The size and the mask must be set before the call. SIF_ALL includes the tracking position that
  // the thumb codes need.
  SCROLLINFO info{sizeof(SCROLLINFO), SIF_ALL, 0, 0, 0, 0, 0};
  if (!::GetScrollInfo(m_hWnd, nBar, &info)) return;
  const int line = LineStep(), page = static_cast<int>(info.nPage);
  int pos = info.nPos;
  switch (nSBCode) {
    case SB_LINEUP: pos = std::max(info.nMin, pos - line); break;
    case SB_LINEDOWN: pos = std::min(info.nMax, pos + line); break;
    case SB_PAGEUP: pos = std::max(info.nMin, pos - page); break;
    case SB_PAGEDOWN: pos = std::min(info.nMax, pos + page); break;
    case SB_THUMBPOSITION:
    // The position comes from the scroll info because the one sent with the message carries only
    // 16 bits, too few for a long tree.
    case SB_THUMBTRACK: pos = info.nTrackPos; break;
    case SB_TOP: pos = info.nMin; break;
    case SB_BOTTOM: pos = info.nMax; break;
    // Other codes, such as SB_ENDSCROLL, move nothing and need no repaint.
    default: return;
  }
  ::SetScrollPos(m_hWnd, nBar, pos, TRUE);
  Invalidate(FALSE);
}

void CTimelineWnd::OnHScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar) {
  (void)nPos, (void)pScrollBar;
  ScrollBy(SB_HORZ, nSBCode);
}

void CTimelineWnd::OnVScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar) {
  (void)nPos, (void)pScrollBar;
  ScrollBy(SB_VERT, nSBCode);
}

// Touchpads and fine wheels report parts of a notch: they add up here, and
// every 120 summed move one line step, as one notch does.
BOOL CTimelineWnd::OnMouseWheel(UINT nFlags, short zDelta, CPoint pt) {
  (void)nFlags, (void)pt;
  SCROLLINFO info{sizeof(SCROLLINFO), SIF_ALL, 0, 0, 0, 0, 0};
  // With nothing to scroll the delta is dropped and not saved up for later.
  if (!::GetScrollInfo(m_hWnd, MainBar(), &info) || info.nMax <= 0) return TRUE;
  m_nWheelRest += zDelta;
  // The division truncates towards zero, so the rest keeps its sign in both directions. Three
  // deltas of 50 add up to 150, which makes one step and leaves 30; -150 makes one step the other
  // way and leaves -30.
  const int steps = m_nWheelRest / kWheelStep;
  m_nWheelRest -= steps * kWheelStep;
  if (steps == 0) return TRUE;
  // The last position is the one where the content ends at the window's edge: a maximum of 1000
  // and a client extent of 300 give 700. Content shorter than the window gives 0.
  const int limit = std::max(0, info.nMax - ClientExtent(true));
  // A positive delta, the wheel turned away from the user, scrolls back: from 100, two steps of 20
  // lead to 60.
  const int pos = std::clamp(info.nPos - steps * LineStep(), 0, limit);
  ::SetScrollPos(m_hWnd, MainBar(), pos, TRUE);
  Invalidate(FALSE);
  return TRUE;
}

// ---- hot tracking

void CTimelineWnd::SetHot(CTimelineWndNode* pNode) {
  // Pointer and flag change together, so one node at most is marked through here. The old node is
  // written to, so m_pHotNode must be null or point to a living node. Repainting is left to the
  // caller.
  if (m_pHotNode) m_pHotNode->SetFlag(CTimelineWndNode::eFlagHot, false);
  m_pHotNode = pNode;
  if (m_pHotNode) m_pHotNode->SetFlag(CTimelineWndNode::eFlagHot, true);
}

void CTimelineWnd::OnMouseMove(UINT nFlags, CPoint point) {
  CRKCommandBarsSiteBase::OnMouseMove(nFlags, point);
  CTimelineWndNode* node = NodeAt(point);
  // Moves within one node end here and cost no painting.
  if (node == m_pHotNode) return;
  SetHot(node);
  {
    // The new highlight is drawn at once instead of waiting for WM_PAINT. The block releases the
    // device context before tracking is set up.
    CClientDC dc(this);
    Draw(&dc, false);
  }
  // WM_MOUSELEAVE arrives only when asked for. If the request fails the flag stays false, and the
  // next change to another node tries again.
  if (node && !m_bTrackingLeave) {
    TRACKMOUSEEVENT track{sizeof(TRACKMOUSEEVENT), TME_LEAVE, m_hWnd, kTimelineInputHoverDefault};
    m_bTrackingLeave = ::TrackMouseEvent(&track) != FALSE;
  }
}

void CTimelineWnd::OnMouseLeave() {
  // A leave request is used up once it is delivered, so the flag is cleared and the next hot node
  // asks anew.
  m_bTrackingLeave = false;
  SetHot(nullptr);
  Invalidate(FALSE);
}

// ---- clicks

void CTimelineWnd::OnLButtonDown(UINT nFlags, CPoint point) {
  // Without the keyboard focus the window would get no key messages after a click.
  SetFocus();
  CTimelineWndNode* node = NodeAt(point);
  if (!node) {
    CRect client;
    GetClientRect(&client);
    if (client.PtInRect(point)) {
      DeselectAll();
      ClearFocus();
      Notify(eNotifySelection, nullptr);
    }
    Invalidate(FALSE);
    return;
  }
  const CPoint scroll = ScrollPos();
  if (node->HitPart(scroll.x, scroll.y, point) == CTimelineWndNode::eHitExpander)
    ClickOnExpander(nFlags, node);
  else
    ClickOnNode(nFlags, node);
}

// Every node of the clicked one's level under the same parent (with the
// whole level: every node of it) takes the opposite of its expansion.
void CTimelineWnd::ToggleSiblings(CTimelineWndNode* pNode, bool bWholeLevel) {
  // The new state is read once, from the clicked node, before the loop changes that node too.
  // Siblings in mixed states therefore end up alike: clicking an open node closes them all. The
  // caller has to lay out the tree afterwards.
  const bool expand = !pNode->IsExpanded();
  // The loop runs over a copy because Notify calls out to the owner, and a change to the level's
  // list must not upset the iteration.
  const std::vector<CTimelineWndNode*> nodes = pNode->m_pLevel->m_nodes;
  for (CTimelineWndNode* node : nodes) {
    if (!bWholeLevel && node->Parent() != pNode->Parent()) continue;
    node->m_nExpansion = expand ? 1 : 0;
    node->InvalidateSize(true);
    Notify(eNotifyExpansion, node);
  }
}

void CTimelineWnd::ClickOnExpander(UINT nFlags, CTimelineWndNode* pNode) {
  if (nFlags & MK_SHIFT) {
    // Shift toggles the siblings, Shift with Ctrl the whole level; Ctrl alone acts as a plain
    // click.
    ToggleSiblings(pNode, (nFlags & MK_CONTROL) != 0);
  } else {
    pNode->m_nExpansion = pNode->IsExpanded() ? 0 : 1;
    pNode->InvalidateSize(true);
    Notify(eNotifyExpansion, pNode);
  }
  // One layout covers all the nodes toggled above, whose sizes were only marked as outdated.
  Relayout();
  bool changed = false;
  // The expander of another node also makes that node the focus and the sole selection, with all
  // below it. On the focused node the selection stays as it is.
  if (pNode != GetFocusedNode()) {
    ClearFocus();
    pNode->SetFlag(CTimelineWndNode::eFlagFocused, true);
    DeselectAll();
    pNode->SetSelected(true);
    changed = true;
  }
  if (changed) {
    Notify(eNotifySelection, nullptr);
    Notify(eNotifyFocus, nullptr);
  }
  Invalidate(FALSE);
}

// Works in three steps: a plain click first clears what was there, then the selection changes,
// then the focus. The owner is told only at the end, so it sees the finished state.
void CTimelineWnd::ClickOnNode(UINT nFlags, CTimelineWndNode* pNode) {
  const bool ctrl = (nFlags & MK_CONTROL) != 0, shift = (nFlags & MK_SHIFT) != 0;
  // Taken before anything is cleared, since it is the fixed end of a Shift range and decides later
  // whether the focus has moved.
  CTimelineWndNode* focused = GetFocusedNode();
  bool selection = false, focus = false;
  if (!ctrl && !shift) {
    if (pNode == focused) {
      std::vector<CTimelineWndNode*> top;
      CollectSelection(top, false, true);
      // Selecting a node selects all below it, so only the topmost selected nodes count. If June
      // is clicked while May and June are selected, there are two and the selection shrinks to
      // June; with June alone nothing changes and no message is sent.
      if (top.size() > 1 || (top.size() == 1 && top.front() != pNode)) {
        DeselectAll();
        pNode->SetSelected(true);
        selection = true;
      }
    } else {
      DeselectAll();
      ClearFocus();
      selection = true;
    }
  }
  if (shift) {
    // A range needs a focused node on the same level; otherwise a Shift click only moves the
    // focus. The order of the ends does not matter: focus at 300 and a click at 100 select 100 to
    // 300. The range is added to the existing selection, and the clicked node becomes the start of
    // the next one.
    if (focused && focused->m_pLevel == pNode->m_pLevel) {
      const int low = std::min(focused->m_nPosition, pNode->m_nPosition);
      const int high = std::max(focused->m_nPosition, pNode->m_nPosition);
      for (CTimelineWndNode* node : pNode->m_pLevel->m_nodes)
        if (node->IsVisible() && node->m_nPosition >= low && node->m_nPosition <= high) node->SetSelected(true);
      selection = true;
    }
  } else if (ctrl) {
    pNode->SetSelected(!pNode->Has(CTimelineWndNode::eFlagSelected));
    selection = true;
  } else if (!pNode->Has(CTimelineWndNode::eFlagSelected)) {
    pNode->SetSelected(true);
    selection = true;
  }
  if (pNode != focused) {
    if (focused) focused->SetFlag(CTimelineWndNode::eFlagFocused, false);
    pNode->SetFlag(CTimelineWndNode::eFlagFocused, true);
    focus = true;
  }
  if (selection) Notify(eNotifySelection, nullptr);
  if (focus) Notify(eNotifyFocus, nullptr);
  Invalidate(FALSE);
}

// Windows sends a double click in place of the second press, so the first has normally focused the
// node already and no focus message follows. A double click on the expander toggles twice: once in
// OnLButtonDown and once here.
void CTimelineWnd::OnLButtonDblClk(UINT nFlags, CPoint point) {
  CRKCommandBarsSiteBase::OnLButtonDblClk(nFlags, point);
  CTimelineWndNode* node = NodeAt(point);
  if (!node) return;
  CTimelineWndNode* focused = GetFocusedNode();
  // The node that loses the focus is reported first, then the one that gains it.
  if (focused && focused != node) {
    focused->SetFlag(CTimelineWndNode::eFlagFocused, false);
    Notify(eNotifyFocus, focused);
  }
  node->SetFlag(CTimelineWndNode::eFlagFocused, true);
  if (focused != node) Notify(eNotifyFocus, node);
  if (nFlags & MK_SHIFT) {
    ToggleSiblings(node, (nFlags & MK_CONTROL) != 0);
    Relayout();
  } else {
    node->m_nExpansion = node->IsExpanded() ? 0 : 1;
    node->InvalidateSize(true);
    Relayout();
    Notify(eNotifyExpansion, node);
  }
}

// ---- keys

CTimelineWndNode* CTimelineWnd::CurrentNode() const {
  // The focus wins, then the first selected node in depth-first order, then the root. ForEachNode
  // cannot stop early, so the test for an earlier find keeps the first.
  if (CTimelineWndNode* focused = GetFocusedNode()) return focused;
  CTimelineWndNode* selected = nullptr;
  ForEachNode([&](CTimelineWndNode* node) {
    if (!selected && node->Has(CTimelineWndNode::eFlagSelected)) selected = node;
  });
  return selected ? selected : m_pRoot.get();
}

void CTimelineWnd::MoveFocus(CTimelineWndNode* pTarget) {
  // A null target means there is nowhere to go, so arrow keys at the edge of the tree leave the
  // focus in place.
  if (!pTarget) return;
  ClearFocus();
  pTarget->SetFlag(CTimelineWndNode::eFlagFocused, true);
  Invalidate(FALSE);
}

void CTimelineWnd::OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags) {
  CRKCommandBarsSiteBase::OnKeyDown(nChar, nRepCnt, nFlags);
  CTimelineWndNode* node = CurrentNode();
  // Null here means that there is no root, so the cases below may use m_pRoot without a test.
  if (!node) return;
  const bool root = node == m_pRoot.get(), ctrl = TimelineInputCtrlDown();
  const auto expand = [&](bool bExpand, bool bRecursive) {
    // The root stays open: HitTest does not look below a collapsed node, so closing it would put
    // the whole tree out of the mouse's reach.
    if (root) return;
    node->SetExpanded(bExpand, bRecursive);
    Relayout();
    Notify(eNotifyExpansion, node);
  };
  switch (nChar) {
    case VK_SPACE: expand(!node->IsExpanded(), false); break;
    // Multiply opens the whole branch and Ctrl with it closes the branch; for plus and minus, Ctrl
    // extends the action to all nodes below.
    case VK_MULTIPLY: expand(!ctrl, true); break;
    case VK_ADD: expand(true, ctrl); break;
    case VK_SUBTRACT: expand(false, ctrl); break;
    case VK_HOME:
      if (m_pRoot->ChildCount() > 0)
        MoveFocus(m_pRoot->ChildAt(0));
      else
        Invalidate(FALSE);
      break;
    case VK_END:
      // End goes to the last year, not to the last node that is open below it.
      if (CTimelineWndLevel* years = LevelOfType(CTimelineWndNode::eTypeYear); years && !years->m_nodes.empty())
        MoveFocus(years->m_nodes.back());
      break;
    case VK_LEFT: MoveFocus(node->ParentNode()); break;
    case VK_RIGHT: MoveFocus(node->ChildCount() > 0 ? node->ChildAt(0) : nullptr); break;
    // A node without a level yields null, which MoveFocus ignores.
    case VK_UP: MoveFocus(node->m_pLevel ? node->m_pLevel->GetPrevNode(node) : nullptr); break;
    case VK_DOWN: MoveFocus(node->m_pLevel ? node->m_pLevel->GetNextNode(node) : nullptr); break;
    default: break;
  }
}

// ---- the context menu

void CTimelineWnd::OnContextMenu(CWnd* pWnd, CPoint point) {
  (void)pWnd;
  ShowContextMenu(point.x, point.y);
}

// A right click that moves the focus shows the menu a moment later, so
// that the panes first follow the new focus.
void CTimelineWnd::ShowContextMenu(int x, int y) {
  // Only the copy is converted for the hit test. The menu and the timer need the original screen
  // coordinates.
  CPoint client(x, y);
  ScreenToClient(&client);
  CTimelineWndNode* node = NodeAt(client);
  if (!node) return;
  if (node == GetFocusedNode()) {
    if (CRKResManager* resources = CRKResManager::Instance())
      resources->TrackPopupMenu(kMenuTimeline, x, y, GetCommandBars(), 0);
    return;
  }
  ClearFocus();
  node->SetFlag(CTimelineWndNode::eFlagFocused, true);
  Invalidate(FALSE);
  m_ptContextMenu = CPoint(x, y);
  ::SetTimer(m_hWnd, eTimerContextMenu, kContextMenuDelay, nullptr);
}

// ---- tool tips and pre-translation

// The tip that shows this node already keeps its markup: the engine is not
// asked again while the pointer stays on it.
bool CTimelineWnd::ThumbTipText(CTimelineWndNode* pNode, CString& text) const {
  CRKThumbTip& tip = *m_pThumbTip;
  if (tip.m_bOwnerFlag && tip.m_nOwnerKey1 == pNode->ID()) {
    text = tip.GetMarkup();
    return !text.IsEmpty();
  }
  // With no open engine the file list stays empty, and only the node's comment can still make a
  // tip.
  CRKTimeline* timeline = Engine() && Engine()->IsOpen() ? Engine()->Timeline() : nullptr;
  CBitVector files;
  if (timeline) timeline->GetNodeFiles(pNode->ID(), files);
  std::vector<UINT> ids;
  files.Convert(ids);
  if (ids.empty() && pNode->m_strComment.IsEmpty()) return false;
  // The cut comes before sorting to bound the work: of 5000 files, the first 1000 are sorted and
  // the rest never appear.
  if (ids.size() > kTimelineInputTipMaxFiles) ids.resize(kTimelineInputTipMaxFiles);
  COrvidaApp* app = TimelineInputApp();
  CMainFrame* frame = app ? app->GetMainFrame() : nullptr;
  if (VXFileWnd* fileWnd = frame ? frame->GetActiveFileWnd() : nullptr) fileWnd->SortFileIds(ids, 0);
  // The tip shows three full rows: 4 columns give 12 files. A column count of 0 is taken as 1 and
  // gives 3.
  const size_t cut = static_cast<size_t>(std::max<UINT>(1, tip.GetColumnCount())) * kTimelineInputTipRows;
  if (ids.size() > cut) ids.resize(cut);
  tip.SetFileIds(ids);
  tip.SetText(pNode->m_strComment, false);
  // Remembering the node's id lets the next hit on it reuse the markup through the test at the
  // top.
  tip.m_nOwnerKey1 = pNode->ID();
  tip.m_bOwnerFlag = true;
  text = tip.GetMarkup();
  return !text.IsEmpty();
}

INT_PTR CTimelineWnd::OnToolHitTest(CPoint point, TOOLINFO* pTI) const {
  const INT_PTR base = CRKCommandBarsSiteBase::OnToolHitTest(point, pTI);
  // A tool found by the base class takes precedence over the node below the pointer.
  if (base != -1) return base;
  CTimelineWndNode* node = NodeAt(point);
  if (!node || !m_pThumbTip) return -1;
  COrvidaApp* app = TimelineInputApp();
  const VXProperty* on = app && app->GetAppSettings() ? app->GetAppSettings()->VXPGetProperty(CAppSettings::ePrefThumbTips) : nullptr;
  CString text;
  // The preference is tested first, so the engine is not asked for files when the tips are off.
  if (!on || on->IsNull() || !on->GetBool() || !ThumbTipText(node, text)) return -1;
  CRect client;
  GetClientRect(&client);
  // The node's address serves as the tool's id, so moving to another node counts as a new tool
  // although the rectangle is the whole client area.
  CXTPToolTipContext::FillInToolInfo(pTI, m_hWnd, client, reinterpret_cast<INT_PTR>(node), text);
  return reinterpret_cast<INT_PTR>(node);
}

BOOL CTimelineWnd::PreTranslateMessage(MSG* pMsg) {
  if (m_pThumbTip) m_pThumbTip->FilterToolTipMessage(this, pMsg);
  if (m_pHotKeys && VXRMHotKeyManager::IsMessageOfInterest(pMsg->message)) {
    CWnd* main = AfxGetMainWnd();
    // Hot keys are translated against the main window. TRUE marks the message as used up, so it is
    // not dispatched to this window as well.
    if (main && m_pHotKeys->TranslateAcceleratorW(main->GetSafeHwnd(), pMsg, true, false, m_hWnd)) return TRUE;
  }
  return CRKCommandBarsSiteBase::PreTranslateMessage(pMsg);
}

// ---- the configuration

void CTimelineWnd::OnConfigure() {
  CTZLogfileMethodTracker tracker(COrvidaApp::CurrentLog(), 10, u"CTimelineWnd::OnConfigure", __LINE__, u"TimelineWnd");
  // OnPropertyEditorMsg writes previews into the live settings while the dialog is open, so
  // cancelling needs this copy to go back to.
  m_pConfigBackup = std::make_unique<VXPropertyHandler>(static_cast<const VXPropertyHandler&>(*this));
  CString key;
  key.Format(u"timelinetree.conf.%s", m_strName.GetString());
  CRKResManager* resources = CRKResManager::Instance();
  const CString caption = resources ? resources->GetString(u"VXR_DBCLIENT_TIMELINE_CONFIGURE_CAPTION") : CString();
  INT_PTR answer = IDCANCEL;
  {
    // The block destroys the dialog, which was given the live containers, before the settings may
    // be overwritten below.
    VXPropertyEditorDlg dialog(key, caption, VXPGetPropertyContainers(), true, false, this);
    answer = m_configureRunner ? m_configureRunner(dialog) : dialog.DoModal();
  }
  // Anything but OK restores the copy, including the -1 that DoModal returns when the dialog
  // cannot be created.
  if (answer != IDOK) VXPCopy(m_pConfigBackup->VXPGetPropertyContainers());
  m_pConfigBackup.reset();
  // This runs after Cancel too, because a preview may already have rebuilt the tree. The levels
  // come before the load, since nodes point to their level.
  InitMetrics();
  BuildLevels();
  Load(true);
  StoreSettings();
}

void CTimelineWnd::OnUpdateConfigure(CCmdUI* pCmdUI) { pCmdUI->Enable(TRUE); }

// wParam 0: lParam is the editor's settings handler, previewed at once.
LRESULT CTimelineWnd::OnPropertyEditorMsg(WPARAM wParam, LPARAM lParam) {
  const auto* record = reinterpret_cast<const VXPropertyEditorDlg::SNotify*>(lParam);
  // The record is read only once the code has matched, as lParam may mean something else for other
  // codes.
  if (wParam != VXPropertyEditorDlg::kCodeApply || !record || !record->pDialog) return 0;
  // The preview changes only the settings in memory; OnConfigure stores them once the dialog has
  // closed.
  VXPCopy(record->pDialog->GetEditedContainers());
  InitMetrics();
  BuildLevels();
  Load(true);
  Invalidate(FALSE);
  return 0;
}
