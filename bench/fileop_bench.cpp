// Moving and copying catalogued RAW files, each with a JPEG buddy that
// travels along, between two catalogued folders through the engine's file
// operations (BM_FileOpMoveFiles, BM_FileOpCopyFiles), against anchors doing
// the same work bare in the same run:
// - BM_MvAnchor: Debian's `mv` of the same files between two plain folders,
//   then one transaction of bare SQL updating one row per file (its folder)
//   in the engine's database; then, as the operation does, each folder's
//   entries flushed once (fsync of both folders) on one file system, and the
//   target's file system flushed once (`sync -f`) across two, where the
//   operation flushes each copy and its folder before its source goes.
// - BM_CpAnchor: `cp -p` of the same files into a fresh folder, then one
//   transaction of bare SQL copying one row per file; neither side flushes.
// Moves go back and forth; each copy goes into a fresh folder.
// ORVIDA_FILEOP_BENCH_PAIRS: RAW and JPEG pairs (1,000; 2,000 files).
// ORVIDA_FILEOP_BENCH_ACROSS=1: the targets on /dev/shm, the sources on the
// disk (run from /tmp), so every move and copy crosses file systems.
// ORVIDA_FILEOP_BENCH_CACHED=1: every RAW file has a cache image (16 KiB),
// which each copy copies too; the anchors copy none.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bench/BenchTools.h"
#include "bench/FileOpBenchTools.h"
#include "base/TZLLogfile.h"
#include "base/VXFileSystem.h"
#include "base/VXProperty.h"
#include "engine/caches/RKCacheManager.h"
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
#include "win32/Paths.h"
#include "win32/TextConv.h"

namespace {

const int kFileOpBenchFiles = bench_tools::CountFromEnv("ORVIDA_FILEOP_BENCH_PAIRS", 1000);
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
    bench_fileop::AddFolder(*engine_, targets_.Get(dir_), "b");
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
    if (const char* cached = std::getenv("ORVIDA_FILEOP_BENCH_CACHED"); ok_ && cached && cached[0] == '1')
      ok_ = GiveCacheImages();
  }
  const std::vector<UINT>& Raws() const { return raws_; }
  bool GiveCacheImages() {
    for (UINT id : raws_) {
      const std::optional<std::string> path =
          plat::ToPosixPath(engine_->CacheManager()->GetFileName(id, false).GetString());
      if (!path) return false;
      std::error_code error;
      std::filesystem::create_directories(std::filesystem::path(*path).parent_path(), error);
      const int fd = ::open(path->c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
      if (fd < 0) return false;
      const bool written = ::write(fd, kFileOpBenchContent.data(), kFileOpBenchContent.size()) ==
                           static_cast<ssize_t>(kFileOpBenchContent.size());
      ::close(fd);
      if (!written) return false;
    }
    return true;
  }
  // A folder beside the targets, made and catalogued; its path.
  CString Target(const std::string& relative) const {
    return CString(targets_.Get(dir_).Win(plat::FromUtf8(relative)).c_str());
  }
  UINT AddTarget(const std::string& relative) { return bench_fileop::AddFolder(*engine_, targets_.Get(dir_), relative); }

 private:
  bench_fileop::TargetFolder targets_;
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
    if (db.Engine().FileOpMoveFiles(db.Raws(), toB ? db.Target("b") : db.Win("a"), &ui, 0, 0x200, nullptr, nullptr) != 10001u)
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
    db.AddTarget(target);
    // The files lie in "a" or "b", as the moves left them.
    state.ResumeTiming();
    if (db.Engine().FileOpCopyFiles(db.Raws(), db.Target(target), &ui, 0, 0x1200, nullptr, nullptr) != 10001u)
      state.SkipWithError("the copy failed");
  }
  state.SetItemsProcessed(state.iterations() * 2 * kFileOpBenchFiles);
}

// The same number of files of the same size in plain folders, and a
// database of its own for the bare rows.
struct FileOpBenchPlain {
  FileOpBenchPlain() : rows(db.Engine(), 2 * kFileOpBenchFiles) {
    std::filesystem::create_directories(dir.Posix("a"));
    std::filesystem::create_directories(Folder("b"));
    for (int i = 0; i < kFileOpBenchFiles; ++i)
      for (const char* ext : {".CR2", ".JPG"}) {
        const std::string name = "IMG_" + std::to_string(i) + ext;
        names.push_back(name);
        dir.Write("a/" + name, kFileOpBenchContent);
      }
  }
  bool Ok() { return db.Ok() && rows.Ok(); }
  // "a" lies with the sources, any other folder with the targets.
  std::string Folder(const std::string& name) const {
    return name == "a" ? dir.Posix("a") : targets.Get(dir).Posix(name);
  }
  std::vector<std::string> Arguments(const char* tool, const std::vector<std::string>& options, const std::string& from,
                                     const std::string& to) const {
    std::vector<std::string> arguments{tool};
    arguments.insert(arguments.end(), options.begin(), options.end());
    for (const std::string& name : names) arguments.push_back(Folder(from) + "/" + name);
    arguments.push_back(Folder(to));
    return arguments;
  }
  testsupport::TestFolder dir;
  bench_fileop::TargetFolder targets;
  bench_fileop::BenchDatabase db;
  bench_fileop::BareRows rows;
  std::vector<std::string> names;
};

bool FileOpBenchFlushFolder(const std::string& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool flushed = ::fsync(fd) == 0;
  ::close(fd);
  return flushed;
}

void BM_MvAnchor(benchmark::State& state) {
  FileOpBenchPlain plain;
  if (!plain.Ok()) {
    state.SkipWithError("cannot make the database");
    return;
  }
  bool toB = true;
  for (auto _ : state) {
    const std::string from = toB ? "a" : "b", to = toB ? "b" : "a";
    if (!bench_tools::RunQuietly(plain.Arguments("mv", {}, from, to))) state.SkipWithError("mv failed");
    if (!plain.rows.Move()) state.SkipWithError("the rows failed");
    const bool flushed = bench_fileop::Across()
                             ? bench_tools::RunQuietly({"sync", "-f", plain.Folder(to)})
                             : FileOpBenchFlushFolder(plain.Folder(from)) && FileOpBenchFlushFolder(plain.Folder(to));
    if (!flushed) state.SkipWithError("the flush failed");
    toB = !toB;
  }
  state.SetItemsProcessed(state.iterations() * 2 * kFileOpBenchFiles);
}

void BM_CpAnchor(benchmark::State& state) {
  FileOpBenchPlain plain;
  if (!plain.Ok()) {
    state.SkipWithError("cannot make the database");
    return;
  }
  int run = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const std::string target = "copy" + std::to_string(run++);
    std::filesystem::create_directories(plain.Folder(target));
    state.ResumeTiming();
    if (!bench_tools::RunQuietly(plain.Arguments("cp", {"-p"}, "a", target))) state.SkipWithError("cp failed");
    if (!plain.rows.Copy()) state.SkipWithError("the rows failed");
  }
  state.SetItemsProcessed(state.iterations() * 2 * kFileOpBenchFiles);
}

BENCHMARK(BM_FileOpMoveFiles)->Unit(benchmark::kMillisecond)->Iterations(4);
BENCHMARK(BM_MvAnchor)->Unit(benchmark::kMillisecond)->Iterations(4);
BENCHMARK(BM_FileOpCopyFiles)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_CpAnchor)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
