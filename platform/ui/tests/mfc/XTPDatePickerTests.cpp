// The toolkit's calendar, headless: the selected days kept as sorted runs
// that merge and split; the user's clicks, drags, Shift and Ctrl picking
// days and runs (Ctrl only where non-contiguous selection is allowed, runs
// no longer than the maximum), the parent told once per changed pick and
// never for the program's own selection; the caption's arrows scrolling;
// auto sizing showing as many months as fit and EnsureVisible bringing a
// month into them; the theme's colours in the painted pixels; and the
// modal pop-up at its rectangle, confirmed by a day, Enter, Today or None
// and cancelled by Escape, a press outside or a quit, which it leaves for
// the loop outside.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "gdi/WindowPaint.h"
#include "ui/Mouse.h"
#include "ui/XTPDatePicker.h"

namespace {

using Runs = std::vector<std::pair<int, int>>;  // days of March 2026, first and last

LONG XTPDatePickerTestsMarch(int day) { return CXTPDatePickerDaysCollection::DayOf(COleDateTime(2026, 3, day, 0, 0, 0)); }

Runs XTPDatePickerTestsRuns(const CXTPDatePickerDaysCollection& days) {
  Runs runs;
  for (int i = 0; i < days.GetSelectedBlocksCount(); ++i) {
    const XTP_DAYPICKER_SELECTEDBLOCK& b = days.GetSelectedBlock(i);
    runs.emplace_back(b.nDateBegin - XTPDatePickerTestsMarch(1) + 1, b.nDateEnd - XTPDatePickerTestsMarch(1) + 1);
  }
  return runs;
}

std::string XTPDatePickerTestsText(const Runs& runs) {
  std::string text;
  for (const auto& [first, last] : runs) text += std::to_string(first) + "-" + std::to_string(last) + " ";
  return text;
}

class XTPDatePickerTestsParent : public CWnd {
 public:
  int told = 0;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_NOTIFY && reinterpret_cast<const NMHDR*>(lParam)->code == XTP_NC_DATEPICKERSELECTIONCHANGED) ++told;
    return CWnd::WindowProc(message, wParam, lParam);
  }
};

POINT XTPDatePickerTestsAt(const CXTPDatePickerControl& picker, int marchDay) {
  RECT cell{};
  EXPECT_TRUE(picker.GetDayRect(COleDateTime(2026, 3, marchDay, 0, 0, 0), &cell)) << marchDay;
  return POINT{(cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2};
}

void XTPDatePickerTestsMouse(CXTPDatePickerControl& picker, UINT message, UINT flags, POINT at) {
  picker.SendMessage(message, flags, MAKELPARAM(at.x, at.y));
}

// A theme of the program's: the base's colours, then its own.
class XTPDatePickerTestsTheme : public CXTPDatePickerPaintManager {
 public:
  void RefreshMetrics() override {
    CXTPDatePickerPaintManager::RefreshMetrics();
    m_clrControlBack = RGB(10, 20, 30);
    m_clrDayBack = RGB(200, 200, 190);
    m_clrNonMonthDayBack = RGB(216, 216, 206);
    m_clrSelectedDayBack = RGB(0, 90, 160);
    m_clrMonthHeaderBack = RGB(120, 40, 40);
    m_clrBorder = RGB(1, 2, 3);
  }
};

uint32_t XTPDatePickerTestsPixel(HWND hwnd, POINT at) {
  RECT client{};
  GetClientRect(hwnd, &client);
  const auto* bits = static_cast<const uint32_t*>(plat::gdi::SurfaceBitsForTesting(hwnd));
  return bits ? bits[at.y * client.right + at.x] & 0xFFFFFF : 0xFFFFFFFFu;
}

uint32_t XTPDatePickerTestsRgb(COLORREF c) {
  const auto v = static_cast<uint32_t>(c);
  return ((v & 0xFF) << 16) | (v & 0xFF00) | ((v >> 16) & 0xFF);
}

}  // namespace

