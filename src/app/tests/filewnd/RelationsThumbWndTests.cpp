// The relations strip in each mode, held by the real versions and stacks
// panes of a program with its main frame and task manager, over a
// catalogue of seven files (master 1 with the versions 2 and 3; 4 -> 5)
// and a stack of 3, 4, 5, 6 and 7 with 6 on top: the context menu of
// each mode (the stacks one offers find only on its top item and never the
// visual proxies; from the keyboard without a current item none opens);
// the hot keys each mode takes from its own menu; going to a member of a
// collapsed stack, which asks to expand it first; reject from the strip,
// read back and undone; and propagate from the strip through the real
// tool, which gives the version its master's keywords.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "dll/engine/tests/metabase/MetabaseTagTestSupport.h"
#include "dll/engine/tests/support/SetFileValuesTestSupport.h"
#include "dll/engine/tests/support/WriteBackTestSupport.h"
#include "engine/catalog/RKRelationManager.h"
#include "engine/core/RKEngine5.h"
#include "src/app/filewnd/RelationsThumbWnd.h"
#include "src/app/filewnd/ViewPaneFileWndContainerStacks.h"
#include "src/app/filewnd/ViewPaneFileWndContainerVersions.h"
#include "src/app/tasks/RKTaskManager.h"
#include "src/app/tests/CommandUpdateState.h"
#include "src/app/tests/events/AppEventsTestSupport.h"
#include "src/app/tests/tasks/MetabaseEditTestSupport.h"
#include "src/app/tests/tasks/TasksTestSupport.h"
#include "src/app/tests/tasks/VersionedCatalog.h"
#include "testsupport/FreshProcess.h"
#include "testsupport/OffscreenGui.h"
#include "testsupport/ResourceFiles.h"
#include "testsupport/ScopedEnv.h"
#include "testsupport/ToolOutput.h"
#include "ui/AfxRes.h"
#include "ui/PopupMenusTesting.h"
#include "win32/TextConv.h"

