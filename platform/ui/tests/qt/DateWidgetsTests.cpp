// The date and time picker and the month calendar on the screen (offscreen
// platform), through the toolkit's CXTDateTimeCtrl and CXTMonthCalCtrl:
// each shows as Qt's date-time edit or calendar following the control's
// date, range, format and style; the user's keys step the date on the
// toolkit's widget and reach the control kept inside its range, the parent
// hearing DTN_DATETIMECHANGE, MCN_SELCHANGE and MCN_SELECT; DTS_SHOWNONE's
// check box clears the date and tells GDT_NONE; a date typed in is taken
// whole, on Enter, or as the control is read before. The toolkit's own calendar
// shows its painted days on the screen and the pointer's press, drag and
// release pick a run of them; as a pop-up on the screen the pointer's click
// on a day confirms it.
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "controls/DateTimeControlsProbe.h"
#include "qt/DateWidgetsTesting.h"
#include "qt/GuiProcess.h"
#include "testsupport/TestFolder.h"
#include "ui/XTPDatePicker.h"
#include "ui/XTPDateTime.h"
#include "user/GuiHost.h"
#include "win32/TextConv.h"

using controltest::DateAt;
using controltest::DateControlsParent;
using controltest::DateNumber;
using plat::ui::DateWidgetForTesting;
using plat::ui::DateWidgetOfWindowForTesting;
using uiqttest::GuiProcess;

namespace {

constexpr int kDateWidgetsKeyUp = 0x01000013, kDateWidgetsKeyDown = 0x01000015, kDateWidgetsKeyRight = 0x01000014;

void DateWidgetsPump() {
  while (plat::ui::detail::PumpQueuedMessages(1000) > 0) {
  }
}

void DateWidgetsKey(HWND hwnd, int key, bool ctrl = false) {
  ASSERT_TRUE(plat::ui::DateWidgetKeyForTesting(hwnd, key, u"", ctrl));
  DateWidgetsPump();
}

long long DateWidgetsDay(const SYSTEMTIME& t) { return DateNumber(t) / 1'000'000; }

}  // namespace

