// The engine's sort of a file window's load by name, as the window asks it
// (the default order: highest score first, ties by file name in logical
// order; every file scored alike), beside the anchor: std::sort of the same
// names, already in memory as plain strings, by their code units, in the
// same run. Four loads:
//   flat       100,000 files of a catalogue of 100,000 in one list;
//   grouped    the same files as 1,000 lists of 100 (one per folder);
//   small      1,000 files of a catalogue of 1,000,000 (ORVIDA_LOAD_SORT_BIG
//              sets another size);
// each first in a fresh engine (no names keyed yet), then again (the best
// of five). The first small load follows a flat sort of the whole large
// catalogue, so that the order kept for it has the size that a small load
// must not pay for. A whole-process program: it prints each figure with
// its anchor and their ratio.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "bench/FileWndBenchCatalogue.h"
#include "engine/catalog/RKCatalog.h"
#include "engine/core/RKEngine5.h"
#include "engine/query/RKSortDefinition.h"
#include "engine/query/RKSorter.h"
#include "testsupport/TestFolder.h"
#include "win32/TextConv.h"

namespace {

using LoadSortClock = std::chrono::steady_clock;
using LoadSortEntries = std::vector<CRKSorter::SResultEntry>;
constexpr int kLoadSortRounds = 5;

// Scattered against the ids, as the file window's load bench names them.
std::u16string LoadSortName(UINT id, UINT files) {
  return u"IMG_" + plat::FromUtf8(std::to_string((static_cast<unsigned long long>(id) * 7919u) % (files + 3))) +
         u".jpg";
}

double LoadSortMillis(LoadSortClock::time_point start) {
  return std::chrono::duration<double, std::milli>(LoadSortClock::now() - start).count();
}

struct LoadSortCatalogue {
  testsupport::TestFolder folder;
  std::unique_ptr<FileWndBenchCatalogue> catalogue;
  UINT files = 0;

  explicit LoadSortCatalogue(UINT count) : files(count) {
    catalogue = std::make_unique<FileWndBenchCatalogue>(
        folder, u"sort.rkd5", count, std::max(1u, count / 100),
        [count](CRKCatFile5& file) { file.Properties().Name = LoadSortName(file.Oid(), count).c_str(); });
  }
  CRKEngine5& Engine() { return catalogue->Engine(); }
};

CRKSortDefinition LoadSortDefinition() {
  CRKSortDefinition definition;
  CRKSortDefinition::CreateDefault(definition, u"Default", u"", true);
  return definition;
}

LoadSortEntries LoadSortList(UINT first, UINT count) {
  LoadSortEntries entries;
  entries.reserve(count);
  for (UINT id = first; id < first + count; ++id) entries.emplace_back(100.0, id);
  return entries;
}

// The engine's sort of the lists, in milliseconds; false where one failed.
bool LoadSortRun(CRKEngine5& engine, const std::vector<LoadSortEntries>& lists, double& millis) {
  std::vector<LoadSortEntries> copies = lists;
  const CRKSortDefinition definition = LoadSortDefinition();
  size_t total = 0;
  for (const LoadSortEntries& list : lists) total += list.size();
  const auto start = LoadSortClock::now();
  // As the window's load does: the catalogue's columns made once for a load
  // of a good share of it, held while its groups sort.
  CRKCatalog& catalog = engine.Catalog();
  const auto columns = total * 8 >= catalog.NumberOfFiles() ? catalog.FileColumns() : catalog.KeptFileColumns();
  for (LoadSortEntries& list : copies)
    if (CRKSorter(&engine).SortResultSet(list, definition, 0, 0, false) != 10001u) return false;
  millis = LoadSortMillis(start);
  return true;
}

// The anchor: the lists' names sorted as plain strings.
double LoadSortAnchor(const std::vector<LoadSortEntries>& lists, UINT files) {
  std::vector<std::vector<std::u16string>> names;
  for (const LoadSortEntries& list : lists) {
    names.emplace_back();
    for (const auto& entry : list) names.back().push_back(LoadSortName(entry.FileId, files));
  }
  const auto start = LoadSortClock::now();
  for (auto& list : names) std::sort(list.begin(), list.end());
  return LoadSortMillis(start);
}

void LoadSortPrint(const char* what, double figure, double anchor) {
  std::printf("  %-34s %9.3f ms   anchor %9.3f ms   ratio %6.3f\n", what, figure, anchor, figure / anchor);
}

// First and repeated sorts of the lists over a fresh catalogue; warm, when
// set, is sorted first (the first figure is then the first of lists).
bool LoadSortMeasure(UINT files, const char* name, const std::vector<LoadSortEntries>& lists,
                     const std::vector<LoadSortEntries>* warm = nullptr) {
  LoadSortCatalogue catalogue(files);
  if (!catalogue.catalogue->Opened()) return false;
  CRKEngine5& engine = catalogue.Engine();
  double ignored = 0, first = 0;
  if (warm && !LoadSortRun(engine, *warm, ignored)) return false;
  if (!LoadSortRun(engine, lists, first)) return false;
  double best = 1e300, anchor = 1e300;
  for (int round = 0; round < kLoadSortRounds; ++round) {
    double took = 0;
    if (!LoadSortRun(engine, lists, took)) return false;
    best = std::min(best, took);
    anchor = std::min(anchor, LoadSortAnchor(lists, files));
  }
  std::printf("%s\n", name);
  LoadSortPrint("first sort", first, anchor);
  LoadSortPrint("repeated sort (best of five)", best, anchor);
  return true;
}

UINT LoadSortBigFiles() {
  const char* text = std::getenv("ORVIDA_LOAD_SORT_BIG");
  const long count = text ? std::atol(text) : 0;
  return count > 1000 ? static_cast<UINT>(count) : 1000000u;
}

}  // namespace

int main() {
  constexpr UINT kFiles = 100000;
  const std::vector<LoadSortEntries> flat = {LoadSortList(1, kFiles)};
  std::vector<LoadSortEntries> grouped;
  for (UINT first = 1; first <= kFiles; first += 100) grouped.push_back(LoadSortList(first, 100));
  if (!LoadSortMeasure(kFiles, "flat: 100,000 files in one list", flat)) return 2;
  if (!LoadSortMeasure(kFiles, "grouped: 100,000 files in 1,000 lists of 100", grouped)) return 3;
  const UINT big = LoadSortBigFiles();
  const std::vector<LoadSortEntries> whole = {LoadSortList(1, big)};
  const std::vector<LoadSortEntries> small = {LoadSortList(big / 2, 1000)};
  std::printf("(catalogue of %u files)\n", big);
  if (!LoadSortMeasure(big, "small: 1,000 files of the large catalogue, after a sort of all", small, &whole)) return 4;
  return 0;
}
