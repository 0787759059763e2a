// Moving and copying 1,000 catalogued RAW files, each with a JPEG buddy that
// travels along, between two catalogued folders through the engine's file
// operations (BM_FileOpMoveFiles, BM_FileOpCopyFiles), against Debian's `mv`
// and `cp -p` of the same 2,000 files between two plain folders in the same
// run (BM_MvAnchor, BM_CpAnchor). Moves go back and forth; each copy goes into
// a fresh folder.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench/BenchTools.h"
#include "bench/FileOpBenchTools.h"
#include "base/TZLLogfile.h"
#include "base/VXFileSystem.h"
#include "base/VXProperty.h"
#include "engine/core/RKEngine5.h"
#include "engine/fileops/RKEngine5FileOp.h"
#include "engine/core/RKURI.h"
#include "engine/catalog/RKCatFile5.h"
#include "engine/catalog/RKCatalog.h"
#include "engine/catalog/RKFolder5.h"
#include "engine/catalog/RKRelationManager.h"
#include "engine/metabase/VXMetabase.h"
#include "sq/RKSQLite.h"
#include "testsupport/TestFolder.h"
#include "win32/TextConv.h"

namespace {

constexpr int kFileOpBenchFiles = 1000;
const std::string kFileOpBenchContent(16 * 1024, 'r');

using FileOpBenchUI = bench_fileop::AnsweringUI;

// One database with folders "a" and "b", the RAW files and their buddies in "a".
class FileOpBenchDatabase : public bench_fileop::BenchDatabase {
 public:
  FileOpBenchDatabase() {
    if (!ok_) return;
    SRelationDef def;
    def.Type = eRelationBuddy;
    def.MapType = 10;
    def.Name = u"RAW and JPEG";
    def.MasterPattern = u"\\.cr2$";
    def.VersionPattern = u"^{name}\\.jpg$";
    def.SearchScope = SRelationDef::eScopeOwnFolder;
    def.Depth = 1;
    def.Flags = SRelationDef::eFlagEnabled;
    ok_ = engine_->RelationManager().AddDef(def);
    const UINT a = AddFolder("a");
    AddFolder("b");
    CSQLiteTransaction transaction(&engine_->DB(), false, u"FileOpBenchDatabase", __LINE__);
    ok_ = ok_ && transaction.BeginTrans();
    for (int i = 0; i < kFileOpBenchFiles && ok_; ++i) {
      const std::string base = "IMG_" + std::to_string(i);
      for (const std::string& name : {base + ".CR2", base + ".JPG"}) {
        dir_.Write("a/" + name, kFileOpBenchContent);
        const UINT id = engine_->Catalog().GenerateFileOID();
        ok_ = engine_->Catalog().AddFile(a, CRKCatFile5(CString(plat::FromUtf8(name).c_str()), id, a)) == 10001u;
        if (name.back() == '2') raws_.push_back(id);
      }
    }
    ok_ = ok_ && transaction.Commit();
  }
  const std::vector<UINT>& Raws() const { return raws_; }

 private:
  std::vector<UINT> raws_;
};

FileOpBenchDatabase& FileOpBenchDB() {
  static FileOpBenchDatabase db;
  return db;
}

void BM_FileOpMoveFiles(benchmark::State& state) {
  FileOpBenchDatabase& db = FileOpBenchDB();
  if (!db.Ok()) {
    state.SkipWithError("cannot make the database");
    return;
  }
  FileOpBenchUI ui(&db.Engine());
  bool toB = true;
  for (auto _ : state) {
    if (db.Engine().FileOpMoveFiles(db.Raws(), db.Win(toB ? "b" : "a"), &ui, 0, 0x200, nullptr, nullptr) != 10001u)
      state.SkipWithError("the move failed");
    toB = !toB;
  }
  state.SetItemsProcessed(state.iterations() * 2 * kFileOpBenchFiles);
}

void BM_FileOpCopyFiles(benchmark::State& state) {
  FileOpBenchDatabase& db = FileOpBenchDB();
  if (!db.Ok()) {
    state.SkipWithError("cannot make the database");
    return;
  }
  FileOpBenchUI ui(&db.Engine());
  int run = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const std::string target = "copy" + std::to_string(run++);
    db.AddFolder(target);
    // The files lie in "a" or "b", as the moves left them.
    state.ResumeTiming();
    if (db.Engine().FileOpCopyFiles(db.Raws(), db.Win(target), &ui, 0, 0x1200, nullptr, nullptr) != 10001u)
      state.SkipWithError("the copy failed");
  }
  state.SetItemsProcessed(state.iterations() * 2 * kFileOpBenchFiles);
}

// The same number of files of the same size in plain folders.
struct FileOpBenchPlain {
  FileOpBenchPlain() {
    std::filesystem::create_directories(dir.Posix("a"));
    std::filesystem::create_directories(dir.Posix("b"));
    for (int i = 0; i < kFileOpBenchFiles; ++i)
      for (const char* ext : {".CR2", ".JPG"}) {
        const std::string name = "IMG_" + std::to_string(i) + ext;
        names.push_back(name);
        dir.Write("a/" + name, kFileOpBenchContent);
      }
  }
  std::vector<std::string> Arguments(const char* tool, const std::vector<std::string>& options, const std::string& from,
                                     const std::string& to) const {
    std::vector<std::string> arguments{tool};
    arguments.insert(arguments.end(), options.begin(), options.end());
    for (const std::string& name : names) arguments.push_back(dir.Posix(from + "/" + name));
    arguments.push_back(dir.Posix(to));
    return arguments;
  }
  testsupport::TestFolder dir;
  std::vector<std::string> names;
};

void BM_MvAnchor(benchmark::State& state) {
  FileOpBenchPlain plain;
  bool toB = true;
  for (auto _ : state) {
    if (!bench_tools::RunQuietly(plain.Arguments("mv", {}, toB ? "a" : "b", toB ? "b" : "a")))
      state.SkipWithError("mv failed");
    toB = !toB;
  }
  state.SetItemsProcessed(state.iterations() * 2 * kFileOpBenchFiles);
}

void BM_CpAnchor(benchmark::State& state) {
  FileOpBenchPlain plain;
  int run = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const std::string target = "copy" + std::to_string(run++);
    std::filesystem::create_directories(plain.dir.Posix(target));
    state.ResumeTiming();
    if (!bench_tools::RunQuietly(plain.Arguments("cp", {"-p"}, "a", target))) state.SkipWithError("cp failed");
  }
  state.SetItemsProcessed(state.iterations() * 2 * kFileOpBenchFiles);
}

BENCHMARK(BM_FileOpMoveFiles)->Unit(benchmark::kMillisecond)->Iterations(4);
BENCHMARK(BM_MvAnchor)->Unit(benchmark::kMillisecond)->Iterations(4);
BENCHMARK(BM_FileOpCopyFiles)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_CpAnchor)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
