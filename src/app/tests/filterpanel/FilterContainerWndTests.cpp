// The filter panel in the filter side pane of a real file window container,
// over a real catalogue of 10,000 generated files, every seventh of them
// rejected, each case checked by the codes the file window received and the
// files it shows:
// - no filter manager entry checked: an explicit apply reloads unfiltered;
// - the active query alone: its result is what the file window keeps;
// - a new group during a run cancels it (code 3) and shows the new group filtered;
// - a comparing query without originals shows its message and runs nothing;
// - destroying the panel during a run stops the worker first (codes 5 and 3);
// - code 0 comes after the first build only, not after a rebuild (hiding
//   every kind rebuilds after 500 ms, showing one after 100 ms, the
//   manager never hidden);
// - a scroll position beyond the new content is pulled back;
// - another container finding the same pane leaves its run and result alone;
// - only a run that lasts disables the panels;
// - the tool bar: the auto check box, the hidden progress, the configure menu.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "engine/catalog/RKCollectionManager.h"
#include "engine/query/RKQueryFile.h"
#include "src/app/tests/AppEngineTestSupport.h"
#include "src/app/filterpanel/FPFVAttr.h"
#include "src/app/tests/filewnd/SidePaneTestSupport.h"
#include "src/app/tests/filterpanel/FilterContainerTestSupport.h"
#include "ui/XTPCommandBars.h"
#include "ui/XTPToolBar.h"

namespace {

using filtertest::Range;
using ContainerIds = std::vector<UINT>;

constexpr UINT kContainerFiles = 10000;
// The group the tests load (below the count at which the display pauses).
const ContainerIds kContainerGroup = Range(1, 700);
bool ContainerRejected(UINT id) { return id % 7 == 6; }
ContainerIds ContainerWithoutRejected(const ContainerIds& group) {
  ContainerIds kept;
  for (UINT id : group)
    if (!ContainerRejected(id)) kept.push_back(id);
  return kept;
}

class FilterContainerTest : public filtertest::FilterTest {
 protected:
  void SetUp() override {
    FilterTest::SetUp();
    if (!testsupport::IsFreshProcess() || HasFatalFailure()) return;
    log_.Open(folder_.Win(u"container.log"), 10);
    engine_ = apptest::OpenFixtureCatalogue(&log_, &files_, folder_, u"container", kContainerFiles, 10);
    ASSERT_NE(engine_, nullptr);
    std::vector<UINT> rejected;
    for (UINT id = 1; id <= kContainerFiles; ++id)
      if (ContainerRejected(id)) rejected.push_back(id);
    ASSERT_TRUE(engine_->CollectionManager().CollectionAddFiles(CRKCollectionManager::eTypeRatingReject, rejected, true));
    UseEngine(engine_.get());
  }
  void TearDown() override {
    FilterTest::TearDown();
    if (engine_) engine_->Close(nullptr, 0);
    engine_.reset();
  }

  static CFCPAttr* Attr(filtertest::Rig& rig) {
    for (CFilterContainerPanel* panel : rig.Panel()->GetPanels())
      if (auto* attr = dynamic_cast<CFCPAttr*>(panel)) return attr;
    return nullptr;
  }
  // The file state panel switched on with "hide rejected files" ticked.
  static void HideRejected(filtertest::Rig& rig) {
    CFCPAttr* attr = Attr(rig);
    ASSERT_NE(attr, nullptr);
    ASSERT_NE(attr->GetAttrForm(), nullptr);
    attr->GetAttrForm()->BoxOfParam(5)->SetCheck(BST_CHECKED);
    attr->SetEnabled(true);
  }
  static void Apply(filtertest::Rig& rig) {
    rig.Panel()->SendMessage(WM_COMMAND, CFilterContainerWnd::eCmdApply, 0);
  }

  CTZLLogfile log_;
  VXFileSystem files_;
  std::unique_ptr<CRKEngine5> engine_;
};

}  // namespace

