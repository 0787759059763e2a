// The category builder's layout and painting (the rest of the class is in
// GroupBuilderWnd.cpp and GroupBuilderWndInput.cpp; see GroupBuilderWnd.h).
#include <algorithm>

#include "gdi/WinGdi.h"
#include "gui/RKPaintManager.h"
#include "gui/VXGUIOffScreenDC.h"
#include "src/app/grouppanel/GroupBuilderWnd.h"
#include "src/app/resmanager/RKResManager.h"
#include "ui/WinUser.h"

namespace {

using GroupBuilderPM = CRKPaintManager;
constexpr UINT kGroupBuilderLine = DT_NOPREFIX | DT_SINGLELINE | DT_CENTER | DT_VCENTER;
constexpr UINT kGroupBuilderWrap = DT_NOPREFIX | DT_WORDBREAK;

// Only the width of the measured text is returned. The wrapped name heights in RecalcLayout come
// from GetTextWidth directly.
int GroupBuilderTextWidth(const char16_t* text, GroupBuilderPM::EFontType kind, UINT format) {
  return GroupBuilderPM::Instance().GetTextWidth(text, kind, format).cx;
}

// The rect is taken by value because DrawTextW gets a pointer to it and may write to it, so the
// caller's rectangle stays as it was. Text colour and background mode stay changed in the dc, but
// the font does not.
void GroupBuilderDrawText(CDC& dc, const CString& text, CRect rect, UINT format, COLORREF color,
                          GroupBuilderPM::EFontType kind) {
  CFont* font = GroupBuilderPM::Instance().GetFont(kind);
  // Without a font from the paint manager the text is drawn in whatever font the dc already holds,
  // and nothing is restored afterwards.
  CFont* previous = font ? dc.SelectObject(font) : nullptr;
  dc.SetTextColor(color);
  ::SetBkMode(dc.m_hDC, TRANSPARENT);
  ::DrawTextW(dc.m_hDC, text.GetString(), text.GetLength(), &rect, format);
  if (font) dc.SelectObject(previous);
}

}  // namespace

// Fills the widths that RecalcLayout and PlaceRow read, so it has to run before either of them
// uses m_buttonWidths or m_toolCell. The kind itself is the index into m_buttonWidths.
void CGroupBuilderWnd::MeasureButtons(CDC& dc) {
  (void)dc;
  m_nMinButtonWidth = GroupBuilderTextWidth(u"X", GroupBuilderPM::FontNormal, kGroupBuilderLine) + 6;
  for (int kind = eKindOr; kind <= eKindClose; ++kind) {
    const char16_t* caption = kind == eKindOr ? u"OR" : kind == eKindAnd ? u"AND" : kind == eKindNot ? u"NOT"
                              : kind == eKindOpen ? u"(" : u")";
    // No button gets narrower than one for "X". With "X" 8 wide the minimum is 14, so a "(" 4 wide
    // gets 14 instead of 10, while an "OR" 18 wide gets 24.
    m_buttonWidths[static_cast<size_t>(kind)] =
        std::max(GroupBuilderTextWidth(caption, GroupBuilderPM::FontNormal, kGroupBuilderLine) + 6, m_nMinButtonWidth);
  }
  const CSize symbol = GroupBuilderPM::Instance().GetTextWidth(u"r", GroupBuilderPM::FontSymbols,
                                                               DT_NOPREFIX | DT_SINGLELINE);
  m_toolCell = CSize(symbol.cx + 2, symbol.cy + 2);
}

