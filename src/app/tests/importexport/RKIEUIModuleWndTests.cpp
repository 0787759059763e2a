// The import/export panel shown by the database view on the offscreen
// platform, each test in a process of its own, over the application's
// manager holding the built-in modules and the test's modules: the cards'
// parts, hits and drops as one table (a files-only module's hint and no
// Run button; the category import's Run button and its shell files by
// extension, a mixed drop refused; the first card moved up beeps; a preset
// "A&B" shown as written); a drop of three files on a preset card running
// its module once with that preset and payload between the run events, a
// second drop while it waits refused; the order kept over a new window in
// the same workspace and not in another, a stored order that does not hold
// together not used, a window gone before its first page leaving it; the
// Run button (a preset card's with its preset) and the context commands on
// the card under the right click; icon files by path, by name in the plug-in folder
// or the module's icon; a resize rebuilding the page after its delay at the
// same scroll position, which is stored per workspace; the two options with
// their check marks, kept per user by the pane; a script descriptor's
// version text shown literally, a file address that opens nothing and a
// web address opened on the test's desktop; a few pixels of a card with and
// without its about block.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <memory>
#include <string>
#include <vector>

#include "base/RKMemFile.h"
#include "sq/VXSettingsStore.h"
#include "src/app/application/AppEvent.h"
#include "gui/RKPaintManager.h"
#include "src/app/dataexchange/VXDataSource.h"
#include "src/app/importexport/RKIEUIModuleWnd.h"
#include "src/app/importexport/RKPaneImportExport.h"
#include "src/app/resmanager/RKResManager.h"
#include "src/app/settings/AppSettings.h"
#include "src/app/tests/CommandUpdateState.h"
#include "src/app/tests/dbview/DbViewFramedTestSupport.h"
#include "src/app/importexport/RKIEScripts.h"
#include "src/app/tests/importexport/IETestModule.h"
#include "src/app/tests/scripting/ScriptLibrary.h"
#include "src/app/workspaces/RKWorkspaceManager.h"
#include "testsupport/DesktopHandler.h"
#include "testsupport/Eventually.h"
#include "testsupport/FreshProcess.h"
#include "testsupport/OffscreenGui.h"
#include "testsupport/PictureFiles.h"
#include "testsupport/SurfacePixels.h"
#include "ui/AfxOle.h"
#include "ui/DragDrop.h"
#include "ui/DropFiles.h"
#include "ui/MessageBox.h"
#include "ui/Mouse.h"
#include "win32/Paths.h"
#include "win32/TextConv.h"

namespace {

constexpr const char16_t* kPanelCategoryImport = u"A4D37A1C-D4DD-4BF9-B3E5-C00F77E6592E";
constexpr const char16_t* kPanelTextExport = u"02982B5C-9D97-4847-989B-8795CB963D84";
constexpr const char16_t* kPanelFilesOnly = u"5E2B9C41-7D3A-4F60-8B15-C94E0A2D7F38";
constexpr const char16_t* kPanelFileLink = u"2C7D0B94-81E5-4A3F-9D62-5F1A8E3B07C9";
constexpr const char16_t* kPanelWeb = u"9A4E7C12-3B58-4D06-A1F9-6E2D8C0B5A74";
constexpr const char16_t* kPanelIconPath = u"3E9A51C7-26B4-4D8F-A0C3-71F5B2D94E08";
constexpr const char16_t* kPanelIconName = u"8D4F2A60-C1B7-4E95-B3A8-0E6C94F17D25";
constexpr const char16_t* kPanelIconMissing = u"B70E3C9D-54A1-4F2E-8C6B-D29A0F7E3146";
constexpr const char16_t* kPanelHostileVersion = u"<Hyperlink>file:///etc/passwd</Hyperlink>";

// A module whose about block the test writes: version, vendor, address.
class PanelAboutModule : public ietest::Module {
 public:
  PanelAboutModule(const char16_t* id, const char16_t* name, DWORD flags, const char16_t* version,
                   const char16_t* url, const CString& iconFile = CString())
      : ietest::Module(id, name, flags), version_(version), url_(url), iconFile_(iconFile) {}
  bool GetInfo() override {
    ietest::Module::GetInfo();
    m_info.iconFile = iconFile_;
    m_info.version = version_;
    m_info.vendor = u"Ann <ann@example.org>";
    m_info.copyright = u"(c) 2026 Ann & Bob";
    m_info.url = url_;
    return true;
  }

