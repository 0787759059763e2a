// Reading the metadata of 1,000 small files through the driver in batches
// of 50 (a conversion per file into a temporary XMP file, one read command
// per batch, the RDF parsed and companions merged), against a bare
// stay-open tool fed the same requests, in the same run; each side warm and
// once cold (cold:1, the page cache dropped with both tools already running).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "BareExifTool.h"
#include "RecordingETDriver.h"
#include "JpegBenchFiles.h"
#include "bench/PageCache.h"
#include "engine/core/RKEngine5.h"
#include "engine/metabase/VXETWrapper.h"
#include "engine/metabase/VXMetabase.h"
#include "win32/Paths.h"
#include "win32/TextConv.h"

namespace {

constexpr int kEtReadBenchBatch = 50;

// 1,000 files unless ORVIDA_ETREAD_BENCH_FILES says otherwise.
int EtReadBenchCount() {
  const char* text = std::getenv("ORVIDA_ETREAD_BENCH_FILES");
  const int n = text ? std::atoi(text) : 0;
  return n > 0 ? n : 1000;
}
const int kEtReadBenchFiles = EtReadBenchCount();

const jpegbench::Files& EtReadBenchFiles() {
  static const jpegbench::Files files = jpegbench::MakeJpegs("orvida-etreadbench", 64, 48, kEtReadBenchFiles);
  return files;
}

using EtReadBenchDriver = bench_tools::RecordingETDriver;

struct EtReadBenchSetup {
  CRKEngine5 engine;
  std::vector<std::vector<VXETWrapper::SFileDef>> batches;
  EtReadBenchSetup() {
    SVXPIMetadataInfo::SOptions jpeg;
    jpeg.IPTC = jpeg.EXIF = jpeg.XMP = 0xB;
    jpeg.User = 0;
    engine.SetMDOptionsForTesting({{u".JPG", jpeg}});
    const auto& files = EtReadBenchFiles().files;
    for (size_t k = 0; k < files.size(); ++k) {
      if (k % kEtReadBenchBatch == 0) batches.emplace_back();
      VXETWrapper::SFileDef file;
      file.fileName = plat::ToWindowsPath(files[k]).value_or(u"");
      file.fileId = static_cast<UINT>(k + 1);
      batches.back().push_back(file);
    }
  }
  // One pass over every batch; the number of files with results.
  size_t Read(VXETWrapper& driver) {
    size_t read = 0;
    for (auto batch : batches) {
      std::vector<VXETWrapper::SETFileData> results;
      if (driver.ExtractInfo(&engine.Metabase(), batch, results, 0x10, nullptr, 0)) read += results.size();
    }
    return read;
  }
};

EtReadBenchSetup& EtReadBench() {
  static EtReadBenchSetup setup;
  return setup;
}

void EtReadBenchDriverRead(benchmark::State& state) {
  if (EtReadBenchFiles().files.size() != static_cast<size_t>(kEtReadBenchFiles)) {
    state.SkipWithError("the files could not be made");
    return;
  }
  EtReadBenchDriver driver;
  std::u16string version;
  if (!driver.Version(version)) {
    state.SkipWithError("the tool did not start");
    return;
  }
  size_t read = 0;
  for (auto _ : state) {
    if (state.range(0) != 0 && !bench_cache::DropPageCacheOrSkip(state)) return;
    read = EtReadBench().Read(driver);
  }
  if (read != static_cast<size_t>(kEtReadBenchFiles)) state.SkipWithError("not every file was read");
  state.counters["files"] = benchmark::Counter(double(kEtReadBenchFiles) * double(state.iterations()),
                                               benchmark::Counter::kIsRate);
}

// The requests of one pass as bytes the tool reads: POSIX paths, a marker
// at the end; and the temporary files they name.
struct EtReadBenchBare {
  std::vector<std::string> requests;
  std::vector<std::string> temporaries;
};

EtReadBenchBare EtReadBenchBareRequests() {
  EtReadBenchBare bare;
  EtReadBenchDriver driver;
  EtReadBench().Read(driver);
  for (const std::u16string& request : driver.requests)
    bare.requests.push_back(bench_tools::BareExifToolRequest(request, bare.temporaries));
  return bare;
}

void EtReadBenchBareTool(benchmark::State& state) {
  if (EtReadBenchFiles().files.size() != static_cast<size_t>(kEtReadBenchFiles)) {
    state.SkipWithError("the files could not be made");
    return;
  }
  const EtReadBenchBare bare = EtReadBenchBareRequests();
  bench_tools::BareExifTool tool;
  if (tool.pid <= 0 || !tool.Run("-ver\r\n-execute1\r\n", "{ready1}\n")) {
    state.SkipWithError("the tool did not start");
    return;
  }
  std::error_code ignored;
  for (auto _ : state) {
    // As the driver does: no temporary file of an earlier read stays.
    for (const std::string& temporary : bare.temporaries) std::filesystem::remove(temporary, ignored);
    if (state.range(0) != 0 && !bench_cache::DropPageCacheOrSkip(state)) return;
    for (const std::string& request : bare.requests) tool.Run(request, "{ready9999}\n");
  }
  for (const std::string& temporary : bare.temporaries) std::filesystem::remove(temporary, ignored);
  state.counters["files"] = benchmark::Counter(double(kEtReadBenchFiles) * double(state.iterations()),
                                               benchmark::Counter::kIsRate);
}

}  // namespace

BENCHMARK(EtReadBenchBareTool)->ArgName("cold")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(EtReadBenchDriverRead)->ArgName("cold")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
