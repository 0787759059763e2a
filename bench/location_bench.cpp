// GPS positions and propagation to versions, each against a bare SELECT of
// the same rows in the same run: VXMetabase::GetGPSCoordinates of 100,000
// files with latitude, longitude and altitude (BM_GetGPSCoordinates,
// through the temporary table of ids) beside plain SQLite calls stepping
// through those rows (BM_BareGPSSelect); and CRKRelationManager::Propagate
// of 1,000 masters with two versions each, giving categories, bookmark and
// flag (BM_Propagate, the versions' categories reset between iterations;
// BM_PropagateDryRun collecting the versions only) beside a bare read of
// the masters' version links (BM_BareVersionLinks).
#include <benchmark/benchmark.h>

#include <map>
#include <vector>

#include "base/BitVector.h"
#include "engine/core/RKEngine5.h"
#include "engine/catalog/RKCatalog.h"
#include "engine/catalog/RKCollectionManager.h"
#include "engine/catalog/RKGroup5.h"
#include "engine/catalog/RKRelationManager.h"
#include "engine/metabase/VXMetabase.h"
#include "sq/BareSqliteAnchor.h"
#include "sq/RKSQLite.h"
#include "testsupport/CatalogFixture.h"
#include "testsupport/TestFolder.h"

namespace {

constexpr UINT kLocationBenchFiles = 100000;
constexpr UINT kLocationBenchMasters = 1000;
constexpr UINT kLocationBenchGroups = 10;
// These oids are also written out as 1, 2 and 3 in the md_tag rows and in the bare SELECT, and the
// constructor uses them less one as an index. A change here has to be made in all those places.
constexpr UINT kLocationBenchLatitude = 1, kLocationBenchLongitude = 2, kLocationBenchAltitude = 3;

// A store whose tables hold a position with altitude for every file.
struct GPSBenchStore {
  // Members are destroyed in reverse order, so the engine goes before the folder that holds its
  // database file.
  testsupport::TestFolder folder;
  CRKEngine5 engine;
  std::vector<UINT> files;
  bool ready = false;

