// Files and thumbnails through the engine on a created and opened database,
// each beside its anchor in the same run:
// - BM_EngineAddFiles: 100,000 files added with CRKEngine5::AddFile (name
//   look-up, new id and GUID, history, collections, events) in one
//   transaction, against BM_CatalogAddFiles: the same records through
//   CRKCatalog::AddFile alone.
// - BM_EngineGetThumbs: the thumbnails of 1,000 files read with one
//   CRKEngine5::GetThumbs request and decoded into records, against
//   BM_BareThumbReads: the same 1,000 blobs read with plain SQLite calls.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "base/VXFileSystem.h"
#include "base/VXProperty.h"
#include "engine/core/RKEngine5.h"
#include "engine/catalog/RKCatFile5.h"
#include "engine/catalog/RKCatalog.h"
#include "engine/catalog/RKFolder5.h"
#include "engine/catalog/RKThumb.h"
#include "engine/metabase/VXMetabase.h"
#include "sq/BareSqliteAnchor.h"
#include "sq/RKSQLite.h"
#include "testsupport/TestFolder.h"

namespace {

// Two benchmarks time adding files, each pass on a database of its own that is built while the
// clock is paused. The other two time reading thumbnails from one database that is filled once and
// kept for the rest of the run. EngineFilesBenchDatabase does the set-up for all four and reports
// failure through ok() and not by an exception. Throughout, an engine or catalogue call counts as
// done when it returns 10001, and a failure marks the benchmark as skipped with a message.
constexpr UINT kEngineFilesBenchFolders = 1000;
constexpr UINT kEngineFilesBenchFiles = 100000;
constexpr UINT kEngineFilesBenchThumbs = 1000;

// Made on first use. The database constructor calls this, so the folder is complete before a
// static database is, and is therefore destroyed after it.
testsupport::TestFolder& EngineFilesBenchFolder() {
  static testsupport::TestFolder folder;
  return folder;
}

// A new database made by Create and opened, with the folders of the run.
class EngineFilesBenchDatabase {
 public:
  // The name is widened character by character for path_, which is right for plain ASCII names
  // like those used here. path_ and posix_ name the same file: the engine takes the first, the
  // clean-up and the bare SQLite reads take the second.
  explicit EngineFilesBenchDatabase(const std::string& name)
      : path_(EngineFilesBenchFolder().Win(std::u16string(name.begin(), name.end()))), posix_(EngineFilesBenchFolder().Posix(name)) {
    engine_ = std::make_unique<CRKEngine5>(nullptr, nullptr, &fs_);
    engine_->VXPGetProperty(1100)->SetString(CString(EngineFilesBenchFolder().Win(u"cache").c_str()));
    // No tool: the opening compares no tool version and rebuilds no tag table.
    engine_->VXPGetProperty(CRKEngine5::eOptETPath)->SetString(CString(EngineFilesBenchFolder().Win(u"no-tool").c_str()));
    engine_->Metabase().SetCreateLoadsToolListForTesting(false);
    CRKEngine5::SCreateInfo info;
    // Open runs only if Create succeeded. Any failure leaves ok_ false, and the folder loop below
    // then stops.
    ok_ = engine_->Create(CString(path_.c_str()), nullptr, 0, info) == 10001u &&
          engine_->Open(CString(path_.c_str()), nullptr, 0, false, true, false) == 10001u;
    engine_->SetEventQueue(nullptr);
    for (UINT i = 1; ok_ && i <= kEngineFilesBenchFolders; ++i) {
      CString location;
      // The number is padded to four digits: 1 gives F0001 and 1000 gives F1000.
      location.Format(u"C:\\Bench\\Scan\\F%04u\\", i);
      CRKFolder5 folder(CRKURI(location.GetString(), true), 0, 0);
      ok_ = engine_->AddFolder(&folder) == 10001u;
      folders_.push_back(folder.Oid());
    }
  }
  // The engine is closed and destroyed before its files are removed. SQLite's -wal and -shm files
  // go with the database, and the error_code form of remove keeps a file that does not exist from
  // throwing in a destructor.
  ~EngineFilesBenchDatabase() {
    engine_->Close(nullptr, 0);
    engine_.reset();
    std::error_code ec;
    for (const char* suffix : {"", "-wal", "-shm", ".rksema"}) std::filesystem::remove(posix_ + suffix, ec);
  }
  bool ok() const { return ok_; }
  CRKEngine5& Engine() { return *engine_; }
  const std::string& Posix() const { return posix_; }
  // The records of the run: file i in folder 1 + i % folders, id 0.
  std::vector<CRKCatFile5> Records() const {
    std::vector<CRKCatFile5> files;
    files.reserve(kEngineFilesBenchFiles);
    for (UINT i = 0; i < kEngineFilesBenchFiles; ++i) {
      CString name;
      name.Format(u"IMG_%06u.jpg", i);
      // With 1,000 folders, file 2345 is IMG_002345.jpg in folders_[345], the folder F0346, with
      // size 3345. Each folder gets 100 files and no name occurs twice.
      CRKCatFile5 file(name, 0, folders_[i % folders_.size()]);
      file.Properties().Size = 1000 + i;
      files.push_back(file);
    }
    return files;
  }

