// The combo box over a real metadata store with a test panel: its item and
// key lists as the container's builder and the All section fill them, a
// value outside the list (joined texts, no selection when opened), the
// empty first item (deletion, or nothing in the All section), a choice
// (commit at once, changed, the name stored), a list closed without a
// selection (nothing stored), Tab and Shift+Tab handed to the container,
// and the number and text highlight rules.
#include <gtest/gtest.h>

#include <optional>

#include "src/app/mdpanel/RKControlComboBox.h"
#include "src/app/tests/mdpanel/MdPanelTestSupport.h"
#include "src/app/tests/mdpanel/TagControlTestSupport.h"
#include "testsupport/FreshProcess.h"
#include "ui/Keyboard.h"
#include "win32/TextConv.h"

namespace {


// A container that notes where the focus was asked to move.
class ComboBoxContainer : public CRKControlContainerWnd {
 public:
  bool MoveFocus(int how) override {
    moves.push_back(how);
    return true;
  }
  std::vector<int> moves;
};

class ControlComboBox : public ::testing::Test {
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
  UINT Tag() const { return store_->Ids().list; }
  // Items as a builder fills them: the container's maps -1 to the empty
  // key and 1, 2, 3 to the keys; the All section 1 to the empty key and 2,
  // 3, 4 to the keys.
  CRKControlComboBox& Row(bool allSection, const SControlDef* def = nullptr) {
    SControlDef plain;
    plain.nTagID = Tag();
    auto& combo = panel_->Add<CRKControlComboBox>(def ? def : &plain);
    const int first = allSection ? 1 : -1;
    combo.AddItem(u"", first);
    combo.SetKey(first, u"");
    const char16_t* names[] = {u"One", u"Two", u"Three"};
    for (int k = 0; k < 3; ++k) {
      const int index = allSection ? k + 2 : k + 1;
      combo.AddItem(names[k], index);
      combo.SetKey(index, CString(plat::FromUtf8(std::to_string(k + 1)).c_str()));
    }
    return combo;
  }
  void Show() {
    ASSERT_TRUE(panel_->Show(&program_->Host()));
    panel_->LayOutAndLoad();
    panel_->UpdateWindow();
  }
  // The user moves the open list's selection with a key; the choice commits.
  void Choose(CRKControlComboBox& row, UINT key) {
    ASSERT_NE(row.GetComboWindow(), nullptr);
    row.GetComboWindow()->SendMessage(WM_KEYDOWN, key, 0);
    ASSERT_TRUE(testsupport::PumpUntil([&] { return row.GetComboWindow() == nullptr; }));
  }

  testsupport::TestFolder folder_;
  std::optional<mdpaneltest::Program> program_;
  std::optional<tagcontroltest::Store> store_;
  std::optional<ComboBoxContainer> container_;
  std::optional<tagcontroltest::Panel> panel_;
};

}  // namespace

TEST_F(ControlComboBox, AValueOutsideTheListShowsTheJoinedTextsAndOpensWithoutSelection) {
  if (!testsupport::InFreshProcess()) return;
  container_->SetDisplayValues(tagcontroltest::Merged(store_->Metabase(), {{Tag(), {u"Four", u"Five"}}}));
  CRKControlComboBox& row = Row(false);
  Show();
  const CString separator = container_->GetValueSeparator();
  EXPECT_EQ(row.GetShownText(), CString(u"Four") + separator + u"Five");
  EXPECT_EQ(row.GetSelectedIndex(), 4);
  // The index past the list stores nothing, and the list is not read there.
  row.SetEditState(CRKControlBase::eEditChanged);
  EXPECT_TRUE(row.StoreValue());
  EXPECT_EQ(tagcontroltest::Held(*container_->GetDisplayValues(), Tag()), (std::vector<std::string>{"Four|1024", "Five|1024"}));
  row.SetEditState(CRKControlBase::eEditUnchanged);
  ASSERT_TRUE(row.BeginEdit());
  ASSERT_NE(row.GetComboWindow(), nullptr);
  EXPECT_EQ(row.GetComboWindow()->GetCount(), 4);
  EXPECT_EQ(row.GetComboWindow()->GetCurSel(), CB_ERR);
  EXPECT_EQ(row.GetComboWindow()->GetParent(), &*panel_);

  // Closed without a selection: nothing is stored, whatever the edit state.
  row.EndEdit(false);
  EXPECT_EQ(row.GetComboWindow(), nullptr);
  EXPECT_EQ(row.GetShownText(), CString(u"Four") + separator + u"Five");
  row.SetEditState(CRKControlBase::eEditChanged);
  EXPECT_TRUE(row.StoreValue());
  EXPECT_EQ(tagcontroltest::Held(*container_->GetDisplayValues(), Tag()), (std::vector<std::string>{"Four|1024", "Five|1024"}));
  EXPECT_TRUE(panel_->Messages().empty());
  EXPECT_EQ(row.GetEditState(), CRKControlBase::eEditChanged);
}

