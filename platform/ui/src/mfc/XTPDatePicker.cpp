// The toolkit's calendar control (ui/XTPDatePicker.h): its months laid out
// from the window's size and the interface font, painted through the
// drawing layer in the paint manager's colours, and the user's picks with
// the mouse, and its run as a modal pop-up. The days collection and the
// paint manager are in XTPDatePickerDays.cpp.
// Error rule: nothing fails; a day that does not show answers FALSE.
#include <algorithm>
#include <mutex>
#include <string>

#include "ui/Keyboard.h"
#include "ui/Mouse.h"
#include "ui/XTPDatePicker.h"
#include "win32/Nls.h"

namespace {

// Shows one or more months, lets the user pick days by mouse and can run as a modal pop-up. Days
// are plain day numbers and months are year * 12 + month - 1, so stepping and comparing are
// integer arithmetic. MakeLayout measures the font and window, and painting and hit tests both
// take their rectangles from that layout. A press opens a Drag, moves rebuild the selection
// through DragTo, and the release notifies the parent. GoModal runs its own message loop until
// EndModal clears the running flag.
constexpr int kDatePickerMargin = 4;
// Six rows hold any month: 31 days starting in the last column need 6 + 31 = 37 cells, more than
// five rows' 35.
constexpr int kDatePickerWeekRows = 6;

// Called at load and again from the constructor, so a control built during static initialization
// finds the class whichever runs first; call_once makes the second call do nothing.
void DatePickerRegisterClass() {
  static std::once_flag once;
  std::call_once(once, [] {
    WNDCLASSW wc{};
    wc.lpfnWndProc = DefWindowProcW;
    wc.lpszClassName = XTPDATEPICKERCTRL_CLASSNAME;
    RegisterClassW(&wc);
  });
}

// The class exists once the library is loaded, so that dialog templates
// can name it before any control object is made.
const bool kDatePickerRegistered = (DatePickerRegisterClass(), true);

// The first day of a month (month as year * 12 + month - 1) as a day number.
LONG DatePickerMonthStart(int month) {
  // Month 24294 is 2024 * 12 + 6, so it gives 1 July 2024. Adding 1 to a December rolls into
  // January of the next year without a special case.
  return CXTPDatePickerDaysCollection::DayOf(COleDateTime(month / 12, month % 12 + 1, 1, 0, 0, 0));
}

int DatePickerMonthOf(LONG day) {
  const COleDateTime d = CXTPDatePickerDaysCollection::DateOf(day);
  return d.GetYear() * 12 + d.GetMonth() - 1;
}

// Whether a month's block shows a day of its grid: its own days, and with
// the neighbours' days on, those before the first block's month and after
// the last block's.
bool DatePickerShows(int month, int index, int shown, bool nonMonthDays, LONG day) {
  if (DatePickerMonthOf(day) == month) return true;
  // Neighbours' days show only at the outer ends. With June and July side by side, 1 July is left
  // blank in June's grid because July's block shows it, so no day appears twice.
  const bool before = index == 0 && day < DatePickerMonthStart(month);
  const bool after = index == shown - 1 && day >= DatePickerMonthStart(month + 1);
  return nonMonthDays && (before || after);
}

// 0 for Monday to 6 for Sunday, as the locale counts its first day.
int DatePickerWeekday(LONG day) { return (CXTPDatePickerDaysCollection::DateOf(day).GetDayOfWeek() + 5) % 7; }

int DatePickerFirstWeekday() {
  char16_t text[4] = {};
  // A failed call or a character outside 0 to 6 falls back to Monday, so the result can index a
  // week.
  if (GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_IFIRSTDAYOFWEEK, text, 4) > 0 && text[0] >= u'0' && text[0] <= u'6')
    return text[0] - u'0';
  return 0;
}

// The ISO week of a day: the week of its Thursday, counted in that
// Thursday's year.
int DatePickerIsoWeek(LONG day) {
  // Friday 1 January 2021 has weekday 4, so its Thursday is 31 December 2020. That lies 365 days
  // after 1 January 2020, and 365 / 7 + 1 gives week 53.
  const LONG thursday = day - DatePickerWeekday(day) + 3;
  const int year = CXTPDatePickerDaysCollection::DateOf(thursday).GetYear();
  return (thursday - DatePickerMonthStart(year * 12)) / 7 + 1;
}

