// The collection tree's count loader on a real catalogue: requests made
// before the database is ready wait without waking the worker and are
// served once it is, newest first, duplicates dropped; a collection the
// manager cannot bring up to date is tried again after growing pauses, ten
// times, then left with one line in the log while the worker goes idle,
// and a retry waiting while another one succeeds is still made; requests
// taken while the database is closed are dropped without a failure;
// destroying the tree's window ends the worker at once; a real engine
// change reloads the tree once, keeping its view state, and the counts
// come again.
#include "src/app/panes/RKCollectionTreeCtrlDelegate.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <vector>

#include "CollectionTreeTestSupport.h"
#include "src/app/tests/panes/PaneBaseTestSupport.h"
#include "testsupport/FreshProcess.h"

namespace {

namespace cdt = collectiontreetest;

// A window that notes the collection of every report, in order.
class CollectionLoaderReports : public CWnd {
 public:
  std::vector<int> ids;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == CRKCollectionTreeCtrlDelegate::Message() && wParam == 0) ids.push_back(static_cast<int>(lParam));
    return CWnd::WindowProc(message, wParam, lParam);
  }
};

bool CollectionLoaderMakeWindow(CollectionLoaderReports& window) {
  return window.CreateEx(0, nullptr, u"reports", WS_OVERLAPPED, CRect(0, 0, 10, 10), nullptr, 0) != FALSE;
}

size_t CollectionLoaderCount(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

}  // namespace

TEST(CollectionTreeLoader, RequestsWaitForTheDatabaseThenGoNewestFirstWithoutDuplicates) {
  if (!testsupport::InFreshProcess()) return;
  testsupport::TestFolder folder;
  panetest::Program program(folder);
  ASSERT_TRUE(program.Started());
  cdt::Database db(program.App(), folder, 170, true);
  ASSERT_TRUE(db.ready);
  std::vector<int> labels;
  ASSERT_TRUE(db.Manager().GetCollectionChildren(cdt::kLabelRoot, labels, false));
  ASSERT_GE(labels.size(), 150u);
  labels.resize(150);
  // 100 requests, 50 of them again, then 50 more: 200 in all.
  std::vector<int> asked(labels.begin(), labels.begin() + 100);
  asked.insert(asked.end(), labels.begin(), labels.begin() + 50);
  asked.insert(asked.end(), labels.begin() + 100, labels.end());
  ASSERT_EQ(asked.size(), 200u);

  CollectionLoaderReports reports;
  ASSERT_TRUE(CollectionLoaderMakeWindow(reports));
  std::atomic<bool> ready{false};
  CRKCollectionTreeCtrlDelegate loader(reports.GetSafeHwnd(), db.engine.get(), [&] { return ready.load(); });
  ASSERT_TRUE(loader.BeginInvoke(-15, false));
  for (int id : asked) loader.Enqueue(id);
  EXPECT_EQ(loader.QueuedForTesting(), 150u);
  EXPECT_EQ(loader.RoundsForTesting(), 0);

  ready = true;
  loader.Wake();
  ASSERT_TRUE(testsupport::PumpUntil([&] { return reports.ids.size() >= 150 && loader.IsIdleForTesting(); }));
  std::vector<int> newestFirst(labels.rbegin(), labels.rend());
  EXPECT_EQ(reports.ids, newestFirst);
  loader.KillAndWait(INFINITE);
  reports.DestroyWindow();
}