TEST_F(FilterContainerTest, EdgeCasesAsTheFileWindowSeesThem) {
  if (!testsupport::InFreshProcess()) return;
  const ContainerIds second = Range(300, 999);
  struct Case {
    const char* name;
    std::function<void(filtertest::Rig&)> act;
    std::vector<int> codes;
    ContainerIds shown;
  } cases[] = {
      {"no manager entry checked: an explicit apply reloads unfiltered",
       [](filtertest::Rig& rig) {
         rig.Panel()->GetFilterManager()->CheckFilterSets({});
         HideRejected(rig);
         Apply(rig);
         EXPECT_TRUE(RunSettles(rig));
       },
       {1, 2},
       kContainerGroup},
      {"the active query alone: its result is kept",
       [](filtertest::Rig& rig) {
         HideRejected(rig);
         EXPECT_TRUE(testsupport::PumpUntil([&] { return rig.container->codes.size() >= 2; }));
         EXPECT_TRUE(RunSettles(rig));
       },
       {1, 2},
       ContainerWithoutRejected(kContainerGroup)},
      {"a new group during a run stops it and shows the new group filtered",
       [&second](filtertest::Rig& rig) {
         // The panel's switch runs at once: its run is the one held.
         rig.Panel()->GetWorker().HoldBeforeSetForTesting(0);
         HideRejected(rig);
         ASSERT_TRUE(testsupport::PumpUntil([&] { return rig.Panel()->GetWorker().IsHeldForTesting(); }));
         Load(rig, second, 2);
         // The load's own run; the stop of the first is the load's: no code 3.
         EXPECT_TRUE(testsupport::PumpUntil([&] { return rig.container->codes.size() >= 3; }));
         EXPECT_TRUE(RunSettles(rig));
       },
       {1, 1, 2},
       ContainerWithoutRejected(second)},
      {"a comparing query without originals shows the message and runs nothing",
       [](filtertest::Rig& rig) {
         rig.Panel()->SetQuestionForTesting([](const CString&) { return true; });
         CRKQuery* query = rig.Panel()->GetActiveQuery();
         auto* size = static_cast<CRKQueryFileSize*>(query->GetQuery(CRKQueryBase::eQueryFileSize));
         CRKQueryFileSize::SParams similar = size->Params();
         similar.Mode = 0;
         size->SetParams(similar);
         query->EnableQuery(CRKQueryBase::eQueryFileSize, true);
         EXPECT_FALSE(rig.Panel()->RunFilter());
         EXPECT_EQ(rig.Panel()->ShownMessagesForTesting(), std::vector<CString>{u"VXR_MSG_FILTERPANEL_NOORIGINALS"});
         EXPECT_FALSE(rig.Panel()->IsFilterRunning());
       },
       {},
       kContainerGroup},
      {"destroying the panel during a run stops the worker first",
       [](filtertest::Rig& rig) {
         rig.Panel()->GetWorker().HoldBeforeSetForTesting(0);
         HideRejected(rig);
         ASSERT_TRUE(testsupport::PumpUntil([&] { return rig.Panel()->GetWorker().IsHeldForTesting(); }));
         rig.container->pane = nullptr;
         rig.pane.reset();
         EXPECT_TRUE(testsupport::PumpUntil([&] { return rig.container->codes.size() >= 3; }));
       },
       {1, 5, 3},
       kContainerGroup},
  };
  int instance = 1;
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    filtertest::Rig& rig = MakeRig(instance++);
    ASSERT_NE(rig.Panel(), nullptr);
    Load(rig, kContainerGroup);
    ASSERT_EQ(rig.Shown(), kContainerGroup);
    rig.TakeCodes();
    c.act(rig);
    EXPECT_EQ(rig.TakeCodes(), c.codes);
    EXPECT_EQ(rig.Shown(), c.shown);
  }
}

