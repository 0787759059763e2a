// The simple side panes on the offscreen platform, each with a recording
// window in its slot: NotifyPanes of a real file window reaching, bit by
// bit, exactly its panes (any HTML bit all four); the category panes
// committing before they take new files and keeping the old focus; the
// HTML panes' timer passing the container's files or their own again; the
// chart's worker stopped on close, deactivation, expansion and a pending
// focus; the attributes pane filling its grid on its timer and showing the
// current selection after an expansion; activation passing nothing when
// the window shows the same files already; the map made only on-line, its
// off-line message and its layout hold; the stacks pane's relations strip
// set up in stacks mode, the pane's asks, a real stack of five files
// loaded in the file window's sort order with its title and its top as the
// captions' reference, and a file picked in the strip shown in the preview
// as chosen.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "base/TZLLogfile.h"
#include "base/VXFileSystem.h"
#include "engine/catalog/RKRelationManager.h"
#include "engine/core/RKEngine5.h"
#include "engine/query/RKSortDefinition.h"
#include "gdi/XTPMarkup.h"
#include "src/app/filewnd/RelationsThumbWnd.h"
#include "src/app/filewnd/VXFileWndContainer.h"
#include "src/app/filewnd/VXFileWndItem.h"
#include "src/app/filewnd/ViewPaneFileWndContainerAttr.h"
#include "src/app/filewnd/ViewPaneFileWndChartHosted.h"
#include "src/app/filewnd/ViewPaneFileWndContainerChart.h"
#include "src/app/panes/RKChartWnd.h"
#include "src/app/filewnd/ViewPaneFileWndContainerGeo.h"
#include "src/app/filewnd/ViewPaneFileWndContainerGroups.h"
#include "src/app/filewnd/ViewPaneFileWndContainerHTML.h"
#include "src/app/filewnd/ViewPaneFileWndContainerPreviewDX.h"
#include "src/app/filewnd/ViewPaneFileWndContainerStacks.h"
#include "src/app/tests/AppEngineTestSupport.h"
#include "src/app/tests/filewnd/FileWndContainerTestSupport.h"
#include "src/app/tests/filewnd/SidePaneTestSupport.h"
#include "win32/TextConv.h"

namespace {

using PaneIds = VXFileWndPane;

// A container and database view whose panes are the test's real ones.
class PanesView : public VXFileWndContainerBase, public VXFileWndDatabaseView {
 public:
  void SetLocked(bool) override {}
  bool IsLocked() const override { return false; }
  void ReloadFileWnd(bool) override {}
  VXFileWndDatabaseView* GetDatabaseView() override { return this; }
  bool IsDatabaseViewShown() override { return true; }
  // An id that was not entered gives null, as for a pane the view does not have. The map only
  // points at the panes; the fixture keeps them.
  VXFileWndPane* GetPane(UINT id) override {
    const auto found = panes.find(id);
    return found == panes.end() ? nullptr : found->second;
  }
  std::map<UINT, VXFileWndPane*> panes;
};

// Panes are made with recording windows from the base fixture in their slots. The container's read
// counters and the direct firing of timers let a test tell what a pane did, when, and from where
// it took its files.
class SidePanesTest : public sidepanetest::SidePaneTest {
 protected:
  void SetUp() override {
    SidePaneTest::SetUp();
    if (HasFatalFailure()) return;
    // Asked through the member, so a test can go on-line or off-line at will. The lambda holds
    // this fixture, which is why TearDown takes it away again.
    CViewPaneFileWndContainerGeo::SetOnlineCheckForTesting([this] { return online_; });
    // Not in ascending order, and the focused file is not the first, so sorted ids or a focus
    // simply taken from the front would show up.
    container_.selected = {4, 2};
    container_.focused = 2;
  }
  void TearDown() override {
    CViewPaneFileWndContainerGeo::SetOnlineCheckForTesting(nullptr);
    SidePaneTest::TearDown();
  }
  // The pane made, docked on its own (visible) and attached.
  template <class T, class... Args>
  T& Place(UINT id, Args&&... args) {
    T& pane = Make<T>(std::forward<Args>(args)...);
    // Each call gives the pane a docking pane of its own, so several can be visible together; tabs
    // in one place would hide each other.
    CXTPDockingPane* docked = manager_.CreatePane(id, CRect(0, 0, 200, 200), xtpPaneDockRight);
    EXPECT_TRUE(docked && Attach(pane, docked, &container_));
    return pane;
  }
  // The pane, docked behind the test's other tab and hidden by it.
  template <class T, class... Args>
  T& PlaceHidden(UINT id, Args&&... args) {
    T& pane = Make<T>(std::forward<Args>(args)...);
    // Attached while its tab is in front and hidden afterwards, so the pane is complete before it
    // goes out of sight.
    EXPECT_TRUE(Attach(pane, Dock(id), &container_));
    Hide();
    return pane;
  }
  // Runs the timer's handler at once, without waiting. The timer need not be running, so tests
  // check separately that it was started, using Elapse.
  static void Fire(CWnd& pane, UINT_PTR timer) { pane.SendMessage(WM_TIMER, timer, 0); }
  static UINT Elapse(const CWnd& pane, UINT_PTR timer) {
    UINT elapse = 0;
    // 0 means that the timer is not running, which lets one comparison check both that it runs and
    // its delay.
    return TimerOf(pane, timer, &elapse) ? elapse : 0;
  }
  // Counts both kinds of question to the container, so one look at the selection and one at the
  // focus make 2.
  int Reads() const { return container_.selectionReads + container_.focusReads; }
  static CString Text(const char16_t* id) { return CRKResManager::Instance()->GetString(id); }