 private:
  CString version_, url_, iconFile_;
};

// What is dragged: formats and their bytes, as the window layer carries them.
struct PanelDrag {
  plat::ui::DragFormats formats;
  COleDataObject Object() const { return COleDataObject(&formats); }
};

PanelDrag PanelFiles(CRKEngine5& engine, const std::vector<UINT>& ids) {
  VXDataSource source;
  source.m_data.m_nKind = VXDragDropData::eKindFileWindowFiles;
  source.m_data.m_arrIds = ids;
  for (UINT id : ids) source.m_data.m_arrPairs.emplace_back(0, id);
  const GUID database = engine.GetUniqueID();
  EXPECT_TRUE(source.SetGlobalData(VXDataSource::eFormatPrivate, &database));
  PanelDrag drag;
  drag.formats = source.CachedFormats();
  return drag;
}

PanelDrag PanelShellFiles(const std::vector<std::u16string>& paths) {
  PanelDrag drag;
  HGLOBAL block = plat::ui::MakeDropFiles(paths);
  drag.formats.emplace_back(CF_HDROP, plat::ui::GlobalBlockBytes(block));
  ::GlobalFree(block);
  return drag;
}

// The database view shown, the application's manager over the built-in
// modules and the test's, and the import/export pane shown by the view.
struct PanelDesk {
  PanelDesk() {
    if (!shown.ready) return;
    shown.framed.frame.SetAppEventListenerForTesting(CMainFrame::EAppEventPlace::eFolderTree,
                                                     [this](const SAppEvent& e) {
                                                       if (e.m_nType == eAppEventImpExpStarts ||
                                                           e.m_nType == eAppEventImpExpEnded)
                                                         runEvents.push_back(e.m_nType);
                                                     });
    WriteIcons();
    App().CreateIEManagerForTesting();
    manager = App().GetIEManager();
    ietest = dynamic_cast<ietest::Module*>(manager->FindModule(ietest::kModuleId));
    ready = ietest && manager->SetModulePresetItems(ietest::kModuleId, {u"A&B"});
    std::unique_ptr<ietest::Preset> preset(ietest::NewPreset(ietest::kModuleId, u"A&B", 800));
    std::unique_ptr<ietest::Preset> proof(ietest::NewPreset(kPanelFileLink, u"Proof", 640));
    ready = ready && manager->StorePreset(*preset) && manager->StorePreset(*proof) &&
            manager->SetModulePresetItems(kPanelFileLink, {u"Proof"}) && Show();
  }
  ~PanelDesk() { shown.framed.frame.SetAppEventListenerForTesting(CMainFrame::EAppEventPlace::eFolderTree, nullptr); }

  COrvidaApp& App() { return shown.framed.program.App(); }
  bool Show() {
    shown.view->ShowPanel(CViewWndDatabase::ePaneImportExport);
    pane = dynamic_cast<CRKPaneImportExport*>(shown.view->FindPaneWnd(CViewWndDatabase::ePaneImportExport));
    if (!pane || !testsupport::PumpUntil([&] { return Wnd().GetPage() != nullptr; })) return false;
    // Tall enough for every card to lie inside the page's viewport: a card
    // scrolled out of it is not hit.
    Wnd().MoveWindow(0, 0, 320, 2400, FALSE);
    Wnd().BuildPage();
    return true;
  }
  CRKIEUIModuleWnd& Wnd() const { return pane->GetModuleWnd(); }
  // The id of the module's own card, or of its preset's.
  CString ItemId(const char16_t* module, const char16_t* preset = u"") const {
    for (const auto& item : Wnd().GetItems())
      if (item.module == module && item.preset == preset) return item.id;
    return CString();
  }
  // The part of the card ("run", "drop", "hint", "preset", ...), or null.
  CXTPMarkupUIElement* Part(const char* part, const CString& itemId) const {
    CString name = CString(plat::FromUtf8(part).c_str()) + u"." + itemId;
    return Wnd().GetPage() ? Wnd().GetPage()->FindName(name) : nullptr;
  }
  // A point of the card: its name line lies above every part, so the point
  // inside its preset line or else its name is taken.
  CPoint CardPoint(const CString& itemId) const {
    for (const char* part : {"preset", "hint", "run", "desc"})
      if (CXTPMarkupUIElement* found = Part(part, itemId)) return found->GetFinalRect().CenterPoint();
    return CPoint(-1, -1);
  }
  std::vector<std::string> Order() const {
    std::vector<std::string> order;
    for (const auto& item : Wnd().GetItems())
      order.push_back(plat::ToUtf8(item.moduleName.GetString()) + (item.preset.IsEmpty() ? "" : "/" + plat::ToUtf8(item.preset.GetString())));
    return order;
  }
  CRKIEUIModuleWnd::CDropTarget& Target() const { return Wnd().GetDropTarget(); }
  // The drag over the point, then dropped with the effect it showed.
  BOOL Drop(const PanelDrag& drag, CPoint at) {
    COleDataObject object = drag.Object();
    Target().OnDragEnter(&Wnd(), &object, 0, at);
    const DROPEFFECT effect = Target().OnDragOver(&Wnd(), &object, 0, at);
    return Target().OnDrop(&Wnd(), &object, effect, at);
  }

