// Stores of two threads, each on its own file and its own handle, while a
// third keeps rebuilding the write-back set from the tables: every store
// lands with its marks, and the set ends up holding both files.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "dll/engine/tests/support/SetFileValuesTestSupport.h"

namespace {

using namespace sfvtest;

TEST(MetabaseStoreThreads, StoresAndWriteBackSetRebuildsRunSideBySide) {
  SFVDatabase db;
  VXMetabase& store = db.Store();
  constexpr int kRounds = 15;
  std::atomic<int> stored{0};
  std::atomic<bool> writing{true};
  auto writer = [&](UINT file) {
    for (int round = 0; round < kRounds; ++round) {
      CString text;
      text.Format(u"round %d", round);
      CTagValues values = db.Set({V(kHeadline, text, VXMetabase::eValueUpdate),
                                  V(kIPTCKeywords, u"Dog", round % 2 ? VXMetabase::eValueDelete : VXMetabase::eValueUpdate)});
      if (store.SetFileValues(file, values, VXMetabase::eSFVPending, 0)) ++stored;
    }
  };
  std::thread first(writer, 1u), second(writer, 2u);
  std::thread rebuilder([&] {
    while (writing.load()) {
      store.InvalidateWriteBackFileCache();
      store.NeedsWriteBackFile(1, nullptr);
      std::vector<UINT> files;
      store.GetWriteBackFiles(files, nullptr);
    }
  });
  first.join();
  second.join();
  writing = false;
  rebuilder.join();
  EXPECT_EQ(stored.load(), 2 * kRounds);
  store.InvalidateWriteBackFileCache();
  std::vector<UINT> files;
  ASSERT_TRUE(store.GetWriteBackFiles(files, nullptr));
  EXPECT_EQ(files, (std::vector<UINT>{1, 2}));
  for (UINT file : {1u, 2u}) {
    EXPECT_EQ(db.Rows(file), (std::vector<std::string>{"5|Dog|~|~|2", "8|round 14|~|~|2"})) << file;
    EXPECT_EQ(db.WBRows(file), std::vector<std::string>{"5|~|0"}) << file;
  }
}

}  // namespace
