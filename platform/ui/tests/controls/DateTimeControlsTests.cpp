// The date and time picker and the month calendar, headless, through the
// toolkit's CXTDateTimeCtrl and CXTMonthCalCtrl: each member's answer and
// the date it leaves, set and read as COleDateTime and SYSTEMTIME across
// the range's limits (a date outside is refused, a narrower range moves the
// date into it, lifted limits let it go again); DTS_SHOWNONE's "no date";
// the picture a format or the style gives the view; and what the parent
// hears when the user changes a date (kept inside the range, told only when
// it changed).
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "controls/ControlViews.h"
#include "controls/DateTimeControlsProbe.h"
#include "ui/XTPDateTime.h"
#include "win32/Nls.h"

using controltest::DateAt;
using controltest::DateControlsParent;
using controltest::DateHeard;
using controltest::DateNumber;

namespace {

COleDateTime DateTimeControlsTestsAt(int y, int m, int d, int h = 0, int mi = 0, int s = 0) {
  return COleDateTime(y, m, d, h, mi, s);
}

// Gives -1 for a value whose status is null or invalid, since GetAsSystemTime fails for it. A
// comparison with a yyyymmddhhmmss number then fails plainly instead of reading the zeroed struct.
long long DateTimeControlsTestsNumber(const COleDateTime& t) {
  SYSTEMTIME st{};
  return t.GetAsSystemTime(st) ? DateNumber(st) : -1;
}

}  // namespace

