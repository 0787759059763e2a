// The set of files with a container read by other threads while one thread
// stores and deletes containers.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "dll/engine/tests/support/AnnoTestSupport.h"
#include "win32/ScopeExit.h"

namespace {

TEST(AnnoManagerThreads, TheFileSetIsReadWhileContainersAreStored) {
  annotest::AnnoDatabase db;
  db.SetOption(CRKAnnoManager::eOptSyncKeywords, false);
  db.SetOption(CRKAnnoManager::eOptWriteRegions, false);
  VXAnnoContainer container(nullptr);
  annotest::AddRegion(annotest::PrepareContainer(container), u"Ann");
  std::atomic<bool> done{false};
  std::atomic<int> seen{0};
  std::vector<std::thread> readers;
  for (int r = 0; r < 3; ++r)
    readers.emplace_back([&] {
      while (!done.load()) {
        if (db.Manager().HasContainer(1 + static_cast<UINT>(seen.load() % annotest::kAnnoFileCount), 0)) ++seen;
        CBitVector files = db.Manager().Files();
        seen += static_cast<int>(files.Count() > annotest::kAnnoFileCount);
      }
    });
  {
    // The readers stop and are joined on every way out, a failed assertion too.
    auto stopReaders = plat::MakeScopeExit([&] {
      done = true;
      for (std::thread& t : readers) t.join();
    });
    for (int round = 0; round < 20; ++round)
      for (UINT file = 1; file <= annotest::kAnnoFileCount; ++file) {
        ASSERT_TRUE(db.Manager().SetContainer(file, container, CRKAnnoManager::eUpdateNone, 0, 0));
        if (round % 2) {
          ASSERT_TRUE(db.Manager().DeleteContainer(file, 0, false, true, 0));
        }
      }
  }
  EXPECT_TRUE(db.Manager().Files().IsEmpty());
}

}  // namespace
