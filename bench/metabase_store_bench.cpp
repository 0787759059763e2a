// Storing values: VXMetabase::SetFileValues of 10,000 catalogued files with
// 40 changed values each (BM_SetFileValues: one store per file, each its own
// transaction with the write-back marks and the catalogue record's side
// effects), beside bare inserts of the same 400,000 rows with plain SQLite
// calls in one transaction (BM_BareValueInserts), in the same run.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench/BenchTagStore.h"
#include "engine/core/RKEngine5.h"
#include "engine/catalog/RKCatalog.h"
#include "engine/metabase/VXMetabase.h"
#include "sq/BareSqliteAnchor.h"
#include "sq/RKSQLite.h"
#include "testsupport/CatalogFixture.h"
#include "testsupport/TestFolder.h"
#include "win32/TextConv.h"

namespace {

constexpr UINT kStoreBenchFiles = 10000;
// With 10,000 files this makes 400,000 rows a round on either side.
constexpr UINT kStoreBenchTags = 40;

// Both benchmarks take their texts from here, so they store the same characters. Tag 3 of file 17
// gives "value 3 of file 17", and no two pairs of tag and file share a text.
CString StoreBenchText(UINT tag, UINT file) {
  CString text;
  text.Format(u"value %u of file %u", tag, file);
  return text;
}

// A catalogue of 10,000 files and a store with 40 tags on one database.
struct StoreBenchDatabase {
  // Has to stay ahead of the engine: members are destroyed in reverse order, so the folder object
  // is still there while the engine shuts down.
  testsupport::TestFolder folder;
  CRKEngine5 engine;
  bool ready = false;

  StoreBenchDatabase() {
    if (!bench_tools::MakeBenchTagStore(engine, folder.Win(u"store.db"), kStoreBenchFiles, kStoreBenchTags)) return;
    ready = true;
  }
  // Built on first use and kept until the program ends. After a failed build ready stays false,
  // and each benchmark that asks is skipped with the error.
  static StoreBenchDatabase* Ready(benchmark::State& state) {
    static StoreBenchDatabase bench;
    if (bench.ready) return &bench;
    state.SkipWithError("the store could not be made");
    return nullptr;
  }
};

void BM_SetFileValues(benchmark::State& state) {
  StoreBenchDatabase* bench = StoreBenchDatabase::Ready(state);
  if (!bench) return;
  VXMetabase& store = bench->engine.Metabase();
  // All sets are built before the loop, so formatting 400,000 texts does not count as storing
  // time.
  std::vector<VXMetabase::CTagValues> sets;
  sets.reserve(kStoreBenchFiles);
  for (UINT file = 1; file <= kStoreBenchFiles; ++file) {
    VXMetabase::CTagValues values(&store);
    for (UINT tag = 1; tag <= kStoreBenchTags; ++tag) {
      VXMetabase::STagValue value(tag);
      value.value = VXLangString(CString(), StoreBenchText(tag, file).GetString());
      value.flags = VXMetabase::eValueUpdate;
      values.AddValue(value, false, false);
    }
    sets.push_back(std::move(values));
  }
  size_t stored = 0;
  for (auto _ : state) {
    stored = 0;
    for (UINT file = 1; file <= kStoreBenchFiles; ++file) {
      // The call gets a copy, so the prepared set stays as it was built whatever the call does to
      // its argument. The copying is part of the measured time. File ids start at 1, the vector at
      // 0.
      VXMetabase::CTagValues values = sets[file - 1];
      if (store.SetFileValues(file, values, VXMetabase::eSFVPending, 0)) ++stored;
    }
    // A failed file does not stop the round; the others are still tried, and the count shows how
    // many were stored.
    if (stored != kStoreBenchFiles) state.SkipWithError("a store failed");
  }
  state.counters["files"] = static_cast<double>(stored);
  // Worked out from the stored files, not counted in the table: 10,000 files give 400,000.
  state.counters["rows"] = static_cast<double>(stored * kStoreBenchTags);
}

void BM_BareValueInserts(benchmark::State& state) {
  StoreBenchDatabase* bench = StoreBenchDatabase::Ready(state);
  if (!bench) return;
  plat::sq::BareRows rows;
  // The bare table carries a single index, on oid, whose upkeep is part of the measured inserts.
  if (!rows.Open(bench->folder.Posix("bare.db")) ||
      !rows.Execute("CREATE TABLE IF NOT EXISTS md_tag_data (oid INTEGER, tag_oid INTEGER, tdata TEXT, rdata TEXT, "
                    "lang TEXT, flags INTEGER);"
                    "CREATE INDEX IF NOT EXISTS idx_bare_oid ON md_tag_data (oid);")) {
    state.SkipWithError("no bare database");
    return;
  }
  std::vector<std::vector<plat::sq::BareValue>> values;
  values.reserve(kStoreBenchFiles * kStoreBenchTags);
  plat::sq::BareValue none;
  none.isNull = true;
  for (UINT file = 1; file <= kStoreBenchFiles; ++file) {
    for (UINT tag = 1; tag <= kStoreBenchTags; ++tag) {
      plat::sq::BareValue oid, tagOid, text, flags;
      oid.number = file;
      tagOid.number = tag;
      text.isText = true;
      // Converted to UTF-8 ahead of the loop, so the bare side is not charged for the conversion.
      text.text = plat::ToUtf8(std::u16string(StoreBenchText(tag, file).GetString()));
      flags.number = 2;
      values.push_back({oid, tagOid, text, none, none, flags});
    }
  }
  for (auto _ : state) {
    state.PauseTiming();
    // Without this the table would grow by 400,000 rows a round and later rounds would measure a
    // larger index.
    rows.Execute("DELETE FROM md_tag_data");
    state.ResumeTiming();
    if (!rows.Execute("BEGIN IMMEDIATE") ||
        !rows.Insert("INSERT INTO md_tag_data (oid,tag_oid,tdata,rdata,lang,flags) VALUES (?1,?2,?3,?4,?5,?6)",
                     values) ||
        !rows.Execute("COMMIT"))
      state.SkipWithError("bare inserts failed");
  }
  state.counters["rows"] = static_cast<double>(values.size());
}

}  // namespace

// One iteration only, because a second would hand over the very same texts and no longer store
// changed values. The bare side can repeat, as it empties its table before each round.
BENCHMARK(BM_SetFileValues)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_BareValueInserts)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