  // A script whose descriptor's version text is markup.
  CRKScriptManager::PScriptInfo HostileScript() {
    std::filesystem::create_directories(scripts.Posix("scripts"));
    scripts.Write("scripts/hostile.bas", "Sub Run(ctx)\r\nEnd Sub\r\n");
    scripts.Write("scripts/hostile.baix",
                  scriptlib::Descriptor("<name>Hostile</name><description>Sends the files</description>"
                                        "<plugin><type>Export</type><version>&lt;Hyperlink&gt;file:///etc/passwd"
                                        "&lt;/Hyperlink&gt;</version></plugin>"));
    auto script = std::make_shared<CRKScriptManager::SScriptInfo>();
    if (!CRKScriptManager::LoadXMLFile(CString(scripts.Win(u"scripts\\hostile.baix").c_str()), *script)) return nullptr;
    return script;
  }

  // One icon beside the test's scripts, named by its path, and one in the
  // program's plug-in folder, named by its file name alone.
  void WriteIcons() {
    const std::vector<uint8_t> png = testsupport::PngBytes(testsupport::Picture::Filled(32, 32, 0x00C000));
    const std::string bytes(png.begin(), png.end());
    scripts.Write("own-icon.png", bytes);
    const std::string plugIns = plat::ToUtf8(App().GetPlugInFolder().view());
    const std::optional<std::string> posix = plat::ToPosixPath(plat::FromUtf8(plugIns));
    if (!posix) return;
    std::filesystem::create_directories(*posix);
    std::ofstream(*posix + "/panel-icon.png", std::ios::binary) << bytes;
  }

  testsupport::TestFolder scripts;
  CRKScriptManager::PScriptInfo script = HostileScript();
  CRKIEManager::ModulesForTesting modules{[this] {
    std::vector<std::unique_ptr<CRKImportExport>> made;
    if (script) made.push_back(std::make_unique<CRKIEScripts>(script));
    made.push_back(std::make_unique<ietest::Module>(ietest::kModuleId, u"Web folder", 0x1E006));
    made.push_back(std::make_unique<ietest::Module>(kPanelFilesOnly, u"Contact sheet", 0x2002));
    made.push_back(std::make_unique<PanelAboutModule>(kPanelFileLink, u"Link", 0x3, u"2.0", u"file:///etc/passwd"));
    made.push_back(std::make_unique<PanelAboutModule>(kPanelWeb, u"Web", 0x3, u"1.2", u"https://example.org/orvida"));
    made.push_back(std::make_unique<PanelAboutModule>(kPanelIconPath, u"Icon path", 0x3, u"1", u"",
                                                      CString(scripts.Win(u"own-icon.png").c_str())));
    made.push_back(std::make_unique<PanelAboutModule>(kPanelIconName, u"Icon name", 0x3, u"1", u"", u"panel-icon.png"));
    made.push_back(std::make_unique<PanelAboutModule>(kPanelIconMissing, u"Icon missing", 0x1, u"1", u"", u"none.png"));
    return made;
  }, true};
  dbviewframed::Shown shown;
  CRKIEManager* manager = nullptr;
  ietest::Module* ietest = nullptr;
  CRKPaneImportExport* pane = nullptr;
  std::vector<int> runEvents;
  bool ready = false;
};

CString PanelString(const char16_t* id) {
  CRKResManager* resources = CRKResManager::Instance();
  return resources ? resources->GetString(id) : CString(id);
}

}  // namespace

