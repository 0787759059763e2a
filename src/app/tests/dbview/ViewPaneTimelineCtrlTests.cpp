// The timeline pane on its own on the offscreen platform over a real
// catalogue (ViewWndClientTimelineTestSupport.h): the history of focused
// dates as one table of steps (the root adds nothing, the same month twice
// makes its entry current, forward is disabled at the newest, back goes to
// the older entry, a removed node's entry goes from the history and from
// the stored one); the pane's shape turns the timeline into rows with both
// sub-panes on the right, and a sub-pane in the auto-hide strip stays
// there; the relation commands are disabled on a read-only database, do
// nothing for one file, and detecting versions again is undone; the
// window's opened and selected dates come back in a new pane.
#include <gtest/gtest.h>

#include "engine/catalog/RKRelationManager.h"
#include "sq/RKSQLite.h"
#include "src/app/mainframe/OrvidaDockingPaneManager.h"
#include "src/app/tasks/RKTaskManager.h"
#include "src/app/tests/dbview/ViewWndClientTimelineTestSupport.h"
#include "src/app/workspaces/RKViewHistory.h"
#include "testsupport/FreshProcess.h"
#include "testsupport/ScopedEnv.h"
#include "ui/XTPCommandBars.h"
#include "ui/XTPDockingPane.h"

namespace {

using TimelinePane = CViewPaneTimelineCtrl;
using TimelinePaneBaseRig = tltabtest::Rig;

// Asks the target for the command's state through a button that is never shown, the way a tool bar
// button would.
bool TimelinePaneEnabled(CWnd& target, UINT command) {
  CXTPControlButton button;
  button.SetID(static_cast<int>(command));
  button.OnUpdateCmdUI(&target);
  return button.GetEnabled() != FALSE;
}

// The pane alone in the program's main window, loaded.
struct TimelinePaneRig : TimelinePaneBaseRig {
  // The default size is taller than wide, which gives the upright layout. If the base rig failed,
  // nothing is created; otherwise ready ends up true when the pane has its window and its timeline
  // has a root node.
  explicit TimelinePaneRig(bool readOnly = false, CSize size = CSize(300, 700)) : TimelinePaneBaseRig(readOnly) {
    if (!ready) return;
    ready = pane.CreateEx(0, nullptr, u"", WS_CHILD | WS_VISIBLE, CRect(CPoint(0, 0), size), &program.HostWindow(),
                          static_cast<UINT>(TimelinePane::kPaneId)) != FALSE;
    if (ready) pane.SetClientActive(true);
    ready = ready && pane.GetTimelineWnd() && pane.GetTimelineWnd()->Root();
  }
  // Runs before the base rig is taken down, so the pane's window goes while the program's main
  // window still exists. The check skips a pane that was never created or that a test destroyed
  // itself.
  ~TimelinePaneRig() {
    if (pane.GetSafeHwnd()) pane.DestroyWindow();
  }
  CTimelineWnd& Window() { return *pane.GetTimelineWnd(); }
  // The names, newest first, with a space after each, so two visits read "June May " including the
  // last space. An entry holds a node id, and the window turns it into the name.
  std::string Entries() {
    std::string text;
    for (const CRKViewHistory::SEntry& entry : pane.History().GetEntries())
      text += tltabtest::Utf8(Window().GetNodeName(static_cast<int>(entry.m_nNumber))) + " ";
    return text;
  }
  // The key moves the focus without a notice of its own: the pane hears it
  // as the window tells a focus change.
  void Key(UINT vk) {
    Window().SendMessage(WM_KEYDOWN, vk, 0);
    // The notice can live on the stack because SendMessage returns after the pane has read it.
    CTimelineWnd::SNotify notice{Window().GetFocusedNode(), 0};
    pane.SendMessage(CTimelineWnd::NotifyMessage(), CTimelineWnd::eNotifyFocus, reinterpret_cast<LPARAM>(&notice));
  }

  TimelinePane pane{nullptr};
};

}  // namespace

