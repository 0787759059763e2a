// Turning 12-megapixel JPEGs (4000 x 3008, whole blocks) by 90 degrees in
// place with RotateFile against `jpegtran -rotate 90 -perfect -copy all` on
// the same files in the same run; jpegtran's start-up (the same command on a
// 1 x 1 file) is taken off. RotateFile writes each file aside, syncs it to
// disc and renames it over the original, which jpegtran (writing a new
// file) does not. ORVIDA_ROTATE_BENCH_FILES sets the number of files (100).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "JpegBenchFiles.h"
#include "imaging/ImagingRotate.h"
#include "win32/Paths.h"

namespace {

const jpegbench::Files& TheRotateBenchFiles() {
  static const jpegbench::Files files = [] {
    const char* count = std::getenv("ORVIDA_ROTATE_BENCH_FILES");
    return jpegbench::MakeJpegs("orvida-rotate-bench", 4000, 3008, count ? std::max(1, std::atoi(count)) : 100);
  }();
  return files;
}

// Wall and CPU seconds of one pass over every file, less `startup` times the
// number of files.
template <typename Fn>
void RotateBenchMeasure(benchmark::State& state, int who, Fn&& perFile, double startupWall, double startupCpu) {
  const jpegbench::Files& files = TheRotateBenchFiles();
  if (files.files.empty()) {
    state.SkipWithError("the JPEG files could not be made");
    return;
  }
  double wall = 0, cpu = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    const double cpuStart = jpegbench::CpuSeconds(who);
    for (const std::string& file : files.files)
      if (!perFile(file)) state.SkipWithError("a file failed");
    const double n = double(files.files.size());
    const double passWall =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() - n * startupWall;
    state.SetIterationTime(passWall);
    wall += passWall;
    cpu += jpegbench::CpuSeconds(who) - cpuStart - n * startupCpu;
  }
  const double count = double(files.files.size()) * double(state.iterations());
  state.counters["ms_per_file"] = 1000 * wall / count;
  state.counters["cpu_ms_per_file"] = 1000 * cpu / count;
}

bool RotateBenchJpegtran(const std::string& in) {
  return jpegbench::Run({"jpegtran", "-rotate", "90", "-perfect", "-copy", "all", "-outfile",
                         TheRotateBenchFiles().folder + "/out.jpg", in});
}

void JpegtranRotate90Perfect(benchmark::State& state) {
  const jpegbench::Files& files = TheRotateBenchFiles();
  // The tool's start-up, from five runs on the 1 x 1 file.
  const auto start = std::chrono::steady_clock::now();
  const double cpuStart = jpegbench::CpuSeconds(RUSAGE_CHILDREN);
  for (int i = 0; i < 5; ++i) RotateBenchJpegtran(files.tiny);
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / 5;
  const double cpu = (jpegbench::CpuSeconds(RUSAGE_CHILDREN) - cpuStart) / 5;
  RotateBenchMeasure(state, RUSAGE_CHILDREN, RotateBenchJpegtran, files.tiny.empty() ? 0 : wall,
                     files.tiny.empty() ? 0 : cpu);
}
BENCHMARK(JpegtranRotate90Perfect)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

void RotateFile90InPlace(benchmark::State& state) {
  RotateBenchMeasure(
      state, RUSAGE_SELF,
      [](const std::string& file) {
        const std::optional<std::u16string> path = plat::ToWindowsPath(file);
        CString error;
        return path && plat::img::RotateFile(CString(path->c_str()), plat::img::kRotate90, true, false, false,
                                             error) == 1;
      },
      0, 0);
}
BENCHMARK(RotateFile90InPlace)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
