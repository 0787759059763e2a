// File states set from several threads at once while another reads them:
// every change is kept and stored.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "dll/engine/tests/support/CollectionTestSupport.h"

namespace {

using StatesManager = CRKCollectionManager;

// The two setters work on the same 40 files but on different groups of collections, so a change
// lost between threads shows up as a missing oid.
TEST(RKCollectionFileStatesThreads, SettersOnThreadsKeepEveryChange) {
  collectiontest::CollectionDatabase db(40);
  StatesManager& manager = db.Manager();
  std::atomic<bool> done{false};
  std::atomic<int> failures{0};
  std::thread flags([&] {
    for (UINT oid = 1; oid <= 40; ++oid) {
      const StatesManager::EType flag = oid % 2 ? StatesManager::eTypeFlagOn : StatesManager::eTypeFlagOff;
      if (!manager.SetFlag({oid}, flag, false)) ++failures;
    }
  });
  std::thread dots([&] {
    for (UINT oid = 1; oid <= 40; ++oid) {
      // Multiples of 3 become red and the rest blue, which makes 13 red and 27 blue files.
      const StatesManager::EType dot = oid % 3 ? StatesManager::eTypeDotBlue : StatesManager::eTypeDotRed;
      if (!manager.SetDot({oid}, dot, false)) ++failures;
    }
  });
  std::thread reader([&] {
    // The answers depend on timing and are not checked; the reader is there to overlap with the
    // stores.
    while (!done) {
      StatesManager::SFileData data;
      manager.GetFileData(7, data, false);
      manager.FileInCollection(StatesManager::eTypeFlagNone, 7, false);
    }
  });
  flags.join();
  dots.join();
  // Must come before the join of the reader, whose loop ends on nothing else, and after the
  // setters, so that it reads throughout their work.
  done = true;
  reader.join();
  EXPECT_EQ(failures, 0);
  CRKCollectionManager& reopened = db.Reopen();
  std::vector<UINT> on, blue;
  for (UINT oid = 1; oid <= 40; ++oid) {
    if (oid % 2) on.push_back(oid);
    if (oid % 3) blue.push_back(oid);
  }
  EXPECT_EQ(collectiontest::Oids(reopened, 11), on);
  EXPECT_EQ(collectiontest::Oids(reopened, 33), blue);
  EXPECT_EQ(collectiontest::Oids(reopened, 12).size(), 20u);
}

}  // namespace