TEST(CollectionTreeLoader, ACollectionThatAlwaysFailsIsTriedTenTimesWithGrowingPausesThenLeft) {
  const struct {
    int failures;
    DWORD pause;
  } pauses[] = {{1, 50}, {2, 100}, {3, 200}, {4, 400}, {5, 800}, {6, 1600}, {7, 3200}, {8, 6400}, {9, 10000}, {10, 10000}};
  for (const auto& p : pauses)
    EXPECT_EQ(CRKCollectionTreeCtrlDelegate::RetryPause(p.failures), p.pause) << p.failures << " failures";
  if (!testsupport::InFreshProcess()) return;
  testsupport::TestFolder folder;
  panetest::Program program(folder);
  ASSERT_TRUE(program.Started());
  cdt::Database db(program.App(), folder);
  ASSERT_TRUE(db.ready);
  CollectionLoaderReports reports;
  ASSERT_TRUE(CollectionLoaderMakeWindow(reports));
  CRKCollectionTreeCtrlDelegate loader(reports.GetSafeHwnd(), db.engine.get(), [] { return true; });
  loader.SetRetryPausesForTesting(1, 8);
  ASSERT_TRUE(loader.BeginInvoke(-15, false));
  db.Manager().FailRecalcForTesting(cdt::kDotGreen);
  loader.Enqueue(cdt::kDotGreen);
  loader.Enqueue(cdt::kDotRed);
  ASSERT_TRUE(testsupport::PumpUntil([&] {
    return db.Manager().RecalcRefusalsForTesting() >= 10 && loader.IsIdleForTesting() && !reports.ids.empty();
  }));
  EXPECT_EQ(db.Manager().RecalcRefusalsForTesting(), 10);
  EXPECT_EQ(reports.ids, std::vector<int>{cdt::kDotRed});
  // Each failure costs a round or two, never a spin through the pause.
  EXPECT_LT(loader.RoundsForTesting(), 40);
  // Left: asking again queues nothing, until the tree's next load forgets it.
  loader.Enqueue(cdt::kDotGreen);
  EXPECT_EQ(loader.QueuedForTesting(), 0u);
  const std::string log = program.Log();
  EXPECT_EQ(CollectionLoaderCount(log, "could not be brought up to date"), 1u) << log;
  EXPECT_EQ(CollectionLoaderCount(log, "collection 32 '"), 1u) << log;
  db.Manager().FailRecalcForTesting(0);
  loader.ForgetGivenUp();
  loader.Enqueue(cdt::kDotGreen);
  ASSERT_TRUE(testsupport::PumpUntil([&] { return reports.ids.size() == 2; }));
  EXPECT_EQ(reports.ids.back(), cdt::kDotGreen);
  loader.KillAndWait(INFINITE);
  reports.DestroyWindow();
}

TEST(CollectionTreeLoader, RequestsTakenWhileTheDatabaseIsClosedAreDroppedNotFailed) {
  if (!testsupport::InFreshProcess()) return;
  testsupport::TestFolder folder;
  panetest::Program program(folder);
  ASSERT_TRUE(program.Started());
  cdt::Database db(program.App(), folder);
  ASSERT_TRUE(db.ready);
  CollectionLoaderReports reports;
  ASSERT_TRUE(CollectionLoaderMakeWindow(reports));
  CRKCollectionTreeCtrlDelegate loader(reports.GetSafeHwnd(), db.engine.get(), [] { return true; });
  ASSERT_TRUE(loader.BeginInvoke(-15, false));
  db.engine->Close(nullptr, 0);
  loader.Enqueue(cdt::kDotRed);
  loader.Enqueue(cdt::kBookmarks);
  ASSERT_TRUE(testsupport::PumpUntil([&] { return loader.IsIdleForTesting(); }));
  EXPECT_TRUE(reports.ids.empty());
  EXPECT_EQ(program.Log().find("could not be brought up to date"), std::string::npos);
  loader.KillAndWait(INFINITE);
  reports.DestroyWindow();
}

// A retry that waits while another collection's retry succeeds is still
// made: the worker never sleeps without a limit while something is queued.
TEST(CollectionTreeLoader, ARetryWaitingWhileAnotherSucceedsIsStillMade) {
  if (!testsupport::InFreshProcess()) return;
  testsupport::TestFolder folder;
  panetest::Program program(folder);
  ASSERT_TRUE(program.Started());
  cdt::Database db(program.App(), folder);
  ASSERT_TRUE(db.ready);
  CollectionLoaderReports reports;
  ASSERT_TRUE(CollectionLoaderMakeWindow(reports));
  CRKCollectionTreeCtrlDelegate loader(reports.GetSafeHwnd(), db.engine.get(), [] { return true; });
  loader.SetRetryPausesForTesting(200, 400);
  ASSERT_TRUE(loader.BeginInvoke(-15, false));
  db.Manager().FailRecalcForTesting(cdt::kDotRed);
  loader.Enqueue(cdt::kDotRed);
  ASSERT_TRUE(testsupport::PumpUntil([&] { return db.Manager().RecalcRefusalsForTesting() >= 1; }));
  // Red succeeds at its next try; green fails from now on and waits for its own.
  db.Manager().FailRecalcForTesting(cdt::kDotGreen);
  const int before = db.Manager().RecalcRefusalsForTesting();
  loader.Enqueue(cdt::kDotGreen);
  ASSERT_TRUE(testsupport::PumpUntil([&] {
    return db.Manager().RecalcRefusalsForTesting() >= before + 10 && loader.IsIdleForTesting();
  }));
  EXPECT_EQ(db.Manager().RecalcRefusalsForTesting(), before + 10);
  EXPECT_EQ(reports.ids, std::vector<int>{cdt::kDotRed});
  EXPECT_EQ(loader.QueuedForTesting(), 0u);
  db.Manager().FailRecalcForTesting(0);
  loader.KillAndWait(INFINITE);
  reports.DestroyWindow();
}