// Works from the outside in: control bars, button widths, row height, formula display, list area,
// scroll range and then the rows. Each step uses results of the ones before it, so the order
// matters. A minimized, empty or not yet created window keeps its old layout.
void CGroupBuilderWnd::RecalcLayout() {
  if (!m_hWnd || IsIconic()) return;
  CRect client;
  GetClientRect(&client);
  if (client.IsRectEmpty()) return;
  RepositionBars(0, 0xFFFF, 0);
  CRect content;
  // The first call moves the bars. This one, with reposQuery, moves nothing and only reports the
  // area they leave free.
  RepositionBars(0, 0xFFFF, 0, reposQuery, &content);
  CClientDC dc(this);
  MeasureButtons(dc);
  int buttons = 0;
  for (int width : m_buttonWidths) buttons += width;
  // At least 1, so that a window narrower than its buttons still gives the wrapping below a
  // positive width.
  const int nameWidth = std::max(content.Width() - buttons - 10, 1);
  GroupBuilderPM& pm = GroupBuilderPM::Instance();
  const TEXTMETRICW* normal = pm.GetFontMetrics(GroupBuilderPM::FontNormal);
  const TEXTMETRICW* bold = pm.GetFontMetrics(GroupBuilderPM::FontBold);
  int height = normal ? normal->tmHeight : 14;
  // All rows share one height, set by the tallest wrapped name. With a 14 pixel font, a single
  // name that wraps to two lines (28) makes every row 36 high.
  for (const auto& row : m_rows) {
    CRect wrap(0, 0, nameWidth, 0);
    height = std::max(height, pm.GetTextWidth(row->Name.GetString(), GroupBuilderPM::FontNormal, kGroupBuilderWrap,
                                              nullptr, &wrap).cy);
  }
  m_nRowHeight = height + 8;
  const int twoLines = 2 * (bold ? bold->tmHeight : 14) + (normal ? normal->tmExternalLeading : 0) + 8;
  // A quarter of the content height, but never less than two bold lines. With a 16 pixel bold font
  // and no leading the floor is 40, so content 120 high gives 40 and content 400 high gives 100.
  m_nDisplayHeight = std::max(content.Height() / 4, twoLines);
  if (m_display.GetSafeHwnd())
    m_display.MoveWindow(content.left, content.bottom - m_nDisplayHeight, content.Width(), m_nDisplayHeight, TRUE);
  m_rcList = content;
  // When the window is too low for both parts the list collapses to height 0 rather than a
  // negative one, which the cast to UINT for nPage would turn into a huge page.
  m_rcList.bottom = std::max(content.top, content.bottom - m_nDisplayHeight - m_nGap);
  SCROLLINFO info{};
  info.cbSize = sizeof(info);
  // SIF_DISABLENOSCROLL greys the bar instead of hiding it when all rows fit, so the client width
  // does not change with the number of rows.
  info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_DISABLENOSCROLL;
  info.nMin = 0;
  info.nMax = m_rows.empty() ? 0 : static_cast<int>(m_rows.size()) * (m_nRowHeight + 2) + 2 - 1;
  info.nPage = static_cast<UINT>(m_rcList.Height());
  m_nScrollPos = std::clamp(m_nScrollPos, 0, info.nMax);
  info.nPos = m_nScrollPos;
  ::SetScrollInfo(m_hWnd, SB_VERT, &info, TRUE);
  PlaceRows();
}

// The last pixel of the list's content, counted from 0: 2 pixels above the first row, then each
// row with the 2 below it. Five rows of 22 give 5 * 24 + 2 - 1 = 121. RecalcLayout has the same
// formula for info.nMax, and the two must change together.
int CGroupBuilderWnd::ScrollMax() const {
  return m_rows.empty() ? 0 : static_cast<int>(m_rows.size()) * (m_nRowHeight + 2) + 2 - 1;
}

void CGroupBuilderWnd::ScrollTo(int position) {
  // The inner max keeps the upper bound at 0 when the rows fit, since std::clamp needs a lower
  // bound that is not above the upper one. Two rows of 22 in a list 200 high give 49 - 200 = -151,
  // hence 0.
  m_nScrollPos = std::clamp(position, 0, std::max(ScrollMax() - m_rcList.Height(), 0));
  ::SetScrollPos(m_hWnd, SB_VERT, m_nScrollPos, TRUE);
  PlaceRows();
  Invalidate();
}

// Turns the scroll position into rectangles in client coordinates. Rows scrolled out of view get
// one as well, above or below m_rcList.
void CGroupBuilderWnd::PlaceRows() {
  CRect rect(m_rcList.left + 1, m_rcList.top + 2 - m_nScrollPos, m_rcList.right - 1, 0);
  rect.bottom = rect.top + m_nRowHeight;
  for (size_t i = 0; i < m_rows.size(); ++i) {
    PlaceRow(*m_rows[i], rect, i == 0, i + 1 == m_rows.size());
    rect.OffsetRect(0, m_nRowHeight + 2);
  }
}

