// The date and time chooser the editor's date command opens through its
// section, on the offscreen platform over a real metadata store: the
// dialog opens at the row's value with the parts of the tag's data type
// enabled; what the user picks reaches the row's edit as the tag's text,
// and Cancel leaves the row as it was, not edited.
#include <gtest/gtest.h>

#include <optional>

#include "src/app/mdpanel/DlgMetapanelDateTimeSel.h"
#include "src/app/mdpanel/RKControlEditor.h"
#include "src/app/tests/mdpanel/MdPanelTestSupport.h"
#include "src/app/tests/mdpanel/TagControlTestSupport.h"
#include "testsupport/FreshProcess.h"
#include "testsupport/ModalScript.h"
#include "testsupport/OwnProgram.h"
#include "testsupport/ScopedEnv.h"
#include "testsupport/SystemTimeOf.h"
#include "ui/DateTimeCtrls.h"
#include "win32/Paths.h"
#include "win32/TextConv.h"

namespace {

std::string DateDialogUtf8(const CString& text) { return plat::ToUtf8(std::u16string(text.GetString())); }

// What the dialog showed as it opened, and the answer given to it.
struct DateDialogSeen {
  bool opened = false;
  SYSTEMTIME day{}, time{};
  bool dateEnabled = false, timeEnabled = false;
};

// Answers the next chooser: the day and time set as the user would, then
// OK, or Cancel.
void DateDialogAnswer(testsupport::ModalScript& script, DateDialogSeen& seen, bool ok, SYSTEMTIME day,
                      SYSTEMTIME time) {
  // The step runs after this function has returned, so the day, the time and the answer are
  // captured by value. The seen record is captured by reference and has to outlive the script.
  script.step = [&seen, ok, day, time] {
    HWND dialog = ::GetActiveWindow();
    // Looking up both controls tells the chooser from any other window that is active, such as the
    // panel's host; until both exist the step reports false and touches nothing.
    HWND calendar = dialog ? ::GetDlgItem(dialog, CDlgMetapanelDateTimeSel::kIDCalendar) : nullptr;
    HWND picker = dialog ? ::GetDlgItem(dialog, CDlgMetapanelDateTimeSel::kIDTime) : nullptr;
    if (!calendar || !picker) return false;
    // Set only once both controls are found, so a test that waits for it knows the dialog really
    // came up. The values are read before new ones are set, because setting overwrites what the
    // dialog opened with.
    seen.opened = true;
    ::SendMessageW(calendar, MCM_GETCURSEL, 0, reinterpret_cast<LPARAM>(&seen.day));
    ::SendMessageW(picker, DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&seen.time));
    // The enabled states are recorded but do not decide what is sent: messages reach a disabled
    // control too. For a time tag the calendar is still given the new day, and the row's text must
    // come out without it.
    seen.dateEnabled = ::IsWindowEnabled(calendar);
    seen.timeEnabled = ::IsWindowEnabled(picker);
    ::SendMessageW(calendar, MCM_SETCURSEL, 0, reinterpret_cast<LPARAM>(&day));
    ::SendMessageW(picker, DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&time));
    ::SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(ok ? IDOK : IDCANCEL, BN_CLICKED), 0);
    return true;
  };
  script.Start();
}

// Holds the program, the store, the container and the panel for one test. They are optionals
// because they are built only in the fresh process; elsewhere they stay empty and the test body
// returns at its first line.
class DateDialog : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!testsupport::IsFreshProcess()) return;
    program_.emplace(folder_);
    // A fatal failure here keeps the test body from running, but TearDown still runs, with the
    // later members empty.
    ASSERT_TRUE(program_->Started());
    const std::optional<std::u16string> file =
        plat::ToWindowsPath(testsupport::OwnProgramFolder() + "/../share/Quelltar/Orvida5/resources/orvida5res.xml");
    ASSERT_TRUE(file);
    CString error;
    ASSERT_TRUE(CRKResManager::Instance()->Load(file->c_str(), error, false)) << DateDialogUtf8(error);
    store_.emplace();
    container_.emplace();
    container_->SetLayoutForTesting(tagcontroltest::kLabelWidth, 0);
    // The container works on the store's own metabase and thesaurus through pointers, so the store
    // has to be built first and live longer.
    container_->SetMetabase(&store_->Metabase());
    container_->SetThesaurus(store_->Thesaurus());
    panel_.emplace(&*container_);
  }
  void TearDown() override {
    // The window goes while the container and the store behind it still exist. Both checks are
    // needed: the panel may never have been built, or may have been built but never shown.
    if (panel_ && panel_->GetSafeHwnd()) panel_->DestroyWindow();
  }

  // The order matters: members are destroyed from the last to the first, so the panel goes before
  // the container it points to, then the store, the program and the folder.
  testsupport::TestFolder folder_;
  std::optional<mdpaneltest::Program> program_;
  std::optional<tagcontroltest::Store> store_;
  std::optional<CRKControlContainerWnd> container_;
  std::optional<tagcontroltest::Panel> panel_;
};

}  // namespace