std::u16string DatePickerNumber(int n) {
  std::u16string digits;
  for (const char c : std::to_string(n)) digits.push_back(static_cast<char16_t>(c));
  return digits;
}

// Sets the text colour but not the background mode: Paint has made that transparent, and otherwise
// the text would cover the cell's fill with a box of its own.
void DatePickerText(CDC& dc, const std::u16string& text, RECT rect, COLORREF colour) {
  ::SetTextColor(dc, colour);
  ::DrawTextW(dc, text.c_str(), -1, &rect, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
}

// The right and bottom edges are exclusive, so the lines at right - 1 and bottom - 1 keep the
// frame inside the rectangle.
void DatePickerFrame(CDC& dc, const RECT& r, COLORREF colour) {
  dc.FillSolidRect(r.left, r.top, r.right - r.left, 1, colour);
  dc.FillSolidRect(r.left, r.bottom - 1, r.right - r.left, 1, colour);
  dc.FillSolidRect(r.left, r.top, 1, r.bottom - r.top, colour);
  dc.FillSolidRect(r.right - 1, r.top, 1, r.bottom - r.top, colour);
}

// A caption's arrow: a filled triangle pointing back (-1) or on (1).
void DatePickerArrow(CDC& dc, const RECT& r, int direction, COLORREF colour) {
  const int cy = (r.top + r.bottom) / 2, half = std::max((r.bottom - r.top) / 4, 2);
  // The tip sits 2 pixels inside the caption's edge and the base lies towards its middle. For a
  // back arrow with left 5 and height 24, half is 6, the tip is at 7 and the base at 13.
  const int tip = direction < 0 ? r.left + 2 : r.right - 2, base = direction < 0 ? tip + half : tip - half;
  const POINT points[3] = {{tip, cy}, {base, cy - half}, {base, cy + half}};
  CRgn triangle;
  CBrush brush;
  if (triangle.CreatePolygonRgn(points, 3, WINDING) && brush.CreateSolidBrush(colour)) dc.FillRgn(&triangle, &brush);
}

}  // namespace

// The sizes of one month's block and how many blocks the window holds.
struct CXTPDatePickerControl::Layout {
  int cellW = 20, cellH = 16, headerH = 20, weekW = 0, blockW = 0, blockH = 0, border = 1;
  // The row of the Today and None buttons (0 without them).
  int buttonsH = 0;
  int cols = 1, rows = 1;
  int firstWeekday = 0;

  // Blocks fill row by row: with 3 columns, index 4 is the second block of the second row.
  RECT Block(int index) const {
    const int x = border + (index % cols) * blockW, y = border + (index / cols) * blockH;
    return RECT{x, y, x + blockW, y + blockH};
  }
  RECT Header(int index) const {
    const RECT b = Block(index);
    return RECT{b.left + kDatePickerMargin, b.top + kDatePickerMargin, b.right - kDatePickerMargin,
                b.top + kDatePickerMargin + headerH};
  }
  // The cell of a month's grid (row 0 to 5, column 0 to 6).
  RECT Cell(int index, int row, int col) const {
    const RECT h = Header(index);
    // Between the caption and row 0 lie the weekday names, one cell high, and a one-pixel line.
    // PaintWeekdays counts on exactly this gap.
    const int left = h.left + weekW + col * cellW, top = h.bottom + cellH + 1 + row * cellH;
    return RECT{left, top, left + cellW, top + cellH};
  }
  // The day in a month's first cell.
  LONG GridStart(int month) const {
    const LONG first = DatePickerMonthStart(month);
    // Steps back to the locale's first weekday; the + 7 keeps the remainder from going negative. A
    // month starting on Wednesday (2) in a week starting on Sunday (6) gives (2 - 6 + 7) % 7 = 3
    // days back.
    return first - (DatePickerWeekday(first) - firstWeekday + 7) % 7;
  }
};

// Exists only while GoModal runs, so a non-null m_modal also tells the handlers that the control
// is a pop-up.
struct CXTPDatePickerControl::Modal {
  bool running = true;
  bool confirmed = false;
};

// Lives from the press on a day to the button's release. The base stays empty for a plain drag,
// which therefore replaces the old selection.
struct CXTPDatePickerControl::Drag {
  CXTPDatePickerDaysCollection before;  // the selection when the button went down
  CXTPDatePickerDaysCollection base;    // what the run is added to or taken from
  bool removing = false;
};

