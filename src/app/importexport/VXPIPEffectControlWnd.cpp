// The effect control window: groups, layout, scrolling, painting and the
// routing of messages to the rows (see VXPIPEffectControlWnd.h; the rows
// are in VXPIPEffectControl.cpp).
#include "src/app/importexport/VXPIPEffectControlWnd.h"

#include <algorithm>

#include "base/VXPropertyContainer.h"
#include "base/VXProperty.h"
#include "gui/RKPaintManager.h"
#include "gui/VXGUIOffScreenDC.h"
#include "src/app/importexport/VXPIPEffectControl.h"
#include "gdi/WinGdi.h"
#include "ui/WinUser.h"

// Keeps a column of effect groups, each a header row above its parameter rows, and places,
// scrolls, paints and feeds messages to them. SetEffectQueue rebuilds the column through
// BuildGroup, and RecalcLayout then gives every group its place and sets the scroll bar. Painting
// repeats the placement from m_nScrollPos, so scrolling needs no more than a new position and a
// repaint. Messages reach the rows through OnWndMsg before this message map sees them, provided
// m_bRouting is set. A change in a row comes back through OnControlChanged or OnEffectToggled,
// which refresh the window and post the change message.
BEGIN_MESSAGE_MAP(CVXPIPEffectControlWnd, CWnd)
ON_WM_PAINT()
ON_WM_ERASEBKGND()
ON_WM_SIZE()
ON_WM_VSCROLL()
ON_WM_DESTROY()
ON_WM_CTLCOLOR()
END_MESSAGE_MAP()

CVXPIPEffectControlWnd::SEffectGroup::SEffectGroup(int nID, CVXPIPEffectControlWnd* pWnd, VXPIPEffectPtr pFx)
    : nGroupID(nID), pOwner(pWnd), pEffect(std::move(pFx)) {}

// The rows are deleted by Clear, which destroys their controls first.
CVXPIPEffectControlWnd::SEffectGroup::~SEffectGroup() { delete pHeader; }

CVXPIPEffectControlWnd::CVXPIPEffectControlWnd() { SetColors(); }

// The window goes first, while this object is still whole enough for OnDestroy to run. Clear then
// covers a window that was never created, and finds nothing to do otherwise.
CVXPIPEffectControlWnd::~CVXPIPEffectControlWnd() {
  if (m_hWnd) DestroyWindow();
  Clear();
}

UINT CVXPIPEffectControlWnd::ChangeMessage() {
  static const UINT message = ::RegisterWindowMessageW(kMessageName);
  return message;
}

void CVXPIPEffectControlWnd::SetColors() {
  m_colors.background = ::GetSysColor(COLOR_WINDOW);
  m_colors.text = ::GetSysColor(COLOR_WINDOWTEXT);
  m_colors.disabledText = ::GetSysColor(COLOR_GRAYTEXT);
  m_colors.headerBackground = CRKPaintManager::DarkenColor(m_colors.background, 25);
  m_colors.headerText = CRKPaintManager::DarkenColor(m_colors.text, 25);
  m_colors.headerDisabledText = CRKPaintManager::DarkenColor(m_colors.disabledText, 25);
  // The old brush is let go before its wrapper takes a new one, so this can run on brushes that
  // already exist.
  m_brBackground.DeleteObject();
  m_brBackground.CreateSolidBrush(m_colors.background);
  m_brHeader.DeleteObject();
  m_brHeader.CreateSolidBrush(m_colors.headerBackground);
}

BOOL CVXPIPEffectControlWnd::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
  return CWnd::Create(nullptr, u"", dwStyle, rect, pParentWnd, nID);
}

BOOL CVXPIPEffectControlWnd::PreCreateWindow(CREATESTRUCTW& cs) {
  // WS_CLIPCHILDREN keeps OnPaint, which fills the whole client area, from drawing over the rows'
  // controls. WS_EX_CONTROLPARENT below lets Tab in a dialog reach those controls.
  cs.style |= WS_CLIPCHILDREN | WS_CLIPSIBLINGS | WS_VSCROLL;
  cs.dwExStyle |= WS_EX_CONTROLPARENT;
  return CWnd::PreCreateWindow(cs);
}

int CVXPIPEffectControlWnd::AllocateControlIDs(int nCount) {
  const int first = m_nNextControlID;
  // A count below 1 still uses up one id, so two calls never return the same block. From 1000, a
  // header takes 1000, its first row 1001 to 1004 and the next row starts at 1005.
  m_nNextControlID += std::max(nCount, 1);
  return first;
}

int CVXPIPEffectControlWnd::LabelWidthFor(int nClientWidth) { return std::min(nClientWidth / 3, kLabelWidthMax); }

void CVXPIPEffectControlWnd::SetEffectQueue(VXPIPEffectQueuePtr pQueue) {
  m_bRouting = false;
  Clear();
  // The old children are gone: the ids start again, and stay within the
  // 16 bits a notification carries however often the window is refilled.
  m_nNextControlID = kFirstControlID;
  m_nScrollPos = 0;
  m_nTotalHeight = 0;
  CRect client;
  if (m_hWnd) GetClientRect(&client);
  // BuildGroup sizes its rows from this width, so it is set before the loop. Without a window it
  // is 0.
  m_nClientWidth = client.Width();
  if (pQueue) {
    int groupID = 100;
    for (const VXPIPEffectPtr& effect : pQueue->Effects()) {
      if (!effect) continue;
      SEffectGroupPtr group = BuildGroup(groupID, effect);
      // A provisional sum; RecalcLayout replaces it with one that counts gaps and collapsed
      // groups.
      m_nTotalHeight += group->height;
      m_groups.push_back(std::move(group));
      groupID += 100;
    }
  }
  RecalcLayout(false);
  m_bRouting = true;
}

CVXPIPEffectControlWnd::SEffectGroupPtr CVXPIPEffectControlWnd::BuildGroup(int nGroupID,
                                                                           const VXPIPEffectPtr& pEffect) {
  auto group = std::make_shared<SEffectGroup>(nGroupID, this, pEffect);
  group->pHeader = new CVXPIPEffectControlHeader(AllocateControlIDs(1), this, pEffect);
  group->pHeader->Layout();
  group->pHeader->SetSize(CSize(m_nClientWidth, group->pHeader->GetMinSize().cy));
  group->height = group->pHeader->GetSize().cy;
  for (VXPropertyContainer* container : pEffect->VXPGetPropertyContainers()) {
    if (!container) continue;
    for (VXProperty* parameter : container->Properties()) {
      if (!parameter || !parameter->Template() || parameter->Template()->IsHidden()) continue;
      auto* row = new CVXPIPEffectControl(AllocateControlIDs(CVXPIPEffectControl::eChildCount), this, pEffect,
                                          parameter);
      // The row stays hidden until it has its controls, place and size; the end of the loop shows
      // it if the effect is on.
      row->Show(false);
      row->Create();
      row->SetLabelWidth(LabelWidthFor(m_nClientWidth));
      row->SetPos(CPoint(0, group->height));
      row->SetSize(CSize(m_nClientWidth, row->GetMinSize().cy));
      group->height += row->GetSize().cy + kRowGap;
      group->rows.push_back(row);
      // Two different questions: whether the effect lets this parameter be edited, and, on the
      // next line, whether the effect itself is on.
      row->Enable(pEffect->Enabled(parameter));
      row->Show(pEffect->Enabled());
    }
  }
  return group;
}

// The routing flag gets its earlier value back at the end, so a call from SetEffectQueue or
// OnDestroy leaves routing off. Headers are not deleted here but go with the last shared pointer
// to their group.
void CVXPIPEffectControlWnd::Clear() {
  const bool routing = m_bRouting;
  m_bRouting = false;
  for (const SEffectGroupPtr& group : m_groups) {
    // The try sits inside the loop so that a throw in one group does not keep the next ones from
    // being cleared.
    try {
      for (CVXPIPEffectControl* row : group->rows) {
        row->Destroy();
        delete row;
      }
    } catch (...) {
      // A row that failed to go leaves its group all the same.
    }
    group->rows.clear();
  }
  m_groups.clear();
  m_bRouting = routing;
}

int CVXPIPEffectControlWnd::ShownHeight(const SEffectGroup& group) {
  return group.pEffect && group.pEffect->Enabled() ? group.height : group.pHeader->GetSize().cy;
}

void CVXPIPEffectControlWnd::LayoutGroup(SEffectGroup& group) {
  CVXPIPEffectControlHeader* header = group.pHeader;
  header->SetSize(CSize(m_nClientWidth, header->GetMinSize().cy));
  header->SetPos(CPoint(group.x, group.y));
  group.width = group.x + m_nClientWidth;
  int y = group.y + header->GetSize().cy;
  const bool on = group.pEffect && group.pEffect->Enabled();
  // Rows are placed even when the effect is off, which keeps group.height the full height;
  // ShownHeight picks the header's height for a collapsed group.
  for (CVXPIPEffectControl* row : group.rows) {
    row->SetLabelWidth(LabelWidthFor(m_nClientWidth));
    row->SetSize(CSize(m_nClientWidth, row->GetMinSize().cy));
    row->SetPos(CPoint(group.x, y));
    y += row->GetSize().cy + kRowGap;
  }
  // Includes the gap after the last row: a header of 20 and two rows of 24 give 20 + 28 + 28 = 76.
  group.height = y - group.y;
  for (CVXPIPEffectControl* row : group.rows) row->Show(on);
}

