// The control bars: their strip in the frame's layout, their idle update,
// the tool bar's buttons and the status bar's panes.
#include <algorithm>

#include "gdi/WinGdi.h"
#include "ui/AfxCtrls.h"
#include "ui/AfxExt.h"

namespace {

// Between panes, and around a pane's text.
constexpr int kControlBarsPaneGap = 2;
// Counted twice for each fixed pane: a text 40 wide makes a pane 48 wide.
constexpr int kControlBarsPaneMargin = 4;
constexpr int kControlBarsStatusHeight = 20;
// Separators take this width whatever the button size is.
constexpr int kControlBarsSeparatorWidth = 8;

// The CCmdUI of a tool bar's button: enabling and checking set its style.
class ControlBarsToolCmdUI : public CCmdUI {
 public:
  // The button acted on is the one at the inherited m_nIndex, which the update loop sets before
  // each DoUpdate.
  explicit ControlBarsToolCmdUI(CToolBar* bar) : m_bar(bar) {}
  void Enable(BOOL bOn) override {
    // Tells DoUpdate that the handler has decided. Without it DoUpdate would go on to enable or
    // disable the button by whether its command has a handler.
    m_bEnableChanged = TRUE;
    const UINT style = m_bar->GetButtonStyle(static_cast<int>(m_nIndex)) & ~TBBS_DISABLED;
    m_bar->SetButtonStyle(static_cast<int>(m_nIndex), bOn ? style : style | TBBS_DISABLED);
  }
  void SetCheck(int nCheck) override {
    // Both bits are cleared first, so a button is never checked and indeterminate at once; 0
    // leaves it with neither.
    UINT style = m_bar->GetButtonStyle(static_cast<int>(m_nIndex)) & ~(TBBS_CHECKED | TBBS_INDETERMINATE);
    if (nCheck == 1) style |= TBBS_CHECKED;
    if (nCheck == 2) style |= TBBS_INDETERMINATE;
    // TBBS_CHECKBOX is added even for 0, so a button that was given a check state once stays a
    // check box.
    m_bar->SetButtonStyle(static_cast<int>(m_nIndex), style | TBBS_CHECKBOX);
  }
  // The base class would set the window text of m_pOther, which is the whole tool bar here.
  void SetText(LPCWSTR) override {}

 private:
  // Not owned; the object lives only for one pass of the bar's OnUpdateCmdUI.
  CToolBar* m_bar;
};

// The CCmdUI of a status bar's pane: a disabled pane hides its text, a
// checked one stands out (SBPS_POPOUT).
class ControlBarsStatusCmdUI : public CCmdUI {
 public:
  explicit ControlBarsStatusCmdUI(CStatusBar* bar) : m_bar(bar) {}
  void Enable(BOOL bOn) override {
    m_bEnableChanged = TRUE;
    const UINT style = m_bar->GetPaneStyle(static_cast<int>(m_nIndex)) & ~SBPS_DISABLED;
    m_bar->SetPaneStyle(static_cast<int>(m_nIndex), bOn ? style : style | SBPS_DISABLED);
  }
  void SetCheck(int nCheck) override {
    // A pane has one raised look only, so 1 and 2 give the same result.
    const UINT style = m_bar->GetPaneStyle(static_cast<int>(m_nIndex)) & ~SBPS_POPOUT;
    m_bar->SetPaneStyle(static_cast<int>(m_nIndex), nCheck ? style | SBPS_POPOUT : style);
  }
  void SetText(LPCWSTR lpszText) override { m_bar->SetPaneText(static_cast<int>(m_nIndex), lpszText); }

 private:
  CStatusBar* m_bar;
};

// Measures without drawing: DT_CALCRECT only widens r to fit the text. The result has no margins,
// since GetItemRect adds them, and is 0 when there is no device context.
int ControlBarsTextWidth(CWnd* bar, const CString& text) {
  CClientDC dc(bar);
  RECT r{0, 0, 0, 0};
  if (!dc.GetSafeHdc()) return 0;
  DrawTextW(dc.GetSafeHdc(), text.GetString(), text.GetLength(), &r, DT_CALCRECT | DT_SINGLELINE);
  return r.right - r.left;
}

}  // namespace

