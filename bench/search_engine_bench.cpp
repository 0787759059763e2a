// The search object's Query of one word as a script calls it (through
// IDispatch::Invoke, the group, tag, language and limit omitted, the result's
// Count read) over 100,000 stored values of 100,000 catalogued files, the
// word in every tenth value. Anchor, in the same run: the query manager's
// SearchMetabase called directly with the arguments Query gives it (the
// operator contains, no groups, no tags, no scope, the empty language, no
// flags). Goal: the script's search within 1.5 times the anchor.
// A whole-process program: it prints the best of ten rounds of each and the
// ratio, and fails when the two find different numbers of values.
#include <stdio.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "bench/BenchObjectLibrary.h"
#include "bench/BenchRounds.h"
#include "base/TZLLogfile.h"
#include "base/VXFileSystem.h"
#include "engine/core/RKEngine5.h"
#include "engine/query/RKQueryBase.h"
#include "engine/query/RKQueryManager.h"
#include "sq/RKSQLite.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/atlclasses/RKSearchEngine.h"
#include "src/app/tests/AppEngineTestSupport.h"
#include "testsupport/TestFolder.h"

namespace {

constexpr int kSearchEngineBenchRounds = 10;
constexpr UINT kSearchEngineBenchFiles = 100000;
constexpr const char16_t* kSearchEngineBenchWord = u"harbour";

// One tag of its own group, and one value of it for every file: the word
// in every tenth, other words elsewhere.
bool SearchEngineBenchValues(CRKSQLite& db) {
  if (db.Execute(u"BEGIN IMMEDIATE") != 0) return false;
  if (db.Execute(u"INSERT INTO md_tag_group (oid, src, id) VALUES (9001, 1, 'XMP::bench');"
                 u"INSERT INTO md_tag (oid, group_oid, id, tag) VALUES (9001, 9001, 'Title', 'Title')") != 0)
    return false;
  CRKSQLite::CStatement insert(&db);
  if (insert.Prepare(u"INSERT INTO md_tag_data (oid, tag_oid, tdata, rdata, lang, flags) VALUES "
                     u"(?1, 9001, ?2, NULL, NULL, 0)") != 0)
    return false;
  static constexpr const char16_t* kOtherWords[] = {u"meadow", u"street", u"portrait", u"forest", u"desert",
                                                    u"bridge", u"market", u"garden",   u"tower"};
  for (UINT file = 1; file <= kSearchEngineBenchFiles; ++file) {
    CString value;
    value.Format(u"Picture %lu of the %s", static_cast<ULONG>(file),
                 file % 10 == 0 ? kSearchEngineBenchWord : kOtherWords[file % 9]);
    insert.BindInt(1, file);
    insert.BindString(2, value);
    if (insert.Execute() != 0) return false;
  }
  insert.Finalize();
  return db.Execute(u"COMMIT") == 0;
}

// The records the script's Query hands out; -1 when the call fails.
LONG SearchEngineBenchScripted(IRKSearchEngine* engine) {
  VARIANT pattern{CString(kSearchEngineBenchWord)};
  DISPPARAMS params{&pattern, nullptr, 1, 0};
  VARIANT result;
  if (engine->Invoke(100, IID_NULL, 0, DISPATCH_METHOD, &params, &result, nullptr, nullptr) != S_OK ||
      result.vt != VT_DISPATCH || result.pdispVal == nullptr)
    return -1;
  DISPPARAMS none{nullptr, nullptr, 0, 0};
  VARIANT count;
  if (result.pdispVal->Invoke(2, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, &count, nullptr, nullptr) != S_OK)
    return -1;
  return count.lVal;
}

LONG SearchEngineBenchPlain(CRKQueryManager& manager) {
  std::vector<CRKQueryManager::SMBResult> records;
  if (!manager.SearchMetabase(kSearchEngineBenchWord, CRKQueryBase::eOpContains, records, nullptr, nullptr, nullptr,
                              u"", 0))
    return -1;
  return static_cast<LONG>(records.size());
}

}  // namespace

int main() {
  testsupport::TestFolder folder;
  CTZLLogfile log;
  VXFileSystem files;
  COrvidaApp app;
  if (!bench_tools::RegisterObjectLibrary(folder)) return 1;
  std::unique_ptr<CRKEngine5> engine = apptest::OpenFixtureCatalogue(&log, &files, folder, u"search",
                                                                     kSearchEngineBenchFiles, kSearchEngineBenchFiles / 100);
  if (!engine || !SearchEngineBenchValues(engine->DB())) {
    std::fprintf(stderr, "the catalogue and its values cannot be made\n");
    return 1;
  }
  app.LendEngineForTesting(engine.get());
  _com_ptr_t<IRKSearchEngine> search;
  search.Attach(RKNewScriptObject<CRKSearchEngine>());

  double bestScripted = 1e300, bestPlain = 1e300;
  LONG scripted = 0, plain = 0;
  for (int round = 0; round < kSearchEngineBenchRounds; ++round) {
    bestScripted =
        std::min(bestScripted, bench_tools::TimeMs([&] { scripted = SearchEngineBenchScripted(search); }));
    bestPlain = std::min(bestPlain, bench_tools::TimeMs([&] { plain = SearchEngineBenchPlain(*engine->QueryManager()); }));
  }
  search = nullptr;
  app.LendEngineForTesting(nullptr);
  engine->Close(nullptr, 0);

  printf("Query of one word over %u stored values\n", kSearchEngineBenchFiles);
  printf("  search object's Query through Invoke, Count read: %.2f ms (%ld values)\n", bestScripted,
         static_cast<long>(scripted));
  printf("  anchor, SearchMetabase with the same arguments: %.2f ms (%ld values)\n", bestPlain,
         static_cast<long>(plain));
  printf("  ratio script / anchor: %.2f (goal at most 1.5)\n", bestScripted / bestPlain);
  const bool same = scripted == plain && plain == static_cast<LONG>(kSearchEngineBenchFiles / 10);
  if (!same) std::fprintf(stderr, "the two searches found different values\n");
  return same ? 0 : 1;
}
