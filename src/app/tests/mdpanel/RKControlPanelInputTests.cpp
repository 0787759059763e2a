// A metadata panel section's input over a real metadata store on the
// offscreen platform: the label column's split drag as one table (a
// release under 6 pixels stores nothing, the 40-pixel and 90% bounds,
// Escape and leaving the window put the start ratio back); Tab with and
// without a focused row, and in a section of read-only rows; a click in
// the value column starts the row's editor, one in the edit-mode column
// toggles its edit state; a committed value the tag's validator refuses
// beeps and shows the stored value again, the working values unchanged,
// while a valid one of a tag with linked tags reloads the linked rows; the
// tool tips of a row's zones.
#include <gtest/gtest.h>

#include <optional>

#include "src/app/tests/mdpanel/MdPanelTestSupport.h"
#include "src/app/tests/mdpanel/SectionTestSupport.h"
#include "testsupport/FreshProcess.h"
#include "testsupport/OwnProgram.h"
#include "ui/ToolTips.h"
#include "win32/Paths.h"
#include "ui/Keyboard.h"
#include "ui/MessageBox.h"

namespace {

std::string PanelInputUtf8(const CString& text) { return plat::ToUtf8(std::u16string(text.GetString())); }

// Rig for tests that each run in a process of their own. The members are optionals because they
// can be built only after the process check in SetUp, and they are declared in the order they
// depend on each other: the container points into the store and the section is built on the
// container. Destruction runs the other way, section first, so a new member belongs after the ones
// it uses.
class PanelInput : public ::testing::Test {
 protected:
  void SetUp() override {
    // Outside a fresh process nothing is built and the optionals stay empty. Each test body
    // therefore returns on InFreshProcess before it touches a member.
    if (!testsupport::IsFreshProcess()) return;
    program_.emplace(folder_);
    ASSERT_TRUE(program_->Started());
    store_.emplace();
    container_.emplace();
    container_->SetMetabase(&store_->Metabase());
    ASSERT_TRUE(container_->Show(&program_->Host()));
    container_->RecalcLayout(false);
    // The values go in before the section exists, since LoadValues at the end of SetUp fills the
    // rows from them. Tests rely on "Harbour at dawn" in row 0 and "12" in row 4.
    container_->SetDisplayValues(tagcontroltest::Merged(
        store_->Metabase(), {{Tags().text, {u"Harbour at dawn"}}, {Tags().integer, {u"12"}}}));
    section_.emplace(&*container_);
    section_->AddTenRows(Tags());
    ASSERT_TRUE(section_->Create(WS_VISIBLE, CRect(0, 0, sectiontest::kContainerWidth, 500), &*container_, 2000));
    section_->LoadValues(false);
  }
  // TearDown also runs after a failed ASSERT in SetUp, so both the optional and its window are
  // checked. The section is a child of the container and goes first.
  void TearDown() override {
    if (section_ && section_->GetSafeHwnd()) section_->DestroyWindow();
    if (container_ && container_->GetSafeHwnd()) container_->DestroyWindow();
  }
  const tagcontroltest::Tags& Tags() const { return store_->Ids(); }
  // Middle of the row's height, read from the row at the time of the call, so a row moved by a
  // layout is still hit. MAKELPARAM keeps 16 bits of x: -100 travels as 0xFF9C and counts as
  // negative only if the receiver reads it as signed.
  LPARAM At(int x, int row) const {
    const CRect rect = section_->GetControl(row)->GetRect();
    return MAKELPARAM(x, rect.top + rect.Height() / 2);
  }
  // SendMessage returns after the section has handled the message, so its state can be checked on
  // the next line without pumping.
  void Mouse(UINT message, int x, int row) { section_->SendMessage(message, MK_LBUTTON, At(x, row)); }
  void Key(UINT key) { section_->SendMessage(WM_KEYDOWN, key, 0); }

  testsupport::TestFolder folder_;
  std::optional<mdpaneltest::Program> program_;
  std::optional<tagcontroltest::Store> store_;
  std::optional<sectiontest::Container> container_;
  std::optional<sectiontest::Section> section_;
};

}  // namespace

