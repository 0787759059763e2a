#pragma once
// The file window's tests on the offscreen platform: the settings database
// of the test's folder (the user's part and a database's part), a resource
// file of the test's own, the application object with its settings, and a
// host window that stands for the container and the database view: it
// counts the reloads, keeps the locked state and offers recording panes by
// id.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/catalog/RKCatFile5.h"
#include "engine/catalog/RKFileGroup.h"
#include "engine/core/RKEngine5.h"
#include "engine/query/RKSortDefinition.h"
#include "sq/VXSettingsStore.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/filewnd/VXFileWnd.h"
#include "src/app/filewnd/VXFileWndContainerBase.h"
#include "src/app/filewnd/VXFileWndPane.h"
#include "src/app/resmanager/RKResManager.h"
#include "testsupport/OffscreenGui.h"
#include "testsupport/OwnProgram.h"
#include "testsupport/PictureFiles.h"
#include "testsupport/ResourceFiles.h"
#include "testsupport/SetEnv.h"
#include "testsupport/TestFolder.h"
#include "ui/AfxWin.h"
#include "win32/TextConv.h"

namespace filewndtest {

// One call a pane received.
struct PaneCall {
  std::string what;  // "files", "file", "preload", "refresh"
  std::vector<UINT> ids;
  UINT fileId = 0;  // read through the pointer, so that ASan sees a freed record
  int value = 0;
};
inline UINT PaneFileId(const CRKCatFile5* file) { return file ? file->Oid() : 0; }

class RecordingPane : public VXFileWndPane {
 public:
  void SetFiles(const std::vector<UINT>& selected, const CRKCatFile5* file, int extra) override {
    calls.push_back({"files", selected, PaneFileId(file), extra});
  }
  void SetFile(const CRKCatFile5* file, int value) override { calls.push_back({"file", {}, PaneFileId(file), value}); }
  bool WantsPreloadList() override { return wantsPreload; }
  void SetPreloadList(const std::vector<UINT>& ids) override { calls.push_back({"preload", ids, 0, 0}); }
  bool IsOpenAndSelected() override { return openAndSelected; }
  void Refresh() override { calls.push_back({"refresh", {}, 0, 0}); }

  std::vector<PaneCall> calls;
  bool wantsPreload = false;
  bool openAndSelected = true;
};

class Host : public CWnd, public VXFileWndContainerBase, public VXFileWndDatabaseView {
 public:
  Host() {
    for (UINT id : kPaneIds) panes[id] = std::make_unique<RecordingPane>();
  }
  void SetLocked(bool value) override {
    locked = value;
    lockCalls.push_back(value);
  }
  bool IsLocked() const override { return locked; }
  void ReloadFileWnd(bool keepState) override {
    (void)keepState;
    ++reloads;
  }
  VXFileWndDatabaseView* GetDatabaseView() override { return hasView ? this : nullptr; }
  bool IsDatabaseViewShown() override { return shown; }
  VXFileWndPane* GetPane(UINT paneId) override {
    const auto found = panes.find(paneId);
    return found == panes.end() ? nullptr : found->second.get();
  }
  RecordingPane& Pane(UINT id) { return *panes.at(id); }
  // Calls that reached any pane.
  size_t TotalCalls() const {
    size_t total = 0;
    for (const auto& entry : panes) total += entry.second->calls.size();
    return total;
  }
  void ForgetCalls() {
    for (auto& entry : panes) entry.second->calls.clear();
  }