 private:
  std::u16string path_;
  std::string posix_;
  // Declared before engine_, which is given its address, so that it is destroyed after the engine.
  VXFileSystem fs_;
  std::unique_ptr<CRKEngine5> engine_;
  std::vector<UINT> folders_;
  bool ok_ = false;
};

void BM_EngineAddFiles(benchmark::State& state) {
  int run = 0;
  for (auto _ : state) {
    state.PauseTiming();
    // The run number gives each pass its own file name.
    EngineFilesBenchDatabase db("engine-add" + std::to_string(run++) + ".rkd5");
    std::vector<CRKCatFile5> files = db.Records();
    if (!db.ok()) state.SkipWithError("cannot make the database");
    state.ResumeTiming();
    {
      // The inner braces end the transaction before the clock is paused, so the cost of finishing
      // it is part of the figure.
      CSQLiteTransaction outer(&db.Engine().DB(), true, u"bench", __LINE__);
      outer.BeginTrans(false, false);
      for (CRKCatFile5& file : files)
        if (db.Engine().AddFile(&file) != 10001u) state.SkipWithError("AddFile failed");
    }
    state.PauseTiming();
    if (db.Engine().GetNumberOfFiles() != kEngineFilesBenchFiles) state.SkipWithError("files missing");
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kEngineFilesBenchFiles);
}

void BM_CatalogAddFiles(benchmark::State& state) {
  int run = 0;
  for (auto _ : state) {
    state.PauseTiming();
    EngineFilesBenchDatabase db("catalog-add" + std::to_string(run++) + ".rkd5");
    std::vector<CRKCatFile5> files = db.Records();
    if (!db.ok()) state.SkipWithError("cannot make the database");
    CRKCatalog& catalog = db.Engine().Catalog();
    state.ResumeTiming();
    {
      CSQLiteTransaction outer(&db.Engine().DB(), true, u"bench", __LINE__);
      outer.BeginTrans(false, false);
      for (CRKCatFile5& file : files) {
        // The records come with id 0. The catalogue alone is handed the finished record, so the
        // new id is written into it first; the engine's AddFile needs no such step.
        file.Oid() = catalog.GenerateFileOID();
        if (catalog.AddFile(file.Properties().FolderId, file) != 10001u) state.SkipWithError("AddFile failed");
      }
    }
    state.PauseTiming();
    if (catalog.NumberOfFiles() != kEngineFilesBenchFiles) state.SkipWithError("files missing");
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kEngineFilesBenchFiles);
}

// One database with 1,000 files that have thumbnails, shared by both reads.
EngineFilesBenchDatabase& EngineFilesBenchThumbs(std::vector<UINT>& ids) {
  static EngineFilesBenchDatabase db("thumbs.rkd5");
  static std::vector<UINT> stored;
  // Filled by the first caller only. If an add fails, the loop stops early and stored stays short,
  // which both callers detect by comparing its size with the expected 1,000.
  if (stored.empty() && db.ok()) {
    std::vector<CRKCatFile5> files = db.Records();
    std::vector<BYTE> data(6000);
    // A repeating byte pattern, not a real JPEG: index 36 gives 252, and 37 gives 259, which wraps
    // to 3.
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<BYTE>(i * 7);
    // Ends with this block, so the thumbnails are written before BM_BareThumbReads opens the same
    // file by its path.
    CSQLiteTransaction outer(&db.Engine().DB(), true, u"bench", __LINE__);
    outer.BeginTrans(false, false);
    // The first 1,000 records fall into 1,000 different folders, one file in each.
    for (UINT i = 0; i < kEngineFilesBenchThumbs; ++i) {
      if (db.Engine().AddFile(&files[i]) != 10001u) break;
      CRKThumb thumb;
      thumb.Create(160, 120, CRKThumb::eFormatJPEG, static_cast<UINT>(data.size()), data.data());
      if (db.Engine().AddThumb(files[i].Oid(), thumb) != 10001u) break;
      stored.push_back(files[i].Oid());
    }
  }
  ids = stored;
  return db;
}

void BM_EngineGetThumbs(benchmark::State& state) {
  std::vector<UINT> ids;
  EngineFilesBenchDatabase& db = EngineFilesBenchThumbs(ids);
  if (ids.size() != kEngineFilesBenchThumbs) {
    state.SkipWithError("thumbnails missing");
    return;
  }
  // Kept outside the loop, so later passes reuse the vector, as blobs does in the bare reads.
  std::vector<CRKThumb> thumbs;
  for (auto _ : state) {
    if (db.Engine().GetThumbs(ids, thumbs) != 10001u || thumbs.size() != ids.size()) state.SkipWithError("read failed");
    benchmark::DoNotOptimize(thumbs.data());
  }
  state.SetItemsProcessed(state.iterations() * kEngineFilesBenchThumbs);
}

void BM_BareThumbReads(benchmark::State& state) {
  std::vector<UINT> ids;
  EngineFilesBenchDatabase& db = EngineFilesBenchThumbs(ids);
  plat::sq::BareBlobTable table;
  if (ids.size() != kEngineFilesBenchThumbs || !table.Open(db.Posix(), "b4trkt3", false)) {
    state.SkipWithError("thumbnails missing");
    return;
  }
  // One buffer per id, so that all blobs of a pass are held at once, like the records that
  // GetThumbs returns.
  std::vector<std::vector<unsigned char>> blobs(ids.size());
  for (auto _ : state) {
    for (size_t i = 0; i < ids.size(); ++i)
      if (!table.Get(ids[i], blobs[i])) state.SkipWithError("read failed");
    benchmark::DoNotOptimize(blobs.data());
  }
  table.Close();
  state.SetItemsProcessed(state.iterations() * kEngineFilesBenchThumbs);
}

}  // namespace

// One pass already adds 100,000 files and needs a new database, so the count is fixed at one; for
// the reads the library chooses it.
BENCHMARK(BM_EngineAddFiles)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_CatalogAddFiles)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_EngineGetThumbs)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareThumbReads)->Unit(benchmark::kMillisecond);
