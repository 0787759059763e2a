// The database information pane's worker against the GUI thread (the
// ThreadSanitizer configuration runs these): the pane shown and hidden 200
// times while the worker reads its visibility, with no race; a hidden pane
// woken by no post while its worker goes on with its rounds; and the
// pane's window going within a second, its worker's thread ended with it.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "src/app/panes/RKPaneDBInfoDelegate.h"
#include "src/app/tests/panes/PaneDBInfoTestSupport.h"
#include "testsupport/Eventually.h"
#include "testsupport/FreshProcess.h"
#include "testsupport/ThreadNames.h"

namespace {

// The worker waits 50 or 100 ms where the pane waits 5 or 10 s, for the
// life of the test: often enough to meet every showing, seldom enough for
// the GUI thread to keep up under the sanitizer.
struct PaneDBInfoQuickWorker {
  PaneDBInfoQuickWorker() { CRKPaneDBInfoDelegate::SetWaitDivisorForTesting(100); }
  ~PaneDBInfoQuickWorker() { CRKPaneDBInfoDelegate::SetWaitDivisorForTesting(1); }
};

}  // namespace

TEST(PaneDBInfoThreads, ShowingAndHidingThePaneWhileTheWorkerRunsIsNoRace) {
  if (!testsupport::InFreshProcess()) return;
  PaneDBInfoQuickWorker quick;
  testsupport::TestFolder folder;
  dbinfotest::Fixture fixture(folder, 3, false);
  ASSERT_TRUE(fixture.ready) << fixture.failure;
  ASSERT_TRUE(fixture.ShowPane());
  CRKPaneDBInfoDelegate* worker = fixture.pane->Worker();
  ASSERT_TRUE(worker);
  for (int i = 0; i < 200; ++i) {
    fixture.manager.ShowPane(i % 2 ? fixture.docking : fixture.manager.FindPane(dbinfotest::kOtherTab), FALSE);
    // What is queued now, not what the worker keeps posting meanwhile.
    MSG msg;
    for (int n = 0; n < 20 && PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE); ++n) DispatchMessageW(&msg);
  }
  ASSERT_TRUE(fixture.pane->IsVisibleForWorker());
  const int posts = worker->PostsForTesting();
  ASSERT_TRUE(testsupport::PumpUntil([&] { return worker->PostsForTesting() > posts + 2; }));
  EXPECT_GT(fixture.pane->InfoReadsForTesting(), 0);
}

TEST(PaneDBInfoThreads, AHiddenPaneIsWokenByNoPost) {
  if (!testsupport::InFreshProcess()) return;
  PaneDBInfoQuickWorker quick;
  testsupport::TestFolder folder;
  dbinfotest::Fixture fixture(folder, 3, false);
  ASSERT_TRUE(fixture.ready) << fixture.failure;
  ASSERT_TRUE(fixture.ShowPane());
  CRKPaneDBInfoDelegate* worker = fixture.pane->Worker();
  fixture.manager.ShowPane(dbinfotest::kOtherTab, FALSE);
  ASSERT_FALSE(fixture.pane->IsVisibleForWorker());
  const int posts = worker->PostsForTesting(), rounds = worker->RoundsForTesting();
  const int reads = fixture.pane->InfoReadsForTesting();
  ASSERT_TRUE(testsupport::PumpUntil([&] { return worker->RoundsForTesting() > rounds + 3; }));
  EXPECT_EQ(worker->PostsForTesting(), posts);
  EXPECT_EQ(fixture.pane->InfoReadsForTesting(), reads);
}

TEST(PaneDBInfoThreads, ThePanesEndEndsItsWorkerWithinASecond) {
  if (!testsupport::InFreshProcess()) return;
  testsupport::TestFolder folder;
  dbinfotest::Fixture fixture(folder, 3, false);
  ASSERT_TRUE(fixture.ready) << fixture.failure;
  ASSERT_TRUE(fixture.ShowPane());
  ASSERT_TRUE(testsupport::PumpUntil([] { return testsupport::ThreadsNamed("CRKPaneDBInfoDe") == 1; }));
  fixture.docking->Detach();
  const auto start = std::chrono::steady_clock::now();
  fixture.pane->DestroyWindow();
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
  EXPECT_EQ(fixture.pane->Worker(), nullptr);
  // The worker has ended; its thread leaves the process's task list a
  // moment after the wait for its end returned (the kernel's part of the
  // thread's exit), which a busy machine can stretch.
  EXPECT_TRUE(testsupport::Eventually([] { return testsupport::ThreadsNamed("CRKPaneDBInfoDe") == 0; })) << testsupport::ThreadsNamed("CRKPaneDBInfoDe");
}