  static constexpr UINT kPaneIds[] = {
      VXFileWndPane::ePaneMetadata,   VXFileWndPane::ePanePreview,    VXFileWndPane::ePaneHistory,
      VXFileWndPane::ePaneFilter,     VXFileWndPane::ePaneVersions,   VXFileWndPane::ePaneStacks,
      VXFileWndPane::ePaneCategories, VXFileWndPane::ePaneCategories2, VXFileWndPane::ePaneMap,
      VXFileWndPane::ePaneKeywords,   VXFileWndPane::ePaneChart,      VXFileWndPane::ePaneAttributes,
      VXFileWndPane::ePaneHTML1,      VXFileWndPane::ePaneHTML2,      VXFileWndPane::ePaneHTML3,
      VXFileWndPane::ePaneHTML4,
  };
  std::map<UINT, std::unique_ptr<RecordingPane>> panes;
  bool locked = false;
  std::vector<bool> lockCalls;
  int reloads = 0;
  bool hasView = true;
  bool shown = true;
};

// The resource file's object properties: a few of the window's keys, two
// with choices ("filewnd.hladjust" with a default, "filewnd.panel.fill"
// without), every other key left out.
inline std::string ObjectProperties() {
  return "<base_id>7000</base_id><property_group>"
         "<property resid=\"filewnd.backcolor\"><name xml:lang=\"x-default\">Background</name></property>"
         "<property resid=\"filewnd.hladjust\"><name xml:lang=\"x-default\">Contrast</name><choices>"
         "<choice data=\"2\"><c xml:lang=\"x-default\">Low</c></choice>"
         "<choice data=\"16\" default=\"true\"><c xml:lang=\"x-default\">Normal</c></choice></choices></property>"
         "<property resid=\"filewnd.panel.fill\"><name xml:lang=\"x-default\">Fill</name><choices>"
         "<choice data=\"7\"><c xml:lang=\"x-default\">Solid</c></choice>"
         "<choice data=\"8\"><c xml:lang=\"x-default\">Gradient</c></choice></choices></property>"
         "</property_group>";
}

// Colours of the glyph strips: the star red, the reject mark blue, the
// rating button green, the other badges grey; every state icon white.
constexpr uint32_t kStarColour = 0xFFFF0000u, kRejectColour = 0xFF0000FFu, kButtonColour = 0xFF00FF00u;
constexpr uint32_t kBadgeColour = 0xFF808080u, kIconColour = 0xFFFFFFFFu;
constexpr int kGlyphSize = 16;
inline uint32_t BadgeColour(int slice) {
  return slice == 0 ? kStarColour : slice == 8 ? kRejectColour : slice == 6 ? kButtonColour : kBadgeColour;
}
inline uint32_t IconColour(int) { return kIconColour; }

// The small badge and icon strips (bitmaps 78 and 84) in the resource file.
inline void AddStrips(testsupport::ResourceFile& file, const testsupport::ResourceFileContents& contents) {
  std::vector<std::pair<std::string, long long>> ids;
  for (const auto& [id, number] : contents.globalIDs) ids.emplace_back(id, number);
  ids.emplace_back("IDB_FILEWND_BADGES_16", 78);
  ids.emplace_back("IDB_FILEWND_ICONS_16", 84);
  file.Set("id_map", testsupport::ResourceIDSection("", ids));
  file.Set("bitmap_table",
           "<bitmap resid=\"IDB_TOOLBAR\" transcolor=\"255,0,255\">" +
               testsupport::ResourceTexts("bm", file.languages, "toolbar.png") +
               "</bitmap>"
           "<bitmap resid=\"IDB_FILEWND_BADGES_16\" itemwidth=\"16\"><bm xml:lang=\"x-default\">badges.png</bm></bitmap>"
           "<bitmap resid=\"IDB_FILEWND_ICONS_16\" itemwidth=\"16\"><bm xml:lang=\"x-default\">icons.png</bm></bitmap>");
  file.pictures.emplace_back(
      "badges.png", testsupport::PngBytes(testsupport::StripPicture(18, kGlyphSize, kGlyphSize, BadgeColour)));
  file.pictures.emplace_back(
      "icons.png", testsupport::PngBytes(testsupport::StripPicture(30, kGlyphSize, kGlyphSize, IconColour)));
}

class FileWndTest : public ::testing::Test {
 public:
  void SetUp() override {
    // The program's data folder is the build's, beside the tests (its presets).
    testsupport::SetEnv("XDG_DATA_DIRS", (testsupport::OwnProgramFolder() + "/../share").c_str());
    static const bool gui = testsupport::StartOffscreenGui("app_filewnd_tests");  // once a process
    ASSERT_TRUE(gui);
    ASSERT_TRUE(VXSettingsStore::Instance()->Open(folder_.Win(u"settings.vxs").c_str(), true, u"settings", true));
    VXSettingsStore::Instance()->SetUserName(u"ann");
    VXSettingsStore::DBIDInstance()->SetUserName(u"ann");
    ASSERT_TRUE(VXSettingsStore::DBIDInstance()->Attach(VXSettingsStore::Instance()->GetConnection(), u"settings"));
    VXSettingsStore::DBIDInstance()->SetDBID(u"db1");
    testsupport::ResourceFileContents contents;
    testsupport::ResourceFile file = testsupport::CompleteResourceFile(1, 5, &contents);
    AddStrips(file, contents);
    file.Set("object_properties_table", ObjectProperties());
    file.Set("string_table",
             "<string_group><str resid=\"FILEWND_SETTINGS_PROPERTYSET_NAME_COLORS\"><s xml:lang=\"x-default\">Look</s>"
             "</str></string_group>");
    MoreResources(file);
    const std::u16string resources = file.WriteTo(folder_, "orvida5res.xml");
    CString error;
    ASSERT_TRUE(CRKResManager::Instance()->Load(resources.c_str(), error, false)) << plat::ToUtf8(error.GetString());
    app_.SetFirstRunForTesting(false);
    ASSERT_TRUE(app_.CreateAppSettingsForTesting());
    ASSERT_TRUE(host_.CreateEx(0, nullptr, u"Host", WS_OVERLAPPED | WS_CAPTION | WS_VISIBLE, CRect(0, 0, 640, 480),
                               nullptr, 0));
  }
  void TearDown() override {
    host_.DestroyWindow();
    VXSettingsStore::DBIDInstance()->SetDBID(nullptr);
    VXSettingsStore::DBIDInstance()->Close();
    VXSettingsStore::Instance()->Close();
  }

