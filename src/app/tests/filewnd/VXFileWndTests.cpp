// The file window in a host window of the test, on the offscreen platform:
// - the side panes hear nothing while another file window is active, the
//   database view is not shown or there is none; each bit of the mask
//   reaches its panes with the selection in display order and the file;
// - ten deferred notices reach the panes once, with the OR of their masks
//   and the last file, and a Clear in between leaves the pending notice no
//   file to hand on (ASan sees any freed record a pane would read);
// - Clear with and without keepGroup keeps or deletes the loaded group and
//   empties items, rows, groups, focus and the hidden files;
// - a pause and a locked container both pause the display; resuming
//   unlocks, reloads through the owning view and applies the find again;
// - create, fill, clear and destroy a hundred times with bursts of
//   deferred notices between the clears.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "engine/catalog/RKFileGroup.h"
#include "src/app/filewnd/VXFileWndItem.h"
#include "src/app/tests/filewnd/FileWndTestSupport.h"
#include "ui/WinUser.h"

using filewndtest::FileWndTest;

namespace {

using filewndtest::PaneCall;
typedef VXFileWndPane P;

// The panes a case expects, each with the kind of call and its value.
struct ExpectedCall {
  UINT pane;
  std::string what;
  int value;
};

struct NotifyCase {
  const char* name;
  bool active, hasView, shown;
  DWORD mask;
  std::vector<ExpectedCall> expected;
};

TEST_F(FileWndTest, EachMaskBitReachesItsPanesAndOnlyWhenThisWindowShowsTheDatabaseView) {
  const std::vector<ExpectedCall> html = {{P::ePaneHTML1, "files", 0}, {P::ePaneHTML2, "files", 0},
                                          {P::ePaneHTML3, "files", 0}, {P::ePaneHTML4, "files", 0}};
  const NotifyCase cases[] = {
      {"another file window is active", false, true, true, VXFileWnd::ePanesAll, {}},
      {"the database view is not shown", true, true, false, VXFileWnd::ePanesAll, {}},
      {"there is no database view", true, false, true, VXFileWnd::ePanesAll, {}},
      {"metadata", true, true, true, 0x1, {{P::ePaneMetadata, "files", 0}, {P::ePaneKeywords, "files", 0}}},
      {"history", true, true, true, 0x2, {{P::ePaneHistory, "files", 5}}},
      {"preview", true, true, true, 0x4, {{P::ePanePreview, "file", 0}}},
      {"filter", true, true, true, 0x8, {{P::ePaneFilter, "refresh", 0}}},
      {"versions", true, true, true, 0x10, {{P::ePaneVersions, "file", 0}}},
      {"stacks", true, true, true, 0x20, {{P::ePaneStacks, "file", 200}}},
      {"categories", true, true, true, 0x40, {{P::ePaneCategories, "files", 0}, {P::ePaneCategories2, "files", 0}}},
      {"map", true, true, true, 0x80, {{P::ePaneMap, "files", 0}}},
      {"chart", true, true, true, 0x100, {{P::ePaneChart, "files", 0}}},
      {"attributes", true, true, true, 0x200, {{P::ePaneAttributes, "files", 0}}},
      {"first HTML bit", true, true, true, 0x400, html},
      {"last HTML bit", true, true, true, 0x2000, html},
  };
  auto window = MakeWindow();
  Fill(*window, 5);
  window->GetItems()[3]->m_nFlags |= VXFileWndItem::eFlagSelected;
  window->GetItems()[1]->m_nFlags |= VXFileWndItem::eFlagSelected;
  const CRKCatFile5* file = &window->GetItems()[1]->m_file;
  for (const NotifyCase& c : cases) {
    host_.ForgetCalls();
    window->SetActive(c.active);
    host_.hasView = c.hasView;
    host_.shown = c.shown;
    window->NotifyPanes(file, c.mask, 1, 5, false);
    std::set<UINT> told;
    for (const ExpectedCall& e : c.expected) {
      told.insert(e.pane);
      const auto& calls = host_.Pane(e.pane).calls;
      ASSERT_EQ(calls.size(), 1u) << c.name << ": pane " << std::hex << e.pane;
      EXPECT_EQ(calls[0].what, e.what) << c.name;
      EXPECT_EQ(calls[0].value, e.value) << c.name;
      if (e.what != "refresh") {
        EXPECT_EQ(calls[0].fileId, 2u) << c.name;
      }
      if (e.what == "files") {
        EXPECT_EQ(calls[0].ids, (std::vector<UINT>{2, 4})) << c.name;
      }
    }
    for (UINT id : filewndtest::Host::kPaneIds)
      if (!told.count(id)) {
        EXPECT_TRUE(host_.Pane(id).calls.empty()) << c.name << ": pane " << std::hex << id;
      }
  }
}

TEST_F(FileWndTest, ThePreviewGetsThePreloadListWhenItWantsOneAndTheFilterOnlyWhenItIsOpen) {
  auto window = MakeWindow();
  Fill(*window, 4);
  host_.Pane(P::ePanePreview).wantsPreload = true;
  host_.Pane(P::ePaneFilter).openAndSelected = false;
  window->NotifyPanes(&window->GetItems()[0]->m_file, 0x4 | 0x8, 0, 0, false);
  const auto& preview = host_.Pane(P::ePanePreview).calls;
  ASSERT_EQ(preview.size(), 2u);
  EXPECT_EQ(preview[0].what, "preload");
  EXPECT_EQ(preview[0].ids, (std::vector<UINT>{1, 2, 3, 4}));
  EXPECT_EQ(preview[1].what, "file");
  EXPECT_TRUE(host_.Pane(P::ePaneFilter).calls.empty());
}

TEST_F(FileWndTest, TenDeferredNoticesReachThePanesOnceWithTheirMasksOredAndTheLastFile) {
  auto window = MakeWindow();
  Fill(*window, 10);
  // The load's own emptying tells the panes first.
  ASSERT_TRUE(testsupport::PumpUntil([&] { return host_.TotalCalls() > 0; }));
  host_.ForgetCalls();
  const DWORD masks[] = {0x1, 0x2, 0x4, 0x10, 0x20, 0x40, 0x80, 0x100, 0x200, 0x400};
  DWORD all = 0;
  for (int i = 0; i < 10; ++i) {
    window->NotifyPanes(&window->GetItems()[i]->m_file, masks[i], static_cast<short>(i + 3), 7, true);
    all |= masks[i];
  }
  EXPECT_EQ(window->GetPendingNotify().nMask, all);
  EXPECT_EQ(window->GetPendingNotify().nValue, 3);
  plat::ui::WindowTimerStateForTesting timer;
  ASSERT_TRUE(plat::ui::WindowTimerForTesting(window->m_hWnd, VXFileWnd::kTimerNotifyPanes, &timer));
  EXPECT_EQ(timer.elapse, VXFileWnd::kNotifyPanesDelay);
  EXPECT_EQ(timer.armings, 10u);
  ASSERT_TRUE(testsupport::PumpUntil([&] { return host_.TotalCalls() > 0; }));
  // Every pane of the OR-ed mask heard once, of the last file; the timer is gone.
  for (UINT id : {P::ePaneMetadata, P::ePaneKeywords, P::ePaneHistory, P::ePanePreview, P::ePaneVersions,
                  P::ePaneStacks, P::ePaneCategories, P::ePaneMap, P::ePaneChart, P::ePaneAttributes, P::ePaneHTML4}) {
    ASSERT_EQ(host_.Pane(id).calls.size(), 1u) << std::hex << id;
    EXPECT_EQ(host_.Pane(id).calls[0].fileId, 10u) << std::hex << id;
  }
  EXPECT_TRUE(host_.Pane(P::ePaneFilter).calls.empty());
  EXPECT_FALSE(plat::ui::WindowTimerForTesting(window->m_hWnd, VXFileWnd::kTimerNotifyPanes, nullptr));
  EXPECT_EQ(window->GetPendingNotify().nMask, 0u);
}

// The notice stays pending across an inactive spell; the Clear in it must
// not leave it pointing at a freed item.
TEST_F(FileWndTest, AClearWhileANoticeIsPendingLeavesItNoFile) {
  auto window = MakeWindow();
  Fill(*window, 3);
  window->NotifyPanes(&window->GetItems()[2]->m_file, 0x1, 1, 0, true);
  window->SetActive(false);
  window->Clear(false);
  EXPECT_EQ(window->GetPendingNotify().pFile, nullptr);
  window->SetActive(true);
  ASSERT_TRUE(testsupport::PumpUntil([&] { return !host_.Pane(P::ePaneMetadata).calls.empty(); }));
  EXPECT_EQ(host_.Pane(P::ePaneMetadata).calls[0].fileId, 0u);
}

TEST_F(FileWndTest, ClearEmptiesTheWindowAndKeepsOrDeletesTheLoadedGroup) {
  for (const bool keepGroup : {true, false}) {
    auto window = MakeWindow();
    Fill(*window, 12, 5);
    CRKFileGroup* group = window->GetFileGroup();
    ASSERT_NE(group, nullptr);
    ASSERT_EQ(window->GetItems().size(), 12u);
    ASSERT_FALSE(window->GetRows().empty());
    ASSERT_EQ(window->GetFocus(), 0);
    window->Clear(keepGroup);
    EXPECT_TRUE(window->GetItems().empty()) << keepGroup;
    EXPECT_TRUE(window->GetGroups().empty()) << keepGroup;
    EXPECT_TRUE(window->GetRows().empty()) << keepGroup;
    EXPECT_EQ(window->GetFocus(), -1) << keepGroup;
    EXPECT_TRUE(window->GetHidden().IsEmpty()) << keepGroup;
    EXPECT_EQ(window->GetFileGroup(), keepGroup ? group : nullptr) << keepGroup;
  }
}

TEST_F(FileWndTest, ThePauseAndALockedContainerBothPauseAndResumingReloadsThroughTheView) {
  auto window = MakeWindow();
  EXPECT_FALSE(window->IsDisplayPaused());
  host_.locked = true;
  EXPECT_TRUE(window->IsDisplayPaused()) << "a locked container";
  host_.locked = false;

  Fill(*window, 4);
  window->SetPaused(true);
  EXPECT_TRUE(window->IsDisplayPaused()) << "paused";
  EXPECT_EQ(host_.lockCalls, std::vector<bool>{true});
  EXPECT_TRUE(window->GetItems().empty());
  EXPECT_EQ(window->GetFileGroup(), nullptr);
  EXPECT_EQ(host_.reloads, 0);

  window->SetPaused(false);
  EXPECT_FALSE(window->IsDisplayPaused());
  EXPECT_EQ(host_.lockCalls, (std::vector<bool>{true, false}));
  EXPECT_EQ(host_.reloads, 1);
  // The find is applied again only with a text to find: without one the
  // resumed load shows every file already.
  EXPECT_EQ(window->GetFindReappliedForTesting(), 0);
  window->SetFindTextForTesting(u"IMG");
  window->SetPaused(true);
  window->SetPaused(false);
  EXPECT_EQ(host_.reloads, 2);
  EXPECT_EQ(window->GetFindReappliedForTesting(), 1);
}

TEST_F(FileWndTest, AHundredWindowsMadeFilledClearedAndDestroyedWithBurstsOfNoticesLeaveNothing) {
  for (int round = 0; round < 100; ++round) {
    auto window = MakeWindow(round % 7);
    Fill(*window, 20, 3);
    for (int i = 0; i < 5; ++i) window->NotifyPanes(&window->GetItems()[i]->m_file, 0x3E49, 1, 0, true);
    window->Clear(round % 2 == 0);
    Fill(*window, 8);
    for (int i = 0; i < 5; ++i) window->NotifyPanes(&window->GetItems()[i]->m_file, 0x1, 1, 0, true);
    window->Clear(false);
  }
  SUCCEED();
}

}  // namespace