TEST_F(ControlComboBox, AChoiceCommitsAtOnceAndStoresTheName) {
  if (!testsupport::InFreshProcess()) return;
  container_->SetDisplayValues(tagcontroltest::Merged(store_->Metabase(), {{Tag(), {u"One"}}}));
  CRKControlComboBox& row = Row(false);
  Show();
  EXPECT_EQ(row.GetSelectedIndex(), 1);
  // In edit state 0 nothing is stored.
  EXPECT_FALSE(row.StoreValue());
  ASSERT_TRUE(row.BeginEdit());
  EXPECT_EQ(row.GetComboWindow()->GetCurSel(), 1);
  Choose(row, VK_DOWN);
  EXPECT_EQ(row.GetSelectedIndex(), 2);
  EXPECT_EQ(row.GetShownText(), CString(u"Two"));
  EXPECT_EQ(panel_->Count(CRKMBControl::eMsgChanged), 1u);
  EXPECT_GE(panel_->Count(CRKMBControl::eMsgCommit), 1u);
  EXPECT_EQ(row.GetEditState(), CRKControlBase::eEditChanged);
  ASSERT_TRUE(row.StoreValue());
  std::vector<VXMetabase::STagValue> values;
  ASSERT_TRUE(container_->GetDisplayValues()->GetValue(Tag(), values));
  ASSERT_EQ(values.size(), 1u);
  EXPECT_EQ(values[0].value.Value(), CString(u"Two"));
  EXPECT_EQ(values[0].value.LangID(), CString(u"en"));
  EXPECT_EQ(values[0].flags, UINT(VXMetabase::eValueUpdate));

  // In the store's other language the chosen key's name in that language is stored.
  container_->SetDisplayLanguage(u"de");
  ASSERT_TRUE(row.BeginEdit());
  Choose(row, VK_DOWN);
  ASSERT_TRUE(row.StoreValue());
  ASSERT_TRUE(container_->GetDisplayValues()->GetValue(Tag(), values));
  ASSERT_EQ(values.size(), 1u);
  EXPECT_EQ(values[0].value.Value(), CString(u"Drei"));
  EXPECT_EQ(values[0].value.LangID(), CString(u"de"));
}

TEST_F(ControlComboBox, TheEmptyFirstItemDeletesOnlyInTheContainersList) {
  if (!testsupport::InFreshProcess()) return;
  container_->SetDisplayValues(tagcontroltest::Merged(store_->Metabase(), {{Tag(), {u"One"}}}));
  CRKControlComboBox& built = Row(false);
  CRKControlComboBox& all = Row(true);
  Show();
  for (CRKControlComboBox* row : {&built, &all}) {
    ASSERT_TRUE(row->BeginEdit());
    Choose(*row, VK_UP);
    EXPECT_EQ(row->GetSelectedIndex(), 0);
    EXPECT_EQ(row->GetEditState(), CRKControlBase::eEditChanged);
  }
  // The All section's empty key matches no value: nothing is stored.
  ASSERT_TRUE(all.StoreValue());
  EXPECT_EQ(tagcontroltest::Held(*container_->GetDisplayValues(), Tag()), (std::vector<std::string>{"One|0"}));
  // The container's empty item marks the values for deletion.
  ASSERT_TRUE(built.StoreValue());
  EXPECT_EQ(tagcontroltest::Held(*container_->GetDisplayValues(), Tag()), (std::vector<std::string>{"One|4096"}));

  // A tag without values keeps none after the empty item.
  container_->SetDisplayValues(tagcontroltest::Merged(store_->Metabase(), {}));
  built.LoadValue();
  built.SetEditState(CRKControlBase::eEditChanged);
  ASSERT_TRUE(built.StoreValue());
  EXPECT_FALSE(container_->GetDisplayValues()->HasTag(Tag()));
}

TEST_F(ControlComboBox, TabAndShiftTabMoveTheFocusOn) {
  if (!testsupport::InFreshProcess()) return;
  container_->SetDisplayValues(tagcontroltest::Merged(store_->Metabase(), {{Tag(), {u"Two"}}}));
  CRKControlComboBox& row = Row(false);
  Show();
  ASSERT_TRUE(row.BeginEdit());
  row.GetComboWindow()->SendMessage(WM_KEYDOWN, VK_TAB, 0);
  BYTE keys[256] = {};
  keys[VK_SHIFT] = 0x80;
  SetKeyboardState(keys);
  row.GetComboWindow()->SendMessage(WM_KEYDOWN, VK_TAB, 0);
  keys[VK_SHIFT] = 0;
  SetKeyboardState(keys);
  EXPECT_EQ(container_->moves, (std::vector<int>{2, 3}));
  EXPECT_EQ(row.GetComboWindow()->SendMessage(WM_GETDLGCODE, 0, 0) & 0x83, 0x83);
  row.EndEdit(true);
}

TEST_F(ControlComboBox, HighlightByBoundsOrTextRuleAndHiddenByConditions) {
  if (!testsupport::InFreshProcess()) return;
  struct Case {
    const char16_t* value;
    DWORD flags;
    __int64 low, high;
    bool highlighted;
  } cases[] = {
      {u"One", 0x200, 0, 0, true},  {u"Two", 0x200, 0, 0, false},
      {u"One", 0x80 | 0x100, 10, 20, false},
  };
  for (const Case& c : cases) {
    container_->SetDisplayValues(tagcontroltest::Merged(store_->Metabase(), {{Tag(), {c.value}}}));
    SControlDef def;
    def.nTagID = Tag();
    def.nFlags = c.flags;
    def.nLowBound = c.low;
    def.nHighBound = c.high;
    def.rule.nCompare = 30;
    def.rule.strCompare = u"on";
    CRKControlComboBox& row = Row(false, &def);
    row.LoadValue();
    EXPECT_EQ(row.IsHighlighted(), c.highlighted) << plat::ToUtf8(c.value) << " " << c.flags;
  }
  // A condition on a tag without values hides the row that has a value.
  container_->SetDisplayValues(tagcontroltest::Merged(store_->Metabase(), {{Tag(), {u"One"}}}));
  SControlDef def;
  def.nTagID = Tag();
  def.conditions[0].nTagID = store_->Ids().text;
  CRKControlComboBox& row = Row(false, &def);
  row.LoadValue();
  EXPECT_NE(row.GetFlags() & CRKMBControl::kFlagHidden, 0u);
}
