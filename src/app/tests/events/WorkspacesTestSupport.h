#pragma once
// The program around the workspaces, the view history and the load screen
// for their tests, each in a process of its own on the offscreen platform: the settings database on a connection
// of the test's own (a short lock wait, so a held lock fails quickly), the
// program's store and the database's part (database "db1") on it, a
// resource file with the default workspace's name, menu 40009 with a
// workspace menu, the workspace commands, and the load screen's texts.
#include <map>
#include <string>
#include <vector>

#include "sq/RKSQLite.h"
#include "sq/VXSettingsStore.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/mainframe/MainFrame.h"
#include "src/app/resmanager/RKResManager.h"
#include "src/app/tests/events/AppEventsTestSupport.h"
#include "src/app/workspaces/RKWorkspaceManager.h"
#include "testsupport/FreshProcess.h"
#include "testsupport/OffscreenGui.h"
#include "testsupport/ResourceFiles.h"
#include "testsupport/TestFolder.h"
#include "ui/Monitors.h"

namespace workspacetest {

constexpr const char16_t* kUser = u"ann";
constexpr const char16_t* kDefaultName = u"Standard";
constexpr const char16_t* kLive = CRKWorkspaceManager::kActiveName;

inline std::string Command(const char* id, const char* text, const char* help) {
  return std::string("<cmd resid=\"") + id + "\" bmidx=\"-1\"><c xml:lang=\"x-default\" helptext=\"" + help + "\">" +
         text + "</c></cmd>";
}

// The program's resource file with menu 40009, the workspace commands, the
// default workspace's name and the load screen's texts.
inline void ShapeResourceFile(testsupport::ResourceFile& file) {
  file.Set("id_map", testsupport::ResourceIDSection(
                         "", {{"VXR_MAINFRAME_MENU", 40009}, {"IDM_TEST_VIEW", 40100}, {"IDM_TEST_WORKSPACES", 40101},
                              {"ID_WORKSPACE_NEW", 45299}, {"ID_WORKSPACE_DELETE", 45300}, {"ID_VIEW_WS_1", 45301}}));
  file.Set("command_table", "<command_group>" + Command("ID_WORKSPACE_NEW", "&amp;New workspace", "Saves it") +
                                Command("ID_WORKSPACE_DELETE", "&amp;Delete workspaces", "Deletes them") +
                                Command("ID_VIEW_WS_1", "Workspace", "Switches to it") + "</command_group>");
  file.Set("menu_table",
           "<menu resid=\"VXR_MAINFRAME_MENU\"><name><n xml:lang=\"x-default\">Main</n></name>"
           "<menu resid=\"IDM_TEST_VIEW\"><name><n xml:lang=\"x-default\">View</n></name>"
           "<menu resid=\"IDM_TEST_WORKSPACES\"><name><n xml:lang=\"x-default\">Workspaces</n></name>"
           "<item>ID_VIEW_WS_1</item></menu></menu></menu>");
  file.Set("dialog_table",
           "<dialog resid=\"VXRMDLG_LOADSCREEN\"><ctrl text=\"stats_format\"><c xml:lang=\"x-default\"> {0}/{1}{2}</c>"
           "</ctrl><ctrl text=\"stats_remain_format\"><c xml:lang=\"x-default\">, {0}</c></ctrl>"
           "<ctrl text=\"progress_meta\"><c xml:lang=\"x-default\">Meta</c></ctrl>"
           "<ctrl text=\"progress_ingest\"><c xml:lang=\"x-default\">Ingest</c></ctrl>"
           "<ctrl text=\"btn_dismiss\"><c xml:lang=\"x-default\">Continue</c></ctrl></dialog>");
  file.Set("string_table",
           "<string_group><str resid=\"VXR_MAINFRAME_DEFAULT_WORKSPACE_NAME\"><s xml:lang=\"x-default\">Standard</s>"
           "</str></string_group>");
}

// The events tests' program, its settings store moved onto a connection of
// the test's own.
class Program {
 public:
  Program() : program_(folder_, {}, {}, ShapeResourceFile) {
    VXSettingsStore::Instance()->Close();
    started_ = program_.Started() && connection_.Open(Settings().c_str(), 1, false, true, false, 1) == 0 &&
               VXSettingsStore::Instance()->Attach(&connection_, u"settings") &&
               VXSettingsStore::DBIDInstance()->Attach(&connection_, u"settings");
    VXSettingsStore::Instance()->SetUserName(kUser);
    VXSettingsStore::DBIDInstance()->SetUserName(kUser);
    VXSettingsStore::DBIDInstance()->SetDBID(u"db1");
  }
  ~Program() {
    VXSettingsStore::DBIDInstance()->SetDBID(nullptr);
    VXSettingsStore::DBIDInstance()->Close();
    VXSettingsStore::Instance()->Close();
    connection_.Close();
  }
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  bool Started() const { return started_; }
  std::u16string Settings() const { return folder_.Win(u"settings.vxs"); }
  bool CreateFrame(CMainFrame& frame) { return program_.CreateFrame(frame); }

 private:
  testsupport::TestFolder folder_;
  CRKSQLite connection_;
  appevents::Program program_;
  bool started_ = false;
};

// Every key of a part under "workspace." with its text value ("" for
// another kind), so that a whole arrangement compares at once.
using Keys = std::map<CString, CString>;
inline Keys KeysOf(VXSettingsStore& store, const CString& workspace) {
  std::vector<CString> keys;
  store.GetKeysU(keys, u"workspace." + VXSettingsStore::EscapePattern(workspace) + u".%",
                 VXSettingsStore::kPatternEscape);
  Keys found;
  for (const CString& key : keys) found[key.Mid(CString(u"workspace." + workspace).GetLength())] = store.GetStringU(key, u"");
  return found;
}
inline Keys UserKeys(const CString& workspace) { return KeysOf(*VXSettingsStore::Instance(), workspace); }
inline Keys DatabaseKeys(const CString& workspace) { return KeysOf(*VXSettingsStore::DBIDInstance(), workspace); }

// Values under a workspace in the user's part: suffix -> text.
inline void Write(const CString& workspace, const Keys& values, VXSettingsStore* store = VXSettingsStore::Instance()) {
  store->SetInt32U(u"workspace." + workspace + u".root", 1);
  for (const auto& [suffix, text] : values) store->SetStringU(u"workspace." + workspace + suffix, text);
}

inline Keys WithRoot(Keys keys) {
  keys[u".root"] = u"";
  return keys;
}

}  // namespace workspacetest
