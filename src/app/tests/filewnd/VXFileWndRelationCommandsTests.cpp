// The file window's version and stack commands over a catalogue the test
// writes (master 1 with the versions 2 and 3, 4 and 5 a second family):
// linking, unlinking, stacking, unstacking, setting the top, deleting,
// expanding and collapsing, each read back from the relation tables and
// each taken back by its reverse; then the cases where a command stops
// short or chooses for the user: too small a selection, no master among
// it, masters of several states, a collapsed stack, a cancelled colour;
// unlinking under two definitions through the unlink dialog; detecting
// again after the question; going to a master through the window's
// timer; and automatic stacking by the rule of its dialog.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/catalog/RKRelationManager.h"
#include "engine/metabase/VXMetabase.h"
#include "sq/VXSettingsStore.h"
#include "src/app/dialogs/DlgRelationUnlink.h"
#include "src/app/filewnd/VXFileWndCommandIds.h"
#include "src/app/filewnd/VXFileWndItem.h"
#include "src/app/tests/AppEngineTestSupport.h"
#include "src/app/tests/filewnd/FileWndCommandsTestSupport.h"
#include "testsupport/FreshProcess.h"
#include "testsupport/ModalScript.h"
#include "testsupport/OffscreenGui.h"
#include "testsupport/ScopedEnv.h"
#include "ui/MessageBox.h"
#include "ui/WidgetTesting.h"

namespace {

using namespace fwcmd;

std::string RelationCommandsMessage(const char* id) { return mbedittest::Message(id, id); }

// The version links as "master>version m|a" and the stacks of a type as
// "top:c|e members", both sorted, from the database file's tables.
std::vector<std::string> RelationCommandsTables(CRKEngine5& engine, int stackType = 30) {
  std::vector<std::string> rows;
  {
    CRKSQLite::CStatement links(&engine.DB());
    if (links.Prepare(u"SELECT moid, loid, man FROM rel_rel WHERE rtype = 20") != 0) return {"?"};
    for (int step = links.Execute(); step == 100; step = links.Step())
      rows.push_back(std::to_string(links.GetInt(0)) + ">" + std::to_string(links.GetInt(1)) +
                     (links.GetInt(2) ? " m" : " a"));
  }
  CRKSQLite::CStatement stacks(&engine.DB());
  if (stacks.Prepare(u"SELECT s.toid, s.state, e.oid FROM rel_stack s JOIN rel_stack_elem e ON e.soid = s.oid "
                     u"WHERE s.rtype = ?1 ORDER BY s.oid, e.oid") != 0)
    return {"?"};
  stacks.BindInt(1, stackType);
  std::string stack;
  int lastTop = -1;
  for (int step = stacks.Execute(); step == 100; step = stacks.Step()) {
    if (stacks.GetInt(0) != lastTop) {
      if (!stack.empty()) rows.push_back(stack);
      lastTop = stacks.GetInt(0);
      stack = std::to_string(lastTop) + (stacks.GetInt(1) == 1 ? ":c" : ":e");
    }
    stack += " " + std::to_string(stacks.GetInt(2));
  }
  if (!stack.empty()) rows.push_back(stack);
  std::sort(rows.begin(), rows.end());
  return rows;
}

// The window's relation state of every shown file read again, as the
// engine's relation events make it do.
void RelationCommandsReread(VXFileWnd& window) {
  for (UINT file : versionedtest::kAll) {
    std::vector<VXFileWndItem*> items;
    window.FindItemsOfFile(file, items);
    for (VXFileWndItem* item : items) {
      item->InvalidateRelations();
      item->LoadRelationState();
    }
  }
}

struct RelationCommands : filewndtest::TaskCommands {
  explicit RelationCommands(const std::string& messages = {}) : TaskCommands(messages) {
    ready = ready && versionedtest::LinkVersionPairs(Engine(), {{1, 2}, {1, 3}, {4, 5}});
  }
  // The selection, its first file focused, then the command when it is enabled.
  void Run(const std::vector<UINT>& selected, UINT id) {
    RelationCommandsReread(*window->window);
    window->Select(selected);
    ASSERT_TRUE(window->window->IsCommandEnabled(id)) << id;
    window->Send(id);
  }
};

TEST(FileWndRelationCommands, EachCommandReachesTheRelationTablesAndItsReverseTakesItBack) {
  if (!testsupport::InFreshProcess()) return;
  // OK in the relation definition dialog.
  testsupport::ScopedEnv dialogs("ORVIDA_DIALOG_ANSWERS", "1");
  RelationCommands c;
  ASSERT_TRUE(c.ready);
  CRKEngine5& engine = c.Engine();
  const std::vector<std::string> start{"1>2 a", "1>3 a", "4>5 a"};
  ASSERT_EQ(RelationCommandsTables(engine), start);
  const struct {
    const char* name;
    std::vector<UINT> selected;  // the first is focused
    UINT id;
    std::vector<std::string> tables;
  } steps[] = {
      {"link 6 and 7 to the focused master", {1, 6, 7}, ID_CMD_VERSION_MAN_LINK,
       {"1>2 a", "1>3 a", "1>6 m", "1>7 m", "4>5 a"}},
      {"unlink them again", {6, 7}, ID_CMD_VERSION_MAN_UNLINK, start},
      {"stack five files under the focused one", {3, 4, 5, 6, 7}, ID_CMD_STACK_STACK,
       {"1>2 a", "1>3 a", "3:c 3 4 5 6 7", "4>5 a"}},
      {"expand it", {5}, ID_CMD_STACK_EXPAND, {"1>2 a", "1>3 a", "3:e 3 4 5 6 7", "4>5 a"}},
      {"a member becomes its top", {5}, ID_CMD_STACK_SETTOP, {"1>2 a", "1>3 a", "4>5 a", "5:e 3 4 5 6 7"}},
      {"the first top again", {3}, ID_CMD_STACK_SETTOP, {"1>2 a", "1>3 a", "3:e 3 4 5 6 7", "4>5 a"}},
      {"collapse it", {6}, ID_CMD_STACK_COLLAPSE, {"1>2 a", "1>3 a", "3:c 3 4 5 6 7", "4>5 a"}},
      {"expand it again", {6}, ID_CMD_STACK_EXPAND, {"1>2 a", "1>3 a", "3:e 3 4 5 6 7", "4>5 a"}},
      {"two members leave", {6, 7}, ID_CMD_STACK_UNSTACK, {"1>2 a", "1>3 a", "3:e 3 4 5", "4>5 a"}},
      {"they join again", {3, 4, 5, 6, 7}, ID_CMD_STACK_STACK_DELETE, start},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.name);
    c.Run(step.selected, step.id);
    EXPECT_EQ(RelationCommandsTables(engine), step.tables);
  }
}

