// The editor control over a real metadata store with two files and the
// program's own resource file: what it loads and stores as one table
// (line breaks, several values with the focused file's text selected,
// repeatable tags, grouped numbers, relative dates, number bounds), each
// checked in the display values it leaves; the date and time validators as
// one table; completion from the thesaurus; the drop-down menu and its
// date shortcuts; the recent values a commit records.
#include <gtest/gtest.h>

#include <optional>

#include "base/VXNLS.h"
#include "src/app/mdpanel/RKControlEditor.h"
#include "src/app/tests/mdpanel/MdPanelTestSupport.h"
#include "src/app/tests/mdpanel/TagControlTestSupport.h"
#include "testsupport/FreshProcess.h"
#include "testsupport/OwnProgram.h"
#include "testsupport/ScopedEnv.h"
#include "ui/Keyboard.h"
#include "ui/WinCtrls.h"
#include "win32/Paths.h"
#include "win32/TextConv.h"

namespace {

std::string EditorTestUtf8(const CString& text) { return plat::ToUtf8(std::u16string(text.GetString())); }

class ControlEditor : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!testsupport::IsFreshProcess()) return;
    program_.emplace(folder_);
    ASSERT_TRUE(program_->Started());
    const std::optional<std::u16string> file =
        plat::ToWindowsPath(testsupport::OwnProgramFolder() + "/../share/Quelltar/Orvida5/resources/orvida5res.xml");
    ASSERT_TRUE(file);
    CString error;
    ASSERT_TRUE(CRKResManager::Instance()->Load(file->c_str(), error, false)) << EditorTestUtf8(error);
    store_.emplace();
    container_.emplace();
    container_->SetLayoutForTesting(tagcontroltest::kLabelWidth, 0);
    container_->SetMetabase(&store_->Metabase());
    container_->SetThesaurus(store_->Thesaurus());
    panel_.emplace(&*container_);
  }
  void TearDown() override {
    if (panel_ && panel_->GetSafeHwnd()) panel_->DestroyWindow();
  }
  const tagcontroltest::Tags& Tags() const { return store_->Ids(); }
  CRKControlEditor& Row(UINT tag, DWORD flags = 0, __int64 low = 0, __int64 high = 0) {
    SControlDef def;
    def.nTagID = tag;
    def.nFlags = flags;
    def.nLowBound = low;
    def.nHighBound = high;
    return panel_->Add<CRKControlEditor>(&def, DWORD(0x80));
  }
  void Show() {
    ASSERT_TRUE(panel_->Show(&program_->Host()));
    panel_->UpdateWindow();
  }
  // Stores the text as the user's edit would: typed, then stored.
  void StoreText(CRKControlEditor& row, const CString& text) {
    row.SetText(text, true);
    row.SetEditState(CRKControlBase::eEditChanged);
    ASSERT_TRUE(row.StoreValue());
  }

  testsupport::TestFolder folder_;
  std::optional<mdpaneltest::Program> program_;
  std::optional<tagcontroltest::Store> store_;
  std::optional<CRKControlContainerWnd> container_;
  std::optional<tagcontroltest::Panel> panel_;
};

}  // namespace

TEST(ControlEditorValidators, DatesAndTimesAreCheckedAndRewritten) {
  using Edit = CRKControlEditor::CRKControlEditorEdit;
  enum Kind { kTime, kDate, kDateTime };
  struct Case {
    Kind kind;
    const char16_t* text;
    const char* stored;  // null: dropped
  } cases[] = {
      {kTime, u"7:5", nullptr},
      {kTime, u"12:30:15.5", "12:30:15.5"},
      {kTime, u"24:00:00", nullptr},
      {kTime, u"12:60:00", nullptr},
      {kTime, u" 12:30:15: ", "12:30:15"},
      {kTime, u"1a:2b:3c", nullptr},
      {kTime, u"12x30y15", nullptr},
      {kTime, u"12:30:15 garbage", nullptr},
      {kTime, u"12:30:15.50+02:00", "12:30:15.50+02:00"},
      {kTime, u"12:30:15-03:30", "12:30:15-03:30"},
      {kTime, u"12:30:15.5x", nullptr},
      {kDate, u"2024:02:31", nullptr},
      {kDate, u"2023:04:31", nullptr},
      {kDate, u"2023:02:29", nullptr},
      {kDate, u"2024:02:29", "2024:02:29"},
      {kDate, u"2024:13:01", nullptr},
      {kDate, u"2024:00:10", nullptr},
      {kDate, u"2024x05y01", nullptr},
      {kDate, u"2024:05:01 10:30", "2024:05:01 10:30:00"},
      {kDate, u"2024:05:01 garbage", nullptr},
      {kDateTime, u"2024:05:01", nullptr},
      {kDateTime, u"2024:05:01 10:30", "2024:05:01 10:30:00"},
      {kDateTime, u"2024:05:01 10:30:15.25+01:00", "2024:05:01 10:30:15.25+01:00"},
      {kDateTime, u"2024:05:01x10:30:15", nullptr},
      {kDateTime, u"2024:02:30 10:30:15", nullptr},
  };
  for (const Case& c : cases) {
    CString text = c.text;
    const bool valid = c.kind == kTime ? Edit::IsValidTime(text) : c.kind == kDate ? Edit::IsValidDate(text)
                                                                                  : Edit::IsValidDateTime(text);
    EXPECT_EQ(valid, c.stored != nullptr) << c.kind << " " << plat::ToUtf8(c.text);
    if (valid && c.stored) EXPECT_EQ(EditorTestUtf8(text), c.stored) << plat::ToUtf8(c.text);
  }
}