// Places every entry, hidden ones too, and expresses hiding through Visible alone. PaintRow and
// PaintTools rely on this when they take positions from entries that may not be showing.
void CGroupBuilderWnd::PlaceRow(SGroup& row, const CRect& rect, bool first, bool last) {
  row.Rect = rect;
  const bool shown = CRect().IntersectRect(&rect, &m_rcList) != FALSE;
  int x = rect.left + 2;
  for (int kind = eKindOr; kind <= eKindClose; ++kind) {
    SEntry& entry = row.Entry(kind);
    const int width = m_buttonWidths[static_cast<size_t>(kind)];
    entry.Rect = CRect(x, rect.top + 2, x + width, rect.top + 2 + m_nRowHeight - 3);
    // The first row joins nothing before it: only its "(" shows.
    entry.Visible = shown && (!first || kind == eKindOpen);
    x += width + 2;
  }
  // Three cells with 2 pixel gaps, ending 2 pixels from the row's right edge. With cells 14 wide
  // and the edge at 300 they start at 252, 268 and 284, and the last ends at 298.
  int toolX = rect.right - (3 * m_toolCell.cx + 6);
  const int toolY = rect.top + (rect.Height() - m_toolCell.cy) / 2;
  for (int kind = eKindUp; kind <= eKindRemove; ++kind) {
    SEntry& entry = row.Entry(kind);
    entry.Rect = CRect(toolX, toolY, toolX + m_toolCell.cx, toolY + m_toolCell.cy);
    // Tools show on the hovered row only. The first row has no "up" and the last no "down", so a
    // lone row has neither.
    entry.Visible = shown && row.Hovered && !(kind == eKindUp && first) && !(kind == eKindDown && last);
    toolX += m_toolCell.cx + 2;
  }
}

// Everything is drawn into an off-screen buffer and copied once at the end, so the half-drawn
// steps never reach the screen.
void CGroupBuilderWnd::OnPaint() {
  CPaintDC paint(this);
  CRect client;
  GetClientRect(&client);
  VXGUIOffScreenDC buffer(&paint, client);
  CDC& dc = buffer;
  dc.FillSolidRect(&client, m_crBack);
  // Visible depends on the row's Hovered flag, so placing the rows again here lets a plain repaint
  // pick up a hover change.
  PlaceRows();
  if (m_rows.empty()) {
    CRect hint(m_rcList.left + 8, m_rcList.top + 8, m_rcList.right - 8, m_rcList.top + 32 - 8);
    const CString text = CRKResManager::Instance() ? CRKResManager::Instance()->GetString(kHint) : CString();
    GroupBuilderDrawText(dc, text, hint, DT_CENTER | DT_WORDBREAK | DT_NOPREFIX, m_crText, GroupBuilderPM::FontNormal);
  }
  for (size_t i = 0; i < m_rows.size(); ++i) {
    const SGroup& row = *m_rows[i];
    if (CRect().IntersectRect(&row.Rect, &m_rcList)) PaintRow(dc, row, i == 0, i + 1 == m_rows.size());
  }
  // Painted after the rows, because a row cut off by the list's lower edge is drawn in full and
  // would otherwise show in the gap.
  CRect gap(m_rcList.left, m_rcList.bottom, m_rcList.right, m_rcList.bottom + m_nGap);
  dc.FillSolidRect(&gap, m_crBack);
  dc.Draw3dRect(&gap, m_cr3DLight, m_cr3DDark);
  buffer.BitBlt(&paint, 0, 0, client.Width(), client.Height(), 0, 0);
}

