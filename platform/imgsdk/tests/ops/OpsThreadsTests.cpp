// Resizes on several threads at once. Each libvips resize compiles vector
// programs and frees them when it ends; with liborc's code memory taken and
// given back partly outside its lock, threads doing this side by side
// crashed or corrupted the heap within a few thousand resizes. Every
// thread's result must also be the one a single thread gives. A fixed
// amount of work per thread, no clock.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "ImagingTestSession.h"
#include "imgsdk/ImagingCodec.h"
#include "imgsdk/ImagingOps.h"

using imaging_test::OwnedSession;
using namespace plat::img;

namespace {

struct OpsThreadsCase {
  int width, height, newWidth, newHeight, bpp, resample;
};

// Grey and colour, reductions and enlargements, kernels with few and many taps.
constexpr OpsThreadsCase kOpsThreadsCases[] = {
    {97, 71, 41, 29, 24, kResampleLanczos}, {64, 48, 37, 23, 24, kResampleBicubic},
    {120, 90, 53, 40, 8, kResampleLanczos}, {33, 17, 70, 41, 24, kResampleBilinear},
    {200, 150, 61, 46, 24, kResampleSmooth},
};

bool OpsThreadsResized(const OpsThreadsCase& c, std::vector<BYTE>& dib) {
  const int channels = c.bpp / 8;
  std::vector<BYTE> samples(size_t(c.width) * c.height * channels);
  for (size_t i = 0; i < samples.size(); ++i) samples[i] = BYTE((i * 37) ^ (i / 5));
  OwnedSession session;
  return LoadSamples(session, samples.data(), samples.size(), c.width, c.height, c.bpp) == 1 &&
         Resize(session, c.newWidth, c.newHeight, c.resample, false) == 1 && GetDIB(session, 0, dib) == 1;
}

}  // namespace

TEST(OpsThreads, ResizesOnManyThreadsGiveOneThreadsPixelsAndKeepTheHeapWhole) {
  // libvips' calls must find the imaging layer's guarded definitions first.
  for (const char* name : {"orc_program_compile", "orc_program_free"}) {
    Dl_info info{};
    ASSERT_NE(dladdr(dlsym(RTLD_DEFAULT, name), &info), 0) << name;
    EXPECT_EQ(std::string(info.dli_fname).find("liborc"), std::string::npos) << name << " in " << info.dli_fname;
  }

  constexpr size_t kCases = std::size(kOpsThreadsCases);
  std::vector<std::vector<BYTE>> reference(kCases);
  for (size_t i = 0; i < kCases; ++i) ASSERT_TRUE(OpsThreadsResized(kOpsThreadsCases[i], reference[i])) << i;
  constexpr int kThreads = 8, kRounds = 400;
  std::atomic<int> mismatches{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int round = 0; round < kRounds; ++round) {
        const size_t i = size_t(t + round) % kCases;
        std::vector<BYTE> dib;
        if (!OpsThreadsResized(kOpsThreadsCases[i], dib) || dib != reference[i]) ++mismatches;
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(mismatches.load(), 0);
}
