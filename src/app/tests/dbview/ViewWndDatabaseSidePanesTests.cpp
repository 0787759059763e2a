// The database view's side panes on the offscreen platform: showing the
// attributes, chart, map, category, HTML, stacks, filter, history and
// keywords panes makes each its own pane window, bound to the active client's container,
// and the view answers the file window's question for a pane by id with
// that window (null for a pane without a window).
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "src/app/dbview/ViewWndDatabase.h"
#include "src/app/dbview/ViewWndDatabaseClient.h"
#include "src/app/filewnd/ViewPaneFileWndContainerAttr.h"
#include "src/app/filewnd/ViewPaneFileWndContainerChart.h"
#include "src/app/filewnd/ViewPaneFileWndContainerFilter.h"
#include "src/app/filewnd/ViewPaneFileWndContainerGeo.h"
#include "src/app/filewnd/ViewPaneFileWndContainerGroups.h"
#include "src/app/filewnd/ViewPaneFileWndContainerHTML.h"
#include "src/app/filewnd/ViewPaneFileWndContainerHistory.h"
#include "src/app/filewnd/ViewPaneFileWndContainerMetadata.h"
#include "src/app/filewnd/ViewPaneFileWndContainerStacks.h"
#include "src/app/filewnd/ViewPaneFileWndContainerVersions.h"
#include "src/app/filewnd/ViewPaneFileWndKeywords.h"
#include "src/app/tests/dbview/DbViewTestSupport.h"
#include "testsupport/FreshProcess.h"
#include "testsupport/OffscreenGui.h"
#include "testsupport/TestFolder.h"

namespace {

using DbView = CViewWndDatabase;

// Fixture that builds one database view inside a program's host window. The view gets a fixed test
// client instead of the usual ones, so a test knows exactly which container the panes should be
// bound to.
class DbViewSidePanesTest : public ::testing::Test {
 protected:
  // The program is built only in the fresh process. Elsewhere program_ stays null, so a test must
  // return on InFreshProcess() before touching it or calling NewView().
  void SetUp() override {
    if (testsupport::IsFreshProcess()) program_ = std::make_unique<dbviewtest::Program>(folder_);
    // The map pane asks whether the computer is on-line; the test stays off.
    CViewPaneFileWndContainerGeo::SetOnlineCheckForTesting([] { return false; });
  }
  // The view goes first, while the program, its host window and the client factory still exist.
  // The on-line check is static and would outlive the fixture, so it is cleared, but only once no
  // map pane of this view is left to ask it.
  void TearDown() override {
    view_.reset();
    CViewPaneFileWndContainerGeo::SetOnlineCheckForTesting(nullptr);
  }
  // Uses EXPECT rather than ASSERT because a fatal assertion cannot be used in a function that
  // returns a value. A failed creation is therefore reported but does not stop the caller.
  DbView& NewView() {
    view_ = std::make_unique<DbView>();
    CRect client;
    program_->HostWindow().GetClientRect(&client);
    EXPECT_TRUE(view_->Create(nullptr, u"", WS_CHILD | WS_VISIBLE, client, &program_->HostWindow(), 501, nullptr));
    view_->RecalcLayout();
    // The database client may not exist yet when Create returns, so messages are pumped until it
    // does; callers use GetDatabaseClient() straight away.
    EXPECT_TRUE(testsupport::PumpUntil([&] { return view_->GetDatabaseClient() != nullptr; }));
    return *view_;
  }

  // Declaration order matters: program_ is built on folder_, and members are destroyed in reverse,
  // so the folder outlasts the program.
  testsupport::TestFolder folder_;
  std::unique_ptr<dbviewtest::Program> program_;
  std::unique_ptr<DbView> view_;
  // Installed when the fixture is constructed, thus before NewView() can create a view that asks
  // for its clients.
  CViewWndDatabaseClient::FixedClientsForTesting fixedClients_{
      [](CViewWndDatabaseClient* area, int index) -> std::unique_ptr<CViewWndClientBase> {
        // Only the folders tab gets a client; any other index yields null.
        if (index != CViewWndDatabaseClient::eTabFolders) return nullptr;
        return std::make_unique<dbviewtest::Client>(area);
      }};
};

}  // namespace