void CGroupBuilderWnd::PaintRow(CDC& dc, const SGroup& row, bool first, bool last) {
  (void)first, (void)last;
  dc.FillSolidRect(&row.Rect, row.Hovered ? GroupBuilderPM::LightenColor(m_crBack, 8) : m_crBack);
  dc.Draw3dRect(&row.Rect, m_cr3DLight, m_cr3DDark);
  for (int kind = eKindOr; kind <= eKindClose; ++kind)
    if (row.Entry(kind).Visible) PaintButton(dc, row.Entry(kind), row.Hovered);
  // Starts behind the ")" button even when that button is hidden, so the names of all rows line
  // up, the first one included.
  CRect name(row.Entry(eKindClose).Rect.right + 2, row.Rect.top, row.Rect.right - 2, row.Rect.bottom);
  GroupBuilderDrawText(dc, row.Name, name, DT_NOPREFIX | DT_WORDBREAK | DT_VCENTER, m_crText,
                       GroupBuilderPM::FontNormal);
  // The tools come after the name because their band has to cover the end of a long one. The
  // insertion mark comes last and lies over both.
  if (row.Hovered) PaintTools(dc, row);
  if (row.InsertMark != 0) PaintMark(dc, row);
}

// Hovered wins over Active, and tools have no active look. An active button swaps the light and
// dark border colours of the row frame, which makes it look pressed in.
void CGroupBuilderWnd::PaintButton(CDC& dc, const SEntry& entry, bool rowHovered) {
  using PM = GroupBuilderPM;
  // Depends on the order of the kinds: all tools must come from eKindUp on, and all formula
  // buttons before it.
  const bool tool = entry.Kind >= eKindUp;
  COLORREF fill = PM::LightenColor(m_crBack, rowHovered ? 32 : 8);
  COLORREF caption = PM::BlendColors(m_crBack, m_crText, rowHovered ? 0.25 : 0.75);
  if (entry.Hovered) {
    fill = PM::LightenColor(m_crBack, 50);
    caption = PM::LightenColor(m_crText, 32);
  } else if (entry.Active && !tool) {
    fill = PM::LightenColor(m_crBack, 32);
    caption = m_crActiveText;
  }
  dc.FillSolidRect(&entry.Rect, fill);
  if (entry.Hovered)
    dc.Draw3dRect(&entry.Rect, PM::BlendColors(m_crBack, m_crHighlight, 0.3), PM::BlendColors(m_crBack, m_crHighlight, 0.3));
  else if (entry.Active && !tool)
    dc.Draw3dRect(&entry.Rect, m_cr3DDark, m_cr3DLight);
  const PM::EFontType font = !tool ? PM::FontNormal : entry.Hovered ? PM::FontSymbolsBold : PM::FontSymbols;
  GroupBuilderDrawText(dc, entry.Caption, entry.Rect, kGroupBuilderLine, caption, font);
}

void CGroupBuilderWnd::PaintTools(CDC& dc, const SGroup& row) {
  const SEntry& up = row.Entry(eKindUp);
  // The band begins at the "up" cell even on the first row, where that tool is hidden, so it has
  // the same width on every row.
  CRect band(up.Rect.left - 2, row.Rect.top + 1, row.Rect.right - 1, row.Rect.bottom - 1);
  dc.FillSolidRect(&band, GroupBuilderPM::LightenColor(m_crBack, 8));
  for (int kind = eKindUp; kind <= eKindRemove; ++kind)
    if (row.Entry(kind).Visible) PaintButton(dc, row.Entry(kind), true);
}

// The sign of InsertMark picks the edge: a negative one gives a yellow strip 3 pixels high at the
// row's top, a positive one a cyan strip at its bottom. PaintRow does not call this for 0.
void CGroupBuilderWnd::PaintMark(CDC& dc, const SGroup& row) {
  const COLORREF base = row.InsertMark < 0 ? RGB(255, 255, 0) : RGB(0, 255, 255);
  CRect band = row.Rect;
  if (row.InsertMark < 0)
    band.bottom = band.top + 3;
  else
    band.top = band.bottom - 3;
  dc.FillSolidRect(&band, GroupBuilderPM::BlendColors(m_crBack, base, 0.5));
  dc.Draw3dRect(&band, GroupBuilderPM::LightenColor(base, 25), GroupBuilderPM::DarkenColor(base, 25));
}