// Each case presses at x = 50 with a label column of 126 pixels, so the new width is 126 plus the
// distance moved. A drag to 118 gives 126 + 68 = 194. A drag to -100 gives -24, raised to 40, and
// one to 900 gives 976, cut to 344, the whole pixels in 90% of 383.
TEST_F(PanelInput, TheSplitDragKeepsTheLabelColumnInBounds) {
  if (!testsupport::InFreshProcess()) return;
  enum End { kRelease, kEscape, kLeaveThenRelease };
  const struct Case {
    const char* name;
    int row;
    std::vector<int> moves;  // x of each mouse move
    End end;
    int releaseX;
    double ratio;  // afterwards
    size_t stored;
  } cases[] = {
      // The panels' width, 383: the container's 400 less its scroll bar.
      {"under 6 pixels keeps the last move, stores nothing", 0, {55}, kRelease, 55, 131.0 / 383, 0},
      {"a drag of 68 pixels", 0, {80, 118}, kRelease, 118, 194.0 / 383, 1},
      {"no narrower than 40 pixels", 0, {-100}, kRelease, -100, 40.0 / 383, 1},
      {"no wider than 90%", 0, {900}, kRelease, 900, 344.0 / 383, 1},
      {"Escape puts the start back", 0, {118}, kEscape, 0, 0.33, 0},
      {"leaving puts the start back, the drag goes on", 0, {118}, kLeaveThenRelease, 150, 226.0 / 383, 1},
      {"a row with its label above starts no drag", 9, {118}, kRelease, 118, 0.33, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases share one container, so each starts from the same ratio: 0.33 * 383 = 126.39, a
    // label width of 126. The ASSERT below guards that start, as every expected ratio is derived
    // from it.
    container_->Layout().m_dRatio = 0.33;
    container_->RecalcLayout(false);
    ASSERT_EQ(container_->GetLabelWidth(), 126);
    container_->stored.clear();
    Mouse(WM_LBUTTONDOWN, 50, c.row);
    EXPECT_EQ(section_->IsSplitDragging(), c.row != 9);
    for (int x : c.moves) Mouse(WM_MOUSEMOVE, x, c.row);
    if (c.end == kEscape) {
      // Taken just before the key, so that only the layouts Escape causes are counted, not those
      // of the drag.
      const int runs = container_->layoutRuns;
      Key(VK_ESCAPE);
      EXPECT_EQ(container_->layoutRuns, runs + 2);
    } else {
      if (c.end == kLeaveThenRelease) {
        // Leaving resets the ratio but keeps the drag and its starting point. No move follows, so
        // the release alone must apply its x: 150 - 50 = 100, and 126 + 100 = 226.
        section_->SendMessage(WM_MOUSELEAVE, 0, 0);
        EXPECT_DOUBLE_EQ(container_->Layout().m_dRatio, 0.33);
        EXPECT_TRUE(section_->IsSplitDragging());
      }
      Mouse(WM_LBUTTONUP, c.releaseX, c.row);
    }
    EXPECT_FALSE(section_->IsSplitDragging());
    EXPECT_NEAR(container_->Layout().m_dRatio, c.ratio, 1e-9);
    EXPECT_EQ(container_->stored.size(), c.stored);
    // Closes any edit the click may have opened, so the next case's press meets an idle section.
    section_->EndEdit(true);
  }
}

TEST_F(PanelInput, TabFocusesTheFirstWritableRowOrMovesTheFocus) {
  if (!testsupport::InFreshProcess()) return;
  // With no row focused, Tab is settled inside the section, which focuses row 0. Once a row has
  // the focus, the key reaches the container as a move instead; `moves` staying empty here tells
  // the two paths apart.
  Key(VK_TAB);
  ASSERT_EQ(section_->GetFocusedControl(), section_->GetControl(0));
  EXPECT_TRUE(container_->moves.empty());
  Key(VK_TAB);
  EXPECT_EQ(container_->moves, std::vector<int>{2});
  Key(VK_HOME);
  Key(VK_END);
  // The codes pile up in the order of the keys: 2 from the second Tab, 0 from Home, 1 from End.
  EXPECT_EQ(container_->moves, (std::vector<int>{2, 0, 1}));
  // A read-only container makes every row read-only: Tab finds nothing.
  section_->ClearFocus(true);
  // The focus was cleared first, because with a focused row Tab would ask the container for a move
  // and not search the rows. LoadValues then has to run for the rows to take on the new read-only
  // state.
  container_->SetReadOnly(true);
  section_->LoadValues(false);
  Key(VK_TAB);
  EXPECT_EQ(section_->GetFocusedControl(), nullptr);
  EXPECT_EQ(section_->FindFocusable(0, nullptr), nullptr);
}

// As the cases show, modes 0 and 1 take the first and last writable row without a starting row, 3
// searches forward and 2 backward. Row 6 is read-only: forward from 5 gives 7, backward from 7
// gives 5. Forward from 9 wraps to 0 and backward from 0 to 9. The read-only row itself may be the
// start: from 6 forward gives 7.
TEST_F(PanelInput, FocusableRowsWrapRoundAndSkipReadOnlyOnes) {
  if (!testsupport::InFreshProcess()) return;
  CRKMBControl* fixed = section_->GetControl(6);
  ASSERT_TRUE(fixed->IsReadOnly());
  const struct Case {
    int mode, from;
    int expected;  // index, -1 none
  } cases[] = {
      {0, -1, 0}, {1, -1, 9}, {3, 5, 7}, {2, 7, 5}, {3, 9, 0}, {2, 0, 9}, {3, 6, 7},
  };
  for (const Case& c : cases) {
    CRKMBControl* from = c.from < 0 ? nullptr : section_->GetControl(c.from);
    EXPECT_EQ(section_->FindFocusable(c.mode, from), section_->GetControl(c.expected))
        << "mode " << c.mode << " from " << c.from;
  }
}

TEST_F(PanelInput, ClicksStartTheEditorOrToggleTheEditState) {
  if (!testsupport::InFreshProcess()) return;
  // S is the right edge of the label column. S + 40 lies in the value column, S - 10 in the
  // edit-mode column, which takes up the last 20 pixels before S.
  const int S = container_->GetLabelWidth();
  auto* text = static_cast<CRKControlEditor*>(section_->GetControl(0));
  Mouse(WM_LBUTTONDOWN, S + 40, 0);
  Mouse(WM_LBUTTONUP, S + 40, 0);
  // The editor's window need not exist when the click returns, so messages are pumped until it
  // does. GetEdit is tested first, as it may still be null.
  ASSERT_TRUE(testsupport::PumpUntil([&] { return text->GetEdit() && text->GetEdit()->GetSafeHwnd(); }));
  EXPECT_EQ(section_->GetActiveControl(), text);
  EXPECT_EQ(section_->GetFocusedControl(), text);
  section_->EndEdit(true);

  // The edit-mode column: 0 to 1 and back; a read-only row beeps.
  Mouse(WM_LBUTTONDOWN, S - 10, 4);
  EXPECT_EQ(section_->GetControl(4)->GetEditState(), CRKControlBase::eEditChanged);
  Mouse(WM_LBUTTONDOWN, S - 10, 4);
  EXPECT_EQ(section_->GetControl(4)->GetEditState(), CRKControlBase::eEditUnchanged);
  // The counter is compared with its value just before the click, so earlier beeps don't matter.
  // Row 4 was toggled twice and is back to unchanged, which leaves IsModified false at the end.
  const unsigned beeps = plat::ui::MessageBeepsForTesting();
  Mouse(WM_LBUTTONDOWN, S - 10, 6);
  EXPECT_EQ(plat::ui::MessageBeepsForTesting(), beeps + 1);
  EXPECT_EQ(section_->GetControl(6)->GetEditState(), CRKControlBase::eEditUnchanged);
  EXPECT_FALSE(section_->IsModified());
}

TEST_F(PanelInput, ARefusedValueBeepsAndShowsTheStoredOne) {
  if (!testsupport::InFreshProcess()) return;
  auto* number = static_cast<CRKControlEditor*>(section_->GetControl(4));
  const UINT message = CRKMBControl::ControlMessage();
  // Plays the editor's part by hand: start the edit, put the text in, then report the change and
  // after it the commit, both with the row's control ID. The ASSERT inside leaves only the lambda,
  // not the test.
  const auto commit = [&](CRKControlEditor* row, const CString& text) {
    ASSERT_TRUE(section_->BeginEdit(row, 0));
    row->SetValueText(text);
    section_->SendMessage(message, CRKMBControl::eMsgChanged, row->GetControlID());
    section_->SendMessage(message, CRKMBControl::eMsgCommit, row->GetControlID());
  };
  const unsigned beeps = plat::ui::MessageBeepsForTesting();
  // The tag is an integer, so "12abc" is refused: one beep, the edit over, and the row back to
  // "12", which is also still the container's value.
  commit(number, u"12abc");
  EXPECT_EQ(plat::ui::MessageBeepsForTesting(), beeps + 1);
  EXPECT_FALSE(section_->IsEditing());
  EXPECT_EQ(PanelInputUtf8(number->GetText()), "12");
  EXPECT_EQ(tagcontroltest::Held(*container_->GetDisplayValues(), Tags().integer),
            std::vector<std::string>{"12|0"});

  // A valid value of a tag with a linked tag: stored at once, the linked row reloaded.
  store_->Metabase().AddTagLinkForTesting(Tags().integer, Tags().text);
  auto* text = static_cast<CRKControlEditor*>(section_->GetControl(0));
  // Unsaved text in the linked row makes the reload visible. Committing 15 in row 4 must replace
  // it with the stored "Harbour at dawn" and clear its changed state.
  text->SetValueText(u"typed but not committed");
  text->SetEditState(CRKControlBase::eEditChanged);
  commit(number, u"15");
  // Still one beep in total: the valid value adds none.
  EXPECT_EQ(plat::ui::MessageBeepsForTesting(), beeps + 1);
  EXPECT_EQ(tagcontroltest::Held(*container_->GetDisplayValues(), Tags().integer).size(), 1u);
  // Only the part up to the bar is compared, the text of the value; what follows it is left open
  // here.
  EXPECT_EQ(tagcontroltest::Held(*container_->GetDisplayValues(), Tags().integer).front().substr(0, 3), "15|");
  EXPECT_EQ(PanelInputUtf8(text->GetText()), "Harbour at dawn");
  EXPECT_EQ(text->GetEditState(), CRKControlBase::eEditUnchanged);
  // The second row of the same tag is not linked to itself and keeps its state.
  EXPECT_EQ(number->GetEditState(), CRKControlBase::eEditChanged);
}

TEST_F(PanelInput, ToolTipsByZoneOfTheRow) {
  if (!testsupport::InFreshProcess()) return;
  const std::optional<std::u16string> file =
      plat::ToWindowsPath(testsupport::OwnProgramFolder() + "/../share/Quelltar/Orvida5/resources/orvida5res.xml");
  ASSERT_TRUE(file);
  CString error;
  // The edit-mode tips come from the resource file, so it must be loaded before their strings are
  // fetched. The check for empty strings below matters because two empty texts would compare as
  // equal.
  ASSERT_TRUE(CRKResManager::Instance()->Load(file->c_str(), error, false)) << PanelInputUtf8(error);
  SControlDef def;
  def.nTagID = Tags().text;
  def.strTagKey = u"XMP::xmp\\Title\\Title\\0";
  def.strHint = u"The picture's title";
  // The rows from SetUp give no hint, so one with a hint and a tag key is added. It goes to the
  // section through AddControl and is not deleted here.
  auto* hinted = new CRKControlEditor(&*section_, 11, &def, 0x80);
  hinted->SetSize(CSize(0, hinted->GetLineSize().cy));
  section_->AddControl(hinted);
  section_->LoadValues(false);
  const int S = container_->GetLabelWidth();
  // Read after the row was added and loaded, since the expected zones are built from its top and
  // bottom.
  const CRect row = hinted->GetRect();
  const CString resources[] = {CRKResManager::Instance()->GetString(u"VXR_MDCONTAINER_PANEL_TT_EDITMODE_INACTIVE"),
                               CRKResManager::Instance()->GetString(u"VXR_MDCONTAINER_PANEL_TT_EDITMODE_ACTIVE"),
                               CRKResManager::Instance()->GetString(u"VXR_MDCONTAINER_PANEL_TT_EDITMODE_READONLY")};
  for (const CString& text : resources) ASSERT_FALSE(text.IsEmpty());
  const struct Case {
    const char* name;
    CRKMBControl* control;
    int x;
    int state;
    bool shown;
    CRect rect;
    CString text;
  } cases[] = {
      {"the hint zone", hinted, 20, 0, true, CRect(8, row.top, 32, row.bottom),
       CString(u"The picture's title\r\n\r\nXMP::xmp\\Title\\Title\\0")},
      {"the label", hinted, 60, 0, true, CRect(8, row.top, S, row.bottom), def.strTagKey},
      {"the edit-mode column, unchanged", hinted, S - 10, 0, true, CRect(S - 20, row.top, S, row.bottom),
       resources[0]},
      {"the edit-mode column, changed", hinted, S - 10, 1, true, CRect(S - 20, row.top, S, row.bottom), resources[1]},
      {"the value", hinted, S + 10, 0, false, CRect(), CString()},
      {"a row without a hint", section_->GetControl(0), 20, 0, false, CRect(), CString()},
      {"a read-only row", section_->GetControl(6), S - 10, 0, true, CRect(), resources[2]},
  };
  // An empty expected rectangle means that the rectangle is not compared, as for the read-only
  // row. Where no tip is expected, the rest of the case is skipped.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.control->SetEditState(c.state);
    const CRect at = c.control->GetRect();
    CRect rect;
    CString text;
    ASSERT_EQ(section_->GetToolTipAt(CPoint(c.x, at.top + at.Height() / 2), rect, text), c.shown);
    if (!c.shown) continue;
    if (!c.rect.IsRectEmpty()) EXPECT_EQ(rect, c.rect);
    EXPECT_EQ(PanelInputUtf8(text), PanelInputUtf8(c.text));
    TOOLINFO info{};
    info.cbSize = sizeof(info);
    EXPECT_EQ(section_->OnToolHitTest(CPoint(c.x, at.top + at.Height() / 2), &info), c.control->GetControlID());
    // By the MFC convention the text handed out by OnToolHitTest is allocated with malloc and
    // released by its receiver, which is the test here.
    free(info.lpszText);
    c.control->SetEditState(0);
  }
}

