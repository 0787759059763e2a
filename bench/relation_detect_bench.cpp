// Detection and storing of version links: UpdateRelations over 20,000
// catalogue files (10,000 NEF and JPG pairs in 100 folders) under one name
// rule in the master's own folder, against its anchor in the same run: the
// 10,000 links it stores written with bare SQLite inserts in one
// transaction, plus one std::regex pass of the master rule over the same
// 20,000 names (BM_BareDetectLinks).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

#include "engine/core/RKEngine5.h"
#include "engine/catalog/RKCatalog.h"
#include "engine/catalog/RKRelationManager.h"
#include "sq/BareSqliteAnchor.h"
#include "sq/RKSQLite.h"
#include "testsupport/CatalogFixture.h"
#include "testsupport/TestFolder.h"
#include "win32/TextConv.h"

namespace {

// The pair count must stay a multiple of the folder count. With 10,050 pairs the division would
// still give 100 pairs a folder, and pair 10,001 would land in folder 101, past the end of the
// folder vector.
constexpr UINT kDetectBenchFolders = 100;
constexpr UINT kDetectBenchPairs = 10000;
constexpr UINT kDetectBenchFiles = 2 * kDetectBenchPairs;

std::string DetectBenchName(UINT pair, const char* ext) {
  char name[32];
  // The fixed five digits keep one stem from being the start of another. Unpadded, DSC_1 would
  // also fit DSC_10.JPG, since the version pattern allows digits after the name. This holds up to
  // pair 99999.
  std::snprintf(name, sizeof(name), "DSC_%05u.%s", pair, ext);
  return name;
}

[[noreturn]] void DetectBenchFail(const char* what) {
  std::fprintf(stderr, "relation detection benchmark: %s\n", what);
  std::abort();
}

// One database for the run: pair k (from 1) is NEF 2k-1 and JPG 2k, in
// folder (k-1) / 100 + 1 (a folder's files have consecutive ids, as a scan
// gives them); one enabled version rule "\.nef$" over the JPG of
// the same name in the master's own folder.
struct DetectBenchDatabase {
  DetectBenchDatabase() : path(folder.Win(u"detect.db")), posix(folder.Posix("detect.db")) {
    if (engine.DB().Create(path.c_str(), 1, true, true, true) != 0) DetectBenchFail("cannot create the database");
    {
      // The inner block ends the transaction before the catalogue is opened below.
      CSQLiteTransaction transaction(&engine.DB(), true, u"DetectBenchDatabase", __LINE__);
      if (!transaction.BeginTrans()) DetectBenchFail("no transaction");
      testsupport::CatalogTables tables(engine.DB());
      std::vector<CRKFolder5> folders;
      for (UINT id = 1; id <= kDetectBenchFolders; ++id) {
        std::u16string location = folder.Win(u"");
        location += u"\\F";
        location += plat::FromUtf8(std::to_string(id));
        location += u"\\";
        folders.emplace_back(CRKURI(location, true), id, 0);
      }
      for (UINT pair = 1; pair <= kDetectBenchPairs; ++pair) {
        // Pairs 1 to 100 give folder 1, pair 101 gives (101 - 1) / 100 + 1 = 2, and pair 10,000
        // gives folder 100.
        const UINT target = (pair - 1) / (kDetectBenchPairs / kDetectBenchFolders) + 1;
        for (UINT side = 0; side < 2; ++side) {
          const UINT id = 2 * pair - 1 + side;
          CRKCatFile5 file(plat::FromUtf8(DetectBenchName(pair, side == 0 ? "NEF" : "JPG")).c_str(), id, target);
          // Inserting at the current size appends, so each folder lists its files in rising id
          // order.
          folders[target - 1].InsertFileAt(folders[target - 1].Files().size(), id);
          if (tables.Put(file) != 0) DetectBenchFail("cannot store a file");
          names.push_back(DetectBenchName(pair, side == 0 ? "NEF" : "JPG"));
        }
      }
      // Folders are stored after all files, because the loop above is what fills their file lists.
      for (const CRKFolder5& f : folders)
        if (tables.Put(f) != 0) DetectBenchFail("cannot store a folder");
      testsupport::PutSpecialGroups(tables);
      if (tables.PutHeader(kDetectBenchFolders, kDetectBenchFiles, 3) != 0 || !transaction.Commit())
        DetectBenchFail("cannot store the header");
    }
    engine.Catalog().Open();
    CRKRelationManager& manager = engine.RelationManager();
    // Clears whatever definitions are in the table after Create, so that the rule added below is
    // the only one applied.
    if (!manager.Create() || engine.DB().Execute(u"DELETE FROM rel_def") != 0) DetectBenchFail("no relation tables");
    SRelationDef def;
    def.Name = u"NEF versions";
    def.Type = eRelationVersion;
    def.MapType = 10;
    def.MasterPattern = u"\\.nef$";
    // NEF is not among the extensions, so a master cannot match as a version. The patterns are
    // lower case and the stored names end in upper case, so the links depend on matching without
    // regard to case.
    def.VersionPattern = u"^(_*{name})[+\\-_]*[0-9|a-z]*\\.(jpg|jpeg|psd|tif|tiff|dng)$";
    def.SearchScope = SRelationDef::eScopeOwnFolder;
    def.ReplaceMasks.push_back({u"^_*", u"", 0});
    if (!manager.AddDef(def)) DetectBenchFail("cannot add the definition");
    defId = def.Oid;
    manager.Open();
    for (UINT id = 1; id <= kDetectBenchFiles; ++id) files.push_back(id);
  }