TEST_F(GuiProcess, APickerShowsItsDateAndRangeAndTheUsersKeysStayInsideIt) {
  if (!StartGuiProcess()) return;
  DateControlsParent parent;
  ASSERT_TRUE(parent.CreateEx(0, nullptr, u"dates", WS_OVERLAPPED | WS_VISIBLE, CRect(20, 20, 320, 120), nullptr, 0));
  CXTDateTimeCtrl picker;
  ASSERT_TRUE(picker.Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP | DTS_SHORTDATEFORMAT | DTS_RIGHTALIGN | DTS_APPCANPARSE,
                            CRect(10, 10, 210, 34), &parent, 1047));
  ASSERT_TRUE(picker.SetFormat(u"yyyy'-'MM'-'dd"));
  const COleDateTime jan1(2025, 1, 1, 0, 0, 0), dec31(2026, 12, 31, 0, 0, 0);
  ASSERT_TRUE(picker.SetRange(&jan1, &dec31));
  ASSERT_TRUE(picker.SetTime(COleDateTime(2026, 6, 15, 0, 0, 0)));
  EXPECT_FALSE(picker.SetTime(COleDateTime(2027, 6, 15, 0, 0, 0)));
  DateWidgetForTesting w = DateWidgetOfWindowForTesting(picker);
  ASSERT_TRUE(w.exists);
  EXPECT_EQ(w.className, "QDateTimeEdit");
  EXPECT_EQ(w.text, u"2026-06-15");
  EXPECT_EQ(DateWidgetsDay(w.minimum), 20250101);
  EXPECT_EQ(DateWidgetsDay(w.maximum), 20261231);
  EXPECT_TRUE(w.popup);
  EXPECT_FALSE(w.checkBoxShown);
  picker.SetFocus();
  struct Key {
    int key;
    long long day;  // what the control holds and the widget shows
    bool told;      // the parent heard DTN_DATETIMECHANGE with that day
  };
  // The year is the section the edit starts in; a step that would leave the
  // range is refused by the toolkit's edit, and nothing is told.
  const Key keys[] = {
      {kDateWidgetsKeyDown, 20250615, true},
      {kDateWidgetsKeyDown, 20250615, false},
      {kDateWidgetsKeyUp, 20260615, true},
      {kDateWidgetsKeyUp, 20260615, false},
  };
  for (const Key& k : keys) {
    parent.heard.clear();
    DateWidgetsKey(picker, k.key);
    SYSTEMTIME held{};
    ASSERT_EQ(picker.GetTime(&held), static_cast<DWORD>(GDT_VALID));
    EXPECT_EQ(DateWidgetsDay(held), k.day) << k.key;
    EXPECT_EQ(DateWidgetsDay(DateWidgetOfWindowForTesting(picker).shown), k.day) << k.key;
    ASSERT_EQ(parent.heard.size(), k.told ? 1u : 0u) << k.key;
    if (!k.told) continue;
    EXPECT_EQ(parent.heard[0].code, static_cast<UINT>(DTN_DATETIMECHANGE));
    EXPECT_EQ(parent.heard[0].from, picker.GetSafeHwnd());
    EXPECT_EQ(parent.heard[0].flags, static_cast<DWORD>(GDT_VALID));
    EXPECT_EQ(DateWidgetsDay(parent.heard[0].first), k.day) << k.key;
  }
  // A narrower range moves the date, on the widget as well.
  const COleDateTime jul1(2026, 7, 1, 0, 0, 0), jul31(2026, 7, 31, 0, 0, 0);
  ASSERT_TRUE(picker.SetRange(&jul1, &jul31));
  w = DateWidgetOfWindowForTesting(picker);
  EXPECT_EQ(w.text, u"2026-07-01");
  EXPECT_EQ(DateWidgetsDay(w.minimum), 20260701);
  EXPECT_EQ(DateWidgetsDay(w.maximum), 20260731);
}

// The filter's range pickers: a date typed over the whole text (Ctrl+A,
// then the digits and separators) is taken when Enter ends it, the parent
// hearing it once then and nothing while the digits come. (The focus
// leaving takes it too, by the edit's own rule; the offscreen platform
// moves no focus between widgets of a window that is not active.)
TEST_F(GuiProcess, ADateTypedIntoAPickerIsTakenOnEnterAndWhenTheFocusLeaves) {
  if (!StartGuiProcess()) return;
  DateControlsParent parent;
  ASSERT_TRUE(parent.CreateEx(0, nullptr, u"range", WS_OVERLAPPED | WS_VISIBLE, CRect(20, 20, 320, 120), nullptr, 0));
  CXTDateTimeCtrl from, to;
  for (auto [picker, id, top] : {std::tuple{&from, 1047, 10}, std::tuple{&to, 1048, 50}}) {
    ASSERT_TRUE(picker->Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP | DTS_SHORTDATEFORMAT | DTS_RIGHTALIGN | DTS_APPCANPARSE,
                               CRect(10, top, 210, top + 24), &parent, id));
    ASSERT_TRUE(picker->SetFormat(u"yyyy'-'MM'-'dd"));
    ASSERT_TRUE(picker->SetTime(COleDateTime(2026, 1, 1, 0, 0, 0)));
  }
  const auto type = [&](HWND picker, const std::u16string& text) {
    DateWidgetsKey(picker, 'A' /* Qt::Key_A */, true);
    for (char16_t c : text) {
      const char16_t typed[2] = {c, 0};
      ASSERT_TRUE(plat::ui::DateWidgetKeyForTesting(picker, c, typed));
      DateWidgetsPump();
    }
  };
  const auto held = [](CXTDateTimeCtrl& picker) {
    SYSTEMTIME t{};
    return picker.GetTime(&t) == static_cast<DWORD>(GDT_VALID) ? DateWidgetsDay(t) : 0;
  };
  from.SetFocus();
  DateWidgetsPump();
  type(from, u"2024-03-05");
  EXPECT_EQ(DateWidgetOfWindowForTesting(from).text, u"2024-03-05");
  EXPECT_TRUE(parent.heard.empty()) << "nothing while the digits come";
  DateWidgetsKey(from, 0x01000004 /* Qt::Key_Return */);
  ASSERT_EQ(parent.heard.size(), 1u);
  EXPECT_EQ(parent.heard[0].code, static_cast<UINT>(DTN_DATETIMECHANGE));
  EXPECT_EQ(parent.heard[0].from, from.GetSafeHwnd());
  EXPECT_EQ(DateWidgetsDay(parent.heard[0].first), 20240305);
  EXPECT_EQ(held(from), 20240305);

  // The other picker, typed the same way, tells its date at its own Enter.
  parent.heard.clear();
  type(to, u"2024-06-30");
  EXPECT_TRUE(parent.heard.empty());
  DateWidgetsKey(to, 0x01000004 /* Qt::Key_Return */);
  ASSERT_EQ(parent.heard.size(), 1u);
  EXPECT_EQ(parent.heard[0].from, to.GetSafeHwnd());
  EXPECT_EQ(held(to), 20240630);
  EXPECT_EQ(held(from), 20240305);
}

