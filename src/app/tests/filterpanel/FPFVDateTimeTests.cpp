// The date filter through the filter panel of a real file window container
// over a catalogue of files with known dates (FilterFormsTestSupport.h):
// - picked runs of days clicked in the calendar, a range, today, each with
//   and without invert, as the files the file window keeps; the runs 3 to 5
//   and 10 are stored as the days 3, 4, 5 and 10;
// - loading: a range without dates shows 1 January of this and of next
//   year, one date is the start, picked days are selected in the calendar,
//   only the type's controls show, nothing marks the panel modified; the
//   go-to date scrolls the calendar only; the calendar's palette;
// - the type that compares with the selected files, without a selection:
//   the container's message, and no run.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/query/RKQueryDateTime.h"
#include "src/app/filterpanel/FPFVDateTime.h"
#include "src/app/tests/filterpanel/FilterFormsTestSupport.h"

namespace {


COleDateTime DateTimeDay(int year, int month, int day) { return COleDateTime(year, month, day, 0, 0, 0); }

class FPFVDateTimeTest : public filterformstest::FormTest {
 protected:
  static CRKQueryDateTime* Filter(filtertest::Rig& rig) {
    return static_cast<CRKQueryDateTime*>(rig.Panel()->GetActiveQuery()->GetQuery(CRKQueryBase::eQueryDateTime));
  }
  // A click on the day of May 2026 in the calendar, with the keys held.
  static void ClickMay(CXTPDatePickerControl& calendar, int day, UINT keys) {
    RECT cell{};
    ASSERT_TRUE(calendar.GetDayRect(DateTimeDay(2026, 5, day), &cell)) << day;
    const LPARAM at = MAKELPARAM((cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2);
    calendar.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON | keys, at);
    calendar.SendMessage(WM_LBUTTONUP, keys, at);
  }
  static std::vector<int> StoredDaysOfMay(const CRKQueryDateTime& filter) {
    std::vector<int> days;
    for (const COleDateTime& date : filter.Params().Dates)
      days.push_back(date.GetYear() == 2026 && date.GetMonth() == 5 ? date.GetDay() : -1);
    return days;
  }
  static bool Shown(CWnd& form, int id) { return form.GetDlgItem(id) && form.GetDlgItem(id)->IsWindowVisible(); }
};

}  // namespace

