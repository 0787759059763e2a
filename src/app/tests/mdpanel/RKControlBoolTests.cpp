// The three-state check box over a real metadata store with a test panel:
// what it loads from one or several files, a faded empty box for differing
// values, clicks only inside the box, Space stepping, and what storing
// writes into the display values ("1", "0", the tag removed) or, in edit
// state 0, does not write.
#include <gtest/gtest.h>

#include <optional>

#include "src/app/mdpanel/RKControlBool.h"
#include "src/app/tests/mdpanel/MdPanelTestSupport.h"
#include "src/app/tests/mdpanel/TagControlTestSupport.h"
#include "testsupport/FreshProcess.h"
#include "ui/Keyboard.h"

namespace {


class ControlBool : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!testsupport::IsFreshProcess()) return;
    program_.emplace(folder_);
    ASSERT_TRUE(program_->Started());
    store_.emplace();
    container_.emplace();
    container_->SetLayoutForTesting(tagcontroltest::kLabelWidth, 0);
    container_->SetMetabase(&store_->Metabase());
    panel_.emplace(&*container_);
  }
  void TearDown() override {
    if (panel_ && panel_->GetSafeHwnd()) panel_->DestroyWindow();
  }
  CRKControlBool& Row(DWORD flags = 0) {
    SControlDef def;
    def.nTagID = store_->Ids().boolean;
    def.nFlags = flags;
    return panel_->Add<CRKControlBool>(&def);
  }
  void Show() {
    ASSERT_TRUE(panel_->Show(&program_->Host()));
    panel_->UpdateWindow();
  }
  // The box's colour in the first row as painted now.
  COLORREF BoxPixel() {
    panel_->Invalidate(FALSE);
    panel_->UpdateWindow();
    const mdpaneltest::Grab grab(panel_->GetSafeHwnd(), folder_.Posix("bool.png"));
    // The box: the value area's left + 2, 16 pixels square, centred in the row.
    return grab.At(tagcontroltest::kLabelWidth + 2 + 2 + 2 + mdpaneltest::kSliceSide / 2, tagcontroltest::kRowHeight / 2);
  }

  testsupport::TestFolder folder_;
  std::optional<mdpaneltest::Program> program_;
  std::optional<tagcontroltest::Store> store_;
  std::optional<CRKControlContainerWnd> container_;
  std::optional<tagcontroltest::Panel> panel_;
};

}  // namespace

TEST_F(ControlBool, LoadsTheStateFromTheValues) {
  if (!testsupport::InFreshProcess()) return;
  const UINT tag = store_->Ids().boolean;
  struct Case {
    std::vector<CString> texts;
    DWORD flags;
    int state;
    bool hidden;
  } cases[] = {
      {{u"TRUE"}, 0, CRKControlBool::eStateSet, false},  {{u"1"}, 0, CRKControlBool::eStateSet, false},
      {{u"false"}, 0, CRKControlBool::eStateCleared, false}, {{u"0"}, 0, CRKControlBool::eStateCleared, false},
      {{u"1", u"0"}, 0, CRKControlBool::eStateNone, false},  {{}, 0, CRKControlBool::eStateNone, false},
      {{}, SControlDef::eFlagHideEmpty, CRKControlBool::eStateNone, true},
  };
  for (const Case& c : cases) {
    std::vector<std::pair<UINT, std::vector<CString>>> tags;
    if (!c.texts.empty()) tags.push_back({tag, c.texts});
    container_->SetDisplayValues(tagcontroltest::Merged(store_->Metabase(), tags));
    SControlDef def;
    def.nTagID = tag;
    def.nFlags = c.flags;
    CRKControlBool bound(&*panel_, 1, &def);
    bound.LoadValue();
    EXPECT_EQ(bound.GetState(), c.state) << c.texts.size();
    EXPECT_EQ((bound.GetFlags() & CRKMBControl::kFlagHidden) != 0, c.hidden) << c.texts.size();
    EXPECT_FALSE(bound.IsReadOnly());
  }
  // Before any load the box is set.
  EXPECT_EQ(CRKControlBool(&*panel_, 1, nullptr).GetState(), CRKControlBool::eStateSet);
  // A container that is read-only makes the row read-only.
  container_->SetReadOnly(true);
  CRKControlBool& row = Row();
  row.LoadValue();
  EXPECT_TRUE(row.IsReadOnly());
}

