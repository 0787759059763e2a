// Loading a file set over a real catalogue of 10,000 files whose names run
// against their ids (file n is IMG_<10001-n>), so that the name sort shows:
// folder and category trees flat and grouped, query results with their
// originals, a reload keeping the view, Escape, the file-count pause and
// the closing steps after an exception at each point of the load, and the
// members of collapsed stacks left out.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "base/TZLLogfile.h"
#include "base/VXFileSystem.h"
#include "engine/catalog/RKRelationManager.h"
#include "engine/core/RKEngine5.h"
#include "engine/query/RKQuery.h"
#include "engine/query/RKSortDefinition.h"
#include "engine/updatequeue/RKEngineUpdateQueue.h"
#include "src/app/application/OrvidaStaticTables.h"
#include "src/app/filewnd/VXFileGroupPaintManager.h"
#include "src/app/filewnd/VXFileWndFilter.h"
#include "src/app/filewnd/VXFileWndGroup.h"
#include "src/app/filewnd/VXFileWndItem.h"
#include "src/app/filewnd/VXFileWndItemList.h"
#include "src/app/tests/AppEngineTestSupport.h"
#include "src/app/tests/filewnd/FileWndTestSupport.h"
#include "ui/Keyboard.h"
#include "ui/WinUser.h"

using filewndtest::FileWndTest;

namespace {

constexpr UINT kFiles = 10000;

class NamedGroup : public CRKFileGroup {
 public:
  NamedGroup(const std::u16string& name, int id, UINT oid) {
    m_strName = CString(name.c_str());
    ID() = id;
    Oid() = oid;
  }
};

// Ten folders of ten sub-folders of 100 files each, the files in id order;
// with sharedFile the last sub-folder holds that file as well.
// The filter panel of the test: active, with the files it kept as its result.
class LoadTestFilter : public VXFileWndFilter {
 public:
  bool ServesContainer(const VXFileWndContainerBase*) const override { return true; }
  bool IsFilterActive() override { return true; }
  const CRKQueryBase::CResultSet* GetFilterResult() const override { return &result; }
  // Whether a run starts (its end is told to the window by the test).
  bool RunFilter() override { return runs; }
  CRKQueryBase::CResultSet result;
  bool runs = false;
};

class LoadTestFilterPane : public filewndtest::RecordingPane {
 public:
  bool HasActiveFilter() override { return true; }
  VXFileWndFilter* GetFilter() override { return &filter; }
  LoadTestFilter filter;
};

std::unique_ptr<CRKFileGroup> FolderTree(UINT sharedFile = 0) {
  auto root = std::make_unique<NamedGroup>(u"Fixture", 1, 1);
  UINT file = 1;
  for (int f = 0; f < 10; ++f) {
    auto* folder = new NamedGroup(u"F" + std::u16string(1, u'0' + f), 10 + f, 10 + f);
    for (int s = 0; s < 10; ++s) {
      auto* sub = new NamedGroup(u"S" + std::u16string(1, u'0' + s), 100 + f * 10 + s, 100 + f * 10 + s);
      std::vector<UINT> ids;
      for (int i = 0; i < 100; ++i) ids.push_back(file++);
      if (sharedFile != 0 && f == 9 && s == 9) ids.push_back(sharedFile);
      sub->SetFiles(ids, 100.0);
      folder->AddChild(sub, true);
    }
    root->AddChild(folder, true);
  }
  return root;
}

std::vector<UINT> ItemIds(const std::vector<VXFileWndItem*>& items) {
  std::vector<UINT> ids;
  for (const VXFileWndItem* item : items) ids.push_back(item->m_nFileID);
  return ids;
}

class FileWndLoadTest : public FileWndTest {
 public:
  void SetUp() override {
    FileWndTest::SetUp();
    engine_ = apptest::OpenFixtureCatalogue(&log_, &files_, folder_, u"load", kFiles, 10, [](CRKCatFile5& file) {
      file.Properties().Name = CString((u"IMG_" + plat::FromUtf8(std::to_string(kFiles + 1 - file.Oid())) + u".jpg").c_str());
    });
    ASSERT_NE(engine_, nullptr);
    CRKSortDefinition byName;
    byName.Data().name = u"By name";
    byName.Data().flags = CRKSortDefinition::eFlagDefault;
    byName.Data().keys.push_back({CRKSortDefinition::eKeyFileNameLogical, CRKSortDefinition::eAscending});
    engine_->SetSortDefinitions({&byName}, 0);
    engine_->UpdateQueue().Enable(true);
    app_.LendEngineForTesting(engine_.get());
    window_ = MakeWindow();
    window_->GetSettings().VXPGetProperty(VXFileWnd::CProperties::ePropPauseCount)->SetInt(0);
  }
  void TearDown() override {
    window_.reset();
    app_.LendEngineForTesting(nullptr);
    if (engine_) engine_->Close(nullptr, 0);
    FileWndTest::TearDown();
  }
  // The ids of a list sorted by name: the higher id first.
  static std::vector<UINT> ByName(std::vector<UINT> ids) {
    std::sort(ids.rbegin(), ids.rend());
    return ids;
  }