// Runs one picker through a chain of changes, each starting from the date the row before it left,
// and reads the date back after each.
TEST(DateTimeControls, APickerKeepsItsDateInsideItsRangeAndRefusesOneOutside) {
  DateControlsParent parent;
  ASSERT_TRUE(parent.Create(nullptr, u"", 0, CRect(0, 0, 300, 200), nullptr, 0));
  CXTDateTimeCtrl picker;
  ASSERT_TRUE(picker.Create(WS_CHILD | WS_VISIBLE | DTS_SHORTDATEFORMAT, CRect(10, 10, 200, 32), &parent, 1047));
  const COleDateTime jan1 = DateTimeControlsTestsAt(2026, 1, 1), dec31 = DateTimeControlsTestsAt(2026, 12, 31, 23, 59, 59);
  // Keeps the valid fields of 1 January, which lies inside the range, so that the status alone can
  // be the reason for a refusal.
  COleDateTime invalid = jan1;
  invalid.SetStatus(COleDateTime::invalid);
  // One row: a call on the picker, the BOOL it must return, and the date that must stand
  // afterwards. For a refused change that date is the one of the row before.
  struct Step {
    const char* what;
    std::function<BOOL(CXTDateTimeCtrl&)> change;
    BOOL answer;
    long long date;  // what GetTime reads afterwards
  };
  // The rows depend on their order. The range goes from 2026-01-01 00:00:00 to 2026-12-31
  // 23:59:59, so the first second of 2027 is one too late and 2025-12-31 23:59:59 one too early;
  // both leave 15 June standing. The end itself belongs to the range and is accepted.
  const Step steps[] = {
      {"a date", [](CXTDateTimeCtrl& p) { return p.SetTime(DateTimeControlsTestsAt(2026, 6, 15, 10, 30, 5)); }, TRUE,
       20260615103005},
      {"the range around it", [&](CXTDateTimeCtrl& p) { return p.SetRange(&jan1, &dec31); }, TRUE, 20260615103005},
      {"past the end", [](CXTDateTimeCtrl& p) { return p.SetTime(DateTimeControlsTestsAt(2027, 1, 1)); }, FALSE,
       20260615103005},
      {"before the start", [](CXTDateTimeCtrl& p) { return p.SetTime(DateTimeControlsTestsAt(2025, 12, 31, 23, 59, 59)); },
       FALSE, 20260615103005},
      {"the last second", [&](CXTDateTimeCtrl& p) { return p.SetTime(dec31); }, TRUE, 20261231235959},
      {"a SYSTEMTIME at the start",
       [](CXTDateTimeCtrl& p) {
         // The start of the range is accepted as well, so both limits are inclusive.
         const SYSTEMTIME st = DateAt(2026, 1, 1);
         return p.SetTime(&st);
       },
       TRUE, 20260101000000},
      {"February 30", [](CXTDateTimeCtrl& p) {
         // No calendar has this day. It is refused rather than carried over into March, and 1
         // January from the row before stays.
         const SYSTEMTIME st = DateAt(2026, 2, 30);
         return p.SetTime(&st);
       }, FALSE, 20260101000000},
      {"an invalid COleDateTime", [&](CXTDateTimeCtrl& p) { return p.SetTime(invalid); }, FALSE, 20260101000000},
      {"no date without DTS_SHOWNONE", [](CXTDateTimeCtrl& p) { return p.SetTime(static_cast<const SYSTEMTIME*>(nullptr)); },
       FALSE, 20260101000000},
      {"a range that starts later moves the date",
       [](CXTDateTimeCtrl& p) {
         // The picker stands at 2026-01-01 00:00:00, before the new start, and is moved to exactly
         // that start with its time: 20260301080000. The null second limit lifts the end of
         // December, on which the next row relies.
         const COleDateTime from = DateTimeControlsTestsAt(2026, 3, 1, 8, 0, 0);
         return p.SetRange(&from, nullptr);
       },
       TRUE, 20260301080000},
      {"the lifted end lets a later date in", [](CXTDateTimeCtrl& p) { return p.SetTime(DateTimeControlsTestsAt(9999, 12, 31)); },
       TRUE, 99991231000000},
      {"before Windows' first year", [](CXTDateTimeCtrl& p) {
         const SYSTEMTIME st = DateAt(1600, 12, 31);
         return p.SetTime(&st);
       }, FALSE, 99991231000000},
  };
  // Each date is read both as COleDateTime and as SYSTEMTIME, and both must give the same number.
  // A refused change must still leave a valid date behind.
  for (const Step& s : steps) {
    EXPECT_EQ(s.change(picker), s.answer) << s.what;
    COleDateTime read;
    EXPECT_TRUE(picker.GetTime(read)) << s.what;
    EXPECT_EQ(DateTimeControlsTestsNumber(read), s.date) << s.what;
    SYSTEMTIME st{};
    EXPECT_EQ(picker.GetTime(&st), static_cast<DWORD>(GDT_VALID)) << s.what;
    EXPECT_EQ(DateNumber(st), s.date) << s.what;
  }
  COleDateTime min, max;
  // The result is a mask of the limits in force. The last SetRange in the table gave a start
  // alone, so GDTR_MIN stands without GDTR_MAX, and the end comes back with the status null
  // instead of a date.
  EXPECT_EQ(picker.GetRange(&min, &max), static_cast<DWORD>(GDTR_MIN));
  EXPECT_EQ(DateTimeControlsTestsNumber(min), 20260301080000);
  EXPECT_EQ(max.GetStatus(), COleDateTime::null);
  // Without a SYSTEMTIME to fill, the message answers GDT_ERROR, which is neither GDT_VALID nor
  // GDT_NONE.
  EXPECT_EQ(SendMessageW(picker, DTM_GETSYSTEMTIME, 0, 0), GDT_ERROR);
  EXPECT_TRUE(picker.SetRange(nullptr, nullptr));
  // With both limits lifted the mask is empty.
  EXPECT_EQ(picker.GetRange(&min, &max), 0u);
  // Nothing the program set was told to the parent.
  EXPECT_TRUE(parent.heard.empty());
}

