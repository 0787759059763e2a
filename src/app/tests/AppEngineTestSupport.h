#pragma once
// An engine over a catalogue in the test's folder, for the tests of the
// program's windows and services: the catalogue of the name is made once,
// then opened read-only or writable, with its cache in the folder and no
// metadata tool.
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "base/TZLLogfile.h"
#include "base/VXFileSystem.h"
#include "base/VXProperty.h"
#include "engine/core/RKEngine5.h"
#include "engine/metabase/VXMetabase.h"
#include "sq/RKSQLite.h"
#include "testsupport/CatalogFixture.h"
#include "testsupport/FixtureTimer.h"
#include "testsupport/TestFolder.h"
#include "win32/TextConv.h"

namespace apptest {

// Null when the catalogue cannot be made or opened.
inline std::unique_ptr<CRKEngine5> OpenTestCatalogue(CTZLLogfile* log, VXFileSystem* files,
                                                     const testsupport::TestFolder& folder, const std::u16string& name,
                                                     bool readOnly) {
  auto engine = std::make_unique<CRKEngine5>(log, nullptr, files);
  engine->VXPGetProperty(1100)->SetString(CString(folder.Win(u"cache").c_str()));
  engine->VXPGetProperty(CRKEngine5::eOptLangID)->SetString(u"en");
  engine->Metabase().SetCreateLoadsToolListForTesting(false);
  engine->VXPGetProperty(CRKEngine5::eOptETPath)->SetString(CString(folder.Win(u"no-tool\\exiftool").c_str()));
  const CString path(folder.Win(name + u".rkd5").c_str());
  if (!std::filesystem::exists(folder.Posix(plat::ToUtf8(name) + ".rkd5"))) {
    CRKEngine5::SCreateInfo info;
    if (testsupport::TimedFixture(testsupport::fixturekind::kCatalogue,
                                  [&] { return engine->Create(path, nullptr, 0, info); }) != 10001u)
      return nullptr;
    engine->Close(nullptr, 0);
  }
  if (engine->Open(path, nullptr, 0, readOnly, true, false) != 10001u) return nullptr;
  return engine;
}

// A writable catalogue of the files IMG_1.jpg .. IMG_<fileCount>.jpg in
// C:\Fixture\ (testsupport::WriteCatalogFixture), with as many top-level
// categories as asked, made anew and opened; null when it cannot be made or
// opened.
inline std::unique_ptr<CRKEngine5> OpenFixtureCatalogue(CTZLLogfile* log, VXFileSystem* files,
                                                        const testsupport::TestFolder& folder,
                                                        const std::u16string& name, UINT fileCount,
                                                        UINT folderCount = 1,
                                                        const std::function<void(CRKCatFile5&)>& shape = {},
                                                        UINT categoryCount = 0) {
  auto engine = std::make_unique<CRKEngine5>(log, nullptr, files);
  engine->VXPGetProperty(1100)->SetString(CString(folder.Win(u"cache").c_str()));
  engine->Metabase().SetCreateLoadsToolListForTesting(false);
  engine->VXPGetProperty(CRKEngine5::eOptETPath)->SetString(CString(folder.Win(u"no-tool\\exiftool").c_str()));
  const std::u16string path = folder.Win(name + u".rkd5");
  const auto create = [&] { return engine->Create(CString(path.c_str()), nullptr, 0, CRKEngine5::SCreateInfo()); };
  if (testsupport::TimedFixture(testsupport::fixturekind::kCatalogue, create) != 10001u) return nullptr;
  engine->Close(nullptr, 0);
  {
    CRKSQLite db;
    if (db.Open(path.c_str(), 1, false, true, true, 10) != 0) return nullptr;
    if (!testsupport::WriteCatalogFixture(db, fileCount, folderCount, categoryCount, shape)) return nullptr;
  }
  if (engine->Open(CString(path.c_str()), nullptr, 0, false, true, false) != 10001u) return nullptr;
  return engine;
}

}  // namespace apptest
