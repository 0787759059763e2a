#pragma once
// The whole-program benchmarks' catalogues and engines: an engine set up as
// the desktop program sets up its own (the install's metadata tool, the
// start-up options, configuration and cache folders of its own), a new
// catalogue of generated rows made through it, and the keyword list a first
// open seeds a catalogue from.
#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>

#include "base/TZLLogfile.h"
#include "base/VXFileSystem.h"
#include "base/VXProperty.h"
#include "engine/core/RKEngine5.h"
#include "plugincore/VXPlugInManager.h"
#include "sq/RKSQLite.h"
#include "testsupport/CatalogFixture.h"
#include "testsupport/TestFolder.h"
#include "win32/Paths.h"

namespace appbench {

inline std::u16string Win(const std::string& posix) { return plat::ToWindowsPath(posix).value_or(u""); }

// The options start-up gives the engine beside its folders and names: 500
// true, 510 and 520 false, 640 and 680 true, 630 1, 650 and 660 100, 670
// 75, the thumbnail size 800 by 810.
inline void EngineOptions(CRKEngine5& engine) {
  const std::pair<int, __int64> options[] = {{500, 1}, {510, 0}, {520, 0}, {640, 1},   {680, 1},  {630, 1},
                                             {650, 100}, {660, 100}, {670, 75}, {800, 640}, {810, 480}};
  for (const auto& [id, value] : options) {
    VXProperty* property = engine.VXPGetProperty(id);
    if (!property) continue;
    if (property->Template() && property->Template()->Properties().Type == VXPropertySchema::TypeBool)
      property->SetBool(value != 0);
    else
      property->SetInt(value);
  }
}

// An engine as the program makes it, in folders below root: the install's
// metadata tool, a configuration and a cache folder of its own.
inline std::unique_ptr<CRKEngine5> Engine(CTZLLogfile* log, VXFileSystem* files, VXPlugInManager* plugins,
                                          const std::string& install, const std::string& root) {
  namespace fs = std::filesystem;
  auto engine = std::make_unique<CRKEngine5>(log, plugins, files);
  for (const char* folder : {"config", "previewcache"}) fs::create_directories(root + "/" + folder);
  engine->VXPGetProperty(35)->SetString(u"bench");
  engine->VXPGetProperty(CRKEngine5::eOptConfigFolder)->SetString(CString((Win(root + "/config") + u"\\").c_str()));
  engine->VXPGetProperty(CRKEngine5::eOptUILangID)->SetString(u"en");
  engine->VXPGetProperty(CRKEngine5::eOptETPath)->SetString(CString(Win(install + "/exiftool/exiftool").c_str()));
  EngineOptions(*engine);
  engine->VXPGetProperty(1100)->SetString(CString((Win(root + "/previewcache") + u"\\").c_str()));
  return engine;
}

// A new catalogue of that many files (a hundredth as many folders, at least
// one, and 50 categories), made by Create with the install's tool and filled
// through the catalogue fixture writer; root holds the writer's folders.
inline bool WriteCatalogue(const std::string& install, const std::string& root, const std::string& database,
                           UINT fileCount) {
  CTZLLogfile log;
  VXFileSystem files;
  std::unique_ptr<CRKEngine5> engine = Engine(&log, &files, nullptr, install, root);
  const CString path(Win(database).c_str());
  if (engine->Create(path, nullptr, 0, CRKEngine5::SCreateInfo()) != 10001u) return false;
  engine->Close(nullptr, 0);
  CRKSQLite db;
  const bool written = db.Open(path.GetString(), 1, false, true, true, 10) == 0 &&
                       testsupport::WriteCatalogFixture(db, fileCount, std::max<UINT>(1, fileCount / 100), 50);
  db.Close();
  return written;
}

// The first open of a catalogue without keywords seeds them from the shared
// folder's keyword list; without one it logs an error, and the close that
// follows waits on the reminder of logged errors, which nobody answers in a
// benchmark. shared: the shared folder, relative to the folder dir.
inline void WriteKeywordList(const testsupport::TestFolder& dir, const std::string& shared) {
  dir.Write(shared + "/config/rkthescore.rkths",
            "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<vx_thesaurus><thesaurus>"
            "<tentry xml:id=\"VKW\"><names><name xml:lang=\"en\">Keywords</name></names></tentry>"
            "</thesaurus></vx_thesaurus>\n");
}

}  // namespace appbench