TEST(IEPanel, CardsShowWhatTheirModuleTakesAndTheirHitsAndDropsAgree) {
  if (!testsupport::InFreshProcess()) return;
  PanelDesk desk;
  ASSERT_TRUE(desk.ready);
  struct Case {
    const char* what;
    const char16_t* module;
    const char16_t* preset;
    bool run;           // a Run button
    const char16_t* hint;  // the drop zone's hint, null: none
    std::vector<std::u16string> shellFiles;
    bool takesShellFiles;
    bool takesFiles;
  };
  const Case cases[] = {
      {"a files-only module", kPanelFilesOnly, u"", false, u"VXR_IMPEXP_MODULEWND_DROP_HINT_FILES",
       {u"C:\\Drop\\a.jpg"}, false, true},
      {"the category import module", kPanelCategoryImport, u"", true, nullptr,
       {u"C:\\Drop\\a.RKCS", u"C:\\Drop\\b.rkcsx"}, true, false},
      {"the category import module, a mixed drop", kPanelCategoryImport, u"", true, nullptr,
       {u"C:\\Drop\\a.RKCS", u"C:\\Drop\\b.jpg"}, false, false},
      {"the category import module, a file without extension", kPanelCategoryImport, u"", true, nullptr,
       {u"C:\\Drop\\RKCS"}, false, false},
      {"a module of files, folders, categories and collections", ietest::kModuleId, u"", false,
       u"VXR_IMPEXP_MODULEWND_DROP_HINT", {u"C:\\Drop\\a.jpg"}, false, true},
      {"its preset card", ietest::kModuleId, u"A&B", false, nullptr, {u"C:\\Drop\\a.jpg"}, false, true},
      {"a module without drops", kPanelFileLink, u"", true, nullptr, {u"C:\\Drop\\a.jpg"}, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const CString id = desk.ItemId(c.module, c.preset);
    ASSERT_FALSE(id.IsEmpty());
    EXPECT_EQ(desk.Part("run", id) != nullptr, c.run);
    auto* hint = dynamic_cast<CXTPMarkupTextBlock*>(desk.Part("hint", id));
    EXPECT_EQ(hint != nullptr, c.hint != nullptr);
    if (hint && c.hint) EXPECT_EQ(plat::ToUtf8(hint->GetText().view()), plat::ToUtf8(PanelString(c.hint).view()));
    const CPoint at = desk.CardPoint(id);
    CString module, preset;
    ASSERT_TRUE(desk.Wnd().HitTest(at, module, preset));
    EXPECT_EQ(module, c.module);
    EXPECT_EQ(preset, c.preset);
    const PanelDrag shell = PanelShellFiles(c.shellFiles);
    COleDataObject object = shell.Object();
    desk.Target().OnDragEnter(&desk.Wnd(), &object, 0, at);
    EXPECT_EQ(desk.Target().CanDrop(at), c.takesShellFiles);
    const PanelDrag files = PanelFiles(*desk.shown.engine, {1, 2});
    COleDataObject fileObject = files.Object();
    desk.Target().OnDragEnter(&desk.Wnd(), &fileObject, 0, at);
    EXPECT_EQ(desk.Target().CanDrop(at), c.takesFiles);
  }
  // The preset card names its preset as written.
  auto* name = dynamic_cast<CXTPMarkupTextBlock*>(desk.Part("presetname", desk.ItemId(ietest::kModuleId, u"A&B")));
  ASSERT_NE(name, nullptr);
  EXPECT_EQ(plat::ToUtf8(name->GetText().view()), "A&B");
  // Outside the cards nothing is hit.
  CString module, preset;
  EXPECT_FALSE(desk.Wnd().HitTest(CPoint(-5, -5), module, preset));
  // The first card moved up: a beep, the order as it was.
  const std::vector<std::string> before = desk.Order();
  const unsigned beeps = plat::ui::MessageBeepsForTesting();
  desk.Wnd().MoveModule(desk.Wnd().GetItems().front().module, false);
  EXPECT_EQ(plat::ui::MessageBeepsForTesting(), beeps + 1);
  EXPECT_EQ(desk.Order(), before);
}

TEST(IEPanel, ADropOfThreeFilesOnAPresetCardRunsItOnceAndASecondDropWhileItWaitsIsRefused) {
  if (!testsupport::InFreshProcess()) return;
  PanelDesk desk;
  ASSERT_TRUE(desk.ready);
  const CPoint at = desk.CardPoint(desk.ItemId(ietest::kModuleId, u"A&B"));
  const PanelDrag drag = PanelFiles(*desk.shown.engine, {4, 2, 9});
  EXPECT_TRUE(desk.Drop(drag, at));
  const unsigned beeps = plat::ui::MessageBeepsForTesting();
  EXPECT_FALSE(desk.Drop(PanelFiles(*desk.shown.engine, {1}), at));
  EXPECT_EQ(plat::ui::MessageBeepsForTesting(), beeps + 1);
  ASSERT_TRUE(testsupport::PumpUntil([&] { return desk.runEvents.size() >= 2 && !desk.Wnd().IsRunPending(); }));
  EXPECT_EQ(desk.runEvents, (std::vector<int>{eAppEventImpExpStarts, eAppEventImpExpEnded}));
  ASSERT_EQ(desk.ietest->calls.size(), 1u);
  const ietest::Call& call = desk.ietest->calls[0];
  EXPECT_EQ(plat::ToUtf8(call.presetName.view()), "A&B");
  EXPECT_EQ(plat::ToUtf8(call.presetOfRun.view()), "A&B");
  EXPECT_EQ(call.width, 800);
  ASSERT_TRUE(call.hadContext);
  EXPECT_EQ(call.context.type, exctFile);
  EXPECT_EQ(call.context.ids, (std::vector<DWORD>{4, 2, 9}));
  // Once the run ended, the panel takes the next drop.
  EXPECT_TRUE(desk.Drop(PanelFiles(*desk.shown.engine, {1}), at));
  ASSERT_TRUE(testsupport::PumpUntil([&] { return desk.ietest->calls.size() == 2 && !desk.Wnd().IsRunPending(); }));
}

TEST(IEPanel, TheOrderIsKeptPerWorkspaceOverANewWindow) {
  if (!testsupport::InFreshProcess()) return;
  PanelDesk desk;
  ASSERT_TRUE(desk.ready);
  const std::vector<std::string> original = desk.Order();
  desk.Wnd().MoveModule(kPanelFilesOnly, true);
  desk.Wnd().MoveModule(kPanelFilesOnly, true);
  const std::vector<std::string> moved = desk.Order();
  ASSERT_NE(moved, original);
  // A window made anew reads the stored order.
  auto again = [&] {
    CRKIEUIModuleWnd other(desk.manager);
    EXPECT_TRUE(other.CreateEx(0, nullptr, u"", WS_CHILD | WS_VISIBLE, CRect(0, 0, 300, 400), desk.shown.view, 1001));
    other.BuildPage();
    std::vector<std::string> order;
    for (const auto& item : other.GetItems())
      order.push_back(plat::ToUtf8(item.moduleName.GetString()) + (item.preset.IsEmpty() ? "" : "/" + plat::ToUtf8(item.preset.GetString())));
    return order;
  };
  desk.Wnd().DestroyWindow();
  EXPECT_EQ(again(), moved);
  // A window that goes before its first page leaves the stored order alone.
  {
    CRKIEUIModuleWnd early(desk.manager);
    EXPECT_TRUE(early.CreateEx(0, nullptr, u"", WS_CHILD, CRect(0, 0, 300, 400), desk.shown.view, 1002));
  }
  EXPECT_EQ(again(), moved);
  CRKWorkspaceManager& workspaces = desk.shown.framed.frame.GetWorkspaceManager();
  ASSERT_TRUE(workspaces.CreateWorkspace(u"Moved", CRKWorkspaceManager::kActiveName));
  ASSERT_TRUE(workspaces.ActivateWorkspace(u"Other"));
  EXPECT_EQ(again(), original);
  ASSERT_TRUE(workspaces.ActivateWorkspace(u"Moved"));
  EXPECT_EQ(again(), moved);
}

TEST(IEPanel, AStoredOrderIsUsedOnlyWhenItHoldsTogetherAndOnlyForModulesThatExist) {
  if (!testsupport::InFreshProcess()) return;
  PanelDesk desk;
  ASSERT_TRUE(desk.ready);
  const std::vector<std::string> original = desk.Order();
  struct Case {
    const char* what;
    ietest::Writer value;
    std::vector<std::u16string> kept;  // the modules the order map holds
  };
  const Case cases[] = {
      {"a count the value cannot hold", ietest::Writer().Word(1).Dword(5000).Text(kPanelFilesOnly).Dword(7), {}},
      {"a record cut short", ietest::Writer().Word(1).Dword(2).Text(kPanelFilesOnly).Dword(7).Dword(0xFFFFFFFF).Dword(40),
       {}},
      {"a module that is gone among one that is there",
       ietest::Writer().Word(1).Dword(2).Text(u"0F0F0F0F-0000-4000-8000-000000000000").Dword(0).Text(kPanelFilesOnly).Dword(7),
       {kPanelFilesOnly}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CRKMemFile file(false, 4096, 4096);
    file.Write(c.value.bytes.data(), static_cast<UINT>(c.value.bytes.size()));
    ASSERT_TRUE(VXSettingsStore::Instance()->SetFileU(CRKIEUIModuleWnd::WorkspaceKey(CRKIEUIModuleWnd::kOrderMapSuffix), &file));
    desk.Wnd().BuildPage();
    std::vector<std::u16string> kept;
    for (const auto& [module, rank] : desk.Wnd().GetOrderMap()) kept.emplace_back(module.GetString());
    EXPECT_EQ(kept, c.kept);
    if (c.kept.empty()) {
      EXPECT_EQ(desk.Order(), original);
    } else {
      EXPECT_EQ(desk.Wnd().GetItems().back().module, kPanelFilesOnly) << "its rank puts it last";
    }
  }
}

TEST(IEPanel, TheRunButtonAndTheContextCommandsActOnTheirCard) {
  if (!testsupport::InFreshProcess()) return;
  PanelDesk desk;
  ASSERT_TRUE(desk.ready);
  CRKIEUIModuleWnd& wnd = desk.Wnd();
  // Run on a card without drops: its module runs once, without a payload or a preset.
  auto* link = dynamic_cast<ietest::Module*>(desk.manager->FindModule(kPanelFileLink));
  ASSERT_NE(link, nullptr);
  CXTPMarkupUIElement* run = desk.Part("run", desk.ItemId(kPanelFileLink));
  ASSERT_NE(run, nullptr);
  const CPoint button = run->GetFinalRect().CenterPoint();
  wnd.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(button.x, button.y));
  wnd.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(button.x, button.y));
  ASSERT_TRUE(testsupport::PumpUntil([&] { return link->calls.size() == 1 && !wnd.IsRunPending(); }));
  EXPECT_FALSE(link->calls[0].hadContext);
  EXPECT_EQ(plat::ToUtf8(link->calls[0].presetName.view()), "(null)");
  // Run on the card of one of its presets runs that preset.
  CXTPMarkupUIElement* presetRun = desk.Part("run", desk.ItemId(kPanelFileLink, u"Proof"));
  ASSERT_NE(presetRun, nullptr);
  const CPoint presetButton = presetRun->GetFinalRect().CenterPoint();
  wnd.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(presetButton.x, presetButton.y));
  wnd.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(presetButton.x, presetButton.y));
  ASSERT_TRUE(testsupport::PumpUntil([&] { return link->calls.size() == 2 && !wnd.IsRunPending(); }));
  EXPECT_EQ(plat::ToUtf8(link->calls[1].presetOfRun.view()), "Proof");
  EXPECT_EQ(link->calls[1].width, 640);

  // The commands act on the card under the last right click.
  struct Case {
    const char* what;
    const char16_t* module;
    int managesPresets;  // the update's enabled state
  };
  for (const Case& c : {Case{"presets managed from the panel", ietest::kModuleId, 1},
                        Case{"no managed presets", kPanelFilesOnly, 0}}) {
    SCOPED_TRACE(c.what);
    const CPoint at = desk.CardPoint(desk.ItemId(c.module));
    wnd.SendMessage(WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(at.x, at.y));
    EXPECT_EQ(apptest::UpdateCommand(wnd, CRKIEUIModuleWnd::kCmdManagePresets).enabled, c.managesPresets);
    for (UINT command : {CRKIEUIModuleWnd::kCmdMoveUp, CRKIEUIModuleWnd::kCmdMoveDown})
      EXPECT_EQ(apptest::UpdateCommand(wnd, command).enabled, 1);
  }
  const unsigned beeps = plat::ui::MessageBeepsForTesting();
  wnd.SendMessage(WM_COMMAND, CRKIEUIModuleWnd::kCmdManagePresets, 0);
  EXPECT_EQ(plat::ui::MessageBeepsForTesting(), beeps + 1) << "no preset manager for that module";
  // Moved down and up again by the commands at the card's new place.
  auto indexOf = [&](const char16_t* module) {
    const auto& items = wnd.GetItems();
    for (size_t i = 0; i < items.size(); ++i)
      if (items[i].module == module) return static_cast<int>(i);
    return -1;
  };
  // A module moved up past one with a preset card goes before both its cards.
  ASSERT_EQ(indexOf(kPanelWeb), indexOf(kPanelFileLink) + 2) << "Link, Link/Proof, Web";
  wnd.MoveModule(kPanelWeb, false);
  EXPECT_EQ(indexOf(kPanelWeb) + 1, indexOf(kPanelFileLink));
  EXPECT_EQ(wnd.GetItems()[indexOf(kPanelFileLink) + 1].preset, u"Proof");
  const int before = indexOf(kPanelFilesOnly);
  wnd.SendMessage(WM_COMMAND, CRKIEUIModuleWnd::kCmdMoveDown, 0);
  EXPECT_EQ(indexOf(kPanelFilesOnly), before + 1);
  const CPoint moved = desk.CardPoint(desk.ItemId(kPanelFilesOnly));
  wnd.SendMessage(WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(moved.x, moved.y));
  wnd.SendMessage(WM_COMMAND, CRKIEUIModuleWnd::kCmdMoveUp, 0);
  EXPECT_EQ(indexOf(kPanelFilesOnly), before);
}

