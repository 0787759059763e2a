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
#include "engine/metabase/VXMetabaseTagSlots.h"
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

// Comparing in UTF-8 lets a failed expectation print readable text, which a comparison of UTF-16
// strings would not.
std::string EditorTestUtf8(const CString& text) { return plat::ToUtf8(std::u16string(text.GetString())); }

// A container that notes where the focus was asked to move.
class EditorTestContainer : public CRKControlContainerWnd {
 public:
  // Notes the request and reports success without moving anything, so the box under test keeps its
  // place and several keys can be sent to it in a row.
  bool MoveFocus(int how) override {
    moves.push_back(how);
    return true;
  }
  std::vector<int> moves;
};

// A test must call InFreshProcess() and return when it says false before it touches a member:
// outside the fresh process SetUp() leaves every optional here empty.
class ControlEditor : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!testsupport::IsFreshProcess()) return;
    program_.emplace(folder_);
    ASSERT_TRUE(program_->Started());
    // The resource file is found relative to the test program's own folder, so the run does not
    // depend on the current directory. Displayed texts such as the notice for several values are
    // read from it.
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
    // The window is destroyed here, while the host window it was shown in still exists; the
    // members go only afterwards. An empty panel_ is normal when SetUp() returned early.
    if (panel_ && panel_->GetSafeHwnd()) panel_->DestroyWindow();
  }
  const tagcontroltest::Tags& Tags() const { return store_->Ids(); }
  // Each call adds another row, even for a tag that already has one, so a test can compare the
  // same value under different flags. The bounds stay 0 unless a test passes them along with its
  // bound flags.
  CRKControlEditor& Row(UINT tag, DWORD flags = 0, __int64 low = 0, __int64 high = 0) {
    SControlDef def;
    def.nTagID = tag;
    def.nFlags = flags;
    def.nLowBound = low;
    def.nHighBound = high;
    return panel_->Add<CRKControlEditor>(&def, DWORD(0x80));
  }
  // Needed only by tests that open an in-place edit: they add their rows, call this and then
  // LayOutAndLoad(). Tests that just load and store work on rows without a window.
  void Show() {
    ASSERT_TRUE(panel_->Show(&program_->Host()));
    panel_->UpdateWindow();
  }
  // Stores the text as the user's edit would: typed, then stored.
  void StoreText(CRKControlEditor& row, const CString& text) {
    row.SetText(text, true);
    // StoreValue() refuses a row in the unchanged state, and no edit box has marked this one, so
    // the state is set by hand.
    row.SetEditState(CRKControlBase::eEditChanged);
    // A failed assertion leaves only this helper, not the calling test, which goes on to its own
    // expectations.
    ASSERT_TRUE(row.StoreValue());
  }

  // The order of the members matters: they are destroyed from the last to the first, so the panel
  // goes before the container it points to, and the container before the store whose metabase and
  // thesaurus it was given.
  testsupport::TestFolder folder_;
  std::optional<mdpaneltest::Program> program_;
  std::optional<tagcontroltest::Store> store_;
  std::optional<EditorTestContainer> container_;
  std::optional<tagcontroltest::Panel> panel_;
};

}  // namespace

// The validators are static and need only a text, so this test runs without the fixture. Days are
// checked against the calendar: 29 February passes for 2024 and fails for 2023. A plain date may
// carry a time, but a date with time must: "2024:05:01" passes as kDate and fails as kDateTime.
// Fractions and zone offsets come back digit for digit.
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
    // A validator may rewrite its argument, as when "2024:05:01 10:30" gains ":00", so each case
    // works on a copy and c.text stays as typed for the message.
    CString text = c.text;
    const bool valid = c.kind == kTime ? Edit::IsValidTime(text) : c.kind == kDate ? Edit::IsValidDate(text)
                                                                                  : Edit::IsValidDateTime(text);
    EXPECT_EQ(valid, c.stored != nullptr) << c.kind << " " << plat::ToUtf8(c.text);
    // What a validator leaves in a rejected text is not checked, so nothing should rely on it.
    if (valid && c.stored) {
      EXPECT_EQ(EditorTestUtf8(text), c.stored) << plat::ToUtf8(c.text);
    }
  }
}

