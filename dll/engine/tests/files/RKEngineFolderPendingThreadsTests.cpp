// Folders marked pending from two threads at once: the list holds each
// folder once, in the order of each folder's last mark.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "dll/engine/tests/support/EngineFoldersTestSupport.h"
#include "engine/core/RKEngine5.h"

namespace {

class EngineFoldersThreads : public enginefolderstest::EngineFolders {};

TEST_F(EngineFoldersThreads, MarksFromTwoThreadsKeepEachFolderOnceLastMarkedFirst) {
  CRKEngine5& engine = Engine();
  const std::vector<UINT> folders{1, 2, 3, 4, 5, 6, 7, 8, 9};
  constexpr int kRounds = 5;
  // Each thread marks the folders in the same order, so whichever thread
  // marks a folder last, the higher ids were marked after the lower ones.
  auto mark = [&] {
    for (int round = 0; round < kRounds; ++round)
      for (UINT folder : folders) EXPECT_EQ(engine.SetFolderFlags(folder, 1, 0), 10001u);
  };
  std::thread first(mark), second(mark);
  first.join();
  second.join();
  EXPECT_EQ(engine.PendingFolders(), (std::vector<UINT>{9, 8, 7, 6, 5, 4, 3, 2, 1}));
  for (UINT folder : folders) EXPECT_EQ(engine.GetFolderFlags(folder), 1u) << folder;
  EXPECT_TRUE(MatchesReopened());
}

}  // namespace
