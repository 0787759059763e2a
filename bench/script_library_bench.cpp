// The script library's load over a user's folder of 2,000 scripts in 50
// categories (a sub-folder each; every tenth script names the Tools menu
// with a hot key), beside the anchor: the same 2,000 descriptors parsed
// with the XML DOM of platform/xml alone, as the reader loads each one, in
// the same run. The load adds the folder scan, the source checks, the
// localized selections, the sort and the menus.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/VXProperty.h"
#include "sq/VXSettingsStore.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/resmanager/RKResManager.h"
#include "src/app/scripting/RKScriptManager.h"
#include "src/app/settings/AppSettings.h"
#include "testsupport/ResourceFiles.h"
#include "testsupport/TestFolder.h"
#include "win32/TextConv.h"
#include "xml/XmlDom.h"

namespace {

constexpr int kScriptLibraryBenchScripts = 2000, kScriptLibraryBenchCategories = 50;

struct ScriptLibraryBenchData {
  testsupport::TestFolder folder;
  COrvidaApp app;
  std::vector<std::u16string> descriptors;

  ScriptLibraryBenchData() {
    CString error;
    const testsupport::ResourceFile file = testsupport::CompleteResourceFile(1, 5);
    if (!VXSettingsStore::Instance()->Open(folder.Win(u"settings.vxs").c_str(), true, u"settings", true) ||
        !CRKResManager::Instance()->Load(file.WriteTo(folder, "orvida5res.xml").c_str(), error, false) ||
        !app.CreateAppSettingsForTesting()) {
      std::fprintf(stderr, "the program's settings could not be made\n");
      std::abort();
    }
    // The interface's language, as a running program has it: the reader looks for texts in it.
    app.SetLanguageForTesting(u"en");
    app.GetAppSettings()->VXPGetProperty(CAppSettings::ePrefScriptsFolder)->SetString(CString(folder.Win(u"scripts").c_str()));
    for (int i = 0; i < kScriptLibraryBenchScripts; ++i) Write(i);
  }
  ~ScriptLibraryBenchData() { VXSettingsStore::Instance()->Close(); }

  void Write(int i) {
    const std::string category = "Category " + std::to_string(i % kScriptLibraryBenchCategories);
    const std::string base = "scripts/user/" + category + "/Script " + std::to_string(i);
    std::filesystem::create_directories(folder.Posix("scripts/user/" + category));
    std::ofstream(folder.Posix(base + ".baix"), std::ios::binary)
        << "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<orvida_script version=\"1.0\">\n\t<name>Script "
        << i << "</name>\n\t<description>Does the work of script " << i
        << "</description>\n\t<author>Ann</author>\n\t<copyright>(c) 2027</copyright>\n\t<category>" << category
        << "</category>\n" << (i % 10 == 0 ? "\t<menu>tools</menu>\n\t<hotkey>Q</hotkey>\n" : "") << "</orvida_script>\n";
    std::ofstream(folder.Posix(base + ".bas"), std::ios::binary) << "Sub Main\r\nEnd Sub\r\n";
    std::u16string win = folder.Win(u"scripts\\user\\");
    win += plat::FromUtf8(category + "\\Script " + std::to_string(i) + ".baix");
    descriptors.push_back(win);
  }
};

ScriptLibraryBenchData& ScriptLibraryBenchShared() {
  static ScriptLibraryBenchData data;
  return data;
}

void BM_ScriptLibraryLoad(benchmark::State& state) {
  ScriptLibraryBenchData& data = ScriptLibraryBenchShared();
  CRKScriptManager& manager = *data.app.GetScriptManager();
  for (auto _ : state) {
    manager.Load();
    // Plus the database and the application entries.
    if (manager.Scripts().size() != kScriptLibraryBenchScripts + 2) state.SkipWithError("scripts are missing");
  }
  state.SetItemsProcessed(state.iterations() * kScriptLibraryBenchScripts);
}

// The anchor: each descriptor loaded into a DOM document as the reader sets it up, nothing more.
void BM_ScriptLibraryParsePlatformXml(benchmark::State& state) {
  ScriptLibraryBenchData& data = ScriptLibraryBenchShared();
  for (auto _ : state) {
    for (const std::u16string& path : data.descriptors) {
      IXMLDOMDocument2Ptr document;
      if (FAILED(IXMLDOMDocument::CreateInstance(&document)) || !document) state.SkipWithError("no document");
      document->Putasync(false);
      document->PutvalidateOnParse(true);
      document->PutresolveExternals(false);
      document->PutpreserveWhiteSpace(true);
      if (!document->load(_variant_t(path.c_str()))) state.SkipWithError("a descriptor did not parse");
    }
  }
  state.SetItemsProcessed(state.iterations() * kScriptLibraryBenchScripts);
}

BENCHMARK(BM_ScriptLibraryParsePlatformXml)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScriptLibraryLoad)->Unit(benchmark::kMillisecond);

}  // namespace
