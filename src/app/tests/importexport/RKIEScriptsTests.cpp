// The script modules, from descriptors and scripts the test writes:
// - the info of a module as its descriptor gives it (the id with the
//   script's path, the drop target bits or the Run button, the texts), as a
//   table;
// - the icon: a bare name beside the script, a path as written, a missing
//   one logged and left empty, the program's own without one;
// - a run has the script manager run the descriptor's script with the
//   dropped files; while a script runs a second run beeps and nothing runs;
//   both answer false.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "src/app/importexport/RKIEGroupsImport.h"
#include "src/app/importexport/RKIEScripts.h"
#include "src/app/mainframe/MainFrame.h"
#include "src/app/tests/SettingsStoreTestSupport.h"
#include "src/app/tests/importexport/ImageExportTestSupport.h"
#include "src/app/tests/scripting/CodeEditorTestSupport.h"
#include "src/app/tests/scripting/ScriptLibrary.h"
#include "testsupport/FileBytes.h"
#include "testsupport/FreshProcess.h"
#include "ui/MessageBox.h"
#include "win32/TextConv.h"

namespace {

class ScriptModuleTest : public apptest::SettingsStoreTest {
 public:
  // The descriptor "<name>.baix" with the plug-in part and its script beside it, read back.
  CRKScriptManager::PScriptInfo Script(const std::string& name, const std::string& plugIn) {
    std::filesystem::create_directories(dir_.Posix("scripts"));
    dir_.Write("scripts/" + name + ".bas", "Sub Run(ctx)\r\nEnd Sub\r\n");
    dir_.Write("scripts/" + name + ".baix",
               scriptlib::Descriptor("<name>" + name + "</name><description>Sends the files</description>"
                                     "<author>A. Writer</author><copyright>(c) 2026 A. Writer</copyright>"
                                     "<plugin><type>Export</type><version>1.2</version>" +
                                     plugIn + "</plugin>"));
    auto script = std::make_shared<CRKScriptManager::SScriptInfo>();
    EXPECT_TRUE(CRKScriptManager::LoadXMLFile(Win("scripts/" + name + ".baix"), *script));
    return script;
  }
  CString Win(const std::string& relative) const {
    std::u16string path = plat::FromUtf8(relative);
    std::replace(path.begin(), path.end(), u'/', u'\\');
    return CString(dir_.Win(path).c_str());
  }
  std::string LogText() {
    app_.GetLog()->Flush();
    return testsupport::FileBytes(dir_.Posix("log.txt"));
  }
};

std::string ScriptsUtf8(const CString& text) { return plat::ToUtf8(text.view()); }

}  // namespace

TEST_F(ScriptModuleTest, TheInfoIsTheDescriptors) {
  struct Case {
    const char* name;
    std::string dropObjects;
    DWORD flags;
  };
  for (const Case& c : {Case{"both", "<drop_object>files</drop_object><drop_object>folders</drop_object>", 0x6003},
                        Case{"none", "", 0x1003},
                        Case{"the rest",
                             "<drop_object>categories</drop_object><drop_object>collections</drop_object>"
                             "<drop_object>hdrop</drop_object>",
                             0x38003},
                        Case{"unknown", "<drop_object>pictures</drop_object>", 0x1003}}) {
    SCOPED_TRACE(c.name);
    CRKIEScripts module(Script(c.name, c.dropObjects + "<drop_extension>.JPG</drop_extension>"));
    ASSERT_TRUE(module.GetInfo());
    const CRKImportExport::SInfo& info = module.Info();
    EXPECT_EQ(info.flags, c.flags);
    EXPECT_EQ(ScriptsUtf8(info.id),
              std::string("6D26212F-12CA-49B8-A11D-904209EA143A") + ScriptsUtf8(Win(std::string("scripts/") + c.name + ".bas")));
    EXPECT_EQ(ScriptsUtf8(info.name), c.name);
    EXPECT_EQ(ScriptsUtf8(info.description), "Sends the files");
    EXPECT_EQ(ScriptsUtf8(info.vendor), "A. Writer");
    EXPECT_EQ(ScriptsUtf8(info.copyright), "(c) 2026 A. Writer");
    EXPECT_EQ(ScriptsUtf8(info.version), "1.2");
    EXPECT_TRUE(info.url.IsEmpty());
    EXPECT_EQ(info.icon, -1);
    EXPECT_EQ(info.kind, 0u);
    ASSERT_EQ(info.extensions.size(), 1u);
    EXPECT_EQ(ScriptsUtf8(info.extensions[0]), ".JPG");
    EXPECT_EQ(module.CreatePreset(), nullptr) << "no presets";
  }
}