TEST(ViewPaneTimelineCtrl, TheHistoryNotesEachDateFocusedOnceAndForgetsARemovedOne) {
  if (!testsupport::InFreshProcess()) return;
  TimelinePaneRig rig;
  ASSERT_TRUE(rig.ready);
  CTimelineWnd& window = rig.Window();
  // One action and what must hold after it. The field current is the index into the entries, 0
  // being the newest.
  struct Step {
    const char* what;
    std::function<void()> act;
    const char* entries;
    int current;
    const char* focused;
  };
  // The steps run in order on one history. Focusing May again moves the index to 1 and leaves the
  // list as it is; focusing 2005 then adds it in front and keeps June, although June was newer
  // than the current entry. The root leaves the index at 0, so the step back after it goes to 1,
  // June.
  const std::vector<Step> steps = {
      {"a month", [&] { TimelinePaneBaseRig::Click(window, {"2005", "May"}); }, "May ", 0, "May"},
      {"another month", [&] { TimelinePaneBaseRig::Click(window, {"2005", "June"}); }, "June May ", 0, "June"},
      {"the first month again: its entry current", [&] { TimelinePaneBaseRig::Click(window, {"2005", "May"}); }, "June May ", 1,
       "May"},
      {"a year", [&] { TimelinePaneBaseRig::Click(window, {"2005"}); }, "2005 June May ", 0, "2005"},
      {"the root by the left key: no entry", [&] { rig.Key(VK_LEFT); }, "2005 June May ", 0, "root"},
      {"back", [&] { rig.pane.SendMessage(WM_COMMAND, TimelinePane::eCmdHistoryBack); }, "2005 June May ", 1, "June"},
      {"forward", [&] { rig.pane.SendMessage(WM_COMMAND, TimelinePane::eCmdHistoryForward); }, "2005 June May ", 0, "2005"},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    step.act();
    EXPECT_EQ(rig.Entries(), step.entries);
    EXPECT_EQ(rig.pane.History().GetCurrentIndex(), step.current);
    const CTimelineWndNode* focused = window.GetFocusedNode();
    // The root is recognised by having no parent, and "-" stands for no focus at all, so neither
    // can be mistaken for a date.
    EXPECT_EQ(!focused ? "-" : focused->ParentNode() ? tltabtest::Utf8(focused->Name()) : "root", step.focused);
    EXPECT_EQ(TimelinePaneEnabled(rig.pane, TimelinePane::eCmdHistoryForward), step.current >= 1);
  }

  // The event names the node by id, so the node is looked up first. It stays in the window
  // throughout; the event alone must make the pane forget the entry.
  const CTimelineWndNode* may = TimelinePaneBaseRig::Node(window, {"2005", "May"});
  ASSERT_NE(may, nullptr);
  VXEvent removed;
  removed.Major() = CRKEngine5::kEventGroup;
  removed.Minor() = TimelinePane::kEventNodeRemoved;
  removed.Data1() = static_cast<UINT>(may->ID());
  rig.pane.OnAppEvent(SAppEvent(eAppEventEngine, nullptr, 0, 0, nullptr, nullptr, &removed));
  EXPECT_EQ(rig.Entries(), "2005 June ");
  CRKViewHistory stored;
  // Loaded into a separate object while the pane is alive, which shows that the removal was stored
  // straight away.
  ASSERT_TRUE(stored.Load(TimelinePane::kHistoryKey)) << rig.program.Log();
  EXPECT_EQ(stored.GetEntries().size(), 2u) << "the stored history shrank with it";

  rig.pane.SendMessage(WM_COMMAND, TimelinePane::eCmdHistoryClear);
  EXPECT_EQ(rig.Entries(), "");
  EXPECT_FALSE(TimelinePaneEnabled(rig.pane, TimelinePane::eCmdHistoryClear));
}

