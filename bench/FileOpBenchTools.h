#pragma once
// What the file- and folder-operation benchmarks share: an interface that
// asks nothing and answers yes, a catalogued folder made on disk, an engine
// on a new database in a folder of its own, the second file system a run
// across two uses, and the bare SQL work the anchors add to `cp` and `mv`.
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <memory>
#include <string>
#include <vector>

#include "base/TZLLogfile.h"
#include "base/VXFileSystem.h"
#include "base/VXProperty.h"
#include "engine/core/RKEngine5.h"
#include "engine/fileops/RKEngine5FileOp.h"
#include "engine/core/RKURI.h"
#include "engine/catalog/RKCatalog.h"
#include "engine/catalog/RKFolder5.h"
#include "engine/metabase/VXMetabase.h"
#include "sq/RKSQLite.h"
#include "testsupport/TestFolder.h"
#include "win32/TextConv.h"

namespace bench_fileop {

class AnsweringUI : public CRKEngine5::CRKEngine5FileOpUI {
 public:
  using CRKEngine5FileOpUI::CRKEngine5FileOpUI;
  bool ReportError(UINT, UINT, UINT, LPCWSTR, UINT, LPCWSTR) override { return true; }
  bool ConfirmDeleteFile(UINT, LPCWSTR, UINT) override { return true; }
  bool ConfirmDeleteFiles(const std::vector<UINT>&, UINT) override { return true; }
  bool ConfirmDeleteProtectedFile(UINT, UINT, LPCWSTR, UINT) override { return true; }
  bool ReservedPrompt1(UINT, UINT) override { return true; }
  bool ReservedPrompt2(UINT, UINT) override { return true; }
  bool ConfirmReplaceFile(UINT, UINT, LPCWSTR, UINT) override { return true; }
};

// The folder (relative to dir) on disk and as a root folder of the catalogue; 0 when that failed.
inline UINT AddFolder(CRKEngine5& engine, const testsupport::TestFolder& dir, const std::string& relative) {
  std::filesystem::create_directories(dir.Posix(relative));
  CString location = CString(dir.Win(plat::FromUtf8(relative)).c_str()) + u"\\";
  CSQLiteTransaction transaction(&engine.DB(), false, u"bench_fileop::AddFolder", __LINE__);
  if (!transaction.BeginTrans()) return 0;
  const UINT id = engine.Catalog().GenerateFolderOID();
  CRKFolder5 folder(CRKURI(location, true), id, 0);
  VXFileSystem::SVolumeInfo info;
  VXFileSystem::GetVolumeInfoStatic(location, info);
  folder.MediaSerial().Format(u"%lu", info.m_dwSerialNumber);
  if (engine.Catalog().AddFolder(folder) != 10001u) return 0;
  transaction.Commit();
  return id;
}

// ORVIDA_FILEOP_BENCH_ACROSS=1: the targets lie on /dev/shm (a tmpfs), the
// sources on the disk below the temporary folder.
inline bool Across() {
  const char* value = std::getenv("ORVIDA_FILEOP_BENCH_ACROSS");
  return value && value[0] == '1';
}

// The folder the targets go to: beside the sources, or on /dev/shm.
class TargetFolder {
 public:
  TargetFolder() {
    if (Across()) shm_.emplace(std::filesystem::path("/dev/shm"));
  }
  const testsupport::TestFolder& Get(const testsupport::TestFolder& sources) const { return shm_ ? *shm_ : sources; }

