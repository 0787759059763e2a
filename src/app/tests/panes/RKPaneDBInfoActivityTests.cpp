// The database information pane's activity list fed through the engine's
// real update queue (its workers replaced by one whose busy flag the test
// sets, the write-back's record set as its worker sets it): entries added,
// processed part-way, held while the queue is paused, finished (blank with
// a full bar for 5 s, then gone), and a write-back with a total of 0 that
// runs without a percent or an estimate; no percent above 100 anywhere.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "base/VXNLSLocale.h"
#include "engine/catalog/RKCatalog.h"
#include "engine/updatequeue/RKEngineUpdateQueue.h"
#include "src/app/panes/RKPaneDBInfoActivityWnd.h"
#include "src/app/tests/panes/PaneDBInfoTestSupport.h"
#include "testsupport/FreshProcess.h"

namespace {

using UQ = CRKEngineUpdateQueue;

// A core worker that never runs; the test says when it is busy.
class PaneDBInfoIdleWorker : public UQ::PUQDelegate {
 public:
  // The worker is registered as eCore, the same type the cases fetch and release batches for, so
  // its busy flag belongs to the work they do.
  explicit PaneDBInfoIdleWorker(UQ* queue) : PUQDelegate(queue, UQ::eCore, u"PaneDBInfoIdleWorker") {}
  DWORD Invoke() override { return 0; }
};

std::string PaneDBInfoActivityUtf8(const CString& text) { return plat::ToUtf8(text.str()); }

}  // namespace