 protected:
  CTZLLogfile log_;
  VXFileSystem files_;
  std::unique_ptr<CRKEngine5> engine_;
  std::unique_ptr<VXFileWnd> window_;
};

TEST_F(FileWndLoadTest, FolderAndCategoryTreesLoadFlatAndGroupedInNameOrder) {
  struct Case {
    int kind;
    bool flat;
  };
  const Case cases[] = {{VXFileWnd::eKindFolder, true}, {VXFileWnd::eKindFolder, false},
                        {VXFileWnd::eKindCategory, true}, {VXFileWnd::eKindCategory, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "kind " << c.kind << " flat " << c.flat);
    auto tree = FolderTree();
    bool queueDisabledInside = false;
    window_->SetLoadProbeForTesting([&](int where) {
      if (where == VXFileWnd::eProbeGroup) queueDisabledInside = !engine_->UpdateQueue().IsEnableSet();
    });
    ASSERT_TRUE(window_->LoadGroup(tree.get(), c.kind, c.flat, 1, false, false));
    window_->SetLoadProbeForTesting({});
    EXPECT_NE(window_->GetFileGroup(), tree.get());  // a copy
    ASSERT_EQ(window_->GetItems().size(), kFiles);
    ASSERT_EQ(window_->GetGroups().size(), 1u);
    const VXFileWndGroup* root = window_->GetGroups().front();
    EXPECT_TRUE(window_->IsRedrawOn());
    EXPECT_FALSE(window_->IsLoading());
    EXPECT_TRUE(window_->IsWindowEnabled());
    EXPECT_TRUE(engine_->UpdateQueue().IsEnableSet());
    for (const VXFileWndItem* item : window_->GetItems()) ASSERT_EQ(item->m_dScore, 100.0);
    if (c.flat) {
      std::vector<UINT> all;
      for (UINT id = 1; id <= kFiles; ++id) all.push_back(id);
      EXPECT_EQ(ItemIds(window_->GetItems()), ByName(all));
      EXPECT_TRUE(root->Children().empty());
      EXPECT_EQ(root->m_items.size(), kFiles);
      EXPECT_FALSE(queueDisabledInside);
    } else {
      // Each sub-folder its files by name, the folders in the tree's order.
      ASSERT_EQ(root->Children().size(), 10u);
      EXPECT_TRUE(root->m_items.empty());
      const auto* folder3 = static_cast<const VXFileWndGroup*>(root->Children()[3]);
      ASSERT_EQ(folder3->Children().size(), 10u);
      const auto* sub = static_cast<const VXFileWndGroup*>(folder3->Children()[7]);
      EXPECT_EQ(sub->Name(), CString(u"S7"));
      std::vector<UINT> expected;
      for (UINT id = 3701; id <= 3800; ++id) expected.push_back(id);
      EXPECT_EQ(ItemIds(sub->m_items), ByName(expected));
      EXPECT_TRUE(sub->IsExpanded());
      EXPECT_TRUE(queueDisabledInside);
      // The rows follow the groups: a header row per group.
      EXPECT_GT(window_->GetRows().size(), 111u);
    }
  }
}

TEST_F(FileWndLoadTest, AQueryResultGetsAGroupPerOriginalWithItsKeyItemAndCappedScores) {
  struct Case {
    bool flatten;
    int originals;
  };
  const Case cases[] = {{false, 2}, {true, 2}, {true, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "flatten " << c.flatten << " originals " << c.originals);
    // The window reads its flatten option from its view's store when made.
    window_->GetSettings().VXPGetProperty(VXFileWnd::CProperties::ePropFlatten)->SetBool(c.flatten);
    ASSERT_TRUE(window_->GetSettings().StoreContainer(VXFileWnd::CProperties::eContainerView, window_->GetViewKeyId()));
    auto window = MakeWindow();
    CRKSortDefinition byScore;
    CRKSortDefinition::CreateDefault(byScore, u"By score", u"", false);
    CRKSortDefinition byName;
    ASSERT_TRUE(engine_->GetSortDefinition(u"By name", byName));
    engine_->SetSortDefinitions({&byName, &byScore}, 0);
    window->GetSettings().VXPGetProperty(VXFileWnd::CProperties::ePropSortName)->SetString(u"By score");
    CRKQuery query(engine_->QueryManager());
    query.Name() = u"Twins";
    CBitVector originals;
    for (int o = 0; o < c.originals; ++o) {
      const UINT key = 5000 + static_cast<UINT>(o);
      originals.Set(key);
      // 150 is capped at 100; the lower scores sort after it.
      query.Result().Add(key, std::vector<VXFileWnd::SResultEntry>{{150.0, 10 + key}, {40.0, 20 + key}, {90.0, 30 + key}});
    }
    query.SetOriginalsAndScope(&originals, nullptr);
    ASSERT_TRUE(window->LoadQuery(query, 77));
    EXPECT_EQ(window->GetKind(), VXFileWnd::eKindQuery);
    EXPECT_EQ(window->GetRefId(), 77u);
    ASSERT_EQ(window->GetGroups().size(), 1u);
    const VXFileWndGroup* root = window->GetGroups().front();
    EXPECT_EQ(root->m_nShow, VXFileWndGroup::eHidden);  // only its children are drawn
    const bool oneGroup = c.flatten && c.originals == 1;
    std::vector<const VXFileWndGroup*> groups;
    if (oneGroup) {
      groups.push_back(root);
    } else {
      ASSERT_EQ(root->Children().size(), static_cast<size_t>(c.originals));
      for (const VXGroupBase* child : root->Children()) groups.push_back(static_cast<const VXFileWndGroup*>(child));
    }
    for (size_t g = 0; g < groups.size(); ++g) {
      const UINT key = 5000 + static_cast<UINT>(g);
      const VXFileWndGroup* group = groups[g];
      EXPECT_EQ(group->m_nKeyOid, key);
      ASSERT_NE(group->GetKeyItem(), nullptr);
      EXPECT_EQ(group->GetKeyItem()->m_nFileID, key);
      EXPECT_NE(group->m_nFlags & VXFileWndGroup::eFlagKeyItem, 0u);
      if (!oneGroup) EXPECT_NE(group->Name().Find(u"Fixture"), -1) << plat::ToUtf8(group->Name().GetString());
      std::vector<UINT> expected = {10 + key, 30 + key, 20 + key};
      if (c.flatten) expected.insert(expected.begin(), key);
      ASSERT_EQ(ItemIds(group->m_items), expected);
      EXPECT_EQ(group->m_items[c.flatten ? 1 : 0]->m_dScore, 100.0);
      if (c.flatten) {
        EXPECT_EQ(group->m_items[0]->m_dScore, 100.0);
        EXPECT_NE(group->m_items[0]->m_nFlags & VXFileWndItem::eFlagKeyFile, 0u);
      }
    }
  }
}

TEST_F(FileWndLoadTest, AReloadAfterARenameKeepsTopRowSelectionAndFocusAndAGoneFocusMovesOn) {
  auto tree = FolderTree();
  ASSERT_TRUE(window_->LoadGroup(tree.get(), VXFileWnd::eKindFolder, true, 1, false, false));
  const std::vector<UINT> before = ItemIds(window_->GetItems());
  window_->EnsureRowVisible(window_->GetItems()[3001]->m_nRow);
  const int top = window_->GetTopRow();
  ASSERT_GT(top, 0);
  window_->SelectFileIds({before[3000], before[3001], before[3005]});
  window_->SetFocusItem(3001, true, false);
  // File 2 (named IMG_9999) becomes the first by name.
  CRKCatFile5 file;
  ASSERT_EQ(engine_->GetFile(2, &file), 10001u);
  file.Properties().Name = u"AAA.jpg";
  ASSERT_EQ(engine_->SetFile(&file, false, 0), 10001u);
  window_->Reload(false);
  ASSERT_EQ(window_->GetItems().size(), kFiles);
  EXPECT_EQ(window_->GetItems().front()->m_nFileID, 2u);
  EXPECT_EQ(window_->GetTopRow(), top);
  std::vector<UINT> selected;
  window_->GetSelectedFileIds(selected);
  EXPECT_EQ(selected, (std::vector<UINT>{before[3000], before[3001], before[3005]}));
  ASSERT_GE(window_->GetFocus(), 0);
  EXPECT_EQ(window_->GetItems()[window_->GetFocus()]->m_nFileID, before[3001]);

  // The focused file gone from the set: the next in the old order takes the focus.
  window_->GetFileGroup()->RemoveFile(before[3001]);
  window_->Reload(false);
  ASSERT_GE(window_->GetFocus(), 0);
  EXPECT_EQ(window_->GetItems()[window_->GetFocus()]->m_nFileID, before[3002]);
}

// A reload with nothing selected or focused when it starts: the item the
// reload focuses first (the remembered file or the top row's first) stays
// selected with every other item of its file, and no item keeps the focus;
// the same whether each file shows once (flat, grouped) or that file twice
// (the file the case before selected, put into a second folder).
TEST_F(FileWndLoadTest, AReloadFromNothingSelectedKeepsTheFirstFileSelectedAndNoFocus) {
  struct Case {
    const char* name;
    bool flat, shared;
    size_t selectedItems;
  };
  const Case cases[] = {{"flat", true, false, 1}, {"grouped", false, false, 1}, {"grouped, the file twice", false, true, 2}};
  std::vector<UINT> last;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto tree = FolderTree(c.shared ? last.front() : 0);
    ASSERT_TRUE(window_->LoadGroup(tree.get(), VXFileWnd::eKindFolder, c.flat, 2, false, false));
    ASSERT_EQ(window_->GetItems().size(), kFiles + (c.shared ? 1 : 0));
    window_->ClearSelection();
    window_->ClearFocus(false);
    window_->Reload(false);
    ASSERT_EQ(window_->GetItems().size(), kFiles + (c.shared ? 1 : 0));
    std::vector<UINT> ids;
    window_->GetSelectedFileIds(ids);
    ASSERT_EQ(ids.size(), 1u);
    if (c.shared) EXPECT_EQ(ids, last);
    std::vector<VXFileWndItem*> selected;
    window_->GetSelectedItems(selected, false);
    EXPECT_EQ(selected.size(), c.selectedItems);
    for (const VXFileWndItem* item : selected) EXPECT_EQ(item->m_nFileID, ids.front());
    EXPECT_EQ(window_->GetFocusedItem(), nullptr);
    last = ids;
  }
}