BEGIN_MESSAGE_MAP(CXTPDatePickerControl, CWnd)
  ON_WM_PAINT()
  ON_WM_SIZE()
  ON_WM_ERASEBKGND()
  ON_WM_LBUTTONDOWN()
  ON_WM_MOUSEMOVE()
  ON_WM_LBUTTONUP()
  ON_WM_KEYDOWN()
  ON_WM_CAPTURECHANGED()
END_MESSAGE_MAP()

CXTPDatePickerControl::CXTPDatePickerControl()
    : m_paint(std::make_unique<CXTPDatePickerPaintManager>()),
      m_selected(std::make_unique<CXTPDatePickerDaysCollection>()),
      m_layout(std::make_unique<Layout>()) {
  DatePickerRegisterClass();
  m_firstMonth = DatePickerMonthOf(CXTPDatePickerDaysCollection::DayOf(COleDateTime::GetCurrentTime()));
}

// Defined here because the unique_ptr members need the full Layout, Modal and Drag types to delete
// them.
CXTPDatePickerControl::~CXTPDatePickerControl() = default;

BOOL CXTPDatePickerControl::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
  // The framework's own class: the object hears its window from its
  // creation on (a template's control of the toolkit's class is attached
  // afterwards).
  if (!CWnd::Create(nullptr, nullptr, dwStyle, rect, pParentWnd, nID)) return FALSE;
  AdjustLayout();
  return TRUE;
}

// Takes ownership of the manager, which must come from new; null restores the default one.
void CXTPDatePickerControl::SetTheme(CXTPDatePickerPaintManager* pPaintManager) {
  m_paint.reset(pPaintManager ? pPaintManager : new CXTPDatePickerPaintManager());
  m_paint->RefreshMetrics();
  RedrawControl();
}

void CXTPDatePickerControl::SetAutoSize(BOOL bAuto) {
  m_autoSize = bAuto != FALSE;
  AdjustLayout();
}
// Changes which cells are filled but not their places, so a repaint is enough. Week numbers,
// border and buttons change the measures and need AdjustLayout.
void CXTPDatePickerControl::SetShowNonMonthDays(BOOL bShow) {
  m_nonMonthDays = bShow != FALSE;
  RedrawControl();
}
void CXTPDatePickerControl::SetShowWeekNumbers(BOOL bShow) {
  m_weekNumbers = bShow != FALSE;
  AdjustLayout();
}
void CXTPDatePickerControl::SetBorderStyle(XTPDatePickerBorderStyle style) {
  m_border = style;
  AdjustLayout();
}
void CXTPDatePickerControl::AllowNoncontinuousSelection(BOOL bAllow) { m_noncontinuous = bAllow != FALSE; }
// Zero or less means no limit. DragTo applies the limit to the length of one mouse run; Select
// does not check it.
void CXTPDatePickerControl::SetMaxSelCount(int nMax) { m_maxSelection = nMax > 0 ? nMax : XTP_SELECTION_INFINITE; }

void CXTPDatePickerControl::ClearSelection() {
  m_selected->Clear();
  RedrawControl();
}
// Also moves the anchor, so a later Shift press extends from this day. Changes made through these
// calls do not notify the parent; only the user's picks do.
void CXTPDatePickerControl::Select(const COleDateTime& day) {
  m_selected->Add(day);
  m_anchor = CXTPDatePickerDaysCollection::DayOf(day);
  RedrawControl();
}
void CXTPDatePickerControl::Deselect(const COleDateTime& day) {
  m_selected->Remove(day);
  RedrawControl();
}
BOOL CXTPDatePickerControl::IsSelected(const COleDateTime& day) const { return m_selected->IsSelected(day); }

// Reports the outer ends, from the first block's start to the last block's end, so unselected days
// between blocks lie within the range. With nothing selected, it answers FALSE and leaves both
// dates untouched.
BOOL CXTPDatePickerControl::GetSelRange(COleDateTime& refMinRange, COleDateTime& refMaxRange) const {
  const int count = m_selected->GetSelectedBlocksCount();
  if (count == 0) return FALSE;
  refMinRange = CXTPDatePickerDaysCollection::DateOf(m_selected->GetSelectedBlock(0).nDateBegin);
  refMaxRange = CXTPDatePickerDaysCollection::DateOf(m_selected->GetSelectedBlock(count - 1).nDateEnd);
  return TRUE;
}