TEST(XTPDatePicker, TheSelectedDaysAreSortedRunsThatMergeAndSplit) {
  CXTPDatePickerDaysCollection days;
  struct Step {
    const char* what;
    void (*change)(CXTPDatePickerDaysCollection&);
    Runs runs;
  };
  const Step steps[] = {
      {"10, then 3 to 5 backwards", [](CXTPDatePickerDaysCollection& d) {
         d.Add(COleDateTime(2026, 3, 10, 15, 0, 0));
         d.AddBlock(XTPDatePickerTestsMarch(5), XTPDatePickerTestsMarch(3));
       }, {{3, 5}, {10, 10}}},
      {"6 touches the first run", [](CXTPDatePickerDaysCollection& d) { d.Add(COleDateTime(2026, 3, 6, 0, 0, 0)); },
       {{3, 6}, {10, 10}}},
      {"7 to 9 joins both", [](CXTPDatePickerDaysCollection& d) { d.AddBlock(XTPDatePickerTestsMarch(7), XTPDatePickerTestsMarch(9)); },
       {{3, 10}}},
      {"8 taken out splits it", [](CXTPDatePickerDaysCollection& d) { d.Remove(COleDateTime(2026, 3, 8, 0, 0, 0)); },
       {{3, 7}, {9, 10}}},
      {"an end taken out", [](CXTPDatePickerDaysCollection& d) { d.Remove(COleDateTime(2026, 3, 10, 0, 0, 0)); },
       {{3, 7}, {9, 9}}},
      {"a day not selected", [](CXTPDatePickerDaysCollection& d) { d.Remove(COleDateTime(2026, 3, 20, 0, 0, 0)); },
       {{3, 7}, {9, 9}}},
      {"cleared", [](CXTPDatePickerDaysCollection& d) { d.Clear(); }, {}},
  };
  for (const Step& s : steps) {
    s.change(days);
    EXPECT_EQ(XTPDatePickerTestsText(XTPDatePickerTestsRuns(days)), XTPDatePickerTestsText(s.runs)) << s.what;
  }
  days.AddBlock(XTPDatePickerTestsMarch(3), XTPDatePickerTestsMarch(5));
  days.Add(COleDateTime(2026, 3, 10, 0, 0, 0));
  EXPECT_EQ(days.GetDaysCount(), 4);
  EXPECT_TRUE(days.IsSelected(COleDateTime(2026, 3, 4, 23, 59, 0)));
  EXPECT_FALSE(days.IsSelected(COleDateTime(2026, 3, 6, 0, 0, 0)));
  // Days before 1899-12-30 are whole days too.
  CXTPDatePickerDaysCollection old;
  old.Add(COleDateTime(1899, 12, 29, 6, 0, 0));
  ASSERT_EQ(old.GetSelectedBlocksCount(), 1);
  EXPECT_EQ(old.GetSelectedBlock(0).nDateBegin, -1);
  EXPECT_EQ(CXTPDatePickerDaysCollection::DateOf(-1).GetDay(), 29);
}

TEST(XTPDatePicker, ClicksDragsShiftAndCtrlPickDaysAndEachChangedPickIsToldOnce) {
  XTPDatePickerTestsParent parent;
  ASSERT_TRUE(parent.Create(nullptr, u"", 0, CRect(0, 0, 600, 400), nullptr, 0));
  CXTPDatePickerControl picker;
  ASSERT_TRUE(picker.Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 400, 300), &parent, 1033));
  picker.AllowNoncontinuousSelection();
  picker.EnsureVisible(COleDateTime(2026, 3, 1, 0, 0, 0));
  picker.Select(COleDateTime(2026, 3, 20, 0, 0, 0));
  EXPECT_EQ(parent.told, 0);
  struct Pick {
    const char* what;
    int down, to;  // the day pressed and the day let go over
    UINT flags;
    Runs runs;
    int told;
  };
  const Pick picks[] = {
      {"a click", 3, 3, 0, {{3, 3}}, 1},
      {"Shift to 5", 5, 5, MK_SHIFT, {{3, 5}}, 1},
      {"Ctrl adds 10", 10, 10, MK_CONTROL, {{3, 5}, {10, 10}}, 1},
      {"Ctrl takes 4 out", 4, 4, MK_CONTROL, {{3, 3}, {5, 5}, {10, 10}}, 1},
      {"a drag from 12 to 14", 12, 14, 0, {{12, 14}}, 1},
      {"Ctrl drags 17 to 15 beside it", 17, 15, MK_CONTROL, {{12, 17}}, 1},
      {"a click on a day alone", 25, 25, 0, {{25, 25}}, 1},
      {"the same click again", 25, 25, 0, {{25, 25}}, 0},
  };
  for (const Pick& p : picks) {
    parent.told = 0;
    XTPDatePickerTestsMouse(picker, WM_LBUTTONDOWN, MK_LBUTTON | p.flags, XTPDatePickerTestsAt(picker, p.down));
    XTPDatePickerTestsMouse(picker, WM_MOUSEMOVE, MK_LBUTTON | p.flags, XTPDatePickerTestsAt(picker, p.to));
    XTPDatePickerTestsMouse(picker, WM_LBUTTONUP, p.flags, XTPDatePickerTestsAt(picker, p.to));
    EXPECT_EQ(XTPDatePickerTestsText(XTPDatePickerTestsRuns(*picker.GetSelectedDays())), XTPDatePickerTestsText(p.runs))
        << p.what;
    EXPECT_EQ(parent.told, p.told) << p.what;
    EXPECT_EQ(GetCapture(), nullptr) << p.what;
  }
  // One day at most: a drag keeps the day pressed; without non-contiguous
  // selection Ctrl starts over.
  picker.SetMaxSelCount(1);
  picker.AllowNoncontinuousSelection(FALSE);
  XTPDatePickerTestsMouse(picker, WM_LBUTTONDOWN, MK_LBUTTON | MK_CONTROL, XTPDatePickerTestsAt(picker, 12));
  XTPDatePickerTestsMouse(picker, WM_MOUSEMOVE, MK_LBUTTON | MK_CONTROL, XTPDatePickerTestsAt(picker, 14));
  XTPDatePickerTestsMouse(picker, WM_LBUTTONUP, MK_CONTROL, XTPDatePickerTestsAt(picker, 14));
  EXPECT_EQ(XTPDatePickerTestsText(XTPDatePickerTestsRuns(*picker.GetSelectedDays())), "12-12 ");
  COleDateTime first, last;
  ASSERT_TRUE(picker.GetSelRange(first, last));
  EXPECT_EQ(first.GetDay(), 12);
  EXPECT_EQ(last.GetDay(), 12);
  picker.ClearSelection();
  EXPECT_FALSE(picker.GetSelRange(first, last));
}

