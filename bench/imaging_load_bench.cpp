// Loading 12-megapixel JPEGs, each side timed inside this process around
// the work alone (no program start-up on either side), over the same
// generated files in the same run: LoadFile of each file (the whole picture
// decoded into memory) against libvips decoding the same file into memory
// directly, and a 256-pixel thumbnail saved as JPEG in memory against
// libvips' own thumbnail and JPEG save of the same file (what
// `vipsthumbnail -s 256` does). Counters ms_per_file (wall) and
// cpu_ms_per_file (the processor time of the process, every thread, and of
// its living children: boxed loads run in the imaging layer's helper
// processes, orvida-imgload, kept alive from load to load, whose time is
// read from /proc as it grows). Each pair
// runs warm (the files in the page cache, as after writing them) and once
// cold (…/cold:1, the page cache dropped before the pass; left out where
// it cannot be dropped). Run the program once with VIPS_CONCURRENCY=1 for
// one thread and once without for all cores; both sides are libvips in
// this process and see the same setting. ORVIDA_LOAD_BENCH_FILES sets the
// number of files (200).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "BenchTools.h"
#include "JpegBenchFiles.h"
#include "PageCache.h"
#include "imgsdk/ImagingCodec.h"
#include "imgsdk/VipsLoadAnchor.h"
#include "win32/Paths.h"

namespace {

// Made once per run in the benchmark's own temporary folder.
const jpegbench::Files& TheLoadBenchFiles() {
  static const jpegbench::Files files = [] {
    return jpegbench::MakeJpegs("orvida-load-bench", 4000, 3000,
                                bench_tools::CountFromEnv("ORVIDA_LOAD_BENCH_FILES", 200));
  }();
  return files;
}

CString LoadBenchWindows(const std::string& posix) {
  const std::optional<std::u16string> path = plat::ToWindowsPath(posix);
  return CString(path ? path->c_str() : u"");
}

// One pass of perFile over every file, wall and processor time around the
// pass alone; cold (a range of 1), after the page cache was dropped.
template <typename Fn>
void LoadBenchMeasure(benchmark::State& state, Fn&& perFile) {
  jpegbench::Measure(state, TheLoadBenchFiles(), bench_tools::kRusageWithLiveChildren, std::forward<Fn>(perFile), [] { return false; },
                     state.range(0) != 0);
}

void LoadFileOfEachJpeg(benchmark::State& state) {
  const plat::img::Session session = plat::img::NewSession();
  LoadBenchMeasure(
      state, [&](const std::string& file) { return plat::img::LoadFile(session, LoadBenchWindows(file), 0, 0) == 1; });
  plat::img::DestroySession(session);
}

void AnchorVipsDecodeOfEachJpeg(benchmark::State& state) {
  LoadBenchMeasure(state,
                   [](const std::string& file) { return plat::img::anchor::AnchorDecodeFile(file.c_str()) > 0; });
}

void LoadThumbnail256AndSaveJpeg(benchmark::State& state) {
  const plat::img::Session session = plat::img::NewSession();
  std::vector<BYTE> jpeg;
  LoadBenchMeasure(state, [&](const std::string& file) {
    return plat::img::LoadThumbnail(session, LoadBenchWindows(file), 256, 256, plat::img::kResampleBilinear) == 1 &&
           plat::img::SaveMemory(session, plat::img::kFormatJPEG, jpeg) == 1 && !jpeg.empty();
  });
  plat::img::DestroySession(session);
}

void AnchorVipsThumbnailOfEachJpeg(benchmark::State& state) {
  std::vector<unsigned char> jpeg;
  LoadBenchMeasure(state, [&](const std::string& file) {
    return plat::img::anchor::AnchorThumbnailJpeg(file.c_str(), 256, jpeg) && !jpeg.empty();
  });
}

using LoadBenchEntry = std::pair<const char*, void (*)(benchmark::State&)>;

// Warm, then cold, each side beside its anchor.
const bool kLoadBenchRegistered = [] {
  for (const auto& [name, run] : {LoadBenchEntry{"LoadFileOfEachJpeg", LoadFileOfEachJpeg},
                                  LoadBenchEntry{"AnchorVipsDecodeOfEachJpeg", AnchorVipsDecodeOfEachJpeg},
                                  LoadBenchEntry{"LoadThumbnail256AndSaveJpeg", LoadThumbnail256AndSaveJpeg},
                                  LoadBenchEntry{"AnchorVipsThumbnailOfEachJpeg", AnchorVipsThumbnailOfEachJpeg}})
    bench_cache::WarmAndCold(benchmark::RegisterBenchmark(name, run))->Unit(benchmark::kMillisecond);
  return true;
}();

}  // namespace