// Plays the user's part through DateTimeUserChanged, which, unlike the members called by the
// program, must reach the parent. The setup sets a range and a date inside it, so the first row
// starts from 15 June 2026.
TEST(DateTimeControls, WhatTheUserChangesIsKeptInTheRangeAndToldToTheParent) {
  DateControlsParent parent;
  ASSERT_TRUE(parent.Create(nullptr, u"", 0, CRect(0, 0, 300, 200), nullptr, 0));
  CXTDateTimeCtrl picker;
  // DTS_SHOWNONE gives the picker its check box; the row without a date and the null COleDateTime
  // further down both need it.
  ASSERT_TRUE(picker.Create(WS_CHILD | WS_VISIBLE | DTS_SHOWNONE, CRect(10, 10, 200, 32), &parent, 1284));
  // The end is midnight of 31 December here, not its last second, so a date moved back to it reads
  // 20261231000000.
  const COleDateTime jan1 = DateTimeControlsTestsAt(2026, 1, 1), dec31 = DateTimeControlsTestsAt(2026, 12, 31);
  ASSERT_TRUE(picker.SetRange(&jan1, &dec31));
  ASSERT_TRUE(picker.SetTime(DateTimeControlsTestsAt(2026, 6, 15)));
  // One change by the user. The table cannot name the picker's window, so its sender is null and
  // the loop compares the sender heard with the picker's handle instead.
  struct Change {
    const char* what;
    bool none;
    SYSTEMTIME typed;
    std::vector<DateHeard> told;  // code, flags and date; the sender is the picker
    long long date;               // -1: no date
  };
  // The order matters: the second row is silent only because the first already set 16 June.
  // 2027-06-16 lies past the range and is told as 2026-12-31, so the parent hears the date that
  // was kept, not the one typed. The last row starts from no date, and its 2020-01-01 brings the
  // check back with the range's start.
  const Change changes[] = {
      {"a day later", false, DateAt(2026, 6, 16), {{DTN_DATETIMECHANGE, nullptr, GDT_VALID, DateAt(2026, 6, 16)}}, 20260616000000},
      {"the same day again", false, DateAt(2026, 6, 16), {}, 20260616000000},
      {"a year later: the range's end", false, DateAt(2027, 6, 16),
       {{DTN_DATETIMECHANGE, nullptr, GDT_VALID, DateAt(2026, 12, 31)}}, 20261231000000},
      {"the check box cleared", true, {}, {{DTN_DATETIMECHANGE, nullptr, GDT_NONE}}, -1},
      {"a date before the start", false, DateAt(2020, 1, 1), {{DTN_DATETIMECHANGE, nullptr, GDT_VALID, DateAt(2026, 1, 1)}},
       20260101000000},
  };
  for (const Change& c : changes) {
    // Drops what earlier rows caused, so that the count below belongs to this change alone.
    parent.heard.clear();
    // A null date stands for the check box being cleared.
    plat::ui::controls::DateTimeUserChanged(picker, c.none ? nullptr : &c.typed);
    // Stops the test on a wrong count, because the loop below indexes the parent's list by the
    // row's length.
    ASSERT_EQ(parent.heard.size(), c.told.size()) << c.what;
    for (size_t i = 0; i < c.told.size(); ++i) {
      EXPECT_EQ(parent.heard[i].code, c.told[i].code) << c.what;
      EXPECT_EQ(parent.heard[i].from, picker.GetSafeHwnd()) << c.what;
      EXPECT_EQ(parent.heard[i].flags, c.told[i].flags) << c.what;
      // A GDT_NONE notification has no date to compare, and its row leaves the SYSTEMTIME zeroed.
      if (c.told[i].flags == GDT_VALID) {
        EXPECT_EQ(DateNumber(parent.heard[i].first), DateNumber(c.told[i].first)) << c.what;
      }
    }
    COleDateTime read;
    EXPECT_TRUE(picker.GetTime(read)) << c.what;
    // Having no date is a successful answer: GetTime returned TRUE just above, and only the null
    // status tells it from a date. The SYSTEMTIME form reports the same as GDT_NONE.
    if (c.date < 0) {
      EXPECT_EQ(read.GetStatus(), COleDateTime::null) << c.what;
      SYSTEMTIME st{};
      EXPECT_EQ(picker.GetTime(&st), static_cast<DWORD>(GDT_NONE)) << c.what;
    } else {
      EXPECT_EQ(DateTimeControlsTestsNumber(read), c.date) << c.what;
    }
  }
  // The program clears and sets the check box through null and valid dates.
  COleDateTime none;
  // The last row left the picker on 1 January, so the view's none flag can only come from this
  // call. The status is null, not invalid, which the test above expects to be refused.
  none.SetStatus(COleDateTime::null);
  EXPECT_TRUE(picker.SetTime(none));
  plat::ui::controls::DateTimeView view;
  ASSERT_TRUE(plat::ui::controls::GetDateTimeView(picker, &view));
  EXPECT_TRUE(view.none);
  EXPECT_TRUE(picker.SetTime(jan1));
  ASSERT_TRUE(plat::ui::controls::GetDateTimeView(picker, &view));
  EXPECT_FALSE(view.none);
}