TEST(XTPDatePicker, AutoSizeShowsTheMonthsThatFitAndTheArrowsAndEnsureVisibleScrollThem) {
  XTPDatePickerTestsParent parent;
  ASSERT_TRUE(parent.Create(nullptr, u"", 0, CRect(0, 0, 1200, 900), nullptr, 0));
  CXTPDatePickerControl picker;
  ASSERT_TRUE(picker.Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 100, 100), &parent, 1033));
  EXPECT_EQ(picker.GetShownMonthsCount(), 1);
  picker.EnsureVisible(COleDateTime(2026, 3, 15, 0, 0, 0));
  RECT one{};
  ASSERT_TRUE(picker.GetDayRect(COleDateTime(2026, 3, 31, 0, 0, 0), &one));
  // Two months across and one down, from the size of one month's days.
  const int monthWidth = (one.right - one.left) * 7 + 8, monthHeight = (one.bottom - one.top) * 8 + 13;
  picker.SetAutoSize();
  picker.MoveWindow(0, 0, 2 * monthWidth + 2 + 10, monthHeight + 2 + 10);
  EXPECT_EQ(picker.GetShownMonthsCount(), 2);
  EXPECT_EQ(picker.GetFirstShownMonth().GetMonth(), 3);
  RECT april{};
  EXPECT_TRUE(picker.GetDayRect(COleDateTime(2026, 4, 1, 0, 0, 0), &april));
  EXPECT_GT(april.left, one.right);
  // Neighbouring days show only outside the months shown.
  EXPECT_FALSE(picker.GetDayRect(COleDateTime(2026, 5, 1, 0, 0, 0), &april));
  picker.SetShowNonMonthDays();
  EXPECT_TRUE(picker.GetDayRect(COleDateTime(2026, 5, 1, 0, 0, 0), &april));
  // A later month scrolls in at the end, an earlier one at the start.
  picker.EnsureVisible(COleDateTime(2026, 9, 1, 0, 0, 0));
  EXPECT_EQ(picker.GetFirstShownMonth().GetMonth(), 8);
  picker.EnsureVisible(COleDateTime(2026, 1, 1, 0, 0, 0));
  EXPECT_EQ(picker.GetFirstShownMonth().GetMonth(), 1);
  // The first caption's arrow goes back a month; nobody is told.
  RECT jan1{};
  ASSERT_TRUE(picker.GetDayRect(COleDateTime(2026, 1, 1, 0, 0, 0), &jan1));
  const POINT back{6, 6 + 2};
  XTPDatePickerTestsMouse(picker, WM_LBUTTONDOWN, MK_LBUTTON, back);
  XTPDatePickerTestsMouse(picker, WM_LBUTTONUP, 0, back);
  EXPECT_EQ(picker.GetFirstShownMonth().GetYear(), 2025);
  EXPECT_EQ(picker.GetFirstShownMonth().GetMonth(), 12);
  EXPECT_EQ(parent.told, 0);
}

