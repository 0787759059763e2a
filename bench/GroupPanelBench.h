#pragma once
// What the category panel's benches share: a catalogue of `catalogued`
// files (ten folders, no categories) opened with the program's resources
// and tree models, the chosen files (every second one), the anchor's
// sorted file sets of the chosen files' categories, read beforehand, and
// the anchor itself: each set intersected with the chosen files and
// counted.
#include <algorithm>
#include <chrono>
#include <iterator>
#include <vector>

#include "BenchGui.h"
#include "FolderTreeBenchCatalogue.h"
#include "engine/core/RKEngine5.h"
#include "engine/updatequeue/RKEngineUpdateQueue.h"
#include "sq/RKSQLite.h"
#include "testsupport/CatalogFixture.h"

namespace bench_tools {

// 0, or the exit code of the catalogue's step that failed; the update
// queue's workers stay idle.
inline int GroupPanelBenchOpen(FolderTreeBenchCatalogue& catalogue, UINT catalogued, std::vector<UINT>& chosen) {
  const int failed =
      catalogue.Open(0, [catalogued](CRKSQLite& db) { return testsupport::WriteCatalogFixture(db, catalogued, 10, 0); });
  if (failed != 0) return failed;
  catalogue.App().GetEngine()->UpdateQueue().Enable(false);
  chosen.clear();
  for (UINT id = 2; id <= catalogued; id += 2) chosen.push_back(id);
  return 0;
}

// The computed sets of the categories the chosen files carry, each sorted.
inline std::vector<std::vector<UINT>> GroupPanelBenchSets(CRKEngine5& engine, const std::vector<UINT>& chosen,
                                                          bool dataDriven) {
  std::vector<std::vector<UINT>> sets;
  std::vector<UINT> categories;
  engine.GetFileGroups(chosen, categories, false, dataDriven);
  for (UINT id : categories) {
    std::vector<UINT> set;
    engine.GetGroupFiles(id, set);
    std::sort(set.begin(), set.end());
    sets.push_back(std::move(set));
  }
  return sets;
}

// The anchor: each set intersected with the chosen files, counted; full
// gets how many sets hold every chosen file. Milliseconds.
inline double GroupPanelBenchBare(const std::vector<std::vector<UINT>>& sets, const std::vector<UINT>& chosen,
                                  size_t& full) {
  const auto start = std::chrono::steady_clock::now();
  full = 0;
  std::vector<UINT> common;
  for (const std::vector<UINT>& set : sets) {
    common.clear();
    std::set_intersection(set.begin(), set.end(), chosen.begin(), chosen.end(), std::back_inserter(common));
    if (common.size() == chosen.size()) ++full;
  }
  return BenchGuiMillisSince(start);
}

}  // namespace bench_tools
