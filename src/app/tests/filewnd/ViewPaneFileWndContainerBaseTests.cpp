// The side-pane base on the offscreen platform, in a docking-pane manager
// of the test's own: a hidden pane that hears a hundred notices does no
// work and reads the container once when it is shown, activated or
// focused; a visible one passes a notice on at once; without a container
// nothing is read; activation and focus set their application contexts;
// the hosted window is made by pane id, fills the pane and is offered
// commands first while it has the focus; an empty slot
// keeps the focus in the pane; application events 3 and 9 reach
// Reload and StoreLayout, and the pane's end stores the layout once and
// stops its timers.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "src/app/application/OrvidaAppContext.h"
#include "src/app/tests/filewnd/SidePaneTestSupport.h"

namespace {

constexpr UINT kBasePaneId = 0xF2002B0, kBaseFocusContext = 0xF200207;

// The base's own rules: the files go to the hosted window as they are.
class BaseProbe : public CViewPaneFileWndContainerBase {
 public:
  BaseProbe() : CViewPaneFileWndContainerBase(kBaseFocusContext) {}
  void PassFiles(const std::vector<UINT>& ids, UINT focus) override {
    if (GetHosted()) GetHosted()->SetFiles(ids, focus);
  }
  void StoreLayout() override { ++layouts; }
  void Reload() override { ++reloads; }
  void StartTimers() {
    StartTimer(kTimer1, 1000);
    StartTimer(kTimer2, 2000);
  }
  int layouts = 0, reloads = 0;
};

class SidePaneBaseTest : public sidepanetest::SidePaneTest {
 protected:
  void SetUp() override {
    SidePaneTest::SetUp();
    if (HasFatalFailure()) return;
    container_.selected = {7, 3, 9};
    container_.focused = 3;
    pane_ = Dock(kBasePaneId);
    ASSERT_TRUE(Attach(probe_, pane_, &container_));
  }
  // A hundred notices of other files.
  void Notify100() {
    for (UINT i = 0; i < 100; ++i) {
      CRKCatFile5 file(100 + i, u"n.jpg", 7);
      probe_.SetFiles({100 + i, 200 + i}, &file, 0);
    }
  }
  int Reads() const { return container_.selectionReads + container_.focusReads; }
  COrvidaAppContext& Context() { return app_.AppContext(); }

  sidepanetest::Container container_;
  CXTPDockingPane* pane_ = nullptr;
  BaseProbe& probe_ = Make<BaseProbe>();
};

struct Way {
  const char* what;
  std::function<void()> reveal;
};

}  // namespace

TEST_F(SidePaneBaseTest, AHiddenPaneDoesNoWorkForAHundredNoticesAndReadsTheContainerOnceWhenRevealed) {
  sidepanetest::RecordingWnd* window = WindowOf(kBasePaneId);
  ASSERT_NE(window, nullptr);
  const std::vector<Way> ways = {
      {"shown", [this] { Show(pane_), probe_.OnPaneShown(); }},
      {"activated", [this] { Show(pane_), Act(probe_, pane_, xtpPaneActionActivated); }},
      {"focused", [this] { Show(pane_), probe_.SetFocus(); }},
  };
  for (const Way& way : ways) {
    SCOPED_TRACE(way.what);
    host_.SetFocus();
    Hide();
    ASSERT_FALSE(probe_.IsPaneVisible());
    window->calls.clear();
    container_.selectionReads = container_.focusReads = 0;
    Notify100();
    EXPECT_EQ(window->Work(), 0u) << "a hidden pane does nothing for a notice";
    EXPECT_EQ(Reads(), 0);
    EXPECT_TRUE(probe_.IsPending());
    way.reveal();
    EXPECT_EQ(container_.selectionReads, 1);
    EXPECT_EQ(container_.focusReads, 1);
    EXPECT_EQ(window->Work(), 1u);
    EXPECT_EQ(window->files, container_.selected) << "the container's selection, not the last notice's";
    EXPECT_EQ(window->focus, 3u);
    EXPECT_FALSE(probe_.IsPending());
    // Revealed again with nothing pending: nothing more is read.
    way.reveal();
    EXPECT_EQ(Reads(), 2);
  }
}

TEST_F(SidePaneBaseTest, AVisiblePanePassesANoticeAtOnceWithoutReadingTheContainer) {
  sidepanetest::RecordingWnd* window = WindowOf(kBasePaneId);
  ASSERT_NE(window, nullptr);
  ASSERT_TRUE(probe_.IsPaneVisible());
  probe_.SetPending(true);
  CRKCatFile5 file(12, u"a.jpg", 7);
  probe_.SetFiles({11, 12}, &file, 0);
  EXPECT_EQ(window->files, (std::vector<UINT>{11, 12}));
  EXPECT_EQ(window->focus, 12u);
  EXPECT_FALSE(probe_.IsPending());
  probe_.SetFiles({}, nullptr, 0);
  EXPECT_EQ(window->focus, 0u) << "no focused file";
  EXPECT_EQ(Reads(), 0);
}

