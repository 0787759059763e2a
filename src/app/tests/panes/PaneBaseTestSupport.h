#pragma once
// The program around the panel bases' tests: the GUI on the offscreen
// platform, a settings database, a log and a resource file the test
// writes (with the title of the tests' panes), the application object with
// its preferences, and a shown host window that is the main window and
// hears the docking notifications.
#include <functional>
#include <string>
#include <vector>

#include "base/VXProperty.h"
#include "sq/VXSettingsStore.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/resmanager/RKResManager.h"
#include "src/app/settings/AppSettings.h"
#include "testsupport/LogFile.h"
#include "testsupport/OffscreenGui.h"
#include "testsupport/ResourceFiles.h"
#include "testsupport/TestFolder.h"
#include "ui/Monitors.h"
#include "ui/WinUser.h"
#include "ui/XTPDockingPane.h"

namespace panetest {

// The main window; a test hands its docking notifications to a handler and
// counts the commands that reach it.
class Host : public CWnd {
 public:
  std::function<LRESULT(WPARAM, LPARAM)> onDockingNotify;
  std::vector<WPARAM> commands;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == XTPWM_DOCKINGPANE_NOTIFY && onDockingNotify) return onDockingNotify(wParam, lParam);
    if (message == WM_COMMAND) commands.push_back(wParam);
    return CWnd::WindowProc(message, wParam, lParam);
  }
};

constexpr const char16_t* kTitleID = u"VXR_PANEL_PANETEST";
constexpr const char* kTitle = "Pane of the test";

class Program {
 public:
  explicit Program(const testsupport::TestFolder& folder) : folder_(folder) {
    plat::ui::SetMonitorsForTesting("1280x800+0+0");
    started_ = testsupport::StartOffscreenGui("app_panes_tests") &&
               VXSettingsStore::Instance()->Open(folder.Win(u"settings.vxs").c_str(), true, u"settings", true);
    app_.GetLog()->Open(folder.Win(u"log.txt").c_str(), 10);
    testsupport::ResourceFile file = testsupport::CompleteResourceFile(1, 5);
    file.Set("string_table", std::string("<string_group><str resid=\"VXR_PANEL_PANETEST\"><s xml:lang=\"x-default\">") +
                                 kTitle + "</s></str></string_group>");
    CString error;
    started_ = started_ && CRKResManager::Instance()->Load(file.WriteTo(folder, "orvida5res.xml").c_str(), error, false);
    started_ = started_ && app_.CreateAppSettingsForTesting();
    started_ = started_ && host_.CreateEx(0, nullptr, u"host", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(0, 0, 800, 600),
                                          nullptr, 0) != FALSE;
    if (started_) AfxSetMainWnd(&host_);
  }
  ~Program() {
    if (AfxGetMainWnd() == &host_) AfxSetMainWnd(nullptr);
    if (host_.GetSafeHwnd()) host_.DestroyWindow();
    app_.GetLog()->Close();
    VXSettingsStore::Instance()->Close();
  }
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  bool Started() const { return started_; }
  COrvidaApp& App() { return app_; }
  Host& HostWindow() { return host_; }
  VXProperty* Setting(int id) { return app_.GetAppSettings()->VXPGetProperty(id); }
  std::string Log() {
    app_.GetLog()->Flush();
    return testsupport::LogFileAsUtf8(folder_.Posix("log.txt"));
  }

 private:
  const testsupport::TestFolder& folder_;
  COrvidaApp app_;
  panetest::Host host_;
  bool started_ = false;
};

}  // namespace panetest
