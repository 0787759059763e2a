/*
 * Runs session calls from several threads at once and counts what goes wrong in atomic counters,
 * which the main thread checks after joining.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "ImagingTestSession.h"

using namespace plat::img;

// Each thread works on its own sessions while the others create and destroy
// theirs: the table stays consistent and no handle is given out twice.
TEST(SdkSessionThreads, SessionsMadeCopiedExchangedAndDestroyedAtOnce) {
  constexpr int kThreads = 6, kRounds = 150;
  std::atomic<int> failures{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t, &failures] {
      for (int i = 0; i < kRounds; ++i) {
        const Session a = NewSession();
        // At most 5 * 40 + 6 = 206, so it fits a byte, and no two threads share a shade: thread 0
        // uses 0 to 6, thread 1 uses 40 to 46. A picture from another thread would show.
        const BYTE shade = BYTE(t * 40 + i % 7);
        if (a == 0 || NewPicture(a, 8, 4, RGB(shade, 0, 0)) != 1) {
          ++failures;
          continue;
        }
        const Session b = DuplicateSession(a);
        const Session c = NewSession();
        bool ok = b != 0 && c != 0 && b != a && c != a && c != b;
        // The picture moves from a to c, so the shade is looked for in c below.
        ok = ok && ExchangePictures(a, c) == 1 && !HasPicture(a);
        ok = ok && IncreaseDepth(b, 32) == 1;
        WORD rgb[3] = {};
        ok = ok && GetPixel(c, 7, 3, rgb) == 1 && rgb[0] == shade;
        ok = ok && GetPixel(b, 0, 0, rgb) == 1 && rgb[0] == shade;
        ok = ok && DestroySession(a) == 1 && DestroySession(b) == 1;
        // The other threads keep creating sessions, so this also fails if a freed id is given out
        // again at once.
        ok = ok && !IsSession(a) && GetPixel(a, 0, 0, rgb) == 0;
        ok = ok && DestroySession(c) == 1;
        if (!ok) ++failures;
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(failures.load(), 0);
}

// A session destroyed on one thread while another keeps using a different one.
TEST(SdkSessionThreads, DestroyingOneSessionLeavesAnotherThreadsSessionAlone) {
  const Session kept = NewSession();
  ASSERT_EQ(NewPicture(kept, 64, 64, RGB(1, 2, 3)), 1);
  std::atomic<int> wrong{0};
  std::thread user([&] {
    std::vector<BYTE> dib;
    // A 40-byte header and 64 * 64 * 3 = 12288 pixel bytes make 12328; rows of 192 bytes need no
    // padding.
    for (int i = 0; i < 300; ++i)
      if (GetDIB(kept, 0, dib) != 1 || dib.size() != 40u + 64u * 64u * 3u) ++wrong;
  });
  for (int i = 0; i < 200; ++i) {
    const Session other = NewSession();
    NewPicture(other, 16, 16, RGB(0, 0, 0));
    DestroySession(other);
  }
  // The reader must finish before its session is destroyed.
  user.join();
  EXPECT_EQ(wrong.load(), 0);
  EXPECT_EQ(DestroySession(kept), 1);
}
