// The viewer's commands that reach the rest of the program, with the
// viewer in the main frame's database view over a real catalogue on the
// offscreen platform: going to the current file's folder selects it in
// the file window and leaves the viewer in its pane but closes it in the
// workspace, as a window gives the file window the focus unless Alt is
// held, and full screen staying on top over the main window closes; the slide show gets the whole list with the current file
// first; every task command is enabled in a writable catalogue and
// disabled in a read-only one.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "src/app/tests/CommandUpdateState.h"
#include "src/app/tests/dbview/DbViewFramedTestSupport.h"
#include "src/app/tests/viewer/ViewerSetTestSupport.h"
#include "src/app/viewer/RKSlideShowWnd.h"
#include "src/app/viewer/RKViewerWnd.h"
#include "testsupport/FreshProcess.h"

namespace {

using FramedView = CViewWndDatabase;

// Every task command of the viewer.
std::vector<UINT> FramedTaskCommands() {
  std::vector<UINT> ids;
  for (UINT id = 45500; id < 45700; ++id)
    if (CRKViewerWnd::IsTaskCommand(id)) ids.push_back(id);
  return ids;
}

TEST(ViewerWndFramedCommands, GoingToTheFolderSelectsTheFileAndClosesTheViewerAsItsModeSays) {
  if (!testsupport::InFreshProcess()) return;
  dbviewframed::Shown shown;
  ASSERT_TRUE(shown.ready);
  FramedView& view = *shown.view;
  struct Case {
    const char* what;
    UINT mode;
    bool stayOnTop, alt;
    bool stays, fileWndFocused;
  };
  const Case cases[] = {
      {"pane", FramedView::kCmdViewerPanel, false, false, true, false},
      {"workspace", FramedView::kCmdViewerWorkspace, false, false, false, false},
      {"window: the file window takes the focus", FramedView::kCmdViewerWindow, false, false, true, true},
      {"window with Alt held", FramedView::kCmdViewerWindow, false, true, false, false},
      {"full screen staying on top over the main window's monitor", FramedView::kCmdViewerFullScreen, true, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    shown.Command(c.mode);
    view.OpenInViewer({2, 5, 7, 9}, 7, nullptr, 1);
    CRKViewerWnd* viewer = view.GetViewer();
    ASSERT_NE(viewer, nullptr);
    ASSERT_EQ(viewer->GetCurrentFileId(), 7u);
    viewer->GetProperties().SetBool(CRKViewerWnd::CProperties::eStayOnTop, c.stayOnTop);
    dbviewframed::Client& folders = shown.FirstClient();
    folders.went.clear();
    EXPECT_EQ(apptest::UpdateCommand(*viewer, CRKViewerWnd::eCmdGotoFolder).enabled, 1);
    {
      std::optional<viewersettest::HeldKeys> alt;
      if (c.alt) alt.emplace(std::initializer_list<int>{VK_MENU});
      viewer->SendMessage(WM_COMMAND, CRKViewerWnd::eCmdGotoFolder, 0);
    }
    const std::string folder = "folder " + std::to_string(shown.engine->GetFileFolder(7));
    EXPECT_EQ(folders.went, (std::vector<std::string>{folder, "files 7"}));
    EXPECT_EQ(view.GetViewer() != nullptr, c.stays);
    if (c.fileWndFocused) {
      auto* container = dynamic_cast<CWnd*>(shown.framed.frame.GetActiveFileWndContainer());
      ASSERT_NE(container, nullptr);
      const HWND focus = ::GetFocus();
      EXPECT_TRUE(focus && (focus == container->m_hWnd || ::IsChild(container->m_hWnd, focus)));
    }
    if (view.GetViewer()) shown.Command(FramedView::kCmdViewerOff);
  }
}
TEST(ViewerWndFramedCommands, TheSlideShowGetsTheWholeListStartingAtTheCurrentFile) {
  if (!testsupport::InFreshProcess()) return;
  dbviewframed::Shown shown;
  ASSERT_TRUE(shown.ready);
  FramedView& view = *shown.view;
  shown.Command(FramedView::kCmdViewerPanel);
  view.OpenInViewer({4, 1, 8, 3}, 8, nullptr, 1);
  CRKViewerWnd* viewer = view.GetViewer();
  ASSERT_NE(viewer, nullptr);
  viewer->SendMessage(WM_COMMAND, CRKViewerWnd::eCmdSlideShow, 0);
  CRKSlideShowWnd* show = view.GetSlideShow();
  ASSERT_NE(show, nullptr);
  EXPECT_EQ(show->GetFiles(), (std::vector<UINT>{4, 1, 8, 3}));
  EXPECT_EQ(show->GetStart(), 8u);
  show->AskOwnerToClose();
}

TEST(ViewerWndFramedCommands, TaskCommandsAreEnabledInAWritableCatalogue) {
  if (!testsupport::InFreshProcess()) return;
  dbviewframed::Shown shown;
  ASSERT_TRUE(shown.ready);
  shown.view->OpenInViewer({1, 2}, 1, nullptr, 1);
  ASSERT_NE(shown.view->GetViewer(), nullptr);
  const std::vector<UINT> commands = FramedTaskCommands();
  ASSERT_EQ(commands.size(), 63u);
  for (UINT id : commands) EXPECT_EQ(apptest::UpdateCommand(*shown.view->GetViewer(), id).enabled, 1) << id;
}

TEST(ViewerWndFramedCommands, TaskCommandsAreDisabledInAReadOnlyCatalogue) {
  if (!testsupport::InFreshProcess()) return;
  dbviewframed::Shown shown(12, true);
  ASSERT_TRUE(shown.ready);
  ASSERT_TRUE(shown.engine->IsReadOnly());
  shown.view->OpenInViewer({1, 2}, 1, nullptr, 1);
  CRKViewerWnd* viewer = shown.view->GetViewer();
  ASSERT_NE(viewer, nullptr);
  for (UINT id : FramedTaskCommands()) EXPECT_EQ(apptest::UpdateCommand(*viewer, id).enabled, 0) << id;
  // Going to the folder and the slide show change nothing in the catalogue.
  EXPECT_EQ(apptest::UpdateCommand(*viewer, CRKViewerWnd::eCmdGotoFolder).enabled, 1);
  EXPECT_EQ(apptest::UpdateCommand(*viewer, CRKViewerWnd::eCmdSlideShow).enabled, 1);
}

}  // namespace