// ---- CControlBar

IMPLEMENT_DYNAMIC(CControlBar, CWnd)

BEGIN_MESSAGE_MAP(CControlBar, CWnd)
ON_MESSAGE(WM_SIZEPARENT, OnSizeParent)
ON_MESSAGE(WM_IDLEUPDATECMDUI, OnIdleUpdateCmdUI)
END_MESSAGE_MAP()

BOOL CControlBar::CreateBar(DWORD dwExStyle, DWORD dwStyle, CWnd* pParentWnd, UINT nID) {
  // The bar styles are the high word's; the window keeps the rest.
  m_dwStyle = dwStyle & 0xFFFF;
  // Bits 16 to 31 of dwStyle go to the window, and bits 0 to 15 stay in m_dwStyle, where
  // OnSizeParent reads the side. The bar starts empty and gets its place from the first
  // WM_SIZEPARENT it answers while visible.
  return CreateEx(dwExStyle, nullptr, u"", (dwStyle & ~0xFFFFu) | WS_CHILD, RECT{0, 0, 0, 0}, pParentWnd, nID);
}

// The rectangle in layout is the space still free. Each visible bar cuts its strip from one side
// and shrinks the rectangle for the next, so bars that hear the message earlier lie further out. A
// hidden bar takes nothing.
LRESULT CControlBar::OnSizeParent(WPARAM, LPARAM lParam) {
  auto* layout = reinterpret_cast<AFX_SIZEPARENTPARAMS*>(lParam);
  if (!layout || !(GetStyle() & WS_VISIBLE)) return 0;
  // A height for bars at the top or bottom, a width for those at the left or right.
  const int extent = CalcBarExtent();
  RECT strip = layout->rect;
  if (m_dwStyle & CBRS_ALIGN_BOTTOM) {
    // With the free space from 0 to 600 and an extent of 20, the strip is 580 to 600 and 580
    // becomes the new bottom. If only 10 are free, std::max keeps the strip inside them and
    // nothing is left over.
    strip.top = std::max(strip.top, strip.bottom - extent);
    layout->rect.bottom = strip.top;
  } else if (m_dwStyle & CBRS_ALIGN_LEFT) {
    strip.right = std::min(strip.right, strip.left + extent);
    layout->rect.left = strip.right;
  } else if (m_dwStyle & CBRS_ALIGN_RIGHT) {
    strip.left = std::max(strip.left, strip.right - extent);
    layout->rect.right = strip.left;
  } else {
    // A bar with none of the three alignments above goes to the top.
    strip.bottom = std::min(strip.bottom, strip.top + extent);
    layout->rect.top = strip.bottom;
  }
  AfxRepositionWindow(layout, m_hWnd, &strip);
  return 0;
}

// A hidden bar is skipped and catches up at the first idle update after it is shown.
LRESULT CControlBar::OnIdleUpdateCmdUI(WPARAM wParam, LPARAM) {
  if (!(GetStyle() & WS_VISIBLE)) return 0;
  CWnd* owner = GetOwner();
  // An owner that is itself a frame comes before the parent frame, so its handlers decide the
  // state of the bar's items. Without either frame nothing is updated.
  CFrameWnd* target =
      owner && owner->IsKindOf(RUNTIME_CLASS(CFrameWnd)) ? static_cast<CFrameWnd*>(owner) : GetParentFrame();
  // wParam says whether items without a handler are disabled; CmdUIIdleUpdate sends TRUE.
  if (target) OnUpdateCmdUI(target, static_cast<BOOL>(wParam));
  return 0;
}

// ---- CToolBar

IMPLEMENT_DYNAMIC(CToolBar, CControlBar)

BOOL CToolBar::Create(CWnd* pParentWnd, DWORD dwStyle, UINT nID) {
  return CreateEx(pParentWnd, TBSTYLE_FLAT, dwStyle, CRect(0, 0, 0, 0), nID);
}

BOOL CToolBar::CreateEx(CWnd* pParentWnd, DWORD, DWORD dwStyle, CRect rcBorders, UINT nID) {
  // Set before the window exists, so that a layout during creation already finds the borders.
  m_rcBorders = rcBorders;
  return CreateBar(0, dwStyle, pParentWnd, nID);
}

// Drops all earlier buttons. A null array with a count makes that many blank buttons, to be filled
// through SetButtonInfo.
BOOL CToolBar::SetButtons(const UINT* lpIDArray, int nIDCount) {
  if (nIDCount < 0) return FALSE;
  m_buttons.assign(static_cast<size_t>(nIDCount), Button{});
  // Images are numbered without the separators: for a button, a separator and a button, the two
  // buttons get images 0 and 1.
  int image = 0;
  for (Button& b : m_buttons) {
    if (!lpIDArray) continue;
    b.id = *lpIDArray++;
    if (b.id == ID_SEPARATOR)
      b.style = TBBS_SEPARATOR;
    else
      b.image = image++;
  }
  return TRUE;
}

void CToolBar::SetSizes(SIZE sizeButton, SIZE sizeImage) {
  m_sizeButton = sizeButton;
  m_sizeImage = sizeImage;
}

void CToolBar::SetButtonInfo(int nIndex, UINT nID, UINT nStyle, int iImage) {
  if (nIndex < 0 || nIndex >= GetCount()) return;
  m_buttons[static_cast<size_t>(nIndex)] = Button{nID, nStyle, iImage};
}

// An index out of range leaves the three results untouched, so callers should set them beforehand.
void CToolBar::GetButtonInfo(int nIndex, UINT& nID, UINT& nStyle, int& iImage) const {
  if (nIndex < 0 || nIndex >= GetCount()) return;
  const Button& b = m_buttons[static_cast<size_t>(nIndex)];
  nID = b.id;
  nStyle = b.style;
  iImage = b.image;
}

UINT CToolBar::GetButtonStyle(int nIndex) const {
  return nIndex < 0 || nIndex >= GetCount() ? 0 : m_buttons[static_cast<size_t>(nIndex)].style;
}

void CToolBar::SetButtonStyle(int nIndex, UINT nStyle) {
  if (nIndex < 0 || nIndex >= GetCount()) return;
  Button& b = m_buttons[static_cast<size_t>(nIndex)];
  // The idle update sets styles over and over; without this test each pass would repaint the
  // buttons.
  if (b.style == nStyle) return;
  b.style = nStyle;
  RECT r{};
  GetItemRect(nIndex, &r);
  if (m_hWnd) InvalidateRect(&r, TRUE);
}

UINT CToolBar::GetItemID(int nIndex) const {
  return nIndex < 0 || nIndex >= GetCount() ? 0 : m_buttons[static_cast<size_t>(nIndex)].id;
}

// The first match wins when an ID occurs twice, and ID_SEPARATOR finds the first separator.
int CToolBar::CommandToIndex(UINT nIDFind) const {
  for (int i = 0; i < GetCount(); ++i)
    if (m_buttons[static_cast<size_t>(i)].id == nIDFind) return i;
  return -1;
}

void CToolBar::GetItemRect(int nIndex, LPRECT lpRect) const {
  if (!lpRect || nIndex < 0 || nIndex >= GetCount()) return;
  // The position is the sum of the widths before it. With no left border and buttons 24 wide, the
  // button after one button and one separator runs from 32 to 56.
  int x = m_rcBorders.left;
  for (int i = 0; i < nIndex; ++i)
    x += (m_buttons[static_cast<size_t>(i)].style & TBBS_SEPARATOR) ? kControlBarsSeparatorWidth : m_sizeButton.cx;
  const bool separator = (m_buttons[static_cast<size_t>(nIndex)].style & TBBS_SEPARATOR) != 0;
  *lpRect = RECT{x, m_rcBorders.top, x + (separator ? kControlBarsSeparatorWidth : m_sizeButton.cx),
                 m_rcBorders.top + m_sizeButton.cy};
}

