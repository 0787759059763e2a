// The level workers on their threads: sequential on one processor, in
// parallel on several, stopped by the callback, and reading beside a writer.
#include <gtest/gtest.h>
#include <sched.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "base/RKException.h"
#include "engine/catalog/VXDataGrouper.h"
#include "engine/catalog/VXDataGrouperGroupDelegate.h"
#include "engine/tests/support/DataGrouperTestSupport.h"
#include "testsupport/ScopedEnv.h"
#include "win32/SystemInfo.h"

namespace {

using namespace groupertest;
using TLevel = VXDataGrouper::SLevel;

constexpr UINT kThreadsFiles = 600;

std::vector<std::u16string> ThreadsNames() {
  std::vector<std::u16string> names;
  for (UINT id = 1; id <= kThreadsFiles; ++id)
    names.push_back(u"IMG_" + plat::FromUtf8(std::to_string(id)) + (id % 4 ? u".jpg" : u".nef"));
  return names;
}

// Five cameras, seven lenses on most files, three-level keywords and focal lengths.
std::vector<testsupport::TagRow> ThreadsRows() {
  std::vector<testsupport::TagRow> rows;
  auto text = [](const char* prefix, UINT n) { return plat::FromUtf8(prefix + std::to_string(n)); };
  for (UINT id = 1; id <= kThreadsFiles; ++id) {
    rows.push_back({id, kCamera, text("Camera ", id % 5), {}, u""});
    if (id % 3) rows.push_back({id, kLens, text("Lens ", id % 7), {}, u""});
    rows.push_back({id, kKeywords, text("Place ", id % 2) + text("|Town ", id % 6) + text("|Street ", id % 11), {}, u""});
    rows.push_back({id, kFocal, text("", 10 + id % 4) + u".5", {}, u""});
  }
  return rows;
}

std::vector<TLevel> ThreadsLevels() {
  TLevel keywords = GrouperLevel(kKeywords, TLevel::eTrimBlanks | TLevel::eProcessHierarchies);
  TLevel focal = GrouperLevel(kFocal, TLevel::eTrimBlanks | TLevel::eOther, u"No focal");
  focal.datatype = TLevel::eReal;
  return {GrouperLevel(kCamera, TLevel::eTrimBlanks | TLevel::eOther, u"No camera"),
          GrouperLevel(kLens, TLevel::eTrimBlanks | TLevel::eOther, u"No lens"), keywords, focal};
}

class VXDataGrouperThreads : public ::testing::Test {
 protected:
  VXDataGrouperThreads() : db_(ThreadsNames(), ThreadsRows()) {}

  // The tree as text; with a path, whether file 1 lies at its end.
  std::string Run(bool expected = true, const std::vector<const char16_t*>& path = {}) {
    VXDataGrouper grouper(&db_.Engine());
    grouper.Data().levels = ThreadsLevels();
    EXPECT_EQ(grouper.Execute(nullptr, 0, nullptr), expected);
    if (!path.empty()) {
      const VXDataGrouperGroup* node = grouper.Result();
      for (const char16_t* name : path) node = node ? node->FindChildByName(name) : nullptr;
      EXPECT_TRUE(node && node->Files().Test(1)) << plat::ToUtf8(path.back());
    }
    return GrouperRender(grouper.Result());
  }

  testsupport::ScopedUserLocale locale_{"en_US.UTF-8"};
  GrouperDatabase db_;
};

// Sets the process's affinity for one scope.
class ThreadsAffinity {
 public:
  ThreadsAffinity() { m_saved = ::sched_getaffinity(::getpid(), sizeof(m_old), &m_old) == 0; }
  ~ThreadsAffinity() {
    if (m_saved) ::sched_setaffinity(::getpid(), sizeof(m_old), &m_old);
  }
  ThreadsAffinity(const ThreadsAffinity&) = delete;
  ThreadsAffinity& operator=(const ThreadsAffinity&) = delete;
  bool OneProcessor() {
    for (int cpu = 0; m_saved && cpu < CPU_SETSIZE; ++cpu) {
      if (!CPU_ISSET(cpu, &m_old)) continue;
      cpu_set_t one;
      CPU_ZERO(&one);
      CPU_SET(cpu, &one);
      return ::sched_setaffinity(::getpid(), sizeof(one), &one) == 0;
    }
    return false;
  }