// A panel's switch is one click: on or off, its run starts within it, no
// timer waits, and the result shows when the run ends.
TEST_F(FilterContainerTest, APanelsSwitchStartsItsRunWithinTheClick) {
  if (!testsupport::InFreshProcess()) return;
  filtertest::Rig& rig = MakeRig(1);
  ASSERT_NE(rig.Panel(), nullptr);
  Load(rig, kContainerGroup);
  ASSERT_TRUE(RunSettles(rig));
  for (const bool on : {true, false}) {
    SCOPED_TRACE(on ? "switched on" : "switched off");
    // Switched on, the run is held at its filter set, so it is surely going
    // when looked at; switched off, no set is left to hold it.
    if (on) rig.Panel()->GetWorker().HoldBeforeSetForTesting(0);
    if (on)
      HideRejected(rig);
    else
      Attr(rig)->SetEnabled(false);
    if (on) EXPECT_TRUE(rig.Panel()->IsFilterRunning());
    EXPECT_FALSE(sidepanetest::SidePaneTest::TimerOf(*rig.Panel(), CFilterContainerWnd::kTimerRun));
    EXPECT_FALSE(sidepanetest::SidePaneTest::TimerOf(*rig.Panel(), CFilterContainerWnd::kTimerRunAfterChanges));
    if (on) {
      ASSERT_TRUE(testsupport::PumpUntil([&] { return rig.Panel()->GetWorker().IsHeldForTesting(); }));
      rig.Panel()->GetWorker().ReleaseForTesting();
    }
    const ContainerIds expected = on ? ContainerWithoutRejected(kContainerGroup) : kContainerGroup;
    EXPECT_TRUE(testsupport::PumpUntil([&] { return RunSettles(rig) && rig.Shown() == expected; }));
  }
}

// A display paused by its count and resumed by the user while a run of the
// panel is still going, no filter in force: whether the run's end or the
// load the resume asks of the view comes first, the window ends up showing
// the whole group, resumed. Neither the panel's notices nor the loads they
// bring may take the resume from the load it was asked for.
TEST_F(FilterContainerTest, AResumedDisplayDuringARunNarrowingNothingStaysResumed) {
  if (!testsupport::InFreshProcess()) return;
  for (const bool viewLoadsFirst : {false, true}) {
    SCOPED_TRACE(viewLoadsFirst ? "the view's load first" : "the run's end first");
    filtertest::Rig& rig = MakeRig(viewLoadsFirst ? 2 : 1);
    ASSERT_NE(rig.Panel(), nullptr);
    rig.Window().GetSettings().VXPGetProperty(VXFileWnd::CProperties::ePropPauseCount)->SetInt(650);
    Load(rig, kContainerGroup);
    ASSERT_TRUE(RunSettles(rig));
    ASSERT_TRUE(rig.Window().IsDisplayPaused()) << "the group is over the pause count";
    // A run whose result narrows nothing (no filter set checked), its end
    // still to be handled when the user resumes: nothing is pumped between.
    rig.Panel()->GetFilterManager()->CheckFilterSets({});
    HideRejected(rig);
    Apply(rig);
    ASSERT_TRUE(rig.Panel()->IsFilterRunning());
    ASSERT_FALSE(rig.Panel()->IsFilterActive());
    // Everything the panel posted before it has come once a mark posted after it arrives.
    WPARAM mark = 90;
    const auto settle = [&] {
      EXPECT_TRUE(RunSettles(rig));
      ++mark;
      ::PostMessageW(rig.container->m_hWnd, OrvidaRegisteredMessage(EOrvidaMessage::eCFilterContainerWndMsg), mark, 0);
      EXPECT_TRUE(testsupport::PumpUntil([&] {
        return std::count(rig.container->codes.begin(), rig.container->codes.end(), static_cast<int>(mark)) == 1;
      }));
    };

    const size_t reloads = rig.client.reloads.size();
    rig.Window().SetPaused(false);
    ASSERT_EQ(rig.client.reloads.size(), reloads + 1) << "the resume asks the view for a load";
    if (viewLoadsFirst) Load(rig, kContainerGroup);
    settle();
    if (!viewLoadsFirst) {
      Load(rig, kContainerGroup);
      settle();
    }
    EXPECT_FALSE(rig.Window().IsDisplayPaused());
    EXPECT_EQ(rig.Shown(), kContainerGroup);
  }
}