// For each style the picture is read three times: as created, with a format of its own, and after
// that format is taken away.
TEST(DateTimeControls, ThePictureIsTheFormatGivenOrTheLocalesForTheStyle) {
  DateControlsParent parent;
  ASSERT_TRUE(parent.Create(nullptr, u"", 0, CRect(0, 0, 300, 200), nullptr, 0));
  struct Case {
    DWORD style;
    LCTYPE locale;
  };
  // The expected pictures are asked from the user's locale at run time, so the test does not
  // depend on the machine's language settings.
  for (const Case c : {Case{DTS_SHORTDATEFORMAT, LOCALE_SSHORTDATE}, Case{DTS_LONGDATEFORMAT, LOCALE_SLONGDATE},
                       Case{DTS_TIMEFORMAT, LOCALE_STIMEFORMAT}}) {
    CXTDateTimeCtrl picker;
    ASSERT_TRUE(picker.Create(WS_CHILD | c.style, CRect(10, 10, 200, 32), &parent, 1));
    char16_t expected[128] = {};
    // The returned length counts the terminating null, so more than 1 means that the picture is
    // not empty.
    ASSERT_GT(GetLocaleInfoW(LOCALE_USER_DEFAULT, c.locale, expected, 128), 1);
    plat::ui::controls::DateTimeView view;
    ASSERT_TRUE(plat::ui::controls::GetDateTimeView(picker, &view));
    EXPECT_EQ(view.picture, std::u16string(expected)) << c.style;
    // The quoted dots and colon are literal text in a picture. The view must hand the string back
    // unchanged, quotes included.
    EXPECT_TRUE(picker.SetFormat(u"dd'.'MM'.'yyyy HH':'mm"));
    ASSERT_TRUE(plat::ui::controls::GetDateTimeView(picker, &view));
    EXPECT_EQ(view.picture, u"dd'.'MM'.'yyyy HH':'mm");
    // A null format returns to the picture of the style, not to an empty one.
    EXPECT_TRUE(picker.SetFormat(nullptr));
    ASSERT_TRUE(plat::ui::controls::GetDateTimeView(picker, &view));
    EXPECT_EQ(view.picture, std::u16string(expected)) << c.style;
    picker.DestroyWindow();
  }
}

// Sets two calendars side by side under one parent: one takes a single day, the other, with
// MCS_MULTISELECT, takes a run of days. Each refuses the other's way of selecting.
TEST(DateTimeControls, ACalendarKeepsOneDayOrARunOfDaysInsideItsRange) {
  DateControlsParent parent;
  ASSERT_TRUE(parent.Create(nullptr, u"", 0, CRect(0, 0, 400, 300), nullptr, 0));
  CXTMonthCalCtrl one, run;
  ASSERT_TRUE(one.Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 200, 160), &parent, 1133));
  ASSERT_TRUE(run.Create(WS_CHILD | WS_VISIBLE | MCS_MULTISELECT, CRect(200, 0, 400, 160), &parent, 1134));
  const COleDateTime mar1 = DateTimeControlsTestsAt(2026, 3, 1), mar31 = DateTimeControlsTestsAt(2026, 3, 31);
  struct Step {
    const char* what;
    std::function<BOOL()> change;
    BOOL answer;
    long long day;
  };
  // The rows build on each other. A calendar compares and keeps whole days: 31 March at 23:00 is
  // accepted though the range ends at 31 March 00:00, and reads back as 20260331000000.
  const Step steps[] = {
      {"a day, its time dropped", [&] { return one.SetCurSel(DateTimeControlsTestsAt(2026, 3, 15, 18, 45, 0)); }, TRUE,
       20260315000000},
      {"the month around it", [&] { return one.SetRange(&mar1, &mar31); }, TRUE, 20260315000000},
      {"the first of April", [&] { return one.SetCurSel(DateTimeControlsTestsAt(2026, 4, 1)); }, FALSE, 20260315000000},
      {"the last of March, late", [&] { return one.SetCurSel(DateTimeControlsTestsAt(2026, 3, 31, 23, 0, 0)); }, TRUE,
       20260331000000},
      {"a range ending sooner moves the day",
       [&] {
         // The selected day is 31 March, so an end at 20 March pulls it back to 20260320000000.
         const COleDateTime end = DateTimeControlsTestsAt(2026, 3, 20);
         return one.SetRange(&mar1, &end);
       },
       TRUE, 20260320000000},
      {"no limits", [&] { return one.SetRange(nullptr, nullptr); }, TRUE, 20260320000000},
      {"1900, with no limits", [&] { return one.SetCurSel(DateTimeControlsTestsAt(1900, 1, 1)); }, TRUE, 19000101000000},
      {"before Windows' first year",
       [&] {
         // The limits were lifted two rows earlier, so the year alone causes the refusal: Windows'
         // file times begin with 1601.
         const SYSTEMTIME st = DateAt(1600, 12, 31);
         return one.SetCurSel(&st);
       },
       FALSE, 19000101000000},
      {"a run for a calendar of one day", [&] { return one.SetSelRange(mar1, mar31); }, FALSE, 19000101000000},
  };
  for (const Step& s : steps) {
    EXPECT_EQ(s.change(), s.answer) << s.what;
    COleDateTime day;
    ASSERT_TRUE(one.GetCurSel(day)) << s.what;
    EXPECT_EQ(DateTimeControlsTestsNumber(day), s.day) << s.what;
  }
  // A run of days: at most its count, one day is not its way.
  EXPECT_EQ(run.GetMaxSelCount(), 7);
  EXPECT_FALSE(run.SetCurSel(mar1));
  COleDateTime first, last;
  EXPECT_FALSE(run.GetCurSel(first));
  // Both ends count: 1 to 8 March is eight days, one over the limit of 7, while 1 to 7 March just
  // fits.
  EXPECT_FALSE(run.SetSelRange(mar1, DateTimeControlsTestsAt(2026, 3, 8)));
  EXPECT_TRUE(run.SetSelRange(mar1, DateTimeControlsTestsAt(2026, 3, 7)));
  ASSERT_TRUE(run.GetSelRange(first, last));
  EXPECT_EQ(DateTimeControlsTestsNumber(first), 20260301000000);
  EXPECT_EQ(DateTimeControlsTestsNumber(last), 20260307000000);
  // The whole of March needs 31 days. The run is then given with its ends reversed and must come
  // back with the earlier day first.
  EXPECT_TRUE(run.SetMaxSelCount(31));
  EXPECT_TRUE(run.SetSelRange(mar31, mar1));
  ASSERT_TRUE(run.GetSelRange(first, last));
  EXPECT_EQ(DateTimeControlsTestsNumber(first), 20260301000000);
  EXPECT_EQ(DateTimeControlsTestsNumber(last), 20260331000000);
  // A calendar without MCS_MULTISELECT has no count to change.
  EXPECT_FALSE(one.SetMaxSelCount(3));
  EXPECT_TRUE(parent.heard.empty());
}

