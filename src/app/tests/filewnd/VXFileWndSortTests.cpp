// The sort presets and the custom order on a catalogue of twelve files in
// one folder: custom orders listed first in brackets with the default and
// the edit entry after them; a choice stores its name (without brackets)
// and its custom-order bit; dragging three files before or after a target
// stores the dragged ids in ascending order at the target, moves the items
// in their present order, and a reload shows the stored order; outside a
// custom order, or for a query result, nothing changes.
#include <gtest/gtest.h>

#include <memory>

#include "base/TZLLogfile.h"
#include "base/VXFileSystem.h"
#include "base/VXProperty.h"
#include "engine/core/RKEngine5.h"
#include "engine/query/RKSortDefinition.h"
#include "src/app/dataexchange/VXDragDropData.h"
#include "src/app/filewnd/VXFileWndItem.h"
#include "src/app/tests/AppEngineTestSupport.h"
#include "src/app/tests/filewnd/FileWndTestSupport.h"
#include "ui/XTPToolBar.h"

using filewndtest::FileWndTest;

namespace {

// The folder number is used in three places that have to agree: the loaded group's ids, the first
// half of each dragged pair, and the key under which the stored order is read back.
constexpr UINT kSortFiles = 12, kSortFolder = 1;

std::vector<UINT> SortItemIds(const std::vector<VXFileWndItem*>& items) {
  std::vector<UINT> ids;
  for (const VXFileWndItem* item : items) ids.push_back(item->m_nFileID);
  return ids;
}

// Each test gets its own catalogue, engine and window, so a choice or an order stored by one test
// cannot show up in the next.
class SortTest : public FileWndTest {
 public:
  // The engine is lent to the application before the window is made, so the window never exists
  // without it. If the catalogue fails to open, the assertion leaves early with engine_ null; the
  // test body is then skipped but TearDown still runs.
  void SetUp() override {
    FileWndTest::SetUp();
    engine_ = apptest::OpenFixtureCatalogue(&log_, &files_, folder_, u"sort", kSortFiles);
    ASSERT_NE(engine_, nullptr);
    CRKSortDefinition byName, byDate, mine, yours;
    byName.Data().name = u"By name";
    byName.Data().flags = CRKSortDefinition::eFlagDefault;
    byName.Data().keys.push_back({CRKSortDefinition::eKeyFileNameLogical, CRKSortDefinition::eAscending});
    byDate.Data().name = u"By date";
    byDate.Data().keys.push_back({CRKSortDefinition::eKeyCaptureTime, CRKSortDefinition::eAscending});
    mine.Data().name = u"Mine";
    mine.Data().flags = CRKSortDefinition::eFlagCustomOrder;
    yours.Data().name = u"Yours";
    yours.Data().flags = CRKSortDefinition::eFlagCustomOrder;
    // The two custom orders go in last, as Mine then Yours, while the filled list is expected to
    // begin with Yours then Mine.
    engine_->SetSortDefinitions({&byDate, &byName, &mine, &yours}, 0);
    app_.LendEngineForTesting(engine_.get());
    window_ = MakeWindow();
    window_->GetSettings().VXPGetProperty(VXFileWnd::CProperties::ePropPauseCount)->SetInt(0);
  }
  // Taken down in the reverse order of SetUp: the window goes while the engine is still lent and
  // open, then the loan ends, then the engine closes. The null check covers a SetUp that stopped
  // early.
  void TearDown() override {
    window_.reset();
    app_.LendEngineForTesting(nullptr);
    if (engine_) engine_->Close(nullptr, 0);
    FileWndTest::TearDown();
  }
  // The text must match an entry exactly, brackets included. The selection handler is called
  // directly, so the tests do not depend on the list sending a notification.
  void Choose(const CString& text) {
    CXTPControlComboBox* list = window_->GetSortPresetList();
    list->SetCurSel(list->FindStringExact(-1, text.GetString()));
    window_->OnSortPresetSelected();
  }
  CString SortName() { return window_->GetSettings().VXPGetProperty(VXFileWnd::CProperties::ePropSortName)->GetString(); }
  // A failed assertion here returns from this helper only; the calling test carries on with
  // whatever the window then holds.
  void LoadFolder(int kind = VXFileWnd::eKindFolder) {
    CRKFileGroup group;
    std::vector<UINT> ids;
    for (UINT id = 1; id <= kSortFiles; ++id) ids.push_back(id);
    group.SetFiles(ids, 100.0);
    group.Oid() = kSortFolder;
    group.ID() = kSortFolder;
    ASSERT_TRUE(window_->LoadGroup(&group, kind, true, kSortFolder, false, false));
    ASSERT_EQ(window_->GetItems().size(), kSortFiles);
  }
  // Only the pairs are filled, in the order given, so a reorder has to take its files from them
  // and not from the payload's plain id list.
  static VXDragDropData Dragged(const std::vector<UINT>& ids) {
    VXDragDropData payload;
    for (UINT id : ids) payload.m_arrPairs.emplace_back(kSortFolder, id);
    return payload;
  }