// The display the user resumed stays resumed while the panel's runs
// narrow and widen that set: the loads their ends bring show each result,
// over the pause count too. A load of the window's own pauses it again.
TEST_F(FilterContainerTest, AResumedDisplayStaysResumedThroughTheFiltersRunsOverItsSet) {
  if (!testsupport::InFreshProcess()) return;
  filtertest::Rig& rig = MakeRig(1);
  ASSERT_NE(rig.Panel(), nullptr);
  // Both the group (700) and what hiding the rejected files keeps (600) are over it.
  rig.Window().GetSettings().VXPGetProperty(VXFileWnd::CProperties::ePropPauseCount)->SetInt(550);
  Load(rig, kContainerGroup);
  ASSERT_TRUE(RunSettles(rig));
  ASSERT_TRUE(rig.Window().IsDisplayPaused());
  const size_t reloads = rig.client.reloads.size();
  rig.Window().SetPaused(false);
  ASSERT_EQ(rig.client.reloads.size(), reloads + 1) << "the resume asks the view for a load";
  Load(rig, kContainerGroup);
  ASSERT_TRUE(RunSettles(rig));
  ASSERT_FALSE(rig.Window().IsDisplayPaused());
  ASSERT_EQ(rig.Shown(), kContainerGroup);

  HideRejected(rig);
  EXPECT_TRUE(testsupport::PumpUntil([&] {
    return RunSettles(rig) && rig.Shown() == ContainerWithoutRejected(kContainerGroup);
  })) << rig.Shown().size() << " shown";
  EXPECT_FALSE(rig.Window().IsDisplayPaused());
  Attr(rig)->SetEnabled(false);
  EXPECT_TRUE(testsupport::PumpUntil([&] { return RunSettles(rig) && rig.Shown() == kContainerGroup; }))
      << rig.Shown().size() << " shown";
  EXPECT_FALSE(rig.Window().IsDisplayPaused());

  Load(rig, kContainerGroup);
  ASSERT_TRUE(RunSettles(rig));
  EXPECT_TRUE(rig.Window().IsDisplayPaused()) << "a load of its own";
}

TEST_F(FilterContainerTest, CodeZeroComesAfterTheFirstBuildOnly) {
  if (!testsupport::InFreshProcess()) return;
  filtertest::Rig& rig = MakeRig();
  EXPECT_EQ(rig.TakeCodes(), std::vector<int>{CFilterContainerWnd::eCodeFirstLoad});
  ASSERT_GT(rig.Panel()->GetPanels().size(), 1u);
  // Hiding all rebuilds after 500 ms, showing one kind after 100 ms.
  rig.Panel()->SendMessage(WM_COMMAND, CFilterContainerWnd::eCmdShowNone, 0);
  UINT elapse = 0;
  ASSERT_TRUE(sidepanetest::SidePaneTest::TimerOf(*rig.Panel(), CFilterContainerWnd::kTimerBuild, &elapse));
  EXPECT_EQ(elapse, 500u);
  ASSERT_TRUE(testsupport::PumpUntil([&] { return rig.Panel()->GetPanels().size() == 1; }));
  rig.Panel()->SendMessage(WM_COMMAND, 45937, 0);
  ASSERT_TRUE(sidepanetest::SidePaneTest::TimerOf(*rig.Panel(), CFilterContainerWnd::kTimerBuild, &elapse));
  EXPECT_EQ(elapse, 100u);
  ASSERT_TRUE(testsupport::PumpUntil([&] { return rig.Panel()->GetPanels().size() == 2; }));
  // The manager is never hidden.
  EXPECT_NE(rig.Panel()->GetFilterManager(), nullptr);
  rig.Panel()->SendMessage(WM_COMMAND, CFilterContainerWnd::eCmdShowAll, 0);
  ASSERT_TRUE(testsupport::PumpUntil(
      [&] { return !sidepanetest::SidePaneTest::TimerOf(*rig.Panel(), CFilterContainerWnd::kTimerBuild); }));
  // Every kind the program makes is built again, the manager first.
  std::set<int> built;
  for (CFilterContainerPanel* panel : rig.Panel()->GetPanels()) built.insert(panel->GetPanelId());
  for (int id : {0, 100, 200, 300, 400, 500, 600, 700, 800, 900, 1000, 1100, 1200, 1300, 1301, 1302, 1303, 1304, 2000, 3000})
    EXPECT_EQ(built.count(id), 1u) << id;
  EXPECT_EQ(rig.Panel()->GetPanels().front()->GetPanelId(), 0);
  // Showing a kind runs the filter when it applies by itself (codes 1 and 2), never code 0 again.
  const std::vector<int> later = rig.TakeCodes();
  EXPECT_EQ(std::count(later.begin(), later.end(), CFilterContainerWnd::eCodeFirstLoad), 0);
}