// A reload of the same set keeps a selection of three files and the focus:
// flat and grouped, where each file shows once, and grouped with one of them
// shown twice, one item of it selected, where the reload selects both.
TEST_F(FileWndLoadTest, AReloadOfTheSameSetKeepsTheSelectedFilesWithEveryItemOfThem) {
  struct Case {
    const char* name;
    bool flat;
    UINT sharedFile;
    size_t selectedItems;
  };
  const Case cases[] = {{"flat", true, 0, 3}, {"grouped", false, 0, 3}, {"grouped, a file twice", false, 5, 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto tree = FolderTree(c.sharedFile);
    ASSERT_TRUE(window_->LoadGroup(tree.get(), VXFileWnd::eKindFolder, c.flat, 3, false, false));
    const auto& items = window_->GetItems();
    window_->ClearSelection();
    window_->SetItemSelected(items[10], true, false);
    window_->SetItemSelected(items[20], true, false);
    const auto five = std::find_if(items.begin(), items.end(), [](const VXFileWndItem* item) { return item->m_nFileID == 5; });
    ASSERT_NE(five, items.end());
    window_->SetItemSelected(*five, true, false);
    window_->SetFocusItem(20, true, false);
    std::vector<UINT> before;
    window_->GetSelectedFileIds(before);
    const UINT focused = items[20]->m_nFileID;
    window_->Reload(false);
    std::vector<UINT> after;
    window_->GetSelectedFileIds(after);
    std::sort(before.begin(), before.end());
    std::sort(after.begin(), after.end());
    EXPECT_EQ(after, before);
    std::vector<VXFileWndItem*> selected;
    window_->GetSelectedItems(selected, false);
    EXPECT_EQ(selected.size(), c.selectedItems);
    ASSERT_NE(window_->GetFocusedItem(), nullptr);
    EXPECT_EQ(window_->GetFocusedItem()->m_nFileID, focused);
  }
}

// A grouped load of 10,000 files with none, a folder or a sub-folder
// collapsed: each item row holds exactly the items whose row it is, in
// their group's order and a row's worth at a time (the last of a group the
// rest); the items of a collapsed group have no row; the rows run on
// without a gap.
TEST_F(FileWndLoadTest, ItemRowsAndTheItemsRowsAnswerEachOtherWithGroupsCollapsed) {
  struct Case {
    const char* name;
    int folder, sub;  // the group collapsed: -1 none, sub -1 the folder itself
  };
  const Case cases[] = {{"all expanded", -1, -1}, {"a folder collapsed", 3, -1}, {"a sub-folder collapsed", 5, 7}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto tree = FolderTree();
    ASSERT_TRUE(window_->LoadGroup(tree.get(), VXFileWnd::eKindFolder, false, 4, false, false));
    VXFileWndGroup* root = window_->GetGroups().front();
    VXFileWndGroup* collapsed = nullptr;
    if (c.folder >= 0) {
      collapsed = root->ChildAt(static_cast<size_t>(c.folder));
      if (c.sub >= 0) collapsed = collapsed->ChildAt(static_cast<size_t>(c.sub));
      collapsed->SetExpanded(false, false, false);
    }
    window_->RecalcLayout(false);
    const auto& rows = window_->GetRows();
    size_t placed = 0;
    int y = rows.front().y;
    int perRow = 0;
    for (size_t r = 0; r < rows.size(); ++r) {
      const VXFileWnd::SRow row = rows[r];
      ASSERT_EQ(row.y, y) << r;
      y += row.nHeight;
      int first = 0, end = 0;
      if (!window_->RowItemRange(static_cast<int>(r), first, end)) continue;
      ASSERT_EQ(first, row.nFirstItem) << r;
      const bool last = r + 1 == rows.size() || rows[r + 1].pGroup != row.pGroup;
      if (perRow == 0) perRow = end - first;
      EXPECT_TRUE(last ? end - first <= perRow : end - first == perRow) << r;
      for (int i = first; i < end; ++i) ASSERT_EQ(row.pGroup->m_items[i]->m_nRow, static_cast<int>(r)) << r << " " << i;
      placed += static_cast<size_t>(end - first);
    }
    const size_t hidden = !collapsed ? 0 : c.sub >= 0 ? 100 : 1000;
    EXPECT_EQ(placed, kFiles - hidden);
    if (collapsed) {
      const VXFileWndGroup* inside = c.sub >= 0 ? collapsed : collapsed->ChildAt(0);
      for (size_t i = 0; i < inside->m_items.size(); ++i) EXPECT_EQ(inside->m_items[i]->m_nRow, -1) << i;
    }
  }
}

TEST_F(FileWndLoadTest, EscapeStopsALongLoadAndPausesTheWindowWithNoRowsLeft) {
  for (const bool flat : {true, false}) {
    SCOPED_TRACE(flat);
    host_.locked = false;
    auto tree = FolderTree();
    // Pressed before the load: the load's first look at the keys finds it.
    ASSERT_TRUE(window_->PostMessage(WM_KEYDOWN, VK_ESCAPE, 0));
    window_->LoadGroup(tree.get(), VXFileWnd::eKindFolder, flat, 1, false, false);
    EXPECT_TRUE(window_->IsCancelled());
    EXPECT_TRUE(window_->IsDisplayPaused());
    EXPECT_TRUE(window_->GetItems().empty());
    EXPECT_TRUE(window_->GetGroups().empty());
    EXPECT_TRUE(window_->GetRows().empty());
    EXPECT_TRUE(window_->IsRedrawOn());
    EXPECT_TRUE(window_->IsWindowEnabled());
    EXPECT_TRUE(engine_->UpdateQueue().IsEnableSet());
  }
}

TEST_F(FileWndLoadTest, ASetAtTheFileCountLimitPausesTheWindowUnlessResumed) {
  struct Case {
    int limit;
    bool paused;
  };
  for (const Case& c : {Case{10000, true}, Case{10001, false}, Case{0, false}}) {
    SCOPED_TRACE(c.limit);
    host_.locked = false;
    window_->GetSettings().VXPGetProperty(VXFileWnd::CProperties::ePropPauseCount)->SetInt(c.limit);
    auto tree = FolderTree();
    window_->LoadGroup(tree.get(), VXFileWnd::eKindFolder, true, 1, false, false);
    EXPECT_EQ(window_->IsDisplayPaused(), c.paused);
    EXPECT_EQ(window_->GetItems().size(), c.paused ? 0u : kFiles);
  }
}

// A filter applied to a group over the limit counts what it keeps: a kept
// set under the limit shows, one at the limit pauses; the filter's result
// not applied, the whole group counts.
TEST_F(FileWndLoadTest, AFilteredSetCountsItsKeptFilesAgainstTheLimit) {
  auto pane = std::make_unique<LoadTestFilterPane>();
  LoadTestFilter& filter = pane->filter;
  host_.panes[VXFileWndPane::ePaneFilter] = std::move(pane);
  window_->GetSettings().VXPGetProperty(VXFileWnd::CProperties::ePropPauseCount)->SetInt(1000);
  struct Case {
    const char* name;
    UINT kept;
    bool applied, paused;
  };
  const Case cases[] = {
      {"a few kept", 8, true, false},
      {"one under the limit kept", 999, true, false},
      {"the limit kept", 1000, true, true},
      {"not applied", 8, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    host_.locked = false;
    filter.result.Clear();
    std::vector<UINT> kept;
    for (UINT id = 1; id <= c.kept; ++id) kept.push_back(id * 3);
    std::vector<CRKQueryBase::SResultEntry> entries;
    CRKQueryBase::CResultSet::Fill(entries, kept, 100.0);
    filter.result.Add(0, entries);
    auto tree = FolderTree();
    window_->LoadGroup(tree.get(), VXFileWnd::eKindFolder, true, 1, c.applied, false);
    EXPECT_EQ(window_->IsDisplayPaused(), c.paused);
    if (c.applied) EXPECT_EQ(window_->GetItems().size(), c.paused ? 0u : c.kept);
  }
}

// A display the user resumed stays resumed through the filter's run: the
// load that the run's end brings shows the filter's result, a set over the
// pause count too, where a load of its own would pause it.
TEST_F(FileWndLoadTest, AResumedDisplayStaysResumedForTheLoadOfTheFiltersResult) {
  auto pane = std::make_unique<LoadTestFilterPane>();
  LoadTestFilter& filter = pane->filter;
  host_.panes[VXFileWndPane::ePaneFilter] = std::move(pane);
  window_->GetSettings().VXPGetProperty(VXFileWnd::CProperties::ePropPauseCount)->SetInt(1000);
  std::vector<UINT> kept;
  for (UINT id = 1; id <= 2000; ++id) kept.push_back(id * 2);
  std::vector<CRKQueryBase::SResultEntry> entries;
  CRKQueryBase::CResultSet::Fill(entries, kept, 100.0);
  filter.result.Add(0, entries);
  filter.runs = true;
  auto tree = FolderTree();
  window_->LoadGroup(tree.get(), VXFileWnd::eKindFolder, true, 1, false, false);
  ASSERT_TRUE(window_->IsDisplayPaused()) << "the whole folder is over the pause count";
  // Resumed as the pause button does; the container's reload loads the folder again.
  const int reloads = host_.reloads;
  window_->SetPaused(false);
  ASSERT_EQ(host_.reloads, reloads + 1);
  auto again = FolderTree();
  window_->LoadGroup(again.get(), VXFileWnd::eKindFolder, true, 1, false, false);
  EXPECT_FALSE(window_->IsDisplayPaused()) << "the resumed load waits for the filter's run";
  // The panel tells the window that its run ended.
  window_->SendMessage(OrvidaRegisteredMessage(EOrvidaMessage::eCFilterContainerWndMsg), 2, 0);
  EXPECT_FALSE(window_->IsDisplayPaused());
  EXPECT_EQ(window_->GetItems().size(), kept.size());
  // A later load of its own pauses again.
  window_->Reload(true);
  EXPECT_TRUE(window_->IsDisplayPaused());
}

// A reload keeps the vertical bar through its clear: the rows are laid out
// for the width the window keeps, not for one the bar takes back at once.
// A load that shows nothing leaves no bar.
TEST_F(FileWndLoadTest, AReloadLaysOutForTheWidthItLeavesAndAPausedLoadLeavesNoScrollRange) {
  auto tree = FolderTree();
  const auto verticalMax = [&] {
    SCROLLINFO info{};
    info.cbSize = sizeof(info);
    info.fMask = SIF_RANGE;
    ::GetScrollInfo(window_->m_hWnd, SB_VERT, &info);
    return info.nMax;
  };
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    ASSERT_TRUE(window_->LoadGroup(tree.get(), VXFileWnd::eKindFolder, false, 1, false, true));
    ASSERT_GT(verticalMax(), 0);
    if (round == 0) continue;  // the first load of an empty window brings the bar
    CRect client;
    window_->GetClientRect(&client);
    ASSERT_NE(window_->GetPaintManager(), nullptr);
    EXPECT_EQ(window_->GetPaintManager()->GetClientWidth(), client.Width());
  }
  window_->GetSettings().VXPGetProperty(VXFileWnd::CProperties::ePropPauseCount)->SetInt(10);
  window_->LoadGroup(tree.get(), VXFileWnd::eKindFolder, false, 1, false, true);
  ASSERT_TRUE(window_->IsDisplayPaused());
  EXPECT_EQ(verticalMax(), 0);
}

TEST_F(FileWndLoadTest, MembersOfCollapsedStacksAndVersionsOfCollapsedMastersAreLeftOut) {
  CRKRelationManager& relations = engine_->RelationManager();
  UINT collapsed = 0, expanded = 0;
  ASSERT_TRUE(relations.StackStackFiles({5, 6, 7}, 5, &collapsed));
  ASSERT_TRUE(relations.StackExpand(collapsed, eRelationStack, false));
  ASSERT_TRUE(relations.StackStackFiles({8, 9}, 8, &expanded));
  ASSERT_TRUE(relations.StackExpand(expanded, eRelationStack, true));
  // File 20 a master with version 5003, far outside its folder, collapsed.
  ASSERT_EQ(engine_->DB().Execute(u"INSERT INTO rel_rel (moid, loid, def, rtype) VALUES (20, 5003, 1, 20);"
                                  u"INSERT INTO rel_stack (rtype, toid, state) VALUES (20, 20, 1)"),
            0);

  // The first sub-folder alone (files 1 to 100, after a file the catalogue
  // lacks, which makes no item), and the whole tree.
  auto whole = FolderTree();
  auto first = std::make_unique<NamedGroup>(u"S0", 100, 100);
  std::vector<UINT> firstIds = {kFiles + 7};
  for (UINT id = 1; id <= 100; ++id) firstIds.push_back(id);
  first->SetFiles(firstIds, 100.0);
  struct Case {
    CRKFileGroup* set;
    UINT files;
  };
  const Case cases[] = {{first.get(), 100}, {whole.get(), kFiles}};
  for (const Case& c : cases) {
    // What the relations answer for every file of the set.
    std::vector<UINT> all;
    for (UINT id = 1; id <= c.files; ++id) all.push_back(id);
    CBitVector expected;
    ASSERT_TRUE(relations.StackGetStackedAndCollapsed(expected, &all, false));
    std::vector<UINT> hidden;
    expected.Convert(hidden);
    ASSERT_EQ(hidden, (std::vector<UINT>{6, 7, 5003})) << c.files;
    for (const bool flat : {true, false}) {
      SCOPED_TRACE(testing::Message() << c.files << " files, flat " << flat);
      ASSERT_TRUE(window_->LoadGroup(c.set, VXFileWnd::eKindFolder, flat, 1, false, false));
      EXPECT_EQ(window_->GetHidden(), expected);
      const std::vector<UINT> shown = ItemIds(window_->GetItems());
      EXPECT_EQ(shown.size(), c.files - (c.files == kFiles ? 3u : 2u));
      for (const UINT id : {6u, 7u, 5003u}) EXPECT_EQ(std::count(shown.begin(), shown.end(), id), 0) << id;
      for (const UINT id : {5u, 8u, 9u, 20u}) EXPECT_EQ(std::count(shown.begin(), shown.end(), id), 1) << id;
    }
  }
}

// A load lists its files as runs between the files the catalogue no longer
// holds: wherever such a file stands (first, about the end of a chunk of
// the flat load's looks at the keys, several together, last) every file
// still catalogued gets one item and the gone ones none, flat and grouped.
TEST_F(FileWndLoadTest, FilesGoneFromTheCatalogueLeaveNoItemWhereverTheyStood) {
  const std::vector<UINT> gone = {1, 4096, 4097, 4098, 6000, 6001, 6002, kFiles};
  ASSERT_EQ(engine_->RemoveFiles(gone, false), 10001u);
  std::vector<UINT> kept;
  for (UINT id = 1; id <= kFiles; ++id)
    if (std::find(gone.begin(), gone.end(), id) == gone.end()) kept.push_back(id);
  auto tree = FolderTree();  // the gone files stay in its groups
  for (const bool flat : {true, false}) {
    SCOPED_TRACE(flat ? "flat" : "grouped");
    ASSERT_TRUE(window_->LoadGroup(tree.get(), VXFileWnd::eKindFolder, flat, 1, false, false));
    std::vector<UINT> shown = ItemIds(window_->GetItems());
    std::sort(shown.begin(), shown.end());
    EXPECT_EQ(shown, kept);
  }
}

TEST_F(FileWndLoadTest, AnExceptionAnywhereInTheLoadStillReenablesTheWindowAndItsRedraw) {
  struct Case {
    int where;
    bool flat;
  };
  const Case cases[] = {{VXFileWnd::eProbeBuildStart, true},
                        {VXFileWnd::eProbeFlatEntry, true},
                        {VXFileWnd::eProbeGroup, false},
                        {VXFileWnd::eProbeClosing, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.where);
    auto tree = FolderTree();
    int thrown = 0;
    window_->SetLoadProbeForTesting([&](int where) {
      if (where != c.where) return;
      ++thrown;
      throw std::runtime_error("injected");
    });
    window_->LoadGroup(tree.get(), VXFileWnd::eKindFolder, c.flat, 1, false, false);
    window_->SetLoadProbeForTesting({});
    EXPECT_EQ(thrown, 1);
    EXPECT_FALSE(window_->IsLoading());
    EXPECT_TRUE(window_->IsRedrawOn());
    EXPECT_TRUE(window_->IsWindowEnabled());
    EXPECT_TRUE(engine_->UpdateQueue().IsEnableSet());
    // The window loads again afterwards.
    window_->LoadGroup(tree.get(), VXFileWnd::eKindFolder, true, 1, false, false);
    EXPECT_EQ(window_->GetItems().size(), kFiles);
  }
}

}  // namespace

