// A bookmark collection of 10,000 files as a script walks it: the
// Collections list enumerated, then Contains of every file through
// IDispatch::Invoke on the bookmark Collection object. Anchor, in the same
// run: the collection manager's own membership test over the same ids.
// Goal: the script's walk within 3 times the anchor. A whole-process
// program: it prints the best of twenty rounds of each and the ratio.
#include <stdio.h>

#include <algorithm>
#include <memory>
#include <numeric>
#include <vector>

#include "base/TZLLogfile.h"
#include "base/VXFileSystem.h"
#include "bench/BenchObjectLibrary.h"
#include "bench/BenchRounds.h"
#include "engine/catalog/RKCollectionManager.h"
#include "engine/core/RKEngine5.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/atlclasses/CollectionScript.h"
#include "src/app/atlclasses/CollectionsScript.h"
#include "src/app/atlclasses/FileScript.h"
#include "src/app/tests/AppEngineTestSupport.h"
#include "testsupport/TestFolder.h"

namespace {

constexpr int kCollectionBenchRounds = 20;
constexpr UINT kCollectionBenchFiles = 10000;
constexpr int kCollectionBenchBookmarks = 2;

// What both loops found: members and the collections walked.
struct CollectionBenchSums {
  size_t members = 0;
  size_t collections = 0;
};

CollectionBenchSums CollectionBenchPlain(CRKCollectionManager& manager, const std::vector<UINT>& ids) {
  CollectionBenchSums sums;
  std::vector<int> all;
  manager.GetCollections(all);
  sums.collections = all.size();
  for (UINT id : ids)
    if (manager.CollectionContainsFile(kCollectionBenchBookmarks, id)) ++sums.members;
  return sums;
}

CollectionBenchSums CollectionBenchScripted(ICollection* bookmarks, const std::vector<_com_ptr_t<IFile>>& files) {
  CollectionBenchSums sums;
  _com_ptr_t<ICollections> list;
  list.Attach(RKNewScriptObject<CCollectionsScript>());
  _com_ptr_t<IUnknown> unknown;
  _com_ptr_t<IEnumVARIANT> items;
  if (list->__NewEnum(&unknown) != S_OK ||
      unknown->QueryInterface(IID_IEnumVARIANT, reinterpret_cast<void**>(&items)) != S_OK)
    return sums;
  VARIANT item;
  ULONG fetched = 0;
  while (items->Next(1, &item, &fetched) == S_OK && fetched == 1) ++sums.collections;
  for (const _com_ptr_t<IFile>& file : files) {
    VARIANT argument(static_cast<IDispatch*>(file.GetInterfacePtr()));
    DISPPARAMS one{&argument, nullptr, 1, 0};
    VARIANT result;
    if (bookmarks->Invoke(6, IID_NULL, 0, DISPATCH_METHOD, &one, &result, nullptr, nullptr) == S_OK &&
        result.vt == VT_BOOL && result.boolVal == VARIANT_TRUE)
      ++sums.members;
  }
  return sums;
}

// A catalogue of the fixture's rows, opened, every file bookmarked.
std::unique_ptr<CRKEngine5> CollectionBenchCatalogue(CTZLLogfile* log, VXFileSystem* files,
                                                     const testsupport::TestFolder& folder, std::vector<UINT>& ids) {
  auto engine = apptest::OpenFixtureCatalogue(log, files, folder, u"collections", kCollectionBenchFiles);
  if (!engine) return nullptr;
  CBitVector all;
  if (engine->GetFiles(all) != 10001u) return nullptr;
  all.Convert(ids);
  if (ids.size() != kCollectionBenchFiles ||
      !engine->CollectionManager().CollectionAddFiles(kCollectionBenchBookmarks, ids, true))
    return nullptr;
  return engine;
}

}  // namespace

int main() {
  testsupport::TestFolder folder;
  CTZLLogfile log;
  VXFileSystem files;
  COrvidaApp app;
  if (!bench_tools::RegisterObjectLibrary(folder)) return 1;
  std::vector<UINT> ids;
  std::unique_ptr<CRKEngine5> engine = CollectionBenchCatalogue(&log, &files, folder, ids);
  if (!engine) {
    std::fprintf(stderr, "the catalogue does not open\n");
    return 1;
  }
  app.LendEngineForTesting(engine.get());
  // The script holds its File objects already (from a Files collection).
  std::vector<_com_ptr_t<IFile>> fileObjects;
  for (UINT id : ids) {
    _com_ptr_t<IFile> file;
    file.Attach(RKNewScriptObject<CFileScript>(id));
    fileObjects.push_back(file);
  }
  _com_ptr_t<ICollection> bookmarks;
  bookmarks.Attach(RKNewScriptObject<CCollectionScript>(kCollectionBenchBookmarks));

  double bestScripted = 1e300, bestPlain = 1e300;
  CollectionBenchSums scripted, plain;
  for (int round = 0; round < kCollectionBenchRounds; ++round) {
    bestScripted =
        std::min(bestScripted, bench_tools::TimeMs([&] { scripted = CollectionBenchScripted(bookmarks, fileObjects); }));
    bestPlain = std::min(bestPlain, bench_tools::TimeMs([&] {
      plain = CollectionBenchPlain(engine->CollectionManager(), ids);
    }));
  }
  bookmarks = nullptr;
  fileObjects.clear();
  app.LendEngineForTesting(nullptr);
  engine->Close(nullptr, 0);

  printf("Bookmark collection of %u files\n", kCollectionBenchFiles);
  printf("  Collections enumerated and Contains of each file through Invoke: %.2f ms (%zu collections, %zu members)\n",
         bestScripted, scripted.collections, scripted.members);
  printf("  anchor, the manager's list and membership test: %.2f ms (%zu collections, %zu members)\n", bestPlain,
         plain.collections, plain.members);
  printf("  ratio script / anchor: %.2f (goal at most 3)\n", bestScripted / bestPlain);
  const bool same = scripted.members == kCollectionBenchFiles && plain.members == kCollectionBenchFiles &&
                    scripted.collections == plain.collections;
  if (!same) std::fprintf(stderr, "the two walks found different members\n");
  return same ? 0 : 1;
}