TEST(FileWndRelationCommands, CommandsThatStopShortOrChooseForTheUserChangeOnlyWhatTheySay) {
  if (!testsupport::InFreshProcess()) return;
  testsupport::ScopedEnv boxes("ORVIDA_MESSAGEBOX_ANSWERS", "1,1,1");
  testsupport::ScopedEnv dialogs("ORVIDA_DIALOG_ANSWERS", "1");
  RelationCommands c(RelationCommandsMessage("VXR_MSG_RELATIONS_LINK_WRONGSEL") +
                     RelationCommandsMessage("VXR_MSG_FILEWND_STACK_SELECT_EXPAND"));
  ASSERT_TRUE(c.ready);
  CRKEngine5& engine = c.Engine();
  CRKRelationManager& relations = engine.RelationManager();
  const std::vector<std::string> start{"1>2 a", "1>3 a", "4>5 a"};
  VXFileWnd& window = *c.window->window;

  // Linking one file tells the user and links nothing.
  EXPECT_EQ(c.Said([&] { c.Run({6}, ID_CMD_VERSION_MAN_LINK); }),
            "MessageBox []: VXR_MSG_RELATIONS_LINK_WRONGSEL -> 1\n");
  EXPECT_EQ(RelationCommandsTables(engine), start);
  // Without a master in the selection the focused file becomes one.
  c.Run({7, 6}, ID_CMD_VERSION_MAN_LINK);
  EXPECT_EQ(RelationCommandsTables(engine), (std::vector<std::string>{"1>2 a", "1>3 a", "4>5 a", "7>6 m"}));

  // One collapsed and one expanded master: the focused one decides, both expand.
  ASSERT_TRUE(relations.StackExpand(std::vector<UINT>{1}, eRelationVersion, false));
  ASSERT_TRUE(relations.StackExpand(std::vector<UINT>{4}, eRelationVersion, true));
  c.Run({1, 4}, ID_CMD_VERSION_STACK_TOGGLE);
  for (UINT master : {1u, 4u}) {
    UINT set = 0;
    ASSERT_TRUE(relations.StackGetStack(master, eRelationVersion, set)) << master;
    EXPECT_TRUE(relations.StackIsExpanded(set, eRelationVersion)) << master;
  }

  // A collapsed stack asks to be expanded first and selects nothing.
  c.Run({3, 4, 5}, ID_CMD_STACK_STACK);
  RelationCommandsReread(window);
  c.window->Select({3});
  EXPECT_EQ(c.Said([&] { c.window->Send(ID_CMD_STACK_SELECT); }),
            "MessageBox []: VXR_MSG_FILEWND_STACK_SELECT_EXPAND -> 1\n");
  std::vector<UINT> selected;
  window.GetSelectedFileIds(selected, false);
  EXPECT_EQ(selected, (std::vector<UINT>{3}));
  // Expanded, the same command selects the stack with the focus kept.
  c.Run({3}, ID_CMD_STACK_EXPAND);
  RelationCommandsReread(window);
  c.Run({3}, ID_CMD_STACK_SELECT);
  window.GetSelectedFileIds(selected, false);
  EXPECT_EQ(selected, (std::vector<UINT>{3, 4, 5}));
  EXPECT_EQ(window.GetFocusedFileId(), 3u);

  // Stacking or auto-stacking one file only beeps.
  const std::vector<std::string> before = RelationCommandsTables(engine);
  for (UINT id : {ID_CMD_STACK_STACK, ID_CMD_STACK_AUTOSTACK}) {
    const unsigned beeps = plat::ui::MessageBeepsForTesting();
    c.Run({6}, id);
    EXPECT_EQ(plat::ui::MessageBeepsForTesting(), beeps + 1) << id;
    EXPECT_EQ(RelationCommandsTables(engine), before) << id;
  }

  // A cancelled colour dialog shows the stack's colour and changes nothing.
  UINT stack = 0;
  ASSERT_TRUE(relations.StackGetStack(3, eRelationStack, stack));
  ASSERT_TRUE(relations.StackSetColor(stack, eRelationStack, 0x123456));
  const DWORD undo = c.Manager().UndoQueueLength();
  COLORREF shown{};
  bool answered = false;
  testsupport::ModalScript script;
  script.step = [&] {
    if (!plat::ui::ColorDialogShownForTesting(&shown)) return false;
    return answered = plat::ui::AnswerColorDialogForTesting(RGB(1, 2, 3), false);
  };
  c.window->Select({4});
  script.Start();
  c.window->Send(ID_CMD_STACK_SETCOLOR);
  EXPECT_TRUE(answered);
  EXPECT_EQ(static_cast<ULONG>(shown), 0x123456u);
  ULONG colour = 0;
  bool found = false;
  ASSERT_TRUE(relations.StackGetColor(stack, eRelationStack, colour, found));
  EXPECT_TRUE(found);
  EXPECT_EQ(colour, 0x123456u);
  EXPECT_EQ(c.Manager().UndoQueueLength(), undo);
  // Reset takes the colour away: the stack has none (0) again.
  c.Run({4}, ID_CMD_STACK_RESETCOLOR);
  ASSERT_TRUE(relations.StackGetColor(stack, eRelationStack, colour, found));
  EXPECT_EQ(colour, 0u);
}

