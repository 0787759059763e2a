// The filter side pane on the offscreen platform with a recording filter
// panel: activation sets the pane's context and posts one refresh (wParam
// 4); an expand posts one and a collapse none; a pane without a panel
// posts nothing and still takes its context; the events 10 and 12 lay the
// pane out before the panel hears them, other events reach the panel
// untouched; the container given before the window exists reaches the
// panel with the next binding; settings and workspace events reach the
// panel's colours and settings.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "src/app/application/OrvidaAppContext.h"
#include "src/app/application/OrvidaStaticTables.h"
#include "src/app/filewnd/ViewPaneFileWndContainerFilter.h"
#include "src/app/tests/filewnd/SidePaneTestSupport.h"
#include "testsupport/OffscreenGui.h"

namespace {

constexpr WPARAM kFilterSentinel = 0x5E7;

// The filter panel's stand-in: every call, and the refresh requests it got.
class RecordingPanel : public CViewPaneFileWndContainerFilter::Panel {
 public:
  void SetContainer(VXFileWndContainerBase* pContainer) override {
    container = pContainer;
    calls.push_back("container");
  }
  int OnAppEvent(const SAppEvent& event) override {
    CRect rect;
    GetWindowRect(&rect);
    GetParent()->ScreenToClient(&rect);
    eventRects.push_back(rect);
    calls.push_back("event " + std::to_string(event.m_nType));
    return 0;
  }
  void StoreSettings() override { calls.push_back("store"); }
  void UpdateColors() override { calls.push_back("colors"); }
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == OrvidaRegisteredMessage(EOrvidaMessage::eCFilterContainerWndMsg)) {
      (wParam == kFilterSentinel ? sentinels : requests).push_back(wParam);
      return 0;
    }
    return CWnd::WindowProc(message, wParam, lParam);
  }
  std::vector<std::string> calls;
  std::vector<CRect> eventRects;
  std::vector<WPARAM> requests, sentinels;
  VXFileWndContainerBase* container = nullptr;
};

class FilterPaneTest : public sidepanetest::SidePaneTest {
 protected:
  void SetUp() override {
    SidePaneTest::SetUp();
    if (HasFatalFailure()) return;
    previousPanel_ = CViewPaneFileWndContainerFilter::SetFilterPanelForTesting([this](int) {
      if (!givePanel_) return std::unique_ptr<CViewPaneFileWndContainerFilter::Panel>();
      auto made = std::make_unique<RecordingPanel>();
      panel_ = made.get();
      return std::unique_ptr<CViewPaneFileWndContainerFilter::Panel>(std::move(made));
    });
    pane_ = Dock(CViewPaneFileWndContainerFilter::kPaneID);
  }
  void TearDown() override {
    CViewPaneFileWndContainerFilter::SetFilterPanelForTesting(previousPanel_);
    SidePaneTest::TearDown();
  }
  void AttachFilter() { ASSERT_TRUE(Attach(filter_, pane_, &container_)); }
  // Every request posted so far has arrived once the sentinel posted after
  // them has.
  std::vector<WPARAM> Requests() {
    if (!panel_ || !panel_->m_hWnd) return {};
    const size_t seen = panel_->sentinels.size();
    ::PostMessageW(panel_->m_hWnd, OrvidaRegisteredMessage(EOrvidaMessage::eCFilterContainerWndMsg), kFilterSentinel,
                   0);
    EXPECT_TRUE(testsupport::PumpUntil([&] { return panel_->sentinels.size() > seen; }));
    std::vector<WPARAM> got;
    got.swap(panel_->requests);
    return got;
  }

  sidepanetest::Container container_;
  CXTPDockingPane* pane_ = nullptr;
  RecordingPanel* panel_ = nullptr;
  bool givePanel_ = true;
  CViewPaneFileWndContainerFilter::PanelMaker previousPanel_;
  CViewPaneFileWndContainerFilter& filter_ = Make<CViewPaneFileWndContainerFilter>();
};

}  // namespace