TEST_F(DateDialog, ThePickedValueReachesTheEditAndCancelLeavesTheRow) {
  if (!testsupport::InFreshProcess()) return;
  // Dates and times are written without a zone in UTC.
  testsupport::ScopedEnv zone("TZ", "UTC");
  const tagcontroltest::Tags& tags = store_->Ids();
  container_->SetDisplayValues(tagcontroltest::Merged(
      store_->Metabase(),
      {{tags.dateTime, {u"2024:05:01 10:30:00"}}, {tags.date, {u"2024:05:01"}}, {tags.time, {u"10:30:00"}}}));
  SControlDef def;
  def.nTagID = tags.dateTime;
  CRKControlEditor& dateTime = panel_->Add<CRKControlEditor>(&def, DWORD(0x80));
  def.nTagID = tags.date;
  CRKControlEditor& date = panel_->Add<CRKControlEditor>(&def, DWORD(0x80));
  def.nTagID = tags.time;
  CRKControlEditor& time = panel_->Add<CRKControlEditor>(&def, DWORD(0x80));
  ASSERT_TRUE(panel_->Show(&program_->Host()));
  panel_->LayOutAndLoad();

  // The day and the clock come from separate structures, as the dialog has a control for each.
  const SYSTEMTIME picked = testsupport::SystemTimeOf(2024, 6, 15);
  const SYSTEMTIME clock = testsupport::SystemTimeOf(2024, 6, 15, 8, 15, 30);
  const struct Case {
    const char* name;
    CRKControlEditor* row;
    bool ok;
    bool dateEnabled, timeEnabled;
    // An accepted value is written with hundredths, as in 08:15:30.00, while the stored text has
    // none. The Cancel case therefore also shows that the row's text was not written anew.
    const char* text;  // the row's text afterwards
    bool editing;
  } cases[] = {
      {"date and time, OK", &dateTime, true, true, true, "2024:06:15 08:15:30.00", true},
      {"date, OK", &date, true, true, false, "2024:06:15", true},
      {"time, OK", &time, true, false, true, "08:15:30.00", true},
      {"date and time, Cancel", &dateTime, false, true, true, "2024:05:01 10:30:00", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The date and time row serves the first and the last case. Loading the value again and
    // marking it unchanged gives each case the same start, so a changed state afterwards comes
    // from this dialog.
    c.row->LoadValue();
    c.row->SetEditState(CRKControlBase::eEditUnchanged);
    ASSERT_TRUE(panel_->BeginEdit(c.row, 0));
    // Declared before the script, whose step writes to it, so it is destroyed after the script.
    DateDialogSeen seen;
    testsupport::ModalScript script;
    DateDialogAnswer(script, seen, c.ok, picked, clock);
    // The script is already started at this point, because a modal dialog can hold this call until
    // something answers it.
    c.row->GetInner()->SendMessage(WM_COMMAND, CRKControlEditor::eCmdSelDate, 0);
    ASSERT_TRUE(testsupport::PumpUntil([&] { return seen.opened; }));
    // OK leaves the edit open with the picked text in it; Cancel closes it, and for that the wait
    // is needed.
    ASSERT_TRUE(testsupport::PumpUntil([&] { return panel_->IsEditing() == c.editing; }));
    // The dialog opened at the row's value, with the tag's parts enabled.
    if (c.dateEnabled) {
      EXPECT_EQ(seen.day.wYear, 2024);
      EXPECT_EQ(seen.day.wMonth, 5);
      EXPECT_EQ(seen.day.wDay, 1);
    }
    if (c.timeEnabled) {
      EXPECT_EQ(seen.time.wHour, 10);
      EXPECT_EQ(seen.time.wMinute, 30);
    }
    EXPECT_EQ(seen.dateEnabled, c.dateEnabled);
    EXPECT_EQ(seen.timeEnabled, c.timeEnabled);
    EXPECT_EQ(DateDialogUtf8(c.row->GetText()), c.text);
    if (c.editing) {
      // The row's text and the text in its open edit are separate calls, and both must give the
      // picked value.
      EXPECT_EQ(DateDialogUtf8(c.row->GetCurrentText()), c.text);
      EXPECT_EQ(panel_->GetActiveControl(), c.row);
      EXPECT_EQ(c.row->GetEditState(), CRKControlBase::eEditChanged);
    } else {
      EXPECT_EQ(c.row->GetEditState(), CRKControlBase::eEditUnchanged);
    }
    panel_->EndEdit(true);
    script.DestroyWindow();
  }
}

TEST_F(DateDialog, AValueThatIsNoDateStartsAtNow) {
  if (!testsupport::InFreshProcess()) return;
  CDlgMetapanelDateTimeSel dialog(CDlgMetapanelDateTimeSel::eModeDate | CDlgMetapanelDateTimeSel::eModeTime,
                                  &program_->Host());
  dialog.m_value.SetStatus(COleDateTime::invalid);
  DateDialogSeen seen;
  testsupport::ModalScript script;
  // Taken before the dialog opens and again after it closes. If it opens around midnight from 30
  // April to 1 May, the day shown matches one of the two.
  const COleDateTime before = COleDateTime::GetCurrentTime();
  DateDialogAnswer(script, seen, true, testsupport::SystemTimeOf(2023, 2, 28), testsupport::SystemTimeOf(2023, 2, 28, 23, 59, 58));
  ASSERT_EQ(dialog.DoModal(), IDOK);
  const COleDateTime today = COleDateTime::GetCurrentTime();
  ASSERT_TRUE(seen.opened);
  // The day shown is today's (the day may turn while the dialog opens).
  EXPECT_TRUE((seen.day.wDay == before.GetDay() && seen.day.wMonth == before.GetMonth()) ||
              (seen.day.wDay == today.GetDay() && seen.day.wMonth == today.GetMonth()));
  ASSERT_EQ(dialog.m_value.GetStatus(), COleDateTime::valid);
  // The answer has to turn the invalid value into a valid one, exact to the second, with the day
  // from the calendar and the time from the picker.
  EXPECT_EQ(DateDialogUtf8(dialog.m_value.Format(u"%Y-%m-%d %H:%M:%S")), "2023-02-28 23:59:58");
  script.DestroyWindow();
}
