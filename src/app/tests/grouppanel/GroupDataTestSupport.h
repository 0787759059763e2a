#pragma once
// What the data-driven category dialogs' tests share: the program with the
// program's own resource file (its dialog texts and level properties) on
// the offscreen platform, and a catalogue of 13 JPEG files in a folder of
// the test's own, copies of files made once per run of the test program
// (their metadata written by the real ExifTool), imported through the tool: file n (1 ... 12) has the camera model "A100",
// "B200" or "C300" (n % 3), the original date in 2021 or 2022 (n % 2) and
// the city "Berlin", "Paris", "Rome" or "Oslo" (n % 4); file 13 has none of
// them, only an artist whose values the catalogue then forgets, so that
// the artist tag is known and holds no values. The engine is lent to the
// application; the category "By data" (no definition yet) and "Plain"
// exist.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/TZLLogfile.h"
#include "base/VXFileSystem.h"
#include "dll/engine/tests/support/ETToolFixture.h"
#include "engine/catalog/RKGroup5.h"
#include "engine/catalog/VXDataGrouper.h"
#include "engine/core/RKEngine5.h"
#include "engine/core/RKURI.h"
#include "engine/metabase/VXETWrapper.h"
#include "engine/metabase/VXMetabase.h"
#include "engine/updatequeue/RKEngineUpdateQueue.h"
#include "sq/RKSQLite.h"
#include "src/app/tests/dbview/DbViewTestSupport.h"
#include "src/app/tests/panes/TreeModelsTestSupport.h"
#include "testsupport/CatalogFixture.h"
#include "testsupport/OwnProgram.h"
#include "testsupport/SharedRunFiles.h"
#include "testsupport/TestFolder.h"
#include "testsupport/ToolOutput.h"
#include "win32/OleDateTime.h"
#include "win32/Paths.h"
#include "win32/TextConv.h"

namespace groupdatatest {

constexpr UINT kFiles = 13, kTagged = 12;

inline const char* CameraOf(UINT n) { return n % 3 == 0 ? "A100" : n % 3 == 1 ? "B200" : "C300"; }
inline const char* YearOf(UINT n) { return n % 2 ? "2021" : "2022"; }
inline const char* CityOf(UINT n) {
  static const char* const cities[] = {"Berlin", "Paris", "Rome", "Oslo"};
  return cities[n % 4];
}

inline std::u16string ShippedResources() {
  const auto path =
      plat::ToWindowsPath(testsupport::OwnProgramFolder() + "/../share/Quelltar/Orvida5/resources/orvida5res.xml");
  return path ? *path : std::u16string();
}

// The 13 files with their tags into the folder: one picture, copied, then
// one tool run per file writes its tags. True when all are there.
inline bool MakeGroupDataFiles(const std::filesystem::path& files) {
  testsupport::ToolOutput({"vips", "black", (files / "IMG_1.jpg").string(), "8", "8", "--bands", "3"});
  std::error_code error;
  for (UINT n = 2; n <= kFiles; ++n)
    std::filesystem::copy_file(files / "IMG_1.jpg", files / ("IMG_" + std::to_string(n) + ".jpg"), error);
  for (UINT n = 1; n <= kFiles; ++n) {
    const std::string path = (files / ("IMG_" + std::to_string(n) + ".jpg")).string();
    if (n > kTagged) {
      testsupport::ToolOutput({"exiftool", "-q", "-overwrite_original", "-IFD0:Artist=Ann", path});
      continue;
    }
    const std::string date = std::string(YearOf(n)) + ":0" + std::to_string(1 + n % 9) + ":1" +
                             std::to_string(n % 10) + " 10:00:00";
    testsupport::ToolOutput({"exiftool", "-q", "-overwrite_original", std::string("-IFD0:Model=") + CameraOf(n),
                             "-ExifIFD:DateTimeOriginal=" + date, std::string("-IPTC:City=") + CityOf(n), path});
  }
  for (UINT n = 1; n <= kFiles; ++n)
    if (std::filesystem::file_size(files / ("IMG_" + std::to_string(n) + ".jpg"), error) == 0 || error) return false;
  return true;
}

// The tagged files, made once per run of the test program (SharedRunFiles.h):
// each catalogue copies them into its own folder.
inline std::filesystem::path SharedGroupDataFiles() {
  return testsupport::SharedRunFiles("group-data-files", MakeGroupDataFiles);
}

class Catalogue {
 public:
  explicit Catalogue(const testsupport::TestFolder& folder) : folder_(folder) {
    const std::string files = folder.Posix("files");
    std::filesystem::create_directories(files);
    const std::filesystem::path shared = SharedGroupDataFiles();
    if (shared.empty()) {
      failure = "the tagged files";
      return;
    }
    for (UINT n = 1; n <= kFiles; ++n) {
      const std::string name = "IMG_" + std::to_string(n) + ".jpg";
      std::error_code error;
      if (!std::filesystem::copy_file(shared / name, files + "/" + name, error)) {
        failure = "copying " + name;
        return;
      }
    }
    testsupport::CatalogFixtureRoot root;
    root.location = CRKURI(folder.Win(u"files") + u"\\", true).AsString();
    root.serial = u"";
    root.updated = COleDateTime::GetCurrentTime().m_dt + 1;
    engine_ = treemodelstest::OpenWrittenCatalogue(&log_, &fs_, folder, u"groupdata", [&](CRKSQLite& db) {
      return testsupport::WriteCatalogFixture(db, kFiles, 1, 0, {}, root);
    });
    if (!engine_) {
      failure = "the catalogue";
      return;
    }
    engine_->UpdateQueue().Enable(false);
    engine_->VXPGetProperty(CRKEngine5::eOptETPath)->SetString(CString(ettest::ToolPath().c_str()));
    std::vector<VXMetabase::SFileDef> defs;
    for (UINT n = 1; n <= kFiles; ++n) defs.push_back({n, VXMetabase::SFileDef::eImportNew, 0});
    VXETWrapper driver(nullptr, ettest::ToolPath().c_str());
    if (!engine_->Metabase().ImportFiles(defs, 0, &driver, nullptr)) {
      failure = "the import";
      return;
    }
    camera = TagNamed(u"Model");
    date = TagNamed(u"DateTimeOriginal");
    city = TagNamed(u"City");
    artist = TagNamed(u"Artist");
    if (!camera || !date || !city || !artist) {
      failure = "the imported tags";
      return;
    }
    CString forget;
    forget.Format(u"DELETE FROM md_tag_data WHERE tag_oid = %u", artist);
    if (engine_->DB().Execute(forget.GetString()) != 0) failure = "forgetting the artist";
    // The tool's names become the tags' display names, as its tag list would give them.
    VXMetabase& store = engine_->Metabase();
    const CString lang = store.LangID(), uiLang = store.UILangID();
    CString names;
    names.Format(u"INSERT INTO md_tag_name (tag_oid, lang, value) SELECT oid, '%s', tag FROM md_tag", lang.GetString());
    if (engine_->DB().Execute(names.GetString()) != 0 || !store.Close() ||
        !store.Open(&engine_->DB(), lang, uiLang, false)) {
      failure = "the tag names";
      return;
    }
    byData = AddCategory(u"By data");
    plain = AddCategory(u"Plain");
    if (!byData || !plain) failure = "the categories";
  }
  ~Catalogue() {
    if (engine_) engine_->Close(nullptr, 0);
  }