TEST_F(FilterPaneTest, ActivationSetsThePaneContextAndPostsOneRefresh) {
  AttachFilter();
  ASSERT_NE(panel_, nullptr);
  Requests();
  app_.AppContext().SetContext(0);
  Act(filter_, pane_, xtpPaneActionActivated);
  EXPECT_EQ(app_.AppContext().GetContext(), static_cast<int>(CViewPaneFileWndContainerFilter::kPaneID));
  EXPECT_EQ(Requests(), std::vector<WPARAM>{CViewPaneFileWndContainerFilter::kRefreshRequest});
  Act(filter_, pane_, xtpPaneActionExpanding);
  EXPECT_EQ(Requests().size(), 1u) << "expanding";
  Act(filter_, pane_, xtpPaneActionDeactivated);
  EXPECT_TRUE(Requests().empty()) << "deactivated";
}

TEST_F(FilterPaneTest, ACollapseOnlyStoresTheStateAndAnExpandRefreshes) {
  AttachFilter();
  Requests();
  filter_.SetState(0);
  EXPECT_EQ(filter_.GetState(), 0);
  EXPECT_TRUE(Requests().empty());
  filter_.SetState(1);
  EXPECT_EQ(filter_.GetState(), 1);
  EXPECT_EQ(Requests(), std::vector<WPARAM>{CViewPaneFileWndContainerFilter::kRefreshRequest});
  filter_.OnPaneShown();
  EXPECT_EQ(Requests().size(), 1u) << "shown";
}

TEST_F(FilterPaneTest, APaneWithoutAPanelPostsNothingAndStillTakesItsContext) {
  givePanel_ = false;
  AttachFilter();
  EXPECT_EQ(filter_.GetFilterPanel(), nullptr);
  app_.AppContext().SetContext(0);
  Act(filter_, pane_, xtpPaneActionActivated);
  filter_.SetState(1);
  filter_.RequestRefresh();
  filter_.OnAppEvent(SAppEvent(eAppEventDatabaseOpened, 0, 0));
  EXPECT_EQ(app_.AppContext().GetContext(), static_cast<int>(CViewPaneFileWndContainerFilter::kPaneID));
}

TEST_F(FilterPaneTest, DatabaseOpenedAndClosedLayThePaneOutBeforeThePanelHearsThem) {
  AttachFilter();
  ASSERT_NE(panel_, nullptr);
  CRect client;
  filter_.GetClientRect(&client);
  struct Case {
    int type;
    bool laidOut;
  };
  for (const Case& c : {Case{eAppEventDatabaseOpened, true}, Case{eAppEventDatabaseClosed, true},
                        Case{eAppEventDatabaseClosing, false}, Case{eAppEventReloadDatabase, false}}) {
    panel_->MoveWindow(0, 0, 1, 1);
    panel_->eventRects.clear();
    filter_.OnAppEvent(SAppEvent(c.type, 0, 0));
    ASSERT_EQ(panel_->eventRects.size(), 1u) << "type " << c.type;
    EXPECT_EQ(panel_->eventRects[0] == client, c.laidOut) << "type " << c.type;
  }
}

// The view binds its side panes before their windows are made; no second
// binding need come for the panel to serve that file window.
TEST_F(FilterPaneTest, TheContainerGivenBeforeTheWindowReachesThePanelAsItIsMade) {
  sidepanetest::Container other;
  filter_.SetFileWndContainer(&other);
  EXPECT_EQ(filter_.GetFileWndContainer(), &other);
  EXPECT_EQ(panel_, nullptr);
  AttachFilter();
  ASSERT_NE(panel_, nullptr);
  // The attach binds as the view does, to its own container, before the window.
  EXPECT_EQ(panel_->container, &container_);
  filter_.SetFileWndContainer(&other);
  EXPECT_EQ(panel_->container, &other);
  filter_.SetFileWndContainer(&container_);
  EXPECT_EQ(panel_->container, &container_);
  filter_.SetFileWndContainer(nullptr);
  EXPECT_EQ(panel_->container, nullptr);
}

TEST_F(FilterPaneTest, SettingsAndWorkspaceEventsReachThePanelColoursAndSettings) {
  AttachFilter();
  ASSERT_NE(panel_, nullptr);
  panel_->calls.clear();
  filter_.OnAppEvent(SAppEvent(eAppEventSettingsChanged, 0, 0));
  filter_.OnAppEvent(SAppEvent(eAppEventStoreWorkspace, 0, 0));
  EXPECT_EQ(panel_->calls, (std::vector<std::string>{"colors", "event 3", "store", "event 9"}));
}