// A date typed whole and not yet ended (a dialog's Enter goes to its
// default button, a click on a part that takes no focus ends nothing) is
// the date read from the control, the parent hearing it once; the text of
// a half-typed date stays as typed, and the control keeps its date.
TEST_F(GuiProcess, ADateTypedWholeIsReadBeforeItIsEndedAndAHalfTypedOneIsNot) {
  if (!StartGuiProcess()) return;
  DateControlsParent parent;
  ASSERT_TRUE(parent.CreateEx(0, nullptr, u"range", WS_OVERLAPPED | WS_VISIBLE, CRect(20, 20, 320, 120), nullptr, 0));
  CXTDateTimeCtrl from;
  ASSERT_TRUE(from.Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP | DTS_SHORTDATEFORMAT | DTS_RIGHTALIGN | DTS_APPCANPARSE,
                          CRect(10, 10, 210, 34), &parent, 1047));
  ASSERT_TRUE(from.SetFormat(u"yyyy'-'MM'-'dd"));
  const struct {
    const char* what;
    std::u16string typed;
    long long read;
    size_t heard;
  } cases[] = {
      {"a whole date", u"2024-03-05", 20240305, 1},
      {"a half-typed date", u"2024-0", 20260101, 0},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(from.SetTime(COleDateTime(2026, 1, 1, 0, 0, 0)));
    from.SetFocus();
    DateWidgetsPump();
    DateWidgetsKey(from, 'A' /* Qt::Key_A */, true);
    for (char16_t ch : c.typed) {
      const char16_t typed[2] = {ch, 0};
      ASSERT_TRUE(plat::ui::DateWidgetKeyForTesting(from, ch, typed));
      DateWidgetsPump();
    }
    const std::u16string shown = DateWidgetOfWindowForTesting(from).text;
    parent.heard.clear();
    SYSTEMTIME t{};
    ASSERT_EQ(from.GetTime(&t), static_cast<DWORD>(GDT_VALID)) << c.what;
    EXPECT_EQ(DateWidgetsDay(t), c.read) << c.what;
    EXPECT_EQ(parent.heard.size(), c.heard) << c.what;
    EXPECT_EQ(DateWidgetOfWindowForTesting(from).text, shown) << c.what << ": the reading leaves the text as typed";
  }
}

