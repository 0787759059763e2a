// Copying a catalogued folder of files below another catalogued folder
// through the engine's folder copy (BM_FileOpCopyFolder), against an anchor
// doing the same work bare in the same run (BM_CpRecursiveAnchor): Debian's
// `cp -r` of the same tree, then one transaction of bare SQL copying one row
// per file in a database of the engine's; neither side flushes the copies.
// Each copy goes into a fresh folder.
// ORVIDA_FOLDEROP_BENCH_FILES: files in the folder (1,000).
// ORVIDA_FILEOP_BENCH_ACROSS=1: the copies on /dev/shm, the source on the
// disk (run from /tmp).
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
#include "engine/metabase/VXMetabase.h"
#include "sq/RKSQLite.h"
#include "testsupport/TestFolder.h"
#include "win32/TextConv.h"

namespace {

const int kFolderOpBenchFiles = bench_tools::CountFromEnv("ORVIDA_FOLDEROP_BENCH_FILES", 1000);
const std::string kFolderOpBenchContent(16 * 1024, 'r');

using FolderOpBenchUI = bench_fileop::AnsweringUI;

// One database with the folder "src" holding the files.
class FolderOpBenchDatabase : public bench_fileop::BenchDatabase {
 public:
  FolderOpBenchDatabase() {
    if (!ok_) return;
    source_ = AddFolder("src");
    CSQLiteTransaction transaction(&engine_->DB(), false, u"FolderOpBenchDatabase", __LINE__);
    ok_ = source_ != 0 && transaction.BeginTrans();
    for (int i = 0; i < kFolderOpBenchFiles && ok_; ++i) {
      const std::string name = "IMG_" + std::to_string(i) + ".JPG";
      dir_.Write("src/" + name, kFolderOpBenchContent);
      const UINT id = engine_->Catalog().GenerateFileOID();
      ok_ = engine_->Catalog().AddFile(source_, CRKCatFile5(CString(plat::FromUtf8(name).c_str()), id, source_)) ==
            10001u;
    }
    ok_ = ok_ && transaction.Commit();
  }
  UINT Source() const { return source_; }
  UINT AddTarget(const std::string& relative) { return bench_fileop::AddFolder(*engine_, targets_.Get(dir_), relative); }

 private:
  bench_fileop::TargetFolder targets_;
  UINT source_ = 0;
};

void BM_FileOpCopyFolder(benchmark::State& state) {
  FolderOpBenchDatabase db;
  if (!db.Ok()) {
    state.SkipWithError("cannot make the database");
    return;
  }
  FolderOpBenchUI ui(&db.Engine());
  int run = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const UINT target = db.AddTarget("copy" + std::to_string(run++));
    state.ResumeTiming();
    if (db.Engine().FileOpCopyFolder(db.Source(), target, nullptr, &ui, 0, 0, nullptr) != 10001u)
      state.SkipWithError("the copy failed");
  }
  state.SetItemsProcessed(state.iterations() * kFolderOpBenchFiles);
}

void BM_CpRecursiveAnchor(benchmark::State& state) {
  testsupport::TestFolder dir;
  const bench_fileop::TargetFolder targets;
  bench_fileop::BenchDatabase db;
  bench_fileop::BareRows rows(db.Engine(), kFolderOpBenchFiles);
  if (!db.Ok() || !rows.Ok()) {
    state.SkipWithError("cannot make the database");
    return;
  }
  std::filesystem::create_directories(dir.Posix("src"));
  for (int i = 0; i < kFolderOpBenchFiles; ++i)
    dir.Write("src/IMG_" + std::to_string(i) + ".JPG", kFolderOpBenchContent);
  int run = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const std::string target = targets.Get(dir).Posix("copy" + std::to_string(run++));
    std::filesystem::create_directories(target);
    state.ResumeTiming();
    if (!bench_tools::RunQuietly({"cp", "-r", dir.Posix("src"), target})) state.SkipWithError("cp failed");
    if (!rows.Copy()) state.SkipWithError("the rows failed");
  }
  state.SetItemsProcessed(state.iterations() * kFolderOpBenchFiles);
}

}  // namespace

BENCHMARK(BM_CpRecursiveAnchor)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_FileOpCopyFolder)->Unit(benchmark::kMillisecond)->Iterations(3);