 protected:
  // Members are destroyed in reverse order, so the log and the file system, whose addresses the
  // engine was opened with, outlive it.
  CTZLLogfile log_;
  VXFileSystem files_;
  std::unique_ptr<CRKEngine5> engine_;
  std::unique_ptr<VXFileWnd> window_;
};

TEST_F(SortTest, CustomOrdersComeFirstInBracketsAndAChoiceStoresItsNameAndItsCustomBit) {
  window_->FillSortPresets(u"Mine");
  CXTPControlComboBox* list = window_->GetSortPresetList();
  ASSERT_NE(list, nullptr);
  struct Entry {
    CString text;
    LONG_PTR data;
  };
  // Both custom orders carry -2 and the preset flagged as default carries -1.
  const Entry expected[] = {{u"[Yours]", -2}, {u"[Mine]", -2}, {u"By date", 0}, {u"By name", -1}, {u"", 45006}};
  ASSERT_EQ(list->GetCount(), 5);
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(list->GetLBText(i), expected[i].text) << i;
    EXPECT_EQ(static_cast<LONG_PTR>(list->GetItemData(i)), expected[i].data) << i;
  }
  // FillSortPresets was given the bare name, yet it selects the bracketed entry at index 1.
  EXPECT_EQ(list->GetCurSel(), 1);
  EXPECT_TRUE(window_->IsCustomOrder());

  struct Case {
    const char16_t* choose;
    const char16_t* stored;
    bool custom;
  };
  // The custom bit starts out set by Mine, and the choices expect it off, on and off again, so a
  // choice that left the bit alone would fail at every step.
  for (const Case& c : {Case{u"By date", u"By date", false}, Case{u"[Yours]", u"Yours", true},
                        Case{u"By name", u"By name", false}}) {
    Choose(c.choose);
    EXPECT_EQ(SortName(), CString(c.stored)) << plat::ToUtf8(c.choose);
    EXPECT_EQ(window_->IsCustomOrder(), c.custom) << plat::ToUtf8(c.choose);
  }
  window_->FillSortPresets(u"Gone");
  EXPECT_EQ(list->GetCurSel(), 3) << "an unknown name selects the default";
  EXPECT_FALSE(window_->IsCustomOrder());
}

// Two orders are compared, and they differ when the dragged files are not shown in ascending
// order. With ids 9, 4 and 6 at positions 1, 3 and 5, the items move as 9, 4, 6 while the stored
// order has 4, 6, 9.
TEST_F(SortTest, DraggingThreeFilesStoresThemAscendingAtTheTargetAndAReloadShowsTheOrder) {
  for (const bool after : {false, true}) {
    SCOPED_TRACE(after ? "after" : "before");
    // Removes the order the previous pass stored; otherwise the second pass would load that order
    // instead of starting from the same state as the first.
    ASSERT_EQ(engine_->RemoveSortArray(CRKEngine5::eBlobSortArray1), 10001u);
    window_->FillSortPresets(u"Mine");
    Choose(u"[Mine]");
    LoadFolder();
    const std::vector<UINT> shown = SortItemIds(window_->GetItems());
    // Three files dragged in a mixed order onto the seventh; its own id in
    // the payload is left out.
    const std::vector<UINT> dragged = {shown[5], shown[1], shown[3]};
    const UINT target = shown[7];
    ASSERT_TRUE(window_->ResortItems(7, after, Dragged({shown[5], shown[1], shown[3], target})));
    std::vector<UINT> ascending = dragged;
    std::sort(ascending.begin(), ascending.end());
    std::vector<UINT> stored;
    // The dragged ids come out first, which moves the target from index 7 to 4. Its place is
    // therefore searched for again afterwards: the block goes in at 4 for a drop before it and at
    // 5 for a drop after it.
    for (UINT id : shown)
      if (std::find(dragged.begin(), dragged.end(), id) == dragged.end()) stored.push_back(id);
    auto at = std::find(stored.begin(), stored.end(), target) + (after ? 1 : 0);
    stored.insert(at, ascending.begin(), ascending.end());
    std::vector<UINT> read;
    ASSERT_EQ(engine_->GetSortArray(CRKEngine5::eBlobSortArray1, kSortFolder, read), 10001u);
    EXPECT_EQ(read, stored);
    // The four files above the target that were not dragged close up; the block then goes on the
    // side of the target that was asked for, and everything from position 8 on stays put.
    std::vector<UINT> moved = {shown[0], shown[2], shown[4], shown[6]};
    const std::vector<UINT> inPresentOrder = {shown[1], shown[3], shown[5]};
    if (after) moved.push_back(target);
    moved.insert(moved.end(), inPresentOrder.begin(), inPresentOrder.end());
    if (!after) moved.push_back(target);
    moved.insert(moved.end(), shown.begin() + 8, shown.end());
    EXPECT_EQ(SortItemIds(window_->GetItems()), moved);
    // Until now the window held the moved items in their former relative order; reloading makes it
    // take up the ascending order from the catalogue.
    window_->Reload(false);
    EXPECT_EQ(SortItemIds(window_->GetItems()), stored);
  }
}

TEST_F(SortTest, OutsideACustomOrderOrForAQueryResultReorderingChangesNothing) {
  struct Case {
    const char16_t* preset;
    int kind;
  };
  // Each case breaks just one condition: a folder without a custom order, then a custom order on a
  // query result. Either one alone must be enough to refuse the drop.
  for (const Case& c : {Case{u"By name", VXFileWnd::eKindFolder}, Case{u"[Mine]", VXFileWnd::eKindQuery}}) {
    SCOPED_TRACE(plat::ToUtf8(c.preset));
    window_->FillSortPresets(u"");
    Choose(c.preset);
    LoadFolder(c.kind);
    const std::vector<UINT> shown = SortItemIds(window_->GetItems());
    EXPECT_FALSE(window_->ResortItems(7, false, Dragged({shown[1], shown[3]})));
    EXPECT_EQ(SortItemIds(window_->GetItems()), shown);
    std::vector<UINT> read;
    // A refusal must also leave the catalogue untouched: reading the folder's order may not return
    // 10001, the result the reorder test requires once an order is stored.
    EXPECT_NE(engine_->GetSortArray(CRKEngine5::eBlobSortArray1, kSortFolder, read), 10001u);
  }
}

}  // namespace
