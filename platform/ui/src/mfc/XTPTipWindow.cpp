// CXTPTipWindow (ui/XTPToolTip.h): the toolkit's help tip of a dialog's
// controls, laid out in lines between its margins and painted through the
// drawing layer. The tool-tip context is in XTPToolTipContext.cpp.
#include <algorithm>

#include "controls/TipWindows.h"
#include "ui/Mouse.h"
#include "ui/XTPToolTip.h"

namespace {

constexpr UINT_PTR kTipWindowShowTimer = 1;
constexpr UINT_PTR kTipWindowHideTimer = 2;
constexpr UINT_PTR kTipWindowPointerTimer = 3;
constexpr UINT kTipWindowPointerCheck = 100;
// The drop shadow's strip along the right and bottom edges, and its grey.
constexpr int kTipWindowShadow = 4;
constexpr COLORREF kTipWindowShadowColor = RGB(128, 128, 128);
constexpr UINT kTipWindowLineFormat = DT_SINGLELINE | DT_NOPREFIX | DT_LEFT | DT_TOP;

int TipWindowBorder(DWORD style) { return (style & TWS_XT_THICKBORDER) ? 2 : 1; }
int TipWindowShadow(DWORD style) { return (style & (TWS_XT_DROPSHADOW | TWS_XT_ALPHASHADOW)) ? kTipWindowShadow : 0; }

// "\r\n" and "\n" end a line.
std::vector<CString> TipWindowSplit(const CString& text) {
  std::vector<CString> lines;
  std::u16string line;
  for (int i = 0; i < text.GetLength(); ++i) {
    const WCHAR c = text[i];
    if (c == u'\r' && i + 1 < text.GetLength() && text[i + 1] == u'\n') continue;
    if (c == u'\n') {
      lines.emplace_back(line.c_str());
      line.clear();
    } else {
      line.push_back(c);
    }
  }
  if (!line.empty() || lines.empty()) lines.emplace_back(line.c_str());
  return lines;
}

SIZE TipWindowLineSize(HFONT font, const CString& line) {
  // An empty line keeps the height of a line.
  const std::u16string text = line.IsEmpty() ? std::u16string(u" ") : std::u16string(line.GetString());
  SIZE size = plat::ui::controls::TipTextExtent(font, text, kTipWindowLineFormat, -1);
  if (line.IsEmpty()) size.cx = 0;
  return size;
}

}  // namespace

CXTPTipWindow::CXTPTipWindow() : m_back(GetSysColor(COLOR_INFOBK)), m_textColor(GetSysColor(COLOR_INFOTEXT)) {
  LOGFONTW lf{};
  ::GetObjectW(GetStockObject(DEFAULT_GUI_FONT), sizeof lf, &lf);
  lf.lfWeight = FW_BOLD;
  m_titleFont.CreateFontIndirect(&lf);
}

CXTPTipWindow::~CXTPTipWindow() = default;

BOOL CXTPTipWindow::Create(CWnd* pParentWnd) {
  return CreateEx(WS_EX_TOPMOST | WS_EX_TOOLWINDOW | WS_EX_TRANSPARENT | WS_EX_NOACTIVATE, nullptr, u"", WS_POPUP,
                  CRect(0, 0, 0, 0), pParentWnd, 0);
}

void CXTPTipWindow::SetMargins(CSize size) { m_margins = size; }
void CXTPTipWindow::SetLineSpace(int nLineSpace) { m_lineSpace = std::max(nLineSpace, 0); }

void CXTPTipWindow::SetTipColors(COLORREF crBack, COLORREF crText, BOOL bRedraw) {
  m_back = crBack;
  m_textColor = crText;
  if (bRedraw && m_hWnd) ::InvalidateRect(m_hWnd, nullptr, TRUE);
}

void CXTPTipWindow::SetTipText(LPCWSTR lpszTitle, LPCWSTR lpszText, BOOL bRedraw) {
  m_title = lpszTitle ? lpszTitle : u"";
  m_text = lpszText ? lpszText : u"";
  if (bRedraw && m_hWnd) ::InvalidateRect(m_hWnd, nullptr, TRUE);
}

HFONT CXTPTipWindow::TitleFont() const {
  return m_titleFont.GetSafeHandle() ? static_cast<HFONT>(m_titleFont) : static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
}

std::vector<CString> CXTPTipWindow::Lines(BOOL bShowTitle) const {
  std::vector<CString> lines;
  if (bShowTitle && !m_title.IsEmpty()) lines.push_back(m_title);
  if (!m_text.IsEmpty())
    for (const CString& line : TipWindowSplit(m_text)) lines.push_back(line);
  return lines;
}

CSize CXTPTipWindow::GetTipSize(DWORD dwTipStyle, BOOL bShowTitle) const {
  const std::vector<CString> lines = Lines(bShowTitle);
  const bool titled = bShowTitle && !m_title.IsEmpty();
  const HFONT font = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
  LONG width = 0, height = 0;
  for (size_t i = 0; i < lines.size(); ++i) {
    const SIZE line = TipWindowLineSize(titled && i == 0 ? TitleFont() : font, lines[i]);
    width = std::max(width, line.cx);
    height += line.cy + (i ? m_lineSpace : 0);
  }
  const int edge = TipWindowBorder(dwTipStyle), shadow = TipWindowShadow(dwTipStyle);
  return CSize(width + 2 * (m_margins.cx + edge) + shadow, height + 2 * (m_margins.cy + edge) + shadow);
}

