// The collections tree control over a real catalogue of 5,000 files: texts
// with counts from the idle worker equal to the engine's own, none asked
// for with counts off; the worker's order, duplicates, retries and dropped
// collections; no count ever on the wrong collection while the tree is
// reloaded during counting; a busy collection manager never holds up a
// paint or a tip.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <set>
#include <thread>

#include "engine/catalog/RKCollection.h"
#include "engine/catalog/RKCollectionManager.h"
#include "engine/metabase/VXMetabase.h"
#include "src/app/tests/dbview/ViewPaneCollectionsTreeCtrlTestSupport.h"
#include "testsupport/FreshProcess.h"

namespace {

namespace cvt = collectionsviewtest;
using CollViewNode = CViewPaneCollectionsTreeCtrl::SCollectionNode;

// A window that notes the item of every count result, in order.
class CollViewReports : public CWnd {
 public:
  std::vector<HTREEITEM> items;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == CVPCTCtrlDelegate::Message() && wParam == 0) items.push_back(reinterpret_cast<HTREEITEM>(lParam));
    return CWnd::WindowProc(message, wParam, lParam);
  }
};

HTREEITEM CollViewHandle(UINT n) { return reinterpret_cast<HTREEITEM>(static_cast<uintptr_t>(n)); }

}  // namespace