// The items are made as they are needed: what is set on a file before its
// item exists (a selection) shows on the item, the ids come without making
// any, and a late item sits where the layout put its row.
TEST_F(FileWndLoadTest, ALoadMakesOnlyTheItemsItNeedsAndALateItemKeepsItsFilesStateAndCell) {
  auto tree = FolderTree();
  ASSERT_TRUE(window_->LoadGroup(tree.get(), VXFileWnd::eKindFolder, false, 1, false, false));
  const VXFileWndItemList& items = window_->GetItems();
  ASSERT_EQ(items.size(), kFiles);
  EXPECT_LT(items.MadeCount(), kFiles / 10) << "a load makes the items it shows, not one per file";

  window_->SendMessage(WM_COMMAND, VXFileWnd::kCmdSelectAll, 0);
  std::vector<UINT> selected, shown;
  window_->GetSelectedFileIds(selected);
  for (size_t i = 0; i < items.size(); ++i) shown.push_back(items.FileIdAt(i));
  EXPECT_EQ(selected, shown) << "every file once, in display order";
  EXPECT_LT(items.MadeCount(), kFiles / 10) << "the selection and its ids make no item";

  const size_t late = kFiles - 150;
  ASSERT_EQ(items.PeekAt(late), nullptr);
  VXFileWndItem* item = items[late];
  EXPECT_TRUE(item->IsSelected()) << "selected before it was made";
  EXPECT_EQ(item->m_nFileID, shown[late]);
  EXPECT_EQ(item->m_file.Oid(), item->m_nFileID);
  EXPECT_EQ(item->m_file.Properties().Name, CString((u"IMG_" + plat::FromUtf8(std::to_string(kFiles + 1 - item->m_nFileID)) + u".jpg").c_str()));
  EXPECT_EQ(item->m_pWnd, window_.get());
  EXPECT_EQ(window_->GetItemIndex(item), static_cast<int>(late));
  ASSERT_GE(item->m_nRow, 0);
  VXFileWndGroup* group = window_->GetRows()[static_cast<size_t>(item->m_nRow)].pGroup;
  VXFileWndItem* hit = nullptr;
  EXPECT_GE(group->HitTestItem(item->m_rcCell.CenterPoint(), hit), 0);
  EXPECT_EQ(hit, item) << "its cell is the one the layout gave its place";
  const CRect cell = item->m_rcCell;
  const int row = item->m_nRow;
  window_->RecalcLayout(false);
  EXPECT_EQ(item->m_rcCell, cell) << "a layout over made items places it the same";
  EXPECT_EQ(item->m_nRow, row);

  // A collapsed group's items have no row, made before or after the layout.
  group->SetExpanded(false, false, false);
  window_->RecalcLayout(false);
  EXPECT_EQ(item->m_nRow, -1);
  int unmade = -1;
  for (size_t i = 0; i < group->m_items.size() && unmade < 0; ++i)
    if (!group->m_items.PeekAt(i)) unmade = static_cast<int>(i);
  ASSERT_GE(unmade, 0);
  EXPECT_EQ(group->m_items[static_cast<size_t>(unmade)]->m_nRow, -1);

  window_->SendMessage(WM_COMMAND, VXFileWnd::kCmdSelectInvert, 0);
  window_->GetSelectedFileIds(selected);
  EXPECT_TRUE(selected.empty());
  EXPECT_FALSE(item->IsSelected());
}