void CToolBar::OnUpdateCmdUI(CFrameWnd* pTarget, BOOL bDisableIfNoHndler) {
  ControlBarsToolCmdUI state(this);
  // Handlers that reach for the window behind the item get the bar itself.
  state.m_pOther = this;
  state.m_nIndexMax = static_cast<UINT>(GetCount());
  for (state.m_nIndex = 0; state.m_nIndex < state.m_nIndexMax; ++state.m_nIndex) {
    const Button& b = m_buttons[state.m_nIndex];
    // Separators carry no command, so no handler is asked about them.
    if (b.style & TBBS_SEPARATOR) continue;
    state.m_nID = b.id;
    state.DoUpdate(pTarget, bDisableIfNoHndler);
  }
}

int CToolBar::CalcBarExtent() const { return m_sizeButton.cy + m_rcBorders.top + m_rcBorders.bottom; }

// ---- CStatusBar

IMPLEMENT_DYNAMIC(CStatusBar, CControlBar)

BEGIN_MESSAGE_MAP(CStatusBar, CControlBar)
ON_MESSAGE(WM_SETTEXT, OnSetText)
ON_MESSAGE(WM_GETTEXT, OnGetText)
ON_MESSAGE(WM_GETTEXTLENGTH, OnGetTextLength)
END_MESSAGE_MAP()

BOOL CStatusBar::Create(CWnd* pParentWnd, DWORD dwStyle, UINT nID) { return CreateBar(0, dwStyle, pParentWnd, nID); }

BOOL CStatusBar::SetIndicators(const UINT* lpIDArray, int nIDCount) {
  // A null array passes only with a count of 0, which leaves the bar without panes.
  if (nIDCount < 0 || (nIDCount > 0 && !lpIDArray)) return FALSE;
  m_panes.assign(static_cast<size_t>(nIDCount), Pane{});
  CFrameWnd* frame = GetParentFrame();
  for (int i = 0; i < nIDCount; ++i) {
    Pane& p = m_panes[static_cast<size_t>(i)];
    p.id = lpIDArray[i];
    if (p.id == ID_SEPARATOR) {
      // Only a separator in first place stretches, which makes it the usual message pane; later
      // ones have a fixed width.
      p.style = i == 0 ? SBPS_STRETCH : SBPS_NORMAL;
      continue;
    }
    if (frame) frame->GetMessageString(p.id, p.text);
    // The width is fixed by this first text. SetPaneText does not change it, so the string should
    // be as wide as the widest text the pane will show, or SetPaneInfo must set the width.
    p.cxText = ControlBarsTextWidth(this, p.text);
  }
  return TRUE;
}

void CStatusBar::SetPaneInfo(int nIndex, UINT nID, UINT nStyle, int cxWidth) {
  if (nIndex < 0 || nIndex >= GetCount()) return;
  Pane& p = m_panes[static_cast<size_t>(nIndex)];
  p.id = nID;
  p.style = nStyle;
  p.cxText = cxWidth;
  // A new width or style can move the other panes, so the whole bar is repainted.
  Invalidate();
}

void CStatusBar::GetPaneInfo(int nIndex, UINT& nID, UINT& nStyle, int& cxWidth) const {
  if (nIndex < 0 || nIndex >= GetCount()) return;
  const Pane& p = m_panes[static_cast<size_t>(nIndex)];
  nID = p.id;
  nStyle = p.style;
  cxWidth = p.cxText;
}

UINT CStatusBar::GetPaneStyle(int nIndex) const {
  return nIndex < 0 || nIndex >= GetCount() ? 0 : m_panes[static_cast<size_t>(nIndex)].style;
}

void CStatusBar::SetPaneStyle(int nIndex, UINT nStyle) {
  if (nIndex < 0 || nIndex >= GetCount()) return;
  m_panes[static_cast<size_t>(nIndex)].style = nStyle;
}

BOOL CStatusBar::SetPaneText(int nIndex, LPCWSTR lpszNewText, BOOL bUpdate) {
  if (nIndex < 0 || nIndex >= GetCount()) return FALSE;
  Pane& p = m_panes[static_cast<size_t>(nIndex)];
  const CString text(lpszNewText ? lpszNewText : u"");
  // An unchanged text counts as success without a repaint, which keeps repeated idle updates from
  // flickering.
  if (p.text == text) return TRUE;
  p.text = text;
  if (bUpdate && m_hWnd) {
    RECT r{};
    GetItemRect(nIndex, &r);
    InvalidateRect(&r, TRUE);
  }
  return TRUE;
}