TEST(IEPanel, AnIconFileComesFromItsPathOrThePlugInFolderElseTheModulesIcon) {
  if (!testsupport::InFreshProcess()) return;
  PanelDesk desk;
  ASSERT_TRUE(desk.ready);
  const CString plugIns = desk.App().GetPlugInFolder();
  struct Case {
    const char* what;
    const char16_t* module;
    CString source;
  };
  const Case cases[] = {
      {"a path", kPanelIconPath, u"file://" + CString(desk.scripts.Win(u"own-icon.png").c_str())},
      {"a name in the plug-in folder", kPanelIconName,
       u"file://" + plugIns + (plugIns.Right(1) == u"\\" ? u"" : u"\\") + u"panel-icon.png"},
      {"a file that is not there: the general icon", kPanelIconMissing, u"133"},
      {"no icon of its own, an export module", ietest::kModuleId, u"134"},
  };
  const std::string page = plat::ToUtf8(desk.Wnd().GetPageMarkup().view());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string card = "Name='card." + plat::ToUtf8(desk.ItemId(c.module).view()) + "'";
    const size_t at = page.find(card);
    ASSERT_NE(at, std::string::npos);
    const size_t image = page.find("<Image Source='", at);
    ASSERT_NE(image, std::string::npos);
    const size_t from = image + 15;
    EXPECT_EQ(page.substr(from, page.find('\'', from) - from), plat::ToUtf8(c.source.view()));
  }
}

