#pragma once
// The program around the HTML template panel's tests on an X server of each
// test's own: the GUI on Qt's xcb platform, a settings database, a log, the
// program's own resource file, the application object in English with its
// preferences, the app-panel folder in the test's folder (the test writes
// its templates there) and, on request, a catalogue of fixture files lent
// to the application. A page's answers come back as text.
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/VXProperty.h"
#include "engine/catalog/RKCatFile5.h"
#include "sq/VXSettingsStore.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/panes/RKHTMLWnd.h"
#include "src/app/resmanager/RKResManager.h"
#include "src/app/settings/AppSettings.h"
#include "src/app/tests/AppEngineTestSupport.h"
#include "testsupport/HtmlPageCalls.h"
#include "testsupport/OffscreenGui.h"
#include "testsupport/OwnProgram.h"
#include "testsupport/TestFolder.h"
#include "testsupport/WebEngineXvfb.h"
#include "ui/Gui.h"
#include "win32/TextConv.h"

namespace htmlpaneltest {

class Program {
 public:
  // True in the test's own process once the program runs on the test's X
  // server; false in the first process, which has taken the verdict over.
  bool Start() {
    if (!testsupport::InWebEngineProcessOnXvfb()) return false;
    ::setenv("QT_QPA_PLATFORM", "xcb", 1);
    started_ = testsupport::StartTimedGui({"app_panes_xvfb_tests"});
    EXPECT_TRUE(started_);
    if (!started_) return false;
    EXPECT_TRUE(VXSettingsStore::Instance()->Open(folder.Win(u"settings.vxs").c_str(), true, u"settings", true));
    app.GetLog()->Open(folder.Win(u"log.txt").c_str(), 10);
    app.SetLanguageForTesting(u"en");
    const std::optional<std::u16string> resources =
        plat::ToWindowsPath(testsupport::OwnProgramFolder() + "/../share/Quelltar/Orvida5/resources/orvida5res.xml");
    CString error;
    EXPECT_TRUE(resources && CRKResManager::Instance()->Load(resources->c_str(), error, false));
    if (!app.CreateAppSettingsForTesting()) return false;
    app.GetAppSettings()->VXPGetProperty(CAppSettings::ePrefHtmlPanelFolder)->SetString(
        CString(folder.Win(u"apppanel").c_str()));
    return true;
  }
  // A catalogue of count fixture files (each changed by adjust first) lent
  // to the application.
  bool OpenCatalogue(int count, const std::function<void(CRKCatFile5&)>& adjust = {}) {
    engine = apptest::OpenFixtureCatalogue(&log_, &files_, folder, u"panel", count, 1, adjust);
    EXPECT_NE(engine, nullptr);
    if (engine) app.LendEngineForTesting(engine.get());
    return engine != nullptr;
  }
  // After the test's windows are gone.
  void Stop() {
    if (!started_) return;
    app.LendEngineForTesting(nullptr);
    if (engine) engine->Close(nullptr, 0);
    app.GetLog()->Close();
    VXSettingsStore::Instance()->Close();
    plat::ui::StopGui();
  }

  // A file of the app-panel folder.
  void Write(const std::string& relative, const std::string& text) {
    const std::filesystem::path path = folder.Posix("apppanel/" + relative);
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
  }

  testsupport::TestFolder folder;
  COrvidaApp app;

 private:
  bool started_ = false;
  // The engine's log and file system outlive it.
  CTZLLogfile log_;
  VXFileSystem files_;

 public:
  std::unique_ptr<CRKEngine5> engine;
};

// The page function's answer as text; "failed" when the call failed.
inline std::string PageAnswer(CRKHTMLWnd& page, const char16_t* function) {
  VARIANT result;
  if (page.CallScript(function, result, std::vector<CString>{}) != S_OK) return "failed";
  const std::string text = testsupport::ScriptValueText(result);
  return text.rfind("string ", 0) == 0 ? text.substr(7) : text;
}

}  // namespace htmlpaneltest