TEST_F(FilterContainerTest, AScrollPositionBeyondTheContentIsPulledBack) {
  if (!testsupport::InFreshProcess()) return;
  filtertest::Rig& rig = MakeRig();
  CFilterContainerWnd& panel = *rig.Panel();
  panel.MoveWindow(0, 0, 200, 60);
  panel.RecalcLayout(false);
  ASSERT_GT(panel.GetContentHeight(), 60);
  panel.SendMessage(WM_VSCROLL, SB_BOTTOM, 0);
  SCROLLINFO before{sizeof(SCROLLINFO), SIF_POS, 0, 0, 0, 0, 0};
  ::GetScrollInfo(panel.m_hWnd, SB_VERT, &before);
  ASSERT_GT(before.nPos, 0);
  // Collapsing the file states leaves less to scroll through.
  Attr(rig)->SetExpanded(false);
  panel.MoveWindow(0, 0, 200, 400);
  panel.RecalcLayout(true);
  SCROLLINFO after{sizeof(SCROLLINFO), SIF_POS | SIF_RANGE | SIF_PAGE, 0, 0, 0, 0, 0};
  ::GetScrollInfo(panel.m_hWnd, SB_VERT, &after);
  EXPECT_LE(after.nPos, std::max(0, panel.GetContentHeight() - static_cast<int>(after.nPage)));
  EXPECT_LT(after.nPos, before.nPos);
}

// The database view's one filter pane follows the active client: another
// client's file window finding the same pane neither stops its run nor
// applies its result.
TEST_F(FilterContainerTest, AnotherContainersLoadLeavesTheFilterAlone) {
  if (!testsupport::InFreshProcess()) return;
  filtertest::Rig& bound = MakeRig(1);
  filtertest::Rig& other = MakeRig(2);
  other.container->pane = bound.pane.get();
  Load(bound, kContainerGroup);
  HideRejected(bound);
  ASSERT_TRUE(testsupport::PumpUntil([&] { return bound.Shown() == ContainerWithoutRejected(kContainerGroup); }));
  bound.TakeCodes();
  bound.Panel()->GetWorker().HoldBeforeSetForTesting(0);
  Apply(bound);
  ASSERT_TRUE(testsupport::PumpUntil([&] { return bound.Panel()->GetWorker().IsHeldForTesting(); }));
  const ContainerIds others = Range(1, 70);
  Load(other, others);
  EXPECT_EQ(other.Shown(), others) << "the other window shows its group whole";
  EXPECT_TRUE(bound.Panel()->IsFilterRunning()) << "the run goes on";
  bound.Panel()->GetWorker().ReleaseForTesting();
  EXPECT_TRUE(RunSettles(bound));
  EXPECT_EQ(bound.TakeCodes(), (std::vector<int>{CFilterContainerWnd::eCodeRunStarted, CFilterContainerWnd::eCodeRunEnded}));
  EXPECT_EQ(bound.Shown(), ContainerWithoutRejected(kContainerGroup));
  other.container->pane = other.pane.get();
}