TEST(ViewPaneTimelineCtrl, AWidePaneLaysTheTimelineOutInRowsWithTheSubPanesOnTheRight) {
  if (!testsupport::InFreshProcess()) return;
  TimelinePaneRig rig;
  ASSERT_TRUE(rig.ready);
  CRKDPManager& manager = *rig.pane.GetPaneManager();
  CXTPDockingPane* props = manager.FindPane(TimelinePane::kPropsPaneId);
  CXTPDockingPane* filter = manager.FindPane(TimelinePane::kFilterPaneId);
  ASSERT_TRUE(props && filter);
  EXPECT_TRUE(rig.pane.IsVertical());
  EXPECT_TRUE(rig.Window().IsVertical());

  // Turns the pane from 300 by 700 to 900 by 300. The resize alone must switch the layout, as no
  // command is sent.
  rig.pane.MoveWindow(0, 0, 900, 300, TRUE);
  EXPECT_FALSE(rig.pane.IsVertical());
  EXPECT_FALSE(rig.Window().IsVertical()) << "rows";
  CRect timeline;
  rig.Window().GetWindowRect(&timeline);
  // GetWindowRect() gives screen coordinates, so the rectangle is brought into the pane's own
  // before it is compared with the container's.
  rig.pane.ScreenToClient(&timeline);
  for (CXTPDockingPane* pane : {props, filter}) {
    ASSERT_NE(pane->GetParentContainer(), nullptr);
    const CRect rect = pane->GetParentContainer()->GetPaneWindowRect();
    EXPECT_GE(rect.left, timeline.right) << "on the right of the timeline";
    // 450 is half of the width of 900, so the sub-panes must lie entirely in the right half.
    EXPECT_GT(rect.left, 450);
  }
  EXPECT_EQ(props->GetParentContainer(), filter->GetParentContainer()) << "tabbed together";

  // Hides the properties in the auto-hide strip before the shape changes back. Rearranging the
  // panes must move the strip to the bottom without docking the hidden pane again.
  manager.HidePane(props);
  ASSERT_TRUE(props->IsHidden());
  rig.pane.MoveWindow(0, 0, 300, 700, TRUE);
  EXPECT_TRUE(rig.Window().IsVertical());
  EXPECT_TRUE(props->IsHidden()) << "the auto-hidden pane stays hidden";
  EXPECT_FALSE(manager.GetAutoHideStripRect(xtpPaneDockBottom).IsRectEmpty()) << "in the bottom strip now";
}

TEST(ViewPaneTimelineCtrl, RelationCommandsAreDisabledOnAReadOnlyDatabase) {
  if (!testsupport::InFreshProcess()) return;
  TimelinePaneRig rig(true);
  ASSERT_TRUE(rig.ready);
  ASSERT_TRUE(rig.engine->IsReadOnly());
  // This month holds two files, enough for a run when the database can be written, so the disabled
  // commands are not explained by too small a selection.
  ASSERT_TRUE(TimelinePaneBaseRig::Click(rig.Window(), {"2006", "July"}));
  EXPECT_FALSE(TimelinePaneEnabled(rig.pane, TimelinePane::eCmdAutoStack));
  EXPECT_FALSE(TimelinePaneEnabled(rig.pane, TimelinePane::eCmdRelationRun));
}