  sidepanetest::Container container_;
  bool online_ = true;
};

}  // namespace

TEST_F(SidePanesTest, NotifyPanesWithEachBitReachesExactlyItsPanesAndAnyHTMLBitAllFour) {
  PanesView view;
  std::map<UINT, CViewPaneFileWndContainerBase*> all;
  all[PaneIds::ePaneAttributes] = &Place<CViewPaneFileWndContainerAttr>(PaneIds::ePaneAttributes);
  all[PaneIds::ePaneChart] = &Place<CViewPaneFileWndContainerChart>(PaneIds::ePaneChart);
  all[PaneIds::ePaneMap] = &Place<CViewPaneFileWndContainerGeo>(PaneIds::ePaneMap);
  all[PaneIds::ePaneCategories] = &Place<CViewPaneFileWndContainerGroups>(PaneIds::ePaneCategories, 0);
  all[PaneIds::ePaneCategories2] = &Place<CViewPaneFileWndContainerGroups>(PaneIds::ePaneCategories2, 1);
  // The panes' numbers run from 1 to 4 while the id table is indexed from 0.
  for (int i = 0; i < 4; ++i) {
    const UINT id = CViewPaneFileWndContainerHTML::kPaneIDs[i];
    all[id] = &Place<CViewPaneFileWndContainerHTML>(id, i + 1);
  }
  all[PaneIds::ePaneStacks] = &Place<CViewPaneFileWndContainerStacks>(PaneIds::ePaneStacks);
  for (auto& [id, pane] : all) {
    // A hidden pane would only note the notice as pending and do no work, which would look like a
    // bit that does not reach it.
    ASSERT_TRUE(pane->IsPaneVisible()) << std::hex << id;
    // The stacks pane holds its own strip, not a hosted window.
    if (id != PaneIds::ePaneStacks) ASSERT_NE(WindowOf(id), nullptr) << std::hex << id;
    view.panes[id] = pane;
  }
  VXFileWnd window(3, &view);
  ASSERT_TRUE(window.Create(nullptr, u"", WS_CHILD | WS_VISIBLE, CRect(0, 0, 600, 400), &host_, 100));
  window.SetActive(true);
  Fill(window, 5);
  // Items 1 and 3 hold files 2 and 4, the ids starting at 1; these are the files expected below,
  // with item 1 as the focused one.
  window.GetItems()[1]->m_nFlags |= VXFileWndItem::eFlagSelected;
  window.GetItems()[3]->m_nFlags |= VXFileWndItem::eFlagSelected;
  const CRKCatFile5* file = &window.GetItems()[1]->m_file;

  const std::set<UINT> html(std::begin(CViewPaneFileWndContainerHTML::kPaneIDs),
                            std::end(CViewPaneFileWndContainerHTML::kPaneIDs));
  struct Case {
    DWORD bit;
    std::set<UINT> panes;
  };
  // Each bit is sent alone. The five lowest reach none of these panes, and each of the four HTML
  // bits reaches the whole group and not only one pane.
  const Case cases[] = {
      {0x1 | 0x2 | 0x4 | 0x8 | 0x10, {}},
      {0x20, {PaneIds::ePaneStacks}},
      {0x40, {PaneIds::ePaneCategories, PaneIds::ePaneCategories2}},
      {0x80, {PaneIds::ePaneMap}},
      {0x100, {PaneIds::ePaneChart}},
      {0x200, {PaneIds::ePaneAttributes}},
      {0x400, html},
      {0x800, html},
      {0x1000, html},
      {0x2000, html},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "bit 0x" << std::hex << c.bit);
    // Emptied in all windows, also those not expected to work, so that work from an earlier bit is
    // not counted for this one.
    for (auto& [id, recording] : windows_) recording->calls.clear();
    window.NotifyPanes(file, c.bit, 1, 0, false);
    for (auto& [id, recording] : windows_) {
      // Checks both directions: a listed pane must have worked and an unlisted one must not. For
      // bit 0x20 no recording window may work at all, since the stacks pane has none.
      EXPECT_EQ(recording->Work() > 0, c.panes.count(id) > 0) << "pane 0x" << std::hex << id;
      if (!c.panes.count(id) || id == PaneIds::ePaneStacks) continue;
      EXPECT_EQ(recording->files, (std::vector<UINT>{2, 4})) << "pane 0x" << std::hex << id;
      EXPECT_EQ(recording->focus, 2u);
    }
  }
  auto& stacks = static_cast<CViewPaneFileWndContainerStacks&>(*all[PaneIds::ePaneStacks]);
  EXPECT_EQ(stacks.GetFileId(), 2u) << "the stacks pane asks for the focused file";
  // Started by the 0x20 case and still running, as no messages are pumped in between.
  EXPECT_EQ(Elapse(stacks, CViewPaneFileWndContainerBase::kTimer1), 200u);
  EXPECT_EQ(Reads(), 0) << "a notice to a visible pane carries its files";
}