TEST_F(ScriptModuleTest, TheIconLiesBesideTheScriptOrWhereItsPathSays) {
  std::filesystem::create_directories(dir_.Posix("icons"));
  std::filesystem::create_directories(dir_.Posix("scripts"));
  dir_.Write("scripts/beside.png", "png");
  dir_.Write("icons/elsewhere.png", "png");
  struct Case {
    const char* name;
    std::string icon;
    std::string expected;
    bool logged;
  };
  const std::vector<Case> cases = {
      {"bare", "beside.png", ScriptsUtf8(Win("scripts/beside.png")), false},
      {"path", ScriptsUtf8(Win("icons/elsewhere.png")), ScriptsUtf8(Win("icons/elsewhere.png")), false},
      {"missing", "gone.png", "", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CRKIEScripts module(Script(c.name, "<iconfilename>" + c.icon + "</iconfilename>"));
    ASSERT_TRUE(module.GetInfo());
    EXPECT_EQ(ScriptsUtf8(module.Info().iconFile), c.expected);
    // The log shows paths as a person reads them.
    const std::string line = std::string("Invalid or missing icon for plug-in script ") + c.name + " (" +
                             dir_.Posix(std::string("scripts/") + c.name + ".bas") + ")";
    EXPECT_EQ(LogText().find(line) != std::string::npos, c.logged) << LogText();
  }
  // Without an icon of its own: the program's, where the program has it.
  CRKIEScripts plain(Script("plain", ""));
  ASSERT_TRUE(plain.GetInfo());
  const CString standard = app_.GetResourceFolder() + CRKIEScripts::kDefaultIcon;
  EXPECT_EQ(ScriptsUtf8(plain.Info().iconFile),
            CRKFile::FileExists(standard.str()) ? ScriptsUtf8(standard) : std::string());
}

// The dropped files reach the descriptor's script; while another script
// runs the drop only beeps.
TEST(ScriptModuleRun, TheScriptRunsWithTheDropUnlessAScriptRuns) {
  if (!testsupport::InFreshProcess()) return;
  codeeditortest::CodeEditorTestsProgram program;
  ASSERT_TRUE(program.ready);
  ASSERT_TRUE(program.ShowDatabase());
  ASSERT_TRUE(program.MakeHost());
  // The frame's script editor from here on: the frame owns and deletes it.
  CRKCodeEditorWW* host = program.host.release();
  program.framed.frame.SetScriptEditorForTesting(host);
  const CString source = program.Script("drop.bas", {"Sub Run(ctx)", "  Dim f", "  Debug.Print \"dropped\";",
                                                     "  For Each f In ctx.Files", "    Debug.Print \" \"; f.OID;",
                                                     "  Next", "  Debug.Print", "End Sub"});
  auto script = std::make_shared<CRKScriptManager::SScriptInfo>();
  script->Name = u"Drop";
  script->SourceFile = source;
  script->Flags = CRKScriptManager::SIF_USER | CRKScriptManager::SIF_PLUGIN_EXPORT;
  script->DropObjects = {u"files"};
  CRKIEScripts module(script);
  ASSERT_TRUE(module.GetInfo());
  SExecutionContext files;
  files.type = exctFile;
  files.ids = {5, 3};

  EXPECT_FALSE(module.Run(nullptr, nullptr, nullptr, nullptr, &files, u"")) << "a script never navigates";
  EXPECT_EQ(program.Printed(), "dropped 5 3\r\n");

  program.written.clear();
  const CString looping = program.Script("loop.bas", {"Sub Main", "  Do: DoEvents: Loop", "End Sub"});
  bool refused = true, running = false;
  unsigned beeps = 0;
  program.frame.step = [&] {
    running = program.framed.frame.IsScriptRunning();
    const unsigned before = plat::ui::MessageBeepsForTesting();
    refused = !module.Run(nullptr, nullptr, nullptr, nullptr, &files, u"");
    beeps = plat::ui::MessageBeepsForTesting() - before;
    EXPECT_TRUE(host->Stop());
  };
  program.frame.PostMessage(codeeditortest::CodeEditorTestsFrame::kStep);
  host->RunFile(looping);
  EXPECT_TRUE(running);
  EXPECT_TRUE(refused);
  EXPECT_EQ(beeps, 1u);
  EXPECT_EQ(program.Printed().find("dropped"), std::string::npos) << program.Printed();
  program.framed.frame.SetScriptEditorForTesting(nullptr);
}

// The manager makes the built-in modules in their order and then one
// module per plug-in script of the library; other scripts make none.
TEST_F(ScriptModuleTest, TheManagerMakesTheBuiltInModulesThenOnePerPlugInScript) {
  ASSERT_TRUE(imageexporttest::StartGuiWithProgramTexts());
  ASSERT_TRUE(app_.CreateAppSettingsForTesting());
  app_.GetAppSettings()->VXPGetProperty(CAppSettings::ePrefScriptsFolder)->SetString(Win("library"));
  std::filesystem::create_directories(dir_.Posix("library/user"));
  dir_.Write("library/user/send.bas", "Sub Run(ctx)\r\nEnd Sub\r\n");
  dir_.Write("library/user/send.baix",
             scriptlib::Descriptor("<name>Send</name><plugin><type>Export</type>"
                                   "<drop_object>files</drop_object></plugin>"));
  dir_.Write("library/user/plain.bas", "Sub Main\r\nEnd Sub\r\n");
  dir_.Write("library/user/plain.baix", scriptlib::Descriptor("<name>Plain</name>"));
  app_.GetScriptManager()->Load();
  CRKIEManager manager;
  manager.Load();
  std::vector<std::string> ids;
  for (const CRKImportExport* module : manager.GetModules()) ids.push_back(ScriptsUtf8(module->Info().id));
  const std::vector<std::string> expected = {
      "BEA34F9F-23C7-449A-B4A4-7F8C665AF25B",  // printing
      ScriptsUtf8(CRKImportExport::BuiltIn(CRKImportExport::EBuiltIn::eEMail).id),
      ScriptsUtf8(CString(CRKIEGroupsImport::kModuleId)),
      ScriptsUtf8(CRKImportExport::BuiltIn(CRKImportExport::EBuiltIn::eGroupsExport).id),
      "02982B5C-9D97-4847-989B-8795CB963D84",  // text export
      ScriptsUtf8(CRKImportExport::BuiltIn(CRKImportExport::EBuiltIn::eImageExport).id),
      "6D26212F-12CA-49B8-A11D-904209EA143A" + ScriptsUtf8(Win("library/user/send.bas")),
  };
  EXPECT_EQ(ids, expected);
}