TEST_F(ControlBool, DifferingValuesClickSpaceAndStore) {
  if (!testsupport::InFreshProcess()) return;
  const UINT tag = store_->Ids().boolean;
  // Three files: two set, one cleared.
  container_->SetDisplayValues(tagcontroltest::Merged(store_->Metabase(), {{tag, {u"1", u"0"}}}));
  CRKControlBool& row = Row();
  panel_->LayOutAndLoad();
  Show();
  ASSERT_EQ(row.GetState(), CRKControlBool::eStateNone);
  const COLORREF back = row.GetBackColor();
  EXPECT_TRUE(mdpaneltest::Near(BoxPixel(), mdpaneltest::Blended(mdpaneltest::SliceColor(9), back, 64)));

  // The label is no part of the box.
  EXPECT_FALSE(row.OnLButtonDown(0, CPoint(20, tagcontroltest::kRowHeight / 2)));
  EXPECT_FALSE(row.OnLButtonDown(0, CPoint(tagcontroltest::kLabelWidth + 60, tagcontroltest::kRowHeight / 2)));
  EXPECT_EQ(row.GetState(), CRKControlBool::eStateNone);
  // In edit state 0 nothing is stored.
  EXPECT_FALSE(row.StoreValue());
  EXPECT_EQ(tagcontroltest::Held(*container_->GetDisplayValues(), tag), (std::vector<std::string>{"1|1024", "0|1024"}));

  const CRect box = row.GetBoxRect();
  ASSERT_TRUE(row.OnLButtonDown(0, box.CenterPoint()));
  EXPECT_EQ(row.GetState(), CRKControlBool::eStateSet);
  ASSERT_TRUE(testsupport::PumpUntil([&] { return panel_->Count(CRKMBControl::eMsgChanged) == 1; }));
  EXPECT_EQ(panel_->Messages().front().id, row.GetControlID());
  EXPECT_EQ(row.GetEditState(), CRKControlBase::eEditChanged);
  EXPECT_TRUE(mdpaneltest::Near(BoxPixel(), mdpaneltest::SliceColor(10)));
  ASSERT_TRUE(row.StoreValue());
  EXPECT_EQ(tagcontroltest::Held(*container_->GetDisplayValues(), tag), (std::vector<std::string>{"1|2048"}));

  // Space steps on: cleared, then no value.
  ASSERT_TRUE(row.OnKeyDown(VK_SPACE, 1, 0));
  EXPECT_EQ(row.GetState(), CRKControlBool::eStateCleared);
  EXPECT_TRUE(mdpaneltest::Near(BoxPixel(), mdpaneltest::SliceColor(9)));
  ASSERT_TRUE(row.StoreValue());
  EXPECT_EQ(tagcontroltest::Held(*container_->GetDisplayValues(), tag), (std::vector<std::string>{"0|2048"}));
  ASSERT_TRUE(row.OnKeyDown(VK_SPACE, 1, 0));
  EXPECT_EQ(row.GetState(), CRKControlBool::eStateNone);
  ASSERT_TRUE(row.StoreValue());
  EXPECT_FALSE(container_->GetDisplayValues()->HasTag(tag));
  EXPECT_FALSE(row.OnKeyDown(VK_RETURN, 1, 0));
  ASSERT_TRUE(testsupport::PumpUntil([&] { return panel_->Count(CRKMBControl::eMsgChanged) == 3; }));

  // A double click after a click steps twice.
  ASSERT_TRUE(row.OnLButtonDown(0, box.CenterPoint()));
  ASSERT_TRUE(row.OnLButtonDblClk(0, box.CenterPoint()));
  EXPECT_EQ(row.GetState(), CRKControlBool::eStateCleared);
  CString text;
  ASSERT_TRUE(row.GetValueText(text));
  EXPECT_EQ(text, CString(u"0"));
}