// Text typed for one selection of files must not end up in the next. The reload has to end the
// edit, show the new value and clear the changed state; StoreValues then finds nothing to store
// and the container keeps "Quay at dusk".
TEST_F(PanelInput, AnEditInProgressIsDroppedWhenTheFilesChange) {
  if (!testsupport::InFreshProcess()) return;
  auto* text = static_cast<CRKControlEditor*>(section_->GetControl(0));
  ASSERT_TRUE(section_->BeginEdit(text, 0));
  text->SetValueText(u"typed for the old files");
  section_->SendMessage(CRKMBControl::ControlMessage(), CRKMBControl::eMsgChanged, text->GetControlID());
  // The container holds the new files' values, then the section loads them.
  container_->SetDisplayValues(tagcontroltest::Merged(store_->Metabase(), {{Tags().text, {u"Quay at dusk"}}}));
  section_->LoadValues(false);
  EXPECT_FALSE(section_->IsEditing());
  EXPECT_EQ(PanelInputUtf8(text->GetText()), "Quay at dusk");
  EXPECT_FALSE(section_->IsModified());
  EXPECT_FALSE(section_->StoreValues());
  EXPECT_EQ(tagcontroltest::Held(*container_->GetDisplayValues(), Tags().text),
            std::vector<std::string>{"Quay at dusk|0"});
}