BOOL CXTPTipWindow::ShowTipWindow(const CRect& rect, const CPoint& point, DWORD dwTipStyle, UINT nDelay, UINT nElapse,
                                  BOOL bCenterHorz, BOOL bShowTitle) {
  if (!m_hWnd) return FALSE;
  HideTipWindow();
  HWND parent = ::GetWindow(m_hWnd, GW_OWNER);
  m_screenRect = rect;
  m_screenPoint = point;
  if (parent) {
    ::ClientToScreen(parent, reinterpret_cast<POINT*>(&m_screenRect.left));
    ::ClientToScreen(parent, reinterpret_cast<POINT*>(&m_screenRect.right));
    ::ClientToScreen(parent, &m_screenPoint);
  }
  m_style = dwTipStyle;
  m_elapse = nElapse;
  m_centerHorz = bCenterHorz;
  m_showTitle = bShowTitle;
  ::GetCursorPos(&m_pointerAtShow);
  ::SetTimer(m_hWnd, kTipWindowPointerTimer, kTipWindowPointerCheck, nullptr);
  if (nDelay == 0)
    ShowNow();
  else
    ::SetTimer(m_hWnd, kTipWindowShowTimer, nDelay, nullptr);
  return TRUE;
}

void CXTPTipWindow::ShowNow() {
  ::KillTimer(m_hWnd, kTipWindowShowTimer);
  const CSize size = GetTipSize(m_style, m_showTitle);
  POINT at{m_screenPoint.x, m_screenPoint.y + plat::ui::controls::kTipBelowPointer};
  if (m_centerHorz) at.x = (m_screenRect.left + m_screenRect.right) / 2 - size.cx / 2;
  plat::ui::controls::TipShowAt(m_hWnd, plat::ui::controls::TipRectOnMonitor(at, SIZE{size.cx, size.cy}));
  if (m_elapse) ::SetTimer(m_hWnd, kTipWindowHideTimer, m_elapse, nullptr);
}

void CXTPTipWindow::HideTipWindow() {
  if (!m_hWnd) return;
  ::KillTimer(m_hWnd, kTipWindowShowTimer);
  ::KillTimer(m_hWnd, kTipWindowHideTimer);
  ::KillTimer(m_hWnd, kTipWindowPointerTimer);
  if (::IsWindowVisible(m_hWnd)) ::ShowWindow(m_hWnd, SW_HIDE);
}

// The pointer left the rectangle the tip is for (a pointer that has not
// moved since the tip was asked for keeps it).
void CXTPTipWindow::CheckPointer() {
  if (plat::ui::controls::TipPointerLeftEveryWindow()) return HideTipWindow();
  POINT pointer{};
  ::GetCursorPos(&pointer);
  if (pointer.x == m_pointerAtShow.x && pointer.y == m_pointerAtShow.y) return;
  if (!m_screenRect.PtInRect(CPoint(pointer.x, pointer.y))) HideTipWindow();
}

void CXTPTipWindow::Paint() {
  CPaintDC dc(this);
  CRect client;
  GetClientRect(&client);
  const int shadow = TipWindowShadow(m_style), edge = TipWindowBorder(m_style);
  if (shadow) dc.FillSolidRect(&client, kTipWindowShadowColor);
  const CRect body(0, 0, client.right - shadow, client.bottom - shadow);
  dc.FillSolidRect(&body, m_textColor);
  CRect inside = body;
  inside.DeflateRect(edge, edge);
  dc.FillSolidRect(&inside, m_back);
  const std::vector<CString> lines = Lines(m_showTitle);
  const bool titled = m_showTitle && !m_title.IsEmpty();
  const HFONT font = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
  dc.SetTextColor(m_textColor);
  ::SetBkMode(dc.GetSafeHdc(), TRANSPARENT);
  int y = inside.top + m_margins.cy;
  for (size_t i = 0; i < lines.size(); ++i) {
    const HFONT lineFont = titled && i == 0 ? TitleFont() : font;
    const SIZE size = TipWindowLineSize(lineFont, lines[i]);
    HGDIOBJ old = ::SelectObject(dc.GetSafeHdc(), lineFont);
    RECT r{inside.left + m_margins.cx, y, inside.right, y + size.cy};
    DrawTextW(dc.GetSafeHdc(), lines[i].GetString(), lines[i].GetLength(), &r, kTipWindowLineFormat);
    ::SelectObject(dc.GetSafeHdc(), old);
    y += size.cy + m_lineSpace;
  }
}

LRESULT CXTPTipWindow::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_PAINT: Paint(); return 0;
    case WM_ERASEBKGND: return 1;
    case WM_MOUSEACTIVATE: return MA_NOACTIVATE;
    case WM_TIMER:
      if (wParam == kTipWindowShowTimer) ShowNow();
      else if (wParam == kTipWindowHideTimer) HideTipWindow();
      else if (wParam == kTipWindowPointerTimer) CheckPointer();
      return 0;
    default: return CWnd::WindowProc(message, wParam, lParam);
  }
}