  // Any early return leaves ready false, which Ready() turns into a skipped benchmark.
  GPSBenchStore() {
    if (engine.DB().Create(folder.Win(u"gps.db").c_str(), 1, true, true, true) != 0) return;
    VXMetabase& store = engine.Metabase();
    store.SetCreateLoadsToolListForTesting(false);
    if (!store.Create(&engine.DB(), u"en", u"en")) return;
    // The slot numbers are not consecutive: 68 and 69, then 71 for altitude. The oids bound to
    // them have to match the md_tag rows inserted below.
    store.SetTagOidForTesting(static_cast<VXMetabase::ETagCacheID>(68), kLocationBenchLatitude);
    store.SetTagOidForTesting(static_cast<VXMetabase::ETagCacheID>(69), kLocationBenchLongitude);
    store.SetTagOidForTesting(static_cast<VXMetabase::ETagCacheID>(71), kLocationBenchAltitude);
    CRKSQLite& db = engine.DB();
    // One transaction spans all 300,000 inserts; outside one, SQLite would commit each insert by
    // itself.
    if (db.Execute(u"BEGIN IMMEDIATE") != 0) return;
    // The rows refer to their tags.
    db.Execute(u"INSERT INTO md_tag_group (oid, src, id) VALUES (1, 1, 'XMP::exif')");
    db.Execute(u"INSERT INTO md_tag (oid, class, group_oid, id, tag, idx, dtype, ntype, cnt, repeat, flags) VALUES "
               u"(1, 0, 1, 'GPSLatitude', 'GPSLatitude', 0, 2, 'string', 0, 1, 0), "
               u"(2, 0, 1, 'GPSLongitude', 'GPSLongitude', 0, 2, 'string', 0, 1, 0), "
               u"(3, 0, 1, 'GPSAltitude', 'GPSAltitude', 0, 2, 'string', 0, 1, 0)");
    CRKSQLite::CStatement insert(&db);
    // The number goes into rdata as text, the column that the bare SELECT reads; tdata stays
    // empty.
    if (insert.Prepare(u"INSERT INTO md_tag_data (oid, tag_oid, tdata, rdata, lang, flags) VALUES (?1,?2,'',?3,NULL,0)") !=
        0)
      return;
    for (UINT file = 1; file <= kLocationBenchFiles; ++file) {
      files.push_back(file);
      // File 1 gets 40.00001, 7.99999 and 101; file 100,000 gets 41, 7 and 100. The six decimals
      // of %f keep neighbouring files, 0.00001 apart, distinct.
      const double numbers[] = {40.0 + file * 1e-5, 8.0 - file * 1e-5, 100.0 + file % 50};
      for (UINT tag = kLocationBenchLatitude; tag <= kLocationBenchAltitude; ++tag) {
        CString raw;
        raw.Format(u"%f", numbers[tag - 1]);
        insert.BindInt(1, file);
        insert.BindInt(2, tag);
        insert.BindString(3, raw.GetString());
        if (insert.Execute() != 0) return;
        // SQLite takes new bindings on a statement that has been stepped only after a reset.
        insert.Reset();
      }
    }
    insert.Finalize();
    // Only a successful commit makes the store ready, because BM_BareGPSSelect reads the file
    // through a second connection, which cannot see uncommitted rows.
    ready = db.Execute(u"COMMIT") == 0;
  }
  // The static store is built on the first call, before the caller's timed loop, and then shared
  // by both GPS benchmarks. A failed build is not tried again: later calls get the same error and
  // null.
  static GPSBenchStore* Ready(benchmark::State& state) {
    static GPSBenchStore store;
    if (store.ready) return &store;
    state.SkipWithError("the positions could not be stored");
    return nullptr;
  }
};

void BM_GetGPSCoordinates(benchmark::State& state) {
  GPSBenchStore* bench = GPSBenchStore::Ready(state);
  if (!bench) return;
  size_t found = 0;
  for (auto _ : state) {
    // A new map for each iteration keeps results from carrying over; its making and destruction
    // are part of the measured time.
    std::map<UINT, VXMetabase::CTagValues::SGPSCoords> coords;
    if (!bench->engine.Metabase().GetGPSCoordinates(bench->files, coords)) state.SkipWithError("read failed");
    found = coords.size();
  }
  state.counters["files"] = static_cast<double>(found);
}

void BM_BareGPSSelect(benchmark::State& state) {
  GPSBenchStore* bench = GPSBenchStore::Ready(state);
  if (!bench) return;
  plat::sq::BareQuery query;
  if (!query.Open(bench->folder.Posix("gps.db"))) {
    state.SkipWithError("no bare connection");
    return;
  }
  int64_t rows = 0;
  // The bound equals the number of files, so all stored positions qualify: three rows a file,
  // 300,000 in all, where BM_GetGPSCoordinates counts files.
  for (auto _ : state)
    rows = query.Rows("SELECT oid,tag_oid,rdata FROM md_tag_data WHERE tag_oid IN (1,2,3) AND oid <= ?1 "
                      "ORDER BY oid,tag_oid",
                      kLocationBenchFiles);
  state.counters["rows"] = static_cast<double>(rows);
}

// Masters 1..1000, each with the versions 1000 + 2m - 1 and 1000 + 2m under
// one definition that gives categories, bookmark and flag; every master is
// bookmarked and flagged and lies in one of ten categories.
struct PropagateBenchDatabase {
  testsupport::TestFolder folder;
  CRKEngine5 engine;
  std::vector<UINT> masters;
  std::vector<CRKGroup5> groups;  // as they were before any propagation
  bool ready = false;