// The definitions under which the file is linked to the master by hand.
std::vector<UINT> RelationCommandsManualDefs(CRKEngine5& engine, UINT master, UINT file) {
  std::vector<SRelationLink> links;
  std::vector<UINT> defs;
  if (!engine.RelationManager().GetLinkMasters(file, links, 0, eRelationVersion)) return {0};
  for (const SRelationLink& link : links)
    if (link.Oid == master && link.Manual) defs.push_back(link.Def);
  std::sort(defs.begin(), defs.end());
  return defs;
}

TEST(FileWndRelationCommands, UnlinkingUnderTwoDefinitionsRemovesOnlyWhatTheDialogChecks) {
  if (!testsupport::InFreshProcess()) return;
  RelationCommands c;
  ASSERT_TRUE(c.ready);
  CRKEngine5& engine = c.Engine();
  CRKRelationManager& relations = engine.RelationManager();
  std::vector<SRelationLink> automatic;
  ASSERT_TRUE(relations.GetLinkMasters(2, automatic, 0, eRelationVersion));
  ASSERT_EQ(automatic.size(), 1u);
  const UINT versions = automatic.front().Def;
  const UINT edits = versionedtest::AddVersionDefinition(engine, u"Edits", 2);
  ASSERT_NE(edits, 0u);
  ASSERT_TRUE(relations.CreateManualRelation(1, 7, versions));
  ASSERT_TRUE(relations.CreateManualRelation(1, 7, edits));
  const std::vector<UINT> both = RelationCommandsManualDefs(engine, 1, 7);
  ASSERT_EQ(both.size(), 2u);
  // The open dialog: its list, OK's state, then the answer.
  const struct {
    const char* name;
    bool checkFirst;  // the first entry by name, "Edits", checked before the button
    int button;
    std::vector<UINT> left;
  } steps[] = {
      {"cancel removes nothing", false, IDCANCEL, both},
      {"OK removes the checked definition's link only", true, IDOK, {versions}},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.name);
    std::vector<std::u16string> offered;
    bool okAtFirst = true, answered = false;
    testsupport::ModalScript script;
    script.step = [&] {
      CDlgRelationUnlink* dialog = CDlgRelationUnlink::OpenForTesting();
      if (!dialog) return false;
      CCheckListBox& list = dialog->GetList();
      for (int i = 0; i < list.GetCount(); ++i) {
        CString text;
        list.GetText(i, text);
        offered.push_back(text.GetString());
      }
      okAtFirst = dialog->GetDlgItem(IDOK)->IsWindowEnabled() != FALSE;
      if (step.checkFirst) {
        list.SetCheck(0, BST_CHECKED);
        dialog->SendMessage(WM_COMMAND, MAKEWPARAM(CDlgRelationUnlink::kIDList, CLBN_CHKCHANGE),
                            reinterpret_cast<LPARAM>(list.GetSafeHwnd()));
      }
      dialog->SendMessage(WM_COMMAND, MAKEWPARAM(step.button, BN_CLICKED), 0);
      return answered = true;
    };
    script.Start();
    // The version focused, its master selected beside it: the master is known.
    c.Run({7, 1}, ID_CMD_VERSION_MAN_UNLINK);
    EXPECT_TRUE(answered);
    EXPECT_EQ(offered, (std::vector<std::u16string>{u"Edits", u"Versions"}));
    EXPECT_FALSE(okAtFirst) << "nothing is checked yet";
    EXPECT_EQ(RelationCommandsManualDefs(engine, 1, 7), step.left);
  }
}

