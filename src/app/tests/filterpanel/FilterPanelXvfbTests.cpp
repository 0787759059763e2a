// The filter side pane end to end on a real X server (Xvfb, bare): the main
// frame shows the database view over the category tree tests' catalogue,
// Blackbird's files 1 to 5 are shown, 2 and 4 of them rejected; the
// database view's filter pane shows the filter panel, the file state
// filter's "hide rejected files" leaves 1, 3 and 5 in the file window, and
// pausing the filter shows all five again.
#include <gtest/gtest.h>

#include <vector>

#include "base/BitVector.h"
#include "engine/catalog/RKCollectionManager.h"
#include "src/app/dbview/ViewPaneGroupTreeCtrl.h"
#include "src/app/dbview/ViewWndClientGroups.h"
#include "src/app/dbview/ViewWndDatabase.h"
#include "src/app/dbview/ViewWndDatabaseClient.h"
#include "src/app/filewnd/VXFileWndContainer.h"
#include "src/app/filewnd/ViewPaneFileWndContainerFilter.h"
#include "src/app/filterpanel/FPFVAttr.h"
#include "src/app/filterpanel/FilterContainerWnd.h"
#include "src/app/mainframe/OrvidaDockingPaneManager.h"
#include "src/app/tests/dbview/ViewPaneGroupTreeCtrlTestSupport.h"
#include "src/app/tests/events/AppEventsTestSupport.h"
#include "testsupport/OffscreenGui.h"
#include "testsupport/XvfbFreshProcess.h"
#include "ui/Monitors.h"
#include "ui/XTPDockingPane.h"

namespace {

std::vector<UINT> FilterXvfbShown(VXFileWndContainer& container) {
  CBitVector shown;
  container.GetVisibleFiles(shown, false);
  std::vector<UINT> ids;
  shown.Convert(ids);
  return ids;
}

}  // namespace

TEST(FilterPanelUnderXvfb, TheFileStateFilterHidesTheRejectedFilesAndPausingShowsThemAgain) {
  if (!testsupport::InFreshProcessOnXvfb()) return;
  ASSERT_TRUE(testsupport::StartTimedGui({"app_filterpanel_tests"}));
  appevents::Framed framed;
  ASSERT_TRUE(framed.ready);
  plat::ui::SetMonitorsForTesting(nullptr);
  grouptreeviewtest::Catalogue db(framed.program.App(), framed.folder);
  ASSERT_TRUE(db.ready) << db.failure;
  ASSERT_TRUE(db.Engine().CollectionManager().CollectionAddFiles(CRKCollectionManager::eTypeRatingReject, {2, 4}, true));
  // The view goes before the catalogue, however the test ends.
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
  area.SelectTab(CViewWndDatabaseClient::eTabCategories);
  auto* client = dynamic_cast<CViewWndClientGroups*>(area.GetClient(CViewWndDatabaseClient::eTabCategories));
  ASSERT_NE(client, nullptr);
  ASSERT_TRUE(testsupport::PumpUntil([&] { return area.GetActiveClient() == client; }));
  ASSERT_TRUE(testsupport::PumpUntil([&] { return client->Tree() && client->Tree()->GetCount() > 0u; }));

  // Blackbird's five files in the file window.
  CViewPaneGroupTreeCtrl& tree = *client->Tree();
  for (UINT id : {db.ids.animals, db.ids.birds}) {
    HTREEITEM item = nullptr;
    ASSERT_TRUE(testsupport::PumpUntil([&] { return (item = tree.FindItemById(id)) != nullptr; })) << id;
    tree.LoadChildItems(item, false);
    tree.Expand(item, TVE_EXPAND);
  }
  HTREEITEM blackbird = nullptr;
  ASSERT_TRUE(testsupport::PumpUntil([&] { return (blackbird = tree.FindItemById(db.ids.blackbird)) != nullptr; }));
  tree.SelectItem(blackbird);
  VXFileWndContainer& container = *client->GetContainer();
  const std::vector<UINT> all{1, 2, 3, 4, 5};
  ASSERT_TRUE(testsupport::PumpUntil([&] { return FilterXvfbShown(container) == all; }));

  // The filter pane, shown, with its panel built over the container.
  CXTPDockingPane* dock = view->GetPaneManager()->FindPane(VXFileWndPane::ePaneFilter);
  ASSERT_NE(dock, nullptr);
  view->GetPaneManager()->ShowPane(dock, FALSE);
  auto* pane = dynamic_cast<CViewPaneFileWndContainerFilter*>(view->GetPane(VXFileWndPane::ePaneFilter));
  ASSERT_NE(pane, nullptr);
  CFilterContainerWnd* panel = nullptr;
  ASSERT_TRUE(testsupport::PumpUntil([&] {
    panel = dynamic_cast<CFilterContainerWnd*>(pane->GetFilterPanel());
    return panel && panel->IsFirstLoadReported() && panel->IsWindowVisible();
  }));
  CFCPAttr* attr = nullptr;
  for (CFilterContainerPanel* each : panel->GetPanels())
    if (auto* found = dynamic_cast<CFCPAttr*>(each)) attr = found;
  ASSERT_TRUE(attr && attr->GetAttrForm());

  // Hide the rejected files: the file window keeps 1, 3 and 5.
  attr->GetAttrForm()->BoxOfParam(5)->SetCheck(BST_CHECKED);
  attr->SetEnabled(true);
  const std::vector<UINT> kept{1, 3, 5};
  EXPECT_TRUE(testsupport::PumpUntil([&] { return FilterXvfbShown(container) == kept; }))
      << "shown " << FilterXvfbShown(container).size() << " files";

  // Paused, the group shows whole again.
  panel->SendMessage(WM_COMMAND, CFilterContainerWnd::eCmdEnable, 0);
  EXPECT_TRUE(panel->IsPaused());
  EXPECT_TRUE(testsupport::PumpUntil([&] { return FilterXvfbShown(container) == all; }));
}
