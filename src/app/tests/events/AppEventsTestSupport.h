#pragma once
// The program around the main frame for the tests of application events
// and the engine's callback, each in a process of its own on the offscreen
// platform: the settings database, the preferences and a resource file in
// the test's folder, the log beside them, and a frame that is the
// application's main window once made. Listeners of the test stand at the
// frame's forwarding places and note what reached them.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "base/TZLLogfile.h"
#include "base/VXFileSystem.h"
#include "base/VXProperty.h"
#include "engine/core/RKEngine5.h"
#include "sq/VXSettingsStore.h"
#include "src/app/application/AppEvent.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/mainframe/MainFrame.h"
#include "src/app/resmanager/RKResManager.h"
#include "testsupport/FileBytes.h"
#include "testsupport/LogFile.h"
#include "testsupport/OffscreenGui.h"
#include "testsupport/OwnProgram.h"
#include "testsupport/ResourceFiles.h"
#include "testsupport/TestFolder.h"
#include "ui/Monitors.h"
#include "win32/Paths.h"
#include "win32/TextConv.h"

namespace appevents {

inline std::string String(const char* id, const char* text) {
  return std::string("<str resid=\"") + id + "\"><s xml:lang=\"x-default\">" + text + "</s></str>";
}

// An engine as the program makes one: the tool folder beside the test, the
// cache in the test's folder.
inline std::unique_ptr<CRKEngine5> ProgramEngine(CTZLLogfile* log, VXFileSystem* fs, const testsupport::TestFolder& folder) {
  auto engine = std::make_unique<CRKEngine5>(log, nullptr, fs);
  const std::string tool = testsupport::OwnProgramFolder() + "/exiftool/exiftool";
  engine->VXPGetProperty(CRKEngine5::eOptETPath)->SetString(CString(plat::ToWindowsPath(tool).value_or(u"").c_str()));
  engine->VXPGetProperty(1100)->SetString(CString(folder.Win(u"cache").c_str()));
  return engine;
}

// The messages the calls answered (the scripted answers say each on
// standard error as "MessageBox [title]: text -> id"), one a line; what else
// standard error got stays the test's output.
template <typename Calls>
std::string Said(const testsupport::TestFolder& folder, Calls calls) {
  const std::string file = folder.Posix("said.txt");
  std::fflush(stderr);
  const int saved = ::dup(2);
  const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ::dup2(fd, 2);
  ::close(fd);
  calls();
  std::fflush(stderr);
  ::dup2(saved, 2);
  ::close(saved);
  std::istringstream all(testsupport::FileBytes(file));
  std::string said, line;
  while (std::getline(all, line))
    if (line.rfind("MessageBox ", 0) == 0)
      said += line + "\n";
    else
      std::fprintf(stderr, "%s\n", line.c_str());
  return said;
}

class Program {
 public:
  // The strings and messages join the complete file's own (inner XML of
  // the string and message groups); shape may change the file further.
  explicit Program(const testsupport::TestFolder& folder, const std::string& strings = {},
                   const std::string& messages = {},
                   const std::function<void(testsupport::ResourceFile&)>& shape = {})
      : folder_(folder) {
    plat::ui::SetMonitorsForTesting("1920x1080+0+0");
    // A test that started the GUI on a display of its own keeps it.
    started_ = (plat::ui::IsGuiThread() || testsupport::StartOffscreenGui("app_events_tests")) &&
               VXSettingsStore::Instance()->Open(folder.Win(u"settings.vxs").c_str(), true, u"settings", true);
    app_.GetLog()->Open(folder.Win(u"log.txt").c_str(), 10);
    testsupport::ResourceFile file = testsupport::CompleteResourceFile(1, 5);
    file.Set("string_table", "<string_group>" + strings + "</string_group>");
    file.Set("message_table", "<message_group>" + messages + "</message_group>");
    if (shape) shape(file);
    const std::u16string resources = file.WriteTo(folder, "orvida5res.xml");
    CString error;
    started_ = started_ && CRKResManager::Instance()->Load(resources.c_str(), error, false);
    app_.SetFirstRunForTesting(false);
    started_ = started_ && app_.CreateAppSettingsForTesting();
  }
  ~Program() {
    app_.m_pMainWnd = nullptr;
    COrvidaApp::s_bMainFrameCreated = false;
    app_.GetLog()->Close();
    VXSettingsStore::Instance()->Close();
  }
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  bool Started() const { return started_; }
  COrvidaApp& App() { return app_; }
  // Creates the frame's window and makes it the main window, as start-up does.
  bool CreateFrame(CMainFrame& frame) {
    if (!frame.Create(nullptr, u"", WS_OVERLAPPEDWINDOW, CRect(0, 0, 800, 600))) return false;
    app_.m_pMainWnd = &frame;
    COrvidaApp::s_bMainFrameCreated = true;
    return true;
  }
  std::string LogText() const { return testsupport::LogFileAsUtf8(folder_.Posix("log.txt")); }

 private:
  const testsupport::TestFolder& folder_;
  COrvidaApp app_;
  bool started_ = false;
};

// The test's folder, the program in it and its main frame's window.
struct Framed {
  explicit Framed(const std::string& strings = {}, const std::string& messages = {},
                  const std::function<void(testsupport::ResourceFile&)>& shape = {})
      : program(folder, strings, messages, shape) {
    ready = program.Started() && program.CreateFrame(frame);
  }
  testsupport::TestFolder folder;
  Program program;
  CMainFrame frame;
  bool ready = false;
};

using Place = CMainFrame::EAppEventPlace;

// What reached the frame's forwarding places, in order.
struct Heard {
  CMainFrame::EAppEventPlace place;
  int type;
  bool operator==(const Heard&) const = default;
};

// A listener at every place that notes each event it hears.
inline void ListenEverywhere(CMainFrame& frame, std::vector<Heard>& heard) {
  for (int p = 0; p < static_cast<int>(CMainFrame::EAppEventPlace::eCount); ++p) {
    const auto place = static_cast<CMainFrame::EAppEventPlace>(p);
    frame.SetAppEventListenerForTesting(place, [&heard, place](const SAppEvent& e) { heard.push_back({place, e.m_nType}); });
  }
}

}  // namespace appevents
