#pragma once
// What the file- and folder-operation benchmarks share: an interface that
// asks nothing and answers yes, and a catalogued folder made on disk.
#include <filesystem>
#include <string>
#include <vector>

#include "base/VXFileSystem.h"
#include "engine/RKEngine5.h"
#include "engine/RKEngine5FileOp.h"
#include "engine/RKURI.h"
#include "engine/catalog/RKCatalog.h"
#include "engine/catalog/RKFolder5.h"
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

}  // namespace bench_fileop