TEST(IEPanel, AResizeRebuildsAfterItsDelayAtTheSameScrollAndTheOptionsToggleWithTheirChecks) {
  if (!testsupport::InFreshProcess()) return;
  PanelDesk desk;
  ASSERT_TRUE(desk.ready);
  CRKIEUIModuleWnd& wnd = desk.Wnd();
  wnd.MoveWindow(0, 0, 300, 160, TRUE);
  ASSERT_TRUE(testsupport::PumpUntil([&] { return wnd.GetPage() && wnd.GetScrollViewer(); }));
  wnd.BuildPage();
  wnd.GetScrollViewer()->SetVerticalOffset(60);
  ASSERT_EQ(wnd.GetScrollViewer()->GetVerticalOffset(), 60);
  const CXTPMarkupUIElement* before = wnd.GetPage();
  const auto resized = std::chrono::steady_clock::now();
  wnd.MoveWindow(0, 0, 280, 170, TRUE);
  EXPECT_EQ(wnd.GetPage(), before) << "no rebuild at once";
  ASSERT_TRUE(testsupport::PumpUntil([&] { return wnd.GetPage() != before; }));
  EXPECT_GE(std::chrono::steady_clock::now() - resized, std::chrono::milliseconds(450));
  EXPECT_EQ(wnd.GetScrollViewer()->GetVerticalOffset(), 60);
  // Stored with the workspace under the key as written, "%s" and all.
  desk.pane->StoreLayout();
  const CString scrollKey = CRKIEUIModuleWnd::WorkspaceKey(CRKIEUIModuleWnd::kScrollSuffix);
  EXPECT_EQ(plat::ToUtf8(scrollKey.Right(17).view()), "impexp.wnd.pos.%s");
  EXPECT_EQ(VXSettingsStore::Instance()->GetInt32UM(scrollKey, -1), 60);

  const CString own = desk.ItemId(kPanelWeb);
  struct Step {
    UINT command;  // 0: as the panel starts
    bool descriptions, about;
  };
  for (const Step& step : {Step{0, true, false}, Step{CRKIEUIModuleWnd::kCmdShowDesc, false, false},
                           Step{CRKIEUIModuleWnd::kCmdShowInfo, false, true},
                           Step{CRKIEUIModuleWnd::kCmdShowDesc, true, true}}) {
    SCOPED_TRACE(step.command);
    if (step.command) wnd.SendMessage(WM_COMMAND, step.command, 0);
    EXPECT_EQ(apptest::UpdateCommand(wnd, CRKIEUIModuleWnd::kCmdShowDesc).checked, step.descriptions ? 1 : 0);
    EXPECT_EQ(apptest::UpdateCommand(wnd, CRKIEUIModuleWnd::kCmdShowInfo).checked, step.about ? 1 : 0);
    EXPECT_EQ(desk.Part("desc", own) != nullptr, step.descriptions);
    EXPECT_EQ(desk.Part("about", own) != nullptr, step.about);
  }
  // The options live per user: a pane made after another went starts with its options.
  {
    CRKPaneImportExport first;
    ASSERT_TRUE(first.CreateEx(0, nullptr, u"", WS_CHILD, CRect(0, 0, 300, 300), desk.shown.view, 4242));
    first.GetModuleWnd().SendMessage(WM_COMMAND, CRKIEUIModuleWnd::kCmdShowDesc, 0);
    first.GetModuleWnd().SendMessage(WM_COMMAND, CRKIEUIModuleWnd::kCmdShowInfo, 0);
    first.DestroyWindow();
  }
  CRKPaneImportExport next;
  EXPECT_FALSE(next.GetModuleWnd().GetOption(CRKIEUIModuleWnd::eOptShowDescription));
  EXPECT_TRUE(next.GetModuleWnd().GetOption(CRKIEUIModuleWnd::eOptShowAbout));
}

