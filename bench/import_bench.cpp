// Importing the metadata of 1,000 varied files of the catalogue (JpegBenchFiles.h:
// 64 x 48 up to 2048 x 1536, EXIF, IPTC, XMP and keywords written by exiftool,
// in a folder of the bench's own that it removes) through one driver:
// VXMetabase::ImportFiles, extraction in batches of 50 and the store of
// every file's values (ImportBenchImport), against one bare stay-open tool
// fed the very read requests of that import (ImportBenchBareTool, the
// anchor), in the same run; the anchor reports the import's time as a
// multiple of its own ("import_x"). The cost of the protocol and the store
// on one process; update_queue_bench measures the import across processors.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "BareExifTool.h"
#include "RecordingETDriver.h"
#include "JpegBenchFiles.h"
#include "engine/core/RKEngine5.h"
#include "engine/core/RKURI.h"
#include "engine/catalog/RKCatalog.h"
#include "engine/metabase/VXETWrapper.h"
#include "engine/metabase/VXMetabase.h"
#include "sq/RKSQLite.h"
#include "sq/VXSettingsStore.h"
#include "testsupport/CatalogFixture.h"
#include "testsupport/TestFolder.h"
#include "win32/Paths.h"
#include "win32/TextConv.h"

namespace {

// 1,000 files unless ORVIDA_IMPORT_BENCH_FILES says otherwise.
int ImportBenchCount() {
  const char* text = std::getenv("ORVIDA_IMPORT_BENCH_FILES");
  const int n = text ? std::atoi(text) : 0;
  return n > 0 ? n : 1000;
}
const int kImportBenchFiles = ImportBenchCount();

using ImportBenchDriver = bench_tools::RecordingETDriver;

// The files in the catalogue of a store on its own database file.
struct ImportBenchSetup {
  jpegbench::Files files =
      jpegbench::MakeVariedJpegs("orvida-importbench", kImportBenchFiles, jpegbench::ProcessorsInUse());
  testsupport::TestFolder folder;
  CRKEngine5 engine;
  std::vector<VXMetabase::SFileDef> defs;
  bool ready = false;

  ImportBenchSetup() {
    if (files.files.size() != static_cast<size_t>(kImportBenchFiles)) return;
    if (engine.DB().Create(folder.Win(u"import.db").c_str(), 1, true, true, true) != 0) return;
    if (engine.AttachBlobStoresForTesting(true) != 0) return;
    VXMetabase& store = engine.Metabase();
    store.SetCreateLoadsToolListForTesting(false);
    if (!store.Create(&engine.DB(), u"en", u"en")) return;
    if (!engine.Settings()->Attach(&engine.DB(), u"dbset")) return;
    SVXPIMetadataInfo::SOptions jpeg;
    jpeg.IPTC = jpeg.EXIF = jpeg.XMP = 0xB;
    jpeg.User = 0;
    engine.SetMDOptionsForTesting({{u".JPG", jpeg}});
    {
      testsupport::CatalogTables tables(engine.DB());
      tables.PutHeader(1, static_cast<UINT>(files.files.size()), 3);
      testsupport::PutSpecialGroups(tables);
      std::vector<UINT> ids;
      for (size_t k = 0; k < files.files.size(); ++k) {
        const UINT id = static_cast<UINT>(k + 1);
        ids.push_back(id);
        tables.Put(CRKCatFile5(plat::FromUtf8(std::filesystem::path(files.files[k]).filename().string()), id, 1));
        defs.push_back({id, VXMetabase::SFileDef::eImportNew, 0});
      }
      const std::string pictures = std::filesystem::path(files.files.front()).parent_path().string();
      const std::u16string location = plat::ToWindowsPath(pictures).value_or(u"") + u"\\";
      tables.Put(testsupport::CatalogFixtureFolder(1, CRKURI(location, true).AsString().c_str(), u"BENCH", u"1", ids));
    }
    engine.Catalog().Open();
    // The tags the files carry are defined once, before anything is timed.
    ImportBenchDriver warmUp;
    std::vector<VXMetabase::SFileDef> first(defs.begin(), defs.begin() + 1);
    ready = store.ImportFiles(first, 0, &warmUp, nullptr);
  }
};

ImportBenchSetup& ImportBench() {
  static ImportBenchSetup setup;
  return setup;
}

// The import's requests and milliseconds, for the anchor that runs after it.
std::vector<std::u16string> g_importBenchRequests;
double g_importBenchMs = 0;

void ImportBenchImport(benchmark::State& state) {
  ImportBenchSetup& setup = ImportBench();
  if (!setup.ready) {
    state.SkipWithError("the files or the store could not be made");
    return;
  }
  ImportBenchDriver driver;
  bool imported = true;
  for (auto _ : state) {
    driver.requests.clear();
    std::vector<VXMetabase::SFileDef> defs = setup.defs;
    const auto begin = std::chrono::steady_clock::now();
    imported = setup.engine.Metabase().ImportFiles(defs, 0, &driver, nullptr) && imported;
    g_importBenchMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count();
  }
  if (!imported) state.SkipWithError("the import failed");
  g_importBenchRequests = driver.requests;
  state.counters["files"] = benchmark::Counter(double(kImportBenchFiles) * double(state.iterations()),
                                               benchmark::Counter::kIsRate);
}

void ImportBenchBareTool(benchmark::State& state) {
  if (g_importBenchRequests.empty()) {
    state.SkipWithError("the import did not run first");
    return;
  }
  std::vector<std::string> requests;
  std::vector<std::string> temporaries;
  for (const std::u16string& request : g_importBenchRequests)
    requests.push_back(bench_tools::BareExifToolRequest(request, temporaries));
  bench_tools::BareExifTool tool;
  if (tool.pid <= 0 || !tool.Run("-ver\r\n-execute1\r\n", "{ready1}\n")) {
    state.SkipWithError("the tool did not start");
    return;
  }
  std::error_code ignored;
  double anchorMs = 0;
  for (auto _ : state) {
    // As the driver does: no temporary file of an earlier read stays.
    for (const std::string& temporary : temporaries) std::filesystem::remove(temporary, ignored);
    const auto begin = std::chrono::steady_clock::now();
    for (const std::string& request : requests) tool.Run(request, "{ready9999}\n");
    anchorMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count();
  }
  for (const std::string& temporary : temporaries) std::filesystem::remove(temporary, ignored);
  state.counters["files"] = benchmark::Counter(double(kImportBenchFiles) * double(state.iterations()),
                                               benchmark::Counter::kIsRate);
  if (anchorMs > 0) state.counters["import_x"] = g_importBenchMs / anchorMs;
}

}  // namespace

// The import first: the anchor replays its requests.
BENCHMARK(ImportBenchImport)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(ImportBenchBareTool)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
