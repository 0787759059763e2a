// The toolkit's status bar: its panes, their layout and drawing, the
// progress pane, the message pane's text and the panes' tips.
#include "ui/XTPStatusBar.h"

#include <algorithm>
#include <climits>
#include <string>
#include <unordered_map>
#include <utility>

#include "controls/ProgressStep.h"
#include "gdi/WinGdi.h"
#include "gdi/XTPMarkup.h"
#include "ui/AfxWin.h"
#include "ui/WindowPartsTesting.h"
#include "win32/ScopeExit.h"

namespace {

// The bar's one theme.
constexpr int kStatusBarHeight = 22;
constexpr COLORREF kStatusBarBackground = RGB(233, 236, 242);
constexpr COLORREF kStatusBarDivider = RGB(160, 166, 180);
constexpr COLORREF kStatusBarText = RGB(0, 0, 0);
constexpr COLORREF kStatusBarProgressFrame = RGB(128, 128, 128);
constexpr COLORREF kStatusBarProgressEmpty = RGB(250, 250, 250);
constexpr COLORREF kStatusBarProgressFill = RGB(6, 176, 37);
// The room an icon takes left of the text.
constexpr int kStatusBarIconGap = 2;
constexpr UINT kStatusBarTextFormat = DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOPREFIX;
// How many painted texts the map of shown windows lists.
constexpr size_t kStatusBarShownKept = 32;

// The CCmdUI of a pane: enabling shows or hides its text, a handler's text
// becomes its text.
class StatusBarPaneCmdUI : public CCmdUI {
 public:
  explicit StatusBarPaneCmdUI(CXTPStatusBar* bar) : m_bar(bar) {}
  void Enable(BOOL bOn) override {
    m_bEnableChanged = TRUE;
    if (CXTPStatusBarPane* pane = m_bar->GetPane(static_cast<int>(m_nIndex))) pane->SetEnabled(bOn);
  }
  void SetCheck(int) override {}
  void SetText(LPCWSTR lpszText) override { m_bar->SetPaneText(static_cast<int>(m_nIndex), lpszText); }

 private:
  CXTPStatusBar* m_bar;
};

// A DC of the bar with the bar's font selected, for measuring.
class StatusBarMeasureDC {
 public:
  explicit StatusBarMeasureDC(CWnd* bar) : m_dc(bar) {
    m_old = ::SelectObject(m_dc.GetSafeHdc(), ::GetStockObject(DEFAULT_GUI_FONT));
  }
  ~StatusBarMeasureDC() { ::SelectObject(m_dc.GetSafeHdc(), m_old); }
  CDC* get() { return &m_dc; }

