#pragma once
// The viewer benches' catalogue: an engine in the bench's folder over a
// plug-in configuration that reads JPEG files only, its database made and
// open with the folder "tree" added, no metadata tool, and the engine's
// cache ready for the viewer's loader. Each call says on stderr why it
// failed. The engine keeps pointers to the log, plug-ins and file system,
// so they live beside it and are closed after it.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "base/TZLLogfile.h"
#include "base/VXFileSystem.h"
#include "base/VXProperty.h"
#include "engine/catalog/RKCatFile5.h"
#include "engine/catalog/RKCatalog.h"
#include "engine/core/RKEngine5.h"
#include "engine/metabase/VXMetabase.h"
#include "plugincore/VXPlugInManager.h"
#include "testsupport/TestFolder.h"
#include "ui/WinUser.h"

namespace bench_tools {

class ViewerBenchCatalogue {
 public:
  ~ViewerBenchCatalogue() {
    if (m_engine) m_engine->Close(nullptr, 0);
  }

  bool Open(const testsupport::TestFolder& folder, const std::u16string& databaseName) {
    std::filesystem::create_directories(folder.Posix("plugins"));
    std::ofstream(folder.Posix("plugins") + "/vxpiconfig.xml")
        << "<?xml version=\"1.0\"?><vxpiconfig><classes><class tag=\"image\" id=\"1\"><name><n xml:lang=\"en\">Image"
           "</n></name></class></classes><formats><format tag=\"JPEG\" class=\"image\" id=\"1\" priority=\"0\"><name>"
           "<n xml:lang=\"en\">JPEG file</n></name><extensions><ext>.JPG</ext></extensions>"
           "<capabilities><c>read</c></capabilities></format></formats></vxpiconfig>";
    m_log.Open(folder.Win(u"engine.log"), 1);
    if (!m_plugIns.Startup(&m_log, CString(folder.Win(u"plugins").c_str()), nullptr)) {
      std::fprintf(stderr, "the plug-ins did not start\n");
      return false;
    }
    const CString path(folder.Win(databaseName).c_str());
    m_engine = std::make_unique<CRKEngine5>(&m_log, &m_plugIns, &m_files);
    m_engine->VXPGetProperty(1100)->SetString(CString(folder.Win(u"cache").c_str()));
    m_engine->VXPGetProperty(CRKEngine5::eOptETPath)->SetString(CString(folder.Win(u"no-tool\\exiftool").c_str()));
    m_engine->Metabase().SetCreateLoadsToolListForTesting(false);
    if (m_engine->Create(path, nullptr, 0, CRKEngine5::SCreateInfo()) != 10001 ||
        (!m_engine->IsOpen() && m_engine->Open(path, nullptr, 0, false, true, false) != 10001)) {
      std::fprintf(stderr, "cannot create and open the database\n");
      return false;
    }
    if (m_engine->AddFolder(CString(folder.Win(u"tree\\").c_str()), m_folderId) != 10001) {
      std::fprintf(stderr, "cannot add the folder\n");
      return false;
    }
    return true;
  }

  // The id of the file of "tree" added to the catalogue; 0 when it could not be.
  UINT AddFile(const std::string& name) {
    const CString fileName(name.c_str());
    CRKCatFile5 file(fileName, 0, m_folderId);
    if (m_engine->AddFile(&file) != 10001) {
      std::fprintf(stderr, "cannot add %s\n", name.c_str());
      return 0;
    }
    return m_engine->Catalog().LookupFile(fileName, m_folderId);
  }

  // The engine's cache made, with JPEG files shown from their own data
  // (option 690) rather than a cache image, as the loader reads them.
  void PrepareCache() {
    if (!m_engine->CacheManager()) m_engine->InitCacheManager();
    m_engine->VXPGetProperty(690)->SetInt(1);
  }

  CRKEngine5& Engine() { return *m_engine; }

 private:
  class PlugIns : public VXPlugInManager {
   public:
    PlugIns() = default;
  };

  CTZLLogfile m_log;
  PlugIns m_plugIns;
  VXFileSystem m_files;
  std::unique_ptr<CRKEngine5> m_engine;
  UINT m_folderId = 0;
};

// Dispatches what the thread's queue holds.
inline void ViewerBenchPump() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
}

}  // namespace bench_tools
