// Attribute values of 100,000 generated files (a title and a count each, the
// word searched for in every tenth title): VXSimpleDB::DataGet of the file
// set for all files (their ids in a temporary table) and the query
// manager's "contains" attribute search over the titles, each beside the
// bare SQLite statement over the same rows in the same run.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "base/BitVector.h"
#include "engine/core/RKEngine5.h"
#include "engine/attributes/VXSimpleDB.h"
#include "engine/query/RKQueryBase.h"
#include "engine/query/RKQueryManager.h"
#include "sq/BareSqliteAnchor.h"
#include "sq/RKSQLite.h"
#include "testsupport/TestFolder.h"
#include "win32/WinString.h"

namespace {

// Each file gets two values, so the table ends up with 200,000 rows.
constexpr UINT kAttributeBenchFiles = 100000;
// Indexed by file % 10, so the list must keep ten entries. The word searched for sits at index 0
// and lands in files 10, 20 and so on up to 100000, which makes 10,000 matching titles.
constexpr const char16_t* kAttributeBenchWords[] = {u"harbour", u"meadow", u"street", u"portrait", u"forest",
                                                    u"desert",  u"bridge", u"market", u"garden",   u"tower"};

// The folder is declared first so that it is destroyed last, after the manager and the engine that
// work on the database inside it.
struct AttributeBenchStore {
  testsupport::TestFolder folder;
  CRKEngine5 engine;
  CRKQueryManager manager;
  UINT set = 0, title = 0, count = 0;
  std::vector<UINT> ids;
  bool ready = false;

  // A constructor has no result to return, so every failed step leaves early with ready still
  // false, and Ready() turns that into a skipped benchmark.
  AttributeBenchStore() {
    if (engine.DB().Create(folder.Win(u"attributes.db").c_str(), 1, true, true, true) != 0) return;
    VXSimpleDB& db = engine.SimpleDB();
    if (!db.Create() || !db.Open() || !db.DomainCreate(u"Shots", 10, u"", 0)) return;
    set = db.GetDomainOid(u"Shots");
    VXSimpleDB::SAttribute a;
    a.domain_oid = set;
    a.name = u"title";
    if (!db.AttributeCreate(a)) return;
    title = a.oid;
    // The same record is reused: the set's id carries over, while name and type change. The
    // title's id had to be saved before this second create writes a new one into a.oid.
    a.name = u"count";
    a.dtype = VXSimpleDB::DataTypeInt;
    if (!db.AttributeCreate(a)) return;
    count = a.oid;
    CRKSQLite& sql = engine.DB();
    // One transaction spans all the inserts; otherwise SQLite would commit each row separately.
    // The commit also makes the rows visible to the bare queries, which use a connection of their
    // own.
    if (sql.Execute(u"BEGIN IMMEDIATE") != 0) return;
    CRKSQLite::CStatement insert(&sql);
    if (insert.Prepare(u"INSERT INTO vxsdb_data (obj_oid,attribute_oid,inst_oid,val) VALUES(?1,?2,1,?3)") != 0) return;
    for (UINT file = 1; file <= kAttributeBenchFiles; ++file) {
      CString text;
      // File 12 becomes "Picture 12 of the street", since 12 % 10 picks index 2.
      text.Format(u"Picture %lu of the %s", static_cast<ULONG>(file), kAttributeBenchWords[file % 10]);
      CString number;
      // The count is written as text like the title: file 1234 stores "234".
      number.Format(u"%lu", static_cast<ULONG>(file % 1000));
      for (const auto& [attribute, value] : {std::make_pair(title, text), std::make_pair(count, number)}) {
        insert.BindInt(1, file);
        insert.BindInt(2, attribute);
        insert.BindString(3, value);
        if (insert.Execute() != 0) return;
      }
      ids.push_back(file);
    }
    // SQLite refuses a commit while a write statement is still in progress, so the insert is
    // finalized first.
    insert.Finalize();
    if (sql.Execute(u"COMMIT") != 0) return;
    manager.Open(&engine);
    ready = true;
  }
  ~AttributeBenchStore() { manager.Close(); }