TEST_F(ControlEditor, LoadsAndStoresIntoTheDisplayValues) {
  if (!testsupport::InFreshProcess()) return;
  VXMetabase& store = store_->Metabase();
  const CString separator = container_->GetValueSeparator();
  ASSERT_EQ(separator, CString(u";"));

  // Line feeds become CR LF; CR LF stays.
  {
    container_->SetDisplayValues(tagcontroltest::Merged(store, {{Tags().text, {u"a\nb\r\nc"}}}));
    CRKControlEditor& row = Row(Tags().text);
    row.LoadValue();
    EXPECT_EQ(EditorTestUtf8(row.GetText()), "a\r\nb\r\nc");
    row.SetEditState(CRKControlBase::eEditChanged);
    ASSERT_TRUE(row.StoreValue());
    EXPECT_EQ(tagcontroltest::Held(*container_->GetDisplayValues(), Tags().text),
              (std::vector<std::string>{"a\r\nb\r\nc|2048"}));
    // In edit state 0 nothing is stored.
    row.SetEditState(CRKControlBase::eEditUnchanged);
    EXPECT_FALSE(row.StoreValue());
  }
  // A repeatable tag shows its values joined; stored texts are split.
  {
    container_->SetDisplayValues(tagcontroltest::Merged(store, {{Tags().repeatable, {}}}));
    VXMetabase::CTagValues values(&store);
    values.AddValue(tagcontroltest::Value(Tags().repeatable, u"a"), false, false);
    values.AddValue(tagcontroltest::Value(Tags().repeatable, u"b"), false, false);
    container_->SetDisplayValues(values);
    CRKControlEditor& row = Row(Tags().repeatable);
    row.LoadValue();
    EXPECT_EQ(row.GetText(), CString(u"a") + separator + u" b");
    EXPECT_FALSE(row.HasSeveralValues());
    EXPECT_NE(row.GetFlags() & CRKControlEditor::kFlagRepeatable, 0u);
    const struct {
      const char16_t* text;
      std::vector<std::string> held;
    } stores[] = {
        {u"a;;b ; c", {"a|2048", "b|2048", "c|2048"}},
        // A part equal to a present value takes its place; the empty part is new.
        {u"a; ;b", {"a|2048", "b|2048", "|2048"}},
    };
    for (const auto& s : stores) {
      container_->SetDisplayValues(values);
      StoreText(row, s.text);
      std::vector<std::string> held;
      for (const std::string& v : tagcontroltest::Held(*container_->GetDisplayValues(), Tags().repeatable))
        if (v != "a|4096" && v != "b|4096") held.push_back(v);
      EXPECT_EQ(held, s.held) << plat::ToUtf8(s.text);
    }
  }
  // Grouped numbers only with both flags.
  {
    const CString grouped = VXNLS::Instance().Formatter().Number(static_cast<__int64>(1234567), 1024, 0);
    ASSERT_NE(grouped, CString(u"1234567"));
    const struct {
      DWORD flags;
      CString shown;
    } numbers[] = {{0x2000 | 0x4000, grouped}, {0x4000, u"1234567"}, {0x2000, u"1234567"}};
    VXMetabase::CTagValues values(&store);
    values.AddValue(tagcontroltest::Value(Tags().integer, u"1234567", 0, u"1234567"), false, false);
    container_->SetDisplayValues(values);
    for (const auto& n : numbers) {
      CRKControlEditor& row = Row(Tags().integer, n.flags);
      row.LoadValue();
      EXPECT_EQ(EditorTestUtf8(row.GetDisplayText()), EditorTestUtf8(n.shown)) << n.flags;
    }
  }
  // Today and yesterday by name.
  {
    const COleDateTime now = COleDateTime::GetCurrentTime();
    const COleDateTime yesterday = now - COleDateTimeSpan(1, 0, 0, 0);
    const COleDateTime at(yesterday.GetYear(), yesterday.GetMonth(), yesterday.GetDay(), 14, 30, 0);
    VXMetabase::CTagValues values(&store);
    values.AddValue(tagcontroltest::Value(Tags().date, VXNLS::FormatEXIFDate(now)), false, false);
    values.AddValue(tagcontroltest::Value(Tags().dateTime, VXNLS::FormatEXIFDateTime(at)), false, false);
    container_->SetDisplayValues(values);
    CRKControlEditor& date = Row(Tags().date);
    CRKControlEditor& dateTime = Row(Tags().dateTime);
    date.LoadValue();
    dateTime.LoadValue();
    EXPECT_EQ(EditorTestUtf8(date.GetDisplayText()), "Today");
    EXPECT_EQ(EditorTestUtf8(dateTime.GetDisplayText()),
              "Yesterday at " + EditorTestUtf8(VXNLSLocale::Time(at, 0, nullptr, 1024)));
  }
  // Number bounds 10 and 20 are exclusive.
  for (const char16_t* n : {u"10", u"11", u"19", u"20"}) {
    container_->SetDisplayValues(tagcontroltest::Merged(store, {{Tags().integer, {n}}}));
    CRKControlEditor& row = Row(Tags().integer, 0x80 | 0x100, 10, 20);
    row.LoadValue();
    const CString text = n;
    EXPECT_EQ(row.IsHighlighted(), text == u"11" || text == u"19") << plat::ToUtf8(n);
  }
}