void CXTPDatePickerControl::EnsureVisible(const COleDateTime& day) {
  if (day.GetStatus() != COleDateTime::valid) return;
  const int month = day.GetYear() * 12 + day.GetMonth() - 1, shown = GetShownMonthsCount();
  if (month < m_firstMonth) m_firstMonth = month;
  else if (month >= m_firstMonth + shown) m_firstMonth = month - shown + 1;
  RedrawControl();
}

COleDateTime CXTPDatePickerControl::GetFirstShownMonth() const {
  return CXTPDatePickerDaysCollection::DateOf(DatePickerMonthStart(m_firstMonth));
}

int CXTPDatePickerControl::GetShownMonthsCount() const {
  const Layout& l = CurrentLayout();
  return l.cols * l.rows;
}

void CXTPDatePickerControl::AdjustLayout() {
  // Without a window there is nothing to redraw, and CurrentLayout will measure when first asked.
  if (!m_hWnd) return;
  MakeLayout();
  RedrawControl();
}

const CXTPDatePickerControl::Layout& CXTPDatePickerControl::CurrentLayout() const {
  // The handle is compared because one object can get a window later or get a new one, as each
  // GoModal does, and the old block counts would not fit it.
  if (!m_layoutMade || m_laidOutFor != m_hWnd) MakeLayout();
  return *m_layout;
}