TEST_F(FPFVDateTimeTest, PickedDaysRangesAndTodayKeepTheirFiles) {
  if (!testsupport::InFreshProcess()) return;
  const filtertest::ShortRests rests;
  filtertest::Rig& rig = MakeRig();
  CFCPDateTime* panel = ShowAll<CFCPDateTime>(rig);
  ASSERT_NE(panel, nullptr);
  panel->SetExpanded(true);
  rig.Panel()->RecalcLayout(false);
  CFPFVDateTime* form = panel->GetDateTimeForm();
  ASSERT_NE(form, nullptr);
  CRKQueryDateTime* filter = Filter(rig);

  // Picked days: the run 3 to 5, then 10 apart from it, clicked by the user.
  ASSERT_TRUE(RunSettles(rig));
  ASSERT_TRUE(Choose(*form, CFPFVDateTime::eType, CRKQueryDateTime::eModeListed));
  ASSERT_TRUE(Shown(*form, CFPFVDateTime::eCalendar));
  form->Calendar().EnsureVisible(DateTimeDay(2026, 5, 1));
  panel->SetModified(false);
  ClickMay(form->Calendar(), 3, 0);
  ClickMay(form->Calendar(), 5, MK_SHIFT);
  ClickMay(form->Calendar(), 10, MK_CONTROL);
  EXPECT_TRUE(panel->IsModified());
  ASSERT_TRUE(RunAfterChange(rig, panel));
  EXPECT_EQ(StoredDaysOfMay(*filter), (std::vector<int>{3, 4, 5, 10}));
  EXPECT_EQ(rig.Shown(), (filterformstest::Ids{1, 2, 3, 4}));
  Check(*form, CFPFVDateTime::eInvert, true);
  ASSERT_TRUE(RunAfterChange(rig, panel));
  EXPECT_EQ(rig.Shown(), (filterformstest::Ids{5, 6, 7, 8, 9}));

  const struct Case {
    const char* name;
    int type;
    COleDateTime from, to;
    bool invert;
    filterformstest::Ids kept;
  } cases[] = {
      {"range", CRKQueryDateTime::eModeRange, DateTimeDay(2026, 5, 4), DateTimeDay(2026, 5, 10), false, {2, 3, 4}},
      {"range inverted", CRKQueryDateTime::eModeRange, DateTimeDay(2026, 5, 4), DateTimeDay(2026, 5, 10), true,
       {1, 5, 6, 7, 8, 9}},
      {"one day's range", CRKQueryDateTime::eModeRange, DateTimeDay(2025, 12, 31), DateTimeDay(2025, 12, 31), false, {8}},
      {"today", CRKQueryDateTime::eModeToday, {}, {}, false, {9}},
      {"not today", CRKQueryDateTime::eModeToday, {}, {}, true, filterformstest::Except({9})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(Choose(*form, CFPFVDateTime::eType, static_cast<DWORD_PTR>(c.type)));
    if (c.type == CRKQueryDateTime::eModeRange) {
      EXPECT_TRUE(Shown(*form, CFPFVDateTime::eFrom) && Shown(*form, CFPFVDateTime::eTo));
      EXPECT_FALSE(Shown(*form, CFPFVDateTime::eCalendar));
      form->FromPicker().SetTime(c.from);
      form->ToPicker().SetTime(c.to);
    }
    Check(*form, CFPFVDateTime::eInvert, c.invert);
    ASSERT_TRUE(RunAfterChange(rig, panel));
    EXPECT_EQ(rig.Shown(), c.kept);
  }
}

// A user types the range and the type box, closing, reports its type once
// more: the range stays as typed, and shows again after another type.
TEST_F(FPFVDateTimeTest, ATypedRangeStaysWhenItsTypeIsReportedAgain) {
  if (!testsupport::InFreshProcess()) return;
  filtertest::Rig& rig = MakeRig();
  CFCPDateTime* panel = ShowAll<CFCPDateTime>(rig);
  ASSERT_NE(panel, nullptr);
  panel->SetExpanded(true);
  rig.Panel()->RecalcLayout(false);
  CFPFVDateTime* form = panel->GetDateTimeForm();
  ASSERT_NE(form, nullptr);
  ASSERT_TRUE(Choose(*form, CFPFVDateTime::eType, CRKQueryDateTime::eModeRange));
  const COleDateTime may4 = DateTimeDay(2026, 5, 4), may9 = DateTimeDay(2026, 5, 9);
  const auto typed = [&](CXTDateTimeCtrl& picker, int id, const COleDateTime& day) {
    picker.SetTime(day);
    NMDATETIMECHANGE change{};
    change.nmhdr.hwndFrom = picker.GetSafeHwnd();
    change.nmhdr.idFrom = static_cast<UINT_PTR>(id);
    change.nmhdr.code = DTN_DATETIMECHANGE;
    form->SendMessage(WM_NOTIFY, static_cast<WPARAM>(id), reinterpret_cast<LPARAM>(&change));
  };
  typed(form->FromPicker(), CFPFVDateTime::eFrom, may4);
  typed(form->ToPicker(), CFPFVDateTime::eTo, may9);
  const auto shows = [&](const COleDateTime& from, const COleDateTime& to) {
    COleDateTime shownFrom, shownTo;
    form->FromPicker().GetTime(shownFrom);
    form->ToPicker().GetTime(shownTo);
    return shownFrom == from && shownTo == to;
  };
  ASSERT_TRUE(Choose(*form, CFPFVDateTime::eType, CRKQueryDateTime::eModeRange));
  EXPECT_TRUE(shows(may4, may9)) << "the range typed stays";
  ASSERT_TRUE(Choose(*form, CFPFVDateTime::eType, CRKQueryDateTime::eModeToday));
  ASSERT_TRUE(Choose(*form, CFPFVDateTime::eType, CRKQueryDateTime::eModeRange));
  EXPECT_TRUE(shows(may4, may9)) << "and comes back with its type";
}

TEST_F(FPFVDateTimeTest, LoadingShowsTheTypesControlsAndItsDates) {
  if (!testsupport::InFreshProcess()) return;
  filtertest::Rig& rig = MakeRig();
  CFCPDateTime* panel = PanelOf<CFCPDateTime>(rig);
  ASSERT_NE(panel, nullptr);
  // Setting the form up, as building the panels does, is no change either.
  EXPECT_FALSE(panel->IsModified());
  CFPFVDateTime* form = panel->GetDateTimeForm();
  ASSERT_NE(form, nullptr);
  CRKQueryDateTime* filter = Filter(rig);
  const int year = COleDateTime::GetCurrentTime().GetYear();
  const COleDateTime may4 = DateTimeDay(2026, 5, 4), may9 = DateTimeDay(2026, 5, 9);
  const struct Case {
    const char* name;
    int type;
    std::vector<COleDateTime> dates;
    bool calendar, range;
    COleDateTime from, to;  // shown by the range's pickers
  } cases[] = {
      {"a range without dates", CRKQueryDateTime::eModeRange, {}, false, true, DateTimeDay(year, 1, 1),
       DateTimeDay(year + 1, 1, 1)},
      {"a range of one date", CRKQueryDateTime::eModeRange, {may4}, false, true, may4, DateTimeDay(year + 1, 1, 1)},
      {"a range", CRKQueryDateTime::eModeRange, {may4, may9}, false, true, may4, may9},
      {"picked days", CRKQueryDateTime::eModeListed, {may4, DateTimeDay(2026, 5, 5), may9}, true, false, {}, {}},
      {"the last 30 days", CRKQueryDateTime::eModeMonth, {}, false, false, {}, {}},
      {"the selected files' days", CRKQueryDateTime::eModeOriginals, {}, false, false, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CRKQueryDateTime::SParams stored;
    stored.Reserved = 7;
    stored.Mode = c.type;
    stored.Dates = c.dates;
    filter->SetParams(stored);
    panel->SetModified(false);
    rig.Panel()->LoadPanelsFromQuery();
    EXPECT_FALSE(panel->IsModified());
    const int selected = form->TypeCombo().GetCurSel();
    ASSERT_GE(selected, 0);
    EXPECT_EQ(static_cast<int>(form->TypeCombo().GetItemData(selected)), c.type);
    EXPECT_EQ(form->WorkingParams().Reserved, 7);
    for (int id : {CFPFVDateTime::eCalendar, CFPFVDateTime::eGoto, CFPFVDateTime::eGotoLabel})
      EXPECT_EQ(Shown(*form, id), c.calendar) << id;
    for (int id : {CFPFVDateTime::eFrom, CFPFVDateTime::eTo, CFPFVDateTime::eFromLabel, CFPFVDateTime::eToLabel})
      EXPECT_EQ(Shown(*form, id), c.range) << id;
    if (c.range) {
      COleDateTime from, to;
      ASSERT_TRUE(form->FromPicker().GetTime(from));
      ASSERT_TRUE(form->ToPicker().GetTime(to));
      EXPECT_EQ(from.Format(u"%Y-%m-%d"), c.from.Format(u"%Y-%m-%d"));
      EXPECT_EQ(to.Format(u"%Y-%m-%d"), c.to.Format(u"%Y-%m-%d"));
    }
    if (c.calendar) {
      const CXTPDatePickerDaysCollection& days = *form->Calendar().GetSelectedDays();
      ASSERT_EQ(days.GetSelectedBlocksCount(), 2);
      EXPECT_EQ(days.GetDaysCount(), 3);
      for (const COleDateTime& day : c.dates) EXPECT_TRUE(days.IsSelected(day));
    }
    // Applying writes back what the form shows.
    form->ApplyToQuery();
    EXPECT_EQ(filter->Params().Mode, c.type);
    EXPECT_EQ(filter->Params().Reserved, 7);
    const size_t written = c.range ? 2 : c.calendar ? c.dates.size() : 0;
    EXPECT_EQ(filter->Params().Dates.size(), written);
    if (c.calendar) {
      EXPECT_EQ(filter->Params().Dates, c.dates);
    }
  }
  // The go-to date only scrolls the calendar to its month.
  CRKQueryDateTime::SParams picked;
  picked.Mode = CRKQueryDateTime::eModeListed;
  filter->SetParams(picked);
  rig.Panel()->LoadPanelsFromQuery();
  panel->SetModified(false);
  form->GotoPicker().SetTime(DateTimeDay(2024, 2, 10));
  NMDATETIMECHANGE change{};
  change.nmhdr = {form->GotoPicker().GetSafeHwnd(), static_cast<UINT_PTR>(CFPFVDateTime::eGoto), DTN_DATETIMECHANGE};
  change.dwFlags = GDT_VALID;
  form->SendMessage(WM_NOTIFY, CFPFVDateTime::eGoto, reinterpret_cast<LPARAM>(&change));
  const COleDateTime first = form->Calendar().GetFirstShownMonth();
  const int firstMonth = first.GetYear() * 12 + first.GetMonth() - 1, february = 2024 * 12 + 1;
  EXPECT_LE(firstMonth, february);
  EXPECT_GT(firstMonth + std::max(1, form->Calendar().GetShownMonthsCount()), february);
  EXPECT_FALSE(panel->IsModified());
  // The calendar paints in the container's palette.
  auto* theme = dynamic_cast<CDTPPM*>(form->Calendar().GetPaintManager());
  ASSERT_NE(theme, nullptr);
  const SFilterContainerPalette& palette = rig.Panel()->GetPalette();
  EXPECT_EQ(theme->m_clrDayBack, palette.PanelBack);
  EXPECT_EQ(theme->m_clrDayText, palette.Text);
  EXPECT_EQ(theme->m_clrSelectedDayBack, palette.SelectionBack);
  EXPECT_EQ(theme->m_clrSelectedDayText, palette.SelectedText);
  EXPECT_EQ(theme->m_clrMonthHeaderBack, palette.CaptionBack);
  EXPECT_NE(theme->m_clrNonMonthDayBack, palette.PanelBack);
  // A type the list lacks selects no entry.
  CRKQueryDateTime::SParams unknown;
  unknown.Mode = 42;
  filter->SetParams(unknown);
  rig.Panel()->LoadPanelsFromQuery();
  EXPECT_EQ(form->TypeCombo().GetCurSel(), -1);
  EXPECT_EQ(panel->GetCaption(), CString(u"Date and Time"));
}

TEST_F(FPFVDateTimeTest, TheSelectedFilesDaysWithoutASelectionShowTheMessageAndRunNothing) {
  if (!testsupport::InFreshProcess()) return;
  filtertest::Rig& rig = MakeRig();
  CFCPDateTime* panel = ShowAll<CFCPDateTime>(rig);
  ASSERT_NE(panel, nullptr);
  CFPFVDateTime* form = panel->GetDateTimeForm();
  ASSERT_TRUE(RunSettles(rig));
  ASSERT_TRUE(Choose(*form, CFPFVDateTime::eType, CRKQueryDateTime::eModeOriginals));
  form->ApplyToQuery();
  EXPECT_TRUE(Filter(rig)->RequiresOriginals());
  // No file selected, as the file window hands its load to the panel: the
  // switch's run at once kept the focused file as the run's originals.
  CBitVector none, every;
  for (UINT id : filterformstest::All()) every.Set(id);
  rig.Panel()->SetOriginalsAndScope(&none, &every);
  rig.TakeCodes();
  const auto shown = rig.Shown();
  // The message is recorded, not shown.
  rig.Panel()->SetQuestionForTesting([](const CString&) { return true; });
  EXPECT_FALSE(rig.Panel()->RunFilter());
  EXPECT_EQ(rig.Panel()->ShownMessagesForTesting(), (std::vector<CString>{u"VXR_MSG_FILTERPANEL_NOORIGINALS"}));
  EXPECT_FALSE(rig.Panel()->IsFilterRunning());
  EXPECT_TRUE(rig.TakeCodes().empty());
  EXPECT_EQ(rig.Shown(), shown);
}