 private:
  std::optional<testsupport::TestFolder> shm_;
};

// The bare SQL an anchor runs for the catalogue's side of an operation on
// its own table in the engine's database (same file, same journal and sync
// settings): one row per file, updated (a move: its folder and name) or
// copied (a copy: a new row from the old) in one transaction.
class BareRows {
 public:
  BareRows(CRKEngine5& engine, int rows) : engine_(engine), rows_(rows) {
    ok_ = engine_.DB().Execute(u"DROP TABLE IF EXISTS bench_rows;"
                               u"CREATE TABLE bench_rows (oid INTEGER PRIMARY KEY, folder INTEGER, name TEXT, data BLOB)") == 0;
    CSQLiteTransaction transaction(&engine_.DB(), false, u"bench_fileop::BareRows", __LINE__);
    ok_ = ok_ && transaction.BeginTrans();
    CRKSQLite::CStatement insert(&engine_.DB());
    ok_ = ok_ && insert.Prepare(u"INSERT INTO bench_rows (oid, folder, name, data) VALUES (?1, 1, ?2, zeroblob(200))") == 0;
    for (int i = 1; i <= rows_ && ok_; ++i) {
      insert.BindInt(1, i);
      CString name;
      name.Format(u"IMG_%d", i);
      insert.BindString(2, name);
      ok_ = insert.Execute() == 0;
    }
    ok_ = ok_ && transaction.Commit();
  }
  bool Ok() const { return ok_; }
  // Every row to the other folder.
  bool Move() {
    folder_ = 3 - folder_;
    return Each(u"UPDATE bench_rows SET folder = ?2, name = name WHERE oid = ?1");
  }
  // Every row copied into a new one.
  bool Copy() {
    return Each(u"INSERT INTO bench_rows (folder, name, data) SELECT ?2 + 2, name, data FROM bench_rows WHERE oid = ?1");
  }

 private:
  bool Each(const char16_t* sql) {
    CSQLiteTransaction transaction(&engine_.DB(), false, u"bench_fileop::BareRows", __LINE__);
    if (!transaction.BeginTrans()) return false;
    CRKSQLite::CStatement statement(&engine_.DB());
    if (statement.Prepare(sql) != 0) return false;
    for (int i = 1; i <= rows_; ++i) {
      statement.BindInt(1, i);
      statement.BindInt(2, folder_);
      if (statement.Execute() != 0) return false;
    }
    return transaction.Commit();
  }
  CRKEngine5& engine_;
  int rows_;
  int folder_ = 1;
  bool ok_ = false;
};

// An engine on a new database in its own folder, with its trash there; the
// metadata tool is left out, since the operations need none.
class BenchDatabase {
 public:
  BenchDatabase() {
    ::setenv("XDG_DATA_HOME", dir_.Posix("data").c_str(), 1);
    log_.Open(dir_.Win(u"engine.log"), 0);
    engine_ = std::make_unique<CRKEngine5>(&log_, nullptr, &fs_);
    engine_->VXPGetProperty(1100)->SetString(CString(dir_.Win(u"cache").c_str()));
    engine_->VXPGetProperty(CRKEngine5::eOptETPath)->SetString(CString(dir_.Win(u"no-tool").c_str()));
    engine_->Metabase().SetCreateLoadsToolListForTesting(false);
    const CString path(dir_.Win(u"bench.rkd5").c_str());
    ok_ = engine_->Create(path, nullptr, 0, CRKEngine5::SCreateInfo()) == 10001u &&
          engine_->Open(path, nullptr, 0, false, true, false) == 10001u;
  }
  ~BenchDatabase() {
    if (engine_) engine_->Close(nullptr, 0);
  }
  BenchDatabase(const BenchDatabase&) = delete;
  BenchDatabase& operator=(const BenchDatabase&) = delete;
  bool Ok() const { return ok_; }
  CRKEngine5& Engine() { return *engine_; }
  CString Win(const std::string& relative) const { return CString(dir_.Win(plat::FromUtf8(relative)).c_str()); }
  UINT AddFolder(const std::string& relative) { return bench_fileop::AddFolder(*engine_, dir_, relative); }

 protected:
  testsupport::TestFolder dir_;
  CTZLLogfile log_;
  VXFileSystem fs_;
  std::unique_ptr<CRKEngine5> engine_;
  bool ok_ = false;
};

}  // namespace bench_fileop
