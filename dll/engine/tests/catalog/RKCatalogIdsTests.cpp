// Id generation: distinct ids from many threads, kept by the header across
// starts; and what generation and changes do while another process holds
// the database's write lock.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "dll/engine/tests/catalog/CatalogTestSupport.h"
#include "engine/catalog/RKFileTransform5.h"

extern char** environ;

namespace {


TEST(CatalogIdsThreads, ThreadsGenerateDistinctFileIdsThatTheHeaderKeeps) {
  catalogtest::CatalogDatabase db;
  db.CreateFile().Catalog().Create();
  CRKCatalog& catalog = db.Engine().Catalog();
  constexpr int kThreads = 4;
  constexpr int kPerThread = 1000;
  std::vector<std::vector<UINT>> ids(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&catalog, &ids, t] {
      for (int i = 0; i < kPerThread; ++i) ids[t].push_back(catalog.GenerateFileOID());
    });
  for (auto& thread : threads) thread.join();
  std::set<UINT> distinct;
  for (const auto& list : ids) distinct.insert(list.begin(), list.end());
  EXPECT_EQ(distinct.size(), static_cast<size_t>(kThreads * kPerThread));
  EXPECT_EQ(distinct.count(0), 0u);
  EXPECT_EQ(*distinct.rbegin(), static_cast<UINT>(kThreads * kPerThread));

  db.Reconnect().Catalog().Open();
  EXPECT_EQ(+db.Engine().Catalog().HeaderForTesting().LastFile, static_cast<UINT>(kThreads * kPerThread));
  EXPECT_EQ(db.Engine().Catalog().GenerateFileOID(), static_cast<UINT>(kThreads * kPerThread + 1));
}

// The sqlite3 program holding the file's write lock until it is let go.
class WriteLockHolder {
 public:
  explicit WriteLockHolder(const std::string& path) {
    int input[2];
    EXPECT_EQ(::pipe2(input, O_CLOEXEC), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, input[0], 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    std::string program = "sqlite3";
    std::vector<char*> argv{program.data(), const_cast<char*>(path.c_str()), nullptr};
    EXPECT_EQ(::posix_spawnp(&pid_, "sqlite3", &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    ::close(input[0]);
    feed_ = input[1];
    const std::string begin = "BEGIN IMMEDIATE;\nINSERT INTO b4trkc1 (oid, ts, bdata) VALUES (99, 0, x'00');\n";
    EXPECT_EQ(::write(feed_, begin.data(), begin.size()), static_cast<ssize_t>(begin.size()));
  }
  ~WriteLockHolder() {
    const std::string end = "ROLLBACK;\n.quit\n";
    (void)!::write(feed_, end.data(), end.size());
    ::close(feed_);
    int status = 0;
    ::waitpid(pid_, &status, 0);
  }

 private:
  pid_t pid_ = 0;
  int feed_ = -1;
};

// Whether a connection of its own finds the write lock taken.
bool WriteLockTaken(const std::u16string& path) {
  CRKSQLite probe;
  if (probe.Open(path.c_str(), 1, false, true, true, 1) != 0) return false;
  CSQLiteTransaction transaction(&probe, false);
  return !transaction.TryBeginTrans(0);
}

TEST(CatalogIds, GenerationGivesZeroAndChangesFailWhileAnotherProcessHoldsTheWriteLock) {
  catalogtest::CatalogDatabase db;
  db.CreateFile().Catalog().Create();
  db.Disconnect();
  CRKCatalog& catalog = db.Reconnect(false, 1).Catalog();
  catalog.Open();
  const UINT lastFile = catalog.HeaderForTesting().LastFile;
  {
    WriteLockHolder holder(db.Folder().Posix("catalog.db"));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!WriteLockTaken(db.Path()) && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_TRUE(WriteLockTaken(db.Path()));

    EXPECT_EQ(catalog.GenerateFileOID(), 0u);
    EXPECT_EQ(catalog.GenerateFolderOID(), 0u);
    EXPECT_EQ(catalog.GenerateGroupOID(), 0u);
    CRKGroup5 group(4);
    group.Name() = u"Holidays";
    EXPECT_EQ(catalog.AddGroup(group), 10002u);
    EXPECT_FALSE(catalog.GroupExists(4));
    CRKGroup5 builder;
    ASSERT_EQ(catalog.LookupGroup(2, builder), 10001u);
    builder.Description() = u"changed";
    EXPECT_EQ(catalog.UpdateGroup(builder), 10002u);
    // The category tree's changes begin nothing and change nothing either.
    EXPECT_EQ(catalog.MoveGroup(3, 2, u"Moved"), 10002u);
    EXPECT_EQ(catalog.ReorderGroup(3, 2, true), 10002u);
    EXPECT_EQ(catalog.RemoveGroup(3), 10002u);
    EXPECT_EQ(catalog.RemoveGroupChild(2, 3), 10002u);
    CRKGroup5 keywords;
    ASSERT_EQ(catalog.LookupGroup(3, keywords), 10001u);
    EXPECT_EQ(keywords.Parent(), 0u);
    EXPECT_EQ(keywords.SortSequence(), -3);
    EXPECT_EQ(keywords.Name(), CString(u"@Keywords"));
    CRKFileTransform5 turn;
    turn.Rotate(90, true);
    // The engine's one code for a change whose transaction cannot begin.
    EXPECT_EQ(db.Engine().SetFileTransforms(1, &turn, false), 10000u);
    EXPECT_EQ(+catalog.HeaderForTesting().LastFile, lastFile);
  }
  // Once the lock is free, generation goes on from where it stood.
  EXPECT_EQ(catalog.GenerateFileOID(), lastFile + 1);
  CRKGroup5 group(catalog.GenerateGroupOID());
  group.Name() = u"Holidays";
  EXPECT_EQ(catalog.AddGroup(group), 10001u);
}

}  // namespace
