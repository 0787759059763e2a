// Reading stored values: VXMetabase::GetFileValues of 10,000 files of 40
// values each from the tables (BM_GetFileValuesCold, the cache emptied
// first) and from the value cache (BM_GetFileValuesCached), beside a bare
// SELECT stepping through the same rows with plain SQLite calls
// (BM_BareValuesSelect); and the store's load of the tool's full tag list
// (BM_LoadFullTagList, without the tool's drivers: the tool path points
// nowhere) beside a bare read of the same md_tag and name rows
// (BM_BareTagRows), all in the same run.
#include <benchmark/benchmark.h>

#include <map>
#include <vector>

#include "base/VXProperty.h"
#include "engine/core/RKEngine5.h"
#include "engine/metabase/VXMetabase.h"
#include "sq/BareSqliteAnchor.h"
#include "sq/RKSQLite.h"
#include "testsupport/TestFolder.h"
#include "testsupport/ToolOutput.h"
#include "win32/OleDateTime.h"
#include "win32/TextConv.h"

namespace {

constexpr UINT kValuesBenchFiles = 10000;
constexpr UINT kValuesBenchTags = 40;

// A store whose tables hold 40 tags and 40 values of every file.
struct ValuesBenchStore {
  // Comes before the engine so that it is destroyed after it, with the database already let go.
  testsupport::TestFolder folder;
  CRKEngine5 engine;
  std::vector<UINT> files;
  bool ready = false;

  // Fills the tables with SQL instead of going through SetFileValues. Any failure that returns
  // early leaves ready false, so a half-filled store is never measured.
  ValuesBenchStore() {
    if (engine.DB().Create(folder.Win(u"values.db").c_str(), 1, true, true, true) != 0) return;
    VXMetabase& store = engine.Metabase();
    // Has to precede Create, the call it acts on; the tags of this store are the 40 inserted
    // below.
    store.SetCreateLoadsToolListForTesting(false);
    if (!store.Create(&engine.DB(), u"en", u"en")) return;
    CRKSQLite& db = engine.DB();
    // One transaction around all inserts. Without it SQLite would commit each of the 400,000 value
    // rows by itself.
    if (db.Execute(u"BEGIN IMMEDIATE") != 0) return;
    // The tags below refer to this group by their group_oid of 1.
    db.Execute(u"INSERT INTO md_tag_group (oid, src, id) VALUES (1, 1, 'XMP::bench')");
    for (UINT tag = 1; tag <= kValuesBenchTags; ++tag) {
      CString sql;
      sql.Format(u"INSERT INTO md_tag (oid, class, group_oid, id, tag, idx, dtype, ntype, cnt, repeat, flags) "
                 u"VALUES (%u, 0, 1, 'T%u', 'Tag%u', 0, 2, 'string', 0, 1, 0)",
                 tag, tag, tag);
      db.Execute(sql.GetString());
    }
    CRKSQLite::CStatement insert(&db);
    // Prepared once and run for every row; only the ids and the two texts are bound, while lang
    // and flags are fixed in the statement.
    if (insert.Prepare(u"INSERT INTO md_tag_data (oid, tag_oid, tdata, rdata, lang, flags) VALUES (?1,?2,?3,?4,NULL,0)") !=
        0)
      return;
    for (UINT file = 1; file <= kValuesBenchFiles; ++file) {
      files.push_back(file);
      for (UINT tag = 1; tag <= kValuesBenchTags; ++tag) {
        CString text;
        text.Format(u"value %u of file %u", tag, file);
        insert.BindInt(1, file);
        insert.BindInt(2, tag);
        insert.BindString(3, text.GetString());
        insert.BindString(4, text.GetString());
        if (insert.Execute() != 0) return;
        // SQLite takes new bindings only on a statement that has been reset.
        insert.Reset();
      }
    }
    // Done before the commit, which SQLite refuses while a write statement is still in progress.
    insert.Finalize();
    ready = db.Execute(u"COMMIT") == 0;
  }
  // The two GetFileValues benchmarks and the bare select share this one store, so what one leaves
  // in the value cache is there for the next.
  static ValuesBenchStore* Ready(benchmark::State& state) {
    static ValuesBenchStore store;
    if (store.ready) return &store;
    state.SkipWithError("the values could not be stored");
    return nullptr;
  }
};

void BM_GetFileValuesCold(benchmark::State& state) {
  ValuesBenchStore* bench = ValuesBenchStore::Ready(state);
  if (!bench) return;
  VXMetabase& store = bench->engine.Metabase();
  size_t values = 0;
  for (auto _ : state) {
    state.PauseTiming();
    // The 0 stands for the whole cache, not for a file, as ids here start at 1. Nothing in this
    // loop drops the page caches of SQLite or the system, so "cold" refers to the store's own
    // cache.
    store.ValueCacheRemove(0u);
    state.ResumeTiming();
    // Lives inside the loop, so building and freeing the sets of all files is part of each round's
    // time.
    std::map<UINT, VXMetabase::CTagValues> sets;
    if (!store.GetFileValues(bench->files, sets, nullptr, nullptr)) state.SkipWithError("read failed");
    values = sets.size();
  }
  state.counters["files"] = static_cast<double>(values);
}

void BM_GetFileValuesCached(benchmark::State& state) {
  ValuesBenchStore* bench = ValuesBenchStore::Ready(state);
  if (!bench) return;
  VXMetabase& store = bench->engine.Metabase();
  std::map<UINT, VXMetabase::CTagValues> sets;
  // An untimed read that fills the cache. It makes the benchmark independent of whether the cold
  // one ran before it.
  store.GetFileValues(bench->files, sets, nullptr, nullptr);
  for (auto _ : state) {
    std::map<UINT, VXMetabase::CTagValues> again;
    if (!store.GetFileValues(bench->files, again, nullptr, nullptr)) state.SkipWithError("read failed");
    benchmark::DoNotOptimize(again);
  }
}

void BM_BareValuesSelect(benchmark::State& state) {
  ValuesBenchStore* bench = ValuesBenchStore::Ready(state);
  if (!bench) return;
  plat::sq::BareQuery query;
  if (!query.Open(bench->folder.Posix("values.db"))) {
    state.SkipWithError("no bare connection");
    return;
  }
  int64_t rows = 0;
  for (auto _ : state)
    rows = query.Rows("SELECT tdata,tag_oid,rdata,lang,flags FROM md_tag_data WHERE oid BETWEEN 1 AND ?1 "
                      "ORDER BY oid,tag_oid,rowid",
                      kValuesBenchFiles);
  state.counters["rows"] = static_cast<double>(rows);
}

// The tool's full list imported once into a database of its own.
struct LoadBenchStore {
  testsupport::TestFolder folder;
  CRKEngine5 engine;
  bool ready = false;

