// Copying a catalogued folder of 1,000 files below another catalogued folder
// through the engine's folder copy (BM_FileOpCopyFolder), against Debian's
// `cp -r` of the same tree in the same run (BM_CpRecursiveAnchor). Each copy
// goes into a fresh folder.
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

constexpr int kFolderOpBenchFiles = 1000;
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

 private:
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
    const UINT target = db.AddFolder("copy" + std::to_string(run++));
    state.ResumeTiming();
    if (db.Engine().FileOpCopyFolder(db.Source(), target, nullptr, &ui, 0, 0, nullptr) != 10001u)
      state.SkipWithError("the copy failed");
  }
  state.SetItemsProcessed(state.iterations() * kFolderOpBenchFiles);
}

void BM_CpRecursiveAnchor(benchmark::State& state) {
  testsupport::TestFolder dir;
  std::filesystem::create_directories(dir.Posix("src"));
  for (int i = 0; i < kFolderOpBenchFiles; ++i)
    dir.Write("src/IMG_" + std::to_string(i) + ".JPG", kFolderOpBenchContent);
  int run = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const std::string target = dir.Posix("copy" + std::to_string(run++));
    std::filesystem::create_directories(target);
    state.ResumeTiming();
    if (!bench_tools::RunQuietly({"cp", "-r", dir.Posix("src"), target}))
      state.SkipWithError("cp failed");
  }
  state.SetItemsProcessed(state.iterations() * kFolderOpBenchFiles);
}

}  // namespace

BENCHMARK(BM_CpRecursiveAnchor)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_FileOpCopyFolder)->Unit(benchmark::kMillisecond)->Iterations(3);