TEST(IEPanel, AScriptsTextsStayTextsAndOnlyAWebAddressOpens) {
  if (!testsupport::InFreshProcess()) return;
  // The desktop's programs record what they are given; a file opened by
  // mistake would reach one as well.
  testsupport::TestFolder desktopDir;
  testsupport::DesktopTextHandler desktop{
      desktopDir, {"x-scheme-handler/http", "x-scheme-handler/https", "text/html", "text/plain"}, "%u"};
  PanelDesk desk;
  ASSERT_TRUE(desk.ready);
  CRKIEUIModuleWnd& wnd = desk.Wnd();
  wnd.SendMessage(WM_COMMAND, CRKIEUIModuleWnd::kCmdShowInfo, 0);
  ASSERT_NE(desk.script, nullptr);
  // A script module's id: the script modules' prefix and the script's path.
  const CString scriptId = CString(u"6D26212F-12CA-49B8-A11D-904209EA143A") + desk.script->SourceFile;
  auto* version = dynamic_cast<CXTPMarkupTextBlock*>(desk.Part("version", desk.ItemId(scriptId.GetString())));
  ASSERT_NE(version, nullptr) << plat::ToUtf8(wnd.GetLastParseError().view());
  EXPECT_EQ(plat::ToUtf8(version->GetText().view()), plat::ToUtf8(kPanelHostileVersion));
  auto click = [&](const char16_t* module) {
    CXTPMarkupUIElement* link = desk.Part("url", desk.ItemId(module));
    ASSERT_NE(link, nullptr);
    const CRect box = link->GetFinalRect();
    const LPARAM at = MAKELPARAM(box.left + 4, box.CenterPoint().y);
    wnd.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, at);
    wnd.SendMessage(WM_LBUTTONUP, 0, at);
  };
  const unsigned beeps = plat::ui::MessageBeepsForTesting();
  click(kPanelFileLink);
  EXPECT_EQ(plat::ui::MessageBeepsForTesting(), beeps + 1) << "the file address is refused";
  click(kPanelWeb);
  ASSERT_TRUE(testsupport::Eventually([&] { return desktopDir.Exists("args"); }));
  EXPECT_EQ(testsupport::RecordedArguments(desktopDir), (std::vector<std::string>{"https://example.org/orvida"}));
  const std::string runs = desktopDir.Read("runs");
  EXPECT_EQ(std::count(runs.begin(), runs.end(), '\n'), 1) << "nothing else was opened";
}

