#pragma once
// A database of the test's for the whole program's sessions: made and
// opened once with the install's metadata tool (whose version the database
// then records, so that the program's first open has nothing to bring up to
// date), copied to the target, then given that many catalogued files (none:
// an empty database).
#include <filesystem>
#include <memory>
#include <string>

#include "base/TZLLogfile.h"
#include "base/VXFileSystem.h"
#include "base/VXProperty.h"
#include "engine/core/RKEngine5.h"
#include "sq/RKSQLite.h"
#include "testsupport/CatalogFixture.h"
#include "testsupport/TestFolder.h"
#include "win32/TextConv.h"

namespace apptest {

inline bool WriteDesktopDatabase(const std::string& exifTool, const std::string& target, UINT fileCount) {
  std::filesystem::create_directories(std::filesystem::path(target).parent_path());
  CTZLLogfile log;
  VXFileSystem files;
  testsupport::TestFolder scratch;
  {
    auto engine = std::make_unique<CRKEngine5>(&log, nullptr, &files);
    engine->VXPGetProperty(1100)->SetString(CString(scratch.Win(u"cache").c_str()));
    engine->VXPGetProperty(CRKEngine5::eOptLangID)->SetString(u"en");
    engine->VXPGetProperty(CRKEngine5::eOptETPath)
        ->SetString(CString(plat::ToWindowsPath(exifTool).value_or(u"").c_str()));
    const CString path(scratch.Win(u"photos.rkd5").c_str());
    if (engine->Create(path, nullptr, 0, CRKEngine5::SCreateInfo()) != 10001u) return false;
    engine->Close(nullptr, 0);
    if (engine->Open(path, nullptr, 0, false, true, false) != 10001u) return false;
    engine->Close(nullptr, 0);
  }
  std::filesystem::copy_file(scratch.Posix("photos.rkd5"), target);
  if (fileCount == 0) return true;
  CRKSQLite db;
  const bool written = db.Open(plat::ToWindowsPath(target).value_or(u"").c_str(), 1, false, true, true, 10) == 0 &&
                       testsupport::WriteCatalogFixture(db, fileCount, 1, 0);
  db.Close();
  return written;
}

}  // namespace apptest
