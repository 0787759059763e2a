#pragma once
// What the file- and folder-operation benchmarks share: an interface that
// asks nothing and answers yes, a catalogued folder made on disk, and an
// engine on a new database in a folder of its own.
#include <cstdlib>
#include <filesystem>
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