void CXTPDatePickerControl::MakeLayout() const {
  Layout& l = *m_layout;
  {
    // The interface font's measures need no window: a pop-up is measured
    // before it has one.
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    dc.SelectStockObject(DEFAULT_GUI_FONT);
    TEXTMETRICW tm{};
    dc.GetTextMetrics(&tm);
    RECT digits{0, 0, 0, 0};
    ::DrawTextW(dc, u"88", -1, &digits, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
    // Two digits plus 8 pixels of padding, but at least 16: digits 14 pixels wide give a cell of
    // 22.
    l.cellW = std::max<int>(digits.right + 8, 16);
    l.cellH = std::max<int>(tm.tmHeight + 4, 12);
  }
  l.headerH = l.cellH + 4;
  l.weekW = m_weekNumbers ? l.cellW : 0;
  l.border = m_border == xtpDatePickerBorderNone ? 0 : 1;
  l.blockW = 7 * l.cellW + l.weekW + 2 * kDatePickerMargin;
  // The extra row is for the weekday names and the 1 for the line under them. With cellH 17 and
  // headerH 21 this is 21 + 7 * 17 + 1 + 8 = 149.
  l.blockH = l.headerH + (kDatePickerWeekRows + 1) * l.cellH + 1 + 2 * kDatePickerMargin;
  l.buttonsH = (m_todayButton || m_noneButton) ? l.cellH + 8 : 0;
  l.firstWeekday = DatePickerFirstWeekday();
  CRect client;
  if (m_hWnd) GetClientRect(&client);
  // At least one block stays even when the window is too small, so the counts never reach zero and
  // Block can divide by cols. A client width of 500 with border 1 and blockW 162 gives 498 / 162 =
  // 3 columns.
  l.cols = m_autoSize ? std::max(1, (client.Width() - 2 * l.border) / l.blockW) : 1;
  l.rows = m_autoSize ? std::max(1, (client.Height() - 2 * l.border - l.buttonsH) / l.blockH) : 1;
  m_laidOutFor = m_hWnd;
  m_layoutMade = true;
}

void CXTPDatePickerControl::RedrawControl() {
  if (!m_hWnd) return;
  // No erase is asked for, and UpdateWindow paints at once, so the change shows before the caller
  // goes on.
  Invalidate(FALSE);
  UpdateWindow();
}

BOOL CXTPDatePickerControl::GetDayRect(const COleDateTime& day, LPRECT lpRect) const {
  if (!lpRect || day.GetStatus() != COleDateTime::valid) return FALSE;
  const LONG d = CXTPDatePickerDaysCollection::DayOf(day);
  const int shown = GetShownMonthsCount();
  for (int i = 0; i < shown; ++i) {
    const int month = m_firstMonth + i;
    const LONG start = CurrentLayout().GridStart(month);
    // A grid covers 42 consecutive days, so the offset from its start gives both row (/ 7) and
    // column (% 7).
    if (d < start || d >= start + 7 * kDatePickerWeekRows) continue;
    if (!DatePickerShows(month, i, shown, m_nonMonthDays, d)) continue;
    *lpRect = CurrentLayout().Cell(i, (d - start) / 7, (d - start) % 7);
    return TRUE;
  }
  return FALSE;
}

// Tests each day through GetDayRect, so a cell left blank cannot be hit. The answer 0 means no
// day, and the mouse handlers rely on that.
LONG CXTPDatePickerControl::DayAt(POINT at, bool* inMonth) const {
  const int shown = GetShownMonthsCount();
  for (int i = 0; i < shown; ++i) {
    const LONG start = CurrentLayout().GridStart(m_firstMonth + i);
    for (LONG d = start; d < start + 7 * kDatePickerWeekRows; ++d) {
      RECT cell{};
      if (!GetDayRect(CXTPDatePickerDaysCollection::DateOf(d), &cell) || !::PtInRect(&cell, at)) continue;
      if (inMonth) *inMonth = DatePickerMonthOf(d) == m_firstMonth + i;
      return d;
    }
  }
  return 0;
}

int CXTPDatePickerControl::ArrowAt(POINT at) const {
  const Layout& l = CurrentLayout();
  const RECT first = l.Header(0), last = l.Header(GetShownMonthsCount() - 1);
  // Each arrow answers to a strip as wide as the caption is high, larger than the drawn triangle.
  // With a single block both strips are in the same caption.
  if (::PtInRect(&first, at) && at.x < first.left + l.headerH) return -1;
  if (::PtInRect(&last, at) && at.x >= last.right - l.headerH) return 1;
  return 0;
}

void CXTPDatePickerControl::OnSize(UINT nType, int cx, int cy) {
  CWnd::OnSize(nType, cx, cy);
  AdjustLayout();
}

BOOL CXTPDatePickerControl::OnEraseBkgnd(CDC*) { return TRUE; }  // the paint covers every pixel

void CXTPDatePickerControl::OnPaint() {
  CPaintDC dc(this);
  Paint(dc);
}

void CXTPDatePickerControl::Paint(CDC& dc) {
  CRect client;
  GetClientRect(&client);
  // Must come first: erasing is switched off, so this fill is what clears the gaps and blank
  // cells.
  dc.FillSolidRect(&client, m_paint->m_clrControlBack);
  dc.SelectStockObject(DEFAULT_GUI_FONT);
  ::SetBkMode(dc, TRANSPARENT);
  for (int i = 0; i < GetShownMonthsCount(); ++i) PaintMonth(dc, i);
  PaintButtons(dc);
  // Drawn last so that no block or button covers the border.
  if (CurrentLayout().border) DatePickerFrame(dc, client, m_paint->m_clrBorder);
}

void CXTPDatePickerControl::PaintMonth(CDC& dc, int index) {
  PaintCaption(dc, index);
  PaintWeekdays(dc, index);
  PaintWeeks(dc, index);
}

void CXTPDatePickerControl::PaintCaption(CDC& dc, int index) {
  const CXTPDatePickerPaintManager& p = *m_paint;
  const RECT header = CurrentLayout().Header(index);
  dc.FillSolidRect(&header, p.m_clrMonthHeaderBack);
  SYSTEMTIME first{};
  // The first of the month goes through the locale's formatting, so the month's name comes out in
  // the user's language.
  CXTPDatePickerDaysCollection::DateOf(DatePickerMonthStart(m_firstMonth + index)).GetAsSystemTime(first);
  char16_t caption[64] = {};
  GetDateFormatW(LOCALE_USER_DEFAULT, 0, &first, u"MMMM yyyy", caption, 64);
  DatePickerText(dc, caption, header, p.m_clrMonthHeaderText);
  if (index == 0) DatePickerArrow(dc, header, -1, p.m_clrMonthHeaderText);
  if (index == GetShownMonthsCount() - 1) DatePickerArrow(dc, header, 1, p.m_clrMonthHeaderText);
}

// The weekdays' letters from the locale's first day, and the line under them.
void CXTPDatePickerControl::PaintWeekdays(CDC& dc, int index) {
  const Layout& l = CurrentLayout();
  for (int col = 0; col < 7; ++col) {
    char16_t name[16] = {};
    // The name constants run on from Monday, matching the 0 to 6 count. In a week starting on
    // Sunday (6), column 1 gives (6 + 1) % 7 = 0, Monday.
    GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SSHORTESTDAYNAME1 + static_cast<LCTYPE>((l.firstWeekday + col) % 7), name, 16);
    RECT cell = l.Cell(index, 0, col);
    // The names have no grid row of their own; row 0's cell is moved up by one cell and the line's
    // pixel.
    OffsetRect(&cell, 0, -l.cellH - 1);
    DatePickerText(dc, name, cell, m_paint->m_clrDaysOfWeekText);
  }
  const RECT header = l.Header(index), line = l.Cell(index, 0, 0);
  dc.FillSolidRect(header.left, line.top - 1, header.right - header.left, 1, m_paint->m_clrHighlightToday);
}