TEST(XTPDatePicker, TheThemesColoursPaintTheMonthsDaysSelectionAndBorder) {
  XTPDatePickerTestsParent parent;
  ASSERT_TRUE(parent.Create(nullptr, u"", 0, CRect(0, 0, 600, 400), nullptr, 0));
  CXTPDatePickerControl picker;
  ASSERT_TRUE(picker.Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 400, 300), &parent, 1033));
  picker.SetTheme(new XTPDatePickerTestsTheme);
  picker.SetShowNonMonthDays();
  picker.EnsureVisible(COleDateTime(2026, 3, 1, 0, 0, 0));
  picker.Select(COleDateTime(2026, 3, 10, 0, 0, 0));
  picker.UpdateWindow();
  const CXTPDatePickerPaintManager& theme = *picker.GetPaintManager();
  const auto corner = [&](int y, int m, int d) {
    RECT cell{};
    EXPECT_TRUE(picker.GetDayRect(COleDateTime(y, m, d, 0, 0, 0), &cell)) << m << "-" << d;
    return POINT{cell.left + 1, cell.top + 1};
  };
  struct Spot {
    const char* what;
    POINT at;
    COLORREF colour;
  };
  const Spot spots[] = {
      {"the border", {0, 0}, theme.m_clrBorder},
      {"behind the month", {2, 2}, theme.m_clrControlBack},
      {"the caption", {6, 6}, theme.m_clrMonthHeaderBack},
      {"a day", corner(2026, 3, 11), theme.m_clrDayBack},
      {"the selected day", corner(2026, 3, 10), theme.m_clrSelectedDayBack},
      {"the first day of April", corner(2026, 4, 1), theme.m_clrNonMonthDayBack},
  };
  for (const Spot& s : spots)
    EXPECT_EQ(XTPDatePickerTestsPixel(picker, s.at), XTPDatePickerTestsRgb(s.colour)) << s.what;
  EXPECT_EQ(theme.m_clrSelectedDayBack, RGB(0, 90, 160));
  // Without a border the control's background reaches the edge.
  picker.SetBorderStyle(xtpDatePickerBorderNone);
  picker.UpdateWindow();
  EXPECT_EQ(XTPDatePickerTestsPixel(picker, POINT{0, 0}), XTPDatePickerTestsRgb(theme.m_clrControlBack));
  // Back to the system's colours.
  picker.SetTheme(nullptr);
  EXPECT_EQ(picker.GetPaintManager()->m_clrSelectedDayBack, GetSysColor(COLOR_HIGHLIGHT));
}

namespace {

// A pop-up whose user acts once it exists: its steps are posted to its own
// queue as it is created, so the modal run takes them as the user's input.
class XTPDatePickerTestsPopup : public CXTPDatePickerControl {
 public:
  enum Target { kDay, kOutside, kToday, kNone, kNowhere };
  struct Step {
    UINT message;
    UINT flags;
    Target target;
    int marchDay = 0;
  };
  std::vector<Step> steps;
  RECT shownAt{};
  XTPDatePickerTestsParent* parent = nullptr;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    const LRESULT answer = CXTPDatePickerControl::WindowProc(message, wParam, lParam);
    if (message == WM_CREATE) Script();
    return answer;
  }

 private:
  void Script() {
    GetWindowRect(&shownAt);
    UpdateWindow();
    for (const Step& s : steps) {
      const POINT at = PointOf(s);
      PostMessage(s.message, s.flags, s.message == WM_KEYDOWN ? 0 : MAKELPARAM(at.x, at.y));
    }
    // A run the steps did not end ends here, cancelled, so that the case
    // fails instead of waiting; after an end it goes to no window.
    PostMessage(WM_KEYDOWN, VK_ESCAPE, 0);
  }
  POINT PointOf(const Step& s) {
    if (s.target == kDay) return XTPDatePickerTestsAt(*this, s.marchDay);
    if (s.target == kOutside) return POINT{-5, -5};
    if (s.target == kNowhere) return POINT{0, 0};
    // The buttons are the runs of the caption's colour along the bottom row.
    CRect client;
    GetClientRect(&client);
    RECT day{};
    GetDayRect(COleDateTime(2026, 3, 10, 0, 0, 0), &day);
    const int y = client.bottom - 1 - (day.bottom - day.top) / 2 - 4;
    std::vector<int> starts;
    uint32_t before = 0;
    const uint32_t caption = XTPDatePickerTestsRgb(GetPaintManager()->m_clrMonthHeaderBack);
    for (int x = 0; x < client.right; ++x) {
      const uint32_t pixel = XTPDatePickerTestsPixel(m_hWnd, POINT{x, y});
      if (pixel == caption && before != caption) starts.push_back(x + 4);
      before = pixel;
    }
    const size_t which = s.target == kToday ? 0 : starts.size() - 1;
    return POINT{which < starts.size() ? starts[which] : -100, y};
  }
};

}  // namespace

