// Loading 12-megapixel JPEGs: LoadFile against the decode of `vips avg`, and
// a 256-pixel thumbnail saved as JPEG against `vipsthumbnail -s 256`, over
// the same generated files. The commands' start-up (the same command on a
// 1 x 1 file) is taken off. Run the program once with VIPS_CONCURRENCY=1 for
// one thread and once without for all cores; the environment reaches both
// sides. ORVIDA_LOAD_BENCH_FILES sets the number of files (200).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "JpegBenchFiles.h"
#include "imgsdk/ImagingCodec.h"
#include "win32/Paths.h"

namespace {

// Made once per run in the benchmark's own temporary folder.
const jpegbench::Files& TheLoadBenchFiles() {
  static const jpegbench::Files files = [] {
    const char* count = std::getenv("ORVIDA_LOAD_BENCH_FILES");
    return jpegbench::MakeJpegs("orvida-load-bench", 4000, 3000, count ? std::max(1, std::atoi(count)) : 200);
  }();
  return files;
}

bool LoadBenchRun(std::vector<std::string> arguments) { return jpegbench::Run(std::move(arguments)); }

template <typename Fn, typename Startup>
void LoadBenchMeasure(benchmark::State& state, int who, Fn&& perFile, Startup&& startup) {
  jpegbench::Measure(state, TheLoadBenchFiles(), who, perFile, startup);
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
      state, RUSAGE_CHILDREN, [](const std::string& file) { return LoadBenchRun({"vips", "avg", file}); },
      [] { return LoadBenchRun({"vips", "avg", TheLoadBenchFiles().tiny}); });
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
      [&](const std::string& file) { return LoadBenchRun({"vipsthumbnail", "-s", "256", file, "-o", out}); },
      [&] { return LoadBenchRun({"vipsthumbnail", "-s", "256", TheLoadBenchFiles().tiny, "-o", out}); });
}
BENCHMARK(VipsthumbnailOfEachJpeg)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
