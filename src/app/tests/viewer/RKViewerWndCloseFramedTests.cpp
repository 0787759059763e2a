// The viewer closing in the main frame's database view over a real
// catalogue on the offscreen platform: with "app.viewer.selonclose" on, the
// file window selects the current file where it shows it, or the top of the
// stack it is collapsed into, and otherwise the view goes to its folder;
// with the setting off the file window is left as it was.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/catalog/RKCatFile5.h"
#include "engine/catalog/RKRelationManager.h"
#include "engine/catalog/RKFileGroup.h"
#include "src/app/settings/AppSettings.h"
#include "src/app/tests/dbview/DbViewFramedTestSupport.h"
#include "src/app/viewer/RKViewerWnd.h"
#include "testsupport/FreshProcess.h"

namespace {

TEST(ViewerWndCloseFramed, ClosingSelectsTheCurrentFileInTheFileWindowAsTheSettingSays) {
  if (!testsupport::InFreshProcess()) return;
  dbviewframed::Shown shown;
  ASSERT_TRUE(shown.ready);
  CRKRelationManager& relations = shown.engine->RelationManager();
  UINT stack = 0;
  constexpr UINT kTop = 5;
  ASSERT_TRUE(relations.StackStackFiles({3, 4, kTop, 6}, kTop, &stack));
  ASSERT_TRUE(relations.StackExpand(stack, eRelationStack, false));
  VXFileWnd* window = shown.FirstClient().GetFileWnd();
  ASSERT_NE(window, nullptr);
  struct CloseCase {
    const char* what;
    bool setting;
    std::vector<UINT> listed;  // what the file window shows
    UINT current;
    UINT focusedAfter;  // 0: the file window is not asked
    bool wentToFolder;
  };
  const CloseCase cases[] = {
      {"a file the window shows", true, {1, 2, 7, 8}, 7, 7, false},
      {"the setting off", false, {1, 2, 7, 8}, 7, 1, false},
      {"a stacked file through its top", true, {1, 2, kTop, 8}, 4, kTop, false},
      {"a file the window does not show", true, {1, 2, 7, 8}, 9, 1, true},
  };
  VXProperty* setting = shown.framed.program.App().GetAppSettings()->VXPGetProperty(CAppSettings::ePrefViewerSelOnClose);
  ASSERT_NE(setting, nullptr);
  for (const CloseCase& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<CRKCatFile5> files;
    for (UINT id : c.listed) {
      files.emplace_back();
      ASSERT_EQ(shown.engine->GetFile(id, &files.back()), 10001u);
    }
    auto* group = new CRKFileGroup();
    group->SetFiles(c.listed, 100.0);
    window->LoadForTesting(group, files, VXFileWnd::eKindFolder, 1, CBitVector());
    window->ClearSelection();
    window->SelectFileIds({1}, 1);
    ASSERT_EQ(window->GetFocusedFileId(), 1u);
    setting->SetBool(c.setting);
    shown.Command(CViewWndDatabase::kCmdViewerWindow);
    shown.view->OpenInViewer({2, 4, 7, 9}, c.current, nullptr, 1);
    CRKViewerWnd* viewer = shown.view->GetViewer();
    ASSERT_NE(viewer, nullptr);
    ASSERT_EQ(viewer->GetCurrentFileId(), c.current);
    dbviewframed::Client& folders = shown.FirstClient();
    folders.went.clear();
    viewer->SendMessage(WM_COMMAND, CRKViewerWnd::eCmdModeClose, 0);
    const std::string folder = "folder " + std::to_string(shown.engine->GetFileFolder(c.current));
    const std::vector<std::string> went =
        c.wentToFolder ? std::vector<std::string>{folder, "files " + std::to_string(c.current)} : std::vector<std::string>{};
    EXPECT_EQ(folders.went, went);
    if (!c.wentToFolder) {
      EXPECT_EQ(window->GetFocusedFileId(), c.focusedAfter);
    }
    if (shown.view->GetViewer()) shown.Command(CViewWndDatabase::kCmdViewerOff);
  }
  setting->SetBool(true);
}

}  // namespace