TEST(PaneDBInfoActivity, TheListFollowsTheUpdateQueueThroughItsStates) {
  if (!testsupport::InFreshProcess()) return;
  testsupport::TestFolder folder;
  dbinfotest::Fixture fixture(folder, 4);
  ASSERT_TRUE(fixture.ready) << fixture.failure;
  UQ& queue = fixture.engine->UpdateQueue();
  queue.Stop();
  queue.SetStartsWorkersForTesting(false);
  // Starting is switched off between Stop and Start, so the queue comes up again without workers
  // of its own. From here entries move only when a step fetches or releases them.
  ASSERT_EQ(queue.Start(), 10001u);
  auto owned = std::make_unique<PaneDBInfoIdleWorker>(&queue);
  // The plain pointer is taken before the move, which leaves owned empty. The queue holds the
  // worker from then on, and the steps reach it through this pointer.
  PaneDBInfoIdleWorker* worker = owned.get();
  queue.AddWorkerForTesting(std::move(owned));
  queue.Enable(true);
  ASSERT_TRUE(fixture.ShowPane());
  CRKPaneDBInfo& pane = *fixture.pane;
  ULONGLONG now = 1000000;
  // The pane's clock is the test's: it moves only when a step raises now and hands it over again,
  // so the linger time is met to the millisecond without waiting.
  pane.SetNowForTesting(now);

  std::vector<UINT> files;
  fixture.engine->Catalog().GetFiles(files);
  ASSERT_EQ(files.size(), 4u);
  std::vector<UQ::SEntry> batch;
  bool empty = false;
  VXNLSLocale locale;
  // The text a kind shows for a record: its counts, then the estimate.
  const auto textOf = [&](const UQ::STypeStats& record, bool estimate) {
    CString text;
    text.Format(u"%s of %s files", locale.Number(static_cast<unsigned int>(record.processed)).GetString(),
                locale.Number(static_cast<unsigned int>(record.total)).GetString());
    // The estimate is added only when there is time left, so a record with 0 ms expects the bare
    // counts, such as "2 of 4 files".
    if (estimate && record.remainingMs > 0) text += u" (" + locale.Duration(record.remainingMs) + u")";
    return PaneDBInfoActivityUtf8(text);
  };
  // The record is read anew at each call, so a check sees the queue as its step left it, not as it
  // was when the table was built.
  const auto record = [&](UQ::EType type) {
    UQ::SStats stats;
    queue.GetStats(stats);
    return stats.types[type];
  };

  // The cases build on each other: each starts from the queue, the clock and the batch the case
  // before left, so their order cannot change.
  struct Case {
    const char* what;
    // It returns void because the ASSERT macros need that. A failed one leaves the step, not the
    // whole test.
    std::function<void()> step;
    // Per kind: -2 no entry; else whether its bar shows.
    int addUpdate, metaWrite;
    std::function<void(CRKActivityWnd&)> check;
  };
  const Case cases[] = {
      {"entries added, the worker idle", [&] { ASSERT_EQ(queue.AddEntries(files, UQ::eCore, 0, 0), 10001u); }, -2,
       -2, nullptr},
      {"the worker takes the first batch",
       [&] {
         // The batch stays held until the next case releases it, so the entry shows its bar at 0
         // percent for now.
         ASSERT_TRUE(queue.FetchNextBatch(batch, UQ::eCore, empty, 2));
         worker->SetBusy(true);
       },
       1, -2,
       [&](CRKActivityWnd& list) {
         EXPECT_EQ(PaneDBInfoActivityUtf8(list.FindActivity(0)->strCaption), "Adding and updating files");
         EXPECT_EQ(list.FindActivity(0)->dPercent, 0);
       }},
      {"processed part-way",
       [&] {
         ASSERT_TRUE(queue.ReleaseBatch(batch, UQ::eCore));
         batch.clear();
       },
       1, -2,
       [&](CRKActivityWnd& list) {
         const UQ::STypeStats core = record(UQ::eCore);
         // Both counts are asserted first: a total of 0 would spoil the division below, and with
         // nothing processed the percent would be 0 as before. The expected values come from the
         // record, so no batch size is written down here: 2 of 4 would give 50.
         ASSERT_GT(core.processed, 0u);
         ASSERT_GT(core.total, 0u);
         EXPECT_EQ(PaneDBInfoActivityUtf8(list.FindActivity(0)->strText), textOf(core, true));
         EXPECT_DOUBLE_EQ(list.FindActivity(0)->dPercent, core.processed * 100.0 / core.total);
       }},
      {"paused: the entry stays as it was",
       [&] {
         // The worker goes idle and the clock moves 60000 ms, far beyond the linger of a finished
         // entry. That the entry is still there and unfinished is therefore due to the pause.
         worker->SetBusy(false);
         queue.Pause(600000);
         now += 60000;
         pane.SetNowForTesting(now);
       },
       1, -2, [&](CRKActivityWnd& list) { EXPECT_FALSE(list.FindActivity(0)->bFinished); }},
      {"finished: blank with a full bar",
       [&] {
         queue.Pause(0);
         ASSERT_TRUE(queue.FetchNextBatch(batch, UQ::eCore, empty, 2));
         worker->SetBusy(true);
         // This refresh, made while the worker is busy, gives the entry its last update at the
         // present time. The clock then moves by exactly kFinishedLinger, the last moment at which
         // the entry still shows; one millisecond more, in the next case, and it is gone.
         pane.RefreshActivity();
         ASSERT_TRUE(queue.ReleaseBatch(batch, UQ::eCore));
         worker->SetBusy(false);
         now += CRKPaneDBInfo::kFinishedLinger;
         pane.SetNowForTesting(now);
       },
       1, -2,
       [&](CRKActivityWnd& list) {
         // The blank text is one space, not an empty string.
         EXPECT_EQ(PaneDBInfoActivityUtf8(list.FindActivity(0)->strText), " ");
         EXPECT_EQ(list.FindActivity(0)->dPercent, 100);
         EXPECT_TRUE(list.FindActivity(0)->bFinished);
       }},
      {"5 s after the last update: gone",
       [&] {
         now += 1;
         pane.SetNowForTesting(now);
       },
       -2, -2, nullptr},
      {"a write-back of 7 files without a total",
       [&] {
         queue.UpdateRecord(UQ::eMetaWrite, [](UQ::STypeStats& r) {
           r.processed = 7;
           r.total = 0;
           // A time left is set on purpose: the estimate must stay away because the total is 0,
           // not because there is none to show.
           r.remainingMs = 90000;
         });
         queue.SetRecordBusy(UQ::eMetaWrite, true);
       },
       -2, 1,
       [&](CRKActivityWnd& list) {
         EXPECT_EQ(PaneDBInfoActivityUtf8(list.FindActivity(3)->strText), "7 of 0 files") << "no estimate";
         EXPECT_LT(list.FindActivity(3)->dPercent, 0) << "no percent: the bar runs without one";
       }},
      {"a write-back that counted past its total",
       [&] {
         queue.UpdateRecord(UQ::eMetaWrite, [](UQ::STypeStats& r) {
           // The record is still busy from the case before. 12 of 3 would be 400 percent, and the
           // entry must stop at 100.
           r.processed = 12;
           r.total = 3;
           r.remainingMs = 0;
         });
       },
       -2, 1, [&](CRKActivityWnd& list) { EXPECT_EQ(list.FindActivity(3)->dPercent, 100); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.step();
    pane.RefreshActivity();
    CRKActivityWnd& list = pane.Activities();
    // 0 is the kind for adding and updating, 3 the one for the write-back. Kind 1, looked up
    // below, must not appear in any case.
    const std::pair<int, int> kinds[] = {{0, c.addUpdate}, {3, c.metaWrite}};
    for (const auto& [kind, expected] : kinds) {
      SCOPED_TRACE(kind);
      CRKActivityWnd::SActivity* activity = list.FindActivity(kind);
      // An entry must exist exactly when the case does not say -2. The assertion ends the test on
      // a mismatch, so the checks below can use FindActivity's result without testing it for null.
      ASSERT_EQ(activity != nullptr, expected != -2);
      if (activity) {
        EXPECT_EQ(activity->bShowBar, expected == 1);
      }
    }
    EXPECT_EQ(list.FindActivity(1), nullptr) << "no metadata was read";
    for (const CRKActivityWnd::SActivity& activity : list.Activities()) {
      EXPECT_LE(activity.dPercent, 100);
      EXPECT_LE(CRKActivityWnd::FilledWidth(activity.dPercent, 200), 200);
    }
    if (c.check) c.check(list);
  }
}

TEST(PaneDBInfoActivity, APercentNeverPassesAHundredAndAnUnknownTotalGivesNone) {
  struct Case {
    DWORD processed, total;
    double percent;
  };
  // 9 of 4 would be 225 percent and is held at 100. A total of 0 gives -1, the mark for no
  // percent, instead of a division by zero.
  for (const Case& c : {Case{0, 4, 0}, Case{2, 4, 50}, Case{4, 4, 100}, Case{9, 4, 100}, Case{5, 0, -1}}) {
    SCOPED_TRACE(testing::Message() << c.processed << " of " << c.total);
    EXPECT_DOUBLE_EQ(CRKPaneDBInfo::ActivityPercent(c.processed, c.total), c.percent);
  }
  // The bar's width has its own limits, whatever percent it is given: -1 fills nothing, and 250
  // percent of 100 pixels stays at 100.
  EXPECT_EQ(CRKActivityWnd::FilledWidth(-1, 100), 0);
  EXPECT_EQ(CRKActivityWnd::FilledWidth(250, 100), 100);
}