TEST_F(DbViewSidePanesTest, ShowingASidePaneMakesItsWindowBoundToTheActiveContainerAndFoundById) {
  if (!testsupport::InFreshProcess()) return;
  ASSERT_TRUE(program_->Started());
  DbView& view = NewView();
  // The cast proves that the client came from the fixture's factory, which gives access to the
  // container compared with each pane's below.
  auto* client =
      dynamic_cast<dbviewtest::Client*>(view.GetDatabaseClient()->GetClient(CViewWndDatabaseClient::eTabFolders));
  ASSERT_NE(client, nullptr);
  ASSERT_EQ(view.GetActiveFileWndContainer(), &client->container);
  struct Case {
    int id;
    // Checks the window's class and, where two panes share a class, also the scope or instance
    // that tells them apart.
    std::function<bool(CWnd*)> isItsClass;
  };
  auto is = [](auto* typed) { return typed != nullptr; };
  const Case cases[] = {
      {DbView::ePaneAttr, [&](CWnd* w) { return is(dynamic_cast<CViewPaneFileWndContainerAttr*>(w)); }},
      {DbView::ePaneChart, [&](CWnd* w) { return is(dynamic_cast<CViewPaneFileWndContainerChart*>(w)); }},
      {DbView::ePaneGeo, [&](CWnd* w) { return is(dynamic_cast<CViewPaneFileWndContainerGeo*>(w)); }},
      {DbView::ePaneStacks, [&](CWnd* w) { return is(dynamic_cast<CViewPaneFileWndContainerStacks*>(w)); }},
      {DbView::ePaneVersions, [&](CWnd* w) { return is(dynamic_cast<CViewPaneFileWndContainerVersions*>(w)); }},
      {DbView::ePaneFilter, [&](CWnd* w) { return is(dynamic_cast<CViewPaneFileWndContainerFilter*>(w)); }},
      {DbView::ePaneHistory, [&](CWnd* w) { return is(dynamic_cast<CViewPaneFileWndContainerHistory*>(w)); }},
      {DbView::ePaneMetadata, [&](CWnd* w) { return is(dynamic_cast<CViewPaneFileWndContainerMetadata*>(w)); }},
      {DbView::ePaneGroups,
       [](CWnd* w) {
         // The class alone would also accept the ePaneGroupsScope window; scope 0 here against 1
         // there catches a mix-up of the two.
         auto* groups = dynamic_cast<CViewPaneFileWndContainerGroups*>(w);
         return groups && groups->GetScope() == 0;
       }},
      {DbView::ePaneGroupsScope,
       [](CWnd* w) {
         auto* groups = dynamic_cast<CViewPaneFileWndContainerGroups*>(w);
         return groups && groups->GetScope() == 1;
       }},
      {DbView::ePaneHTML1,
       [](CWnd* w) {
         // Instance 1 here and 4 in the last row show that the id selects the right HTML pane, not
         // just any one.
         auto* p = dynamic_cast<CViewPaneFileWndContainerHTML*>(w);
         return p && p->GetInstance() == 1;
       }},
      {DbView::ePaneKeywords, [](CWnd* w) { return dynamic_cast<CViewPaneFileWndKeywords*>(w) != nullptr; }},
      {DbView::ePaneHTML4,
       [](CWnd* w) {
         auto* p = dynamic_cast<CViewPaneFileWndContainerHTML*>(w);
         return p && p->GetInstance() == 4;
       }},
  };
  EXPECT_TRUE(view.IsDatabaseViewShown());
  // All rows share one view and nothing is closed in between, so each pane is opened with the
  // earlier ones already made.
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "pane 0x" << std::hex << c.id);
    view.ShowPanel(c.id);
    CWnd* window = view.FindPaneWnd(c.id);
    // Fatal, as the checks after it need the window; a missing one ends the whole loop, and the
    // trace names the pane id in hex.
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(c.isItsClass(window));
    auto* side = dynamic_cast<CViewPaneFileWndContainerBase*>(window);
    ASSERT_NE(side, nullptr);
    EXPECT_EQ(side->GetFileWndContainer(), &client->container);
    EXPECT_EQ(side->GetDlgCtrlID(), c.id);
    // The cast picks the pane's VXFileWndPane base, whose address may differ from that of the
    // CWnd, so that both sides compare the same subobject.
    EXPECT_EQ(view.GetPane(static_cast<UINT>(c.id)), static_cast<VXFileWndPane*>(side));
  }
}
