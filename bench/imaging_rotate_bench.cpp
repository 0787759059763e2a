// Turning 12-megapixel JPEGs (4000 x 3008, whole blocks) by 90 degrees in
// place with RotateFile against `jpegtran -rotate 90 -perfect -copy all` on
// the same files in the same run; jpegtran's start-up (the same command on a
// 1 x 1 file) is taken off. RotateFile writes each file aside, syncs it to
// disc and renames it over the original, which jpegtran (writing a new
// file) does not. ORVIDA_ROTATE_BENCH_FILES sets the number of files (100).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "JpegBenchFiles.h"
#include "imgsdk/ImagingRotate.h"
#include "win32/Paths.h"

namespace {

const jpegbench::Files& TheRotateBenchFiles() {
  static const jpegbench::Files files = [] {
    const char* count = std::getenv("ORVIDA_ROTATE_BENCH_FILES");
    return jpegbench::MakeJpegs("orvida-rotate-bench", 4000, 3008, count ? std::max(1, std::atoi(count)) : 100);
  }();
  return files;
}

bool RotateBenchJpegtran(const std::string& in) {
  return jpegbench::Run({"jpegtran", "-rotate", "90", "-perfect", "-copy", "all", "-outfile",
                         TheRotateBenchFiles().folder + "/out.jpg", in});
}

void JpegtranRotate90Perfect(benchmark::State& state) {
  const jpegbench::Files& files = TheRotateBenchFiles();
  jpegbench::Measure(state, files, RUSAGE_CHILDREN, RotateBenchJpegtran,
                     [&] { return !files.tiny.empty() && RotateBenchJpegtran(files.tiny); });
}
BENCHMARK(JpegtranRotate90Perfect)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

void RotateFile90InPlace(benchmark::State& state) {
  jpegbench::Measure(
      state, TheRotateBenchFiles(), RUSAGE_SELF,
      [](const std::string& file) {
        const std::optional<std::u16string> path = plat::ToWindowsPath(file);
        CString error;
        return path && plat::img::RotateFile(CString(path->c_str()), plat::img::kRotate90, true, false, false,
                                             error) == 1;
      },
      [] { return false; });
}
BENCHMARK(RotateFile90InPlace)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