TEST(CollectionTreeLoader, DestroyingTheTreeWhileItsLoaderWorksEndsTheThreadWithinASecond) {
  if (!testsupport::InFreshProcess()) return;
  testsupport::TestFolder folder;
  panetest::Program program(folder);
  ASSERT_TRUE(program.Started());
  cdt::Database db(program.App(), folder, 170, true);
  ASSERT_TRUE(db.ready);
  CRKCollectionTreeCtrl tree;
  ASSERT_TRUE(cdt::CreateTree(tree, program.HostWindow()));
  tree.Load(nullptr);
  std::vector<int> labels;
  ASSERT_TRUE(db.Manager().GetCollectionChildren(cdt::kLabelRoot, labels, false));
  for (int id : labels) db.Manager().InvalidateCollection(id, false, false);
  for (int id : labels) tree.GetDisplayText(tree.ItemOfCollection(id));
  CRKCollectionTreeCtrlDelegate* loader = tree.GetLoader();
  ASSERT_TRUE(loader);
  ASSERT_TRUE(testsupport::Eventually([&] { return loader->RoundsForTesting() > 0; }));
  const auto start = std::chrono::steady_clock::now();
  tree.DestroyWindow();
  const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
  EXPECT_LT(took.count(), 1000);
  EXPECT_TRUE(loader->WaitForThreadEnd(0));
}

TEST(CollectionTreeLoader, AnEngineChangeReloadsTheTreeOnceKeepingItsViewStateAndTheCountsComeAgain) {
  if (!testsupport::InFreshProcess()) return;
  testsupport::TestFolder folder;
  panetest::Program program(folder);
  ASSERT_TRUE(program.Started());
  cdt::Database db(program.App(), folder);
  ASSERT_TRUE(db.ready);
  CRKCollectionTreeCtrl tree;
  ASSERT_TRUE(cdt::CreateTree(tree, program.HostWindow()));
  tree.Load(nullptr);
  const std::string bookmarks = treemodelstest::Utf8(db.Manager().GetCollectionName(cdt::kBookmarks, false));
  tree.Expand(tree.ItemOfCollection(cdt::kDotRoot), TVE_EXPAND);
  tree.SetCheckState(cdt::kDotRed, 4);
  cdt::Text(tree, cdt::kBookmarks);
  ASSERT_TRUE(cdt::Counted(tree, cdt::kBookmarks));
  EXPECT_EQ(cdt::Text(tree, cdt::kBookmarks), bookmarks + " (3)");
  const int loads = tree.GetLoadCountForTesting();

  treemodelstest::EngineEvents events(*db.engine);
  events.Take();
  ASSERT_TRUE(db.Manager().SetBookmark({4}, true, false));
  std::vector<CRKEngine5::SLabelDef> labels = db.engine->XMPGetLabelDefs();
  labels.back().Name = u"Renamed";
  db.engine->XMPSetLabelDefs(labels);
  events.HandTo(tree);
  // The bookmark alone repaints; the labels' change comes by the timer.
  EXPECT_EQ(cdt::Text(tree, cdt::kBookmarks), bookmarks + " (4)");
  ASSERT_TRUE(testsupport::PumpUntil([&] { return tree.GetLoadCountForTesting() > loads; }));
  EXPECT_EQ(tree.GetLoadCountForTesting(), loads + 1);
  EXPECT_TRUE(tree.GetItemState(tree.ItemOfCollection(cdt::kDotRoot), TVIS_EXPANDED) & TVIS_EXPANDED);
  EXPECT_EQ(tree.GetCheckState(tree.ItemOfCollection(cdt::kDotRed)), 4);
  EXPECT_EQ(tree.GetCheckState(tree.ItemOfCollection(cdt::kDotRoot)), 3);
  ASSERT_TRUE(cdt::Counted(tree, cdt::kBookmarks));
  EXPECT_EQ(cdt::Text(tree, cdt::kBookmarks), bookmarks + " (4)");
  tree.DestroyWindow();
}
