// The lock order of the data-driven categories under load: threads that
// refresh the keyword root, look keywords up, store definitions and mark
// them pending all at once must all finish; a deadlock ends the run through
// the watchdog instead of hanging it.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "dll/engine/tests/support/DDManagerTestSupport.h"
#include "testsupport/Watchdog.h"

namespace {

constexpr UINT kLocksTag = 30;

TEST(DataGrouperLocksThreads, RefreshLookupStoreAndMarkTogetherAllFinish) {
  ddtest::DDDatabase db;
  const UINT root = db.Catalog().GetTagGroup();
  // Files 1 to 40 share eight words, WordA to WordH, five files each. WordC goes to files 2, 10,
  // 18, 26 and 34, where file % 8 is 2.
  for (UINT file = 1; file <= 40; ++file) db.Tag(file, kLocksTag, u"Word" + std::u16string(1, u'A' + file % 8));
  VXDataGrouper::SLevel level = ddtest::TagLevel(kLocksTag);
  // With upper case as the normal form the category for WordC is looked up as WORDC, which is what
  // the lookups below ask for.
  level.normalize = VXDataGrouper::SLevel::eNormUpper;
  ASSERT_TRUE(db.Manager().SetGroupData(root, ddtest::Definition({level}, VXDataGrouper::SData::eKeywords)));
  const UINT other = db.AddGroup(u"Other");
  VXDataGrouper::SLevel patterned = ddtest::TagLevel(kLocksTag);
  patterned.catpattern = {u"^@Keywords"};
  ASSERT_TRUE(db.Manager().SetGroupData(other, ddtest::Definition({patterned})));
  // The first refresh runs before any thread starts, so the keyword categories already exist when
  // the lookup thread asks for them.
  ASSERT_TRUE(db.Manager().RefreshGroup(root, nullptr, 0, nullptr));

  testsupport::Watchdog watchdog("the data-driven category threads", 240);
  constexpr int kRounds = 12;
  std::atomic<int> refreshed{0};
  std::atomic<int> found{0};
  std::vector<std::thread> threads;
  CRKEngine5& engine = db.Engine();
  VXDataGrouperManager& manager = db.Manager();
  threads.emplace_back([&] {
    for (int i = 0; i < kRounds; ++i) {
      manager.SetGroupPending(root, true);
      // A failed refresh is merely not counted: beside the other writers a round may miss its
      // transaction, so no single result is asserted.
      if (manager.RefreshGroup(root, nullptr, 0, nullptr)) ++refreshed;
    }
    engine.DB().RemoveInstance(GetCurrentThreadId());
  });
  threads.emplace_back([&] {
    std::vector<UINT> ids;
    for (int i = 0; i < kRounds * 20; ++i) {
      // The cache is invalidated before each of the 240 lookups, so they keep meeting the
      // refreshing thread instead of living on one early index.
      engine.InvalidateGroupKWCache(false);
      if (engine.Catalog().GroupCacheGetKeywordGroups(CString(u"WORDC"), ids, true)) ++found;
    }
  });
  threads.emplace_back([&] {
    for (int i = 0; i < kRounds; ++i) {
      VXDataGrouper::SLevel changed = patterned;
      // The alternating name makes each definition stored for this category differ from the one
      // stored a round earlier.
      changed.othername = i % 2 ? u"odd" : u"even";
      manager.SetGroupData(other, ddtest::Definition({changed}));
      manager.SetGroupData(root, ddtest::Definition({level}, VXDataGrouper::SData::eKeywords));
    }
    engine.DB().RemoveInstance(GetCurrentThreadId());
  });
  threads.emplace_back([&] {
    CBitVector tags;
    tags.Set(kLocksTag, 32);
    for (int i = 0; i < kRounds; ++i) {
      manager.SetDependingGroupsPending(tags);
      manager.SetFilteredGroupsPending(root);
      manager.SetGroupPending(std::vector<UINT>{root, other}, false);
      manager.SetGroupsPending();
    }
    engine.DB().RemoveInstance(GetCurrentThreadId());
  });
  // The threads hold references to locals of this test, so all of them must be joined before it
  // can return.
  for (std::thread& thread : threads) thread.join();
  // Every thread came back; the refreshes that got their transaction wrote the index.
  EXPECT_GT(refreshed.load(), 0);
  EXPECT_GT(found.load(), 0);
  std::vector<UINT> ids;
  // Nothing competes any more, so this refresh has to succeed. The five files of WordC must then
  // share one category, however often the root was rewritten.
  ASSERT_TRUE(manager.RefreshGroup(root, nullptr, 0, nullptr));
  EXPECT_TRUE(engine.Catalog().GroupCacheGetKeywordGroups(CString(u"WORDC"), ids, true));
  EXPECT_EQ(ids.size(), 1u);
}

}  // namespace