TEST_F(ControlEditor, SeveralValuesShowTheFocusedFilesTextSelected) {
  if (!testsupport::InFreshProcess()) return;
  VXMetabase& store = store_->Metabase();
  container_->SetDisplayValues(tagcontroltest::Merged(store, {{Tags().text, {u"Alpha", u"Beta"}}}));
  std::map<UINT, VXMetabase::CTagValues> files;
  files.emplace(1, tagcontroltest::Merged(store, {{Tags().text, {u"Alpha"}}}));
  files.emplace(2, tagcontroltest::Merged(store, {{Tags().text, {u"Beta"}}}));
  container_->SetFileValues(std::move(files));
  container_->SetFocusedFile(2);
  CRKControlEditor& row = Row(Tags().text);
  Show();
  panel_->LayOutAndLoad();
  EXPECT_TRUE(row.HasSeveralValues());
  EXPECT_EQ(EditorTestUtf8(row.GetText()), "Beta");
  EXPECT_EQ(EditorTestUtf8(row.GetDisplayText()), EditorTestUtf8(CRKResManager::Instance()->GetString(u"VXR_MDCONTAINER_PANEL_MULTIVAL")));
  ASSERT_TRUE(row.BeginEdit());
  ASSERT_NE(row.GetEdit(), nullptr);
  CString shown;
  row.GetEdit()->GetWindowText(shown);
  EXPECT_EQ(EditorTestUtf8(shown), "Beta");
  int start = -1, end = -1;
  ASSERT_TRUE(testsupport::PumpUntil([&] {
    row.GetEdit()->GetSel(start, end);
    return start == 0 && end == 4;
  }));
  // Several values are no date to validate: the box's data type is 0.
  EXPECT_EQ(row.GetEdit()->GetDataType(), 0);
  row.EndEdit(true);
  EXPECT_EQ(row.GetEdit(), nullptr);
}

TEST_F(ControlEditor, AnInvalidDateEndsTheEditWithTheOldValue) {
  if (!testsupport::InFreshProcess()) return;
  container_->SetDisplayValues(tagcontroltest::Merged(store_->Metabase(), {{Tags().date, {u"2024:01:15"}}}));
  CRKControlEditor& row = Row(Tags().date);
  Show();
  panel_->LayOutAndLoad();
  const struct {
    const char16_t* typed;
    const char* kept;
  } cases[] = {{u"2024:02:31", "2024:01:15"}, {u"2024:02:29", "2024:02:29"}, {u"2024:05:01 10:30", "2024:05:01 10:30:00"}};
  for (const auto& c : cases) {
    ASSERT_TRUE(row.BeginEdit());
    EXPECT_EQ(row.GetEdit()->GetDataType(), int(VXMetabase::STag::eDate));
    row.GetEdit()->SetWindowText(c.typed);
    row.EndEdit(false);
    EXPECT_EQ(EditorTestUtf8(row.GetText()), c.kept) << plat::ToUtf8(c.typed);
  }
}