CString CStatusBar::GetPaneText(int nIndex) const {
  return nIndex < 0 || nIndex >= GetCount() ? CString() : m_panes[static_cast<size_t>(nIndex)].text;
}

UINT CStatusBar::GetItemID(int nIndex) const {
  return nIndex < 0 || nIndex >= GetCount() ? 0 : m_panes[static_cast<size_t>(nIndex)].id;
}

int CStatusBar::CommandToIndex(UINT nIDFind) const {
  for (int i = 0; i < GetCount(); ++i)
    if (m_panes[static_cast<size_t>(i)].id == nIDFind) return i;
  return -1;
}

// Example: a client 400 wide holds a stretching pane and texts 40 and 30 wide. Fixed are 48 + 38 =
// 86 and the gaps are 4, so 310 are free. The panes run 0 to 310, 312 to 360 and 362 to 400.
void CStatusBar::GetItemRect(int nIndex, LPRECT lpRect) const {
  if (!lpRect || nIndex < 0 || nIndex >= GetCount()) return;
  RECT client{};
  if (m_hWnd) ::GetClientRect(m_hWnd, &client);
  // Fixed panes are their text's width and margins; the stretching ones
  // share what is left.
  int fixed = 0, stretching = 0;
  for (const Pane& p : m_panes) {
    if (p.style & SBPS_STRETCH)
      ++stretching;
    else
      fixed += p.cxText + 2 * kControlBarsPaneMargin;
  }
  const int gaps = kControlBarsPaneGap * (GetCount() - 1);
  // In a window too narrow for the fixed panes the stretching ones shrink to 0 rather than below
  // it.
  const int free = std::max(0, static_cast<int>(client.right - client.left) - fixed - gaps);
  int x = 0;
  for (int i = 0; i <= nIndex; ++i) {
    const Pane& p = m_panes[static_cast<size_t>(i)];
    // The division drops the remainder: 101 free for two panes gives 50 each.
    const int width = (p.style & SBPS_STRETCH) ? free / std::max(1, stretching) : p.cxText + 2 * kControlBarsPaneMargin;
    if (i == nIndex) {
      *lpRect = RECT{x, client.top, x + width, client.bottom};
      return;
    }
    x += width + kControlBarsPaneGap;
  }
}

// Separators are not filtered here: DoUpdate returns at once for an ID of 0.
void CStatusBar::OnUpdateCmdUI(CFrameWnd* pTarget, BOOL) {
  ControlBarsStatusCmdUI state(this);
  state.m_pOther = this;
  state.m_nIndexMax = static_cast<UINT>(GetCount());
  for (state.m_nIndex = 0; state.m_nIndex < state.m_nIndexMax; ++state.m_nIndex) {
    state.m_nID = m_panes[state.m_nIndex].id;
    // A pane has no command to run: only a handler changes it.
    state.DoUpdate(pTarget, FALSE);
  }
}

int CStatusBar::CalcBarExtent() const { return kControlBarsStatusHeight; }

// The bar's window text is its first pane, so setting the text of the window changes the message
// shown there. Without panes it fails.
LRESULT CStatusBar::OnSetText(WPARAM, LPARAM lParam) {
  if (GetCount() == 0) return FALSE;
  return SetPaneText(0, reinterpret_cast<LPCWSTR>(lParam));
}

LRESULT CStatusBar::OnGetText(WPARAM wParam, LPARAM lParam) {
  const CString text = GetPaneText(0);
  auto* buffer = reinterpret_cast<LPWSTR>(lParam);
  if (!buffer || wParam == 0) return 0;
  // wParam counts the terminating null. For "Ready" and a buffer of 4, n is 3: "Rea" and the null
  // are written and 3 is returned.
  const int n = std::min(text.GetLength(), static_cast<int>(wParam) - 1);
  for (int i = 0; i < n; ++i) buffer[i] = text[i];
  buffer[n] = 0;
  return n;
}

// Without the terminating null, so a buffer for WM_GETTEXT needs one more character.
LRESULT CStatusBar::OnGetTextLength(WPARAM, LPARAM) { return GetPaneText(0).GetLength(); }