// The list answers scans for selection and focus from its made items when
// no unmade slot holds the flag: each answer must be the one a pass over
// every place gives, through flags set on made items, on slots, cleared,
// and an item erased.
TEST(FileWndItemListFlags, ScansAgreeWithAPassOverEveryPlace) {
  VXFileWndItemList list;
  constexpr UINT kSlots = 1000;
  for (UINT i = 0; i < kSlots; ++i) {
    VXFileWndItemList::SSlot slot;
    slot.nFileID = i % 400 + 1;  // files shown more than once, as in several groups
    slot.nPosition = i;
    list.AddLazy(slot);
  }
  const DWORD kSel = VXFileWndItemBase::eFlagSelected, kFocus = VXFileWndItemBase::eFlagFocused;
  std::vector<std::unique_ptr<VXFileWndItem>> erased;
  const std::vector<std::pair<const char*, std::function<void()>>> steps = {
      {"nothing set", [] {}},
      {"flags on made items",
       [&] {
         list[5]->m_nFlags |= kSel;
         list[700]->m_nFlags |= kSel | kFocus;
         list[950]->m_nFlags |= kSel;  // the same file as place 150
       }},
      {"made items cleared", [&] { list.ChangeFlagsAll(~kSel, 0); }},
      {"a flag on an unmade slot", [&] { list.SetFlagsAt(300, kSel); }},
      {"every selection cleared", [&] { list.ChangeFlagsAll(~(kSel | kFocus), 0); }},
      {"a made item erased, others selected",
       [&] {
         list[6]->m_nFlags |= kSel;
         VXFileWndItem* gone = list[5];
         list.erase(list.begin() + 5);
         erased.emplace_back(gone);
         list[4]->m_nFlags |= kSel;
         list[998]->m_nFlags |= kFocus;
       }},
      {"all toggled", [&] { list.ToggleFlagsAll(kSel); }},
      {"all cleared again", [&] { list.ChangeFlagsAll(~kSel, 0); }},
  };
  for (const auto& [name, step] : steps) {
    step();
    SCOPED_TRACE(name);
    for (const DWORD bits : {kSel, kFocus, kSel | kFocus}) {
      std::vector<size_t> every;
      for (size_t i = 0; i < list.size(); ++i)
        if ((list.FlagsAt(i) & bits) != 0) every.push_back(i);
      std::vector<size_t> at;
      list.IndexesWithFlag(bits, at);
      EXPECT_EQ(at, every) << "bits " << bits;
      EXPECT_EQ(list.CountFlag(bits), every.size()) << "bits " << bits;
      for (const size_t from : {size_t(0), size_t(6), size_t(500), size_t(999)}) {
        const auto next = std::lower_bound(every.begin(), every.end(), from);
        EXPECT_EQ(list.FindFlag(bits, from), next == every.end() ? -1 : static_cast<int>(*next))
            << "bits " << bits << " from " << from;
      }
    }
    std::vector<UINT> selected, expected;
    list.UniqueFileIds(selected, true);
    for (size_t i = 0; i < list.size(); ++i)
      if (list.IsSelectedAt(i) && std::find(expected.begin(), expected.end(), list.FileIdAt(i)) == expected.end())
        expected.push_back(list.FileIdAt(i));
    EXPECT_EQ(selected, expected);
  }
}

