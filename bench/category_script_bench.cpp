// The Categories list of 10,000 categories as a script reads it: Item by
// position through IDispatch::Invoke, then each Category object's Name
// through Invoke (a fresh record from the engine at every call). Anchor, in
// the same run: a plain loop over the same ids through CRKEngine5::GetGroup
// reading the same name. Goal: the script's reading within 3 times the
// anchor. A whole-process program: it prints the best of twenty rounds of
// each and the ratio.
#include <stdio.h>

#include <algorithm>
#include <memory>
#include <numeric>
#include <vector>

#include "bench/BenchObjectLibrary.h"
#include "bench/BenchRounds.h"
#include "base/TZLLogfile.h"
#include "base/VXFileSystem.h"
#include "com/ClassRegistry.h"
#include "engine/catalog/RKGroup5.h"
#include "engine/core/RKEngine5.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/atlclasses/Categories.h"
#include "src/app/tests/AppEngineTestSupport.h"
#include "testsupport/TestFolder.h"

namespace {

constexpr int kCategoryBenchRounds = 20;
constexpr UINT kCategoryBenchCategories = 10000;
constexpr UINT kCategoryBenchFiles = 1000;
// The fixture's categories start after the three special ones.
constexpr UINT kCategoryBenchFirstId = 4;

// What both loops read: the names' lengths summed and the categories read.
struct CategoryBenchSums {
  size_t names = 0;
  size_t categories = 0;
};

CategoryBenchSums CategoryBenchPlain(CRKEngine5& engine, const std::vector<UINT>& ids) {
  CategoryBenchSums sums;
  for (UINT id : ids) {
    CRKGroup5 record;
    if (engine.GetGroup(id, &record) != 10001u) continue;
    sums.names += static_cast<size_t>(record.Name().GetLength());
    ++sums.categories;
  }
  return sums;
}

CategoryBenchSums CategoryBenchScripted(ICategories* list, LONG count) {
  CategoryBenchSums sums;
  DISPPARAMS none{nullptr, nullptr, 0, 0};
  for (LONG position = 1; position <= count; ++position) {
    VARIANT index(position);
    DISPPARAMS byPosition{&index, nullptr, 1, 0};
    VARIANT item, name;
    if (list->Invoke(0, IID_NULL, 0, DISPATCH_METHOD | DISPATCH_PROPERTYGET, &byPosition, &item, nullptr, nullptr) !=
            S_OK ||
        item.vt != VT_DISPATCH ||
        item.pdispVal->Invoke(2, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, &name, nullptr, nullptr) != S_OK)
      continue;
    sums.names += static_cast<size_t>(name.Text().GetLength());
    ++sums.categories;
  }
  return sums;
}

}  // namespace

int main() {
  testsupport::TestFolder folder;
  CTZLLogfile log;
  VXFileSystem files;
  COrvidaApp app;
  if (!bench_tools::RegisterObjectLibrary(folder)) return 1;
  std::unique_ptr<CRKEngine5> engine = apptest::OpenFixtureCatalogue(&log, &files, folder, u"categories", kCategoryBenchFiles,
                                                                      1, {}, kCategoryBenchCategories);
  if (!engine) {
    std::fprintf(stderr, "the catalogue does not open\n");
    return 1;
  }
  app.LendEngineForTesting(engine.get());
  std::vector<UINT> ids(kCategoryBenchCategories);
  std::iota(ids.begin(), ids.end(), kCategoryBenchFirstId);
  _com_ptr_t<ICategories> list;
  list.Attach(RKNewScriptObject<CCategories>(ids));

  double bestScripted = 1e300, bestPlain = 1e300;
  CategoryBenchSums scripted, plain;
  for (int round = 0; round < kCategoryBenchRounds; ++round) {
    bestScripted = std::min(bestScripted, bench_tools::TimeMs([&] {
      scripted = CategoryBenchScripted(list, static_cast<LONG>(ids.size()));
    }));
    bestPlain = std::min(bestPlain, bench_tools::TimeMs([&] { plain = CategoryBenchPlain(*engine, ids); }));
  }
  list = nullptr;
  app.LendEngineForTesting(nullptr);
  engine->Close(nullptr, 0);

  printf("Categories list of %u categories\n", kCategoryBenchCategories);
  printf("  Item by position and Name through Invoke: %.2f ms (%zu categories, %zu name units)\n", bestScripted,
         scripted.categories, scripted.names);
  printf("  anchor, plain GetGroup loop: %.2f ms (%zu categories, %zu name units)\n", bestPlain, plain.categories,
         plain.names);
  printf("  ratio script / anchor: %.2f (goal at most 3)\n", bestScripted / bestPlain);
  const bool same = scripted.names == plain.names && scripted.categories == kCategoryBenchCategories &&
                    plain.categories == kCategoryBenchCategories;
  if (!same) std::fprintf(stderr, "the two loops read different names\n");
  return same ? 0 : 1;
}
