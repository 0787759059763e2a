// The metadata text search: CRKQueryManager::SearchMetabase with "contains"
// over the values of 100,000 and 1,000,000 generated files (three values a
// file, the word searched for in every tenth file), without a scope, with a
// scope of 500 files (written into the statement), with a scope of the first
// half of the files (one run of ids) and with a scope of every second file
// (too many runs to name: applied to the rows the statement returns);
// beside the bare SQLite statement with the same LIKE over the same table,
// the scope given as the same id list, as a range of ids or as a test of
// the id's parity, in the same run.
#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/BitVector.h"
#include "engine/core/RKEngine5.h"
#include "engine/metabase/VXMetabase.h"
#include "engine/query/RKQueryBase.h"
#include "engine/query/RKQueryManager.h"
#include "sq/BareSqliteAnchor.h"
#include "sq/RKSQLite.h"
#include "testsupport/TestFolder.h"
#include "win32/WinString.h"

namespace {

constexpr const char16_t* kSearchBenchWords[] = {u"harbour", u"meadow", u"street", u"portrait", u"forest",
                                                 u"desert",  u"bridge", u"market", u"garden",   u"tower"};

// A database of files 1 to n with a title, a keyword and a comment each.
struct SearchBenchStore {
  testsupport::TestFolder folder;
  CRKEngine5 engine;
  CRKQueryManager manager;
  UINT files = 0;
  bool ready = false;

  explicit SearchBenchStore(UINT count) : files(count) {
    if (engine.DB().Create(folder.Win(u"search.db").c_str(), 1, true, true, true) != 0) return;
    VXMetabase& store = engine.Metabase();
    store.SetCreateLoadsToolListForTesting(false);
    if (!store.Create(&engine.DB(), u"en", u"en")) return;
    CRKSQLite& db = engine.DB();
    if (db.Execute(u"BEGIN IMMEDIATE") != 0) return;
    db.Execute(u"INSERT INTO md_tag_group (oid, src, id) VALUES (1, 1, 'XMP::bench');"
               u"INSERT INTO md_tag (oid, group_oid, id, tag) VALUES (1, 1, 'Title', 'Title'), "
               u"(2, 1, 'Keyword', 'Keyword'), (3, 1, 'Comment', 'Comment')");
    CRKSQLite::CStatement insert(&db);
    if (insert.Prepare(u"INSERT INTO md_tag_data (oid, tag_oid, tdata, rdata, lang, flags) VALUES "
                       u"(?1,?2,?3,NULL,NULL,0)") != 0)
      return;
    for (UINT file = 1; file <= files; ++file) {
      CString values[3];
      values[0].Format(u"Picture %lu of the %s", static_cast<ULONG>(file), kSearchBenchWords[file % 10]);
      values[1] = kSearchBenchWords[(file / 10) % 10];
      values[2].Format(u"taken on day %lu", static_cast<ULONG>(file % 365));
      for (UINT tag = 1; tag <= 3; ++tag) {
        insert.BindInt(1, file);
        insert.BindInt(2, tag);
        insert.BindString(3, values[tag - 1]);
        if (insert.Execute() != 0) return;
      }
    }
    insert.Finalize();
    if (db.Execute(u"COMMIT") != 0) return;
    manager.Open(&engine);
    ready = true;
  }
  ~SearchBenchStore() { manager.Close(); }

  static SearchBenchStore* Ready(benchmark::State& state, UINT count) {
    static std::map<UINT, std::unique_ptr<SearchBenchStore>> stores;
    std::unique_ptr<SearchBenchStore>& store = stores[count];
    if (!store) store = std::make_unique<SearchBenchStore>(count);
    if (store->ready) return store.get();
    state.SkipWithError("the values could not be stored");
    return nullptr;
  }
};

// Scope kinds: 0 none, 1 every 200th file up to 500 files, 2 the first half, 3 every second file.
std::vector<unsigned int> SearchBenchScopeIds(UINT files, int kind) {
  std::vector<unsigned int> ids;
  if (kind == 1) {
    for (UINT id = 1; id <= files && ids.size() < 500; id += 200) ids.push_back(id);
  } else if (kind == 2) {
    for (UINT id = 1; id <= files / 2; ++id) ids.push_back(id);
  } else if (kind == 3) {
    for (UINT id = 2; id <= files; id += 2) ids.push_back(id);
  }
  return ids;
}

void BM_SearchMetabaseContains(benchmark::State& state) {
  const UINT files = static_cast<UINT>(state.range(0));
  const int kind = static_cast<int>(state.range(1));
  SearchBenchStore* bench = SearchBenchStore::Ready(state, files);
  if (!bench) return;
  const CBitVector scope(SearchBenchScopeIds(files, kind));
  CBitVector found;
  for (auto _ : state) {
    if (!bench->manager.SearchMetabase(u"harbour", CRKQueryBase::eOpContains, found, nullptr, nullptr,
                                       kind == 0 ? nullptr : &scope, nullptr, 0))
      state.SkipWithError("the search failed");
  }
  state.counters["found"] = static_cast<double>(found.Count());
}

void BM_BareContains(benchmark::State& state) {
  const UINT files = static_cast<UINT>(state.range(0));
  const int kind = static_cast<int>(state.range(1));
  SearchBenchStore* bench = SearchBenchStore::Ready(state, files);
  if (!bench) return;
  plat::sq::BareQuery query;
  if (!query.Open(bench->folder.Posix("search.db"))) {
    state.SkipWithError("no bare connection");
    return;
  }
  std::string scope;
  if (kind == 1) {
    std::string list;
    for (unsigned int id : SearchBenchScopeIds(files, kind)) {
      if (!list.empty()) list += ',';
      list += std::to_string(id);
    }
    scope = "c.oid IN (" + list + ") AND ";
  } else if (kind == 2) {
    scope = "c.oid <= ?1 AND ";
  } else if (kind == 3) {
    scope = "c.oid % 2 = 0 AND ";
  }
  const std::string sql =
      "SELECT DISTINCT c.oid, 0 FROM md_tag_data c WHERE " + scope + "(c.tdata LIKE '%harbour%' ESCAPE '~')";
  int64_t rows = 0;
  for (auto _ : state) rows = query.Rows(sql, files / 2);
  if (rows < 0) state.SkipWithError("the bare statement failed");
  state.counters["found"] = static_cast<double>(rows);
}

}  // namespace

// Arguments: files, scope kind (0 none, 1 500 files, 2 the first half, 3 every second file).
BENCHMARK(BM_SearchMetabaseContains)
    ->ArgsProduct({{100000, 1000000}, {0, 1, 2, 3}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5)
    ->UseRealTime();
BENCHMARK(BM_BareContains)
    ->ArgsProduct({{100000, 1000000}, {0, 1, 2, 3}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5)
    ->UseRealTime();