  LoadBenchStore() {
    // The list comes from running exiftool, whose output is converted from UTF-8. If it yields
    // nothing, the check below leaves ready false and both tag list benchmarks are skipped.
    const CString list(
        plat::FromUtf8(testsupport::ToolOutput({"exiftool", "-f", "-t", "-l", "-listx", "-use", "MWG"})).c_str());
    if (list.IsEmpty() || engine.DB().Create(folder.Win(u"load.db").c_str(), 1, true, true, true) != 0) return;
    // No tool for the drivers: the load of the tables is what is measured.
    engine.VXPGetProperty(CRKEngine5::eOptETPath)->SetString(folder.Win(u"no-tool").c_str());
    // The folder is passed with a closing backslash.
    engine.VXPGetProperty(CRKEngine5::eOptConfigFolder)->SetString((folder.Win() + u"\\").c_str());
    VXMetabase& store = engine.Metabase();
    store.SetCreateLoadsToolListForTesting(false);
    // The import runs only if the store was created, and ready needs both to succeed.
    ready = store.Create(&engine.DB(), u"en", u"en") &&
            store.ParseData(list, u"12.57", COleDateTime::GetCurrentTime(), COleDateTime());
  }
  static LoadBenchStore* Ready(benchmark::State& state) {
    static LoadBenchStore store;
    if (store.ready) return &store;
    state.SkipWithError("the tool's tag list could not be imported");
    return nullptr;
  }
};

void BM_LoadFullTagList(benchmark::State& state) {
  LoadBenchStore* bench = LoadBenchStore::Ready(state);
  if (!bench) return;
  VXMetabase& store = bench->engine.Metabase();
  // Opens the same store again each round, so every round loads the tables imported once by the
  // constructor. The group count below is that of the last load.
  for (auto _ : state) store.Open(&bench->engine.DB(), u"en", u"en", false);
  state.counters["groups"] = static_cast<double>(store.Groups().size());
}

void BM_BareTagRows(benchmark::State& state) {
  LoadBenchStore* bench = LoadBenchStore::Ready(state);
  if (!bench) return;
  plat::sq::BareQuery query;
  if (!query.Open(bench->folder.Posix("load.db"))) {
    state.SkipWithError("no bare connection");
    return;
  }
  int64_t rows = 0;
  for (auto _ : state)
    rows = query.Rows("SELECT n.value,t.oid,t.id,t.tag,t.idx,t.dtype,t.ntype,t.flags,d.value,n2.value FROM md_tag t "
                      "LEFT JOIN md_tag_name n ON n.tag_oid = t.oid AND IFNULL(n.lang,'en') = 'en' "
                      "LEFT JOIN md_tag_name n2 ON n2.tag_oid = t.oid AND n2.lang = 'en' "
                      "LEFT JOIN md_tag_desc d ON d.tag_oid = t.oid WHERE t.oid >= ?1 "
                      "ORDER BY t.group_oid,t.id,t.tag,t.idx,t.oid",
                      0);
  state.counters["rows"] = static_cast<double>(rows);
}

}  // namespace

// The iteration counts are fixed, so the library does not pick its own, and wall time is reported,
// which includes waiting for the disk.
BENCHMARK(BM_GetFileValuesCold)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(BM_GetFileValuesCached)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(BM_BareValuesSelect)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(BM_LoadFullTagList)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_BareTagRows)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