// Works in two passes: the first places the groups from 0 to measure the total and settle the
// scroll position, the second shifts them by that position. Without a window it stops after the
// measuring.
void CVXPIPEffectControlWnd::RecalcLayout(bool bKeepPos) {
  CRect client;
  if (m_hWnd) GetClientRect(&client);
  m_nClientWidth = client.Width();
  int y = 0;
  for (const SEffectGroupPtr& group : m_groups) {
    group->x = 0;
    group->y = y;
    LayoutGroup(*group);
    y += ShownHeight(*group) + kGroupGap;
  }
  m_nTotalHeight = m_groups.empty() ? 0 : y;
  // The scroll range includes both ends. Groups showing 76 and 20 total 76 + 4 + 20 + 4 = 104, so
  // the range is 0 to 103.
  const int maximum = std::max(m_nTotalHeight - 1, 0);
  m_nScrollPos = bKeepPos ? std::clamp(m_nScrollPos, 0, maximum) : 0;
  if (!m_hWnd) return;
  SCROLLINFO info{};
  info.cbSize = sizeof(info);
  // A bar that is not needed is disabled instead of hidden. Hiding it would change the client
  // width and bring a new WM_SIZE, and so another layout.
  info.fMask = SIF_ALL | SIF_DISABLENOSCROLL;
  info.nMin = 0;
  info.nMax = maximum;
  info.nPage = static_cast<UINT>(std::max<LONG>(client.Height(), 0));
  info.nPos = m_nScrollPos;
  ::SetScrollInfo(m_hWnd, SB_VERT, &info, TRUE);
  // The bar may hold a position less than ours once the page covers the rest.
  info.fMask = SIF_POS;
  ::GetScrollInfo(m_hWnd, SB_VERT, &info);
  // With range 0 to 103 and a page of 60, a position of 90 passes the clamp above, but the bar
  // pulls it back to 103 - 59 = 44.
  m_nScrollPos = info.nPos;
  // The controls where the next paint puts them, so they do not jump back
  // to the unscrolled places meanwhile.
  if (m_nScrollPos) {
    int shifted = -m_nScrollPos;
    for (const SEffectGroupPtr& group : m_groups) {
      group->y = shifted;
      LayoutGroup(*group);
      shifted += ShownHeight(*group) + kGroupGap;
    }
  }
  Invalidate(FALSE);
}

void CVXPIPEffectControlWnd::PostChange() {
  CWnd* target = GetOwner();
  if (!target) target = GetParent();
  // Posted, not sent, so the receiver runs after the current handling has returned. With neither
  // owner nor parent the change goes unannounced.
  if (target && target->GetSafeHwnd()) target->PostMessage(ChangeMessage(), 0, 0);
}

void CVXPIPEffectControlWnd::OnControlChanged(CVXPIPEffectControl* pRow) {
  PostChange();
  for (const SEffectGroupPtr& group : m_groups) {
    if (std::find(group->rows.begin(), group->rows.end(), pRow) == group->rows.end()) continue;
    // One parameter's value may decide whether others can be edited, so the whole group is asked
    // again, not just the changed row.
    for (CVXPIPEffectControl* row : group->rows) row->Enable(group->pEffect->Enabled(row->GetParameter()));
    break;
  }
  if (m_hWnd) Invalidate(FALSE);
}

void CVXPIPEffectControlWnd::OnEffectToggled() {
  // Switching an effect changes its group's shown height, which moves the groups below it and
  // alters the scroll range.
  RecalcLayout(true);
  if (m_hWnd) Invalidate(FALSE);
  PostChange();
}

BOOL CVXPIPEffectControlWnd::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
  if (m_bRouting) {
    // A copy: a row's handling (the colour dialog) may run a loop of its own.
    const std::vector<SEffectGroupPtr> groups = m_groups;
    for (const SEffectGroupPtr& group : groups) {
      LRESULT result = 0;
      // The header is asked before the on/off test, so a switched-off effect can still be switched
      // on by its check box. The first row to return true ends the search.
      if (group->pHeader->OnMessage(message, wParam, lParam, &result)) {
        if (pResult) *pResult = result;
        return TRUE;
      }
      if (!group->pEffect->Enabled()) continue;
      for (CVXPIPEffectControl* row : group->rows) {
        if (!row->OnMessage(message, wParam, lParam, &result)) continue;
        if (pResult) *pResult = result;
        return TRUE;
      }
    }
  }
  return CWnd::OnWndMsg(message, wParam, lParam, pResult);
}

// OnPaint covers the whole client area from an off-screen picture; erasing first would only cause
// flicker.
BOOL CVXPIPEffectControlWnd::OnEraseBkgnd(CDC*) { return TRUE; }

