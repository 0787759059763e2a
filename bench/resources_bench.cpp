// Loading a large resource file: 20,000 string ids in id_map, stock_id and
// the five numbered tables (command, menu, bitmap, icon and object-property),
// 200 constants, texts in three languages, through VXResManager::Load,
// against the anchor (BM_ResourceParsePlain) that parses the same file with
// platform/xml's DOM and selects every rid and every element with a resid
// once by XPath. BM_ResourceLoadRatio measures both in the same iterations
// and reports their ratio (load over anchor; the goal is at most 3).
#include <benchmark/benchmark.h>

#include <string>

#include "bench/BenchTools.h"
#include "resources/VXResManager.h"
#include "testsupport/ResourceFiles.h"
#include "testsupport/TestFolder.h"
#include "xml/XmlDom.h"

namespace {

constexpr int kResourceBenchIds = 20000;
constexpr int kResourceBenchConstants = 200;

struct ResourceBenchFile {
  testsupport::TestFolder folder;
  std::u16string path;
  ResourceBenchFile() {
    path = testsupport::LargeResourceFile(kResourceBenchIds, kResourceBenchConstants, 3, 2024)
               .WriteTo(folder, "orvida5res.xml");
  }
};

const ResourceBenchFile& ResourceBenchShared() {
  static ResourceBenchFile file;
  return file;
}

bool ResourceBenchLoad(const std::u16string& path) {
  VXResManager manager;
  CString error;
  return manager.Load(path.c_str(), error, false) && manager.CommandIDs().Items().size() > 0;
}

// The anchor: the DOM load and one XPath selection of every element with a
// resid (the rid elements and the tables' elements), each visited once.
bool ResourceBenchParse(const std::u16string& path) {
  IXMLDOMDocument2Ptr document;
  if (FAILED(IXMLDOMDocument::CreateInstance(&document)) || !document->load(_variant_t(CString(path.c_str()))))
    return false;
  IXMLDOMNodeListPtr list = document->selectNodes(_bstr_t(u"//*[@resid]"));
  const LONG count = list->Getlength();
  LONG visited = 0;
  for (LONG i = 0; i < count; ++i) visited += list->Getitem(i) ? 1 : 0;
  return visited == kResourceBenchIds;
}

void BM_ResourceLoad(benchmark::State& state) {
  const std::u16string& path = ResourceBenchShared().path;
  for (auto _ : state)
    if (!ResourceBenchLoad(path)) state.SkipWithError("the load failed");
  state.SetItemsProcessed(state.iterations() * kResourceBenchIds);
}

void BM_ResourceParsePlain(benchmark::State& state) {
  const std::u16string& path = ResourceBenchShared().path;
  for (auto _ : state)
    if (!ResourceBenchParse(path)) state.SkipWithError("the parse failed");
  state.SetItemsProcessed(state.iterations() * kResourceBenchIds);
}

void BM_ResourceLoadRatio(benchmark::State& state) {
  const std::u16string& path = ResourceBenchShared().path;
  double load = 0, anchor = 0;
  bool ok = true;
  for (auto _ : state) {
    load += bench_tools::WallSeconds([&] { ok = ResourceBenchLoad(path) && ok; });
    anchor += bench_tools::WallSeconds([&] { ok = ResourceBenchParse(path) && ok; });
  }
  if (!ok) state.SkipWithError("a load or parse failed");
  const double n = static_cast<double>(state.iterations());
  state.counters["load_ms"] = load * 1000 / n;
  state.counters["anchor_ms"] = anchor * 1000 / n;
  state.counters["ratio"] = anchor > 0 ? load / anchor : 0;
}

BENCHMARK(BM_ResourceParsePlain)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ResourceLoad)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ResourceLoadRatio)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace
