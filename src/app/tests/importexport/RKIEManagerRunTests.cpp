// A module's run through the import/export manager, each test in a process
// of its own with the database view shown in the main frame on the
// offscreen platform, over a catalogue the test writes: the payload kinds 0
// to 7 and none as one table (the context the module is handed, the run
// events 51 and 52 a listener of the test's own hears, with the module's
// kind, flags and id); the preset handed to the run; a module that throws
// still ending its run; the database view sent to a file's folder, a folder
// or a category after a successful run only; a second run while one runs
// refused; the progress dialog on the manager's hidden window, whose Cancel
// makes the next SetProgress false, also once the dialog went; the
// application's step that makes the one manager.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/RKEngine5.h"
#include "src/app/application/AppEvent.h"
#include "src/app/dataexchange/VXDragDropData.h"
#include "src/app/feedback/RKProgressDialog.h"
#include "src/app/importexport/RKIEManager.h"
#include "src/app/importexport/RKIEManagerWnd.h"
#include "src/app/tests/dbview/DbViewFramedTestSupport.h"
#include "src/app/tests/importexport/IETestModule.h"
#include "testsupport/FreshProcess.h"
#include "testsupport/OffscreenGui.h"
#include "ui/WinUser.h"
#include "win32/TextConv.h"

namespace {

// One application event as the listener heard it.
struct IERunHeard {
  int type, param, value;
  std::string text;
  bool operator==(const IERunHeard&) const = default;
};

std::ostream& operator<<(std::ostream& out, const IERunHeard& heard) {
  return out << heard.type << "(" << heard.param << ", " << heard.value << ", " << heard.text << ")";
}

// The shown database view, the manager over the test's module (kind 4,
// flags 0x1E006), and a listener at the frame's folder-tree place.
struct IERunDesk {
  IERunDesk() {
    if (!shown.ready) return;
    shown.framed.frame.SetAppEventListenerForTesting(
        CMainFrame::EAppEventPlace::eFolderTree, [this](const SAppEvent& e) {
          if (e.m_nType < 49 || e.m_nType > 52) return;
          heard.push_back({e.m_nType, e.m_nParam, e.m_nValue, plat::ToUtf8(e.m_strText.GetString())});
        });
    manager = std::make_unique<CRKIEManager>();
    manager->Load();
    module = dynamic_cast<ietest::Module*>(manager->FindModule(ietest::kModuleId));
  }
  ~IERunDesk() {
    manager.reset();
    shown.framed.frame.SetAppEventListenerForTesting(CMainFrame::EAppEventPlace::eFolderTree, nullptr);
  }
  bool Ready() const { return shown.ready && module; }
  std::vector<IERunHeard> Run() const {
    const std::string id = plat::ToUtf8(ietest::kModuleId);
    return {{eAppEventImpExpStarts, 4, 0x1E006, id}, {eAppEventImpExpEnded, 4, 0x1E006, id}};
  }

  CRKIEManager::ModulesForTesting modules{[] {
    std::vector<std::unique_ptr<CRKImportExport>> made;
    made.push_back(std::make_unique<ietest::Module>(ietest::kModuleId, u"Web folder", 0x1E006, 4));
    return made;
  }};
  dbviewframed::Shown shown;
  std::vector<IERunHeard> heard;
  std::unique_ptr<CRKIEManager> manager;
  ietest::Module* module = nullptr;
};

VXDragDropData IERunPayload(int kind) {
  VXDragDropData payload;
  payload.m_nKind = kind;
  payload.m_arrIds = {3, 1, 3};
  payload.m_arrPaths = {u"C:\\Drop\\a.jpg", u"C:\\Drop\\b.RKCS"};
  // Two files of two parents, one of them twice.
  payload.m_arrPairs = {{1, 7}, {2, 5}, {1, 7}};
  return payload;
}

}  // namespace

TEST(IEManagerRun, EachPayloadKindGivesItsContextBetweenTheRunEvents) {
  if (!testsupport::InFreshProcess()) return;
  IERunDesk desk;
  ASSERT_TRUE(desk.Ready());
  struct Case {
    const char* what;
    int kind;  // -1: no payload
    bool subItems;
    bool answer;
    LONG type;
    LONG recursive;
    std::vector<DWORD> ids;
    std::vector<std::string> paths;
  };
  const Case cases[] = {
      {"no payload: no context", -1, false, true, 0, 0, {}, {}},
      {"kind 0 runs nothing", VXDragDropData::eKindNone, false, false, 0, 0, {}, {}},
      {"files from outside",
       VXDragDropData::eKindShellFiles,
       false,
       true,
       exctHDROP,
       0,
       {},
       {"C:\\Drop\\a.jpg", "C:\\Drop\\b.RKCS"}},
      {"a file list: its distinct files", VXDragDropData::eKindFileList, false, true, exctFile, 0, {7, 5}, {}},
      {"folders with their sub-items", VXDragDropData::eKindFolders, true, true, exctFolder, 1, {3, 1, 3}, {}},
      {"categories", VXDragDropData::eKindCategories, false, true, exctCategory, 0, {3, 1, 3}, {}},
      {"the file window's files", VXDragDropData::eKindFileWindowFiles, true, true, exctFile, 1, {7, 5}, {}},
      {"collections", VXDragDropData::eKindCollections, false, true, exctCollection, 0, {3, 1, 3}, {}},
      {"scripts run nothing", VXDragDropData::eKindScripts, false, false, 0, 0, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    desk.heard.clear();
    desk.module->calls.clear();
    const VXDragDropData payload = IERunPayload(c.kind);
    EXPECT_EQ(desk.manager->Execute(ietest::kModuleId, &desk.shown.framed.frame, c.kind < 0 ? nullptr : &payload,
                                    nullptr, c.subItems),
              c.answer);
    if (!c.answer) {
      EXPECT_TRUE(desk.module->calls.empty());
      EXPECT_EQ(desk.heard, std::vector<IERunHeard>{});
      continue;
    }
    EXPECT_EQ(desk.heard, desk.Run());
    ASSERT_EQ(desk.module->calls.size(), 1u);
    const ietest::Call& call = desk.module->calls[0];
    EXPECT_EQ(call.parent, &desk.shown.framed.frame);
    EXPECT_EQ(call.presetName, CString(u"(null)"));
    EXPECT_FALSE(call.hadPreset);
    EXPECT_EQ(call.hadContext, c.kind >= 0);
    EXPECT_EQ(call.context.type, c.type);
    EXPECT_EQ(call.context.recursive, c.recursive);
    EXPECT_EQ(call.context.ids, c.ids);
    std::vector<std::string> paths;
    for (const CString& path : call.context.strings) paths.push_back(plat::ToUtf8(path.GetString()));
    EXPECT_EQ(paths, c.paths);
  }
  // An unknown module: nothing runs, nothing is heard.
  desk.heard.clear();
  EXPECT_FALSE(desk.manager->Execute(u"no such module", nullptr, nullptr, nullptr, false));
  EXPECT_EQ(desk.heard, std::vector<IERunHeard>{});
}

TEST(IEManagerRun, TheRunGetsTheNamedPresetOrItsNameAloneAndAThrowingModuleStillEndsItsRun) {
  if (!testsupport::InFreshProcess()) return;
  IERunDesk desk;
  ASSERT_TRUE(desk.Ready());
  std::unique_ptr<ietest::Preset> club(ietest::NewPreset(ietest::kModuleId, u"Club", 640));
  ASSERT_TRUE(desk.manager->StorePreset(*club));
  struct Case {
    const char* what;
    const char16_t* presetName;
    bool throws;
    bool answer;
    bool hadPreset;
    int width;
  };
  const Case cases[] = {
      {"a stored preset", u"Club", false, true, true, 640},
      {"a name no preset has (a print template's, say)", u"contact.rkptx", false, true, false, 0},
      {"the unnamed default", u"", false, true, true, 1200},
      {"a module that throws", u"Club", true, false, true, 640},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    desk.heard.clear();
    desk.module->calls.clear();
    desk.module->throwInRun = c.throws;
    EXPECT_EQ(desk.manager->Execute(ietest::kModuleId, nullptr, nullptr, c.presetName, false), c.answer);
    EXPECT_EQ(desk.heard, desk.Run());
    ASSERT_EQ(desk.module->calls.size(), 1u);
    EXPECT_EQ(desk.module->calls[0].presetName, CString(c.presetName));
    EXPECT_EQ(desk.module->calls[0].hadPreset, c.hadPreset);
    EXPECT_EQ(desk.module->calls[0].width, c.width);
    EXPECT_FALSE(desk.manager->IsExecuting());
  }
}

TEST(IEManagerRun, ASuccessfulRunSendsTheDatabaseViewWhereTheModuleAsks) {
  if (!testsupport::InFreshProcess()) return;
  IERunDesk desk;
  ASSERT_TRUE(desk.Ready());
  ASSERT_GE(desk.shown.clients.size(), 2u);
  const UINT folder = desk.shown.engine->GetFileFolder(4);
  ASSERT_NE(folder, 0u);
  using N = CRKImportExport::SNavigation;
  struct Case {
    const char* what;
    N navigation;
    bool succeeds;
    std::vector<std::string> folders, categories;
  };
  const Case cases[] = {
      {"nowhere", {N::eNone, 4, 0}, true, {}, {}},
      {"a file: its folder, the file focused",
       {N::eFile, 4, 0},
       true,
       {"folder " + std::to_string(folder), "files 4"},
       {}},
      {"a folder", {N::eFolder, 9, 0}, true, {"folder 9"}, {}},
      {"a category with a file", {N::eCategory, 6, 2}, true, {}, {"category 6", "files 2"}},
      {"a failed run goes nowhere", {N::eFolder, 9, 0}, false, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    desk.shown.clients[0]->went.clear();
    desk.shown.clients[1]->went.clear();
    desk.module->navigationOut = c.navigation;
    desk.module->runAnswer = c.succeeds;
    EXPECT_EQ(desk.manager->Execute(ietest::kModuleId, nullptr, nullptr, nullptr, false), c.succeeds);
    EXPECT_EQ(desk.shown.clients[0]->went, c.folders);
    EXPECT_EQ(desk.shown.clients[1]->went, c.categories);
  }
}

// The progress dialog lets the user drop onto the panel or run a favourite
// while a module runs.
TEST(IEManagerRun, ASecondRunDuringARunIsRefusedAndLeavesTheFirstsProgress) {
  if (!testsupport::InFreshProcess()) return;
  IERunDesk desk;
  ASSERT_TRUE(desk.Ready());
  bool nested = true, runningAfter = false, progressAfter = false;
  desk.module->during = [&](CRKIEManager* manager) {
    manager->BeginProgress(desk.module, true, true, true);
    nested = manager->Execute(ietest::kModuleId, nullptr, nullptr, nullptr, false);
    runningAfter = manager->GetRunningModule() == desk.module;
    progressAfter = manager->SetProgress(50);
  };
  EXPECT_TRUE(desk.manager->Execute(ietest::kModuleId, nullptr, nullptr, nullptr, false));
  EXPECT_FALSE(nested);
  EXPECT_TRUE(runningAfter);
  EXPECT_TRUE(progressAfter);
  EXPECT_EQ(desk.module->calls.size(), 1u);
  EXPECT_EQ(desk.heard, desk.Run()) << "the refused run raised nothing";
  EXPECT_EQ(desk.manager->GetRunningModule(), nullptr);
  // The next run is a run again.
  desk.module->during = nullptr;
  EXPECT_TRUE(desk.manager->Execute(ietest::kModuleId, nullptr, nullptr, nullptr, false));
  EXPECT_EQ(desk.module->calls.size(), 2u);
}

TEST(IEManagerRun, CancellingTheProgressDialogMakesTheNextSetProgressFalse) {
  if (!testsupport::InFreshProcess()) return;
  IERunDesk desk;
  ASSERT_TRUE(desk.Ready());
  CRKIEManagerWnd* window = desk.manager->GetWindow();
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->GetDlgCtrlID(), static_cast<int>(CRKIEManager::kWindowId));
  EXPECT_EQ(window->GetParent(), &desk.shown.framed.frame);
  EXPECT_FALSE(::IsWindowVisible(window->GetSafeHwnd()));

  struct Seen {
    bool shown = false, before = false, after = false, textAfter = false, cancelled = false;
    int position = -1;
    std::string title, content;
  } seen;
  desk.module->during = [&](CRKIEManager* manager) {
    manager->BeginProgress(desk.module, true, true, false);
    CRKProgressDialog* dialog = window->GetProgressDialog();
    seen.shown = dialog && dialog->GetSafeHwnd();
    if (!seen.shown) return;
    seen.before = manager->SetProgress(140) && manager->SetProgressText(u"a.jpg");
    seen.position = dialog->GetPos();
    seen.content = plat::ToUtf8(dialog->GetShownContent().GetString());
    ::SendMessageW(dialog->GetSafeHwnd(), WM_COMMAND, IDCANCEL, 0);
    seen.after = manager->SetProgress(60);
    seen.textAfter = manager->SetProgressText(u"b.jpg");
    seen.cancelled = manager->IsCancelled();
  };
  EXPECT_TRUE(desk.manager->Execute(ietest::kModuleId, nullptr, nullptr, nullptr, false));
  ASSERT_TRUE(seen.shown);
  EXPECT_TRUE(seen.before);
  EXPECT_EQ(seen.position, 100) << "clamped to 100";
  EXPECT_EQ(seen.content, "a.jpg");
  EXPECT_FALSE(seen.after);
  EXPECT_FALSE(seen.textAfter);
  EXPECT_TRUE(seen.cancelled);
  // The run's end closes the dialog; its window's end deletes it.
  EXPECT_TRUE(testsupport::PumpUntil([&] { return window->GetProgressDialog() == nullptr; }));
  EXPECT_FALSE(desk.manager->IsCancelled()) << "no module runs";

  // A module that shows a box of its own lets the box's loop close the
  // cancelled dialog before it asks again: the cancel is kept all the same.
  desk.module->during = [&](CRKIEManager* manager) {
    manager->BeginProgress(desk.module, true, true, false);
    CRKProgressDialog* dialog = window->GetProgressDialog();
    seen.shown = dialog && dialog->GetSafeHwnd();
    if (!seen.shown) return;
    ::SendMessageW(dialog->GetSafeHwnd(), WM_COMMAND, IDCANCEL, 0);
    seen.before = testsupport::PumpUntil([&] { return window->GetProgressDialog() == nullptr; });
    seen.after = manager->SetProgress(60);
  };
  EXPECT_TRUE(desk.manager->Execute(ietest::kModuleId, nullptr, nullptr, nullptr, false));
  ASSERT_TRUE(seen.shown);
  EXPECT_TRUE(seen.before) << "the dialog went during the run";
  EXPECT_FALSE(seen.after);

  // A run that cannot be cancelled is not, whatever the dialog says.
  desk.module->during = [&](CRKIEManager* manager) {
    manager->BeginProgress(desk.module, false, false, false);
    CRKProgressDialog* dialog = window->GetProgressDialog();
    seen.shown = dialog && dialog->GetSafeHwnd() && dialog->IsMarquee();
    if (dialog) dialog->m_bCancelled = true;
    seen.after = manager->SetProgress(60);
  };
  EXPECT_TRUE(desk.manager->Execute(ietest::kModuleId, nullptr, nullptr, nullptr, false));
  EXPECT_TRUE(seen.shown);
  EXPECT_TRUE(seen.after);
  EXPECT_TRUE(testsupport::PumpUntil([&] { return window->GetProgressDialog() == nullptr; }));
}

TEST(IEManagerRun, TheApplicationMakesTheOneManagerWithItsModulesAndHiddenWindow) {
  if (!testsupport::InFreshProcess()) return;
  IERunDesk desk;
  ASSERT_TRUE(desk.Ready());
  desk.manager.reset();
  COrvidaApp& app = desk.shown.framed.program.App();
  ASSERT_EQ(app.GetIEManager(), nullptr);
  ASSERT_TRUE(app.CreateIEManagerForTesting());
  CRKIEManager* manager = app.GetIEManager();
  ASSERT_NE(manager, nullptr);
  EXPECT_NE(manager->FindModule(ietest::kModuleId), nullptr);
  ASSERT_NE(manager->GetWindow(), nullptr);
  EXPECT_EQ(::GetDlgItem(desk.shown.framed.frame.GetSafeHwnd(), static_cast<int>(CRKIEManager::kWindowId)),
            manager->GetWindow()->GetSafeHwnd());
  EXPECT_TRUE(manager->GetWindow()->GetStyle() & WS_DISABLED);
  EXPECT_FALSE(manager->GetWindow()->GetStyle() & WS_VISIBLE);
}

// A script changed while a module runs: the panel asks the manager to load
// its modules again, which would delete the running module under its run.
TEST(IEManagerRun, ALoadAskedForDuringARunWaitsForTheRunsEnd) {
  if (!testsupport::InFreshProcess()) return;
  IERunDesk desk;
  ASSERT_TRUE(desk.Ready());
  bool destroyed = false, destroyedDuringRun = true;
  desk.module->onDestroy = [&] { destroyed = true; };
  desk.module->navigationOut = {CRKImportExport::SNavigation::eFolder, 9, 0};
  desk.module->during = [&](CRKIEManager* manager) {
    manager->Load();
    destroyedDuringRun = destroyed;
  };
  EXPECT_TRUE(desk.manager->Execute(ietest::kModuleId, nullptr, nullptr, nullptr, false));
  EXPECT_FALSE(destroyedDuringRun);
  EXPECT_TRUE(destroyed) << "loaded again once the run ended";
  EXPECT_EQ(desk.heard, desk.Run());
  EXPECT_EQ(desk.shown.clients[0]->went, std::vector<std::string>{"folder 9"});
  auto* fresh = dynamic_cast<ietest::Module*>(desk.manager->FindModule(ietest::kModuleId));
  ASSERT_NE(fresh, nullptr);
  EXPECT_TRUE(fresh->calls.empty());
  EXPECT_EQ(desk.manager->GetViewItems().size(), 1u);
}