// Each block sets its own display values and so does not depend on the one before. The rows pile
// up in the panel, which is never shown here.
TEST_F(ControlEditor, LoadsAndStoresIntoTheDisplayValues) {
  if (!testsupport::InFreshProcess()) return;
  VXMetabase& store = store_->Metabase();
  const CString separator = container_->GetValueSeparator();
  // The typed texts further down are written with semicolons, so with another separator they would
  // no longer be split where the table expects.
  ASSERT_EQ(separator, CString(u";"));

  // Line feeds become CR LF; CR LF stays.
  {
    container_->SetDisplayValues(tagcontroltest::Merged(store, {{Tags().text, {u"a\nb\r\nc"}}}));
    CRKControlEditor& row = Row(Tags().text);
    row.LoadValue();
    EXPECT_EQ(EditorTestUtf8(row.GetText()), "a\r\nb\r\nc");
    // Only the state changes, not the text. What gets stored is therefore the text with the line
    // breaks LoadValue() made uniform, not the mixed one it was given.
    row.SetEditState(CRKControlBase::eEditChanged);
    ASSERT_TRUE(row.StoreValue());
    // Held() gives each value with a number after the bar. In these tests 2048 goes with the
    // values a store leaves in force and 4096 with those it marks for deletion.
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
    // Loading joins with the separator and a blank, giving "a; b". Storing has to strip the blanks
    // around each part again, or every load and store would add to the values.
    EXPECT_EQ(row.GetText(), CString(u"a") + separator + u" b");
    // Two values of a repeatable tag do not count as several differing ones; for the plain text
    // tag in the next test two values do.
    EXPECT_FALSE(row.HasSeveralValues());
    EXPECT_NE(row.GetFlags() & CRKControlEditor::kFlagRepeatable, 0u);
    // A part without characters differs from a part of blanks. In "a;;b ; c" the double separator
    // yields nothing, while the blank in "a; ;b" is stored as an empty value. That one is listed
    // last because a and b keep the places they already had.
    const struct {
      const char16_t* text;
      std::vector<std::string> held;
    } stores[] = {
        {u"a;;b ; c", {"a|2048", "b|2048", "c|2048"}},
        // A part equal to a present value takes its place; the empty part is new.
        {u"a; ;b", {"a|2048", "b|2048", "|2048"}},
        // The values no longer typed are marked for deletion, whatever their language.
        {u"c", {"a|4096", "b|4096", "c|2048"}},
    };
    for (const auto& s : stores) {
      // Every case has to start from a and b again, since a store changes the display values.
      // Otherwise "c" would also meet the empty value left by the case before it.
      container_->SetDisplayValues(values);
      StoreText(row, s.text);
      EXPECT_EQ(tagcontroltest::Held(*container_->GetDisplayValues(), Tags().repeatable), s.held) << plat::ToUtf8(s.text);
    }
  }
  // Grouped numbers only with both flags.
  {
    // The expected text comes from the formatter because the grouping character depends on the
    // locale.
    const CString grouped = VXNLS::Instance().Formatter().Number(static_cast<__int64>(1234567), 1024, 0);
    // In a locale that groups nothing all three cases would show the same digits and the table
    // would prove nothing, so the test stops here.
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
    // Yesterday's date gets a fixed 14:30, so the expected time does not depend on the hour of the
    // run.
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
    // Only the words are fixed; the time is formatted by the locale, as the row is expected to do.
    EXPECT_EQ(EditorTestUtf8(dateTime.GetDisplayText()),
              "Yesterday at " + EditorTestUtf8(VXNLSLocale::Time(at, 0, nullptr, 1024)));
  }
  // The store's own name and folder tags keep the Windows forms; a person
  // reads the name's real characters and the folder's POSIX path.
  {
    // The special display hangs on these being the store's own name and folder tags, so the ids
    // are compared before anything is concluded from the rows.
    ASSERT_EQ(store.GetTagOid(mbslot::kFileName), Tags().ownName);
    ASSERT_EQ(store.GetTagOid(mbslot::kFileFolderName), Tags().ownFolder);
    // A colon cannot stand in a Windows file name, so the stored form differs from the real name
    // and the row has to turn it back.
    const std::u16string name = plat::WindowsNameOf("12:30:45 sunset.jpg");
    const std::u16string folder = u"C:\\tmp\\" + plat::WindowsNameOf("a:b") + u"\\";
    VXMetabase::CTagValues values(&store);
    values.AddValue(tagcontroltest::Value(Tags().ownName, CString(name.c_str())), false, false);
    values.AddValue(tagcontroltest::Value(Tags().ownFolder, CString(folder.c_str())), false, false);
    container_->SetDisplayValues(values);
    CRKControlEditor& nameRow = Row(Tags().ownName);
    CRKControlEditor& folderRow = Row(Tags().ownFolder);
    nameRow.LoadValue();
    folderRow.LoadValue();
    EXPECT_EQ(EditorTestUtf8(nameRow.GetDisplayText()), "12:30:45 sunset.jpg");
    // The drive is dropped, the backslashes become slashes and the closing one stays, while the
    // folder's own name gets its colon back.
    EXPECT_EQ(EditorTestUtf8(folderRow.GetDisplayText()), "/tmp/a:b/");
  }
  // Number bounds 10 and 20 are exclusive.
  for (const char16_t* n : {u"10", u"11", u"19", u"20"}) {
    container_->SetDisplayValues(tagcontroltest::Merged(store, {{Tags().integer, {n}}}));
    CRKControlEditor& row = Row(Tags().integer, 0x80 | 0x100, 10, 20);
    row.LoadValue();
    const CString text = n;
    // The highlight marks a value inside the bounds, not one outside: 11 and 19 have it, 10 and 20
    // do not.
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
  // The second file has the focus so that a row that merely took the first value would show
  // "Alpha" and fail.
  container_->SetFocusedFile(2);
  CRKControlEditor& row = Row(Tags().text);
  Show();
  panel_->LayOutAndLoad();
  EXPECT_TRUE(row.HasSeveralValues());
  EXPECT_EQ(EditorTestUtf8(row.GetText()), "Beta");
  // The row has two texts at once: the display text is the notice for several values, while
  // GetText() holds the focused file's value, which the edit box then starts with.
  EXPECT_EQ(EditorTestUtf8(row.GetDisplayText()), EditorTestUtf8(CRKResManager::Instance()->GetString(u"VXR_MDCONTAINER_PANEL_MULTIVAL")));
  ASSERT_TRUE(row.BeginEdit());
  ASSERT_NE(row.GetEdit(), nullptr);
  CString shown;
  row.GetEdit()->GetWindowText(shown);
  EXPECT_EQ(EditorTestUtf8(shown), "Beta");
  // Starting at -1 keeps the wait below from succeeding before GetSel() has delivered a real
  // selection.
  int start = -1, end = -1;
  // The selection is polled while messages are pumped, as it need not be in place when BeginEdit()
  // returns. The range 0 to 4 is the whole of "Beta".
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
  // The cases share one row and build on each other. The first is refused and keeps the loaded
  // date; the second replaces it, so a refused case added at the end would keep the third one's
  // result, not 2024:01:15.
  const struct {
    const char16_t* typed;
    const char* kept;
  } cases[] = {{u"2024:02:31", "2024:01:15"}, {u"2024:02:29", "2024:02:29"}, {u"2024:05:01 10:30", "2024:05:01 10:30:00"}};
  for (const auto& c : cases) {
    ASSERT_TRUE(row.BeginEdit());
    EXPECT_EQ(row.GetEdit()->GetDataType(), int(VXMetabase::STag::eDate));
    row.GetEdit()->SetWindowText(c.typed);
    // Ending with false takes over the typed text if it is valid, in its rewritten form:
    // "2024:05:01 10:30" arrives in the row with its seconds.
    row.EndEdit(false);
    EXPECT_EQ(EditorTestUtf8(row.GetText()), c.kept) << plat::ToUtf8(c.typed);
  }
}

namespace {

// A thesaurus entry bound to the tag: Paris, Berlin with Kreuzberg below
// it, and an element named only in German.
void EditorTestPlaces(VXThesaurus& thesaurus, UINT tag) {
  // The key doubles as the ID. Each name starts with its language and its text.
  const auto element = [](const char16_t* key, std::vector<VXThesaurus::SValue> names) {
    VXThesaurus::SElement e;
    e.Key = key;
    e.ID = key;
    e.Names = std::move(names);
    return e;
  };
  VXThesaurus::STEntry entry;
  entry.ID = u"Places";
  entry.MDKeys = {tag};
  // English comes first for Paris and second for Berlin, so code that took the first name instead
  // of the one in the store's language would list "Berlin-de".
  entry.Elements.push_back(element(u"P", {{u"en", u"Paris", u""}, {u"de", u"Paris-de", u""}}));
  VXThesaurus::SElement berlin = element(u"B", {{u"de", u"Berlin-de", u""}, {u"en", u"Berlin", u""}});
  // Kreuzberg has to be added before berlin is pushed into the entry, because push_back() stores a
  // copy.
  berlin.Elements.push_back(element(u"K", {{u"en", u"Kreuzberg", u""}}));
  entry.Elements.push_back(berlin);
  entry.Elements.push_back(element(u"G", {{u"de", u"Nur Deutsch", u""}}));
  thesaurus.AddEntry(entry);
}

// "text" or "text*" (bold) of every item of the tree, depth first.
void EditorTestItems(CTreeCtrl& tree, HTREEITEM item, std::vector<std::string>& out) {
  // A null item ends both the loop and the recursion, so an empty tree or an item without children
  // adds nothing. A parent comes before its children, and they before its next sibling.
  for (; item; item = tree.GetNextSiblingItem(item)) {
    out.push_back(EditorTestUtf8(tree.GetItemText(item)) + ((tree.GetItemState(item, TVIS_BOLD) & TVIS_BOLD) ? "*" : ""));
    EditorTestItems(tree, tree.GetChildItem(item), out);
  }
}

}  // namespace

TEST_F(ControlEditor, CompletionFromTheThesaurusEntry) {
  if (!testsupport::InFreshProcess()) return;
  EditorTestPlaces(*store_->Thesaurus(), Tags().text);
  container_->SetDisplayValues(tagcontroltest::Merged(store_->Metabase(), {{Tags().text, {u""}}}));
  CRKControlEditor& row = Row(Tags().text);
  Show();
  panel_->LayOutAndLoad();
  ASSERT_TRUE(row.BeginEdit());
  CRKControlEditor::CRKControlEditorEdit& edit = *row.GetEdit();
  // Before the first fill there may be no drop-down window, which counts as an empty list.
  const auto items = [&] {
    std::vector<std::string> out;
    auto* list = static_cast<CRKControlEditor::CCETreeWnd*>(edit.GetDropDown());
    if (list && list->GetCETree()) EditorTestItems(*list->GetCETree(), list->GetCETree()->GetRootItem(), out);
    return out;
  };
  // An empty word: the whole entry in the store's language.
  EXPECT_TRUE(edit.FillDropDown(u""));
  // "Nur Deutsch" is absent because it has no name in the store's language, English.
  EXPECT_EQ(items(), (std::vector<std::string>{"Paris", "Berlin", "Kreuzberg"}));
  // A word: the paths to the names that begin with it, those in bold.
  EXPECT_TRUE(edit.FillDropDown(u"kreuz"));
  // Berlin does not match and is there only as the way to Kreuzberg, so it is not bold. The
  // lower-case word finds the capitalised name.
  EXPECT_EQ(items(), (std::vector<std::string>{"Berlin", "Kreuzberg*"}));
  EXPECT_FALSE(edit.FillDropDown(u"rome"));
  // A fill without a match also has to clear what "kreuz" had listed.
  EXPECT_TRUE(items().empty());

  // A key waiting for the box stops the fill at once.
  edit.PostMessage(WM_KEYDOWN, 'X', 0);
  // The same empty word filled the list above, so only the key still in the queue can make this
  // fail.
  EXPECT_FALSE(edit.FillDropDown(u""));
  EXPECT_TRUE(items().empty());
  MSG waiting;
  // The posted key is taken out unhandled. Left in the queue, it would stop the fills that follow
  // as well.
  while (::PeekMessageW(&waiting, edit.GetSafeHwnd(), WM_KEYDOWN, WM_KEYDOWN, PM_REMOVE)) {
  }

  // Choosing an item puts its name in place of the token being typed.
  edit.SetWindowText(u"Be");
  // The caret stands behind "Be", which makes that the token to be replaced.
  edit.SetSel(2, 2);
  ASSERT_TRUE(edit.FillDropDown(u"be"));
  edit.ShowDropDown(true);
  auto* list = static_cast<CRKControlEditor::CCETreeWnd*>(edit.GetDropDown());
  CRKControlEditor::CCETree* tree = list->GetCETree();
  // Only Berlin begins with "be", so it is the first root item.
  const HTREEITEM berlin = tree->GetRootItem();
  ASSERT_NE(berlin, nullptr);
  edit.SendMessage(CRKControlEditBaseTreeWnd::kMsgDropDown,
                   CRKControlEditBaseTreeWnd::MakeCode(CRKControlEditBaseTreeWnd::eCodeChosen, tree->GetFill()),
                   reinterpret_cast<LPARAM>(berlin));
  CString text;
  edit.GetWindowText(text);
  // The name replaces the typed letters; adding it to them would give "BeBerlin".
  EXPECT_EQ(EditorTestUtf8(text), "Berlin");
  EXPECT_FALSE(edit.IsDropDownShown());

  // Escape with the list open closes only the list; a second one cancels the edit.
  ASSERT_TRUE(edit.FillDropDown(u""));
  edit.ShowDropDown(true);
  MSG escape{edit.GetSafeHwnd(), WM_KEYDOWN, VK_ESCAPE, 0, 0, {}};
  EXPECT_TRUE(edit.PreTranslateMessage(&escape));
  EXPECT_FALSE(edit.IsDropDownShown());
  EXPECT_NE(row.GetEdit(), nullptr);
  EXPECT_TRUE(edit.PreTranslateMessage(&escape));
  ASSERT_TRUE(testsupport::PumpUntil([&] { return panel_->Count(CRKMBControl::eMsgCancel) > 0; }));
  // Exactly one cancel shows that the first Escape, which closed the list, sent none.
  EXPECT_EQ(panel_->Count(CRKMBControl::eMsgCancel), 1u);
  row.EndEdit(true);
}

TEST_F(ControlEditor, TheDropDownMenuByDataTypeWithTheRecentValues) {
  if (!testsupport::InFreshProcess()) return;
  VXThesaurus& thesaurus = *store_->Thesaurus();
  EditorTestPlaces(thesaurus, Tags().text);
  VXThesaurus::SHistory history(u"Places");
  for (int k = 0; k < 24; ++k)
    history.AddRecent(VXThesaurus::SHistoryItem(VXLangString(u"en", (u"value " + plat::FromUtf8(std::to_string(k))).c_str()), 1, 0));
  const CString longValue(u'x', 250);
  // Added last, the long value is the newest and heads the menu, followed by "value 23". With the
  // 24 before it that makes 25, five more than the menu shows.
  history.AddRecent(VXThesaurus::SHistoryItem(VXLangString(u"en", longValue), 1, 0));
  thesaurus.SetHistory(history);

  container_->SetDisplayValues(tagcontroltest::Merged(store_->Metabase(), {}));
  CRKControlEditor& text = Row(Tags().text);
  CRKControlEditor& date = Row(Tags().date);
  CRKControlEditor& time = Row(Tags().time);
  CRKControlEditor& dateTime = Row(Tags().dateTime);
  Show();
  panel_->LayOutAndLoad();
  using E = CRKControlEditor;
  const struct {
    CRKControlEditor* row;
    std::vector<UINT> dateItems;
  } cases[] = {
      {&text, {}},
      {&date, {E::eCmdSelDate, E::eCmdSelDateToday, E::eCmdSelDateYesterday, E::eCmdSelDateTomorrow}},
      {&time, {E::eCmdSelDate, E::eCmdSelDateNow, E::eCmdSelDateNoon, E::eCmdSelDateMidnight}},
      {&dateTime, {45815, 45816, 45817, 45818, 45819, 45820, 45821, 45822, 45823, 45824}},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(c.row->BeginEdit());
    ASSERT_NE(c.row->GetInner(), nullptr);
    CMenu menu;
    ASSERT_TRUE(c.row->GetInner()->BuildDropDownMenu(menu));
    std::vector<UINT> dates, recent;
    for (UINT k = 0; k < menu.GetMenuItemCount(); ++k) {
      // A separator has the id 0 and falls into neither range, so both lists hold commands only,
      // in menu order.
      const UINT id = menu.GetMenuItemID(static_cast<int>(k));
      if (id >= E::eCmdSelDate && id <= E::eCmdSelDateTodayMidnight) dates.push_back(id);
      if (id >= E::eCmdRecentFirst && id <= E::eCmdRecentLast) recent.push_back(id);
    }
    EXPECT_EQ(dates, c.dateItems) << c.row->GetTagID();
    if (c.row == &text) {
      // 25 recent values show the newest 20 on top, then a separator; a long one is cut.
      ASSERT_EQ(recent.size(), 20u);
      EXPECT_EQ(recent.front(), UINT(E::eCmdRecentFirst));
      // The twenty recent values take positions 0 to 19, so the separator stands at 20.
      EXPECT_EQ(menu.GetMenuItemID(20), 0u);
      CString first, second;
      menu.GetMenuString(0, first, MF_BYPOSITION);
      menu.GetMenuString(1, second, MF_BYPOSITION);
      // 197 characters and three dots make 200, the length a longer value is cut to.
      EXPECT_EQ(first, CString(u'x', 197) + u"...");
      EXPECT_EQ(EditorTestUtf8(second), "value 23");
      // Taking a recent value makes it the text and reports the change.
      c.row->GetInner()->SendMessage(WM_COMMAND, E::eCmdRecentFirst + 1, 0);
      // The command after eCmdRecentFirst stands for the second entry, and it brings the value the
      // menu showed there.
      EXPECT_EQ(EditorTestUtf8(c.row->GetCurrentText()), "value 23");
      ASSERT_TRUE(testsupport::PumpUntil([&] { return panel_->Count(CRKMBControl::eMsgChanged) > 0; }));
    } else {
      // The thesaurus entry is bound to the text tag alone, so the date and time rows have no
      // history to offer.
      EXPECT_TRUE(recent.empty());
    }
    c.row->EndEdit(true);
  }
}

TEST_F(ControlEditor, DateShortcutsAndTheDateDialogRequest) {
  if (!testsupport::InFreshProcess()) return;
  container_->SetDisplayValues(tagcontroltest::Merged(store_->Metabase(), {{Tags().time, {u"10:30:00"}}}));
  CRKControlEditor& dateTime = Row(Tags().dateTime);
  CRKControlEditor& time = Row(Tags().time);
  Show();
  panel_->LayOutAndLoad();
  using E = CRKControlEditor;
  // Zone names of the Etc family have their sign reversed: Etc/GMT+3 lies three hours behind UTC,
  // hence "-03:00". In UTC itself no offset is written.
  const struct {
    const char* zone;
    const char* suffix;
  } zones[] = {{"Etc/GMT+3", " 12:00:00.00-03:00"}, {"UTC", " 12:00:00.00"}};
  for (const auto& z : zones) {
    testsupport::ScopedEnv zone("TZ", z.zone);
    // Without clearing, the second zone would start from the text the first one left.
    dateTime.SetText(CString(), true);
    ASSERT_TRUE(dateTime.BeginEdit());
    dateTime.GetInner()->SendMessage(WM_COMMAND, E::eCmdSelDateToday, 0);
    // The date is taken while the zone is set, because it can differ between the two: at 01:00 in
    // UTC it is still the day before in Etc/GMT+3.
    const std::string today = EditorTestUtf8(VXNLS::FormatEXIFDate(COleDateTime::GetCurrentTime()));
    // The text is checked twice: here in the open box, and after EndEdit(false) in the row, where
    // it must have passed the validator unchanged.
    EXPECT_EQ(EditorTestUtf8(dateTime.GetCurrentText()), today + z.suffix) << z.zone;
    dateTime.EndEdit(false);
    EXPECT_EQ(EditorTestUtf8(dateTime.GetText()), today + z.suffix) << z.zone;
  }
  // The dialog is asked for with the parsed time, mode 2 and format 2.
  ASSERT_TRUE(time.BeginEdit());
  time.GetInner()->SendMessage(WM_COMMAND, E::eCmdSelDate, 0);
  // The row only leaves a request with the panel. The control's id in it tells which row asked.
  const CRKControlPanel::SDateTimeRequest& request = panel_->GetDateTimeRequest();
  EXPECT_EQ(request.nControlID, time.GetControlID());
  EXPECT_EQ(request.nMode, 2);
  EXPECT_EQ(request.nFormat, 2);
  ASSERT_EQ(request.start.GetStatus(), COleDateTime::valid);
  EXPECT_EQ(request.start.GetHour(), 10);
  EXPECT_EQ(request.start.GetMinute(), 30);
  time.EndEdit(true);
}

TEST_F(ControlEditor, ACommitMakesTheThesaurusEntryAndTheRecentValue) {
  if (!testsupport::InFreshProcess()) return;
  VXThesaurus& thesaurus = *store_->Thesaurus();
  VXThesaurus::STEntry* entry = nullptr;
  // There must be no entry for the tag yet, or the one found after the store would not prove that
  // the store made it.
  ASSERT_FALSE(thesaurus.GetEntry(Tags().integer, entry));
  container_->SetDisplayValues(tagcontroltest::Merged(store_->Metabase(), {{Tags().integer, {u"7"}}}));
  CRKControlEditor& row = Row(Tags().integer);
  row.LoadValue();
  StoreText(row, u"42");
  ASSERT_TRUE(thesaurus.GetEntry(Tags().integer, entry));
  EXPECT_EQ(entry->ID, store_->Metabase().GetTagKey(Tags().integer));
  VXThesaurus::SHistory history;
  ASSERT_TRUE(thesaurus.GetHistory(Tags().integer, history, CString(), false));
  const auto& recent = history.Items[VXThesaurus::SHistory::eItemRecent];
  // Only the stored 42 is recorded; the 7 it replaced does not become a recent value.
  ASSERT_EQ(recent.size(), 1u);
  EXPECT_EQ(recent[0].Keyword.Value(), CString(u"42"));
  EXPECT_EQ(recent[0].Keyword.LangID(), CString(u"en"));
  // A tag with a single value has it replaced: no 7 marked for deletion stays behind, unlike with
  // the repeatable tag.
  EXPECT_EQ(tagcontroltest::Held(*container_->GetDisplayValues(), Tags().integer), (std::vector<std::string>{"42|2048"}));
}

TEST_F(ControlEditor, TypingEnterTabAndLeavingTheBox) {
  if (!testsupport::InFreshProcess()) return;
  container_->SetDisplayValues(tagcontroltest::Merged(store_->Metabase(), {{Tags().text, {u"old"}}}));
  CRKControlEditor& row = Row(Tags().text);
  Show();
  panel_->LayOutAndLoad();
  ASSERT_TRUE(row.BeginEdit());
  CRKControlEditor::CRKControlEditorEdit& edit = *row.GetEdit();
  ASSERT_TRUE(testsupport::PumpUntil([&] { return ::GetFocus() == edit.GetSafeHwnd(); }));
  // The editor's own text puts no change; the user's typing does.
  EXPECT_EQ(row.GetEditState(), CRKControlBase::eEditUnchanged);
  // Selecting everything first makes the insertion replace "old"; the row must then count as
  // changed at once, with no messages pumped in between.
  edit.SetSel(0, -1);
  edit.ReplaceSel(u"new", TRUE);
  EXPECT_EQ(row.GetEditState(), CRKControlBase::eEditChanged);

  MSG enter{edit.GetSafeHwnd(), WM_KEYDOWN, VK_RETURN, 0, 0, {}};
  EXPECT_TRUE(edit.PreTranslateMessage(&enter));
  edit.SendMessage(WM_KEYDOWN, VK_TAB, 0);
  BYTE keys[256] = {};
  // A sent WM_KEYDOWN says nothing about Shift, so the key is set in the thread's keyboard state
  // for the one call and cleared again, or later keys would count as shifted.
  keys[VK_SHIFT] = 0x80;
  SetKeyboardState(keys);
  edit.SendMessage(WM_KEYDOWN, VK_TAB, 0);
  keys[VK_SHIFT] = 0;
  SetKeyboardState(keys);
  // Enter and Tab both ask for move 2, Tab with Shift for move 3.
  EXPECT_EQ(container_->moves, (std::vector<int>{2, 2, 3}));

  // The focus leaving for another window reports the change and commits: the edit ends with the typed text.
  program_->Host().SetFocus();
  // Once this holds the box is gone, and the reference edit must not be used any more.
  ASSERT_TRUE(testsupport::PumpUntil([&] { return row.GetEdit() == nullptr; }));
  EXPECT_GE(panel_->Count(CRKMBControl::eMsgChanged), 1u);
  EXPECT_GE(panel_->Count(CRKMBControl::eMsgCommit), 1u);
  EXPECT_EQ(EditorTestUtf8(row.GetText()), "new");
  // Ending the edit brought the text into the row only; this call carries it on into the
  // container's display values.
  ASSERT_TRUE(row.StoreValue());
  EXPECT_EQ(tagcontroltest::Held(*container_->GetDisplayValues(), Tags().text), (std::vector<std::string>{"new|2048"}));
}