void CXTPDatePickerControl::PaintWeeks(CDC& dc, int index) {
  const Layout& l = CurrentLayout();
  const int month = m_firstMonth + index;
  const LONG start = l.GridStart(month);
  for (int row = 0; row < kDatePickerWeekRows; ++row) {
    if (m_weekNumbers) {
      RECT week = l.Cell(index, row, 0);
      // Week numbers stand in the weekW strip that Cell leaves free to the left of column 0.
      OffsetRect(&week, -l.weekW, 0);
      // The week of the row's Thursday, whichever day the locale starts on.
      DatePickerText(dc, DatePickerNumber(DatePickerIsoWeek(start + row * 7 + 3)), week, m_paint->m_clrWeekNumbersText);
    }
    for (int col = 0; col < 7; ++col) {
      const LONG day = start + row * 7 + col;
      if (DatePickerShows(month, index, GetShownMonthsCount(), m_nonMonthDays, day))
        PaintDay(dc, day, l.Cell(index, row, col), DatePickerMonthOf(day) == month);
    }
  }
}

void CXTPDatePickerControl::PaintDay(CDC& dc, LONG day, const RECT& cell, bool inMonth) {
  const CXTPDatePickerPaintManager& p = *m_paint;
  const bool selected = m_selected->IsSelected(CXTPDatePickerDaysCollection::DateOf(day)) != FALSE;
  // Selection takes precedence over the month: a selected neighbour day has the selected colours,
  // not the dimmed ones.
  dc.FillSolidRect(&cell, selected ? p.m_clrSelectedDayBack : inMonth ? p.m_clrDayBack : p.m_clrNonMonthDayBack);
  const COLORREF text = selected ? p.m_clrSelectedDayText : inMonth ? p.m_clrDayText : p.m_clrNonMonthDayText;
  DatePickerText(dc, DatePickerNumber(CXTPDatePickerDaysCollection::DateOf(day).GetDay()), cell, text);
  // Comes after the fill and the number, so today's frame stays visible on a selected day too.
  if (day == CXTPDatePickerDaysCollection::DayOf(COleDateTime::GetCurrentTime())) DatePickerFrame(dc, cell, p.m_clrHighlightToday);
}

void CXTPDatePickerControl::OnLButtonDown(UINT nFlags, CPoint point) {
  CRect client;
  GetClientRect(&client);
  // A pop-up holds the mouse capture, so presses outside it arrive here too, with points beyond
  // the client area, and cancel it. This must be tested before any button, arrow or day.
  if (m_modal && !client.PtInRect(point)) return EndModal(false);
  if (PressButton(point)) return;
  if (const int arrow = ArrowAt(point)) {
    // Paging moves the view by one month and leaves the selection and anchor alone.
    m_firstMonth += arrow;
    RedrawControl();
    return;
  }
  const LONG day = DayAt(point, nullptr);
  if (!day) return;
  ::SetCapture(m_hWnd);
  m_drag = std::make_unique<Drag>();
  m_drag->before = *m_selected;
  const bool adding = m_noncontinuous && (nFlags & MK_CONTROL);
  // With Shift the earlier anchor stays: anchor on the 5th and a Shift press on the 9th selects
  // the 5th to the 9th. Otherwise, or with no anchor yet, the pressed day becomes the anchor.
  if (!(nFlags & MK_SHIFT) || !m_anchor) m_anchor = day;
  if (adding) {
    m_drag->base = *m_selected;
    // The pressed day decides for the whole drag: if it was selected, Ctrl takes the run away,
    // otherwise it adds it.
    m_drag->removing = m_selected->IsSelected(CXTPDatePickerDaysCollection::DateOf(day)) != FALSE;
  }
  DragTo(day);
}

