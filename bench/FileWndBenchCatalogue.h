#pragma once
// The catalogue the file window's benches read: made by the engine's Create
// in a folder of the test's, filled by the catalogue fixture writer and
// opened by the same engine, so that items read their files as the
// program's do.
#include <cstdio>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>

#include "base/TZLLogfile.h"
#include "base/VXProperty.h"
#include "base/VXFileSystem.h"
#include "engine/catalog/RKCatFile5.h"
#include "engine/core/RKEngine5.h"
#include "sq/RKSQLite.h"
#include "testsupport/CatalogFixture.h"
#include "testsupport/TestFolder.h"
#include "win32/TextConv.h"

// Runs the statements in order, for a catalogue's more rows; false, with
// the database's message printed, at the first that fails.
inline bool FileWndBenchRunSteps(CRKSQLite& db, std::initializer_list<const char16_t*> steps) {
  for (const char16_t* step : steps)
    if (db.Execute(step) != 0) {
      std::printf("  the rows could not be written: %s\n", plat::ToUtf8(db.GetLastErrorMsg().GetString()).c_str());
      return false;
    }
  return true;
}

class FileWndBenchCatalogue {
 public:
  // files in folders, each shaped by shape; more runs on the written file
  // before the engine opens it (may be empty).
  FileWndBenchCatalogue(const testsupport::TestFolder& folder, const std::u16string& name, UINT files, UINT folders,
                        const std::function<void(CRKCatFile5&)>& shape,
                        const std::function<bool(CRKSQLite&)>& more = {})
      : engine_(std::make_unique<CRKEngine5>(&log_, nullptr, &fileSystem_)) {
    const CString path(folder.Win(name).c_str());
    engine_->VXPGetProperty(1100)->SetString(CString(folder.Win(u"cache").c_str()));
    if (engine_->Create(path, nullptr, 0, CRKEngine5::SCreateInfo()) != 10001u) return;
    engine_->Close(nullptr, 0);
    {
      CRKSQLite db;
      if (db.Open(path.GetString(), 1, false, true, true, 10) != 0) return;
      if (!testsupport::WriteCatalogFixture(db, files, folders, 0, shape)) return;
      if (more && !more(db)) return;
    }
    opened_ = engine_->Open(path, nullptr, 0, false, true, false) == 10001u;
  }

  // False when a step failed; the engine is then not open.
  bool Opened() const { return opened_; }
  CRKEngine5& Engine() { return *engine_; }
  CTZLLogfile& Log() { return log_; }

 private:
  CTZLLogfile log_;
  VXFileSystem fileSystem_;
  std::unique_ptr<CRKEngine5> engine_;
  bool opened_ = false;
};