namespace {

using Strip = CRelationsThumbWnd;

// The strip's commands and menus, by resource id and number, and the hot
// key of three of them: set-top only in the stacks menu, propagate only in
// the versions menu, details in both.
const std::vector<std::pair<std::string, long long>>& StripTestIds() {
  static const std::vector<std::pair<std::string, long long>> ids = {
      {"ID_VERSION_GOTO", Strip::kCmdGoto},
      {"ID_CMD_VERSION_PROPAGATE", Strip::kCmdPropagate},
      {"ID_CMD_RATING_REJECT", Strip::kCmdReject},
      {"ID_CMD_VERSION_MAN_UNLINK", Strip::kCmdUnlink},
      {"ID_VERSION_PANEL_SHOWDETAILS", Strip::kCmdShowDetails},
      {"ID_VERSION_PANEL_SHOWVISUALPROXY", Strip::kCmdShowVisualProxy},
      {"ID_CMD_STACK_GOTO", Strip::kCmdStackGoto},
      {"ID_CMD_STACK_SETTOP", Strip::kCmdSetTop},
      {"ID_CMD_STACK_FIND", Strip::kCmdStackFind},
      {"ID_CMD_STACK_VIEWER", Strip::kCmdStackViewer},
      {"ID_CMD_STACK_UNSTACK", Strip::kCmdUnstack},
      {"ID_MENU_VERSION_PANEL_CONTEXT", Strip::kMenuVersions},
      {"ID_MENU_STACK_PANEL_CONTEXT", Strip::kMenuStacks},
  };
  return ids;
}

const std::map<std::string, std::string>& StripTestHotKeys() {
  static const std::map<std::string, std::string> keys = {
      {"ID_CMD_STACK_SETTOP", "F7"}, {"ID_VERSION_PANEL_SHOWDETAILS", "F8"}, {"ID_CMD_VERSION_PROPAGATE", "F9"}};
  return keys;
}

const std::vector<std::string> kStripVersionsMenu = {"ID_VERSION_GOTO",
                                                     "ID_CMD_VERSION_PROPAGATE",
                                                     "-",
                                                     "ID_CMD_RATING_REJECT",
                                                     "ID_CMD_VERSION_MAN_UNLINK",
                                                     "-",
                                                     "ID_VERSION_PANEL_SHOWDETAILS",
                                                     "ID_VERSION_PANEL_SHOWVISUALPROXY"};
const std::vector<std::string> kStripStacksMenu = {"ID_CMD_STACK_GOTO",
                                                   "ID_CMD_STACK_SETTOP",
                                                   "ID_CMD_STACK_FIND",
                                                   "ID_CMD_STACK_VIEWER",
                                                   "-",
                                                   "ID_CMD_RATING_REJECT",
                                                   "ID_CMD_STACK_UNSTACK",
                                                   "-",
                                                   "ID_VERSION_PANEL_SHOWDETAILS",
                                                   "ID_VERSION_PANEL_SHOWVISUALPROXY"};

std::string StripTestMenu(const std::string& id, const std::vector<std::string>& items) {
  std::string inner;
  for (const std::string& item : items) inner += item == "-" ? "<separator/>" : "<item>" + item + "</item>";
  return "<menu resid=\"" + id + "\"><name><n xml:lang=\"x-default\">" + id + "</n></name>" + inner + "</menu>";
}

// The ids, the commands (each its id as its text) and the two menus of the
// real resource file, into the program's file.
void StripTestResources(testsupport::ResourceFile& file) {
  std::string ids = file.Section("id_map");
  for (const auto& [id, number] : StripTestIds())
    ids += "<rid resid=\"" + id + "\">" + std::to_string(number) + "</rid>";
  file.Set("id_map", ids);
  std::string commands = file.Section("command_table") + "<command_group>";
  for (const auto& [id, number] : StripTestIds()) {
    if (id.rfind("ID_MENU_", 0) == 0) continue;
    const auto key = StripTestHotKeys().find(id);
    commands += "<cmd resid=\"" + id + "\"><c xml:lang=\"x-default\"" +
                (key == StripTestHotKeys().end() ? "" : " hotkey=\"" + key->second + "\"") + ">" + id + "</c></cmd>";
  }
  file.Set("command_table", commands + "</command_group>");
  file.Set("menu_table", file.Section("menu_table") +
                             StripTestMenu("ID_MENU_VERSION_PANEL_CONTEXT", kStripVersionsMenu) +
                             StripTestMenu("ID_MENU_STACK_PANEL_CONTEXT", kStripStacksMenu));
}

// The texts of a menu as it would have shown, a separator as "-".
std::vector<std::string> StripTestEntries(const std::vector<plat::ui::MenuEntryForTesting>& shown) {
  std::vector<std::string> texts;
  for (const auto& entry : shown) texts.push_back(entry.separator ? "-" : plat::ToUtf8(entry.text));
  return texts;
}

// The program with its frame and task manager, the catalogue with its
// versions, stack and rating tag, and both panes, each a window of its own
// holding its strip.
struct StripRig {
  StripRig()
      : program(versionedtest::kFiles, {}, {},
                mbedittest::Message("VXR_MSG_RELATIONS_STACK_GOTO_COLLAPSED", "Expand the stack?"),
                StripTestResources) {
    ready = program.ready && program.framed.program.App().StartTaskManagerForTesting() &&
            versionedtest::LinkVersionPairs(Engine(), {{1, 2}, {1, 3}, {4, 5}});
    if (!ready) return;
    versionedtest::SetPropagate(Engine(), false);
    const std::vector<sfvtest::TagSpec>& tags = sfvtest::Tags();
    sfvtest::PutTags(Engine(), {tags[sfvtest::kRating - 1]});
    CRKRelationManager& relations = Engine().RelationManager();
    ready =
        relations.StackStackFiles({3, 4, 5, 6, 7}, 6, &stack) && relations.StackExpand(stack, eRelationStack, false);
    ready = ready && Create(versions, 1) && Create(stacks, 2);
  }
  ~StripRig() {
    for (CWnd* pane : {static_cast<CWnd*>(&versions), static_cast<CWnd*>(&stacks)})
      if (pane->m_hWnd) pane->DestroyWindow();
  }
  static bool Create(CViewPaneFileWndContainerRelations& pane, int row) {
    return pane.CreateEx(0, nullptr, u"", WS_POPUP | WS_VISIBLE, CRect(0, 300 * row, 700, 300 * row + 240), nullptr,
                         0) &&
           pane.GetStrip()->GetSafeHwnd() != nullptr;
  }
  // The strip of the pane showing the files, the reference first; the
  // item's data read as a paint reads it.
  static Strip& Showing(Strip& strip, const std::vector<UINT>& ids) {
    strip.SetReferenceFile(ids.front());
    strip.SetItems(ids, false);
    for (const auto& item : strip.GetItems()) strip.FillItemInfo(*item);
    return strip;
  }
  Strip& VersionsStrip() { return Showing(*versions.GetStrip(), {1, 2, 3}); }
  Strip& StacksStrip() { return Showing(*stacks.GetStrip(), {6, 3, 4, 5, 7}); }
  CRKEngine5& Engine() { return *program.engine; }
  CRKTaskManager& Manager() { return *program.framed.program.App().GetTaskManager(); }
  bool Expanded() { return Engine().RelationManager().StackIsExpanded(stack, eRelationStack); }