  // Comes first because path and posix are initialised from it, and is destroyed last, after the
  // engine.
  testsupport::TestFolder folder;
  std::u16string path;
  std::string posix;
  CRKEngine5 engine;
  std::vector<UINT> files;
  std::vector<std::string> names;
  UINT defId = 0;
};

DetectBenchDatabase& DetectBench() {
  static DetectBenchDatabase database;
  return database;
}

void BM_UpdateRelations(benchmark::State& state) {
  DetectBenchDatabase& db = DetectBench();
  // Nothing empties rel_rel between iterations, so the second one starts with the links the first
  // one left.
  for (auto _ : state)
    if (!db.engine.RelationManager().UpdateRelations(db.files, true, nullptr, 0)) state.SkipWithError("failed");
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kDetectBenchFiles);
}

void BM_BareDetectLinks(benchmark::State& state) {
  DetectBenchDatabase& db = DetectBench();
  plat::sq::BareRows rows;
  if (!rows.Open(db.posix)) {
    state.SkipWithError("cannot open the database");
    return;
  }
  // Compiled once outside the timed loop. The icase flag is needed, as the names end in NEF;
  // 10,000 of the 20,000 match.
  const std::regex master("\\.nef$", std::regex::icase | std::regex::ECMAScript);
  for (auto _ : state) {
    size_t masters = 0;
    for (const std::string& name : db.names) masters += std::regex_search(name, master) ? 1 : 0;
    benchmark::DoNotOptimize(masters);
    std::vector<std::vector<plat::sq::BareValue>> links;
    links.reserve(kDetectBenchPairs);
    for (UINT pair = 1; pair <= kDetectBenchPairs; ++pair) {
      // The positions follow ?1 to ?6 of the insert. Positions 4 and 5, man and flags, keep the
      // default of BareValue. Pair 1 links file 1 to file 2, the ids the constructor gave its NEF
      // and JPG.
      std::vector<plat::sq::BareValue> row(6);
      row[0].number = 2 * pair - 1;
      row[1].number = 2 * pair;
      row[2].number = db.defId;
      row[3].number = eRelationVersion;
      links.push_back(std::move(row));
    }
    // The delete makes each iteration end with the same 10,000 rows instead of adding to the last
    // ones. BEGIN IMMEDIATE takes SQLite's write lock at once, and the chain stops at the first
    // statement that fails.
    if (!rows.Execute("BEGIN IMMEDIATE") || !rows.Execute("DELETE FROM rel_rel") ||
        !rows.Insert("INSERT INTO rel_rel (moid,loid,def,rtype,man,flags) VALUES (?1,?2,?3,?4,?5,?6)", links) ||
        !rows.Execute("COMMIT"))
      state.SkipWithError("bare inserts failed");
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kDetectBenchFiles);
}

BENCHMARK(BM_UpdateRelations)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_BareDetectLinks)->Unit(benchmark::kMillisecond);

}  // namespace