// The panels are disabled only under a run that lasts: one that ends at
// once never touches them; either way they take input again after the end.
TEST_F(FilterContainerTest, OnlyARunThatLastsDisablesThePanels) {
  if (!testsupport::InFreshProcess()) return;
  filtertest::Rig& rig = MakeRig(1);
  ASSERT_NE(rig.Panel(), nullptr);
  Load(rig, kContainerGroup);
  HideRejected(rig);
  ASSERT_TRUE(RunSettles(rig));
  const auto enabledPanels = [&] {
    size_t enabled = 0;
    for (CFilterContainerPanel* panel : rig.Panel()->GetPanels())
      if (panel->IsWindowEnabled()) ++enabled;
    return enabled;
  };
  const size_t all = rig.Panel()->GetPanels().size();
  ASSERT_GT(all, 0u);
  ASSERT_EQ(enabledPanels(), all);

  Apply(rig);
  ASSERT_TRUE(rig.Panel()->IsFilterRunning()) << "the run's end is still to be handled";
  EXPECT_EQ(enabledPanels(), all) << "a run just started leaves the panels as they are";
  ASSERT_TRUE(RunSettles(rig));
  EXPECT_EQ(enabledPanels(), all);

  rig.Panel()->GetWorker().HoldBeforeSetForTesting(0);
  Apply(rig);
  ASSERT_TRUE(testsupport::PumpUntil([&] { return rig.Panel()->GetWorker().IsHeldForTesting(); }));
  EXPECT_TRUE(testsupport::PumpUntil([&] { return enabledPanels() == 0; })) << "a run that lasts disables them";
  rig.Panel()->GetWorker().ReleaseForTesting();
  ASSERT_TRUE(RunSettles(rig));
  EXPECT_EQ(enabledPanels(), all);
  EXPECT_EQ(rig.Shown(), ContainerWithoutRejected(kContainerGroup));
}

TEST_F(FilterContainerTest, TheToolBarHoldsItsCommandsTheAutoBoxAHiddenProgressAndTheConfigureMenu) {
  if (!testsupport::InFreshProcess()) return;
  filtertest::Rig& rig = MakeRig();
  CFilterContainerWnd& panel = *rig.Panel();
  CXTPToolBar* bar = panel.GetCommandBars()->GetToolBar(CFilterContainerWnd::kToolBarId);
  ASSERT_NE(bar, nullptr);
  CXTPControls& controls = *bar->GetControls();
  ASSERT_GE(controls.GetCount(), 3);
  EXPECT_EQ(controls.GetAt(0)->GetID(), static_cast<int>(CFilterContainerWnd::eCmdApply));
  EXPECT_EQ(controls.GetAt(1)->GetID(), static_cast<int>(CFilterContainerWnd::eCmdAuto));
  EXPECT_EQ(controls.GetAt(1)->GetType(), xtpControlCheckBox);
  EXPECT_EQ(controls.GetAt(1)->GetCaption(), CString(u"Auto"));
  CXTPControl* progress = controls.FindControl(CFilterContainerWnd::kProgressId);
  ASSERT_NE(progress, nullptr);
  EXPECT_EQ(progress->GetType(), xtpControlProgress);
  EXPECT_FALSE(progress->IsVisibleAsSet());
  auto* configure = dynamic_cast<CXTPControlPopup*>(controls.FindControl(CFilterContainerWnd::eCmdConfigure));
  ASSERT_NE(configure, nullptr);
  EXPECT_EQ(configure->GetType(), xtpControlSplitButtonPopup);

  // The configure menu: the three general commands, then a kind a line.
  panel.SendMessage(XTPWM_INITCOMMANDSPOPUP, reinterpret_cast<WPARAM>(configure->GetCommandBar()), 0);
  CXTPControls& menu = *configure->GetCommandBar()->GetControls();
  ASSERT_EQ(menu.GetCount(), 3 + 19);
  EXPECT_EQ(menu.GetAt(0)->GetID(), static_cast<int>(CFilterContainerWnd::eCmdClearActive));
  EXPECT_TRUE(menu.GetAt(3)->GetBeginGroup());
  EXPECT_EQ(menu.GetAt(5)->GetID(), 45937);
  EXPECT_EQ(menu.GetAt(5)->GetCaption(), CString(u"Show or Hide File States"));

  // With the active query selected a saved set cannot be loaded, renamed or deleted.
  bool enabled = true, checked = false;
  ASSERT_TRUE(panel.GetCommandState(CFilterContainerWnd::eCmdLoad, enabled, checked));
  EXPECT_FALSE(enabled);
  ASSERT_TRUE(panel.GetCommandState(CFilterContainerWnd::eCmdSave, enabled, checked));
  EXPECT_TRUE(enabled);
  ASSERT_TRUE(panel.GetCommandState(45937, enabled, checked));
  EXPECT_TRUE(checked) << "the file states are shown";
}
