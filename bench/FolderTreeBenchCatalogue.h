#pragma once
// The folder tree benches' catalogue: `count` folders (and as many files)
// written straight into a new catalogue's tables in the bench's folder, no
// metadata tool, the settings store open, the program's own resource file
// loaded (the trees' settings take their shipped defaults and their icon
// strips) and an application object holding the engine and its tree models
// with the folder model loaded (and the category model, for a catalogue
// a bench writes itself). Open answers 0, or the exit code of the
// step that failed (the resource file says why on stderr). The engine
// keeps pointers to the log and the file system, so they live beside it.
#include <cstdio>
#include <functional>
#include <memory>
#include <string>

#include "base/TZLLogfile.h"
#include "base/VXFileSystem.h"
#include "base/VXProperty.h"
#include "engine/core/RKEngine5.h"
#include "engine/metabase/VXMetabase.h"
#include "sq/RKSQLite.h"
#include "sq/VXSettingsStore.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/panes/DBFolderTree.h"
#include "src/app/panes/DBGroupTree.h"
#include "src/app/resmanager/RKResManager.h"
#include "testsupport/CatalogFixture.h"
#include "testsupport/OwnProgram.h"
#include "testsupport/TestFolder.h"
#include "win32/Paths.h"

namespace bench_tools {

class FolderTreeBenchCatalogue {
 public:
  // write, when given, fills the new catalogue's tables instead of the folders.
  int Open(UINT count, const std::function<bool(CRKSQLite&)>& write = {}) {
    const std::u16string path = m_folder.Win(u"folders.rkd5");
    m_engine = std::make_unique<CRKEngine5>(&m_log, nullptr, &m_files);
    m_engine->VXPGetProperty(1100)->SetString(CString(m_folder.Win(u"cache").c_str()));
    m_engine->Metabase().SetCreateLoadsToolListForTesting(false);
    // No metadata tool: its start would run beside the measures.
    m_engine->VXPGetProperty(CRKEngine5::eOptETPath)->SetString(CString(m_folder.Win(u"no-tool\\exiftool").c_str()));
    if (m_engine->Create(CString(path.c_str()), nullptr, 0, CRKEngine5::SCreateInfo()) != 10001u) return 2;
    m_engine->Close(nullptr, 0);
    {
      CRKSQLite db;
      if (db.Open(path.c_str(), 1, false, true, true, 10) != 0) return 3;
      if (write ? !write(db) : !testsupport::WriteCatalogFixture(db, count, count)) return 4;
    }
    if (m_engine->Open(CString(path.c_str()), nullptr, 0, false, true, false) != 10001u) return 5;
    if (!VXSettingsStore::Instance()->Open(m_folder.Win(u"settings.vxs").c_str(), true, u"settings", true)) return 6;
    const auto resources =
        plat::ToWindowsPath(testsupport::OwnProgramFolder() + "/../share/Quelltar/Orvida5/resources/orvida5res.xml");
    CString error;
    if (!resources || !CRKResManager::Instance()->Load(CString(resources->c_str()), error, false)) {
      std::fprintf(stderr, "the resource file does not load: %s\n", plat::ToUtf8(error.view()).c_str());
      return 8;
    }
    m_app.SetFirstRunForTesting(false);
    m_app.CreateAppSettingsForTesting();
    m_app.LendEngineForTesting(m_engine.get());
    if (!m_app.CreateTreeModelsForTesting() || !m_app.GetFolderTree()) return 7;
    m_app.GetFolderTree()->InnerLoadFromDB();
    if (write && m_app.GetGroupTree()) m_app.GetGroupTree()->LoadFromDB();
    return 0;
  }

  // Before the GUI stops: the application lets the engine go, which closes.
  void Close() {
    m_app.LendEngineForTesting(nullptr);
    if (m_engine) m_engine->Close(nullptr, 0);
    VXSettingsStore::Instance()->Close();
  }

  COrvidaApp& App() { return m_app; }
  CDBFolderTree& Model() { return *m_app.GetFolderTree(); }
  CDBGroupTree& GroupModel() { return *m_app.GetGroupTree(); }

 private:
  testsupport::TestFolder m_folder;
  CTZLLogfile m_log;
  VXFileSystem m_files;
  std::unique_ptr<CRKEngine5> m_engine;
  COrvidaApp m_app;
};

}  // namespace bench_tools
