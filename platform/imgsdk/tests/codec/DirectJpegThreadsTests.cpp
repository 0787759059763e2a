// The direct JPEG paths on several threads at once: each thread keeps its
// own decoder and encoders, and every load and save gives what one thread
// alone gives. A fixed amount of work per thread, no clock.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "ImagingTestSession.h"
#include "imgsdk/ImagingCodec.h"

using imaging_test::OwnedSession;
using namespace plat::img;

namespace {

// A JPEG, its decoded pixels and those pixels saved again both ways.
struct DirectJpegThreadsReference {
  std::vector<BYTE> baseline, dib, resaved, resavedProgressive;
};

bool DirectJpegThreadsPicture(Session session) {
  constexpr int kWidth = 97, kHeight = 71;
  std::vector<BYTE> samples(size_t(kWidth) * kHeight * 3);
  for (size_t i = 0; i < samples.size(); ++i) samples[i] = BYTE((i * 37) ^ (i / 7));
  return LoadSamples(session, samples.data(), samples.size(), kWidth, kHeight, 24) == 1;
}

}  // namespace

TEST(DirectJpegThreads, ThreadsLoadAndSaveSmallJpegsAtOnceWithTheSameResults) {
  DirectJpegThreadsReference reference;
  {
    OwnedSession session;
    ASSERT_TRUE(DirectJpegThreadsPicture(session));
    ASSERT_EQ(SaveMemory(session, kFormatJPEG, reference.baseline), 1);
    OwnedSession loaded;
    ASSERT_EQ(LoadMemory(loaded, reference.baseline.data(), reference.baseline.size(), 0, "JPG", 0, 0, kResampleSmooth),
              1);
    ASSERT_EQ(GetDIB(loaded, 0, reference.dib), 1);
    ASSERT_EQ(SaveMemory(loaded, kFormatJPEG, reference.resaved), 1);
    ASSERT_EQ(SaveMemory(loaded, kFormatJPEGProgressive, reference.resavedProgressive), 1);
  }
  constexpr int kThreads = 4, kRounds = 20;
  const DirectJpegUses before = DirectJpegUsesForTesting();
  std::atomic<int> mismatches{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&] {
      for (int round = 0; round < kRounds; ++round) {
        OwnedSession session;
        std::vector<BYTE> dib, baseline, progressive;
        const bool loaded = LoadMemory(session, reference.baseline.data(), reference.baseline.size(), 0, "JPG", 0, 0,
                                       kResampleSmooth) == 1 &&
                            GetDIB(session, 0, dib) == 1;
        // The progressive save between two baseline ones: each kind keeps its own encoder.
        const bool saved = SaveMemory(session, kFormatJPEG, baseline) == 1 &&
                           SaveMemory(session, kFormatJPEGProgressive, progressive) == 1 &&
                           SaveMemory(session, kFormatJPEG, baseline) == 1;
        if (!loaded || !saved || dib != reference.dib || baseline != reference.resaved ||
            progressive != reference.resavedProgressive)
          ++mismatches;
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(mismatches.load(), 0);
  const DirectJpegUses after = DirectJpegUsesForTesting();
  EXPECT_EQ(after.decodes - before.decodes, ULONG(kThreads * kRounds));
  EXPECT_EQ(after.encodes - before.encodes, ULONG(kThreads * kRounds * 3));
}