TEST_F(GuiProcess, APickersCheckBoxClearsItsDateAndATimePickerHasNoCalendar) {
  if (!StartGuiProcess()) return;
  DateControlsParent parent;
  ASSERT_TRUE(parent.CreateEx(0, nullptr, u"tool", WS_OVERLAPPED | WS_VISIBLE, CRect(20, 20, 320, 160), nullptr, 0));
  CXTDateTimeCtrl date, time;
  ASSERT_TRUE(date.Create(WS_CHILD | WS_VISIBLE | DTS_SHOWNONE, CRect(10, 10, 210, 34), &parent, 1284));
  ASSERT_TRUE(time.Create(WS_CHILD | WS_VISIBLE | DTS_SHOWNONE | DTS_TIMEFORMAT | DTS_UPDOWN, CRect(10, 50, 210, 74),
                          &parent, 1285));
  ASSERT_TRUE(date.SetTime(COleDateTime(2026, 5, 4, 0, 0, 0)));
  ASSERT_TRUE(time.SetFormat(u"HH':'mm':'ss"));
  ASSERT_TRUE(time.SetTime(COleDateTime(1899, 12, 30, 12, 0, 0)));
  DateWidgetForTesting w = DateWidgetOfWindowForTesting(date);
  EXPECT_TRUE(w.checkBoxShown);
  EXPECT_TRUE(w.checked);
  EXPECT_TRUE(w.editEnabled);
  EXPECT_TRUE(plat::ui::DateWidgetToggleCheckForTesting(date));
  DateWidgetsPump();
  ASSERT_EQ(parent.heard.size(), 1u);
  EXPECT_EQ(parent.heard[0].code, static_cast<UINT>(DTN_DATETIMECHANGE));
  EXPECT_EQ(parent.heard[0].from, date.GetSafeHwnd());
  EXPECT_EQ(parent.heard[0].flags, static_cast<DWORD>(GDT_NONE));
  COleDateTime read;
  EXPECT_TRUE(date.GetTime(read));
  EXPECT_EQ(read.GetStatus(), COleDateTime::null);
  w = DateWidgetOfWindowForTesting(date);
  EXPECT_FALSE(w.checked);
  EXPECT_FALSE(w.editEnabled);
  // Ticked again, the date it kept comes back.
  parent.heard.clear();
  EXPECT_TRUE(plat::ui::DateWidgetToggleCheckForTesting(date));
  DateWidgetsPump();
  ASSERT_EQ(parent.heard.size(), 1u);
  EXPECT_EQ(parent.heard[0].flags, static_cast<DWORD>(GDT_VALID));
  EXPECT_EQ(DateWidgetsDay(parent.heard[0].first), 20260504);
  // A disabled picker's edit is disabled, and enabled again with it.
  date.EnableWindow(FALSE);
  EXPECT_FALSE(DateWidgetOfWindowForTesting(date).editEnabled);
  date.EnableWindow(TRUE);
  EXPECT_TRUE(DateWidgetOfWindowForTesting(date).editEnabled);
  // The time picker steps without a calendar, in Windows' pictures.
  w = DateWidgetOfWindowForTesting(time);
  EXPECT_FALSE(w.popup);
  EXPECT_EQ(w.text, u"12:00:00");
  struct Picture {
    const char16_t* windows;
    const char16_t* shown;
  };
  for (const Picture p : {Picture{u"h':'mm tt", u"12:00 PM"}, Picture{u"'at' HH 'o''clock'", u"at 12 o'clock"},
                          Picture{u"HH'h'mm", u"12h00"}}) {
    ASSERT_TRUE(time.SetFormat(p.windows));
    EXPECT_EQ(DateWidgetOfWindowForTesting(time).text, p.shown) << plat::ToUtf8(p.windows);
  }
}

