// Reading the EXIF and IPTC of 500 generated JPEGs with
// VXPIP::GetImageMetaData, against `exiv2 -pa` over the same files in one
// process in the same run (its start-up spread over all files). The files
// carry a photograph's metadata: camera, dates, exposure, GPS, a maker note,
// IPTC texts. ORVIDA_META_BENCH_FILES sets the number of files (500). Each
// side runs warm (cold:0, three passes with the files in the page cache, as
// after writing them) and once cold (cold:1, one pass after the page cache
// was dropped, exiv2's own program read back in first; left out where the
// cache cannot be dropped).
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "bench/BenchTools.h"
#include "bench/PageCache.h"
#include "imaging/VXPIP.h"
#include "imaging/VXPIPEXIF.h"
#include "imaging/VXPIPIPTC.h"
#include "imgsdk/ImagingMeta.h"
#include "win32/Paths.h"

namespace {

struct MetaBenchFiles {
  std::string folder;
  std::vector<std::string> files;  // POSIX paths
  std::vector<std::u16string> windows;
  ~MetaBenchFiles() {
    std::error_code ignored;
    if (!folder.empty()) std::filesystem::remove_all(folder, ignored);
  }
};

bool MetaBenchFill(VXPIPEXIF& exif, int i) {
  VXPIPEXIF::SGPSData gps;
  gps.m_strLatitudeRef = u"N";
  gps.m_dLatitudeDegrees = 59, gps.m_dLatitudeMinutes = 54, gps.m_dLatitudeSeconds = 36.5 + i % 20;
  gps.m_strLongitudeRef = u"E";
  gps.m_dLongitudeDegrees = 10, gps.m_dLongitudeMinutes = 44, gps.m_dLongitudeSeconds = 12.25;
  gps.m_dAltitude = 12.5 + i;
  gps.m_strMapDatum = u"WGS-84";
  gps.m_strDateStamp = u"2021:05:06";
  std::string note = "ORVIDANOTE";
  while (note.size() < 2048) note += char('a' + (note.size() + size_t(i)) % 26);
  VXBlob blob;
  blob.Create(UINT(note.size()), reinterpret_cast<const BYTE*>(note.data()));
  const ULONG h = exif.Handle();
  using plat::img::SetExifText;
  return SetExifText(h, "Exif.Image.Make", u"Orvida Bench") == 1 && SetExifText(h, "Exif.Image.Model", u"B-500") == 1 &&
         SetExifText(h, "Exif.Image.Artist", u"Ann Example") == 1 &&
         SetExifText(h, "Exif.Image.Software", u"orvida") == 1 &&
         plat::img::SetExifNumbers(h, "Exif.Photo.ExposureTime", {1.0 / 250}) == 1 &&
         plat::img::SetExifNumbers(h, "Exif.Photo.FNumber", {5.6}) == 1 &&
         plat::img::SetExifNumbers(h, "Exif.Photo.ISOSpeedRatings", {200}) == 1 &&
         plat::img::SetExifNumbers(h, "Exif.Photo.FocalLength", {35}) == 1 &&
         exif.SetDateTime(COleDateTime(2021, 5, 6, 7, 8, i % 60)) &&
         exif.SetDateTimeOriginal(COleDateTime(2021, 5, 6, 7, 8, i % 60)) &&
         exif.SetDateTimeDigitized(COleDateTime(2021, 5, 6, 7, 8, i % 60)) &&
         exif.SetOrientation(VXPIPEXIF::eOrientationNormal) && exif.SetXResolution(300) &&
         exif.SetYResolution(300) && exif.SetPixelXDimension(320) && exif.SetPixelYDimension(240) &&
         exif.SetColorSpace(1) && exif.SetMakerNote(blob) && exif.SetGPSInfo(gps);
}

// Made once per run in the benchmark's own temporary folder.
const MetaBenchFiles& TheMetaBenchFiles() {
  static MetaBenchFiles files = [] {
    MetaBenchFiles made;
    std::string pattern = (std::filesystem::temp_directory_path() / "orvida-meta-bench-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) return made;
    made.folder = pattern;
    const char* count = std::getenv("ORVIDA_META_BENCH_FILES");
    const int n = count ? std::max(1, std::atoi(count)) : 500;
    VXPIP pip;
    if (!pip.Create(320, 240, 24, RGB(90, 120, 150))) return made;
    VXPIPIPTC iptc(&pip);
    if (!iptc.Create() ||
        plat::img::SetIptcTexts(iptc.Handle(), "Iptc.Application2.Caption", {CString(u"Quay at dawn, Oslo")}) != 1 ||
        plat::img::SetIptcTexts(iptc.Handle(), "Iptc.Application2.Keywords",
                                {CString(u"harbour"), CString(u"boats"), CString(u"morning")}) != 1 ||
        plat::img::SetIptcTexts(iptc.Handle(), "Iptc.Application2.City", {CString(u"Oslo")}) != 1 ||
        plat::img::SetIptcTexts(iptc.Handle(), "Iptc.Application2.Byline", {CString(u"Ann Example")}) != 1 ||
        !pip.SetIPTC(iptc))
      return made;
    for (int i = 0; i < n; ++i) {
      VXPIPEXIF exif(&pip);
      if (!exif.Create() || !MetaBenchFill(exif, i) || !pip.SetEXIF(exif)) return made;
      const std::string file = made.folder + "/m" + std::to_string(i) + ".jpg";
      const std::optional<std::u16string> windows = plat::ToWindowsPath(file);
      if (!windows || !pip.Save(CString(windows->c_str()), VXPIP::eFormatJPG, false, 85, 0.1, true)) {
        made.files.clear();
        return made;
      }
      made.files.push_back(file);
      made.windows.push_back(*windows);
    }
    return made;
  }();
  return files;
}

// Wall and CPU time per file of one pass over every file; cold (a range of
// 1), after the page cache was dropped and warmUp ran.
template <typename Pass>
void MetaBenchMeasure(benchmark::State& state, int who, Pass&& pass, const std::function<bool()>& warmUp = {}) {
  const MetaBenchFiles& files = TheMetaBenchFiles();
  if (files.files.empty()) {
    state.SkipWithError("the JPEG files could not be made");
    return;
  }
  const bool cold = state.range(0) != 0;
  double wall = 0, cpu = 0;
  for (auto _ : state) {
    if (cold && !bench_cache::DropPageCacheOrSkip(state, warmUp)) break;
    const auto start = std::chrono::steady_clock::now();
    const double cpuStart = bench_tools::CpuSeconds(who);
    const bool passed = pass(files);
    const double passWall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.SetIterationTime(passWall);
    wall += passWall;
    cpu += bench_tools::CpuSeconds(who) - cpuStart;
    if (!passed) {
      state.SkipWithError("a file failed");
      break;
    }
  }
  const double count = double(files.files.size()) * double(std::max<benchmark::IterationCount>(state.iterations(), 1));
  state.counters["ms_per_file"] = 1000 * wall / count;
  state.counters["cpu_ms_per_file"] = 1000 * cpu / count;
}

void GetImageMetaDataOfEachJpeg(benchmark::State& state) {
  VXPIP pip;
  MetaBenchMeasure(state, RUSAGE_SELF, [&](const MetaBenchFiles& files) {
    for (const std::u16string& file : files.windows) {
      VXPIPEXIF exif(&pip);
      VXPIPIPTC iptc(&pip);
      if (!pip.GetImageMetaData(file.c_str(), exif, iptc, true, false)) return false;
      benchmark::DoNotOptimize(exif.Handle());
    }
    return true;
  });
}
BENCHMARK(GetImageMetaDataOfEachJpeg)
    ->ArgName("cold")
    ->Arg(0)
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(GetImageMetaDataOfEachJpeg)
    ->ArgName("cold")
    ->Arg(1)
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

void Exiv2PrintAllOfTheSameJpegs(benchmark::State& state) {
  MetaBenchMeasure(
      state, RUSAGE_CHILDREN,
      [](const MetaBenchFiles& files) {
        std::vector<std::string> arguments{"exiv2", "-pa"};
        arguments.insert(arguments.end(), files.files.begin(), files.files.end());
        return bench_tools::RunQuietly(arguments);
      },
      [] {
        return bench_tools::RunQuietly({"exiv2", "--version"});
      });
}
BENCHMARK(Exiv2PrintAllOfTheSameJpegs)
    ->ArgName("cold")
    ->Arg(0)
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(Exiv2PrintAllOfTheSameJpegs)
    ->ArgName("cold")
    ->Arg(1)
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace
