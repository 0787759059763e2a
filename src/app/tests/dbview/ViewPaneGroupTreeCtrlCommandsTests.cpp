// The category tree's commands over the real catalogue of
// ViewPaneGroupTreeCtrlTestSupport.h (categories five levels deep, a
// formula, a data-driven root, keywords) on the offscreen platform, the
// questions answered from ORVIDA_MESSAGEBOX_ANSWERS (the history commands
// are tested with the pane, ViewPaneGroupTreeTests.cpp): automatic
// stacking runs only for two files or more (never for the keywords root);
// refreshing a data-driven child refreshes its root (its pending mark read
// back from the engine), a child without a root above it beeps and
// refreshes nothing; refreshing all (after a cancel) takes the pending
// roots, a reset keeping the children goes onto the undo stack and its
// undo gives the definition back; restoring the order by the tree's mode
// under the manual order shows the mode message and changes nothing,
// restoring the manual order goes onto the undo stack and its undo gives
// the order back; detecting the versions again with the manual relations
// replaced goes onto the undo stack and its undo gives the manual
// relations back; a branch opened twice gets its children once, a second
// branch asked for while the first loads is loaded when that load ends,
// and a load that fails lets the next one run.
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/catalog/RKGroup5.h"
#include "engine/catalog/RKRelationManager.h"
#include "engine/catalog/VXDataGrouper.h"
#include "engine/catalog/VXDataGrouperManager.h"
#include "engine/core/RKEngine5.h"
#include "engine/metabase/VXMetabase.h"
#include "engine/metabase/VXMetabaseTagSlots.h"
#include "sq/RKSQLite.h"
#include "src/app/dbview/ViewPaneGroupTreeCtrl.h"
#include "src/app/tasks/RKTaskManager.h"
#include "src/app/tests/dbview/ViewPaneGroupTreeCtrlTestSupport.h"
#include "src/app/tests/events/AppEventsTestSupport.h"
#include "testsupport/FreshProcess.h"
#include "testsupport/ScopedEnv.h"
#include "ui/MessageBox.h"
#include "ui/WinUser.h"
#include "ui/XTPCommandBars.h"
#include "ui/XTPToolBar.h"

namespace {

using namespace grouptreeviewtest;

// Whether a command's button would show enabled.
bool GroupCommandsEnabled(CWnd& target, UINT command) {
  CXTPControlButton button;
  button.SetID(static_cast<int>(command));
  button.OnUpdateCmdUI(&target);
  return button.GetEnabled() != FALSE;
}

// The tree alone in its host, with the program's undo stack.
struct GroupCommandsRig : Rig {
  GroupCommandsRig() { ready = ready && program.App().StartTaskManagerForTesting(); }
  CRKTaskManager& Tasks() { return *program.App().GetTaskManager(); }
  // The category alone selected and focused, its branch loaded.
  bool Focus(UINT id) {
    tree.SelectGroups({id});
    const auto node = tree.GetFocusedNode();
    return node && node->CategoryId == id;
  }
  // The category model and the tree read afresh after the test changed
  // the catalogue behind them.
  void ReloadModel() {
    db.Model().LoadFromDB();
    tree.Reload(false);
  }
  // "By camera" gets a definition of one level over the hierarchical keywords.
  bool DefineCamera() {
    VXDataGrouper::SData definition;
    VXDataGrouper::SLevel level;
    level.tag = db.Engine().Metabase().GetTagOid(mbslot::kHierarchicalKeywords);
    level.flags = VXDataGrouper::SLevel::eEnabled;
    definition.levels.push_back(level);
    return db.Engine().DataGrouperManager()->SetGroupData(db.ids.camera, definition);
  }
  std::vector<int> Sequences(const std::vector<UINT>& ids) {
    std::vector<int> out;
    for (UINT id : ids) {
      CRKGroup5 record;
      out.push_back(db.Engine().GetGroup(id, &record) == 10001u ? record.SortSequence() : -100);
    }
    return out;
  }
};

}  // namespace

TEST(ViewPaneGroupTreeCtrlCommands, AutoStackingRunsForTwoFilesOrMoreAndNeverForTheKeywordsRoot) {
  if (!testsupport::InFreshProcess()) return;
  // The automatic stacking dialog, when it opens, is cancelled: its
  // answer on standard error tells that it ran.
  testsupport::ScopedEnv dialogs("ORVIDA_DIALOG_ANSWERS", "2");
  GroupCommandsRig rig;
  ASSERT_TRUE(rig.ready) << rig.db.failure;
  const Ids& ids = rig.db.ids;
  struct Case {
    UINT id;
    bool runs;
    const char* what;
  };
  const Case cases[] = {
      {ids.keywords, false, "the keywords root gives no files"},
      {ids.sunset, false, "one file"},
      {ids.robin, false, "no file"},
      {ids.cats, true, "two files"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(rig.Focus(c.id));
    EXPECT_TRUE(GroupCommandsEnabled(rig.tree, CViewPaneGroupTreeCtrl::eCmdAutoStack));
    testing::internal::CaptureStderr();
    rig.tree.SendMessage(WM_COMMAND, CViewPaneGroupTreeCtrl::eCmdAutoStack);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(said.find("Dialog [") != std::string::npos, c.runs) << said;
    EXPECT_EQ(rig.Tasks().UndoQueueLength(), 0u) << "no stacking made";
  }
}

TEST(ViewPaneGroupTreeCtrlCommands, RefreshingADataDrivenChildRefreshesItsRootAndAnOrphanBeeps) {
  if (!testsupport::InFreshProcess()) return;
  GroupCommandsRig rig;
  ASSERT_TRUE(rig.ready) << rig.db.failure;
  CRKEngine5& engine = rig.db.Engine();
  const Ids& ids = rig.db.ids;
  VXDataGrouperManager& grouper = *engine.DataGrouperManager();
  ASSERT_TRUE(rig.DefineCamera());
  const UINT child = rig.db.Add(u"Canon", ids.camera, {}, CRKGroup5::eFlagDDChild);
  const UINT grandchild = rig.db.Add(u"EOS", child, {}, CRKGroup5::eFlagDDChild);
  const UINT orphan = rig.db.Add(u"Stray", 0, {}, CRKGroup5::eFlagDDChild);
  ASSERT_TRUE(child && grandchild && orphan) << rig.db.failure;
  rig.ReloadModel();
  EXPECT_EQ(CViewPaneGroupTreeCtrl::DataDrivenRefreshTarget(rig.db.Node(grandchild)), ids.camera);
  EXPECT_EQ(CViewPaneGroupTreeCtrl::DataDrivenRefreshTarget(rig.db.Node(orphan)), 0u);

  ASSERT_TRUE(grouper.SetGroupPending(ids.camera, true));
  ASSERT_TRUE(rig.Focus(orphan));
  EXPECT_TRUE(GroupCommandsEnabled(rig.tree, CViewPaneGroupTreeCtrl::eCmdDataDrivenRefresh));
  const unsigned beeps = plat::ui::MessageBeepsForTesting();
  rig.tree.SendMessage(WM_COMMAND, CViewPaneGroupTreeCtrl::eCmdDataDrivenRefresh);
  EXPECT_EQ(plat::ui::MessageBeepsForTesting(), beeps + 1);
  EXPECT_TRUE(grouper.IsGroupPending(ids.camera)) << "nothing refreshed";

  ASSERT_TRUE(rig.Focus(grandchild));
  rig.tree.SendMessage(WM_COMMAND, CViewPaneGroupTreeCtrl::eCmdDataDrivenRefresh);
  EXPECT_FALSE(grouper.IsGroupPending(ids.camera)) << "the root was refreshed";
  EXPECT_EQ(plat::ui::MessageBeepsForTesting(), beeps + 1);

  ASSERT_TRUE(rig.Focus(ids.sorted));
  EXPECT_FALSE(GroupCommandsEnabled(rig.tree, CViewPaneGroupTreeCtrl::eCmdDataDrivenRefresh))
      << "an ordinary category";
  EXPECT_FALSE(GroupCommandsEnabled(rig.tree, CViewPaneGroupTreeCtrl::eCmdDataDrivenReset));
  EXPECT_TRUE(GroupCommandsEnabled(rig.tree, CViewPaneGroupTreeCtrl::eCmdDataDrivenProperties))
      << "an ordinary category may become data-driven";
}

TEST(ViewPaneGroupTreeCtrlCommands, RefreshingAllTakesThePendingRootsAndAResetKeepingTheChildrenIsUndone) {
  if (!testsupport::InFreshProcess()) return;
  // Refresh all: cancelled, the pending ones; reset: keeping the children.
  testsupport::ScopedEnv answers("ORVIDA_MESSAGEBOX_ANSWERS", "2,1001,1002");
  GroupCommandsRig rig;
  ASSERT_TRUE(rig.ready) << rig.db.failure;
  CRKEngine5& engine = rig.db.Engine();
  const Ids& ids = rig.db.ids;
  VXDataGrouperManager& grouper = *engine.DataGrouperManager();
  ASSERT_TRUE(rig.DefineCamera());
  const UINT child = rig.db.Add(u"Canon", ids.camera, {6}, CRKGroup5::eFlagDDChild);
  ASSERT_TRUE(child) << rig.db.failure;
  rig.ReloadModel();
  ASSERT_TRUE(grouper.SetGroupPending(ids.camera, true));
  ASSERT_TRUE(rig.Focus(ids.sorted));
  EXPECT_TRUE(GroupCommandsEnabled(rig.tree, CViewPaneGroupTreeCtrl::eCmdDataDrivenRefreshAll));
  rig.tree.SendMessage(WM_COMMAND, CViewPaneGroupTreeCtrl::eCmdDataDrivenRefreshAll);
  EXPECT_TRUE(grouper.IsGroupPending(ids.camera)) << "cancelled";
  rig.tree.SendMessage(WM_COMMAND, CViewPaneGroupTreeCtrl::eCmdDataDrivenRefreshAll);
  EXPECT_FALSE(grouper.IsGroupPending(ids.camera)) << "the pending root refreshed";
  EXPECT_EQ(rig.Tasks().UndoQueueLength(), 0u) << "a refresh is not undone";

  rig.ReloadModel();
  ASSERT_TRUE(rig.Focus(ids.camera));
  EXPECT_TRUE(GroupCommandsEnabled(rig.tree, CViewPaneGroupTreeCtrl::eCmdDataDrivenReset));
  const UINT kept = rig.db.Add(u"Nikon", ids.camera, {7}, CRKGroup5::eFlagDDChild);
  ASSERT_TRUE(kept) << rig.db.failure;
  rig.tree.SendMessage(WM_COMMAND, CViewPaneGroupTreeCtrl::eCmdDataDrivenReset);
  VXDataGrouper::SData stored;
  EXPECT_FALSE(grouper.GetGroupData(ids.camera, stored)) << "no longer data-driven";
  CRKGroup5 record;
  EXPECT_EQ(engine.GetGroup(kept, &record), 10001u) << "the child kept";
  ASSERT_EQ(rig.Tasks().UndoQueueLength(), 1u);
  ASSERT_TRUE(rig.Tasks().Undo());
  EXPECT_TRUE(grouper.GetGroupData(ids.camera, stored)) << "the undo gives the definition back";
}

TEST(ViewPaneGroupTreeCtrlCommands, RestoringTheSortOrderAsksTheModeUnderManualOrderAndIsNeverUndone) {
  if (!testsupport::InFreshProcess()) return;
  // By the tree's mode (which is manual: the mode message), then the
  // manual order.
  testsupport::ScopedEnv answers("ORVIDA_MESSAGEBOX_ANSWERS", "1002,1,1001");
  GroupCommandsRig rig;
  ASSERT_TRUE(rig.ready) << rig.db.failure;
  const Ids& ids = rig.db.ids;
  const std::vector<UINT>& children = ids.sortedChildren;  // b, A, c, B2, n
  const std::vector<int> before{2, 1, 1, 0, -1};
  ASSERT_EQ(rig.Sequences(children), before);
  VXProperty* option = rig.tree.Options().VXPGetProperty(CRKGroupTreeCtrl::CProperties::ePropSortMode);
  ASSERT_TRUE(option && option->SetStringChoiceFromData(CViewPaneGroupTreeCtrl::kManualSortBit));
  rig.tree.ReadSortMode();
  ASSERT_TRUE(rig.Focus(ids.sorted));
  EXPECT_TRUE(GroupCommandsEnabled(rig.tree, CViewPaneGroupTreeCtrl::eCmdRestoreSortOrder));

  const std::string saidMode =
      appevents::Said(rig.folder, [&] { rig.tree.SendMessage(WM_COMMAND, CViewPaneGroupTreeCtrl::eCmdRestoreSortOrder); });
  EXPECT_NE(saidMode.find("The tree is sorted by the manual order."), std::string::npos) << saidMode;
  EXPECT_EQ(rig.Sequences(children), before) << "nothing changed";
  EXPECT_EQ(rig.Tasks().UndoQueueLength(), 0u);

  rig.tree.SendMessage(WM_COMMAND, CViewPaneGroupTreeCtrl::eCmdRestoreSortOrder);
  EXPECT_EQ(rig.Sequences(children), (std::vector<int>{0, 0, 0, 0, -1})) << "the manual order reset";
  // No undo: the tasks before it would put back positions the reset made wrong.
  EXPECT_EQ(rig.Tasks().UndoQueueLength(), 0u);

  const unsigned beeps = plat::ui::MessageBeepsForTesting();
  ASSERT_TRUE(rig.Focus(ids.camera));
  rig.tree.SendMessage(WM_COMMAND, CViewPaneGroupTreeCtrl::eCmdRestoreSortOrder);
  EXPECT_EQ(plat::ui::MessageBeepsForTesting(), beeps + 1) << "a data-driven root is no ordinary category";
}

TEST(ViewPaneGroupTreeCtrlCommands, DetectingVersionsAgainWithoutTheManualRelationsIsUndone) {
  if (!testsupport::InFreshProcess()) return;
  testsupport::ScopedEnv answers("ORVIDA_MESSAGEBOX_ANSWERS", "2,1002");
  GroupCommandsRig rig;
  ASSERT_TRUE(rig.ready) << rig.db.failure;
  CRKEngine5& engine = rig.db.Engine();
  const Ids& ids = rig.db.ids;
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
  ASSERT_TRUE(rig.Focus(ids.cats));
  EXPECT_TRUE(GroupCommandsEnabled(rig.tree, CViewPaneGroupTreeCtrl::eCmdRelationRun));

  rig.tree.SendMessage(WM_COMMAND, CViewPaneGroupTreeCtrl::eCmdRelationRun);
  EXPECT_EQ(rows(), manual) << "cancelled";
  rig.tree.SendMessage(WM_COMMAND, CViewPaneGroupTreeCtrl::eCmdRelationRun);
  EXPECT_EQ(rows(), std::vector<std::string>{}) << "the manual relation replaced";
  ASSERT_EQ(rig.Tasks().UndoQueueLength(), 1u);
  ASSERT_TRUE(rig.Tasks().Undo());
  EXPECT_EQ(rows(), manual) << "the undo gives the manual relation back";
}

TEST(ViewPaneGroupTreeCtrlCommands, ABranchGetsItsChildrenOnceAndOneAskedForDuringALoadFollowsIt) {
  if (!testsupport::InFreshProcess()) return;
  Rig rig;
  ASSERT_TRUE(rig.ready) << rig.db.failure;
  CViewPaneGroupTreeCtrl& tree = rig.tree;
  const Ids& ids = rig.db.ids;
  const HTREEITEM root = tree.GetRootItem();
  ASSERT_TRUE(rig.Open(root));
  const HTREEITEM animals = rig.Item(ids.animals);
  ASSERT_TRUE(rig.Open(animals));
  tree.Expand(animals, TVE_COLLAPSE);
  ASSERT_TRUE(rig.Open(animals));
  tree.LoadChildItems(animals, false);
  EXPECT_EQ(rig.ChildIds(animals), (std::vector<UINT>{ids.birds, ids.cats})) << "opened twice, loaded once";

  // The user opens Sorted while Big loads.
  const HTREEITEM big = rig.Item(ids.big), sorted = rig.Item(ids.sorted);
  bool askedDuringLoad = false;
  tree.SetInsertChildHookForTesting([&](HTREEITEM) {
    if (askedDuringLoad) return;
    askedDuringLoad = CViewPaneGroupTreeCtrl::IsLoadingChildrenForTesting();
    tree.LoadChildItems(sorted, false);
    EXPECT_FALSE(tree.GetChildItem(sorted)) << "not inside the running load";
  });
  tree.LoadChildItems(big, false);
  EXPECT_TRUE(askedDuringLoad);
  EXPECT_EQ(rig.ChildIds(big).size(), size_t{kBigFanOut[0]});
  EXPECT_EQ(rig.ChildIds(sorted).size(), ids.sortedChildren.size()) << "loaded when the first load ended";

  // A load that fails part-way still lets the next one run.
  tree.SetInsertChildHookForTesting([](HTREEITEM) { throw std::runtime_error("a failing insert"); });
  const HTREEITEM birds = rig.Item(ids.birds);
  tree.LoadChildItems(birds, false);
  EXPECT_FALSE(CViewPaneGroupTreeCtrl::IsLoadingChildrenForTesting());
  tree.SetInsertChildHookForTesting(nullptr);
  tree.LoadChildItems(rig.Item(ids.bigAt({0})), false);
  EXPECT_EQ(rig.ChildIds(rig.Item(ids.bigAt({0}))).size(), size_t{kBigFanOut[1]});
}

// The data-driven properties: enabled on a plain category and on a
// data-driven root, never on a generated child, a keyword or a system
// category unless that is a data-driven root; on the root it opens the data-driven categories dialog, whose
// OK (a click from ORVIDA_DIALOG_ANSWERS) stores the dialog's definition
// (six levels now) and recalculates the root at once, or only marks it
// pending when it is not recalculated automatically.
TEST(ViewPaneGroupTreeCtrlCommands, DataDrivenPropertiesOpensTheDialogWhereADefinitionMayGo) {
  if (!testsupport::InFreshProcess()) return;
  testsupport::ScopedEnv dialogs("ORVIDA_DIALOG_ANSWERS", "1,1");
  GroupCommandsRig rig;
  ASSERT_TRUE(rig.ready) << rig.db.failure;
  const Ids& ids = rig.db.ids;
  // One level over the file name's variable: this catalogue's store has no tags.
  VXDataGrouperManager& grouper = *rig.db.Engine().DataGrouperManager();
  {
    VXDataGrouper::SData definition;
    VXDataGrouper::SLevel level;
    level.variable = u"{file.name}";
    level.flags = VXDataGrouper::SLevel::eEnabled | VXDataGrouper::SLevel::eVariable;
    definition.levels.push_back(level);
    ASSERT_TRUE(grouper.SetGroupData(ids.camera, definition));
  }
  const UINT child = rig.db.Add(u"Canon", ids.camera, {}, CRKGroup5::eFlagDDChild);
  const UINT system = rig.db.Add(u"Kept", 0, {}, CRKGroup5::eFlagSystem);
  const UINT systemRoot = rig.db.Add(u"Kept data", 0, {}, CRKGroup5::eFlagSystem | CRKGroup5::eFlagDDRoot);
  rig.ReloadModel();
  struct Enabling {
    UINT id;
    bool enabled;
    const char* what;
  };
  const Enabling enabling[] = {
      {ids.camera, true, "a data-driven root"}, {ids.cats, true, "a plain category"},
      {child, false, "a generated child"},     {ids.sunset, false, "a keyword"},
      {system, false, "a system category"},    {systemRoot, true, "a system category that is a data-driven root"},
  };
  for (const Enabling& c : enabling) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(rig.Focus(c.id));
    EXPECT_EQ(GroupCommandsEnabled(rig.tree, CViewPaneGroupTreeCtrl::eCmdDataDrivenProperties), c.enabled);
  }

  for (const bool automatic : {true, false}) {
    SCOPED_TRACE(automatic);
    VXDataGrouper::SData definition;
    ASSERT_TRUE(grouper.GetGroupData(ids.camera, definition));
    definition.flags = automatic ? 0 : VXDataGrouper::SData::eNoAutoRecalc;
    ASSERT_TRUE(grouper.SetGroupData(ids.camera, definition));
    ASSERT_TRUE(grouper.SetGroupPending(ids.camera, false));
    rig.ReloadModel();
    ASSERT_TRUE(rig.Focus(ids.camera));
    testing::internal::CaptureStderr();
    rig.tree.SendMessage(WM_COMMAND, CViewPaneGroupTreeCtrl::eCmdDataDrivenProperties);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("Dialog [Data-Driven Category] -> 1"), std::string::npos) << said;
    VXDataGrouper::SData stored;
    ASSERT_TRUE(grouper.GetGroupData(ids.camera, stored));
    EXPECT_EQ(stored.levels.size(), 6u) << "the dialog's six levels were stored";
    EXPECT_EQ(stored.flags & VXDataGrouper::SData::eNoAutoRecalc, definition.flags);
    EXPECT_EQ(grouper.IsGroupPending(ids.camera), !automatic);
  }
}
