// A caption of five file variables expanded through the engine's context for
// 100,000 catalogued files (ORVIDA_BENCH_FILES), the current file set per
// file (BM_ContextCaptions), beside building the same captions from direct
// catalogue lookups in the same run (BM_DirectCatalogueCaptions).
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "base/VXFileSystem.h"
#include "bench/BenchTools.h"
#include "engine/core/RKEngine5.h"
#include "engine/core/RKURI.h"
#include "engine/catalog/RKCatFile5.h"
#include "engine/catalog/RKCatalog.h"
#include "engine/query/RKVarParser.h"
#include "engine/query/RKVarParserContextEngine.h"
#include "sq/RKSQLite.h"
#include "testsupport/CatalogFixture.h"
#include "testsupport/TestFolder.h"
#include "win32/WinString.h"

namespace {

// The separators are single spaces, and BM_DirectCatalogueCaptions joins its parts in this same
// order, so a change here has to be repeated there for the two figures to stay comparable.
constexpr const char16_t* kVarContextBenchCaption = u"{File.Name} {File.Ext} {File.Folder} {File.CRC.Hex} {File.Path}";
constexpr UINT kVarContextBenchFolders = 100;

// ready turns true only after the whole build has succeeded, and files lists the ids that went in,
// so both benchmarks test ready before they touch anything else.
struct VarContextBenchCatalogue {
  testsupport::TestFolder folder;
  CRKEngine5 engine;
  std::vector<UINT> files;
  bool ready = false;
};

// The static pointer is set by one run of the lambda, on the first call. Both benchmarks, and
// repeated calls of either, then share one catalogue, and its building stays outside the timed
// loops.
VarContextBenchCatalogue& VarContextBenchData() {
  static VarContextBenchCatalogue* data = [] {
    auto* made = new VarContextBenchCatalogue;
    const UINT count = static_cast<UINT>(bench_tools::CountFromEnv("ORVIDA_BENCH_FILES", 100000));
    const std::u16string path = made->folder.Win(u"captions.db");
    // Create signals success with 0, whereas the catalogue calls below are compared with 10001.
    if (made->engine.DB().Create(path.c_str(), 1, true, true, true) != 0) return made;
    CRKCatalog& catalog = made->engine.Catalog();
    catalog.Create();
    for (UINT id = 1; id <= kVarContextBenchFolders; ++id) {
      CString location;
      location.Format(u"file://C:/Bench/Captions/F%03u/", id);
      catalog.AddFolder(testsupport::CatalogFixtureFolder(id, location.GetString(), u"M1", u"100", {}));
    }
    {
      // The braces end this object's lifetime before ready is set, so no benchmark reads the
      // catalogue while it is still open.
      CSQLiteTransaction outer(&made->engine.DB(), true, u"bench", __LINE__);
      outer.BeginTrans(false, false);
      for (UINT id = 1; id <= count; ++id) {
        CString name;
        name.Format(u"IMG_%06u.%s", id, id % 3 ? u"jpg" : u"tif");
        CRKCatFile5 file(name, id, 0);
        // The unsigned product wraps at 32 bits, and the odd factor keeps the values distinct: id
        // 1 gives 9E3779B1 and id 2 gives 3C6EF362 in hex.
        file.Properties().CRC = id * 2654435761u;
        // Files go round the folders in turn: id 100 lands in folder 100 and id 101 in folder 1
        // again.
        if (catalog.AddFile(1 + (id - 1) % kVarContextBenchFolders, file) != 10001u) return made;
        made->files.push_back(id);
      }
    }
    made->ready = true;
    return made;
  }();
  return *data;
}

void BM_ContextCaptions(benchmark::State& state) {
  VarContextBenchCatalogue& data = VarContextBenchData();
  if (!data.ready) {
    state.SkipWithError("cannot build the catalogue");
    return;
  }
  CRKVarParser parser(&data.engine);
  CRKVarParserContextEngine context(&parser);
  context.Create();
  size_t characters = 0;
  for (auto _ : state) {
    for (UINT file : data.files) {
      // The caption names no file, so the current file has to be set before each Parse.
      context.SetFile(file, false);
      CString out;
      parser.Parse(kVarContextBenchCaption, out, true, false, false);
      characters += static_cast<size_t>(out.GetLength());
    }
  }
  benchmark::DoNotOptimize(characters);
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * data.files.size()));
}
BENCHMARK(BM_ContextCaptions)->Unit(benchmark::kMillisecond);

void BM_DirectCatalogueCaptions(benchmark::State& state) {
  VarContextBenchCatalogue& data = VarContextBenchData();
  if (!data.ready) {
    state.SkipWithError("cannot build the catalogue");
    return;
  }
  CRKCatalog& catalog = data.engine.Catalog();
  size_t characters = 0;
  for (auto _ : state) {
    for (UINT file : data.files) {
      CRKCatFile5 record;
      CRKURI location;
      if (catalog.LookupFile(file, record) != 10001u || catalog.GetFileURI(file, location) != 10001u) continue;
      CString ext(location.ExtPart());
      // Remove drops every dot, leaving the bare extension.
      ext.Remove(u'.');
      CString path = VXFileSystem::GetPathFromFileName(CString(location.WindowsPath()));
      VXFileSystem::AppendBackslash(path);
      CString crc;
      // There is no zero padding, so a CRC of 0x0ABC is written as ABC.
      crc.Format(u"%X", static_cast<unsigned>(record.Properties().CRC));
      const CString out = CString(location.NamePart()) + u" " + ext + u" " +
                          CString(CRKURI(location.Path(), true).LastName()) + u" " + crc + u" " + path;
      characters += static_cast<size_t>(out.GetLength());
    }
  }
  // Using the total keeps the compiler from discarding the string building as dead work.
  benchmark::DoNotOptimize(characters);
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * data.files.size()));
}
BENCHMARK(BM_DirectCatalogueCaptions)->Unit(benchmark::kMillisecond);

}  // namespace
