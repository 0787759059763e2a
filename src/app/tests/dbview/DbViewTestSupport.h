#pragma once
// The program around the database view's and welcome view's tests: the GUI
// on the offscreen platform, a settings database, a log and a resource file
// the test writes (the panes' captions, the welcome page's texts and the
// buttons' commands), the application object with its preferences, and a
// shown main window of a chosen size that records the commands it gets.
// Test clients and a side pane that record what reaches them.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/VXFileSystem.h"
#include "base/VXProperty.h"
#include "sq/VXSettingsStore.h"
#include "src/app/application/AppEvent.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/dbview/ViewWndClientBase.h"
#include "src/app/filewnd/VXFileWnd.h"
#include "src/app/filewnd/VXFileWndContainerBase.h"
#include "src/app/filewnd/ViewPaneFileWndContainerBase.h"
#include "src/app/resmanager/RKResManager.h"
#include "src/app/settings/AppSettings.h"
#include "testsupport/LogFile.h"
#include "testsupport/ModalScript.h"
#include "testsupport/OffscreenGui.h"
#include "testsupport/ResourceFiles.h"
#include "testsupport/TestFolder.h"
#include "ui/Monitors.h"
#include "ui/WinUser.h"
#include "ui/XTPTaskDialog.h"
#include "win32/TextConv.h"

namespace dbviewtest {

// What the folder tree and the file window's groups call the drive C:: its
// mount point "/", with the root volume's label when the volume layer
// knows one.
inline std::string RootDriveText() {
  VXFileSystem::SVolumeInfo volume;
  const bool read = VXFileSystem::GetVolumeInfoStatic(u"C:\\", volume) && !volume.m_strVolumeName.IsEmpty();
  return read ? "/ (" + plat::ToUtf8(volume.m_strVolumeName.view()) + ")" : "/";
}

// The main window: the commands that reach it, in order.
class Host : public CWnd {
 public:
  std::vector<WPARAM> commands;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_COMMAND) commands.push_back(wParam);
    return CWnd::WindowProc(message, wParam, lParam);
  }
};

inline std::string Str(const char* id, const char* text) {
  return std::string("<str resid=\"") + id + "\"><s xml:lang=\"x-default\">" + text + "</s></str>";
}

inline std::string Cmd(const char* id, const char* text) {
  return std::string("<cmd resid=\"") + id + "\"><c xml:lang=\"x-default\">" + text + "</c></cmd>";
}

constexpr UINT kCmdHome = 45901;

// The welcome page's headline holds a written line break. A family's tests
// add strings, messages, ids and menus of their own.
struct MoreResources {
  std::string strings, messages, ids, menus;
  std::string commands;
  // More of the bitmap table, and the picture files it names.
  std::string bitmaps;
  std::vector<std::pair<std::string, std::vector<uint8_t>>> pictures;
};
inline std::u16string Resources(const testsupport::TestFolder& folder, const MoreResources& more = {}) {
  testsupport::ResourceFile file = testsupport::CompleteResourceFile(1, 5);
  file.Set("id_map", "<rid resid=\"ID_FILE_OPEN\">120</rid><rid resid=\"ID_DATABASE_OPEN\">45322</rid>"
                     "<rid resid=\"ID_DATABASE_NEW\">45321</rid><rid resid=\"ID_HELP_TUTORIAL\">45374</rid>"
                     "<rid resid=\"ID_APP_WWWHOME\">45901</rid><rid resid=\"ID_CMD_VIEWWELCOME_TUTORIAL\">45902</rid>"
                     "<rid resid=\"ID_CMD_VIEWWELCOME_HELP\">45903</rid>" +
                         more.ids);
  file.Set("stock_id", "<rid resid=\"ID_APP_EXIT\">57665</rid><rid resid=\"ID_HELP_FINDER\">57667</rid>");
  file.Set("command_table", "<base_id>32000</base_id><command_group>" + Cmd("ID_FILE_OPEN", "&amp;Open") +
                                Cmd("ID_APP_EXIT", "E&amp;xit") + Cmd("ID_DATABASE_OPEN", "&amp;Open Database...") +
                                Cmd("ID_DATABASE_NEW", "&amp;New Database...") +
                                Cmd("ID_HELP_TUTORIAL", "Tutorial") + Cmd("ID_HELP_FINDER", "Help") +
                                Cmd("ID_APP_WWWHOME", "Home page") +
                                Cmd("ID_CMD_VIEWWELCOME_TUTORIAL", "The tutorial of the welcome page") +
                                Cmd("ID_CMD_VIEWWELCOME_HELP", "Help") +
                                more.commands + "</command_group>");
  file.Set("menu_table", "<menu resid=\"IDR_MAINFRAME\"><name><n xml:lang=\"x-default\">&amp;File</n></name>"
                         "<item>ID_FILE_OPEN</item></menu>" +
                             more.menus);
  file.Set("string_table", "<string_group>" + Str("VXR_VIEW_WELCOME_HEADLINE", "Welcome\\nto the test") +
                               Str("VXR_VIEW_WELCOME_SUBHEADLINE", "Open &lt;or&gt; make a database") +
                               Str("VXR_PANEL_FILEWNDCONTAINER_FILTER", "Filter") +
                               Str("VXR_PANEL_FILEWNDCONTAINER_PREVIEW", "Preview") +
                               Str("VXR_PANEL_DBINFO", "Database") + more.strings + "</string_group>");
  if (!more.messages.empty()) file.Set("message_table", "<message_group>" + more.messages + "</message_group>");
  if (!more.bitmaps.empty()) file.Set("bitmap_table", file.Section("bitmap_table") + more.bitmaps);
  for (const auto& picture : more.pictures) file.pictures.push_back(picture);
  return file.WriteTo(folder, "orvida5res.xml");
}

