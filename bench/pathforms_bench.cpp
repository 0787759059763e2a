// The path mapping at the edge, at a million paths, each beside a plain
// copy of the same strings in the same run:
// - POSIX to Windows (ToWindowsPath, what every listed name takes) against
//   copying the POSIX paths, and against widening each byte to a unit;
// - Windows to POSIX as shown (DisplayPath, what every reply and text takes)
//   against copying the Windows paths.
// One path in a hundred holds a name Windows refuses, one in fifty a name
// beyond ASCII, as a photographer's folders do.
#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

#include "win32/Paths.h"

namespace {

constexpr size_t kPaths = 1000000;

const std::vector<std::string>& PosixPaths() {
  static const std::vector<std::string> paths = [] {
    std::mt19937 random(1000000);
    const char* const folders[] = {"/home/ann/Pictures/2024/", "/home/ann/Pictures/2023/Summer in Rome/",
                                   "/mnt/archive/scans/1998/", "/home/ann/Pictures/Family/"};
    std::vector<std::string> out;
    out.reserve(kPaths);
    for (size_t i = 0; i < kPaths; ++i) {
      std::string p = folders[random() % 4];
      const unsigned kind = random() % 100;
      p += kind == 0 ? "colon 12:30 " : kind < 3 ? "Caf\xC3\xA9 " : "IMG_";
      p += std::to_string(random() % 100000);
      p += ".jpg";
      out.push_back(std::move(p));
    }
    return out;
  }();
  return paths;
}

const std::vector<std::u16string>& WindowsPaths() {
  static const std::vector<std::u16string> paths = [] {
    std::vector<std::u16string> out;
    out.reserve(kPaths);
    for (const std::string& p : PosixPaths()) out.push_back(plat::ToWindowsPath(p).value());
    return out;
  }();
  return paths;
}

// Each path of the set given to map, whose result is kept until the next.
template <typename Path, typename Map>
void EachPath(benchmark::State& state, const std::vector<Path>& paths, Map map) {
  for (auto _ : state)
    for (const Path& p : paths) {
      auto result = map(p);
      benchmark::DoNotOptimize(result);
    }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * paths.size()));
}

void PosixPathsCopied(benchmark::State& state) {
  EachPath(state, PosixPaths(), [](const std::string& p) { return std::string(p); });
}
BENCHMARK(PosixPathsCopied)->Unit(benchmark::kMillisecond);

// The least a mapping to UTF-16 does: each byte widened to a unit.
void PosixPathsWidened(benchmark::State& state) {
  EachPath(state, PosixPaths(), [](const std::string& p) { return std::u16string(p.begin(), p.end()); });
}
BENCHMARK(PosixPathsWidened)->Unit(benchmark::kMillisecond);

void PosixPathsToWindows(benchmark::State& state) {
  EachPath(state, PosixPaths(), [](const std::string& p) { return plat::ToWindowsPath(p); });
}
BENCHMARK(PosixPathsToWindows)->Unit(benchmark::kMillisecond);

void WindowsPathsCopied(benchmark::State& state) {
  EachPath(state, WindowsPaths(), [](const std::u16string& p) { return std::u16string(p); });
}
BENCHMARK(WindowsPathsCopied)->Unit(benchmark::kMillisecond);

void WindowsPathsShown(benchmark::State& state) {
  EachPath(state, WindowsPaths(), [](const std::u16string& p) { return plat::DisplayPath(p); });
}
BENCHMARK(WindowsPathsShown)->Unit(benchmark::kMillisecond);

}  // namespace