TEST(FileWndRelationCommands, DetectingAgainAsksFirstAndKeepsTheManualLinksWhenTold) {
  if (!testsupport::InFreshProcess()) return;
  testsupport::ScopedEnv boxes("ORVIDA_MESSAGEBOX_ANSWERS", "2,1001");
  testsupport::ScopedEnv dialogs("ORVIDA_DIALOG_ANSWERS", "1");
  RelationCommands c(RelationCommandsMessage("VXR_MSG_RELATIONS_RERUN"));
  ASSERT_TRUE(c.ready);
  CRKEngine5& engine = c.Engine();
  c.Run({7, 6}, ID_CMD_VERSION_MAN_LINK);
  const std::vector<std::string> linked = RelationCommandsTables(engine);
  ASSERT_EQ(linked, (std::vector<std::string>{"1>2 a", "1>3 a", "4>5 a", "7>6 m"}));
  for (const char* answer : {"2", "1001"}) {
    SCOPED_TRACE(answer);
    EXPECT_EQ(c.Said([&] { c.Run({6, 7}, ID_CMD_RELATION_RUN); }),
              std::string("MessageBox []: VXR_MSG_RELATIONS_RERUN -> ") + answer + "\n");
    const std::vector<std::string> tables = RelationCommandsTables(engine);
    EXPECT_NE(std::find(tables.begin(), tables.end(), "7>6 m"), tables.end());
  }
  EXPECT_EQ(c.Manager().UndoQueueLength(), 0u) << "the detection runs as a local task";
}