// Starts at 10 March inside a range of March, so the first pick is a real change.
// MonthCalUserSelected stands for the user's click.
TEST(DateTimeControls, ADayTheUserPicksIsToldAsSelectionChangeAndSelect) {
  DateControlsParent parent;
  ASSERT_TRUE(parent.Create(nullptr, u"", 0, CRect(0, 0, 300, 200), nullptr, 0));
  CXTMonthCalCtrl calendar;
  ASSERT_TRUE(calendar.Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 200, 160), &parent, 1133));
  const COleDateTime mar1 = DateTimeControlsTestsAt(2026, 3, 1), mar31 = DateTimeControlsTestsAt(2026, 3, 31);
  ASSERT_TRUE(calendar.SetRange(&mar1, &mar31));
  ASSERT_TRUE(calendar.SetCurSel(DateTimeControlsTestsAt(2026, 3, 10)));
  struct Pick {
    SYSTEMTIME day;
    std::vector<UINT> codes;
    long long selected;
  };
  // The second row picks the day already selected; only its time differs, which does not count, so
  // MCN_SELECT comes without MCN_SELCHANGE. 2 April is moved to 31 March, which differs from the
  // 12th, so both codes come.
  const Pick picks[] = {
      {DateAt(2026, 3, 12, 9, 30, 0), {MCN_SELCHANGE, MCN_SELECT}, 20260312000000},
      {DateAt(2026, 3, 12), {MCN_SELECT}, 20260312000000},
      {DateAt(2026, 4, 2), {MCN_SELCHANGE, MCN_SELECT}, 20260331000000},  // kept at the range's end
  };
  for (const Pick& p : picks) {
    parent.heard.clear();
    plat::ui::controls::MonthCalUserSelected(calendar, p.day);
    // The vectors are compared with their order, so MCN_SELCHANGE must come before MCN_SELECT.
    EXPECT_EQ(parent.Codes(), p.codes) << DateNumber(p.day);
    // A single day is told as a run whose first and last day are the same, already moved into the
    // range and without its time.
    for (const DateHeard& h : parent.heard) {
      EXPECT_EQ(h.from, calendar.GetSafeHwnd());
      EXPECT_EQ(DateNumber(h.first), p.selected);
      EXPECT_EQ(DateNumber(h.last), p.selected);
    }
    COleDateTime day;
    ASSERT_TRUE(calendar.GetCurSel(day));
    EXPECT_EQ(DateTimeControlsTestsNumber(day), p.selected);
  }
}