void CXTPDatePickerControl::OnMouseMove(UINT nFlags, CPoint point) {
  if (!m_drag || !(nFlags & MK_LBUTTON)) return;
  // Over a gap, a caption or outside the window there is no day, and the last run stays.
  if (const LONG day = DayAt(point, nullptr)) DragTo(day);
}

void CXTPDatePickerControl::OnLButtonUp(UINT, CPoint) {
  if (!m_drag) return;
  // A pop-up keeps the capture while it runs.
  if (!m_modal) ::ReleaseCapture();
  // Compared before the drag is dropped, so a press that ends on the same selection sends no
  // notification. The parent hears of a change before the pop-up closes.
  const bool changed = !(m_drag->before == *m_selected);
  m_drag.reset();
  if (changed) Notify();
  if (m_modal) EndModal(true);
}

void CXTPDatePickerControl::OnKeyDown(UINT nChar, UINT, UINT) {
  // As an ordinary child the control ignores the keys; Escape and Return only end a pop-up.
  if (!m_modal) return;
  if (nChar == VK_ESCAPE) EndModal(false);
  if (nChar == VK_RETURN) EndModal(true);
}

void CXTPDatePickerControl::OnCaptureChanged(CWnd* pWnd) {
  // Losing the capture to another window, or to none, cancels the pop-up. The running test keeps
  // GoModal's own release at the end from counting as a cancel.
  if (m_modal && m_modal->running && (!pWnd || pWnd->GetSafeHwnd() != m_hWnd)) EndModal(false);
}

void CXTPDatePickerControl::SetButtonsVisible(BOOL bShowToday, BOOL bShowNone) {
  m_todayButton = bShowToday != FALSE;
  m_noneButton = bShowNone != FALSE;
  AdjustLayout();
}

void CXTPDatePickerControl::GetMinReqRect(RECT* pRect) const {
  if (!pRect) return;
  // Measures afresh and works without a window, so a caller can size a pop-up before GoModal
  // creates it. The answer always covers one month: with blockW 162, blockH 149, border 1 and a
  // 25-pixel button row it is 164 by 176.
  MakeLayout();
  const Layout& l = *m_layout;
  *pRect = RECT{0, 0, l.blockW + 2 * l.border, l.blockH + 2 * l.border + l.buttonsH};
}

RECT CXTPDatePickerControl::ButtonRect(int which) const {
  const Layout& l = CurrentLayout();
  const bool shown[2] = {m_todayButton, m_noneButton};
  // A hidden button has an empty rectangle, which PaintButtons skips and PtInRect never hits.
  if (!shown[which] || !m_hWnd) return RECT{};
  CRect client;
  GetClientRect(&client);
  const int width = 3 * l.cellW, gap = 8, count = shown[0] + shown[1];
  // Centres the visible buttons: with cellW 22 each is 66 wide, two take 66 + 8 + 66 = 140, and a
  // client width of 164 puts Today at 12 and None at 86.
  int left = (client.Width() - count * width - (count - 1) * gap) / 2;
  if (which == 1 && shown[0]) left += width + gap;
  // The row is cellH + 8 high, so 4 pixels stay free above and below the button.
  const int top = client.bottom - l.border - l.buttonsH + 4;
  return RECT{left, top, left + width, top + l.cellH};
}

void CXTPDatePickerControl::PaintButtons(CDC& dc) {
  const char16_t* texts[2] = {u"Today", u"None"};
  for (int which = 0; which < 2; ++which) {
    const RECT r = ButtonRect(which);
    if (IsRectEmpty(&r)) continue;
    dc.FillSolidRect(&r, m_paint->m_clrMonthHeaderBack);
    DatePickerFrame(dc, r, m_paint->m_clrBorder);
    DatePickerText(dc, texts[which], r, m_paint->m_clrMonthHeaderText);
  }
}