// A fresh run's slots keep no item, flags or place in the order of their
// own until one differs from a fresh slot's: through erasures, runs listed
// after them (at places other than their numbers), a run of flagged slots,
// an item made far down and flags set and cleared, each slot's place and
// each place's flags must be what a pass over the order gives.
TEST(FileWndItemListRuns, PlacesAndFlagsHoldThroughErasuresAndLaterRuns) {
  const DWORD kSel = VXFileWndItemBase::eFlagSelected;
  VXFileWndItemList list;
  std::vector<UINT> ids(200);
  for (UINT i = 0; i < ids.size(); ++i) ids[i] = i + 1;
  std::map<UINT, DWORD> flagsOf;  // the flags each file's place should hold (every file listed once)
  const auto addRun = [&](UINT from, UINT count, DWORD flags) {
    VXFileWndItemList::SRunShape shape;
    shape.firstPosition = from + 1;
    shape.flags = flags;
    list.AddRun(shape, ids.data() + from, count, 100.0);
    for (UINT k = 0; k < count; ++k) flagsOf[ids[from + k]] = flags;
  };
  std::vector<std::unique_ptr<VXFileWndItem>> erased;
  const auto eraseAt = [&](size_t index) {
    VXFileWndItem* gone = list[index];
    list.erase(list.begin() + static_cast<std::ptrdiff_t>(index));
    erased.emplace_back(gone);
  };
  const auto setFlags = [&](size_t index, DWORD flags) {
    list.SetFlagsAt(index, flags);
    flagsOf[list.FileIdAt(index)] = flags;
  };
  const std::vector<std::pair<const char*, std::function<void()>>> steps = {
      {"a run listed", [&] { addRun(0, 100, 0); }},
      {"a place erased", [&] { eraseAt(10); }},
      {"a flagged run listed after it", [&] { addRun(100, 50, kSel); }},
      {"an item made far down, an early place erased",
       [&] {
         ASSERT_NE(list[140], nullptr);
         eraseAt(3);
       }},
      {"flags set on an unmade slot and cleared on a flagged one",
       [&] {
         setFlags(5, kSel);
         setFlags(120, 0);
       }},
      {"another run, every flag cleared",
       [&] {
         addRun(150, 20, 0);
         list.ChangeFlagsAll(~kSel, 0);
         for (auto& [id, flags] : flagsOf) flags &= ~kSel;
       }},
      {"all toggled",
       [&] {
         list.ToggleFlagsAll(kSel);
         for (auto& [id, flags] : flagsOf) flags ^= kSel;
       }},
  };
  for (const auto& [name, step] : steps) {
    step();
    SCOPED_TRACE(name);
    for (UINT s = 0; s < list.SlotCount(); ++s) {
      int place = -1;
      for (size_t i = 0; i < list.size(); ++i)
        if (list.SlotAt(i) == s) place = static_cast<int>(i);
      EXPECT_EQ(list.IndexOfSlot(s), place) << "slot " << s;
    }
    for (size_t i = 0; i < list.size(); ++i) EXPECT_EQ(list.FlagsAt(i), flagsOf[list.FileIdAt(i)]) << "place " << i;
    std::vector<size_t> selected, every;
    list.IndexesWithFlag(kSel, selected);
    for (size_t i = 0; i < list.size(); ++i)
      if ((flagsOf[list.FileIdAt(i)] & kSel) != 0) every.push_back(i);
    EXPECT_EQ(selected, every);
  }
}