  taskstest::Catalogued program;
  CViewPaneFileWndContainerVersions versions;
  CViewPaneFileWndContainerStacks stacks;
  UINT stack = 0;
  bool ready = false;
};

// The screen point at the centre of the item's cell.
CPoint StripTestScreenPoint(Strip& strip, int index) {
  CPoint at = strip.GetCellRect(*strip.GetItem(index)).CenterPoint();
  strip.ClientToScreen(&at);
  return at;
}

TEST(RelationsThumbWnd, EachModeShowsItsMenuAndTheStacksMenuOffersFindOnlyOnItsTop) {
  if (!testsupport::InFreshProcess()) return;
  StripRig rig;
  ASSERT_TRUE(rig.ready);
  std::vector<std::string> stacksOnLater = kStripStacksMenu;
  stacksOnLater.erase(stacksOnLater.begin() + 2);
  std::vector<std::string> stacksOnTop = kStripStacksMenu;
  stacksOnTop.pop_back();
  stacksOnLater.pop_back();
  const struct {
    const char* name;
    bool stacks;
    int index;                       // the item clicked; -1: the keyboard
    UINT current;                    // the strip's current file before (0: none)
    std::vector<std::string> shown;  // empty: no menu
    UINT currentAfter;
  } cases[] = {
      {"versions, a version", false, 1, 0, kStripVersionsMenu, 2},
      {"versions, the keyboard on the current master", false, -1, 1, kStripVersionsMenu, 1},
      {"versions, the keyboard without a current item", false, -1, 0, {}, 0},
      {"stacks, its top", true, 0, 0, stacksOnTop, 6},
      {"stacks, a later item", true, 1, 0, stacksOnLater, 3},
      {"stacks, the keyboard on a later current item", true, -1, 4, stacksOnLater, 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Strip& strip = c.stacks ? rig.StacksStrip() : rig.VersionsStrip();
    ASSERT_EQ(strip.GetCurrentKey(), 0u);
    if (c.current) strip.SelectKey(c.current, false, false);
    plat::ui::PopupMenuAnswerForTesting dismissed(0);
    strip.ShowContextMenu(&strip, c.index < 0 ? CPoint(-1, -1) : StripTestScreenPoint(strip, c.index));
    if (c.shown.empty()) {
      EXPECT_TRUE(dismissed.Shown().empty());
    } else {
      ASSERT_EQ(dismissed.Shown().size(), 1u);
      EXPECT_EQ(StripTestEntries(dismissed.Shown().front()), c.shown);
    }
    EXPECT_EQ(strip.GetCurrentKey(), c.currentAfter) << "a click makes its item current";
  }
  // A command chosen in the menu reaches the strip: details switch on.
  Strip& strip = rig.StacksStrip();
  const bool details = strip.GetProperties().Bool(VXThumbWnd::ePropSubclass2);
  plat::ui::PopupMenuAnswerForTesting chosen(Strip::kCmdShowDetails);
  strip.ShowContextMenu(&strip, StripTestScreenPoint(strip, 0));
  EXPECT_TRUE(
      testsupport::PumpUntil([&] { return strip.GetProperties().Bool(VXThumbWnd::ePropSubclass2) != details; }));
}

TEST(RelationsThumbWnd, EachModeTakesTheHotKeysOfItsOwnMenu) {
  if (!testsupport::InFreshProcess()) return;
  StripRig rig;
  ASSERT_TRUE(rig.ready);
  // It stands for the main window and notes the commands it gets.
  apptest::CommandRecorder main;
  ASSERT_TRUE(main.CreateEx(0, nullptr, u"main", WS_POPUP, CRect(0, 0, 10, 10), nullptr, 0));
  CWinApp* app = AfxGetApp();
  CWnd* frame = app->m_pMainWnd;
  app->m_pMainWnd = &main;
  const struct {
    const char* name;
    bool stacks;
    UINT key;
    UINT command;  // 0: the key is not the strip's
  } cases[] = {
      {"versions: propagate", false, VK_F9, Strip::kCmdPropagate},
      {"versions: details", false, VK_F8, Strip::kCmdShowDetails},
      {"versions: set-top is the stacks menu's", false, VK_F7, 0},
      {"stacks: set-top", true, VK_F7, Strip::kCmdSetTop},
      {"stacks: details", true, VK_F8, Strip::kCmdShowDetails},
      {"stacks: propagate is the versions menu's", true, VK_F9, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Strip& strip = c.stacks ? rig.StacksStrip() : rig.VersionsStrip();
    strip.SetFocus();
    ASSERT_EQ(::GetFocus(), strip.m_hWnd);
    main.commands.clear();
    MSG key{strip.m_hWnd, WM_KEYDOWN, c.key, 0, 0, {0, 0}};
    EXPECT_EQ(strip.PreTranslateMessage(&key) != FALSE, c.command != 0);
    EXPECT_EQ(main.commands, c.command ? std::vector<UINT>{c.command} : std::vector<UINT>{});
  }
  // Without the focus in the strip no key is its.
  Strip& strip = rig.StacksStrip();
  main.SetFocus();
  MSG key{strip.m_hWnd, WM_KEYDOWN, VK_F7, 0, 0, {0, 0}};
  EXPECT_FALSE(strip.PreTranslateMessage(&key));
  app->m_pMainWnd = frame;
  main.DestroyWindow();
}

TEST(RelationsThumbWnd, GoingToAMemberOfACollapsedStackAsksToExpandItAndRejectIsUndoable) {
  if (!testsupport::InFreshProcess()) return;
  // The two questions asked: no, then yes.
  testsupport::ScopedEnv boxes("ORVIDA_MESSAGEBOX_ANSWERS", "7,6");
  StripRig rig;
  ASSERT_TRUE(rig.ready);
  Strip& strip = rig.StacksStrip();
  const std::string asked = "MessageBox []: Expand the stack? -> ";
  const struct {
    const char* name;
    UINT file;
    std::string said;
    bool expanded;
  } steps[] = {
      {"the top is no member: nothing to ask", 6, "", false},
      {"a member, no", 4, asked + "7\n", false},
      {"a member, yes", 4, asked + "6\n", true},
      {"a member of the expanded stack", 5, "", true},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.name);
    strip.SelectKey(step.file, false, false);
    EXPECT_EQ(
        appevents::Said(rig.program.framed.folder, [&] { strip.SendMessage(WM_COMMAND, Strip::kCmdStackGoto, 0); }),
        step.said);
    EXPECT_EQ(rig.Expanded(), step.expanded);
  }

  // Reject on the current version of the versions strip, then undone.
  Strip& versions = rig.VersionsStrip();
  versions.SelectKey(3, false, false);
  const auto rating = [&](UINT file) {
    std::map<UINT, double> stored;
    EXPECT_TRUE(rig.Engine().Metabase().GetFileRatings({file}, stored));
    return stored.count(file) ? stored[file] : 0.0;
  };
  ASSERT_EQ(rig.Manager().UndoQueueLength(), 0u);
  versions.SendMessage(WM_COMMAND, Strip::kCmdReject, 0);
  EXPECT_EQ(rating(3), -1.0);
  EXPECT_EQ(rating(1), 0.0) << "the master keeps its rating";
  ASSERT_EQ(rig.Manager().UndoQueueLength(), 1u);
  rig.program.Frame().SendMessage(WM_COMMAND, ID_EDIT_UNDO, 0);
  EXPECT_EQ(rating(3), 0.0);
  EXPECT_EQ(rig.Manager().UndoQueueLength(), 0u);
}

// ---- propagation through the real tool

constexpr const char16_t* kStripTestRules =
    uR"(<propagation><rules>
  <ruleset key="XMP"><name lang="en">XMP</name><rule><command>-xmp:all</command></rule></ruleset>
</rules></propagation>)";

TEST(RelationsThumbWnd, PropagateGivesTheCurrentVersionItsMastersKeywordsAndNeverRunsOnTheMaster) {
  if (!testsupport::InFreshProcess()) return;
  wbtest::WriteBackDatabase db;
  db.Load({u"master.jpg", u"first.jpg", u"second.jpg"});
  ASSERT_TRUE(db.Store().LoadPropagation(metabasetest::XmlRoot(kStripTestRules)));
  testsupport::ToolOutput({"exiftool", "-q", "-overwrite_original", "-XMP-dc:Subject=Harbour", db.Posix(1)});
  db.Versions(0, {u"XMP"}, 1, {2, 3});
  appevents::Framed framed(taskstest::Strings(), taskstest::Messages(), StripTestResources);
  ASSERT_TRUE(framed.ready);
  framed.program.App().LendEngineForTesting(&db.Engine());
  ASSERT_TRUE(framed.program.App().StartTaskManagerForTesting());
  {
    CViewPaneFileWndContainerVersions pane;
    ASSERT_TRUE(pane.CreateEx(0, nullptr, u"", WS_POPUP | WS_VISIBLE, CRect(0, 0, 700, 240), nullptr, 0));
    Strip& strip = StripRig::Showing(*pane.GetStrip(), {1, 2, 3});
    const auto keywords = [&](UINT file) { return wbtest::WriteBackDatabase::Read(db.Posix(file), "XMP-dc:Subject"); };
    strip.SelectKey(1, false, false);
    strip.SendMessage(WM_COMMAND, Strip::kCmdPropagate, 0);
    EXPECT_EQ(keywords(2), "") << "the master is no version";
    strip.SelectKey(3, false, false);
    strip.SendMessage(WM_COMMAND, Strip::kCmdPropagate, 0);
    EXPECT_EQ(keywords(3), "Harbour");
    EXPECT_EQ(keywords(2), "") << "only the current version";
    pane.DestroyWindow();
  }
  framed.program.App().LendEngineForTesting(nullptr);
}

}  // namespace
