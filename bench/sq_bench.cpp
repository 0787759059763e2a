// The blob store on 100,000 and 1,000,000 blobs of 200 bytes: writing them
// all in one transaction, reading one by id, and walking them all, each
// beside the same work done with plain SQLite calls on the same rows (the
// Bare... benchmarks), so the figures show what the store's layer costs.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/RKMemFile.h"
#include "sq/BareSqliteAnchor.h"
#include "sq/RKBlobStore.h"
#include "sq/RKSQLite.h"
#include "testsupport/TestFolder.h"

namespace {

// Contents copies a whole UINT over the start of a blob, so this must stay at least sizeof(UINT).
constexpr UINT kBlobBytes = 200;

testsupport::TestFolder& Folder() {
  static testsupport::TestFolder folder;
  return folder;
}

// Each benchmark passes its own prefix, so the files it writes stay apart from those the reading
// benchmarks share: "read" and 100000 give "read100000.db".
std::string Name(const char* what, int64_t rows) { return std::string(what) + std::to_string(rows) + ".db"; }

// Widens char by char without decoding, which is right only for ASCII text such as Name returns.
std::u16string Wide(const std::string& s) { return std::u16string(s.begin(), s.end()); }

// The blob of an id: its number, then a pattern.
void Contents(UINT oid, BYTE* bytes) {
  // The cast wraps at 256, so ids 256 apart get the same pattern and only the id copied in below
  // tells them apart. For id 1, byte 4 is 13 + 4 = 17.
  for (UINT i = 0; i < kBlobBytes; ++i) bytes[i] = static_cast<BYTE>(oid * 13 + i);
  std::memcpy(bytes, &oid, sizeof oid);
}

// Ids to read, spread over the table without a pattern SQLite could exploit.
UINT NextId(uint64_t& state, int64_t rows) {
  // A linear congruential step that relies on 64-bit wraparound. The shift drops the low 33 bits,
  // the least random ones, and the remainder plus 1 falls in 1..rows, the ids Rows writes. From
  // state 1 with 100,000 rows, the shifted value is 908834774, which gives id 34775.
  state = state * 6364136223846793005ull + 1442695040888963407ull;
  return static_cast<UINT>((state >> 33) % static_cast<uint64_t>(rows)) + 1;
}

// A file of the rows written by the store, kept open for the reading benchmarks.
struct ReadTable {
  // Declared before the store attached to it, so that it is destroyed after the store.
  CRKSQLite db;
  CRKBlobStore store;
  plat::sq::BareBlobTable bare;
};

// Builds the table on the first call for a row count and returns the same one afterwards. The
// benchmarks call it before their timed loop, so the building is not in their figures.
ReadTable& Rows(int64_t rows) {
  static std::map<int64_t, std::unique_ptr<ReadTable>> tables;
  auto& table = tables[rows];
  if (!table) {
    table = std::make_unique<ReadTable>();
    const std::string name = Name("read", rows);
    if (table->db.Create(Folder().Win(Wide(name)).c_str(), 1, true, true, true) != 0 ||
        table->store.Attach(u"blobs", true, &table->db) != 0)
      return *table;
    CSQLiteTransaction transaction(&table->db, true);
    transaction.BeginTrans();
    BYTE bytes[kBlobBytes];
    // Ids run from 1 to rows without gaps, so every id NextId returns has a blob.
    for (UINT oid = 1; oid <= rows; ++oid) {
      Contents(oid, bytes);
      table->store.Set(oid, bytes, kBlobBytes);
    }
    transaction.Commit();
    // Opened only after the commit, because another SQLite connection does not see uncommitted
    // rows.
    table->bare.Open(Folder().Posix(name), "blobs", false);
  }
  return *table;
}

void BM_StoreSet(benchmark::State& state) {
  const int64_t rows = state.range(0);
  const std::u16string path = Folder().Win(Wide(Name("store-set", rows)));
  BYTE bytes[kBlobBytes];
  for (auto _ : state) {
    state.PauseTiming();
    CRKSQLite db;
    CRKBlobStore store;
    if (db.Create(path.c_str(), 1, true, true, true) != 0 || store.Attach(u"blobs", true, &db) != 0) {
      state.SkipWithError("cannot make the file");
      break;
    }
    state.ResumeTiming();
    // Beginning and committing are timed along with the writes, as in BM_BareSet; creating and
    // closing the file are not.
    CSQLiteTransaction transaction(&db, false);
    transaction.BeginTrans();
    for (UINT oid = 1; oid <= rows; ++oid) {
      Contents(oid, bytes);
      if (store.Set(oid, bytes, kBlobBytes) != 0) state.SkipWithError("Set failed");
    }
    transaction.Commit();
    state.PauseTiming();
    store.Close();
    db.Close();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * rows);
}

void BM_BareSet(benchmark::State& state) {
  const int64_t rows = state.range(0);
  const std::string path = Folder().Posix(Name("bare-set", rows));
  BYTE bytes[kBlobBytes];
  for (auto _ : state) {
    state.PauseTiming();
    // Every pass starts without the rows of the one before. On the first pass there is no file,
    // and remove just returns false.
    std::filesystem::remove(path);
    plat::sq::BareBlobTable table;
    if (!table.Open(path, "blobs", true)) {
      state.SkipWithError("cannot make the file");
      break;
    }
    state.ResumeTiming();
    table.Begin();
    for (UINT oid = 1; oid <= rows; ++oid) {
      // Filling the blob is timed here and in BM_StoreSet alike, so it adds the same work to both
      // figures.
      Contents(oid, bytes);
      if (!table.Set(oid, bytes, kBlobBytes)) state.SkipWithError("Set failed");
    }
    table.Commit();
    state.PauseTiming();
    table.Close();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * rows);
}

void BM_StoreGet(benchmark::State& state) {
  const int64_t rows = state.range(0);
  CRKBlobStore& store = Rows(rows).store;
  CRKMemFile file(false, 4096, 4096);
  // The same starting seed as in BM_BareGet, so both ask for the same sequence of ids.
  uint64_t seed = 1;
  for (auto _ : state) {
    if (store.Get(NextId(seed, rows), file) != 0) state.SkipWithError("Get failed");
    benchmark::DoNotOptimize(file.GetBuffer());
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_BareGet(benchmark::State& state) {
  const int64_t rows = state.range(0);
  plat::sq::BareBlobTable& table = Rows(rows).bare;
  std::vector<unsigned char> bytes;
  uint64_t seed = 1;
  for (auto _ : state) {
    if (!table.Get(NextId(seed, rows), bytes)) state.SkipWithError("Get failed");
    benchmark::DoNotOptimize(bytes.data());
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_StoreIterate(benchmark::State& state) {
  const int64_t rows = state.range(0);
  ReadTable& table = Rows(rows);
  CRKMemFile file(false, 4096, 4096);
  for (auto _ : state) {
    CRKSQLite::CStatement walk(&table.db);
    UINT oid = 0;
    int64_t seen = 0;
    // The first call starts the walk and later ones continue it. The call that returns false is
    // not counted, so 100,000 rows take 100,001 calls and leave seen at 100,000.
    for (bool first = true; table.store.Iterate(first, walk, oid, file); first = false) ++seen;
    if (seen != rows) state.SkipWithError("walk incomplete");
  }
  state.SetItemsProcessed(state.iterations() * rows);
}

void BM_BareIterate(benchmark::State& state) {
  const int64_t rows = state.range(0);
  plat::sq::BareBlobTable& table = Rows(rows).bare;
  std::vector<unsigned char> bytes;
  for (auto _ : state) {
    uint32_t oid = 0;
    int64_t seen = 0;
    for (bool first = true; table.Iterate(first, oid, bytes); first = false) ++seen;
    // A walk that ended early would look fast, so a wrong count is reported as an error instead of
    // a time.
    if (seen != rows) state.SkipWithError("walk incomplete");
  }
  state.SetItemsProcessed(state.iterations() * rows);
}

// Each Arg is the row count the benchmark reads as state.range(0). These benchmarks handle the
// whole table in one iteration, hence milliseconds; the Get pair below reads one blob per
// iteration, hence microseconds.
#define SQ_BENCH_SIZES(f) BENCHMARK(f)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)
SQ_BENCH_SIZES(BM_StoreSet);
SQ_BENCH_SIZES(BM_BareSet);
SQ_BENCH_SIZES(BM_StoreIterate);
SQ_BENCH_SIZES(BM_BareIterate);
BENCHMARK(BM_StoreGet)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BareGet)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMicrosecond);
#undef SQ_BENCH_SIZES

}  // namespace
