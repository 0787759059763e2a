// The Categories tab end to end on a real X server (Xvfb, bare, 1280 x
// 1024): the main frame shows the database view over the category tree
// tests' catalogue (Animals with file 8, below it Birds with Blackbird
// (files 1-5) and Robin, and Cats (files 6, 7)); clicks the server
// delivers (the pointer moved there and the button pressed through XTest)
// choose the Categories tab and then Birds, and the file window shows
// exactly Birds' files; the tree pane moved to the right stands there
// again when the database view is made anew after the workspace was stored.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <memory>
#include <string>
#include <vector>

#include "base/BitVector.h"
#include "src/app/dbview/ViewPaneGroupTree.h"
#include "src/app/dbview/ViewPaneGroupTreeCtrl.h"
#include "src/app/dbview/ViewWndClientGroups.h"
#include "src/app/dbview/ViewWndDatabase.h"
#include "src/app/dbview/ViewWndDatabaseClient.h"
#include "src/app/filewnd/VXFileWndContainer.h"
#include "src/app/mainframe/OrvidaDockingPaneManager.h"
#include "src/app/tests/dbview/DbViewXvfbTestSupport.h"
#include "src/app/tests/dbview/ViewPaneGroupTreeCtrlTestSupport.h"
#include "src/app/tests/events/AppEventsTestSupport.h"
#include "testsupport/DesktopProgram.h"
#include "testsupport/FreshProcess.h"
#include "testsupport/OffscreenGui.h"
#include "testsupport/XvfbServer.h"
#include "ui/Monitors.h"
#include "ui/WinCtrls.h"
#include "ui/XTPDockingPane.h"

namespace {

std::vector<BYTE> GroupsXvfbArrangement(CViewWndClientGroups& client) {
  std::unique_ptr<CXTPDockingPaneLayout> layout(client.GetPaneManager()->CreateLayout());
  client.GetPaneManager()->GetLayout(layout.get());
  return layout->SaveToBlob();
}

}  // namespace

TEST(ViewWndClientGroupsUnderXvfb, ClicksOnTheTabAndACategoryShowItsFilesAndThePaneStandsWhereItWasLeft) {
  if (!dbviewxvfb::InProcessOnServer()) return;
  const std::string shownOn = ::getenv("DISPLAY") ? ::getenv("DISPLAY") : "";
  ASSERT_TRUE(testsupport::StartTimedGui({"app_dbview_tests"}));
  appevents::Framed framed;
  ASSERT_TRUE(framed.ready);
  plat::ui::SetMonitorsForTesting(nullptr);
  grouptreeviewtest::Catalogue db(framed.program.App(), framed.folder);
  ASSERT_TRUE(db.ready) << db.failure;
  // The view goes before the catalogue, however the test ends: its panes
  // read the engine from threads of their own.
  struct Ending {
    CMainFrame& frame;
    ~Ending() {
      if (!frame.m_hWnd) return;
      frame.SwitchViews(false, false);
      frame.DestroyWindow();
    }
  } ending{framed.frame};
  framed.frame.MoveWindow(0, 0, 1200, 800);
  framed.frame.ShowWindow(SW_SHOWNORMAL);
  framed.frame.SwitchViews(true, false);
  CViewWndDatabase* view = framed.frame.GetDatabaseView();
  ASSERT_TRUE(view && testsupport::PumpUntil([&] { return view->GetDatabaseClient() != nullptr; }));
  CViewWndDatabaseClient& area = *view->GetDatabaseClient();
  auto* client = dynamic_cast<CViewWndClientGroups*>(area.GetClient(CViewWndDatabaseClient::eTabCategories));
  ASSERT_NE(client, nullptr) << "the Categories tab holds the categories client";
  testsupport::DesktopProgram user(shownOn, framed.folder.Posix(""));

  // The Categories tab, where the user sees it.
  CRect tab;
  ASSERT_TRUE(testsupport::PumpUntil([&] {
    return ::SendMessageW(area.GetTabControl()->m_hWnd, TCM_GETITEMRECT, CViewWndDatabaseClient::eTabCategories,
                          reinterpret_cast<LPARAM>(&tab)) &&
           !tab.IsRectEmpty();
  }));
  CPoint at = tab.CenterPoint();
  area.GetTabControl()->ClientToScreen(&at);
  ASSERT_TRUE(user.ClickAt(at.x, at.y));
  ASSERT_TRUE(testsupport::PumpUntil([&] { return area.GetActiveClient() == client; })) << "the tab was not chosen";
  ASSERT_TRUE(testsupport::PumpUntil([&] { return client->Tree() && client->Tree()->GetCount() > 0u; }));

  // Birds, below Animals: its full set is Blackbird's five files.
  CViewPaneGroupTreeCtrl& tree = *client->Tree();
  const HTREEITEM animals = tree.FindItemById(db.ids.animals);
  ASSERT_TRUE(animals);
  tree.LoadChildItems(animals, false);
  tree.Expand(animals, TVE_EXPAND);
  const HTREEITEM birds = tree.FindItemById(db.ids.birds);
  ASSERT_TRUE(birds);
  tree.EnsureVisible(birds);
  CRect label;
  ASSERT_TRUE(testsupport::PumpUntil([&] { return tree.GetItemRect(birds, &label, TRUE) && !label.IsRectEmpty(); }));
  CPoint on(label.left + 4, label.CenterPoint().y);
  tree.ClientToScreen(&on);
  ASSERT_TRUE(user.ClickAt(on.x, on.y));
  VXFileWndContainer& container = *client->GetContainer();
  CBitVector shown;
  EXPECT_TRUE(testsupport::PumpUntil([&] {
    container.GetAllFiles(shown, false);
    return client->GetFocusedCategoryId() == db.ids.birds && shown.Count() == 5;
  })) << "shown " << shown.Count() << " files";
  for (UINT file = 1; file <= 5; ++file) EXPECT_TRUE(shown.Test(file)) << file;

  // The tree pane moved to the right, the workspace stored as the view goes.
  client->GetPaneManager()->DockPane(client->GetPaneManager()->FindPane(CViewPaneGroupTree::kPaneId),
                                     xtpPaneDockRight);
  const std::vector<BYTE> left = GroupsXvfbArrangement(*client);
  framed.frame.SwitchViews(false, true);
  framed.frame.SwitchViews(true, false);
  view = framed.frame.GetDatabaseView();
  ASSERT_TRUE(view && testsupport::PumpUntil([&] { return view->GetDatabaseClient() != nullptr; }));
  auto* again =
      dynamic_cast<CViewWndClientGroups*>(view->GetDatabaseClient()->GetClient(CViewWndDatabaseClient::eTabCategories));
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(GroupsXvfbArrangement(*again), left) << "the tree pane stands where it was left";
}
