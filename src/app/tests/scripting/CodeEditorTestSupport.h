#pragma once
// The script editor host's tests share this: the host on the offscreen
// platform in a test frame of its own under the program's main frame, with
// the real engine, the application object and a real catalogue shown in
// the frame's database view (CodeEditorTestsProgram); a frame whose posted
// kStep runs the test's next step while a script runs; a dialog manager
// that notes when the thread's dialogs were closed.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/VXProperty.h"
#include "base/VXPropertyHandler.h"
#include "engine/core/RKEngine5.h"
#include "engine/updatequeue/RKEngineUpdateQueue.h"
#include "sq/RKSQLite.h"
#include "sq/VXSettingsStore.h"
#include "src/app/atlclasses/Application.h"
#include "src/app/atlclasses/ExecutionContext.h"
#include "src/app/atlclasses/RKScriptDialogManager.h"
#include "src/app/dbview/ViewWndDatabase.h"
#include "src/app/feedback/RKInfoPopupManager.h"
#include "src/app/scripting/RKCodeEditorWW.h"
#include "src/app/scripting/RKScriptManager.h"
#include "src/app/settings/AppSettings.h"
#include "testsupport/ScopedEnv.h"
#include "src/app/tests/atlclasses/ApplicationTestSupport.h"
#include "src/app/tests/events/AppEventsTestSupport.h"
#include "testsupport/CatalogFixture.h"
#include "testsupport/FreshProcess.h"
#include "ui/WinUser.h"
#include "win32/TextConv.h"

namespace codeeditortest {
inline std::string CodeEditorTestsUtf8(const CString& text) { return plat::ToUtf8(text.GetString()); }

// The window the host lives in, as the script IDE window will hold it; a
// posted kStep runs the test's next step (the host's idle pump delivers it
// while a script runs).
class CodeEditorTestsFrame : public CWnd {
 public:
  static constexpr UINT kStep = WM_USER + 77;
  bool Create() {
    return CreateEx(0, nullptr, u"test frame", WS_POPUP, CRect(0, 0, 640, 480), nullptr, 0) != FALSE;
  }
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == kStep) {
      if (step) step();
      return 0;
    }
    return CWnd::WindowProc(message, wParam, lParam);
  }
  std::function<void()> step;
};

// A dialog manager that notes when the dialogs of a thread are closed, and
// whether the run was still on then.
class CodeEditorTestsDialogs : public CRKScriptDialogManager {
 public:
  void CloseDialogs(uint32_t nOwnerThread) override {
    notes.push_back(nOwnerThread == ::GetCurrentThreadId() && probe && probe() ? "closed while running"
                                                                                : "closed otherwise");
    CRKScriptDialogManager::CloseDialogs(nOwnerThread);
  }
  std::function<bool()> probe;
  std::vector<std::string> notes;
};

// The program with its main frame, the application object, the test's
// engine over a catalogue of six files in two folders, and a scripts
// folder of the test's own.
inline std::string CodeEditorTestsMessages() {
  return "<msg resid=\"VXR_MSG_SCRIPTS_DESIGNMODEHINT\"><m xml:lang=\"x-default\"><cap>HINT design mode</cap>"
         "<ver>Do not show this again</ver></m></msg>"
         "<msg resid=\"VXR_MSG_APP_PLUGINSCRIPT_ERROR\"><m xml:lang=\"x-default\"><cap>PLUGIN {name}: {err}</cap></m></msg>";
}

struct CodeEditorTestsProgram {
  CodeEditorTestsProgram()
      : framed(appevents::String("VXR_SCRIPTS_ALREADY_RUNNING", "A script is already running.") +
                   appevents::String("VXR_PANEL_SCRIPTS_IDE_CAPTION", "Scripts"),
               CodeEditorTestsMessages()),
        library(framed.folder) {
    COrvidaApp& app = framed.program.App();
    app.GetAppSettings()->VXPGetProperty(CAppSettings::ePrefScriptsFolder)->SetString(
        CString(framed.folder.Win(u"scripts").c_str()));
    engine = appevents::ProgramEngine(&log, &fs, framed.folder);
    app.LendEngineForTesting(engine.get());
    app.CreateApplicationObjectForTesting();
    VXSettingsStore::DBIDInstance()->Attach(VXSettingsStore::Instance()->GetConnection(), u"settings");
    ready = framed.ready && library.Registered() && engine->Create(Database(), nullptr, 0, CRKEngine5::SCreateInfo()) == 10001u;
    CRKSQLite db;
    ready = ready && db.Open(Database().GetString(), 1, false, true, true, 10) == 0 &&
            testsupport::WriteCatalogFixture(db, 6, 2, 0);
    std::filesystem::create_directories(framed.folder.Posix("scripts"));
    ready = ready && frame.Create();
  }
  ~CodeEditorTestsProgram() {
    host.reset();
    if (frame.m_hWnd) frame.DestroyWindow();
    if (CViewWndDatabase* view = framed.frame.GetDatabaseView()) view->SetOutputWriterForTesting(nullptr);
    framed.frame.CloseDatabase(false);
    framed.frame.DestroyWindow();
    framed.program.App().LendEngineForTesting(nullptr);
  }
  CString Database() const { return CString(framed.folder.Win(u"db.rkd5").c_str()); }
  // A script of the test's folder, its lines joined with CR LF.
  CString Script(const std::string& name, const std::vector<std::string>& lines) const {
    std::ofstream out(framed.folder.Posix("scripts/" + name), std::ios::binary);
    for (const std::string& line : lines) out << line << "\r\n";
    std::u16string windows = plat::FromUtf8(name);
    std::replace(windows.begin(), windows.end(), u'/', u'\\');
    return CString(framed.folder.Win(u"scripts\\" + windows).c_str());
  }
  // The database shown, its output door heard.
  bool ShowDatabase() {
    if (!framed.frame.LoadDatabase(Database(), false, false, false)) return false;
    CViewWndDatabase* view = framed.frame.GetDatabaseView();
    if (!view) return false;
    view->SetOutputWriterForTesting([this](int channel, const CString& text, bool append) {
      Written w{channel, CodeEditorTestsUtf8(text), append, engine->UpdateQueue().IsEnableSet(),
                framed.frame.IsScriptQueueHeld()};
      written.push_back(w);
    });
    return true;
  }
  bool MakeHost() {
    host = std::make_unique<CRKCodeEditorWW>();
    return host->Create(nullptr, u"", WS_CHILD | WS_VISIBLE, CRect(0, 0, 640, 480), &frame, 1) != FALSE &&
           host->GetEditorControl()->GetSafeHwnd();
  }
  // What the scripts' channel got appended, in order.
  std::string Printed() const {
    std::string all;
    for (const auto& w : written)
      if (w.channel == 1 && w.append) all += w.text;
    return all;
  }
  std::string LogText() {
    framed.program.App().GetLog()->Flush();
    return framed.program.LogText();
  }

  struct Written {
    int channel;
    std::string text;
    bool append;
    bool queueEnabled;
    bool queueHeld;
  };
  appevents::Framed framed;
  apptest::RegisteredLibrary library;
  CTZLLogfile log;
  VXFileSystem fs;
  std::unique_ptr<CRKEngine5> engine;
  CodeEditorTestsFrame frame;
  std::unique_ptr<CRKCodeEditorWW> host;
  std::vector<Written> written;
  bool ready = false;
};

}  // namespace codeeditortest
