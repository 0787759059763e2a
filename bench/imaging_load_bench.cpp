// Loading 12-megapixel JPEGs: LoadFile against the decode of `vips avg`, and
// a 256-pixel thumbnail saved as JPEG against `vipsthumbnail -s 256`, over
// the same generated files. The commands' start-up (the same command on a
// 1 x 1 file) is taken off. Run the program once with VIPS_CONCURRENCY=1 for
// one thread and once without for all cores; the environment reaches both
// sides. ORVIDA_LOAD_BENCH_FILES sets the number of files (200).
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/BenchTools.h"
#include "imaging/ImagingCodec.h"
#include "win32/Paths.h"

namespace {

struct LoadBenchFiles {
  std::string folder;
  std::vector<std::string> files;  // POSIX paths
  std::string tiny;
  ~LoadBenchFiles() {
    std::error_code ignored;
    if (!folder.empty()) std::filesystem::remove_all(folder, ignored);
  }
};

// Made once per run in the benchmark's own temporary folder.
const LoadBenchFiles& TheLoadBenchFiles() {
  static LoadBenchFiles files = [] {
    LoadBenchFiles made;
    std::string pattern = (std::filesystem::temp_directory_path() / "orvida-load-bench-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) return made;
    made.folder = pattern;
    const char* count = std::getenv("ORVIDA_LOAD_BENCH_FILES");
    const int n = count ? std::max(1, std::atoi(count)) : 200;
    // A photograph's mix of smooth areas and fine detail: ramps under noise.
    const std::string xy = made.folder + "/xy.v", ramp = made.folder + "/ramp.v", noise = made.folder + "/noise.v",
                      base = made.folder + "/base.v";
    if (!bench_tools::RunQuietly({"vips", "xyz", xy, "4000", "3000"}) ||
        !bench_tools::RunQuietly({"vips", "linear", xy, ramp, "0.06 0.08", "10 20"}) ||
        !bench_tools::RunQuietly({"vips", "gaussnoise", noise, "4000", "3000", "--sigma", "12"}) ||
        !bench_tools::RunQuietly({"vips", "bandjoin", ramp + " " + noise, base + "[]"}))
      return made;
    const std::string rgb = made.folder + "/rgb.v";
    if (!bench_tools::RunQuietly({"vips", "cast", base, rgb, "uchar", "--shift"}) &&
        !bench_tools::RunQuietly({"vips", "cast", base, rgb, "uchar"}))
      return made;
    for (int i = 0; i < n; ++i) {
      const std::string file = made.folder + "/p" + std::to_string(i) + ".jpg";
      if (!bench_tools::RunQuietly({"vips", "copy", rgb, file + "[Q=" + std::to_string(80 + i % 16) + "]"})) return made;
      made.files.push_back(file);
    }
    made.tiny = made.folder + "/tiny.jpg";
    bench_tools::RunQuietly({"vips", "black", made.tiny, "1", "1", "--bands", "3"});
    return made;
  }();
  return files;
}

// Wall and CPU time per file, from a pass over all files less the per-file
// start-up measured on the tiny file.
template <typename Fn, typename Startup>
void LoadBenchMeasure(benchmark::State& state, int who, Fn&& perFile, Startup&& startup) {
  const LoadBenchFiles& files = TheLoadBenchFiles();
  if (files.files.empty()) {
    state.SkipWithError("the JPEG files could not be made");
    return;
  }
  double wall = 0, cpu = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    const double cpuStart = bench_tools::CpuSeconds(who);
    for (const std::string& file : files.files)
      if (!perFile(file)) state.SkipWithError("a file failed");
    double passWall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    double passCpu = bench_tools::CpuSeconds(who) - cpuStart;
    const auto tinyStart = std::chrono::steady_clock::now();
    const double tinyCpu = bench_tools::CpuSeconds(who);
    const int tinyRuns = startup() ? 5 : 0;
    for (int i = 1; i < tinyRuns; ++i) startup();
    if (tinyRuns) {
      const double n = double(files.files.size()) / tinyRuns;
      passWall -= n * std::chrono::duration<double>(std::chrono::steady_clock::now() - tinyStart).count();
      passCpu -= n * (bench_tools::CpuSeconds(who) - tinyCpu);
    }
    state.SetIterationTime(passWall);
    wall += passWall;
    cpu += passCpu;
  }
  const double count = double(files.files.size()) * double(state.iterations());
  state.counters["ms_per_file"] = 1000 * wall / count;
  state.counters["cpu_ms_per_file"] = 1000 * cpu / count;
}

CString LoadBenchWindows(const std::string& posix) {
  const std::optional<std::u16string> path = plat::ToWindowsPath(posix);
  return CString(path ? path->c_str() : u"");
}

void LoadFileOfEachJpeg(benchmark::State& state) {
  const plat::img::Session session = plat::img::NewSession();
  LoadBenchMeasure(
      state, RUSAGE_SELF,
      [&](const std::string& file) { return plat::img::LoadFile(session, LoadBenchWindows(file), 0, 0) == 1; },
      [] { return false; });
  plat::img::DestroySession(session);
}
BENCHMARK(LoadFileOfEachJpeg)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

void VipsAvgOfEachJpeg(benchmark::State& state) {
  LoadBenchMeasure(
      state, RUSAGE_CHILDREN, [](const std::string& file) { return bench_tools::RunQuietly({"vips", "avg", file}); },
      [] { return bench_tools::RunQuietly({"vips", "avg", TheLoadBenchFiles().tiny}); });
}
BENCHMARK(VipsAvgOfEachJpeg)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

void LoadThumbnail256AndSaveJpeg(benchmark::State& state) {
  const plat::img::Session session = plat::img::NewSession();
  std::vector<BYTE> jpeg;
  LoadBenchMeasure(
      state, RUSAGE_SELF,
      [&](const std::string& file) {
        return plat::img::LoadThumbnail(session, LoadBenchWindows(file), 256, 256, plat::img::kResampleBilinear) == 1 &&
               plat::img::SaveMemory(session, plat::img::kFormatJPEG, jpeg) == 1;
      },
      [] { return false; });
  plat::img::DestroySession(session);
}
BENCHMARK(LoadThumbnail256AndSaveJpeg)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

void VipsthumbnailOfEachJpeg(benchmark::State& state) {
  const std::string out = TheLoadBenchFiles().folder + "/t.jpg";
  LoadBenchMeasure(
      state, RUSAGE_CHILDREN,
      [&](const std::string& file) { return bench_tools::RunQuietly({"vipsthumbnail", "-s", "256", file, "-o", out}); },
      [&] { return bench_tools::RunQuietly({"vipsthumbnail", "-s", "256", TheLoadBenchFiles().tiny, "-o", out}); });
}
BENCHMARK(VipsthumbnailOfEachJpeg)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
