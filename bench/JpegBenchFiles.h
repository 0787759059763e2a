#pragma once
// What the imaging benchmarks share: a folder of generated photograph-like
// JPEG files, and timing one pass over them less a tool's start-up.
#include "BenchTools.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

namespace jpegbench {

using bench_tools::CpuSeconds;

inline bool Run(std::vector<std::string> arguments) { return bench_tools::RunQuietly(std::move(arguments)); }

// The files (POSIX paths) and a 1 x 1 JPEG for the tools' start-up, in a
// temporary folder removed with the object; files empty when making failed.
struct Files {
  std::string folder;
  std::vector<std::string> files;
  std::string tiny;
  Files() = default;
  Files(Files&& other) noexcept
      : folder(std::exchange(other.folder, {})), files(std::move(other.files)), tiny(std::move(other.tiny)) {}
  Files(const Files&) = delete;
  Files& operator=(const Files&) = delete;
  ~Files() {
    std::error_code ignored;
    if (!folder.empty()) std::filesystem::remove_all(folder, ignored);
  }
};

// n files of width x height: a photograph's mix of smooth areas and fine
// detail (ramps under noise), at qualities 80 to 95.
inline Files MakeJpegs(const char* prefix, int width, int height, int n) {
  Files made;
  std::string pattern = (std::filesystem::temp_directory_path() / (std::string(prefix) + "-XXXXXX")).string();
  if (!::mkdtemp(pattern.data())) return made;
  made.folder = pattern;
  const std::string w = std::to_string(width), h = std::to_string(height);
  const std::string xy = made.folder + "/xy.v", ramp = made.folder + "/ramp.v", noise = made.folder + "/noise.v",
                    base = made.folder + "/base.v";
  if (!Run({"vips", "xyz", xy, w, h}) || !Run({"vips", "linear", xy, ramp, "0.06 0.08", "10 20"}) ||
      !Run({"vips", "gaussnoise", noise, w, h, "--sigma", "12"}) ||
      !Run({"vips", "bandjoin", ramp + " " + noise, base + "[]"}))
    return made;
  const std::string rgb = made.folder + "/rgb.v";
  if (!Run({"vips", "cast", base, rgb, "uchar", "--shift"}) && !Run({"vips", "cast", base, rgb, "uchar"}))
    return made;
  for (int i = 0; i < n; ++i) {
    const std::string file = made.folder + "/p" + std::to_string(i) + ".jpg";
    if (!Run({"vips", "copy", rgb, file + "[Q=" + std::to_string(80 + i % 16) + "]"})) {
      made.files.clear();
      return made;
    }
    made.files.push_back(file);
  }
  made.tiny = made.folder + "/tiny.jpg";
  Run({"vips", "black", made.tiny, "1", "1", "--bands", "3"});
  return made;
}

// Wall and CPU time per file of one pass over all files, less the per-file
// start-up of a command: `startup` runs it on the tiny file and is timed five
// times when its first run says true (false: nothing to take off).
template <typename Fn, typename Startup>
void Measure(benchmark::State& state, const Files& files, int who, Fn&& perFile, Startup&& startup) {
  if (files.files.empty()) {
    state.SkipWithError("the JPEG files could not be made");
    return;
  }
  double startWall = 0, startCpu = 0;
  {
    const auto begin = std::chrono::steady_clock::now();
    const double cpuBegin = CpuSeconds(who);
    const int runs = startup() ? 5 : 0;
    for (int i = 1; i < runs; ++i) startup();
    if (runs) {
      startWall = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count() / runs;
      startCpu = (CpuSeconds(who) - cpuBegin) / runs;
    }
  }
  double wall = 0, cpu = 0;
  for (auto _ : state) {
    const auto begin = std::chrono::steady_clock::now();
    const double cpuBegin = CpuSeconds(who);
    for (const std::string& file : files.files)
      if (!perFile(file)) state.SkipWithError("a file failed");
    const double n = double(files.files.size());
    const double passWall = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count() -
                            n * startWall;
    state.SetIterationTime(passWall);
    wall += passWall;
    cpu += CpuSeconds(who) - cpuBegin - n * startCpu;
  }
  const double count = double(files.files.size()) * double(state.iterations());
  state.counters["ms_per_file"] = 1000 * wall / count;
  state.counters["cpu_ms_per_file"] = 1000 * cpu / count;
}

}  // namespace jpegbench