  CRKEngine5& Engine() { return *engine_; }
  // The tag the import made for the tool's tag of that name.
  UINT TagNamed(const char16_t* name) {
    CString sql;
    sql.Format(u"SELECT oid FROM md_tag WHERE tag = '%s' ORDER BY oid LIMIT 1", name);
    CRKSQLite::CStatement statement(&engine_->DB());
    if (statement.Prepare(sql.GetString()) != 0 || statement.Step() != 100) return 0;
    return static_cast<UINT>(statement.GetInt(0));
  }
  UINT AddCategory(const char16_t* name) {
    CRKGroup5 group;
    group.Name() = name;
    return engine_->AddGroup(&group, false) == 10001u ? group.Oid() : 0;
  }
  // An enabled level of the tag, TrimBlanks on.
  static VXDataGrouper::SLevel Level(UINT tag, DWORD more = 0) {
    VXDataGrouper::SLevel level;
    level.Clear();
    level.tag = tag;
    level.flags = VXDataGrouper::SLevel::eEnabled | VXDataGrouper::SLevel::eTrimBlanks | more;
    return level;
  }
  // The year level: the first four characters of the date.
  VXDataGrouper::SLevel YearLevel() const {
    VXDataGrouper::SLevel level = Level(date, VXDataGrouper::SLevel::eSubString);
    level.substrstart = 1;
    level.substrlen = 4;
    return level;
  }

  UINT camera = 0, date = 0, city = 0, artist = 0;
  UINT byData = 0, plain = 0;
  std::string failure;

 private:
  const testsupport::TestFolder& folder_;
  CTZLLogfile log_;
  VXFileSystem fs_;
  std::unique_ptr<CRKEngine5> engine_;
};

// The program with the shipped texts, then the catalogue lent to it.
struct Rig {
  Rig() : program(folder, CSize(1200, 800), {}, ShippedResources()), db(folder) {
    ready = program.Started() && db.failure.empty();
    if (ready) program.App().LendEngineForTesting(&db.Engine());
  }
  ~Rig() { program.App().LendEngineForTesting(nullptr); }
  CWnd& Host() { return program.HostWindow(); }

  testsupport::TestFolder folder;
  dbviewtest::Program program;
  Catalogue db;
  bool ready = false;
};

// "name (count)" of every node below the root with its children in braces,
// siblings sorted and joined by blanks: the tree sorts what the engine
// leaves in its own order.
inline std::string Render(const VXDataGrouperGroup& node) {
  std::vector<std::string> parts;
  for (const VXGroupBase* base : node.Children()) {
    const auto* child = dynamic_cast<const VXDataGrouperGroup*>(base);
    if (!child) continue;
    CBitVector files;
    child->Calculate(files, false);
    std::string part = plat::ToUtf8(std::u16string(child->Name().GetString())) + " (" +
                       std::to_string(files.Count()) + ")";
    const std::string below = Render(*child);
    if (!below.empty()) part += "{" + below + "}";
    parts.push_back(part);
  }
  std::sort(parts.begin(), parts.end());
  std::string out;
  for (const std::string& part : parts) out += (out.empty() ? "" : " ") + part;
  return out;
}

}  // namespace groupdatatest