TEST_F(SidePanesTest, TheCategoryPanelCommitsFirstKeepsTheOldFocusAndReloadsAfter200) {
  auto& pane = Place<CViewPaneFileWndContainerGroups>(PaneIds::ePaneCategories2, 1);
  sidepanetest::RecordingWnd* panel = WindowOf(PaneIds::ePaneCategories2);
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(pane.GetScope(), 1);
  // The maker gets 0 although the scope is 1: the scope stays with the pane and is not handed on
  // as the window's number.
  EXPECT_EQ(made_.back(), (std::pair<UINT, int>{PaneIds::ePaneCategories2, 0}));
  pane.OnPaneShown();
  // The commit comes first because passing new files would otherwise replace a value still being
  // entered. No "last" entry appears, since the panel had no focus before.
  EXPECT_EQ(panel->calls, (std::vector<std::string>{"commit", "files", "reload 200"}))
      << "an empty panel is filled on showing, without a last focus";
  EXPECT_EQ(panel->files, container_.selected);
  panel->calls.clear();
  pane.OnPaneShown();
  EXPECT_TRUE(panel->calls.empty()) << "a panel with files is left alone";
  // Only the focus moves. The expansion below passes 4 as the new focus and hands over the old
  // one, 2, separately.
  container_.focused = 4;
  pane.SetState(1);
  EXPECT_EQ(panel->calls, (std::vector<std::string>{"commit", "files", "last 2", "reload 200"}));
  EXPECT_EQ(panel->focus, 4u);
  SAppEvent event(9, 0, 0);
  panel->calls.clear();
  pane.OnAppEvent(event);
  // This pane refreshes the layout before it passes the event on; the HTML panes pass the event
  // alone.
  EXPECT_EQ(panel->calls, (std::vector<std::string>{"layout", "event 9"}));
}

TEST_F(SidePanesTest, TheHTMLPanesTimerPassesTheContainersFilesWhenPendingElseThePanelsOwnAgain) {
  auto& pane = Place<CViewPaneFileWndContainerHTML>(PaneIds::ePaneHTML3, 3);
  sidepanetest::RecordingWnd* panel = WindowOf(PaneIds::ePaneHTML3);
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(made_.back(), (std::pair<UINT, int>{PaneIds::ePaneHTML3, 3}));
  EXPECT_EQ(panel->container, &container_);
  EXPECT_EQ(panel->owner, &pane);
  sidepanetest::Container other;
  // The hosted panel keeps a container pointer of its own, so a change at the pane has to reach
  // it, or it would go on using the old one.
  pane.SetFileWndContainer(&other);
  EXPECT_EQ(panel->container, &other);
  pane.SetFileWndContainer(&container_);

  struct Step {
    const char* what;
    std::function<void()> act;
    UINT elapse;
  };
  const Step steps[] = {
      {"shown", [&] { pane.OnPaneShown(); }, 1000},
      {"expanded", [&] { pane.SetState(1); }, 1000},
      {"reloaded", [&] { pane.Reload(); }, 250},
  };
  // Each step starts the same timer anew with its own delay, so the last start counts: 250 after
  // the reload, although 1000 was set just before.
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    step.act();
    EXPECT_EQ(Elapse(pane, CViewPaneFileWndContainerBase::kTimer1), step.elapse);
  }
  // Pending from the showing: the container's files.
  pane.SetPending(true);
  Fire(pane, CViewPaneFileWndContainerBase::kTimer1);
  EXPECT_EQ(panel->files, container_.selected);
  // The timer fires once and is stopped by its handler; otherwise the files would be passed again
  // and again.
  EXPECT_FALSE(TimerOf(pane, CViewPaneFileWndContainerBase::kTimer1));
  // One reading of the selection and one of the focus. The three steps before only started the
  // timer and read nothing.
  EXPECT_EQ(Reads(), 2);
  // Nothing pending: the panel's own files again, the container unread.
  container_.selected = {9};
  pane.Reload();
  Fire(pane, CViewPaneFileWndContainerBase::kTimer1);
  // The container has {9} by now, so getting {4, 2} again shows that the ids came from the panel.
  // The read count staying at 2 confirms it.
  EXPECT_EQ(panel->files, (std::vector<UINT>{4, 2}));
  EXPECT_EQ(Reads(), 2);
  // Application events go to the panel alone.
  panel->calls.clear();
  pane.OnAppEvent(SAppEvent(9, 0, 0));
  EXPECT_EQ(panel->calls, (std::vector<std::string>{"event 9"}));
}