// The resource file is the test's own unless a file is named.
class Program {
 public:
  explicit Program(const testsupport::TestFolder& folder, CSize mainClient = CSize(1200, 800),
                   const MoreResources& more = {}, const std::u16string& resourceFile = {})
      : folder_(folder) {
    plat::ui::SetMonitorsForTesting("1920x1080+0+0");
    started_ = testsupport::StartOffscreenGui("app_dbview_tests") &&
               VXSettingsStore::Instance()->Open(folder.Win(u"settings.vxs").c_str(), true, u"settings", true);
    app_.GetLog()->Open(folder.Win(u"log.txt").c_str(), 10);
    CString error;
    const std::u16string resources = resourceFile.empty() ? Resources(folder, more) : resourceFile;
    started_ = started_ && CRKResManager::Instance()->Load(resources.c_str(), error, false);
    started_ = started_ && app_.CreateAppSettingsForTesting();
    started_ = started_ && host_.CreateEx(0, nullptr, u"host", WS_POPUP | WS_VISIBLE,
                                          CRect(0, 0, mainClient.cx, mainClient.cy), nullptr, 0) != FALSE;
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
  Host host_;
  bool started_ = false;
};

// A file window's container that only has to be told apart.
class Container : public VXFileWndContainerBase {
 public:
  void SetLocked(bool) override {}
  bool IsLocked() const override { return false; }
  void ReloadFileWnd(bool) override {}
  VXFileWndDatabaseView* GetDatabaseView() override { return nullptr; }
};

// A client with its own file window (never shown) over its own container;
// it records its reloads, activations and the store requests it hears.
class Client : public CViewWndClientBase {
 public:
  explicit Client(CViewWndDatabaseClient* owner = nullptr) : CViewWndClientBase(owner), fileWnd(1, &container) {}
  VXFileWnd* GetFileWnd() override { return &fileWnd; }
  void ReloadFileWnd(bool deferred) override {
    if (deferred) return ArmReloadTimer();
    reloadTicks.push_back(::GetTickCount64());
  }
  void ActivateClient(bool active) override {
    CViewWndClientBase::ActivateClient(active);
    activations.push_back(active);
  }
  void OnStoreWorkspaceData() override {
    ++stores;
    if (storesOutliving) ++*storesOutliving;
  }

  Container container;
  VXFileWnd fileWnd;
  std::vector<ULONGLONG> reloadTicks;
  std::vector<bool> activations;
  int stores = 0;
  // A count that outlives the client (a split deletes its clients).
  int* storesOutliving = nullptr;
};

// A side pane that records every container it is bound to.
class SidePane : public CViewPaneFileWndContainerBase {
 public:
  void SetFileWndContainer(VXFileWndContainerBase* container) override {
    CViewPaneFileWndContainerBase::SetFileWndContainer(container);
    calls.push_back(container);
  }
  void StoreLayout() override {}
  std::vector<VXFileWndContainerBase*> calls;
};

// The shown window holding the control: the active one, else the first
// visible top-level window that has it.
inline HWND FindShownDialog(int controlId) {
  HWND active = ::GetActiveWindow();
  if (active && ::GetDlgItem(active, controlId)) return active;
  for (HWND top = active ? ::GetWindow(active, GW_HWNDFIRST) : nullptr; top; top = ::GetWindow(top, GW_HWNDNEXT))
    if (::IsWindowVisible(top) && ::GetDlgItem(top, controlId)) return top;
  return nullptr;
}

// Answers each task dialog the script meets with OK and keeps its main text.
inline void AnswerTaskDialogs(testsupport::ModalScript& script, std::vector<std::string>& shown) {
  script.step = [&shown] {
    HWND dialog = FindShownDialog(kTaskDialogMainInstructionId);
    HWND text = dialog ? ::GetDlgItem(dialog, kTaskDialogMainInstructionId) : nullptr;
    if (!text) return false;
    char16_t buffer[1024] = {};
    ::SendMessageW(text, WM_GETTEXT, 1024, reinterpret_cast<LPARAM>(buffer));
    shown.push_back(plat::ToUtf8(std::u16string(buffer)));
    ::SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    return true;
  };
  script.Start();
}

}  // namespace dbviewtest