TEST(IEPanel, ACardsAboutBlockShowsOnItsOwnShade) {
  if (!testsupport::InFreshProcess()) return;
  PanelDesk desk;
  ASSERT_TRUE(desk.ready);
  CRKIEUIModuleWnd& wnd = desk.Wnd();
  const COLORREF back = CAppSettings::ColorOf(CAppSettings::ePrefPanelBackgroundDark, RGB(50, 50, 50));
  const CString own = desk.ItemId(kPanelWeb);
  // The card moved to the top of the window laid out over the pane again,
  // where it is drawn with and without its about block.
  desk.pane->RecalcLayout();
  for (size_t moves = 0; moves < wnd.GetItems().size() && wnd.GetItems().front().module != kPanelWeb; ++moves)
    wnd.MoveModule(kPanelWeb, false);
  ASSERT_EQ(wnd.GetItems().front().module, kPanelWeb);
  // The last pixel on the right of the part, where no text reaches, once
  // the window has painted it in the colour (or as it showed when it never did).
  auto shows = [&](const char* part, COLORREF color) -> ::testing::AssertionResult {
    CXTPMarkupUIElement* found = desk.Part(part, own);
    if (!found) return ::testing::AssertionFailure() << "no " << part;
    const CRect box = found->GetFinalRect();
    const CPoint at(box.right - 2, box.bottom - 2);
    wnd.Invalidate(FALSE);
    uint32_t shown = 0;
    if (testsupport::PumpUntil(
            [&] { return (shown = testsupport::SurfacePixel(wnd.m_hWnd, at)) == testsupport::SurfaceRgb(color); }))
      return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << part << " shows " << std::hex << shown << " at " << std::dec << at.x << ","
                                         << at.y;
  };
  EXPECT_TRUE(shows("desc", back));
  wnd.SendMessage(WM_COMMAND, CRKIEUIModuleWnd::kCmdShowInfo, 0);
  EXPECT_TRUE(shows("about", CRKPaintManager::LightenColor(back, 8)));
}