 private:
  cpu_set_t m_old;
  bool m_saved = false;
};

TEST_F(VXDataGrouperThreads, OneProcessorAndAllGiveTheSameTree) {
  // File 1: camera 1, lens 1, place 1, town 1, street 1, focal length 11.5.
  const std::string all =
      Run(true, {u"Camera 1", u"Lens 1", u"Place 1", u"Town 1", u"Street 1", u"11.50"});
  ASSERT_NE(all, "");
  {
    ThreadsAffinity affinity;
    ASSERT_TRUE(affinity.OneProcessor());
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    ASSERT_EQ(info.dwNumberOfProcessors, 1u);
    // Four workers on one processor run one after the other.
    EXPECT_EQ(Run(), all);
  }
  EXPECT_EQ(Run(), all);
}

struct ThreadsStop {
  VXDataGrouper* grouper = nullptr;
  bool cancel = false;
  GrouperHeard heard;
};

bool ThreadsStopOnProgress(VXDataGrouper::ECallbackMsg msg, ULONG_PTR user, UINT a, LONG b) {
  auto* stop = reinterpret_cast<ThreadsStop*>(user);
  const bool answer = GrouperListen(msg, reinterpret_cast<ULONG_PTR>(&stop->heard), a, b);
  if (msg == VXDataGrouper::eMsgProgress && stop->cancel) stop->grouper->Cancel();
  return answer;
}

TEST_F(VXDataGrouperThreads, RefusingProgressOrCancellingFailsTheRun) {
  for (const bool cancel : {false, true}) {
    SCOPED_TRACE(cancel ? "cancelled" : "refused");
    VXDataGrouper grouper(&db_.Engine());
    grouper.Data().levels = ThreadsLevels();
    ThreadsStop stop;
    stop.grouper = &grouper;
    stop.cancel = cancel;
    stop.heard.refuseProgress = !cancel;
    EXPECT_FALSE(grouper.Execute(&ThreadsStopOnProgress, reinterpret_cast<ULONG_PTR>(&stop), nullptr));
    EXPECT_TRUE(grouper.Canceled());
    EXPECT_EQ(grouper.Result(), nullptr);
    ASSERT_FALSE(stop.heard.messages.empty());
    EXPECT_EQ(stop.heard.messages.front().first, VXDataGrouper::eMsgProgress);
    EXPECT_EQ(stop.heard.messages.back(), std::make_pair(0, 0u));
  }
  // The next run starts afresh.
  EXPECT_NE(Run(), "");
}

bool ThreadsThrowOnProgress(VXDataGrouper::ECallbackMsg msg, ULONG_PTR user, UINT a, LONG b) {
  GrouperListen(msg, user, a, b);
  if (msg == VXDataGrouper::eMsgProgress) throw CRKException(10002, 0, u"test", __LINE__, false);
  return false;
}

TEST_F(VXDataGrouperThreads, ACallbackThatThrowsLetsTheWorkGoOn) {
  const std::string before = Run();
  VXDataGrouper grouper(&db_.Engine());
  grouper.Data().levels = ThreadsLevels();
  GrouperHeard heard;
  EXPECT_TRUE(grouper.Execute(&ThreadsThrowOnProgress, reinterpret_cast<ULONG_PTR>(&heard), nullptr));
  EXPECT_EQ(GrouperRender(grouper.Result()), before);
  EXPECT_EQ(heard.messages.front().first, VXDataGrouper::eMsgProgress);
  EXPECT_EQ(heard.messages.back(), std::make_pair(0, 1u));
}

TEST_F(VXDataGrouperThreads, AnotherConnectionWritingDoesNotStopTheWorkers) {
  const std::string before = Run();
  CRKSQLite writer;
  ASSERT_EQ(writer.Open(db_.Database().Path().c_str(), 1, false, true, true, 1), 0);
  {
    CSQLiteTransaction transaction(&writer, false, u"writer", __LINE__);
    ASSERT_TRUE(transaction.BeginTrans());
    ASSERT_EQ(writer.Execute(u"INSERT INTO md_tag_data (oid, tag_oid, tdata) VALUES (1, 10, 'Unseen')"), 0);
    // The workers read what was committed, beside the open write transaction.
    EXPECT_EQ(Run(), before);
    transaction.Rollback();
  }
  writer.Close();
}

// Refusals left over by a failing test would reach the next one.
struct ThreadsRefusals {
  explicit ThreadsRefusals(int count) { VXDataGrouperGroupDelegate::RefuseTransactionsForTesting(count); }
  ~ThreadsRefusals() { VXDataGrouperGroupDelegate::RefuseTransactionsForTesting(0); }
};

TEST_F(VXDataGrouperThreads, WorkersWithoutATransactionRunAgainAloneAfterAParallelRun) {
  SYSTEM_INFO info;
  GetSystemInfo(&info);
  if (info.dwNumberOfProcessors < 2) GTEST_SKIP() << "the workers run in parallel on two processors or more";
  const std::string before = Run();
  {
    // Two of the four parallel workers are refused; each gets its second
    // chance alone, and the tree is whole.
    ThreadsRefusals refusals(2);
    EXPECT_EQ(Run(), before);
  }
  {
    // All four refused at first, and one of them again when alone.
    ThreadsRefusals refusals(5);
    EXPECT_EQ(Run(false), "(none)");
  }
  {
    // One after the other there is no second chance.
    ThreadsAffinity affinity;
    ASSERT_TRUE(affinity.OneProcessor());
    ThreadsRefusals refusals(1);
    EXPECT_EQ(Run(false), "(none)");
  }
}

}  // namespace