TEST_F(SidePanesTest, ActivationPassesNothingWhenTheWindowShowsTheSameOrderedFilesAndFocus) {
  auto& attr = Place<CViewPaneFileWndContainerAttr>(PaneIds::ePaneAttributes);
  auto& chart = Place<CViewPaneFileWndContainerChart>(PaneIds::ePaneChart);
  auto& geo = Place<CViewPaneFileWndContainerGeo>(PaneIds::ePaneMap);
  auto& html = Place<CViewPaneFileWndContainerHTML>(PaneIds::ePaneHTML1, 1);
  struct Case {
    const char* what;
    std::vector<UINT> shown;
    UINT focus;
    bool passes;
  };
  // The container has {4, 2} with focus 2. Only the first row equals it in files, order and focus;
  // {2, 4} is the same set but another order, and is passed again.
  const Case cases[] = {
      {"the same", {4, 2}, 2, false},
      {"another focus", {4, 2}, 4, true},
      {"another order", {2, 4}, 2, true},
      {"one more", {4, 2, 5}, 2, true},
  };
  for (CViewPaneFileWndContainerBase* pane : std::vector<CViewPaneFileWndContainerBase*>{&attr, &chart, &geo, &html}) {
    // A pane's control id is its pane id, which is also the key of its recording window.
    sidepanetest::RecordingWnd* window = WindowOf(static_cast<UINT>(pane->GetDlgCtrlID()));
    ASSERT_NE(window, nullptr);
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << "pane 0x" << std::hex << pane->GetDlgCtrlID() << ", " << c.what);
      // Puts the row's state into the window as if it had been passed earlier; the pane compares
      // it with the container on activation.
      window->files = c.shown;
      window->focus = c.focus;
      window->calls.clear();
      Act(*pane, pane->GetPane(), xtpPaneActionActivated);
      EXPECT_EQ(window->Work(), c.passes ? 1u : 0u);
      // Holds either way: the window had these files already or has just been given them.
      EXPECT_EQ(window->files, container_.selected);
    }
  }
}