// Answers true when a button took the press, which stops OnLButtonDown from looking for an arrow
// or day there.
bool CXTPDatePickerControl::PressButton(POINT at) {
  for (int which = 0; which < 2; ++which) {
    const RECT r = ButtonRect(which);
    if (!::PtInRect(&r, at)) continue;
    const CXTPDatePickerDaysCollection before = *m_selected;
    // Both buttons empty the selection; None stops there, while Today then adds the current day
    // and scrolls to it.
    m_selected->Clear();
    if (which == 0) {
      const COleDateTime today = COleDateTime::GetCurrentTime();
      m_selected->Add(today);
      EnsureVisible(today);
    }
    RedrawControl();
    if (!(before == *m_selected)) Notify();
    // A button confirms a pop-up even when the selection stays the same and no notification went
    // out.
    if (m_modal) EndModal(true);
    return true;
  }
  return false;
}

void CXTPDatePickerControl::EndModal(bool confirmed) {
  // The first call decides: once running is false, a later cancel cannot overturn a confirmed
  // pick. The Modal object itself is left for GoModal, which still reads it.
  if (!m_modal || !m_modal->running) return;
  m_modal->running = false;
  m_modal->confirmed = confirmed;
}

// Blocks until the pop-up closes and answers TRUE only for a confirmed pick. The object must have
// no window yet and must not be running already.
BOOL CXTPDatePickerControl::GoModal(const RECT& rect, CWnd* pParentWnd) {
  if (m_hWnd || m_modal) return FALSE;
  const CXTPDatePickerDaysCollection before = *m_selected;
  if (!CreateEx(WS_EX_TOOLWINDOW | WS_EX_TOPMOST, nullptr, nullptr, WS_POPUP | WS_VISIBLE, rect, pParentWnd, 0))
    return FALSE;
  m_modal = std::make_unique<Modal>();
  AdjustLayout();
  // The focus brings Escape and Return here, and the capture brings presses made outside the
  // window.
  SetFocus();
  ::SetCapture(m_hWnd);
  MSG msg{};
  // The handle is tested as well, so the loop also ends if a handler destroys the window.
  while (m_modal->running && m_hWnd) {
    const BOOL got = ::GetMessageW(&msg, nullptr, 0, 0);
    if (got == 0 || got == -1) {
      // The quit belongs to the loop outside.
      if (got == 0) ::PostQuitMessage(static_cast<int>(msg.wParam));
      EndModal(false);
      break;
    }
    ::TranslateMessage(&msg);
    ::DispatchMessageW(&msg);
  }
  const bool confirmed = m_modal->confirmed;
  // Cleared before the capture is released, because the release sends WM_CAPTURECHANGED straight
  // back to this object.
  m_modal->running = false;
  if (::GetCapture() == m_hWnd) ::ReleaseCapture();
  DestroyWindow();
  m_modal.reset();
  // A cancelled run puts back the selection from before it opened, whatever was picked meanwhile.
  if (!confirmed) *m_selected = before;
  return confirmed ? TRUE : FALSE;
}

void CXTPDatePickerControl::DragTo(LONG day) {
  // The run from the anchor, no longer than the control allows.
  if (m_maxSelection > 0) day = std::clamp<LONG>(day, m_anchor - (m_maxSelection - 1), m_anchor + (m_maxSelection - 1));
  // Each move starts again from the base, so pulling back towards the anchor returns the days the
  // run no longer covers.
  CXTPDatePickerDaysCollection next = m_drag->base;
  if (m_drag->removing) {
    // The anchor may lie on either side of the day, so the loop goes from the smaller to the
    // larger, both included.
    for (LONG d = std::min(m_anchor, day); d <= std::max(m_anchor, day); ++d) next.Remove(CXTPDatePickerDaysCollection::DateOf(d));
  } else {
    next.AddBlock(m_anchor, day);
  }
  // Moves within one cell lead to the same selection and need no repaint.
  if (next == *m_selected) return;
  *m_selected = next;
  RedrawControl();
}

void CXTPDatePickerControl::Notify() {
  HWND parent = ::GetParent(m_hWnd);
  if (!parent) return;
  NMHDR note{m_hWnd, static_cast<UINT_PTR>(GetDlgCtrlID()), XTP_NC_DATEPICKERSELECTIONCHANGED};
  ::SendMessageW(parent, WM_NOTIFY, note.idFrom, reinterpret_cast<LPARAM>(&note));
}