  // The store is built once, by the first benchmark that asks, before its timed loop starts. A
  // failed build is kept too, so later benchmarks skip instead of trying again.
  static AttributeBenchStore* Ready(benchmark::State& state) {
    static std::unique_ptr<AttributeBenchStore> store = std::make_unique<AttributeBenchStore>();
    if (store->ready) return store.get();
    state.SkipWithError("the values could not be stored");
    return nullptr;
  }
};

void BM_DataGetOneSet(benchmark::State& state) {
  AttributeBenchStore* bench = AttributeBenchStore::Ready(state);
  if (!bench) return;
  VXSimpleDB::ObjectMap values;
  for (auto _ : state)
    if (!bench->engine.SimpleDB().DataGet(bench->ids, values, bench->set, 0)) state.SkipWithError("the read failed");
  state.counters["objects"] = static_cast<double>(values.size());
}

void BM_BareDataGetOneSet(benchmark::State& state) {
  AttributeBenchStore* bench = AttributeBenchStore::Ready(state);
  if (!bench) return;
  plat::sq::BareQuery query;
  if (!query.Open(bench->folder.Posix("attributes.db"))) {
    state.SkipWithError("no bare connection");
    return;
  }
  // Selects by the set's id instead of a list of files, which covers the same rows because every
  // stored file belongs to this set.
  const std::string sql =
      "SELECT d.val, d.obj_oid, d.attribute_oid, a.dtype, d.inst_oid FROM vxsdb_data d INNER JOIN vxsdb_attribute a "
      "ON a.oid = d.attribute_oid WHERE a.domain_oid = ?1 ORDER BY d.obj_oid, d.inst_oid, a.sort_order, a.name";
  int64_t rows = 0;
  for (auto _ : state) rows = query.Rows(sql, bench->set);
  // A negative count signals failure; only the last pass's result is looked at.
  if (rows < 0) state.SkipWithError("the bare statement failed");
  state.counters["rows"] = static_cast<double>(rows);
}

void BM_SearchAttributesContains(benchmark::State& state) {
  AttributeBenchStore* bench = AttributeBenchStore::Ready(state);
  if (!bench) return;
  CBitVector found;
  for (auto _ : state)
    if (!bench->manager.SearchAttributes(u"harbour", u"", CRKQueryBase::eOpContains, found, 0, bench->title, nullptr))
      state.SkipWithError("the search failed");
  state.counters["found"] = static_cast<double>(found.Count());
}

void BM_BareAttributesContains(benchmark::State& state) {
  AttributeBenchStore* bench = AttributeBenchStore::Ready(state);
  if (!bench) return;
  plat::sq::BareQuery query;
  if (!query.Open(bench->folder.Posix("attributes.db"))) {
    state.SkipWithError("no bare connection");
    return;
  }
  // The leading wildcard rules out an index lookup on the text, so each title has to be examined.
  // DISTINCT makes the row count a count of files, comparable with the bits counted in the
  // manager's search.
  const std::string sql =
      "SELECT DISTINCT d.obj_oid, 0 FROM vxsdb_data d WHERE d.attribute_oid = ?1 AND (d.val LIKE '%harbour%' "
      "ESCAPE '~') ORDER BY d.obj_oid";
  int64_t rows = 0;
  for (auto _ : state) rows = query.Rows(sql, bench->title);
  if (rows < 0) state.SkipWithError("the bare statement failed");
  state.counters["found"] = static_cast<double>(rows);
}

}  // namespace

// Each benchmark is registered next to its bare counterpart, with five passes measured in wall
// time.
BENCHMARK(BM_DataGetOneSet)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(BM_BareDataGetOneSet)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(BM_SearchAttributesContains)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(BM_BareAttributesContains)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