TEST_F(SidePanesTest, TheChartsWorkerStopsOnCloseDeactivationExpansionAndAPendingFocus) {
  auto& pane = Place<CViewPaneFileWndContainerChart>(PaneIds::ePaneChart);
  sidepanetest::RecordingWnd* chart = WindowOf(PaneIds::ePaneChart);
  ASSERT_NE(chart, nullptr);
  struct Case {
    int action;
    std::vector<std::string> calls;
  };
  // Closing and deactivating (15) only stop the worker. Expanding stops it and then passes files,
  // so the old work is over before the new begins. Activating passes files without stopping
  // anything.
  const Case cases[] = {
      {xtpPaneActionClosed, {"kill", "inactive"}},
      {15, {"kill", "inactive"}},
      {xtpPaneActionExpanded, {"kill", "inactive", "files"}},
      {xtpPaneActionActivated, {"active", "files"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.action);
    chart->calls.clear();
    // With no files the window differs from the container, so the expanding and activating rows
    // have something to pass.
    chart->files.clear();
    Act(pane, pane.GetPane(), c.action);
    EXPECT_EQ(chart->calls, c.calls);
  }
  chart->calls.clear();
  pane.OnPaneShown();
  // Showing makes the chart active but passes no files; it leaves the change pending for later.
  EXPECT_TRUE(pane.IsPending());
  EXPECT_EQ(chart->calls, (std::vector<std::string>{"active"}));
  chart->calls.clear();
  // The focus has to be elsewhere first: setting it on the window that already has it sends no
  // focus message.
  host_.SetFocus();
  pane.SetFocus();
  EXPECT_EQ(chart->calls, (std::vector<std::string>{"kill", "inactive"}));
  EXPECT_FALSE(pane.IsPending());
}

TEST_F(SidePanesTest, TheChartPaneHostsTheChartPanelWithItsFilesAndContainer) {
  // Only the chart's id gets a real window; for any other id the maker returns null.
  CViewPaneFileWndHosted::SetMaker([](UINT id, int) {
    return id == PaneIds::ePaneChart ? CViewPaneFileWndChartHosted::Make() : nullptr;
  });
  auto& pane = Place<CViewPaneFileWndContainerChart>(PaneIds::ePaneChart);
  auto* hosted = dynamic_cast<CViewPaneFileWndChartHosted*>(pane.GetHosted());
  ASSERT_NE(hosted, nullptr);
  CRKChartWnd* chart = hosted->GetChartWnd();
  ASSERT_TRUE(chart->GetSafeHwnd());
  EXPECT_EQ(chart->GetFileWndContainer(), &container_);
  // Called directly, so the test covers the way from the pane through the hosted window to the
  // chart, without timers or notices.
  pane.PassFiles({4, 2}, 2);
  EXPECT_EQ(chart->GetFileIds(), (std::vector<UINT>{4, 2}));
  EXPECT_EQ(hosted->GetFocusFileId(), 2u);
  // The panel fills the pane's slot.
  CRect slot, panel;
  hosted->GetClientRect(&slot);
  chart->GetClientRect(&panel);
  // Client rectangles both start at 0, 0, so it is the sizes that tell whether the panel fills the
  // slot.
  EXPECT_EQ(panel.Size(), slot.Size());
  // Returns only after the worker has ended, so the busy state can be checked straight after it.
  hosted->KillAndWait();
  EXPECT_FALSE(chart->IsBusy());
}

TEST_F(SidePanesTest, TheAttributesGridIsFilledOnItsTimerAndShowsTheCurrentSelectionAfterAnExpansion) {
  auto& pane = PlaceHidden<CViewPaneFileWndContainerAttr>(PaneIds::ePaneAttributes);
  sidepanetest::RecordingWnd* grid = WindowOf(PaneIds::ePaneAttributes);
  ASSERT_NE(grid, nullptr);
  // Started although the pane is hidden. The test shows the pane before firing it, so the fill
  // happens in a visible pane.
  EXPECT_EQ(Elapse(pane, CViewPaneFileWndContainerBase::kTimer1), 1000u) << "the first fill after creation";
  Show(pane.GetPane());
  Fire(pane, CViewPaneFileWndContainerBase::kTimer1);
  EXPECT_EQ(grid->calls, (std::vector<std::string>{"files", "load"}));
  EXPECT_EQ(grid->files, container_.selected);
  // Collapsed (hidden) while the selection changes: pending, no work.
  Hide();
  grid->calls.clear();
  CRKCatFile5 file(9, u"x.jpg", 7);
  pane.SetFiles({9}, &file, 0);
  EXPECT_TRUE(pane.IsPending());
  EXPECT_TRUE(grid->calls.empty());
  // Not the {9} of the notice, so the grid can end with {9, 4} only by reading the container after
  // the expansion.
  container_.selected = {9, 4};
  container_.focused = 9;
  Show(pane.GetPane());
  pane.SetState(1);
  EXPECT_EQ(Elapse(pane, CViewPaneFileWndContainerBase::kTimer1), 250u);
  Fire(pane, CViewPaneFileWndContainerBase::kTimer1);
  // Having files is not enough to skip the fill: the pending mark from the hidden notice decides,
  // and the grid still held {4, 2}.
  EXPECT_EQ(grid->files, (std::vector<UINT>{9, 4})) << "the grid had files, but old ones";
  EXPECT_EQ(grid->focus, 9u);
  // With files and nothing pending the timer leaves the grid alone.
  grid->calls.clear();
  // Changed without a notice, so nothing is pending and the filled grid is left as it is.
  container_.selected = {1};
  pane.SetState(1);
  Fire(pane, CViewPaneFileWndContainerBase::kTimer1);
  EXPECT_TRUE(grid->calls.empty());
  // Closing, deactivating and expanding store the grid's edits.
  for (int action : {int(xtpPaneActionClosed), 15, int(xtpPaneActionExpanding)}) {
    grid->calls.clear();
    Act(pane, pane.GetPane(), action);
    // Only the first two calls are compared, since expanding goes on to pass files after the edits
    // are stored. Storing comes first because new files would replace the values being edited.
    EXPECT_EQ(std::vector<std::string>(grid->calls.begin(), grid->calls.begin() + 2),
              (std::vector<std::string>{"inactive", "edits"}))
        << action;
  }
  // Expanding is the last of the three actions and the one that brings {1}; until then the grid
  // had {9, 4}.
  EXPECT_EQ(grid->files, (std::vector<UINT>{1})) << "expanding passes the current selection";
}

TEST_F(SidePanesTest, TheMapIsMadeOnlyOnlineAndAnOfflinePaneShowsItsMessage) {
  // Set before the pane is made, because the check decides at creation whether a map window is
  // asked for.
  online_ = false;
  auto& offline = Place<CViewPaneFileWndContainerGeo>(PaneIds::ePaneMap);
  EXPECT_TRUE(offline.IsOffline());
  EXPECT_EQ(offline.GetHosted(), nullptr);
  EXPECT_TRUE(made_.empty()) << "no map window is asked for off-line";
  EXPECT_FALSE(TimerOf(offline, CViewPaneFileWndContainerBase::kTimer1));
  offline.OnPaneShown();
  Act(offline, offline.GetPane(), xtpPaneActionActivated);
  // Neither showing nor activating asks the container for files, as there is no map to pass them
  // to.
  EXPECT_EQ(Reads(), 0);
  offline.UpdateWindow();  // paints the message

  const CString markup = CViewPaneFileWndContainerGeo::OfflineMarkup(RGB(255, 0, 16), 9, u"No map");
  // The colour is written in the order red, green, blue with two hex digits each: 255, 0 and 16
  // give ff, 00 and 10. Zero keeps both its digits.
  EXPECT_NE(markup.Find(u"Foreground='#ff0010' FontSize='9pt'>No map</TextBlock>"), -1)
      << plat::ToUtf8(markup.GetString());
  CXTPMarkupContext* context = XTPMarkupCreateContext(nullptr, FALSE);
  CXTPMarkupUIElement* element = XTPMarkupParseText(context, markup);
  EXPECT_NE(element, nullptr) << "the message's markup parses";
  // The element is released before the context it was parsed in.
  XTPMarkupReleaseElement(element);
  XTPMarkupReleaseContext(context);

  online_ = true;
  CXTPDockingPane* docked = offline.GetPane();
  // The second pane uses the same id, so the first docking pane has to go. The off-line pane is
  // detached and loses its pointer before that, or it would keep one to a destroyed object.
  docked->Detach();
  offline.SetPane(nullptr);
  manager_.DestroyPane(docked);
  auto& pane = Place<CViewPaneFileWndContainerGeo>(PaneIds::ePaneMap);
  sidepanetest::RecordingWnd* map = WindowOf(PaneIds::ePaneMap);
  ASSERT_NE(map, nullptr);
  EXPECT_FALSE(pane.IsOffline());
  // A new map waits 5000 for its first files; showing the pane restarts the same timer with 250,
  // so a map being looked at is filled sooner.
  EXPECT_EQ(Elapse(pane, CViewPaneFileWndContainerBase::kTimer1), 5000u);
  pane.OnPaneShown();
  EXPECT_EQ(Elapse(pane, CViewPaneFileWndContainerBase::kTimer1), 250u);
  Fire(pane, CViewPaneFileWndContainerBase::kTimer1);
  EXPECT_EQ(map->files, container_.selected);
  map->calls.clear();
  // Action 20 holds the map's layout, 21 releases it and 15 makes the map inactive; none of them
  // passes files.
  for (int action : {20, 21, 15}) Act(pane, pane.GetPane(), action);
  EXPECT_EQ(map->calls, (std::vector<std::string>{"hold", "release", "inactive"}));
}

TEST_F(SidePanesTest, TheStackStripIsSetUpAndAHiddenStacksPaneOnlyNotesTheAsk) {
  auto& pane = PlaceHidden<CViewPaneFileWndContainerStacks>(PaneIds::ePaneStacks);
  EXPECT_EQ(WindowOf(PaneIds::ePaneStacks), nullptr) << "no hosted window is made";
  CRelationsThumbWnd& strip = *pane.GetStrip();
  ASSERT_NE(strip.GetSafeHwnd(), nullptr);
  EXPECT_EQ(strip.GetDlgCtrlID(), 1000);
  EXPECT_EQ(strip.GetMode(), CRelationsThumbWnd::eModeStacks);
  for (const auto& [property, on] : std::map<int, bool>{{530, false}, {570, true}, {610, true}})
    EXPECT_EQ(strip.GetProperties().Bool(property), on) << property;
  EXPECT_EQ(strip.GetProperties().Text(VXThumbWnd::ePropEmptyText), Text(u"VXR_FILEVERSION_NOSTACK"));
  CRKCatFile5 file(7, u"x.jpg", 7);
  pane.SetFile(&file, 200);
  EXPECT_TRUE(pane.IsPending());
  // The pane did not take over file 7. After the showing it asks for 2, the file the container has
  // in focus, so the notice served only as a mark.
  EXPECT_EQ(pane.GetFileId(), 0u);
  EXPECT_FALSE(TimerOf(pane, CViewPaneFileWndContainerBase::kTimer1));
  Show(pane.GetPane());
  pane.OnPaneShown();
  EXPECT_EQ(pane.GetFileId(), 2u) << "the focused file, asked for on timer 2";
  EXPECT_EQ(Elapse(pane, CViewPaneFileWndContainerBase::kTimer2), 2000u);
  Fire(pane, CViewPaneFileWndContainerBase::kTimer2);
  // Two timers in a row: the first settles the pending mark and starts the second with 500, and it
  // is timer 1 that loads the stack.
  EXPECT_EQ(Elapse(pane, CViewPaneFileWndContainerBase::kTimer1), 500u);
  EXPECT_FALSE(pane.IsPending());
  Act(pane, pane.GetPane(), xtpPaneActionExpanding);
  EXPECT_EQ(Elapse(pane, CViewPaneFileWndContainerBase::kTimer1), 2000u);
  // A count of 1 adds nothing to the title; the stack of five in the other test adds " (5)".
  EXPECT_EQ(CViewPaneFileWndContainerStacks::TitleFor(u"Stacks", 1), CString(u"Stacks"));
}

// A catalogue of 20 files named backwards (file 1 is IMG_20.jpg), sorted
// by name, and a real container with its file window for the pane.
class StacksPaneTest : public SidePanesTest {
 protected:
  void SetUp() override {
    SidePanesTest::SetUp();
    if (HasFatalFailure()) return;
    engine_ = apptest::OpenFixtureCatalogue(&log_, &files_, folder_, u"stacks", 20, 1, [](CRKCatFile5& file) {
      // The number is 21 less the id: file 1 becomes IMG_20 and file 20 becomes IMG_1. The order
      // by name is thus the reverse of the order by id, and the two cannot be confused.
      file.Properties().Name = CString((u"IMG_" + plat::FromUtf8(std::to_string(21 - file.Oid())) + u".jpg").c_str());
    });
    ASSERT_NE(engine_, nullptr);
    CRKSortDefinition byName;
    byName.Data().name = u"By name";
    byName.Data().flags = CRKSortDefinition::eFlagDefault;
    // The logical name order compares digits as numbers, so IMG_2 comes before IMG_10.
    byName.Data().keys.push_back({CRKSortDefinition::eKeyFileNameLogical, CRKSortDefinition::eAscending});
    engine_->SetSortDefinitions({&byName}, 0);
    app_.LendEngineForTesting(engine_.get());
    ASSERT_TRUE(client_.CreateEx(0, nullptr, u"client", WS_CHILD | WS_VISIBLE, CRect(0, 0, 600, 400), &host_, 1));
    realContainer_ = std::make_unique<VXFileWndContainer>(1);
    ASSERT_TRUE(realContainer_->Create(nullptr, u"", WS_CHILD | WS_VISIBLE, CRect(0, 0, 600, 400), &client_,
                                       VXFileWndContainer::kIDFileWnd));
    client_.container = realContainer_.get();
  }
  void TearDown() override {
    // The panes let go of the container before it is destroyed, and the engine is closed only
    // after the container and its client window are gone.
    for (auto& window : panes_) window->SetFileWndContainer(nullptr);
    realContainer_.reset();
    if (client_.m_hWnd) client_.DestroyWindow();
    app_.LendEngineForTesting(nullptr);
    if (engine_) engine_->Close(nullptr, 0);
    SidePanesTest::TearDown();
  }
  CTZLLogfile log_;
  VXFileSystem files_;
  std::unique_ptr<CRKEngine5> engine_;
  fwctest::RecordingClient client_;
  std::unique_ptr<VXFileWndContainer> realContainer_;
};

TEST_F(StacksPaneTest, AStackOfFiveShowsItsTopFirstThenTheOthersInTheWindowsOrderAndAFileInNoStackShowsNone) {
  UINT stack = 0;
  // The third argument makes file 7 the top, which is neither the first nor the last of the five
  // by id or by name.
  ASSERT_TRUE(engine_->RelationManager().StackStackFiles({5, 6, 7, 8, 9}, 7, &stack));
  auto& pane = Place<CViewPaneFileWndContainerStacks>(PaneIds::ePaneStacks);
  pane.SetFileWndContainer(realContainer_.get());
  CRelationsThumbWnd& strip = *pane.GetStrip();
  // Asks with a file that is not the top: any member brings up its whole stack.
  pane.Request(8, 200);
  Fire(pane, CViewPaneFileWndContainerBase::kTimer1);
  // Files 5 to 9 are named IMG_16 down to IMG_12, so by name they run 9, 8, 7, 6, 5. Taking 7 out
  // and putting it first gives 7, 9, 8, 6, 5.
  EXPECT_EQ(strip.GetIds(), (std::vector<UINT>{7, 9, 8, 6, 5})) << "the top first, then by name: the higher id first";
  EXPECT_EQ(pane.GetTopFileId(), 7u);
  EXPECT_EQ(strip.GetReferenceFile(), 7u) << "captions are relative to the top's folder";
  EXPECT_EQ(pane.GetPane()->GetTitle(), Text(u"VXR_PANEL_FILEWNDCONTAINER_STACKS") + u" (5)");

  // Asked of the same pane while the stack is still shown, so the ids, the reference file and the
  // count in the title must all be cleared, not just left empty from the start.
  pane.Request(12, 200);
  Fire(pane, CViewPaneFileWndContainerBase::kTimer1);
  EXPECT_TRUE(strip.GetIds().empty());
  EXPECT_EQ(strip.GetReferenceFile(), 0u);
  EXPECT_EQ(pane.GetFileId(), 0u);
  EXPECT_EQ(pane.GetPane()->GetTitle(), Text(u"VXR_PANEL_FILEWNDCONTAINER_STACKS"));
  EXPECT_EQ(strip.GetProperties().Text(VXThumbWnd::ePropEmptyText), Text(u"VXR_FILEVERSION_NOSTACK"));
}

TEST_F(SidePanesTest, AFilePickedInTheStackStripIsShownInThePreviewAsChosenWhileTheWindowsFocusStays) {
  // A container whose database view offers a preview pane (never shown,
  // so that it keeps what it is asked to show as its pending file).
  class PreviewView : public sidepanetest::Container, public VXFileWndDatabaseView {
   public:
    VXFileWndDatabaseView* GetDatabaseView() override { return this; }
    bool IsDatabaseViewShown() override { return true; }
    // Offers the preview under its own id alone; for any other pane the answer is null.
    VXFileWndPane* GetPane(UINT id) override { return id == PaneIds::ePanePreview ? &preview : nullptr; }
    CViewPaneFileWndContainerPreviewDX preview;
  } view;
  view.focused = 2;
  auto& pane = Make<CViewPaneFileWndContainerStacks>();
  // The pane stores its layout through its container as it goes, so it goes
  // before this body's container does (as the database view's panes go
  // before its file windows), whichever way the body ends.
  struct DestroyedFirst {
    CWnd& window;
    ~DestroyedFirst() {
      if (window.m_hWnd) window.DestroyWindow();
    }
  } destroyedFirst{pane};
  ASSERT_TRUE(Attach(pane, manager_.CreatePane(PaneIds::ePaneStacks, CRect(0, 0, 200, 200), xtpPaneDockRight), &view));
  CRelationsThumbWnd& strip = *pane.GetStrip();
  // Filled directly, without a stack in a catalogue, as only the handling of the picked file
  // matters here.
  strip.SetItems({5, 6}, false);
  strip.SelectKey(6, false, false);
  ASSERT_EQ(strip.GetCurrentKey(), 6u);
  // Registering the same string gives the same message number throughout the session, so this
  // yields the number under which the strip's notices arrive.
  const UINT message = ::RegisterWindowMessageW(u"VXThumbWndMsg");
  // The first parameter tells the kinds of notice apart: with 1 the preview is left alone, with 0
  // the strip's current file, 6, goes to it.
  pane.SendMessage(message, 1, 0);
  EXPECT_EQ(view.preview.GetExplicitFileId(), 0u) << "only the strip's current file counts";
  pane.SendMessage(message, 0, 0);
  EXPECT_EQ(view.preview.GetExplicitFileId(), 6u);
  EXPECT_EQ(view.preview.GetPendingFileId(), 6u);
  // The picked file is shown without moving the file window's focus, which stays on 2.
  EXPECT_EQ(view.focused, 2u);
  EXPECT_EQ(container_.selectionReads, 0);
}