TEST(ViewPaneTimelineCtrl, DetectingVersionsAgainAsksDoesNothingForOneFileAndIsUndone) {
  if (!testsupport::InFreshProcess()) return;
  // A question shown for the one file would take the cancel meant for the
  // first run over two files, which would then replace the manual relation.
  testsupport::ScopedEnv answers("ORVIDA_MESSAGEBOX_ANSWERS", "2,1002");
  TimelinePaneRig rig;
  ASSERT_TRUE(rig.ready);
  ASSERT_TRUE(rig.program.App().StartTaskManagerForTesting());
  CRKTaskManager& tasks = *rig.program.App().GetTaskManager();
  CRKEngine5& engine = *rig.engine;
  // The patterns take a .nef file as master and a .jpg file as version. The definition must be
  // added before its Oid is used for the manual relation below.
  SRelationDef def;
  def.Name = u"Raw";
  def.Type = eRelationVersion;
  def.MapType = 10;
  def.MasterPattern = u"\\.nef$";
  def.VersionPattern = u"^{name}\\.jpg$";
  def.Flags = SRelationDef::eFlagEnabled;
  ASSERT_TRUE(engine.RelationManager().AddDef(def));
  engine.RelationManager().Open();
  ASSERT_TRUE(engine.RelationManager().CreateManualRelation(6, 7, def.Oid));
  // Gives each stored relation as master>version/manual, so file 7 as a hand-made version of file
  // 6 reads "6>7/1". The loop runs while Step() returns 100, SQLite's code for a row, and the
  // ORDER BY keeps comparisons stable.
  const auto rows = [&] {
    std::vector<std::string> out;
    CRKSQLite::CStatement statement(&engine.DB());
    EXPECT_EQ(statement.Prepare(u"SELECT moid,loid,man FROM rel_rel ORDER BY moid,loid"), 0);
    for (int step = statement.Step(); step == 100; step = statement.Step())
      out.push_back(std::to_string(statement.GetInt(0)) + ">" + std::to_string(statement.GetInt(1)) + "/" +
                    std::to_string(statement.GetInt(2)));
    return out;
  };
  const std::vector<std::string> manual{"6>7/1"};
  ASSERT_EQ(rows(), manual);

  ASSERT_TRUE(TimelinePaneBaseRig::Click(rig.Window(), {"2007", "March"}));  // one file
  // With one file the commands stay enabled, so sending them reaches the handlers. It is the
  // handlers that must find nothing to do.
  EXPECT_TRUE(TimelinePaneEnabled(rig.pane, TimelinePane::eCmdRelationRun));
  EXPECT_TRUE(TimelinePaneEnabled(rig.pane, TimelinePane::eCmdAutoStack));
  rig.pane.SendMessage(WM_COMMAND, TimelinePane::eCmdRelationRun);
  rig.pane.SendMessage(WM_COMMAND, TimelinePane::eCmdAutoStack);
  EXPECT_EQ(rows(), manual) << "one file: no question, nothing run";
  EXPECT_EQ(tasks.UndoQueueLength(), 0u);

  ASSERT_TRUE(TimelinePaneBaseRig::Click(rig.Window(), {"2006", "July"}));  // files 6 and 7
  // Takes the first prepared answer, 2, which cancels. Neither the relations nor the undo queue
  // may change.
  rig.pane.SendMessage(WM_COMMAND, TimelinePane::eCmdRelationRun);
  EXPECT_EQ(rows(), manual) << "cancelled";
  EXPECT_EQ(tasks.UndoQueueLength(), 0u);
  // Takes the second answer and runs. The manual relation is removed and the detection adds no row
  // in its place, so the table ends up empty.
  rig.pane.SendMessage(WM_COMMAND, TimelinePane::eCmdRelationRun);
  EXPECT_EQ(rows(), std::vector<std::string>{}) << "the manual relation replaced";
  ASSERT_EQ(tasks.UndoQueueLength(), 1u) << "the run is on the undo stack";
  ASSERT_TRUE(tasks.Undo());
  // The row must come back with its manual mark, the 1 after the slash, and not merely as a
  // relation between the same two files.
  EXPECT_EQ(rows(), manual) << "the undo gives the manual relation back";
}

TEST(ViewPaneTimelineCtrl, TheOpenedAndSelectedDatesComeBackInANewPane) {
  if (!testsupport::InFreshProcess()) return;
  TimelinePaneRig rig;
  ASSERT_TRUE(rig.ready);
  ASSERT_TRUE(TimelinePaneBaseRig::Click(rig.Window(), {"2010", "November"}));
  // Stored explicitly and then destroyed, so the second pane can take over the same control id and
  // has nothing but the stored state to start from.
  rig.pane.StoreWorkspaceData();
  rig.pane.DestroyWindow();
  TimelinePane again(nullptr);
  ASSERT_TRUE(again.CreateEx(0, nullptr, u"", WS_CHILD | WS_VISIBLE, CRect(0, 0, 300, 700), &rig.program.HostWindow(),
                             static_cast<UINT>(TimelinePane::kPaneId)));
  again.SetClientActive(true);
  CTimelineWnd& window = *again.GetTimelineWnd();
  const CTimelineWndNode* november = TimelinePaneBaseRig::Node(window, {"2010", "November"});
  ASSERT_NE(november, nullptr);
  EXPECT_TRUE(november->ParentNode()->IsExpanded());
  EXPECT_TRUE(november->Has(CTimelineWndNode::eFlagSelected));
  // A year that was never opened must stay closed. This tells a restored state from a pane that
  // simply opens every year.
  EXPECT_FALSE(TimelinePaneBaseRig::Node(window, {"2005"})->IsExpanded());
  again.DestroyWindow();
}
