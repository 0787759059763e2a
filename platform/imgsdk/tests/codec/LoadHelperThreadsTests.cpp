// Many threads loading at once through the load helpers: each gets the
// picture a load in the process gives, and the pool never runs more helpers
// than its limit: one per processor it may use, at least two, at most six.
#include <gtest/gtest.h>
#include <sched.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "ImagingTestSession.h"
#include "codec/CodecTestFiles.h"
#include "imgsdk/ImagingCodec.h"
#include "imgsdk/ImagingLoadHelper.h"

using imaging_test::CodecFolder;
using imaging_test::OwnedSession;
using namespace plat::img;

namespace {

// A session of its own for each call keeps the threads from sharing any. A failed load gives an
// empty vector; the test makes sure no expected picture is empty, so a failure on a thread counts
// as a wrong picture.
std::vector<BYTE> LoadHelperThreadsPicture(const CString& path, int box) {
  OwnedSession session;
  if (LoadThumbnail(session, path, box, box, kResampleFinest) != 1) return {};
  return PictureBytesForTesting(session);
}

TEST(LoadHelperThreads, ThreadsLoadingAtOnceGetTheirOwnPictures) {
  CodecFolder folder;
  const std::vector<std::string> names{"a.jpg", "b.png", "c.jpg", "d.webp"};
  ASSERT_TRUE(CodecFolder::Run("vips xyz " + folder.Posix("xy.v") + " 320 200"));
  ASSERT_TRUE(CodecFolder::Run("vips linear " + folder.Posix("xy.v") + " " + folder.Posix("rg.v") +
                               " '0.7 0.9' '1 20' --uchar"));
  ASSERT_TRUE(CodecFolder::Run("vips bandjoin_const " + folder.Posix("rg.v") + " " + folder.Posix("rgb.v") + " 40"));
  for (const std::string& name : names)
    ASSERT_TRUE(CodecFolder::Run("vips copy " + folder.Posix("rgb.v") + " " + folder.Posix(name)));
  std::vector<std::vector<BYTE>> expected;
  {
    // The block ends before the threads start, so only the reference pictures are made with the
    // helpers off.
    LoadHelpersOffForTesting off;
    // The four files hold the same colours, so the box tells them apart: 40, 70, 100 and 130 for
    // the indexes 0 to 3.
    for (size_t i = 0; i < names.size(); ++i)
      expected.push_back(LoadHelperThreadsPicture(folder.Windows(names[i]), 40 + int(i) * 30));
  }
  for (const std::vector<BYTE>& picture : expected) ASSERT_FALSE(picture.empty());

  cpu_set_t set;
  CPU_ZERO(&set);
  // The affinity mask counts the processors this process may run on, which can be fewer than the
  // machine has.
  ASSERT_EQ(::sched_getaffinity(0, sizeof set, &set), 0);
  const size_t processors = size_t(CPU_COUNT(&set));
  constexpr int kThreads = 12, kRounds = 8;
  std::atomic<int> wrong{0};
  std::atomic<size_t> mostHelpers{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      for (int round = 0; round < kRounds; ++round) {
        // Neighbouring threads load different files in the same round: in round 2, thread 3 takes
        // index 5 % 4 = 1, b.png in a box of 70.
        const size_t i = size_t(t + round) % names.size();
        if (LoadHelperThreadsPicture(folder.Windows(names[i]), 40 + int(i) * 30) != expected[i]) ++wrong;
        const size_t running = LoadHelperPidsForTesting().size();
        size_t seen = mostHelpers.load();
        // Raises the shared maximum without a lock. A failed exchange puts the current maximum
        // into seen, so the loop ends once another thread has stored as much or more.
        while (running > seen && !mostHelpers.compare_exchange_weak(seen, running)) {
        }
      }
    });
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(wrong.load(), 0);
  EXPECT_GE(mostHelpers.load(), 1u);
  // One processor gives a limit of 2, four give 4 and sixteen give 6.
  EXPECT_LE(mostHelpers.load(), std::max<size_t>(std::min<size_t>(processors, 6), 2));
  EndLoadHelpers();
  EXPECT_TRUE(LoadHelperPidsForTesting().empty());
}

}  // namespace