  PropagateBenchDatabase() {
    CRKSQLite& db = engine.DB();
    if (db.Create(folder.Win(u"propagate.db").c_str(), 1, true, true, true) != 0) return;
    if (engine.AttachBlobStoresForTesting(true) != 0) return;
    // The 3,000 files are the 1,000 masters followed by their 2,000 versions.
    if (!testsupport::WriteCatalogFixture(db, 3 * kLocationBenchMasters, 1)) return;
    {
      // The inner block ends the life of the table writer before the catalogue is opened.
      testsupport::CatalogTables tables(db);
      for (UINT g = 0; g < kLocationBenchGroups; ++g) {
        CRKGroup5 group = testsupport::CatalogFixtureGroup(4 + g, u"Place", 0, 0);
        group.Name().AppendFormat(u"%u", g);
        // Group g takes every tenth master: for g = 0 these are 1, 11, up to 991, a hundred in
        // all. No version is put in a group, so propagation has categories to give.
        for (UINT m = 1 + g; m <= kLocationBenchMasters; m += kLocationBenchGroups) group.Files().Set(m, 1024);
        if (tables.Put(group) != 0) return;
        groups.push_back(group);
      }
      // The group ids run from 4 to 13, and 3 + 10 = 13 is the last of them.
      if (tables.PutHeader(1, 3 * kLocationBenchMasters, 3 + kLocationBenchGroups) != 0) return;
    }
    engine.Catalog().Open();
    CRKCollectionManager& collections = engine.CollectionManager();
    CRKRelationManager& relations = engine.RelationManager();
    // The managers and the database report differently: 10001 is the success of Create() here, 0
    // that of Execute(). Definitions already stored are deleted, so the one added below stands
    // alone.
    if (collections.Create() != 10001 || !relations.Create() || db.Execute(u"DELETE FROM rel_def") != 0) return;
    SRelationDef def;
    def.Name = u"Versions";
    def.Type = eRelationVersion;
    def.Attributes = CRKRelationManager::ePropagateCategories | CRKRelationManager::ePropagateBookmark |
                     CRKRelationManager::ePropagateFlag;
    def.Categories = {{CRKGroup5::kRootId, CRKRelationManager::eCategoryInclude}};
    if (!relations.AddDef(def) || db.Execute(u"BEGIN IMMEDIATE") != 0) return;
    CRKSQLite::CStatement link(&db);
    if (link.Prepare(u"INSERT INTO rel_rel (moid,loid,def,rtype,man) VALUES (?1,?2,?3,20,0)") != 0) return;
    for (UINT m = 1; m <= kLocationBenchMasters; ++m) {
      masters.push_back(m);
      // Master 1 gets versions 1001 and 1002, master 1000 gets 2999 and 3000, so no version has
      // two masters and the last id is the last file of the fixture.
      for (UINT v : {kLocationBenchMasters + 2 * m - 1, kLocationBenchMasters + 2 * m}) {
        link.BindInt(1, m);
        link.BindInt(2, v);
        link.BindInt(3, def.Oid);
        if (link.Execute() != 0) return;
        link.Reset();
      }
    }
    link.Finalize();
    if (db.Execute(u"COMMIT") != 0) return;
    // The relations are opened only after the definition and links are committed. Bookmarks and
    // flags follow, on the masters alone.
    relations.Open();
    ready = collections.SetBookmark(masters, true, false) &&
            collections.SetFlag(masters, CRKCollectionManager::eTypeFlagOn, false);
  }
  // The categories back to the masters alone.
  void ResetGroups() {
    // Without this, later iterations would find the versions already in their categories.
    // Bookmarks and flags that the versions received are not taken back.
    for (const CRKGroup5& group : groups) engine.Catalog().UpdateGroup(group);
  }
  // One database serves the three propagation benchmarks, so what BM_Propagate changes in its last
  // iteration stays for those that run after it.
  static PropagateBenchDatabase* Ready(benchmark::State& state) {
    static PropagateBenchDatabase database;
    if (database.ready) return &database;
    state.SkipWithError("the masters and versions could not be made");
    return nullptr;
  }
};

void BM_Propagate(benchmark::State& state) {
  PropagateBenchDatabase* bench = PropagateBenchDatabase::Ready(state);
  if (!bench) return;
  for (auto _ : state) {
    // The reset writes groups too, so it is kept out of the measured time.
    state.PauseTiming();
    bench->ResetGroups();
    state.ResumeTiming();
    if (!bench->engine.RelationManager().Propagate(bench->masters, false, nullptr, nullptr, false))
      state.SkipWithError("propagation failed");
  }
  state.counters["masters"] = static_cast<double>(bench->masters.size());
}

void BM_PropagateDryRun(benchmark::State& state) {
  PropagateBenchDatabase* bench = PropagateBenchDatabase::Ready(state);
  if (!bench) return;
  // Passing this vector, where BM_Propagate passes null, is the only difference between the two
  // calls. A version is one bit, so collecting it again in a later iteration does not raise the
  // count.
  CBitVector targets;
  for (auto _ : state)
    if (!bench->engine.RelationManager().Propagate(bench->masters, false, &targets, nullptr, false))
      state.SkipWithError("dry run failed");
  state.counters["versions"] = static_cast<double>(targets.Count());
}

void BM_BareVersionLinks(benchmark::State& state) {
  PropagateBenchDatabase* bench = PropagateBenchDatabase::Ready(state);
  if (!bench) return;
  plat::sq::BareQuery query;
  if (!query.Open(bench->folder.Posix("propagate.db"))) {
    state.SkipWithError("no bare connection");
    return;
  }
  int64_t rows = 0;
  for (auto _ : state)
    rows = query.Rows("SELECT rr.moid,rr.loid,rr.def FROM rel_rel rr INNER JOIN rel_def rd ON rr.def = rd.oid "
                      "WHERE rd.flags & 1 AND rr.rtype = 20 AND rr.moid <= ?1 ORDER BY rr.moid,rd.seq,rr.loid",
                      kLocationBenchMasters);
  state.counters["rows"] = static_cast<double>(rows);
}

}  // namespace

// The iteration counts are fixed, so the library does not choose its own, and wall-clock time is
// reported instead of processor time.
BENCHMARK(BM_GetGPSCoordinates)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(BM_BareGPSSelect)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(BM_Propagate)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_PropagateDryRun)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_BareVersionLinks)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