 private:
  CClientDC m_dc;
  HGDIOBJ m_old = nullptr;
};

// Every bar measures in the one stock font, so a text's width is the same
// wherever it is measured: panes whose update handlers switch between a
// few texts at every idle pass measure each text once.
int StatusBarTextWidth(CDC* pDC, const CString& text) {
  if (!pDC->GetSafeHdc() || text.IsEmpty()) return 0;
  thread_local std::unordered_map<std::u16string, int> widths;
  const std::u16string key(text.GetString(), static_cast<size_t>(text.GetLength()));
  if (const auto it = widths.find(key); it != widths.end()) return it->second;
  RECT r{0, 0, 0, 0};
  ::DrawTextW(pDC->GetSafeHdc(), text.GetString(), text.GetLength(), &r, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
  if (widths.size() >= 4096) widths.clear();  // bounded: texts such as counters never repeat
  widths.emplace(key, r.right - r.left);
  return r.right - r.left;
}

CRect StatusBarInside(CRect rc, const CRect& padding) {
  rc.left += padding.left;
  rc.top += padding.top;
  rc.right -= padding.right;
  rc.bottom -= padding.bottom;
  if (rc.right < rc.left) rc.right = rc.left;
  if (rc.bottom < rc.top) rc.bottom = rc.top;
  return rc;
}

}  // namespace

// ---- CXTPStatusBarPane

CXTPStatusBarPane::CXTPStatusBarPane() : m_clrText(kStatusBarText) {}

CXTPStatusBarPane::~CXTPStatusBarPane() { DropMarkup(); }

int CXTPStatusBarPane::GetIndex() const {
  if (!m_pStatusBar) return -1;
  for (int i = 0; i < m_pStatusBar->GetPaneCount(); ++i)
    if (m_pStatusBar->GetPane(i) == this) return i;
  return -1;
}

void CXTPStatusBarPane::SetText(LPCWSTR lpszText) {
  const CString text(lpszText ? lpszText : u"");
  if (text == m_strText) return;
  m_strText = text;
  DropMarkup();
  if (m_pStatusBar && GetIndex() == 0) m_pStatusBar->KeepWindowText();
  // Only a pane that sizes itself to its text moves the others (the
  // message pane's frequent texts do not).
  if (m_nWidth == 0 && !(m_nStyle & SBPS_STRETCH)) LayoutChanged();
  Redraw();
}

void CXTPStatusBarPane::SetWidth(int nWidth) {
  m_nWidth = std::max(0, nWidth);
  LayoutChanged();
}

void CXTPStatusBarPane::SetStyle(UINT nStyle) {
  m_nStyle = nStyle;
  LayoutChanged();
  Redraw();
}

void CXTPStatusBarPane::SetEnabled(BOOL bEnabled) {
  const UINT style = bEnabled ? m_nStyle & ~SBPS_DISABLED : m_nStyle | SBPS_DISABLED;
  if (style == m_nStyle) return;
  m_nStyle = style;
  Redraw();
}

void CXTPStatusBarPane::SetPadding(int cxLeft, int cyTop, int cxRight, int cyBottom) {
  m_rcPadding = CRect(cxLeft, cyTop, cxRight, cyBottom);
  LayoutChanged();
  Redraw();
}

void CXTPStatusBarPane::SetVisible(BOOL bVisible, BOOL bUpdate) {
  if ((bVisible != FALSE) == (m_bVisible != FALSE)) return;
  m_bVisible = bVisible ? TRUE : FALSE;
  if (bUpdate) LayoutChanged();
}

void CXTPStatusBarPane::SetIconIndex(int nIconIndex) {
  m_nIconIndex = nIconIndex;
  LayoutChanged();
  Redraw();
}

void CXTPStatusBarPane::SetTextColor(COLORREF clrText) {
  m_clrText = clrText;
  DropMarkup();
  Redraw();
}

void CXTPStatusBarPane::Redraw() {
  if (m_pStatusBar && m_pStatusBar->GetSafeHwnd() && !m_rcPane.IsRectEmpty())
    m_pStatusBar->InvalidateRect(&m_rcPane, TRUE);
}

void CXTPStatusBarPane::LayoutChanged() {
  if (m_pStatusBar) m_pStatusBar->LayOut(false);
}

CXTPMarkupUIElement* CXTPStatusBarPane::Markup() {
  if (!m_pStatusBar || !m_pStatusBar->IsMarkupEnabled() || m_strText.IsEmpty()) return nullptr;
  if (!m_markupParsed) {
    m_markupParsed = true;
    // Plain texts (the message pane's prompts) are not markup and are not
    // worth a parse and a log entry each.
    CString lead = m_strText;
    lead.TrimLeft();
    if (lead.IsEmpty() || lead[0] != u'<') return nullptr;
    // The pane's colour is the default of the markup's texts: a page around
    // the text hands it down to every text that sets none (a page of the
    // text's own keeps its settings).
    CString text = m_strText;
    if (lead.Left(5) != u"<Page")
      text.Format(u"<Page Foreground='#%02X%02X%02X'>%s</Page>", GetRValue(m_clrText), GetGValue(m_clrText),
                  GetBValue(m_clrText), m_strText.GetString());
    m_pMarkup = m_pStatusBar->GetMarkupContext()->Parse(text);
  }
  return m_pMarkup;
}

void CXTPStatusBarPane::DropMarkup() {
  if (m_pMarkup) XTPMarkupReleaseElement(m_pMarkup);
  m_pMarkup = nullptr;
  m_markupParsed = false;
}

int CXTPStatusBarPane::GetAutoWidth(CDC* pDC) {
  int width = m_rcPadding.left + m_rcPadding.right;
  CXTPImageManager* images = m_pStatusBar ? m_pStatusBar->GetImageManager() : nullptr;
  if (m_nIconIndex >= 0 && images && images->IsImage(static_cast<UINT>(m_nIconIndex)))
    width += images->GetImageSize(static_cast<UINT>(m_nIconIndex)).cx + kStatusBarIconGap;
  if (CXTPMarkupUIElement* markup = Markup()) {
    CXTPMarkupDrawingContext context(pDC->GetSafeHdc());
    return width + markup->Measure(&context, CSize(INT_MAX / 2, kStatusBarHeight)).cx;
  }
  return width + StatusBarTextWidth(pDC, m_strText);
}

void CXTPStatusBarPane::OnDraw(CDC* pDC, CRect rcItem) {
  CRect inside = StatusBarInside(rcItem, m_rcPadding);
  CXTPImageManager* images = m_pStatusBar ? m_pStatusBar->GetImageManager() : nullptr;
  if (m_nIconIndex >= 0 && images && images->IsImage(static_cast<UINT>(m_nIconIndex))) {
    const CSize size = images->GetImageSize(static_cast<UINT>(m_nIconIndex));
    const int top = inside.top + (inside.Height() - size.cy) / 2;
    const CRect icon(inside.left, top, inside.left + size.cx, top + size.cy);
    CString image;
    image.Format(u"<Image Source='%d'/>", m_nIconIndex);
    XTPMarkupRenderText(m_pStatusBar->GetMarkupContext(), *pDC, &icon, image);
    inside.left = std::min(inside.right, icon.right + kStatusBarIconGap);
  }
  if (IsEnabled()) DrawPaneText(pDC, inside);
}

void CXTPStatusBarPane::DrawPaneText(CDC* pDC, CRect rcText) {
  if (m_strText.IsEmpty() || rcText.IsRectEmpty()) return;
  if (CXTPMarkupUIElement* markup = Markup()) {
    XTPMarkupRenderElement(markup, *pDC, &rcText);
    return;
  }
  pDC->SetTextColor(m_clrText);
  ::SetBkMode(*pDC, TRANSPARENT);
  ::DrawTextW(*pDC, m_strText.GetString(), m_strText.GetLength(), &rcText, kStatusBarTextFormat);
}

void CXTPStatusBarPane::OnLButtonDown(CPoint) {}

// ---- CXTPStatusBarProgressPane

void CXTPStatusBarProgressPane::SetRange(int nLower, int nUpper) {
  m_nLower = nLower;
  m_nUpper = std::max(nLower, nUpper);
  m_nPos = std::clamp(m_nPos, m_nLower, m_nUpper);
  Redraw();
}

void CXTPStatusBarProgressPane::GetRange(int& nLower, int& nUpper) const {
  nLower = m_nLower;
  nUpper = m_nUpper;
}

void CXTPStatusBarProgressPane::SetPos(int nPos) {
  const int pos = std::clamp(nPos, m_nLower, m_nUpper);
  if (pos == m_nPos) return;
  m_nPos = pos;
  Redraw();
}

void CXTPStatusBarProgressPane::StepIt() {
  const long long next = plat::ui::controls::ProgressStepped(m_nPos, m_nStep, m_nLower, m_nUpper);
  m_nPos = static_cast<int>(std::clamp<long long>(next, m_nLower, m_nUpper));
  Redraw();
}

void CXTPStatusBarProgressPane::OnDraw(CDC* pDC, CRect rcItem) {
  // A bar of 3 pixels less above and below than the pane, framed.
  CRect bar = StatusBarInside(rcItem, GetPadding());
  bar.DeflateRect(0, 3);
  if (bar.Width() < 3 || bar.Height() < 3) return;
  pDC->FillSolidRect(&bar, kStatusBarProgressFrame);
  CRect inner = bar;
  inner.DeflateRect(1, 1);
  pDC->FillSolidRect(&inner, kStatusBarProgressEmpty);
  const long long span = static_cast<long long>(m_nUpper) - m_nLower;
  if (span <= 0) return;
  const int filled = static_cast<int>(inner.Width() * (static_cast<long long>(m_nPos) - m_nLower) / span);
  CRect done = inner;
  done.right = done.left + filled;
  if (filled > 0) pDC->FillSolidRect(&done, kStatusBarProgressFill);
}

// ---- CXTPStatusBar

IMPLEMENT_DYNAMIC(CXTPStatusBar, CControlBar)

CXTPStatusBar::CXTPStatusBar() : m_markup(std::make_unique<CXTPMarkupContext>()) {}

CXTPStatusBar::~CXTPStatusBar() {
  // The panes' markup trees go before the context that made them.
  m_panes.clear();
  if (GetSafeHwnd()) DestroyWindow();
}

BOOL CXTPStatusBar::Create(CWnd* pParentWnd, DWORD dwStyle, UINT nID) {
  if (!CreateBar(0, dwStyle, pParentWnd, nID)) return FALSE;
  RecalcPanes();
  // Each shown pane as "statuspane" with its text, for the map of shown windows.
  plat::ui::SetWindowMapParts(m_hWnd, [this] {
    std::vector<plat::ui::WindowMapPart> parts;
    for (const auto& pane : m_panes)
      if (pane->IsVisible() && !pane->GetRect().IsRectEmpty())
        parts.push_back({"statuspane", std::u16string(pane->GetText().GetString()), {},
                         pane->IsEnabled() ? "" : "disabled", pane->GetRect()});
    // Then each text painted lately as "statusshown", its value its place
    // in the count of texts painted.
    for (const ShownText& shown : m_shown) {
      const std::string serial = std::to_string(shown.serial);
      parts.push_back({"statusshown", std::u16string(shown.text.GetString()),
                       std::u16string(serial.begin(), serial.end()), "", shown.rect});
    }
    return parts;
  });
  return TRUE;
}

BOOL CXTPStatusBar::SetIndicators(const UINT* lpIDArray, int nIDCount) {
  if (nIDCount < 0 || (nIDCount > 0 && !lpIDArray)) return FALSE;
  RemoveAll();
  CFrameWnd* frame = GetSafeHwnd() ? GetParentFrame() : nullptr;
  for (int i = 0; i < nIDCount; ++i) {
    CXTPStatusBarPane* pane = AddIndicator(lpIDArray[i]);
    if (!pane) return FALSE;
    if (lpIDArray[i] == ID_SEPARATOR) {
      if (i == 0) pane->SetStyle(SBPS_STRETCH);
      continue;
    }
    CString prompt;
    if (frame) frame->GetMessageString(lpIDArray[i], prompt);
    pane->SetText(prompt);
  }
  return TRUE;
}

CXTPStatusBarPane* CXTPStatusBar::AddIndicator(UINT nID, int nIndex) {
  auto* pane = new CXTPStatusBarPane;
  return AddIndicator(pane, nID, nIndex) ? pane : nullptr;
}

BOOL CXTPStatusBar::AddIndicator(CXTPStatusBarPane* pPane, UINT nID, int nIndex) {
  // A pane on a bar already stays that bar's.
  if (!pPane || pPane->m_pStatusBar) return FALSE;
  std::unique_ptr<CXTPStatusBarPane> owned(pPane);
  if (FindPane(nID) || nIndex > GetPaneCount()) return FALSE;
  if (nIndex < 0) nIndex = GetPaneCount();
  pPane->m_pStatusBar = this;
  pPane->m_nID = nID;
  pPane->DropMarkup();
  m_panes.insert(m_panes.begin() + nIndex, std::move(owned));
  RecalcPanes();
  return TRUE;
}

BOOL CXTPStatusBar::RemoveIndicator(UINT nID) {
  const int index = CommandToIndex(nID);
  if (index < 0) return FALSE;
  m_panes.erase(m_panes.begin() + index);
  RecalcPanes();
  return TRUE;
}

void CXTPStatusBar::RemoveAll() {
  m_panes.clear();
  RecalcPanes();
}

CXTPStatusBarPane* CXTPStatusBar::FindPane(UINT nID) const { return GetPane(CommandToIndex(nID)); }

CXTPStatusBarPane* CXTPStatusBar::GetPane(int nIndex) const {
  return nIndex < 0 || nIndex >= GetPaneCount() ? nullptr : m_panes[static_cast<size_t>(nIndex)].get();
}

int CXTPStatusBar::CommandToIndex(UINT nIDFind) const {
  for (int i = 0; i < GetPaneCount(); ++i)
    if (m_panes[static_cast<size_t>(i)]->GetID() == nIDFind) return i;
  return -1;
}

BOOL CXTPStatusBar::SetPaneText(int nIndex, LPCWSTR lpszNewText) {
  CXTPStatusBarPane* pane = GetPane(nIndex);
  if (!pane) return FALSE;
  pane->SetText(lpszNewText);
  return TRUE;
}

CString CXTPStatusBar::GetPaneText(int nIndex) const {
  const CXTPStatusBarPane* pane = GetPane(nIndex);
  return pane ? pane->GetText() : CString();
}

void CXTPStatusBar::SetPaneWidth(int nIndex, int cxWidth) {
  if (CXTPStatusBarPane* pane = GetPane(nIndex)) pane->SetWidth(cxWidth);
}

CXTPStatusBarPane* CXTPStatusBar::HitTest(CPoint point) const {
  for (const auto& pane : m_panes)
    if (pane->IsVisible() && pane->GetRect().PtInRect(point)) return pane.get();
  return nullptr;
}

void CXTPStatusBar::EnableMarkup(BOOL bEnable) {
  m_bMarkup = bEnable ? TRUE : FALSE;
  for (const auto& pane : m_panes) pane->DropMarkup();
  RecalcPanes();
}

void CXTPStatusBar::SetImageManager(CXTPImageManager* pImageManager) {
  m_markup->SetImageManager(pImageManager);
  RecalcPanes();
}

CXTPImageManager* CXTPStatusBar::GetImageManager() const { return m_markup->GetImageManager(); }

void CXTPStatusBar::RecalcPanes() { LayOut(true); }

void CXTPStatusBar::LayOut(bool repaintAll) {
  // Without a window there is nothing to measure with; Create lays them out.
  if (!GetSafeHwnd()) return;
  // An idle pass lays the panes out once, after every handler has run.
  if (m_layoutDeferred) {
    m_layoutPending = true;
    m_layoutRepaintAll = m_layoutRepaintAll || repaintAll;
    return;
  }
  CRect client;
  GetClientRect(&client);
  StatusBarMeasureDC dc(this);
  // Fixed and self-sizing panes first; the stretching ones share the rest.
  std::vector<int> widths(m_panes.size(), 0);
  int used = 0, stretching = 0;
  for (size_t i = 0; i < m_panes.size(); ++i) {
    CXTPStatusBarPane& pane = *m_panes[i];
    if (!pane.IsVisible()) continue;
    if (pane.GetStyle() & SBPS_STRETCH) {
      ++stretching;
      continue;
    }
    widths[i] = pane.GetWidth() > 0 ? pane.GetWidth() : pane.GetAutoWidth(dc.get());
    used += widths[i];
  }
  const int free = std::max(0, client.Width() - used);
  int shared = 0;
  for (size_t i = 0; i < m_panes.size(); ++i) {
    if (!m_panes[i]->IsVisible() || !(m_panes[i]->GetStyle() & SBPS_STRETCH)) continue;
    // The last stretching pane takes what the division leaves.
    widths[i] = ++shared == stretching ? free - free / stretching * (stretching - 1) : free / stretching;
  }
  int x = client.left;
  for (size_t i = 0; i < m_panes.size(); ++i) {
    CXTPStatusBarPane& pane = *m_panes[i];
    const CRect was = pane.m_rcPane;
    pane.m_rcPane = pane.IsVisible() ? CRect(x, client.top, x + widths[i], client.bottom) : CRect(0, 0, 0, 0);
    if (pane.IsVisible()) x += widths[i];
    // A pane that moved shows again where it was and where it is (the
    // divider and background between them come with it).
    if (!repaintAll && was != pane.m_rcPane) {
      if (!was.IsRectEmpty()) InvalidateRect(&was, TRUE);
      if (!pane.m_rcPane.IsRectEmpty()) InvalidateRect(&pane.m_rcPane, TRUE);
    }
  }
  KeepWindowText();
  if (repaintAll) Invalidate();
}

void CXTPStatusBar::OnUpdateCmdUI(CFrameWnd* pTarget, BOOL) {
  StatusBarPaneCmdUI state(this);
  state.m_pOther = this;
  state.m_nIndexMax = static_cast<UINT>(GetPaneCount());
  m_layoutDeferred = true;
  auto layout = plat::MakeScopeExit([this] {
    m_layoutDeferred = false;
    if (std::exchange(m_layoutPending, false)) LayOut(std::exchange(m_layoutRepaintAll, false));
  });
  for (state.m_nIndex = 0; state.m_nIndex < state.m_nIndexMax; ++state.m_nIndex) {
    state.m_nID = m_panes[state.m_nIndex]->GetID();
    // A pane has no command to run: only a handler changes it.
    state.DoUpdate(pTarget, FALSE);
  }
}

int CXTPStatusBar::CalcBarExtent() const { return kStatusBarHeight; }

BOOL CXTPStatusBar::PreTranslateMessage(MSG* pMsg) {
  m_toolTips.FilterToolTipMessage(this, pMsg);
  return CControlBar::PreTranslateMessage(pMsg);
}

INT_PTR CXTPStatusBar::OnToolHitTest(CPoint point, TOOLINFO* pTI) const {
  const CXTPStatusBarPane* pane = HitTest(point);
  if (!pane || pane->GetTooltip().IsEmpty()) return -1;
  const INT_PTR hit = pane->GetIndex();
  CXTPToolTipContext::FillInToolInfo(pTI, m_hWnd, pane->GetRect(), hit, pane->GetTooltip());
  return hit;
}

void CXTPStatusBar::Paint(CDC* pDC, const CRect& area) {
  CRect client;
  GetClientRect(&client);
  // Only the area asked for: the panes outside it show what they showed.
  CRect back;
  if (!back.IntersectRect(&client, &area)) return;
  pDC->FillSolidRect(&back, kStatusBarBackground);
  if (GetBarStyle() & CBRS_BORDER_TOP) pDC->FillSolidRect(back.left, client.top, back.Width(), 1, kStatusBarDivider);
  HGDIOBJ oldFont = ::SelectObject(*pDC, ::GetStockObject(DEFAULT_GUI_FONT));
  const CXTPStatusBarPane* last = nullptr;
  for (const auto& pane : m_panes) {
    if (!pane->IsVisible() || pane->GetRect().IsRectEmpty()) continue;
    const CRect rect = pane->GetRect();
    CRect inside;
    if (inside.IntersectRect(&rect, &back)) {
      // A divider on the left of each pane after the first.
      if (last) pDC->FillSolidRect(pane->GetRect().left, client.top + 3, 1, client.Height() - 6, kStatusBarDivider);
      pane->OnDraw(pDC, pane->GetRect());
      KeepShownText(*pane);
    }
    last = pane.get();
  }
  ::SelectObject(*pDC, oldFont);
}

void CXTPStatusBar::KeepShownText(const CXTPStatusBarPane& pane) {
  if (!plat::ui::WindowMapFile() || !pane.IsEnabled() || pane.GetText().IsEmpty()) return;
  // A repaint of the same text is no new text shown.
  for (auto it = m_shown.rbegin(); it != m_shown.rend(); ++it)
    if (it->id == pane.GetID()) {
      if (it->text == pane.GetText()) return;
      break;
    }
  m_shown.push_back({pane.GetID(), pane.GetText(), pane.GetRect(), ++m_shownCount});
  if (m_shown.size() > kStatusBarShownKept) m_shown.pop_front();
}

void CXTPStatusBar::KeepWindowText() {
  // The window's own text follows the message pane's, so GetWindowText
  // reads what the message pane shows.
  const CString text = GetPaneText(0);
  if (GetSafeHwnd()) CControlBar::WindowProc(WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.GetString()));
}

LRESULT CXTPStatusBar::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_PAINT: {
      CPaintDC dc(this);
      // A WM_PAINT sent without an update region draws the whole bar.
      CRect area(dc.m_ps.rcPaint);
      if (area.IsRectEmpty()) GetClientRect(&area);
      Paint(&dc, area);
      return 0;
    }
    case WM_ERASEBKGND:
      return TRUE;
    case WM_SIZE: {
      const LRESULT result = CControlBar::WindowProc(message, wParam, lParam);
      RecalcPanes();
      return result;
    }
    // The window's text is the message pane's.
    case WM_SETTEXT:
      return SetPaneText(0, reinterpret_cast<LPCWSTR>(lParam));
    case WM_LBUTTONDOWN: {
      const CPoint point(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
      if (CXTPStatusBarPane* pane = HitTest(point)) pane->OnLButtonDown(point);
      return 0;
    }
    default:
      break;
  }
  return CControlBar::WindowProc(message, wParam, lParam);
}