void CVXPIPEffectControlWnd::OnSize(UINT nType, int cx, int cy) {
  CWnd::OnSize(nType, cx, cy);
  RecalcLayout(true);
}

void CVXPIPEffectControlWnd::OnVScroll(UINT nSBCode, UINT nPos, CScrollBar*) {
  SCROLLINFO info{};
  info.cbSize = sizeof(info);
  info.fMask = SIF_ALL;
  ::GetScrollInfo(m_hWnd, SB_VERT, &info);
  const int page = static_cast<int>(info.nPage);
  // The highest position that still fills the page: 103 - (60 - 1) = 44. A page larger than the
  // range gives nMin.
  const int last = std::max(info.nMax - std::max(page - 1, 0), info.nMin);
  int pos = m_nScrollPos;
  switch (nSBCode) {
    case SB_LINEUP: pos -= 1; break;
    case SB_LINEDOWN: pos += 1; break;
    case SB_PAGEUP: pos -= page; break;
    case SB_PAGEDOWN: pos += page; break;
    case SB_TOP: pos = info.nMin; break;
    case SB_BOTTOM: pos = last; break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: pos = static_cast<int>(nPos); break;
    // Codes that carry no movement, such as SB_ENDSCROLL, leave without a repaint.
    default: return;
  }
  info.fMask = SIF_POS;
  info.nPos = std::clamp(pos, info.nMin, last);
  ::SetScrollInfo(m_hWnd, SB_VERT, &info, TRUE);
  ::GetScrollInfo(m_hWnd, SB_VERT, &info);
  m_nScrollPos = info.nPos;
  // The controls have not moved yet; the OnPaint that follows places them from the new position.
  Invalidate(FALSE);
}

void CVXPIPEffectControlWnd::OnDestroy() {
  m_bRouting = false;
  // WM_DESTROY arrives before the child windows are destroyed, so the rows can still take down
  // their own controls. Routing stays off until SetEffectQueue is called again.
  Clear();
  CWnd::OnDestroy();
}

void CVXPIPEffectControlWnd::OnPaint() {
  CPaintDC paint(this);
  CRect client;
  GetClientRect(&client);
  // Leaves only after the CPaintDC exists, because making it validates the update region;
  // otherwise WM_PAINT would keep coming.
  if (client.IsRectEmpty()) return;
  VXGUIOffScreenDC memory(&paint, client);
  CDC* dc = memory.DC();
  dc->FillSolidRect(&client, m_colors.background);
  int y = -m_nScrollPos;
  for (const SEffectGroupPtr& group : m_groups) {
    // Placing the rows is what moves their controls while scrolling.
    group->x = 0;
    group->y = y;
    LayoutGroup(*group);
    group->pHeader->Paint(dc);
    const bool on = group->pEffect->Enabled();
    if (on)
      for (CVXPIPEffectControl* row : group->rows) row->Paint(dc);
    const int height = ShownHeight(*group);
    // The frame encloses what is shown, so a collapsed group gets one around its header alone.
    dc->Draw3dRect(0, y, client.Width(), height, CRKPaintManager::LightenColor(m_colors.background, 100),
                   CRKPaintManager::DarkenColor(m_colors.background, 25));
    y += height + kGroupGap;
  }
  if (IsWindowEnabled()) {
    memory.BitBlt(&paint, 0, 0, client.Width(), client.Height(), 0, 0);
    return;
  }
  // A disabled window looks faded: its picture is blended over plain background, which therefore
  // has to be filled first.
  paint.FillSolidRect(&client, m_colors.background);
  memory.AlphaBlend(&paint, 0, 0, 64);
}

bool CVXPIPEffectControlWnd::IsHeaderCheckBox(HWND hwnd) const {
  return std::any_of(m_groups.begin(), m_groups.end(),
                     [hwnd](const SEffectGroupPtr& g) { return g->pHeader->GetCheckBox().GetSafeHwnd() == hwnd; });
}

HBRUSH CVXPIPEffectControlWnd::OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor) {
  pDC->SetTextColor(m_colors.text);
  // Label and edit text is drawn without a box of its own behind it, so the brush returned below
  // shows through.
  if (nCtlColor == CTLCOLOR_STATIC || nCtlColor == CTLCOLOR_EDIT) ::SetBkMode(pDC->m_hDC, TRANSPARENT);
  if (pWnd && IsHeaderCheckBox(pWnd->GetSafeHwnd())) {
    pDC->SetBkColor(m_colors.headerBackground);
    // The brush remains the window's property; Windows uses it to paint the control's background
    // and does not delete it.
    return m_brHeader;
  }
  pDC->SetBkColor(m_colors.background);
  return m_brBackground;
}