TEST(FileWndRelationCommands, GoingToTheMasterWaitsForTheWindowsTimerThenFocusesIt) {
  if (!testsupport::InFreshProcess()) return;
  RelationCommands c;
  ASSERT_TRUE(c.ready);
  VXFileWnd& window = *c.window->window;
  c.Run({3}, ID_CMD_VERSION_GOTO_MASTER);
  EXPECT_EQ(window.GetFocusedFileId(), 3u) << "the command only arms the timer";
  plat::ui::WindowTimerStateForTesting timer;
  ASSERT_TRUE(plat::ui::WindowTimerForTesting(window.GetSafeHwnd(), VXFileWnd::kTimerGotoMaster, &timer));
  EXPECT_TRUE(testsupport::PumpUntil([&] { return window.GetFocusedFileId() == 1u; }));
  std::vector<UINT> selected;
  window.GetSelectedFileIds(selected, false);
  EXPECT_EQ(selected, (std::vector<UINT>{1}));
  EXPECT_FALSE(plat::ui::WindowTimerForTesting(window.GetSafeHwnd(), VXFileWnd::kTimerGotoMaster, &timer));
}

// Files 5, 6 and 7 taken 50 and 500 seconds apart: automatic stacking of
// the three by capture time within the span the dialog remembers (two
// minutes) stacks 5 and 6 only, collapsed; cancelled, nothing.
TEST(FileWndRelationCommands, AutomaticStackingStacksTheSelectionByTheRuleOfTheDialog) {
  if (!testsupport::InFreshProcess()) return;
  testsupport::ScopedEnv dialogs("ORVIDA_DIALOG_ANSWERS", "2,1");
  RelationCommands c;
  ASSERT_TRUE(c.ready);
  CRKEngine5& engine = c.Engine();
  constexpr UINT kCaptureTag = 5039;
  engine.Metabase().SetTagOidForTesting(static_cast<VXMetabase::ETagCacheID>(39), kCaptureTag);
  CString sql;
  sql.Format(u"INSERT INTO md_tag (oid) VALUES (%u)", kCaptureTag);
  ASSERT_EQ(engine.DB().Execute(sql), 0);
  const struct {
    UINT file;
    const char16_t* taken;
  } times[] = {{5, u"2024:05:01 10:00:00"}, {6, u"2024:05:01 10:00:50"}, {7, u"2024:05:01 10:09:10"}};
  for (const auto& t : times) {
    CRKSQLite::CStatement insert(&engine.DB());
    ASSERT_EQ(insert.Prepare(u"INSERT INTO md_tag_data (oid,tag_oid,tdata,rdata) VALUES (?1,?2,?3,?3)"), 0);
    insert.BindInt(1, static_cast<int>(t.file));
    insert.BindInt(2, static_cast<int>(kCaptureTag));
    insert.BindString(3, t.taken);
    ASSERT_EQ(insert.Execute(), 0);
  }
  // Rule 0 with the slider at 240 half seconds.
  VXSettingsStore::Instance()->SetInt32U(u"dialogs.stacking.autostack.lastsel", 0);
  VXSettingsStore::Instance()->SetInt32U(u"dialogs.stacking.autostack.edt", 240);
  const std::vector<std::string> start = RelationCommandsTables(engine);
  c.Run({5, 6, 7}, ID_CMD_STACK_AUTOSTACK);
  EXPECT_EQ(RelationCommandsTables(engine), start) << "cancelled";
  c.Run({5, 6, 7}, ID_CMD_STACK_AUTOSTACK);
  std::vector<std::string> stacked = start;
  stacked.push_back("5:c 5 6");
  std::sort(stacked.begin(), stacked.end());
  EXPECT_EQ(RelationCommandsTables(engine), stacked);
}

}  // namespace