TEST(ViewPaneCollectionsTreeCtrl, ItemsShowTheEnginesCountsOnceCountedAndNoneAreAskedForWithCountsOff) {
  if (!testsupport::InFreshProcess()) return;
  cvt::Rig rig;
  ASSERT_TRUE(rig.ready);
  ASSERT_TRUE(rig.Show());
  CViewPaneCollectionsTreeCtrl& tree = *rig.tree;
  const UINT firstLabel = static_cast<UINT>(rig.db.Label(rig.db.engine->XMPGetLabelDefs().front().Name));
  const UINT ownLabel = static_cast<UINT>(rig.db.Label(u"L0012"));
  ASSERT_NE(firstLabel, 0u);
  ASSERT_NE(ownLabel, 0u);
  EXPECT_GE(tree.GetNodeCount(), 60u) << "the built-in collections and the 50 own labels";

  // Counted: 2, 4 and 5 at the top, and everything below the top-level groups.
  const UINT counted[] = {2,     4,     5,     11,    12,    13,    31,         32,      33, 34,
                          51,    54,    10003, 10005, 10006, 11001, firstLabel, ownLabel, 71, 91};
  // The items as new: the worker, done with the first paint, is held at its
  // next request (before the manager) until the texts were read.
  ASSERT_TRUE(testsupport::PumpUntil([&] { return tree.GetCountWorker()->IsIdleForTesting(); }));
  std::atomic<bool> gate{false};
  tree.GetCountWorker()->SetTakeHookForTesting([&gate](const CVPCTCtrlDelegate::SRequest&) {
    // Holds the worker until the test opens the gate; the limit only bounds a hang.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // The sleep only paces this wait for the gate.
    while (!gate && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  });
  tree.ResetCounts(-1, -1);
  std::vector<std::string> names;
  for (UINT id : counted) names.push_back(rig.Name(id));
  for (size_t i = 0; i < std::size(counted); ++i) {
    ASSERT_TRUE(rig.Item(counted[i])) << counted[i];
    EXPECT_EQ(rig.Text(counted[i]), names[i] + " (...)") << counted[i] << ": before the worker's answer";
  }
  gate = true;
  // A text read while the worker holds the manager is the bare name, so
  // the wait is for each counted text itself, not for "(...)" to go.
  const auto uncounted = [&] {
    std::string out;
    for (UINT id : counted) {
      const std::string text = rig.Text(id), expected = rig.Counted(id);
      if (text != expected) out += text + " instead of " + expected + "; ";
    }
    return out;
  };
  ASSERT_TRUE(testsupport::PumpUntil([&] { return uncounted().empty(); })) << uncounted();
  // Nearly every file has no flag: the count is grouped as the locale groups.
  VXNLSLocale locale;
  EXPECT_GE(rig.EngineCount(13), 1000u);
  EXPECT_NE(cvt::Utf8(locale.Number(static_cast<unsigned __int64>(rig.EngineCount(13)), 1024)),
            std::to_string(rig.EngineCount(13)));
  // The root and the other top-level groups carry their names alone.
  for (UINT id : {1u, 10u, 30u, 50u, 10000u, 11000u}) EXPECT_EQ(rig.Text(id), rig.Name(id)) << id;

  // The images: the fixed table, the label squares by definition (the
  // hatched one for a name no definition has), relations and annotations.
  const int base = tree.GetLabelImageBase();
  const UINT custom = static_cast<UINT>(rig.db.Label(u"Custom"));
  ASSERT_NE(custom, 0u);
  const struct {
    UINT id;
    int image;
  } images[] = {{1, 0},          {2, 1},          {10, 5},       {11, 6},        {10006, 29},
                {11001, 33},     {firstLabel, base + 1}, {custom, base}, {ownLabel, base},
                {100000, 37},    {100001, 38},    {200000, 40}};
  EXPECT_EQ(base + 1 + static_cast<int>(rig.db.engine->XMPGetLabelDefs().size()), tree.GetImages()->GetImageCount());
  for (const auto& expected : images) {
    int image = -1, selected = -1;
    ASSERT_TRUE(tree.GetItemImage(rig.Item(expected.id), image, selected)) << expected.id;
    EXPECT_EQ(image, expected.image) << expected.id;
    EXPECT_EQ(selected, expected.image) << expected.id;
  }

  // Counts off: names as the items' own texts, and no request at all.
  ASSERT_TRUE(rig.Show(false));
  rig.Paint();
  for (HTREEITEM item : rig.Items()) EXPECT_FALSE(cvt::Utf8(rig.tree->GetItemText(item)).ends_with(")"));
  EXPECT_EQ(rig.Text(13), rig.Name(13));
  ASSERT_TRUE(rig.tree->GetCountWorker());
  EXPECT_EQ(rig.tree->GetCountWorker()->RequestsForTesting(), 0);
}

TEST(ViewPaneCollectionsTreeCtrl, TheWorkerServesTheNewestFirstQueuesNoDuplicateRetriesFailuresLastAndDropsVanished) {
  if (!testsupport::InFreshProcess()) return;
  cvt::Rig rig;
  ASSERT_TRUE(rig.ready);
  CollViewReports reports;
  ASSERT_TRUE(reports.CreateEx(0, nullptr, u"reports", WS_OVERLAPPED, CRect(0, 0, 10, 10), nullptr, 0));
  std::atomic<bool> loaded{false};
  CVPCTCtrlDelegate worker(reports.m_hWnd, rig.db.engine.get(), [&] { return loaded.load(); });
  std::mutex takenLock;
  std::vector<UINT> taken;
  worker.SetTakeHookForTesting([&](const CVPCTCtrlDelegate::SRequest& request) {
    std::lock_guard<std::mutex> hold(takenLock);
    taken.push_back(request.collectionId);
  });
  ASSERT_TRUE(worker.BeginInvoke(THREAD_PRIORITY_IDLE, false));

  // Asked before the database is loaded: queued, nothing taken.
  const struct {
    UINT id;
    UINT item;
  } asked[] = {{31, 1}, {32, 2}, {31, 1}, {33, 3}, {31, 4}, {32, 2}, {34, 5}};
  for (const auto& a : asked) worker.RequestCount(a.id, CollViewHandle(a.item));
  const std::vector<CVPCTCtrlDelegate::SRequest> queued = worker.QueueForTesting();
  const std::vector<CVPCTCtrlDelegate::SRequest> unique = {
      {31, CollViewHandle(1)}, {32, CollViewHandle(2)}, {33, CollViewHandle(3)}, {31, CollViewHandle(4)}, {34, CollViewHandle(5)}};
  EXPECT_EQ(queued, unique) << "the same collection for another item is a request of its own";
  {
    std::lock_guard<std::mutex> hold(takenLock);
    EXPECT_TRUE(taken.empty());
  }

  loaded = true;
  worker.Wake();
  ASSERT_TRUE(testsupport::PumpUntil([&] { return reports.items.size() >= unique.size() && worker.IsIdleForTesting(); }));
  {
    std::lock_guard<std::mutex> hold(takenLock);
    EXPECT_EQ(taken, (std::vector<UINT>{34, 31, 33, 32, 31})) << "last in, first out";
  }
  EXPECT_EQ(reports.items, (std::vector<HTREEITEM>{CollViewHandle(5), CollViewHandle(4), CollViewHandle(3), CollViewHandle(2),
                                                   CollViewHandle(1)}));
  EXPECT_EQ(worker.TakeServed(CollViewHandle(1)), std::vector<UINT>{31});
  EXPECT_TRUE(worker.TakeServed(CollViewHandle(1)).empty()) << "taken once";

  // A collection that cannot be recalculated now goes after the others;
  // one that does not exist is dropped without a report.
  reports.items.clear();
  {
    std::lock_guard<std::mutex> hold(takenLock);
    taken.clear();
  }
  rig.Manager().InvalidateCollections(false);
  rig.Manager().FailRecalcForTesting(11);
  ASSERT_FALSE(rig.Manager().GetCollection(19990, true));
  loaded = false;
  worker.RequestCount(11, CollViewHandle(11));
  worker.RequestCount(19990, CollViewHandle(19990));
  worker.RequestCount(12, CollViewHandle(12));
  worker.RequestCount(13, CollViewHandle(13));
  loaded = true;
  worker.Wake();
  ASSERT_TRUE(testsupport::PumpUntil([&] { return reports.items.size() >= 2 && rig.Manager().RecalcRefusalsForTesting() >= 2; }));
  EXPECT_EQ(reports.items, (std::vector<HTREEITEM>{CollViewHandle(13), CollViewHandle(12)}));
  rig.Manager().FailRecalcForTesting(0);
  ASSERT_TRUE(testsupport::PumpUntil([&] { return reports.items.size() >= 3 && worker.IsIdleForTesting(); }));
  EXPECT_EQ(reports.items, (std::vector<HTREEITEM>{CollViewHandle(13), CollViewHandle(12), CollViewHandle(11)}));
  {
    std::lock_guard<std::mutex> hold(takenLock);
    ASSERT_GE(taken.size(), 5u);
    EXPECT_EQ(std::vector<UINT>(taken.begin(), taken.begin() + 4), (std::vector<UINT>{13, 12, 19990, 11}));
    EXPECT_EQ(std::count(taken.begin(), taken.end(), 19990u), 1) << "the vanished collection is tried once";
    EXPECT_GE(std::count(taken.begin(), taken.end(), 11u), 2) << "the failed one is tried again";
  }
  worker.KillAndWait(INFINITE);
  reports.DestroyWindow();
}

TEST(ViewPaneCollectionsTreeCtrl, ACountNeverLandsOnAnotherCollectionWhileTheTreeIsReloadedDuringCounting) {
  if (!testsupport::InFreshProcess()) return;
  cvt::Rig rig;
  ASSERT_TRUE(rig.ready);
  // The own labels get 1 to 50 files, so that a count on a neighbour shows;
  // a label that comes and goes before them moves every later item to
  // another handle at each reload.
  CRKEngine5& engine = *rig.db.engine;
  const UINT labelTag = engine.Metabase().GetTagOid(static_cast<VXMetabase::ETagCacheID>(48));
  ASSERT_NE(labelTag, 0u);
  const auto tag = [&](UINT file, const char* label) {
    CString sql;
    sql.Format(u"INSERT INTO md_tag_data (oid,tag_oid,tdata) VALUES (%u,%u,'%s')", file, labelTag,
               CString(plat::FromUtf8(label).c_str()).GetString());
    return engine.DB().Execute(sql) == 0;
  };
  UINT file = 100;
  for (UINT k = 1; k < cvt::kOwnLabels; ++k) {
    char label[16];
    std::snprintf(label, sizeof label, "L%04u", 12 + k);
    for (UINT n = 0; n < k; ++n) ASSERT_TRUE(tag(file++, label));
  }
  rig.Manager().InvalidateCollections(false);
  ASSERT_TRUE(rig.Show());
  CViewPaneCollectionsTreeCtrl& tree = *rig.tree;
  for (UINT id : {10u, 30u, 50u, 10000u, 11000u}) tree.Expand(rig.Item(id), TVE_EXPAND);
  // The worker is slowed (the sleep only paces it), so that many results
  // arrive after the reload that gave their items' handles to other collections.
  tree.GetCountWorker()->SetTakeHookForTesting(
      // The sleep only paces the worker.
      [](const CVPCTCtrlDelegate::SRequest&) { std::this_thread::sleep_for(std::chrono::milliseconds(2)); });

  std::vector<std::string> wrong;
  const auto check = [&] {
    for (HTREEITEM item : rig.Items()) {
      const CollViewNode* node = tree.GetNode(item);
      if (!node || node->countState != CollViewNode::eCounted) continue;
      if (node->count != rig.EngineCount(node->collectionId))
        wrong.push_back(rig.Name(node->collectionId) + " shows " + std::to_string(node->count));
    }
  };
  // A reload every 20 ms (at the most) for two seconds.
  int counted = 0;
  bool extra = false;
  std::set<HTREEITEM> ownLabelHandles;
  for (int reload = 0; reload < 100; ++reload) {
    const ULONGLONG next = ::GetTickCount64() + 20;
    testsupport::PumpUntil([&] { return ::GetTickCount64() >= next; });
    check();
    for (HTREEITEM item : rig.Items())
      if (const CollViewNode* node = tree.GetNode(item); node && node->countState == CollViewNode::eCounted) ++counted;
    extra = !extra;
    if (extra)
      ASSERT_TRUE(tag(3, "A0000"));
    else
      ASSERT_EQ(engine.DB().Execute(u"DELETE FROM md_tag_data WHERE oid=3 AND tdata='A0000'"), 0);
    rig.Manager().InvalidateCollections(false);
    tree.LoadCollections(true);
    ownLabelHandles.insert(rig.Item(static_cast<UINT>(rig.db.Label(u"L0012"))));
    rig.Paint();
  }
  EXPECT_GE(ownLabelHandles.size(), 2u) << "the label's item moved between handles";
  EXPECT_GT(counted, 0) << "counts arrived between the reloads";
  EXPECT_TRUE(wrong.empty()) << wrong.size() << " wrong, the first: " << (wrong.empty() ? "" : wrong.front());
  const UINT l30 = static_cast<UINT>(rig.db.Label(u"L0030"));
  ASSERT_TRUE(testsupport::PumpUntil([&] {
    rig.Paint();
    for (UINT id : {11u, 12u, 31u, 10005u, l30})
      if (rig.Text(id) != rig.Counted(id)) return false;
    return true;
  })) << rig.Text(l30) << " / " << rig.Counted(l30);
  EXPECT_EQ(rig.EngineCount(l30), 19u) << "its own file and 18 more";
  EXPECT_TRUE(tree.GetItemState(rig.Item(30), TVIS_EXPANDED) & TVIS_EXPANDED) << "the view state came through every reload";
}

TEST(ViewPaneCollectionsTreeCtrl, ABusyCollectionManagerNeitherHoldsUpAPaintNorGivesATip) {
  if (!testsupport::InFreshProcess()) return;
  cvt::Rig rig;
  ASSERT_TRUE(rig.ready);
  rig.program.Setting(CAppSettings::ePrefThumbTips)->SetBool(true);
  ASSERT_TRUE(rig.Show());
  CViewPaneCollectionsTreeCtrl& tree = *rig.tree;
  tree.Expand(rig.Item(30), TVE_EXPAND);
  ASSERT_TRUE(testsupport::PumpUntil([&] { return rig.Text(31) == rig.Counted(31) && rig.Text(2) == rig.Counted(2); }));
  // The tip of a collection with files, while the manager is free.
  CRect label;
  ASSERT_TRUE(tree.GetItemRect(rig.Item(2), &label, TRUE));
  TOOLINFO info{};
  info.cbSize = sizeof(info);
  EXPECT_NE(tree.OnToolHitTest(label.CenterPoint(), &info), -1) << "the bookmarks have files";
  if (info.lpszText && info.lpszText != LPSTR_TEXTCALLBACK) free(info.lpszText);
  const std::string red = rig.Name(31), bookmarks = rig.Name(2);

  std::atomic<bool> held{false}, release{false};
  std::thread holder([&] {
    VXCriticalSectionLock lock(&rig.Manager().CriticalSection());
    held = true;
    // Holds the lock until the test releases it; the limit only bounds a hang.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // The sleep only paces this wait for the release.
    while (!release && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  });
  ASSERT_TRUE(testsupport::PumpUntil([&] { return held.load(); }));
  tree.ResetCounts(-1, -1);
  ULONGLONG start = ::GetTickCount64();
  rig.Paint();
  EXPECT_LT(::GetTickCount64() - start, 250u) << "one short wait for the whole paint";
  EXPECT_EQ(rig.Text(31), red) << "the name alone";
  EXPECT_EQ(rig.Text(2), bookmarks);
  EXPECT_EQ(tree.GetNode(rig.Item(31))->countState, CollViewNode::eNotCounted) << "nothing asked while busy";

  ASSERT_TRUE(tree.GetItemRect(rig.Item(31), &label, TRUE));
  TOOLINFO busy{};
  busy.cbSize = sizeof(busy);
  start = ::GetTickCount64();
  EXPECT_EQ(tree.OnToolHitTest(label.CenterPoint(), &busy), -1);
  const ULONGLONG waited = ::GetTickCount64() - start;
  EXPECT_GE(waited, 45u);
  EXPECT_LT(waited, 1000u);
  release = true;
  holder.join();
  ASSERT_TRUE(testsupport::PumpUntil([&] {
    rig.Paint();
    return rig.Text(31) == rig.Counted(31);
  })) << "counted once the manager is free";
}
