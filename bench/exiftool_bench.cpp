// The metadata tool's drivers: N drivers (1, 4, 8) in parallel, each reading
// 200 small files in requests of 10, against N bare stay-open tool
// processes fed the same request bytes over plain pipes, in the same run.
// Each side also runs once with 4 of them cold (cold:1: the page cache
// dropped with the tools already running, so that the files come from the
// disk).
#include <benchmark/benchmark.h>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "BareExifTool.h"
#include "JpegBenchFiles.h"
#include "bench/PageCache.h"
#include "engine/metabase/VXETWrapper.h"
#include "testsupport/OwnProgram.h"
#include "win32/Paths.h"
#include "win32/TextConv.h"

namespace {

constexpr int kEtBenchFiles = 200;
constexpr int kEtBenchPerRequest = 10;

const jpegbench::Files& EtBenchFiles() {
  static const jpegbench::Files files = jpegbench::MakeJpegs("orvida-etbench", 64, 48, kEtBenchFiles);
  return files;
}

std::string EtBenchToolFolder() { return bench_tools::BareExifToolFolder(); }

// The requests as the driver is given them (Windows paths).
std::vector<std::u16string> EtBenchRequests() {
  std::vector<std::u16string> requests;
  const auto& files = EtBenchFiles().files;
  for (size_t k = 0; k < files.size(); k += kEtBenchPerRequest) {
    std::u16string r = u"-X\r\n-Comment\r\n-ImageSize\r\n";
    for (size_t i = k; i < k + kEtBenchPerRequest && i < files.size(); ++i)
      r += plat::ToWindowsPath(files[i]).value_or(u"") + u"\r\n";
    requests.push_back(r + u"-execute9999\r\n");
  }
  return requests;
}

void EtBenchDrivers(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  if (EtBenchFiles().files.empty()) {
    state.SkipWithError("the files could not be made");
    return;
  }
  const std::u16string tool = plat::ToWindowsPath(EtBenchToolFolder() + "/exiftool").value_or(u"");
  const std::vector<std::u16string> requests = EtBenchRequests();
  std::vector<std::unique_ptr<VXETWrapper>> drivers;
  for (int i = 0; i < n; ++i) {
    drivers.push_back(std::make_unique<VXETWrapper>(nullptr, tool.c_str()));
    std::u16string version;
    if (!drivers.back()->Version(version)) {
      state.SkipWithError("the tool did not start");
      return;
    }
  }
  for (auto _ : state) {
    if (state.range(1) != 0 && !bench_cache::DropPageCacheOrSkip(state)) return;
    std::vector<std::thread> threads;
    for (int i = 0; i < n; ++i)
      threads.emplace_back([&, i] {
        std::u16string reply, errors;
        for (const std::u16string& r : requests) drivers[i]->ProcessRun(r, reply, errors, false);
      });
    for (std::thread& t : threads) t.join();
  }
  state.counters["files"] = benchmark::Counter(double(n) * kEtBenchFiles * double(state.iterations()),
                                               benchmark::Counter::kIsRate);
}

void EtBenchBareTools(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  if (EtBenchFiles().files.empty()) {
    state.SkipWithError("the files could not be made");
    return;
  }
  // The bytes the driver writes: POSIX paths, the markers on both outputs.
  std::vector<std::string> requests;
  const auto& files = EtBenchFiles().files;
  for (size_t k = 0; k < files.size(); k += kEtBenchPerRequest) {
    std::string r = "-X\r\n-Comment\r\n-ImageSize\r\n";
    for (size_t i = k; i < k + kEtBenchPerRequest && i < files.size(); ++i) r += files[i] + "\r\n";
    requests.push_back(r + "-echo4\r\n{ready123456789}\r\n-execute123456789\r\n");
  }
  std::vector<std::unique_ptr<bench_tools::BareExifTool>> tools;
  for (int i = 0; i < n; ++i) {
    tools.push_back(std::make_unique<bench_tools::BareExifTool>());
    if (tools.back()->pid <= 0 || !tools.back()->Run("-ver\r\n-execute1\r\n", "{ready1}\n")) {
      state.SkipWithError("the tool did not start");
      return;
    }
  }
  for (auto _ : state) {
    if (state.range(1) != 0 && !bench_cache::DropPageCacheOrSkip(state)) return;
    std::vector<std::thread> threads;
    for (int i = 0; i < n; ++i)
      threads.emplace_back([&, i] {
        for (const std::string& r : requests) tools[i]->Run(r, "{ready123456789}\n");
      });
    for (std::thread& t : threads) t.join();
  }
  state.counters["files"] = benchmark::Counter(double(n) * kEtBenchFiles * double(state.iterations()),
                                               benchmark::Counter::kIsRate);
}

// Warm with 1, 4 and 8 of them; then one cold pass each, with 4 (every pass
// would drop the cache again).
const bool kEtBenchRegistered = [] {
  using Entry = std::pair<const char*, void (*)(benchmark::State&)>;
  for (const auto& [name, run] : {Entry{"EtBenchDrivers", EtBenchDrivers}, Entry{"EtBenchBareTools", EtBenchBareTools}})
    benchmark::RegisterBenchmark(name, run)
        ->ArgNames({"n", "cold"})
        ->Args({1, 0})
        ->Args({4, 0})
        ->Args({8, 0})
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
  for (const auto& [name, run] : {Entry{"EtBenchBareTools", EtBenchBareTools}, Entry{"EtBenchDrivers", EtBenchDrivers}})
    benchmark::RegisterBenchmark(name, run)
        ->ArgNames({"n", "cold"})
        ->Args({4, 1})
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
  return true;
}();

}  // namespace