TEST(XTPDatePicker, APopUpRunsUntilADayOrAButtonConfirmsOrTheUserCancels) {
  XTPDatePickerTestsParent parent;
  ASSERT_TRUE(parent.Create(nullptr, u"", 0, CRect(0, 0, 600, 400), nullptr, 0));
  using Popup = XTPDatePickerTestsPopup;
  const LONG today = CXTPDatePickerDaysCollection::DayOf(COleDateTime::GetCurrentTime());
  struct Case {
    const char* what;
    bool noneButton;
    std::vector<Popup::Step> steps;
    BOOL confirmed;
    std::vector<LONG> days;  // the first and last selected day afterwards, or none
  };
  const LONG mar10 = XTPDatePickerTestsMarch(10), mar12 = XTPDatePickerTestsMarch(12);
  const Case cases[] = {
      {"a day let go of", false, {{WM_LBUTTONDOWN, MK_LBUTTON, Popup::kDay, 12}, {WM_LBUTTONUP, 0, Popup::kDay, 12}}, TRUE,
       {mar12, mar12}},
      {"a drag, one day at most", false,
       {{WM_LBUTTONDOWN, MK_LBUTTON, Popup::kDay, 12}, {WM_MOUSEMOVE, MK_LBUTTON, Popup::kDay, 14},
        {WM_LBUTTONUP, 0, Popup::kDay, 14}},
       TRUE, {mar12, mar12}},
      {"Escape while the button is down", false, {{WM_LBUTTONDOWN, MK_LBUTTON, Popup::kDay, 12}, {WM_KEYDOWN, VK_ESCAPE, Popup::kNowhere}},
       FALSE, {mar10, mar10}},
      {"a press outside", false, {{WM_LBUTTONDOWN, MK_LBUTTON, Popup::kOutside}}, FALSE, {mar10, mar10}},
      {"Enter", false, {{WM_KEYDOWN, VK_RETURN, Popup::kNowhere}}, TRUE, {mar10, mar10}},
      {"Today", false, {{WM_LBUTTONDOWN, MK_LBUTTON, Popup::kToday}}, TRUE, {today, today}},
      {"None", true, {{WM_LBUTTONDOWN, MK_LBUTTON, Popup::kNone}}, TRUE, {}},
  };
  for (const Case& c : cases) {
    Popup popup;
    popup.SetMaxSelCount(1);
    popup.SetShowNonMonthDays();
    popup.SetShowWeekNumbers();
    popup.SetButtonsVisible(TRUE, c.noneButton);
    popup.Select(COleDateTime(2026, 3, 10, 0, 0, 0));
    popup.EnsureVisible(COleDateTime(2026, 3, 10, 0, 0, 0));
    popup.steps = c.steps;
    RECT size{};
    popup.GetMinReqRect(&size);
    const CRect at(100 - 5, 200 - 5, 100 + size.right + 5, 200 + size.bottom + 5);
    EXPECT_EQ(popup.GoModal(at, &parent), c.confirmed) << c.what;
    EXPECT_EQ(CRect(popup.shownAt), at) << c.what;
    EXPECT_EQ(popup.GetSafeHwnd(), nullptr) << c.what;
    COleDateTime first, last;
    if (c.days.empty()) {
      EXPECT_FALSE(popup.GetSelRange(first, last)) << c.what;
    } else {
      ASSERT_TRUE(popup.GetSelRange(first, last)) << c.what;
      EXPECT_EQ(CXTPDatePickerDaysCollection::DayOf(first), c.days[0]) << c.what;
      EXPECT_EQ(CXTPDatePickerDaysCollection::DayOf(last), c.days[1]) << c.what;
    }
    EXPECT_EQ(GetCapture(), nullptr) << c.what;
    // What the run left in the queue goes before the next case.
    MSG left{};
    while (PeekMessageW(&left, nullptr, 0, 0, PM_REMOVE)) {
    }
  }
}

TEST(XTPDatePicker, AQuitDuringThePopUpCancelsItAndIsLeftForTheLoopOutside) {
  CXTPDatePickerControl popup;
  popup.Select(COleDateTime(2026, 3, 10, 0, 0, 0));
  PostQuitMessage(7);
  EXPECT_FALSE(popup.GoModal(CRect(0, 0, 200, 200), nullptr));
  MSG msg{};
  ASSERT_TRUE(PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
  EXPECT_EQ(msg.wParam, 7u);
  EXPECT_TRUE(popup.IsSelected(COleDateTime(2026, 3, 10, 0, 0, 0)));
}
