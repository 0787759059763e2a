#pragma once
// A program with its main frame on the offscreen platform whose scripts
// folder (the setting "app.shfscripts") is the test's own "scripts"
// folder, with its "system" and "user" folders written by the test; a
// listener notes the script library's events (type 54) that reach the frame.
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/VXProperty.h"
#include "src/app/scripting/RKScriptManager.h"
#include "src/app/settings/AppSettings.h"
#include "src/app/tests/events/AppEventsTestSupport.h"
#include "testsupport/FileBytes.h"
#include "testsupport/OwnProgram.h"
#include "win32/TextConv.h"

namespace scriptlib {

struct Event {
  int param;
  int value;
  std::string text;
  bool operator==(const Event&) const = default;
};

inline std::string Utf8(const CString& text) { return plat::ToUtf8(text.GetString()); }

// A committed descriptor of tests/scripting/data, beside the test programs.
inline std::string FixtureText(const std::string& name) {
  return testsupport::FileBytes(testsupport::OwnProgramFolder() + "/testdata/scripting/" + name);
}
inline std::string FixturePath(const std::string& name) {
  return testsupport::OwnProgramFolder() + "/testdata/scripting/" + name;
}

inline std::string Descriptor(const std::string& inner) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<orvida_script version=\"1.0\">" + inner + "</orvida_script>\n";
}

class Library {
 public:
  Library(const std::string& strings = {}, const std::string& messages = {}) : framed_(strings, messages) {
    ready_ = framed_.ready;
    if (!ready_) return;
    Setting(CAppSettings::ePrefScriptsFolder)->SetString(CString(framed_.folder.Win(u"scripts").c_str()));
    framed_.frame.SetAppEventListenerForTesting(CMainFrame::EAppEventPlace::eFolderTree, [this](const SAppEvent& e) {
      if (e.m_nType == eAppEventScripts) events_.push_back({e.m_nParam, e.m_nValue, Utf8(e.m_strText)});
    });
  }

  bool Ready() const { return ready_; }
  COrvidaApp& App() { return framed_.program.App(); }
  CMainFrame& Frame() { return framed_.frame; }
  CRKScriptManager& Manager() { return *App().GetScriptManager(); }
  const testsupport::TestFolder& Folder() const { return framed_.folder; }
  VXProperty* Setting(int id) { return App().GetAppSettings()->VXPGetProperty(id); }
  std::vector<Event>& Events() { return events_; }
  std::string LogText() {
    App().GetLog()->Flush();
    return framed_.program.LogText();
  }

  // Below the scripts folder ("user/a.baix").
  std::string Posix(const std::string& relative) const { return framed_.folder.Posix("scripts/" + relative); }
  CString Win(const std::string& relative) const {
    std::u16string path = framed_.folder.Win(u"scripts\\");
    for (char c : relative) path += c == '/' ? u'\\' : static_cast<char16_t>(static_cast<unsigned char>(c));
    return CString(path.c_str());
  }
  void Write(const std::string& relative, const std::string& bytes) const {
    const std::filesystem::path path = Posix(relative);
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
  }
  // A descriptor with its source beside it ("user/a" gives a.baix and a.bas).
  void WriteScript(const std::string& base, const std::string& descriptor) const {
    Write(base + ".baix", descriptor);
    Write(base + ".bas", "Sub Main\r\nEnd Sub\r\n");
  }

 private:
  appevents::Framed framed_;
  std::vector<Event> events_;
  bool ready_ = false;
};

}  // namespace scriptlib
