// Copying a 24-megapixel picture (6000 x 4000, 24 bits) with VXPIP::Copy,
// against a plain memcpy of the same number of bytes in the same run.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "imaging/VXPIP.h"

namespace {

constexpr int kVXPIPBenchWidth = 6000, kVXPIPBenchHeight = 4000;
// The picture's bottom-up rows, each padded to 4 bytes.
constexpr size_t kVXPIPBenchBytes = size_t((kVXPIPBenchWidth * 3 + 3) / 4 * 4) * kVXPIPBenchHeight;

void VXPIPCopy24Megapixels(benchmark::State& state) {
  VXPIP source;
  if (!source.Create(kVXPIPBenchWidth, kVXPIPBenchHeight, 24, RGB(10, 20, 30))) {
    state.SkipWithError("the picture could not be made");
    return;
  }
  VXPIP copy;
  for (auto _ : state) {
    copy.Copy(source);
    benchmark::DoNotOptimize(copy.GetDIBBitsPtr());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kVXPIPBenchBytes));
}
BENCHMARK(VXPIPCopy24Megapixels)->Unit(benchmark::kMillisecond);

void VXPIPMemcpySameBytes(benchmark::State& state) {
  std::vector<unsigned char> from(kVXPIPBenchBytes, 7);
  for (auto _ : state) {
    // A fresh buffer each time, as the copy's session allocates its own.
    std::vector<unsigned char> fresh(kVXPIPBenchBytes);
    std::memcpy(fresh.data(), from.data(), kVXPIPBenchBytes);
    benchmark::DoNotOptimize(fresh.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kVXPIPBenchBytes));
}
BENCHMARK(VXPIPMemcpySameBytes)->Unit(benchmark::kMillisecond);

// The floor: the same bytes into a buffer whose pages are already there.
void VXPIPMemcpyIntoAnExistingBuffer(benchmark::State& state) {
  std::vector<unsigned char> from(kVXPIPBenchBytes, 7);
  std::vector<unsigned char> to(kVXPIPBenchBytes, 1);
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), kVXPIPBenchBytes);
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kVXPIPBenchBytes));
}
BENCHMARK(VXPIPMemcpyIntoAnExistingBuffer)->Unit(benchmark::kMillisecond);

}  // namespace
