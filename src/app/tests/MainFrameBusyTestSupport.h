#pragma once
// The program around a main frame for the tests of its busy and progress
// services: the GUI on the offscreen platform, a settings database and a
// resource file the test writes, the application object, and a frame that
// is the shown main window.
#include <cstring>
#include <string>

#include "base/TZLLogfile.h"
#include "sq/VXSettingsStore.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/mainframe/MainFrame.h"
#include "src/app/resmanager/RKResManager.h"
#include "testsupport/OffscreenGui.h"
#include "testsupport/ResourceFiles.h"
#include "testsupport/TestFolder.h"
#include "ui/Monitors.h"
#include "ui/WinUser.h"

namespace busytest {

inline std::string String(const char* id, const char* text) {
  return std::string("<str resid=\"") + id + "\"><s xml:lang=\"x-default\">" + text + "</s></str>";
}

class Program {
 public:
  // strings: more of the string table; bitmaps: more of the bitmap table;
  // messages: the message table's groups.
  explicit Program(const testsupport::TestFolder& folder, const std::string& strings = {},
                   const std::string& bitmaps = {}, const std::string& messages = {}) {
    plat::ui::SetMonitorsForTesting("1280x800+0+0");
    started_ = testsupport::StartOffscreenGui("app_busy_tests") &&
               VXSettingsStore::Instance()->Open(folder.Win(u"settings.vxs").c_str(), true, u"settings", true);
    app_.GetLog()->Open(folder.Win(u"log.txt").c_str(), 10);
    testsupport::ResourceFile file = testsupport::CompleteResourceFile(1, 5);
    file.Set("string_table", "<string_group>" + String("VXR_APP_APPNAME", "Orvida (test)") +
                                 String("VXR_MAINFRAME_STATUSBAR_READYMSG", "Ready") + strings + "</string_group>");
    if (!bitmaps.empty()) file.Set("bitmap_table", file.Section("bitmap_table") + bitmaps);
    if (!messages.empty()) file.Set("message_table", messages);
    const std::u16string resources = file.WriteTo(folder, "orvida5res.xml");
    CString error;
    started_ = started_ && CRKResManager::Instance()->Load(resources.c_str(), error, false);
    app_.SetFirstRunForTesting(false);
    started_ = started_ && frame_.Create(nullptr, u"", WS_OVERLAPPEDWINDOW, CRect(20, 20, 820, 620)) != FALSE;
    if (!started_) return;
    AfxSetMainWnd(&frame_);
    frame_.ShowWindow(SW_SHOWNORMAL);
    frame_.UpdateWindow();
  }
  ~Program() {
    if (AfxGetMainWnd() == &frame_) AfxSetMainWnd(nullptr);
    if (frame_.GetSafeHwnd()) frame_.DestroyWindow();
    app_.GetLog()->Close();
    VXSettingsStore::Instance()->Close();
  }
  bool Started() const { return started_; }
  CMainFrame& Frame() { return frame_; }
  COrvidaApp& App() { return app_; }

 private:
  COrvidaApp app_;
  CMainFrame frame_;
  bool started_ = false;
};

}  // namespace busytest