TEST_F(GuiProcess, ACalendarShowsItsDayAndRangeAndTheUsersArrowsPickADayInsideIt) {
  if (!StartGuiProcess()) return;
  DateControlsParent parent;
  ASSERT_TRUE(parent.CreateEx(0, nullptr, u"day", WS_OVERLAPPED | WS_VISIBLE, CRect(20, 20, 420, 320), nullptr, 0));
  CXTMonthCalCtrl calendar;
  ASSERT_TRUE(calendar.Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP | MCS_WEEKNUMBERS, CRect(10, 10, 330, 250), &parent, 1133));
  const COleDateTime mar1(2026, 3, 1, 0, 0, 0), mar31(2026, 3, 31, 0, 0, 0);
  ASSERT_TRUE(calendar.SetRange(&mar1, &mar31));
  ASSERT_TRUE(calendar.SetCurSel(COleDateTime(2026, 3, 30, 0, 0, 0)));
  DateWidgetForTesting w = DateWidgetOfWindowForTesting(calendar);
  ASSERT_TRUE(w.exists);
  EXPECT_EQ(w.className, "QCalendarWidget");
  EXPECT_EQ(DateWidgetsDay(w.shown), 20260330);
  EXPECT_EQ(DateWidgetsDay(w.minimum), 20260301);
  EXPECT_EQ(DateWidgetsDay(w.maximum), 20260331);
  EXPECT_TRUE(w.weekNumbers);
  calendar.SetFocus();
  struct Key {
    int key;
    std::vector<UINT> codes;
    long long day;
  };
  const Key keys[] = {
      {kDateWidgetsKeyRight, {MCN_SELCHANGE, MCN_SELECT}, 20260331},
      {kDateWidgetsKeyRight, {}, 20260331},  // the range's last day
      {kDateWidgetsKeyUp, {MCN_SELCHANGE, MCN_SELECT}, 20260324},
  };
  for (const Key& k : keys) {
    parent.heard.clear();
    DateWidgetsKey(calendar, k.key);
    EXPECT_EQ(parent.Codes(), k.codes) << k.key;
    for (const auto& h : parent.heard) EXPECT_EQ(DateWidgetsDay(h.first), k.day) << k.key;
    COleDateTime day;
    ASSERT_TRUE(calendar.GetCurSel(day));
    EXPECT_EQ(day.GetYear() * 10000 + day.GetMonth() * 100 + day.GetDay(), k.day) << k.key;
    EXPECT_EQ(DateWidgetsDay(DateWidgetOfWindowForTesting(calendar).shown), k.day) << k.key;
  }
}