  // What a test adds to the resource file before it is loaded.
  virtual void MoreResources(testsupport::ResourceFile& file) { (void)file; }

  // A window of the view id in the host, made active.
  std::unique_ptr<VXFileWnd> MakeWindow(int viewId = 3, bool create = true) {
    auto window = std::make_unique<VXFileWnd>(viewId, &host_);
    if (create) {
      EXPECT_TRUE(window->Create(nullptr, u"", WS_CHILD | WS_VISIBLE, CRect(0, 0, 600, 400), &host_, 100));
    }
    window->SetActive(true);
    return window;
  }
  // Files 1..count, a file group over them, loaded as one folder.
  static void Fill(VXFileWnd& window, UINT count, UINT firstHidden = 0) {
    std::vector<CRKCatFile5> files;
    std::vector<UINT> ids;
    for (UINT id = 1; id <= count; ++id) {
      files.emplace_back(id, u"file" + std::u16string(1, static_cast<char16_t>(u'a' + id % 26)) + u".jpg", 7);
      ids.push_back(id);
    }
    auto* group = new CRKFileGroup();
    group->SetFiles(ids, 100.0);
    CBitVector hidden;
    if (firstHidden) hidden.Set(firstHidden);
    window.LoadForTesting(group, files, VXFileWnd::eKindFolder, 7, hidden);
  }

 protected:
  testsupport::TestFolder folder_;
  COrvidaApp app_;
  Host host_;
};

// The engine's one sort preset, by file name, as the loads sort by it.
inline void SortByName(CRKEngine5& engine) {
  CRKSortDefinition byName;
  byName.Data().name = u"By name";
  byName.Data().flags = CRKSortDefinition::eFlagDefault;
  byName.Data().keys.push_back({CRKSortDefinition::eKeyFileNameLogical, CRKSortDefinition::eAscending});
  engine.SetSortDefinitions({&byName}, 0);
}

}  // namespace filewndtest