// A load lists each group's files as one run: every slot of a run must
// answer as the same slot added alone would, for runs of one score and of
// scores that differ (capped), for a group forgotten from a slot inside a
// run on, and for the items made from the slots.
TEST(FileWndItemListRuns, ARunsSlotsAnswerAsSlotsAddedOneAtATime) {
  struct SEntry {
    double Score;
    UINT FileId;
  };
  VXFileWndGroup first, second;
  struct SRunCase {
    VXFileWndGroup* group;
    UINT groupNo;
    std::vector<SEntry> entries;
  };
  const std::vector<SRunCase> runs = {
      {&first, 1, {{100.0, 7}, {100.0, 3}, {100.0, 9}}},
      {&second, 2, {{80.0, 4}, {100.004, 12}, {55.5, 4}}},  // a file twice, a score above the cap
      {&second, 2, {}},
      {&first, 3, {{100.0, 21}}},
  };
  constexpr double kCap = 100.0;
  VXFileWndItemList byRun, bySlot;
  UINT position = 1, itemId = 50;
  for (const SRunCase& run : runs) {
    VXFileWndItemList::SRunShape shape;
    shape.firstPosition = position;
    shape.firstItemId = itemId;
    shape.groupNo = run.groupNo;
    shape.firstInGroup = 2;
    shape.group = run.group;
    byRun.AddRun(shape, run.entries.data(), run.entries.size(), kCap);
    for (size_t k = 0; k < run.entries.size(); ++k) {
      VXFileWndItemList::SSlot slot;
      slot.nFileID = run.entries[k].FileId;
      slot.nPosition = position + static_cast<UINT>(k);
      slot.nItemId = itemId + static_cast<UINT>(k);
      slot.nGroupNo = run.groupNo;
      slot.nInGroup = 2 + static_cast<UINT>(k);
      slot.dScore = std::min(run.entries[k].Score, kCap);
      slot.pGroup = run.group;
      bySlot.AddLazy(slot);
    }
    position += static_cast<UINT>(run.entries.size());
    itemId += static_cast<UINT>(run.entries.size());
  }
  const auto compare = [&](const char* when) {
    ASSERT_EQ(byRun.SlotCount(), bySlot.SlotCount()) << when;
    ASSERT_EQ(byRun.size(), bySlot.size()) << when;
    for (UINT s = 0; s < byRun.SlotCount(); ++s) {
      const VXFileWndItemList::SSlot a = byRun.Slot(s), b = bySlot.Slot(s);
      SCOPED_TRACE(testing::Message() << when << ", slot " << s);
      EXPECT_EQ(a.nFileID, b.nFileID);
      EXPECT_EQ(a.nPosition, b.nPosition);
      EXPECT_EQ(a.nItemId, b.nItemId);
      EXPECT_EQ(a.nGroupNo, b.nGroupNo);
      EXPECT_EQ(a.nInGroup, b.nInGroup);
      EXPECT_EQ(a.dScore, b.dScore);
      EXPECT_EQ(a.pGroup, b.pGroup);
      EXPECT_EQ(byRun.IndexOfSlot(s), bySlot.IndexOfSlot(s));
    }
  };
  compare("listed");
  byRun.ForgetGroups(4);  // inside the second run
  bySlot.ForgetGroups(4);
  compare("a group forgotten from the fifth slot on");
  EXPECT_EQ(byRun.Slot(3).pGroup, &second);
  EXPECT_EQ(byRun.Slot(4).pGroup, nullptr);
  for (size_t i = 0; i < byRun.size(); ++i) {
    SCOPED_TRACE(i);
    const VXFileWndItem* a = byRun[i];
    const VXFileWndItem* b = bySlot[i];
    EXPECT_EQ(a->m_nFileID, b->m_nFileID);
    EXPECT_EQ(a->m_nPosition, b->m_nPosition);
    EXPECT_EQ(a->m_nItemId, b->m_nItemId);
    EXPECT_EQ(a->m_dScore, b->m_dScore);
  }
  compare("every item made");
}