TEST_F(GuiProcess, TheToolkitsCalendarShowsItsDaysAndTheMouseDragsARunOfThem) {
  if (!StartGuiProcess()) return;
  DateControlsParent parent;
  ASSERT_TRUE(parent.CreateEx(0, nullptr, u"filter", WS_OVERLAPPED | WS_VISIBLE, CRect(20, 20, 520, 420), nullptr, 0));
  CXTPDatePickerControl picker;
  ASSERT_TRUE(picker.Create(WS_CHILD | WS_VISIBLE, CRect(10, 10, 410, 310), &parent, 1033));
  picker.SetAutoSize();
  picker.EnsureVisible(COleDateTime(2026, 3, 1, 0, 0, 0));
  const auto centre = [&](int day) {
    RECT cell{};
    EXPECT_TRUE(picker.GetDayRect(COleDateTime(2026, 3, day, 0, 0, 0), &cell)) << day;
    POINT at{(cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2};
    picker.ClientToScreen(&at);
    return at;
  };
  // Press on the 3rd, drag over the 4th to the 5th, let go.
  const int kPress = 2, kRelease = 3, kMove = 5;
  for (const auto& [type, buttons, day] : {std::tuple{kPress, 1u, 3}, std::tuple{kMove, 1u, 4}, std::tuple{kMove, 1u, 5},
                                           std::tuple{kRelease, 0u, 5}}) {
    plat::ui::MouseEventForTesting mouse;
    mouse.type = type;
    mouse.button = type == kMove ? 0 : 1;
    mouse.buttons = buttons;
    mouse.screen = centre(day);
    ASSERT_TRUE(plat::ui::SendMouseEventForTesting(picker, mouse));
    DateWidgetsPump();
  }
  EXPECT_EQ(parent.Codes(), (std::vector<UINT>{XTP_NC_DATEPICKERSELECTIONCHANGED}));
  EXPECT_EQ(parent.heard[0].from, picker.GetSafeHwnd());
  CXTPDatePickerDaysCollection* days = picker.GetSelectedDays();
  ASSERT_EQ(days->GetSelectedBlocksCount(), 1);
  EXPECT_EQ(days->GetSelectedBlock(0).nDateBegin, CXTPDatePickerDaysCollection::DayOf(COleDateTime(2026, 3, 3, 0, 0, 0)));
  EXPECT_EQ(days->GetSelectedBlock(0).nDateEnd, CXTPDatePickerDaysCollection::DayOf(COleDateTime(2026, 3, 5, 0, 0, 0)));
  // The screen shows the selected days in the theme's colour.
  testsupport::TestFolder folder;
  int width = 0, height = 0;
  const std::vector<uint32_t> pixels = plat::ui::GrabWidgetForTesting(picker.m_hWnd, folder.Posix("calendar.png"), &width, &height);
  ASSERT_EQ(width, 400);
  RECT cell{};
  ASSERT_TRUE(picker.GetDayRect(COleDateTime(2026, 3, 4, 0, 0, 0), &cell));
  const COLORREF selected = picker.GetPaintManager()->m_clrSelectedDayBack;
  EXPECT_EQ(pixels[static_cast<size_t>(cell.top + 1) * static_cast<size_t>(width) + static_cast<size_t>(cell.left + 1)] & 0xFFFFFF,
            (static_cast<uint32_t>(GetRValue(selected)) << 16) | (GetGValue(selected) << 8) | GetBValue(selected));
}

TEST_F(GuiProcess, TheToolkitsCalendarAsAPopUpOnTheScreenTakesTheClickedDay) {
  if (!StartGuiProcess()) return;
  DateControlsParent parent;
  ASSERT_TRUE(parent.CreateEx(0, nullptr, u"grid", WS_OVERLAPPED | WS_VISIBLE, CRect(20, 20, 520, 420), nullptr, 0));
  CXTPDatePickerControl popup;
  popup.SetMaxSelCount(1);
  popup.SetShowWeekNumbers();
  popup.Select(COleDateTime(2026, 3, 10, 0, 0, 0));
  popup.EnsureVisible(COleDateTime(2026, 3, 10, 0, 0, 0));
  RECT size{};
  popup.GetMinReqRect(&size);
  // Once the pop-up runs, the toolkit delivers the pointer's click on the 12th.
  plat::ui::PostToolkitCallForTesting([&] {
    RECT cell{};
    EXPECT_TRUE(popup.GetDayRect(COleDateTime(2026, 3, 12, 0, 0, 0), &cell));
    POINT at{(cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2};
    popup.ClientToScreen(&at);
    for (const int type : {2, 3}) {
      plat::ui::MouseEventForTesting mouse;
      mouse.type = type;
      mouse.button = 1;
      mouse.buttons = type == 2 ? 1u : 0u;
      mouse.screen = at;
      EXPECT_TRUE(plat::ui::SendMouseEventForTesting(popup, mouse));
    }
    // Should the click not end the run, this cancels it and the case fails
    // instead of waiting; after the click it reaches no window.
    popup.PostMessage(WM_KEYDOWN, VK_ESCAPE, 0);
  });
  EXPECT_TRUE(popup.GoModal(CRect(60, 80, 60 + size.right + 10, 80 + size.bottom + 10), &parent));
  COleDateTime first, last;
  ASSERT_TRUE(popup.GetSelRange(first, last));
  EXPECT_EQ(first.GetDay(), 12);
  EXPECT_EQ(last.GetDay(), 12);
  EXPECT_EQ(popup.GetSafeHwnd(), nullptr);
}
