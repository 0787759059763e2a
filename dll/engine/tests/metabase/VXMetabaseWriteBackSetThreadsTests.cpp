// The write-back set under concurrent use: readers ask for files while a
// writer marks them one by one and keeps invalidating the set, so that the
// readers rebuild it from the tables while marks are being made.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "dll/engine/tests/support/SetFileValuesTestSupport.h"

namespace {

constexpr UINT kWriteBackThreadsFiles = 40;
constexpr int kWriteBackThreadsReaders = 4;
constexpr UINT kWriteBackThreadsBatch = 4;

// Every answer matches the tables at some moment: a file whose mark is
// complete is pending, and a file is pending only once its marking began.
TEST(MetabaseWriteBackSetThreads, EveryAnswerMatchesTheTablesAtSomeMoment) {
  sfvtest::SFVDatabase db;
  VXMetabase& store = db.Store();
  store.InvalidateWriteBackFileCache();
  std::atomic<UINT> begun{0};
  std::atomic<UINT> marked{0};
  std::atomic<bool> writing{true};
  std::atomic<int> wrong{0};
  std::atomic<int> asked{0};

  std::vector<std::thread> readers;
  for (int r = 0; r < kWriteBackThreadsReaders; ++r) {
    readers.emplace_back([&, r] {
      UINT file = 1 + static_cast<UINT>(r);
      while (writing.load()) {
        const UINT doneBefore = marked.load();
        const bool pending = store.NeedsWriteBackFile(file, nullptr);
        const UINT begunAfter = begun.load();
        if ((file <= doneBefore && !pending) || (pending && file > begunAfter)) ++wrong;
        ++asked;
        file = file % kWriteBackThreadsFiles + 1;
      }
    });
  }
  // The writer marks files in batches inside a transaction of its own and
  // invalidates the set in the middle, so that readers rebuild it from
  // tables that do not show the batch yet.
  std::thread writer([&] {
    for (UINT first = 1; first <= kWriteBackThreadsFiles; first += kWriteBackThreadsBatch) {
      const UINT last = first + kWriteBackThreadsBatch - 1;
      begun.store(last);
      {
        CSQLiteTransaction transaction(&db.DB(), false, u"batch", __LINE__);
        ASSERT_TRUE(transaction.BeginTrans());
        for (UINT file = first; file <= last; ++file) EXPECT_TRUE(store.SetRating(file, 3));
        // Readers now rebuild from tables without the batch, and publish
        // after the commit below.
        store.InvalidateWriteBackFileCache();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        ASSERT_TRUE(transaction.Commit());
      }
      if (last % 3 == 0) store.InvalidateWriteBackFileCache();
      marked.store(last);
    }
    writing.store(false);
  });
  writer.join();
  for (std::thread& reader : readers) reader.join();

  EXPECT_EQ(wrong.load(), 0) << asked.load() << " answers";
  std::vector<UINT> files;
  store.InvalidateWriteBackFileCache();
  ASSERT_TRUE(store.GetWriteBackFiles(files, nullptr));
  EXPECT_EQ(files.size(), kWriteBackThreadsFiles);
}

}  // namespace