TEST_F(SidePaneBaseTest, WithoutAContainerNothingIsReadAndTheUpdateWaitsForOne) {
  sidepanetest::RecordingWnd* window = WindowOf(kBasePaneId);
  ASSERT_NE(window, nullptr);
  probe_.SetFileWndContainer(nullptr);
  Hide();
  Notify100();
  Show(pane_);
  probe_.OnPaneShown();
  Act(probe_, pane_, xtpPaneActionActivated);
  probe_.SetFocus();
  EXPECT_EQ(window->Work(), 0u);
  std::vector<UINT> ids{1};
  UINT focus = 5;
  EXPECT_FALSE(probe_.FetchFiles(ids, focus));
  EXPECT_TRUE(ids.empty());
  EXPECT_EQ(focus, 0u);
  EXPECT_TRUE(probe_.IsPending()) << "still owed to the next container";
  probe_.SetFileWndContainer(&container_);
  probe_.OnPaneShown();
  EXPECT_EQ(Reads(), 2);
  EXPECT_EQ(window->files, container_.selected);
}

TEST_F(SidePaneBaseTest, ActivationSetsThePanesOwnIdAndFocusItsTableContextAndHandsTheFocusOn) {
  sidepanetest::RecordingWnd* window = WindowOf(kBasePaneId);
  ASSERT_NE(window, nullptr);
  Context().SetContext(1);
  Act(probe_, pane_, 15);  // deactivated
  EXPECT_EQ(Context().GetContext(), 1) << "only action 14 sets the context";
  Act(probe_, pane_, xtpPaneActionActivated);
  EXPECT_EQ(Context().GetContext(), static_cast<int>(kBasePaneId));
  host_.SetFocus();
  probe_.SetFocus();
  EXPECT_EQ(Context().GetContext(), static_cast<int>(kBaseFocusContext));
  EXPECT_EQ(::GetFocus(), window->m_hWnd) << "the hosted window takes the focus";
}

TEST_F(SidePaneBaseTest, TheHostedWindowIsMadeByPaneIdFillsThePaneAndHasCommandsFirstWhileFocused) {
  sidepanetest::RecordingWnd* window = WindowOf(kBasePaneId);
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->GetDlgCtrlID(), static_cast<int>(CViewPaneFileWndContainerBase::kIDHosted));
  probe_.MoveWindow(0, 0, 310, 170);
  CRect placed;
  window->GetWindowRect(&placed);
  probe_.ScreenToClient(&placed);
  EXPECT_EQ(placed, CRect(0, 0, 310, 170));
  ASSERT_EQ(made_.size(), 1u);
  EXPECT_EQ(made_[0], (std::pair<UINT, int>{kBasePaneId, 0}));
  // Commands: the hosted window's only while the focus is in it.
  const UINT probe = sidepanetest::RecordingWnd::kProbeCommand;
  host_.SetFocus();
  EXPECT_FALSE(probe_.OnCmdMsg(probe, CN_COMMAND, nullptr, nullptr));
  EXPECT_EQ(window->commands, 0);
  probe_.SetFocus();
  ASSERT_EQ(::GetFocus(), window->m_hWnd);
  EXPECT_TRUE(probe_.OnCmdMsg(probe, CN_COMMAND, nullptr, nullptr));
  EXPECT_EQ(window->commands, 1);
}

TEST_F(SidePaneBaseTest, EventsThreeAndNineReachReloadAndStoreLayoutAndTheEndStoresOnceAndStopsTheTimers) {
  for (int type : {3, 9, 5}) {
    probe_.OnAppEvent(SAppEvent(type, 0, 0));
  }
  EXPECT_EQ(probe_.reloads, 1);
  EXPECT_EQ(probe_.layouts, 1);
  probe_.StartTimers();
  ASSERT_TRUE(TimerOf(probe_, CViewPaneFileWndContainerBase::kTimer1));
  const HWND hwnd = probe_.m_hWnd;
  pane_->Detach();
  probe_.DestroyWindow();
  EXPECT_EQ(probe_.layouts, 2);
  plat::ui::WindowTimerStateForTesting state{};
  EXPECT_FALSE(plat::ui::WindowTimerForTesting(hwnd, CViewPaneFileWndContainerBase::kTimer1, &state));
  EXPECT_FALSE(plat::ui::WindowTimerForTesting(hwnd, CViewPaneFileWndContainerBase::kTimer2, &state));
}

TEST_F(SidePaneBaseTest, APaneWithoutItsWindowKeepsAnEmptySlotAndTheFocus) {
  noWindowFor_ = 0xF2002A0;
  BaseProbe& empty = Make<BaseProbe>();
  ASSERT_TRUE(Attach(empty, Dock(0xF2002A0), &container_));
  EXPECT_EQ(empty.GetHosted(), nullptr);
  EXPECT_FALSE(empty.HasHosted());
  empty.SetFocus();
  EXPECT_EQ(::GetFocus(), empty.m_hWnd) << "the pane keeps the focus itself";
  EXPECT_FALSE(empty.OnCmdMsg(0xE100, CN_COMMAND, nullptr, nullptr));
}