// A load's order stays implicit while it is every slot in turn, a run of
// the whole id buffer takes the buffer, and a group's slots stay a range
// while they follow each other: through loads, later runs, flags, made
// items, erasures, a reorder, a clear and a load over a buffer holding the
// former ids, every look-up of the list and of a group's items must answer
// as a plain order and a plain list of refs do.
TEST(FileWndItemListRuns, ImplicitOrdersAndRangesAnswerAsPlainOnes) {
  const DWORD kSel = VXFileWndItemBase::eFlagSelected;
  VXFileWndItemList list;
  VXFileWndItemRefs refs;
  std::vector<UINT> slotIds;                  // the file of each slot
  std::vector<UINT> order;                    // the slots in display order
  std::map<UINT, DWORD> flagsOf;              // by slot
  std::vector<UINT> refSlots;                 // the group's slots; kNoSlot for a bare item
  std::vector<std::unique_ptr<VXFileWndItem>> owned;  // erased and bare items
  VXFileWndItem bare;
  bare.m_nFileID = 999;
  const auto addRun = [&](const UINT* ids, size_t count, bool toGroup) {
    VXFileWndItemList::SRunShape shape;
    shape.firstPosition = static_cast<UINT>(slotIds.size()) + 1;
    const UINT first = list.AddRun(shape, ids, count, 100.0);
    EXPECT_EQ(first, slotIds.size());
    for (size_t k = 0; k < count; ++k) {
      order.push_back(first + static_cast<UINT>(k));
      slotIds.push_back(ids[k]);
    }
    if (!toGroup) return;
    refs.PushSlots(list, first, count);
    for (size_t k = 0; k < count; ++k) refSlots.push_back(first + static_cast<UINT>(k));
  };
  // The buffer written as a load writes it: sized to the run, the ids from base on (one file twice).
  const auto loadThroughBuffer = [&](UINT count, UINT base) {
    std::vector<UINT>& buffer = list.IdBuffer();
    buffer.resize(count);
    for (UINT k = 0; k < count; ++k) buffer[k] = base + (k * 37) % count;
    buffer[count - 1] = buffer[0];
    addRun(buffer.data(), buffer.size(), true);
  };
  const auto eraseAt = [&](size_t index) {
    owned.emplace_back(list[index]);
    list.erase(list.begin() + static_cast<std::ptrdiff_t>(index));
    order.erase(order.begin() + static_cast<std::ptrdiff_t>(index));
  };
  const std::vector<std::pair<const char*, std::function<void()>>> steps = {
      {"a load through the buffer",
       [&] {
         loadThroughBuffer(300, 1);
         EXPECT_TRUE(list.IdBuffer().empty()) << "the run took the buffer";
       }},
      {"a run copied after it, the group's range grown",
       [&] {
         const std::vector<UINT> more = {5000, 5001, 7};
         addRun(more.data(), more.size(), true);
       }},
      {"flags on an unmade slot and on a made item",
       [&] {
         list.SetFlagsAt(7, kSel);
         flagsOf[7] = kSel;
         list[250]->m_nFlags |= kSel;
         flagsOf[250] = kSel;
       }},
      {"the group's refs compared and looked up by item",
       [&] {
         const VXFileWndItemRefs copy = refs;
         EXPECT_TRUE(copy == refs);
         EXPECT_EQ(refs.IndexOf(list[120]), 120);
         EXPECT_EQ(refs.IndexOf(&bare), -1);
       }},
      {"an erasure from the list and from the group",
       [&] {
         eraseAt(10);
         refs.erase(refs.begin() + 10);
         refSlots.erase(refSlots.begin() + 10);
       }},
      {"a run after the erasure, a slot and a bare item in the group",
       [&] {
         const std::vector<UINT> more = {42, 43};
         addRun(more.data(), more.size(), false);
         const UINT last = static_cast<UINT>(slotIds.size()) - 1;
         refs.PushSlot(list, last);
         refSlots.push_back(last);
         refs.push_back(&bare);
         refSlots.push_back(VXFileWndItemList::kNoSlot);
       }},
      {"a reorder",
       [&] {
         std::vector<VXFileWndItem*> items = list;
         std::reverse(items.begin(), items.end());
         list.SetOrder(items);
         std::reverse(order.begin(), order.end());
       }},
      {"cleared, loaded again over the former ids, the group one slot at a time",
       [&] {
         std::vector<VXFileWndItem*> made;
         list.TakeAll(made);
         for (VXFileWndItem* item : made) owned.emplace_back(item);
         slotIds.clear();
         order.clear();
         flagsOf.clear();
         refs.clear();
         refSlots.clear();
         EXPECT_GE(list.IdBuffer().size(), 300u) << "the former ids stay on hand";
         VXFileWndItemList::SRunShape shape;
         std::vector<UINT>& buffer = list.IdBuffer();
         buffer.resize(40);
         for (UINT k = 0; k < 40; ++k) buffer[k] = 100 + k;
         EXPECT_EQ(list.AddRun(shape, buffer.data(), buffer.size(), 100.0), 0u);
         for (UINT k = 0; k < 40; ++k) {
           slotIds.push_back(100 + k);
           order.push_back(k);
           refs.PushSlot(list, k);
           refSlots.push_back(k);
         }
       }},
      {"every flag toggled, the first place erased",
       [&] {
         list.ToggleFlagsAll(kSel);
         for (UINT s = 0; s < slotIds.size(); ++s) flagsOf[s] ^= kSel;
         eraseAt(0);
       }},
  };
  for (const auto& [name, step] : steps) {
    step();
    SCOPED_TRACE(name);
    ASSERT_EQ(list.size(), order.size());
    ASSERT_EQ(list.SlotCount(), slotIds.size());
    std::vector<UINT> unique;
    for (size_t i = 0; i < order.size(); ++i) {
      EXPECT_EQ(list.SlotAt(i), order[i]) << "place " << i;
      EXPECT_EQ(list.FileIdAt(i), slotIds[order[i]]) << "place " << i;
      EXPECT_EQ(list.FlagsAt(i), flagsOf[order[i]]) << "place " << i;
      if (std::find(unique.begin(), unique.end(), slotIds[order[i]]) == unique.end()) unique.push_back(slotIds[order[i]]);
    }
    for (UINT s = 0; s < slotIds.size(); ++s) {
      const auto at = std::find(order.begin(), order.end(), s);
      EXPECT_EQ(list.IndexOfSlot(s), at == order.end() ? -1 : static_cast<int>(at - order.begin())) << "slot " << s;
    }
    std::vector<UINT> ids;
    list.UniqueFileIds(ids, false);
    EXPECT_EQ(ids, unique);
    if (!order.empty()) {
      const UINT twice = slotIds[order.back()];
      std::vector<size_t> places, expected;
      list.IndexesOfFiles({twice}, places);
      for (size_t i = 0; i < order.size(); ++i)
        if (slotIds[order[i]] == twice) expected.push_back(i);
      EXPECT_EQ(places, expected);
      EXPECT_EQ(list.FindFileId(twice), static_cast<int>(expected.front()));
      // Several files, one of them listed nowhere: the places of the others in display order.
      const std::vector<UINT> several = {slotIds[order.front()], 12345678, twice};
      std::vector<size_t> severalPlaces, severalExpected;
      list.IndexesOfFiles(several, severalPlaces);
      for (size_t i = 0; i < order.size(); ++i)
        if (std::find(several.begin(), several.end(), slotIds[order[i]]) != several.end()) severalExpected.push_back(i);
      EXPECT_EQ(severalPlaces, severalExpected);
    }
    const std::vector<VXFileWndItem*> items = list;
    for (size_t i = 0; i < items.size(); ++i) {
      EXPECT_EQ(items[i]->m_nFileID, slotIds[order[i]]);
      EXPECT_EQ(list.IndexOf(items[i]), static_cast<int>(i));
    }
    ASSERT_EQ(refs.size(), refSlots.size());
    for (size_t i = 0; i < refSlots.size(); ++i) {
      EXPECT_EQ(refs.SlotAt(i), refSlots[i]) << "ref " << i;
      const bool isBare = refSlots[i] == VXFileWndItemList::kNoSlot;
      EXPECT_EQ(refs.FileIdAt(i), isBare ? bare.m_nFileID : slotIds[refSlots[i]]) << "ref " << i;
      EXPECT_EQ(refs[i], isBare ? &bare : list.SlotItem(refSlots[i])) << "ref " << i;
      EXPECT_EQ(refs.IndexOf(refs[i]), static_cast<int>(i)) << "ref " << i;
      if (!isBare) EXPECT_EQ(refs.IndexOfSlot(refSlots[i], 0), static_cast<int>(i)) << "ref " << i;
    }
    EXPECT_EQ(refs.IndexOfSlot(static_cast<UINT>(slotIds.size()) + 5, 0), -1);
  }
}
