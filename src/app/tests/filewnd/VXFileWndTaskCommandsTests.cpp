// The file window's commands over the tasks of folders, custom orders,
// stacks and faces, its delete and find commands, and the grid header's
// column resize, each sent by its id (through the main frame when one is
// there) over a catalogue the test writes; the database afterwards as a
// table. The commands' texts: every command of the window has its caption
// and help text in the program's own resource file, in English and German,
// and its popups show them. The program's own context menu, clicked and
// typed into, and its digit keys rate and label the selected files and
// leave the selection as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "annotations/VXAnnoContainer.h"
#include "annotations/VXAnnoLayer.h"
#include "annotations/VXAnnoRegion.h"
#include "engine/catalog/RKFolder5.h"
#include "engine/catalog/RKRelationManager.h"
#include "engine/metabase/RKAnnoManager.h"
#include "resources/VXRMCommand.h"
#include "resources/VXRMHotKeyManager.h"
#include "src/app/application/OrvidaAppContext.h"
#include "src/app/feedback/RKInfoPopupManager.h"
#include "src/app/filewnd/VXFileWndCommandIds.h"
#include "src/app/filewnd/VXFileWndHeaderCtrl.h"
#include "src/app/filewnd/VXFileWndItem.h"
#include "src/app/filewnd/ViewPaneFileWndContainerHistory.h"
#include "src/app/settings/AppSettings.h"
#include "src/app/tasks/RKTaskManager.h"
#include "src/app/tasks/RKTasksAnnotations.h"
#include "src/app/tests/AppEngineTestSupport.h"
#include "src/app/tests/filewnd/FileWndCommandsTestSupport.h"
#include "src/app/tests/filewnd/FileWndRowsTestSupport.h"
#include "testsupport/FreshProcess.h"
#include "testsupport/OffscreenGui.h"
#include "testsupport/OwnProgram.h"
#include "testsupport/ScopedEnv.h"
#include "ui/HeaderCtrl.h"
#include "ui/PopupMenusTesting.h"
#include "ui/XTPToolBar.h"
#include "win32/Paths.h"

namespace {

using namespace fwcmd;

using filewndtest::TaskCommands;

// The id is passed as its own text, so a message box shows the id and the expected transcripts can
// name it without depending on any wording.
std::string TaskCommandsMessage(const char* id) { return mbedittest::Message(id, id); }

// Any result other than 10001 gives UINT(-1), which equals none of the file ids compared below, so
// an unreadable folder can't pass for one whose thumbnail is 2 or 5.
UINT TaskCommandsThumbnail(CRKEngine5& engine, UINT folder) {
  CRKFolder5 record;
  return engine.GetFolder(folder, &record) == 10001u ? record.Thumbnail() : UINT(-1);
}

TEST(FileWndTaskCommands, TheFocusedFileBecomesItsFoldersThumbnailUntilUndo) {
  if (!testsupport::InFreshProcess()) return;
  TaskCommands c;
  ASSERT_TRUE(c.ready);
  CRKEngine5& engine = c.Engine();
  const UINT folder = engine.GetFileFolder(5);
  ASSERT_NE(folder, 0u);
  // File 3 has to live in another folder. Only then can the check after the command show that the
  // folder of the unfocused file doesn't get 5 as well.
  ASSERT_NE(engine.GetFileFolder(3), folder) << "the selection's other file lives elsewhere";
  // A folder with files always has a thumbnail: its first file until one is chosen.
  CRKFolder5 record;
  ASSERT_EQ(engine.GetFolder(folder, &record), 10001u);
  // Thumbnail() gives a reference into the record, so nothing reaches the catalogue before
  // SetFolder. The 2 differs from the 5 that the command writes, which gives Undo a recognisable
  // value to bring back.
  record.Thumbnail() = 2;
  ASSERT_EQ(engine.SetFolder(&record, 0), 10001u);
  const UINT before = TaskCommandsThumbnail(engine, folder);
  ASSERT_EQ(before, 2u);
  // The focus decides, not the first selected file.
  c.window->window->SelectFileIds({3, 5}, 5);
  c.window->Send(ID_CMD_FOLDER_SETTHUMBNAIL);
  EXPECT_EQ(TaskCommandsThumbnail(engine, folder), 5u);
  EXPECT_NE(TaskCommandsThumbnail(engine, engine.GetFileFolder(3)), 5u);
  ASSERT_TRUE(c.Undo());
  EXPECT_EQ(TaskCommandsThumbnail(engine, folder), before);
}

// Returns {0} when no order can be read for the folder. No file has the id 0 here, so this can't
// be mistaken for a stored order, and it differs from an order that is stored but empty.
std::vector<UINT> TaskCommandsStoredOrder(CRKEngine5& engine, UINT folder) {
  std::vector<UINT> order;
  if (engine.GetSortArray(CRKEngine5::eBlobSortArray1, folder, order) != 10001u) return {0};
  return order;
}

TEST(FileWndTaskCommands, StoringTheShownOrderKeepsTheGroupOrMovesTheSelectionBehindItsFirst) {
  if (!testsupport::InFreshProcess()) return;
  TaskCommands c;
  ASSERT_TRUE(c.ready);
  CRKEngine5& engine = c.Engine();
  VXFileWnd& window = *c.window->window;
  ASSERT_EQ(TaskCommandsStoredOrder(engine, 1), (std::vector<UINT>{0})) << "no order is stored yet";
  struct Step {
    const char* name;
    std::vector<UINT> selected;  // the first is focused
    std::vector<UINT> stored;
  };
  // The steps build on each other. The second turns 1 2 3 4 5 6 7 into 1 2 5 6 3 4 7. The third
  // starts from that: of 3 and 7, 3 is shown first, so 7 moves up behind it and 4 ends last.
  // Changing or reordering a step changes what the later ones must expect.
  const Step steps[] = {
      {"one file: the group's shown order", {4}, {1, 2, 3, 4, 5, 6, 7}},
      // 2 is the first selected in display order: 5 and 6 follow it, nothing else moves.
      {"three files, the first in the stored order", {6, 2, 5}, {1, 2, 5, 6, 3, 4, 7}},
      {"two files again, behind the first", {7, 3}, {1, 2, 5, 6, 3, 7, 4}},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    window.ClearSelection();
    // The focus goes to 6 in the second step and to 7 in the third, yet the files gather behind 2
    // and 3. This shows that display order picks the anchor, not the focus.
    window.SelectFileIds(step.selected, step.selected.front());
    c.window->Send(ID_CMD_FILE_RESETCUSTOMSORT);
    EXPECT_EQ(TaskCommandsStoredOrder(engine, 1), step.stored);
    // The timer state is only needed as an output argument. What counts is that the window has its
    // reload timer pending after the command, which is how the new order gets shown.
    plat::ui::WindowTimerStateForTesting timer;
    EXPECT_TRUE(plat::ui::WindowTimerForTesting(window.GetSafeHwnd(), VXFileWnd::kTimerReload, &timer));
  }
  // A query result has no store: nothing changes.
  auto* group = new CRKFileGroup();
  group->SetFiles(std::vector<UINT>{3, 1}, 100.0);
  CRKCatFile5 one, three;
  engine.GetFile(1, &one);
  engine.GetFile(3, &three);
  // The query is given the number 1, the same as the folder whose order is read below, and shows 3
  // before 1. A command that went by the number and ignored the kind of view would overwrite that
  // folder's order.
  window.LoadForTesting(group, {three, one}, VXFileWnd::eKindQuery, 1, CBitVector());
  window.SelectFileIds({3}, 3);
  c.window->Send(ID_CMD_FILE_RESETCUSTOMSORT);
  EXPECT_EQ(TaskCommandsStoredOrder(engine, 1), (std::vector<UINT>{1, 2, 5, 6, 3, 7, 4}));
}

// The regular stacks as "top:state" (c collapsed, e expanded).
std::vector<std::string> TaskCommandsStacks(CRKEngine5& engine) {
  std::vector<std::string> rows;
  CRKSQLite::CStatement statement(&engine.DB());
  // Sorting by oid lists the stacks in the order they were made, not by their top file, so the
  // expected lists begin with 6. A statement that can't be prepared yields "?", which matches no
  // expectation.
  if (statement.Prepare(u"SELECT toid, state FROM rel_stack WHERE rtype = 30 ORDER BY oid") != 0) return {"?"};
  // 100 is SQLite's code for a row being available. Any other result, whether the end or an error,
  // leaves the loop with the rows read so far.
  for (int step = statement.Execute(); step == 100; step = statement.Step())
    rows.push_back(std::to_string(statement.GetInt(0)) + ":" + (statement.GetInt(1) == 1 ? "c" : "e"));
  return rows;
}

TEST(FileWndTaskCommands, StackExpandAndCollapseSetTheStateOfTheSelectedFilesStacksOnly) {
  if (!testsupport::InFreshProcess()) return;
  TaskCommands c;
  ASSERT_TRUE(c.ready);
  CRKEngine5& engine = c.Engine();
  // Makes two stacks of two files, with 6 and 2 on top. Both begin collapsed, so the first steps
  // below have something to expand, and the second stack shows whether a command reaches further
  // than the selection.
  c.window->Select({6, 7});
  c.window->Send(ID_CMD_STACK_STACK);
  c.window->Select({2, 3});
  c.window->Send(ID_CMD_STACK_STACK);
  ASSERT_EQ(TaskCommandsStacks(engine), (std::vector<std::string>{"6:c", "2:c"}));
  // Each step starts from the states the one before it left. After 7 has expanded its stack,
  // selecting 6 and 3 must leave 6 expanded and expand 2 too, so the command sets a state and
  // doesn't toggle it. The last step runs with one stack in each state, so a change to either
  // would show.
  const struct {
    std::vector<UINT> selected;
    UINT id;
    std::vector<std::string> stacks;
  } steps[] = {
      {{7}, ID_CMD_STACK_EXPAND, {"6:e", "2:c"}},      // an element reaches its stack
      {{6, 3}, ID_CMD_STACK_EXPAND, {"6:e", "2:e"}},   // both, one already expanded
      {{2}, ID_CMD_STACK_COLLAPSE, {"6:e", "2:c"}},    // the top reaches its own
      {{1}, ID_CMD_STACK_COLLAPSE, {"6:e", "2:c"}},    // a file in no stack changes nothing
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(::testing::PrintToString(step.selected));
    c.window->Select(step.selected);
    c.window->Send(step.id);
    EXPECT_EQ(TaskCommandsStacks(engine), step.stacks);
  }
  EXPECT_EQ(c.Manager().UndoQueueLength(), 0u) << "the stack states are not undone";
}

// "layer: tag tag" of the file's stored faces; "none" without a container.
std::vector<std::string> TaskCommandsFaces(CRKEngine5& engine, UINT file) {
  VXAnnoContainer container(nullptr);
  // A file without a container gives "none", while a container without layers would give an empty
  // list. The deletion test relies on this difference.
  if (!engine.AnnoManager().GetContainer(file, container, 0)) return {"none"};
  std::vector<std::string> out;
  // A layer gets its line even when it holds no objects, so an empty one reads as its name and a
  // colon, as in "Layer:". Each tag adds a space in front of itself, which gives "Persons: Anna".
  for (const VXAnnoLayer* layer : container.Layers()) {
    std::string line = plat::ToUtf8(std::u16string(layer->Name().GetString())) + ":";
    for (const VXAnnoObject* object : layer->Objects())
      line += " " + plat::ToUtf8(std::u16string(object->GetTag().GetString()));
    out.push_back(line);
  }
  return out;
}

// Stores a new container with one tagged face in a Persons layer. A failing ASSERT leaves only
// this helper and not the test that called it, so the caller has to look at HasFatalFailure
// afterwards.
void TaskCommandsAddFace(CRKEngine5& engine, UINT file, const char16_t* tag) {
  VXAnnoContainer container(nullptr);
  container.Properties().ImageSize = Gdiplus::SizeF(320, 240);
  VXAnnoLayer* persons = container.AddLayer(u"Persons", nullptr, false);
  auto* face = new VXAnnoRegion(persons);
  ASSERT_TRUE(face->CreateFace(CRKTaskAnnotations::kFaceShapeId, Gdiplus::RectF(0.4f, 0.4f, 0.1f, 0.1f)));
  face->SetTag(tag);
  persons->AddObject(face, nullptr, true);
  ASSERT_TRUE(engine.AnnoManager().SetContainer(file, container, CRKAnnoManager::eUpdateNone, 0, 0));
}

TEST(FileWndTaskCommands, FaceCommandsAskFirstAndDeleteOnlyTheSelectedFilesFaces) {
  if (!testsupport::InFreshProcess()) return;
  // No to the deletion, yes to it, then cancel the regions' import and both XMP steps.
  testsupport::ScopedEnv answers("ORVIDA_MESSAGEBOX_ANSWERS", "7,6,2,2,2");
  TaskCommands c(TaskCommandsMessage("VXR_MSG_FILEWND_FACE_DELETE") + TaskCommandsMessage("VXR_MSG_FILEWND_FACEIMPORT") +
                 TaskCommandsMessage("VXR_MSG_FILEWND_FACE_WRITE_XMP") +
                 TaskCommandsMessage("VXR_MSG_FILEWND_FACE_READ_XMP"));
  ASSERT_TRUE(c.ready);
  CRKEngine5& engine = c.Engine();
  engine.VXPGetProperty(CRKAnnoManager::eOptSyncKeywords)->SetBool(false);
  engine.VXPGetProperty(CRKAnnoManager::eOptWriteRegions)->SetBool(false);
  TaskCommandsAddFace(engine, 2, u"Anna");
  TaskCommandsAddFace(engine, 3, u"Ben");
  // Stops the test if either helper call above failed, since the checks below need both faces in
  // the catalogue.
  ASSERT_FALSE(::testing::Test::HasFatalFailure());
  // Every new container starts with an empty layer of its own.
  const std::vector<std::string> anna{"Persons: Anna", "Layer:"}, ben{"Persons: Ben", "Layer:"};
  ASSERT_EQ(TaskCommandsFaces(engine, 2), anna);
  c.window->Select({2});
  EXPECT_EQ(c.Said([&] { c.window->Send(ID_CMD_TOOL_FACE_DELETE); }),
            "MessageBox []: VXR_MSG_FILEWND_FACE_DELETE -> 7\n");
  EXPECT_EQ(TaskCommandsFaces(engine, 2), anna) << "no keeps the faces";
  // This press takes the second answer, 6 for yes. The whole container goes with the faces, so the
  // file reads "none" and not as a container whose Persons layer is empty.
  c.window->Send(ID_CMD_TOOL_FACE_DELETE);
  EXPECT_EQ(TaskCommandsFaces(engine, 2), (std::vector<std::string>{"none"}));
  EXPECT_EQ(TaskCommandsFaces(engine, 3), ben) << "a file not selected keeps its faces";
  // Nothing for Undo: an entry would fail there and empty the undo stack.
  EXPECT_EQ(c.Manager().UndoQueueLength(), 0u);
  c.window->Select({3});
  // The three commands use up the remaining three answers in the order they are sent, so the
  // transcript also fixes which prompt belongs to which command.
  EXPECT_EQ(c.Said([&] {
    c.window->Send(ID_CMD_TOOL_IMPORT_REGIONS);
    c.window->Send(ID_CMD_TOOL_FACE_WRITE_XMP);
    c.window->Send(ID_CMD_TOOL_FACE_READ_XMP);
  }),
            "MessageBox []: VXR_MSG_FILEWND_FACEIMPORT -> 2\n"
            "MessageBox []: VXR_MSG_FILEWND_FACE_WRITE_XMP -> 2\n"
            "MessageBox []: VXR_MSG_FILEWND_FACE_READ_XMP -> 2\n");
  EXPECT_EQ(TaskCommandsFaces(engine, 3), ben) << "a cancelled prompt changes nothing";
  // The detection asks its options in its dialog (VXFileWndToolCommandsTests.cpp).
  EXPECT_TRUE(c.window->Enabled(ID_CMD_TOOL_FACE_DETECT));
}

// The file's version links to its masters as "master m" (by hand) or "master a".
std::vector<std::string> TaskCommandsMasters(CRKEngine5& engine, UINT file) {
  std::vector<SRelationLink> links;
  // A failed query gives "?", while an empty list means that the file has no master. The unlink
  // test needs the two kept apart, because it expects an empty list after removing all links.
  if (!engine.RelationManager().GetLinkMasters(file, links, 0, eRelationVersion)) return {"?"};
  std::vector<std::string> out;
  for (const SRelationLink& link : links) out.push_back(std::to_string(link.Oid) + (link.Manual ? " m" : " a"));
  // Sorting makes the comparison independent of the order in which the relation manager returns
  // the links.
  std::sort(out.begin(), out.end());
  return out;
}

// Goes through what the command does by the number of masters selected along with the focused
// version: none asks whether to remove all links, one removes the link to that master, and two
// only bring up a message.
TEST(FileWndTaskCommands, UnlinkRemovesTheManualLinksToTheOneMasterOrEveryOneAfterAsking) {
  if (!testsupport::InFreshProcess()) return;
  // The answers are the Win32 button ids OK, No and Yes, used in that order by the second, third
  // and fourth steps. The first and last steps show no box and so take no answer. A new step that
  // asks something needs its answer inserted at the matching place.
  testsupport::ScopedEnv answers("ORVIDA_MESSAGEBOX_ANSWERS", "1,7,6");
  TaskCommands c(TaskCommandsMessage("VXR_MSG_RELATIONS_UNLINK_MULTIMASTER") +
                 TaskCommandsMessage("VXR_MSG_RELATIONS_UNLINK_MULTIMASTER_REMOVEALL"));
  ASSERT_TRUE(c.ready);
  CRKEngine5& engine = c.Engine();
  CRKRelationManager& relations = engine.RelationManager();
  std::vector<SRelationLink> automatic;
  ASSERT_TRUE(relations.GetLinkMasters(5, automatic, 0, eRelationVersion));
  ASSERT_EQ(automatic.size(), 1u);
  // A manual relation needs a definition to belong to, so the test borrows the one under which 5
  // was detected as a version of 4.
  const UINT def = automatic.front().Def;
  // 7 is a version of 6 and of 1 by hand; 5 of 4 as detected.
  const auto link = [&] {
    ASSERT_TRUE(relations.CreateManualRelation(6, 7, def));
    ASSERT_TRUE(relations.CreateManualRelation(1, 7, def));
  };
  link();
  ASSERT_EQ(TaskCommandsMasters(engine, 7), (std::vector<std::string>{"1 m", "6 m"}));
  const std::vector<std::string> both{"1 m", "6 m"};
  const struct {
    const char* name;
    std::vector<UINT> selected;  // the first is focused
    const char* said;
    std::vector<std::string> sevensMasters;
  } steps[] = {
      {"a detected link stays", {5}, "", both},
      {"two selected masters: the user is told", {7, 1, 6}, "VXR_MSG_RELATIONS_UNLINK_MULTIMASTER -> 1", both},
      {"no master selected: no to removing all", {7}, "VXR_MSG_RELATIONS_UNLINK_MULTIMASTER_REMOVEALL -> 7", both},
      {"no master selected: yes to removing all", {7}, "VXR_MSG_RELATIONS_UNLINK_MULTIMASTER_REMOVEALL -> 6", {}},
      {"the one selected master", {7, 6}, "", {"1 m"}},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.name);
    // Only the step answered with yes leaves 7 without masters. Both links are then made again, so
    // the last step starts from 1 and 6 and, with 6 selected, must end with only "1 m".
    if (TaskCommandsMasters(engine, 7).empty()) link();
    c.window->Select(step.selected);
    // The focused item exists only once Select has run, and its state must be set before the
    // enabled check below, so this line has to stay between the two.
    c.window->window->GetFocusedItem()->m_nRelationState = VXFileWndItem::eRelVersion;
    ASSERT_TRUE(c.window->Enabled(ID_CMD_VERSION_MAN_UNLINK));
    const std::string said = c.Said([&] { c.window->Send(ID_CMD_VERSION_MAN_UNLINK); });
    EXPECT_EQ(said, *step.said ? std::string("MessageBox []: ") + step.said + "\n" : std::string());
    EXPECT_EQ(TaskCommandsMasters(engine, 7), step.sevensMasters);
    // 5 is checked in every step, so removing all links of 7 must not reach the detected link of
    // another file either.
    EXPECT_EQ(TaskCommandsMasters(engine, 5), (std::vector<std::string>{"4 a"}));
  }
}

// Gives the ratings in the order of the ids passed in. A file without a stored rating reads -9,
// since 0 and -1 are both values that the reject command really stores.
std::vector<double> TaskCommandsRatings(CRKEngine5& engine, const std::vector<UINT>& ids) {
  std::map<UINT, double> stored;
  EXPECT_TRUE(engine.Metabase().GetFileRatings(ids, stored));
  std::vector<double> ratings;
  for (UINT id : ids) ratings.push_back(stored.count(id) ? stored[id] : -9);
  return ratings;
}

TEST(FileWndTaskCommands, WithTheRejectsSettingDeleteNotesUntilSwitchedOffAndRejects) {
  if (!testsupport::InFreshProcess()) return;
  // Only the first Delete may show a box, so a single answer is expected to be used. The second
  // press is checked to say nothing at all.
  testsupport::ScopedEnv answers("ORVIDA_MESSAGEBOX_ANSWERS", "1,1,1");
  TaskCommands c(TaskCommandsMessage("VXR_MSG_FILEWND_FILEDEL_PROMPT_REJECT"));
  ASSERT_TRUE(c.ready);
  CRKEngine5& engine = c.Engine();
  versionedtest::SetPropagate(engine, false);
  COrvidaApp& app = c.db.program.framed.program.App();
  app.GetAppSettings()->VXPGetProperty(CAppSettings::ePrefRejectsUseDel)->SetBool(true);
  // The files are offline, yet the command is enabled: it only rejects.
  c.window->Select({6, 7});
  ASSERT_TRUE(c.window->Enabled(ID_CMD_FILE_DELETE));
  EXPECT_EQ(c.Said([&] { c.window->Send(ID_CMD_FILE_DELETE); }),
            "MessageBox []: VXR_MSG_FILEWND_FILEDEL_PROMPT_REJECT -> 1\n");
  EXPECT_EQ(TaskCommandsRatings(engine, {5, 6, 7}), (std::vector<double>{-9, -1, -1}));
  // The command must only have marked the files, so every file of the catalogue, selected or not,
  // still has to be there.
  for (UINT id : versionedtest::kAll) EXPECT_TRUE(engine.FileExists(id)) << id;
  // Switched off, the note stays away; a second press takes the reject back.
  c.db.program.Frame().DisableInfoPopup(u"filewnd.rejectprompt");
  EXPECT_EQ(c.Said([&] { c.window->Send(ID_CMD_FILE_DELETE); }), "");
  // Taking the reject back stores a 0 and doesn't remove the rating: 6 and 7 go from -1 to 0,
  // while 5, which wasn't selected, still reads -9.
  EXPECT_EQ(TaskCommandsRatings(engine, {5, 6, 7}), (std::vector<double>{-9, 0, 0}));
  // Undo takes back the second press alone, so both files are rejected again and don't return to
  // having no rating.
  ASSERT_TRUE(c.Undo());
  EXPECT_EQ(TaskCommandsRatings(engine, {5, 6, 7}), (std::vector<double>{-9, -1, -1}));
}

TEST(FileWndTaskCommands, DeletingAFileThatHidesACollapsedStackAsksFirstAndCancelKeepsIt) {
  if (!testsupport::InFreshProcess()) return;
  // The 2 cancels the question about the collapsed stack. The two 7s answer no to whatever the
  // file task may ask about file 3.
  testsupport::ScopedEnv answers("ORVIDA_MESSAGEBOX_ANSWERS", "2,7,7");
  constexpr UINT kFiles = 3;
  mbedittest::Program program(kFiles, TaskCommandsMessage("VXR_MSG_RELATIONS_DELETE_COLLAPSED_MASTER"));
  ASSERT_TRUE(program.ready);
  COrvidaApp& app = program.framed.program.App();
  // This test sets up its own program instead of using TaskCommands, so it has to start the task
  // manager itself before a delete can be handed to a task.
  ASSERT_TRUE(app.StartTaskManagerForTesting());
  CRKEngine5& engine = program.Engine();
  // The Delete key deletes (the rejects' setting is on by default).
  app.GetAppSettings()->VXPGetProperty(CAppSettings::ePrefRejectsUseDel)->SetBool(false);
  // File 1 becomes the top of a stack that holds 2, and the next call collapses it, so 1 now hides
  // 2. Both happen before the window is made, so the window is set up over a catalogue that
  // already has the collapsed stack.
  ASSERT_TRUE(engine.RelationManager().StackStackFiles({1, 2}, 1, nullptr));
  ASSERT_TRUE(engine.RelationManager().StackExpand(std::vector<UINT>{1}, eRelationStack, false));
  filewndtest::CommandsWindow w(engine, kFiles);
  ASSERT_TRUE(w.ready);
  w.Select({1});
  ASSERT_TRUE(w.Enabled(ID_CMD_FILE_DELETE));
  const std::string said = appevents::Said(program.framed.folder, [&] { w.Send(ID_CMD_FILE_DELETE); });
  EXPECT_EQ(said, "MessageBox []: VXR_MSG_RELATIONS_DELETE_COLLAPSED_MASTER -> 2\n");
  EXPECT_TRUE(engine.FileExists(1));
  // The catalogue entry and the file on disk are checked separately, because a cancelled delete
  // must leave both.
  EXPECT_TRUE(std::filesystem::exists(program.db.Posix(1)));
  // A file that hides nothing goes to the file task without that question.
  w.Select({3});
  const std::string asked = appevents::Said(program.framed.folder, [&] { w.Send(ID_CMD_FILE_DELETE); });
  // Only the absence of this one question is checked. The file task may ask something of its own,
  // which this test doesn't pin down.
  EXPECT_EQ(asked.find("VXR_MSG_RELATIONS_DELETE_COLLAPSED_MASTER"), std::string::npos) << asked;
  EXPECT_TRUE(engine.FileExists(1));
}

TEST(FileWndTaskCommands, FindSetsTheFindBarsContextAndShowsItsInfoPopup) {
  if (!testsupport::InFreshProcess()) return;
  TaskCommands c;
  ASSERT_TRUE(c.ready);
  CRKInfoPopupManager* popups = c.db.program.Frame().GetInfoPopupManager();
  ASSERT_NE(popups, nullptr);
  // The popup must not count as shown before the command runs, or the next check would prove
  // nothing.
  ASSERT_FALSE(popups->WasShown(u"VXR_INFOPOPUP_FILEWND_FIND"));
  c.window->Send(ID_CMD_FILE_FIND);
  EXPECT_TRUE(popups->WasShown(u"VXR_INFOPOPUP_FILEWND_FIND"));
  EXPECT_EQ(c.db.program.framed.program.App().AppContext().GetContext(), VXFileWnd::kContextFindBar);
  // Switched off, it stays away.
  popups->ForgetShown();
  popups->EnablePopup(u"VXR_INFOPOPUP_FILEWND_FIND", false);
  // The record of shown popups was cleared above. Without that, WasShown would still report the
  // first showing, and the test couldn't tell that the switch kept the popup away this time.
  c.window->Send(ID_CMD_FILE_FIND);
  EXPECT_FALSE(popups->WasShown(u"VXR_INFOPOPUP_FILEWND_FIND"));
}

}  // namespace

// ---- the grid header, without a catalogue

namespace {

// Adds nothing to the shared fixture except a suite name of its own for the header tests.
class FileWndHeaderTest : public filewndtest::FileWndTest {};

TEST_F(FileWndHeaderTest, AResizedColumnKeepsItsWidthInTheStoredLayout) {
  std::unique_ptr<VXFileWnd> window = MakeWindow();
  Fill(*window, 20);
  VXFileWndLayout grid;
  // Finds a stored layout that is a grid and copies it. The index is where it stands among the
  // stored layouts and is used again below to tell the resized layout from the others.
  const int index = filewndtest::StoredLayoutOf(true, &grid);
  ASSERT_GE(index, 0);
  ASSERT_FALSE(grid.cells.empty());
  const VXFileWndCell column = grid.cells.back();
  // Taken before the resize, so that the end of the test can compare all the other layouts with
  // what was stored at first.
  std::vector<VXFileWndLayout> before;
  VXFileWnd::LoadLayouts(before);
  window->SelectLayout(0);
  window->SelectLayout(index);
  ASSERT_TRUE(window->GetLayout().IsGrid());
  VXFileWndHeaderCtrl* header = window->GetHeader();
  ASSERT_TRUE(header && header->GetSafeHwnd());
  // The header's item for the column, as the grid's header shows it.
  HDITEMW item{};
  item.mask = HDI_WIDTH | HDI_LPARAM;
  item.cxy = 80;
  // The item's data is the column's slot plus one, so slot 0 travels as 1. That leaves 0 free to
  // mean no column, which is what the bare item at the end of the test carries.
  item.lParam = column.nSlot + 1;
  const int at = header->InsertItem(header->GetItemCount(), &item);
  ASSERT_GE(at, 0);
  // Builds by hand the notification a header control sends when the user lets go of a column's
  // divider. The new width of 137 differs from the 80 the item was inserted with, and iItem says
  // which item was dragged.
  HDITEMW width{};
  width.mask = HDI_WIDTH;
  width.cxy = 137;
  NMHEADERW notify{};
  notify.hdr.hwndFrom = header->GetSafeHwnd();
  notify.hdr.idFrom = VXFileWndHeaderCtrl::kControlId;
  notify.hdr.code = HDN_ENDTRACKW;
  notify.iItem = at;
  notify.pitem = &width;
  // A header reports to its parent through WM_NOTIFY, with its control id in wParam and the
  // structure's address in lParam. SendMessage returns only after the window has handled it, so
  // the structures may live on the stack.
  window->SendMessage(WM_NOTIFY, VXFileWndHeaderCtrl::kControlId, reinterpret_cast<LPARAM>(&notify));
  // FindCell isn't const, hence the cast. The cell is only read here.
  const VXFileWndCell* shown = const_cast<VXFileWndLayout&>(window->GetLayout()).FindCell(column.nSlot);
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(shown->nWidth, 137);
  EXPECT_EQ(window->GetLayoutIndex(), index);
  // The layouts are loaded again into a new list, so this checks what was stored and not the copy
  // the window works with.
  std::vector<VXFileWndLayout> stored;
  VXFileWnd::LoadLayouts(stored);
  ASSERT_GT(stored.size(), static_cast<size_t>(index));
  VXFileWndCell* kept = stored[static_cast<size_t>(index)].FindCell(column.nSlot);
  ASSERT_NE(kept, nullptr);
  EXPECT_EQ(kept->nWidth, 137);
  // The other layouts stay as they were.
  ASSERT_EQ(stored.size(), before.size());
  for (size_t i = 0; i < stored.size(); ++i) EXPECT_TRUE(static_cast<int>(i) == index || stored[i] == before[i]) << i;
  // A header item without a column's data changes nothing.
  HDITEMW bare{};
  bare.mask = HDI_WIDTH;
  bare.cxy = 50;
  notify.iItem = header->InsertItem(header->GetItemCount(), &bare);
  // The notification still points to the same width structure, so the window is told 11 for the
  // bare item. The grid's column has to keep its 137.
  width.cxy = 11;
  window->SendMessage(WM_NOTIFY, VXFileWndHeaderCtrl::kControlId, reinterpret_cast<LPARAM>(&notify));
  EXPECT_EQ(const_cast<VXFileWndLayout&>(window->GetLayout()).FindCell(column.nSlot)->nWidth, 137);
}

}  // namespace

// ---- the program's own texts

namespace {

// The path starts from the folder of the running program, so the result doesn't depend on the
// working directory. It may come back empty, so both users check it before loading.
std::optional<std::u16string> TaskCommandsProgramResources() {
  return plat::ToWindowsPath(testsupport::OwnProgramFolder() + "/../share/Quelltar/Orvida5/resources/orvida5res.xml");
}

// The program's own resources leave their help texts in the resource
// manager for the rest of the process (the first text of a number stays
// across loads), so each test runs in a child process.
class FileWndCommandTextsTest : public filewndtest::FileWndTest {
 public:
  // The language is noted before the base fixture sets anything up and put back after it has torn
  // everything down, so whatever a test loads in between can't carry its language over.
  void SetUp() override {
    language_ = CRKResManager::Instance()->GetLanguage();
    FileWndTest::SetUp();
  }
  void TearDown() override {
    FileWndTest::TearDown();
    CRKResManager::Instance()->SetLanguage(language_);
  }
  // The language is set before the file is loaded, as ProgramMenus does too. A test calls this
  // once per language, and the texts it reads afterwards are those of the last call.
  void LoadProgramResources(const char16_t* language) {
    const std::optional<std::u16string> file = TaskCommandsProgramResources();
    ASSERT_TRUE(file);
    CRKResManager::Instance()->SetLanguage(language);
    CString error;
    ASSERT_TRUE(CRKResManager::Instance()->Load(file->c_str(), error, false)) << plat::ToUtf8(error.GetString());
  }

 private:
  CString language_;
};

TEST_F(FileWndCommandTextsTest, EveryCommandOfTheWindowHasItsCaptionAndHelpInEnglishAndGerman) {
  if (!testsupport::InFreshProcess()) return;
  std::vector<UINT> ids;
  int rule = 0;
  DWORD mask = 0;
  // Collects the ids in this range for which the window has a command rule, so a newly added
  // command is checked without being listed here. The rule and mask are needed only as output
  // arguments.
  for (UINT id = 45000; id < 46200; ++id)
    if (VXFileWnd::GetCommandRule(id, rule, mask)) ids.push_back(id);
  // These four are added to whatever the scan finds. An id that turned up twice would just be
  // checked twice.
  for (UINT id : {ID_FILEWND_SORT_ORDER_DESC, ID_FILEWND_SHOWGROUPS_FLATTEN_FOLDER,
                  ID_FILEWND_SHOWGROUPS_FLATTEN_RESULT_VERSION, ID_FILEWND_SHOWGROUPS_FLATTEN_RESULT_ORIGINAL})
    ids.push_back(id);
  // Guards against a scan that finds too little, since the loops below would pass without checking
  // anything if the list were empty.
  ASSERT_GT(ids.size(), 190u);
  for (const char16_t* language : {u"en", u"de"}) {
    SCOPED_TRACE(plat::ToUtf8(language));
    LoadProgramResources(language);
    for (UINT id : ids) {
      VXRMCommand command;
      ASSERT_TRUE(CRKResManager::Instance()->GetCommand(static_cast<LONG>(id), command)) << id;
      EXPECT_FALSE(command.Text().IsEmpty()) << id;
      EXPECT_FALSE(command.HelpText().IsEmpty()) << id;
    }
  }
  // German was loaded last, so the caption is the German one. The ids of the ratings follow each
  // other, so the first plus 2 is the command for three stars.
  VXRMCommand rating;
  ASSERT_TRUE(CRKResManager::Instance()->GetCommand(static_cast<LONG>(ID_CMD_RATING_1 + 2), rating));
  EXPECT_EQ(plat::ToUtf8(rating.DisplayText(false).GetString()), "&3 Sterne (3)");
}

// The history pane's menu, behind its caption button, offers its commands
// with their texts in both languages, and the pane's keys are read from it.
TEST_F(FileWndCommandTextsTest, TheHistoryPanesMenuOffersItsCommandsAndKeys) {
  if (!testsupport::InFreshProcess()) return;
  using History = CViewPaneFileWndContainerHistory;
  const std::vector<UINT> commands = {History::eCmdEdit,  History::eCmdAdd,   History::eCmdDelete, ID_EDIT_COPY,
                                      History::eCmdPurge, History::eCmdConfigure};
  for (const char16_t* language : {u"en", u"de"}) {
    SCOPED_TRACE(plat::ToUtf8(language));
    LoadProgramResources(language);
    CMenu menu;
    ASSERT_TRUE(menu.CreatePopupMenu());
    ASSERT_TRUE(CRKResManager::Instance()->GetMenu(History::kContextMenuID, menu));
    // A separator has the id 0 and is left out. The rest is compared as a list, so the menu must
    // hold exactly these commands in this order.
    std::vector<UINT> offered;
    for (UINT i = 0; i < menu.GetMenuItemCount(); ++i)
      if (const UINT id = menu.GetMenuItemID(static_cast<int>(i)); id != 0) offered.push_back(id);
    EXPECT_EQ(offered, commands);
    for (UINT id : commands) {
      VXRMCommand command;
      ASSERT_TRUE(CRKResManager::Instance()->GetCommand(static_cast<LONG>(id), command)) << id;
      EXPECT_FALSE(command.Text().IsEmpty()) << id;
      EXPECT_FALSE(command.HelpText().IsEmpty()) << id;
    }
  }
  VXRMHotKeyManager keys(CRKResManager::Instance());
  ASSERT_TRUE(keys.LoadAccelFromMenu(History::kContextMenuID, false));
  // The pane is only asked which of its caption buttons opens a menu, for which it needs no
  // window. The maximize button serves as the counterexample.
  History pane;
  EXPECT_TRUE(pane.HasContextMenu(CRKPanelCaptionButtons::kButtonContextMenu));
  EXPECT_FALSE(pane.HasContextMenu(CRKPanelCaptionButtons::kButtonMaximize));
}

TEST_F(FileWndCommandTextsTest, ThePopupsShowTheCommandsCaptionsAndTips) {
  if (!testsupport::InFreshProcess()) return;
  LoadProgramResources(u"en");
  std::unique_ptr<VXFileWnd> window = MakeWindow();
  // The captions and tips of the popup of the control after the window filled it.
  const auto open = [&](UINT id) {
    // The window can tell which popup to fill only by the control's id, so the id is set before
    // the message is sent. The message is handled at once, and the captions are copied out because
    // the control and its bar are gone when the lambda returns.
    std::unique_ptr<CXTPControlPopup> control(CXTPControlPopup::CreateControlPopup(xtpControlSplitButtonPopup));
    control->SetID(static_cast<int>(id));
    CXTPPopupBar* bar = control->GetCommandBar();
    window->SendMessage(XTPWM_INITCOMMANDSPOPUP, reinterpret_cast<WPARAM>(bar), 0);
    std::vector<std::string> entries;
    for (int i = 0; i < bar->GetControls()->GetCount(); ++i) {
      CXTPControl* entry = bar->GetControls()->GetAt(i);
      EXPECT_FALSE(entry->GetTooltip().IsEmpty()) << entry->GetID();
      entries.push_back(plat::ToUtf8(entry->GetCaption().GetString()));
    }
    return entries;
  };
  EXPECT_EQ(open(ID_FILEWND_PAUSE), (std::vector<std::string>{"&Never Pause", "From &1000 Files", "From &2000 Files",
                                                              "From &5000 Files", "From 1&0000 Files"}));
  auto* group = new CRKFileGroup();
  group->SetFiles(std::vector<UINT>{1, 2}, 100.0);
  // What the next popup offers depends on the kind of view loaded. The folder gets the group
  // levels and the sub-folders, while the query loaded after it gets only the versions entry.
  window->LoadForTesting(group, {CRKCatFile5(1, u"a.jpg", 7), CRKCatFile5(2, u"b.jpg", 7)}, VXFileWnd::eKindFolder,
                         7, CBitVector());
  EXPECT_EQ(open(ID_FILEWND_SHOWGROUPS), (std::vector<std::string>{"Show &Groups", "&All Levels", "&One Level",
                                                                   "&Two Levels", "Include &Sub-folders"}));
  group = new CRKFileGroup();
  group->SetFiles(std::vector<UINT>{1}, 100.0);
  window->LoadForTesting(group, {CRKCatFile5(1, u"a.jpg", 7)}, VXFileWnd::eKindQuery, 300, CBitVector());
  EXPECT_EQ(open(ID_FILEWND_SHOWGROUPS), (std::vector<std::string>{"Show &Versions Only"}));
  const std::vector<std::string> layouts = open(ID_FILEWND_LAYOUT_SELECT);
  // The number of entries in front depends on the stored layouts, so only the last two are
  // compared. The size has to be checked first, because end() - 2 needs two elements.
  ASSERT_GE(layouts.size(), 2u);
  EXPECT_EQ(std::vector<std::string>(layouts.end() - 2, layouts.end()),
            (std::vector<std::string>{"&Remember Layout", "&Edit Layouts..."}));
}

}  // namespace

// ---- the program's own context menu and keys on the selection

namespace {

constexpr int kProgramMenusKeyDown = 0x01000015, kProgramMenusKeyReturn = 0x01000004;  // the toolkit's key values

// The catalogue in a window made once the program's own resources are
// loaded, so that its context menu and its keys are the program's.
struct ProgramMenus {
  // The conditions are tested from left to right, and the first that fails skips the rest and
  // leaves window empty. Tests must therefore check ready before they use anything else here.
  ProgramMenus() {
    const std::optional<std::u16string> file = TaskCommandsProgramResources();
    CString error;
    CRKResManager::Instance()->SetLanguage(u"en");
    ready = db.ready && file && CRKResManager::Instance()->Load(file->c_str(), error, false) &&
            db.program.framed.program.App().StartTaskManagerForTesting();
    if (!ready) return;
    window = std::make_unique<filewndtest::CommandsWindow>(db.Engine(), versionedtest::kFiles);
    ready = window->ready;
    window->frame = &db.program.Frame();
    window->frame->SetActiveViewForTesting(window->window.get());
    // The digit keys are meant for the window that has the focus, which the test checks again
    // before it presses them.
    window->window->SetFocus();
  }
  // The middle of the file's cell, in the window's client coordinates.
  CPoint Cell(UINT file) const {
    // The file must be among the window's items, because only a match fills the rectangle.
    CRect cell;
    for (const VXFileWndItem* item : window->window->GetItems())
      if (item->m_nFileID == file) EXPECT_TRUE(window->window->GetCellClientRect(*item, cell)) << file;
    return cell.CenterPoint();
  }
  // The right button pressed and let go on the file's cell; its menu runs
  // until the queued clicks or keys end it.
  void RightClick(UINT file) {
    // The menu runs inside the handling of the button's release, so the second SendMessage returns
    // only once the menu has closed. Clicks or keys for it must be queued before this is called.
    const CPoint at = Cell(file);
    window->window->SendMessage(WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(at.x, at.y));
    window->window->SendMessage(WM_RBUTTONUP, 0, MAKELPARAM(at.x, at.y));
  }
  // A key as the program's loop takes it: pre-translated first, where the
  // window's keys turn it into a command.
  void Key(UINT key) {
    window->window->PostMessage(WM_KEYDOWN, key, 0);
    MSG msg{};
    // The peek leaves the key in the queue and only tells whether one is still waiting.
    // PumpMessage then takes whatever comes next, so other messages may be handled before the key,
    // and the loop goes on until no key is left.
    while (::PeekMessageW(&msg, window->window->GetSafeHwnd(), WM_KEYDOWN, WM_KEYDOWN, PM_NOREMOVE))
      AfxGetApp()->PumpMessage();
  }
  std::vector<UINT> Selected() const {
    std::vector<UINT> ids;
    window->window->GetSelectedFileIds(ids);
    // Sorted, so that the tests can compare the selection without regard to the order in which the
    // files were picked.
    std::sort(ids.begin(), ids.end());
    return ids;
  }
  // Each file's rating in the catalogue; -9 for none.
  std::vector<double> Ratings() {
    std::map<UINT, double> stored;
    EXPECT_TRUE(db.Engine().Metabase().GetFileRatings(versionedtest::kAll, stored));
    std::vector<double> ratings;
    for (UINT id : versionedtest::kAll) ratings.push_back(stored.count(id) ? stored[id] : -9);
    return ratings;
  }
  // Works like Ratings, one entry per file in the order of kAll, with an empty string for a file
  // without a label.
  std::vector<std::u16string> Labels() {
    std::map<UINT, CString> stored;
    EXPECT_TRUE(db.Engine().Metabase().GetFileLabels(versionedtest::kAll, stored));
    std::vector<std::u16string> labels;
    for (UINT id : versionedtest::kAll) labels.emplace_back(stored.count(id) ? stored[id].GetString() : u"");
    return labels;
  }

  // Declared before the window so that it is built first and destroyed last, since the window
  // works on this catalogue's engine.
  filewndtest::CommandsCatalogue db;
  std::unique_ptr<filewndtest::CommandsWindow> window;
  bool ready = false;
};

TEST(FileWndProgramMenus, TheContextMenuAndTheDigitKeysRateAndLabelTheSelectionAndKeepIt) {
  if (!testsupport::InFreshProcess()) return;
  ProgramMenus m;
  ASSERT_TRUE(m.ready);
  // Two labels are needed: the first is chosen through the menu and the second by key, so the
  // later check can't pass on the label set earlier.
  const std::vector<CRKEngine5::SLabelDef> labels = m.db.Engine().XMPGetLabelDefs();
  ASSERT_GE(labels.size(), 2u);
  const std::u16string first = labels[0].Name.GetString(), second = labels[1].Name.GetString();
  const double N = -9;
  m.window->Select({2, 3});
  {
    SCOPED_TRACE("Rating > 5 Stars with the pointer, the menu opened on the second selected file");
    plat::ui::ClickIntoPopupMenuForTesting({{u"&Rating"}, {u"&5 Stars"}});
    m.RightClick(3);
    // The second and third places belong to files 2 and 3. Had the right click narrowed the
    // selection to the file under the pointer, only the third place would hold a 5.
    const std::vector<double> rated = {N, 5, 5, N, N, N, N};
    // The ratings may reach the catalogue only after the menu has closed, so messages are pumped
    // until they match and not compared just once.
    EXPECT_TRUE(testsupport::PumpUntil([&] { return m.Ratings() == rated; })) << testing::PrintToString(m.Ratings());
    EXPECT_EQ(m.Selected(), (std::vector<UINT>{2, 3}));
  }
  {
    SCOPED_TRACE("Label > the first label with the keys: the sub-menu's mnemonic, Down past No Label, Return");
    plat::ui::TypeIntoPopupMenuForTesting({'L', kProgramMenusKeyDown, kProgramMenusKeyReturn}, nullptr);
    m.RightClick(2);
    const std::vector<std::u16string> labelled = {u"", first, first, u"", u"", u"", u""};
    EXPECT_TRUE(testsupport::PumpUntil([&] { return m.Labels() == labelled; }));
    EXPECT_EQ(m.Selected(), (std::vector<UINT>{2, 3}));
  }
  {
    SCOPED_TRACE("a click beside the menu, on a file not selected, closes it and reaches nothing behind it");
    CPoint beside = m.Cell(1);
    // The queued click takes screen coordinates, while Cell gives them relative to the window.
    m.window->window->ClientToScreen(&beside);
    plat::ui::ClickIntoPopupMenuForTesting({{u"", POINT{beside.x, beside.y}}});
    m.RightClick(3);
    // Had the click passed through the menu to the window, file 1 would now be selected in place
    // of 2 and 3.
    EXPECT_EQ(m.Selected(), (std::vector<UINT>{2, 3}));
    EXPECT_EQ(m.Ratings(), (std::vector<double>{N, 5, 5, N, N, N, N}));
  }
  {
    SCOPED_TRACE("the digit keys: 3 rates the selection 3, 7 gives it the second label");
    // The menus opened above must have given the focus back to the window before the keys are
    // tried.
    ASSERT_EQ(::GetFocus(), m.window->window->GetSafeHwnd());
    // The files still hold 5 from the menu, so reading 3 afterwards proves that the key replaced
    // the rating on both of them.
    m.Key('3');
    EXPECT_TRUE(testsupport::PumpUntil([&] { return m.Ratings() == std::vector<double>{N, 3, 3, N, N, N, N}; }))
        << testing::PrintToString(m.Ratings());
    m.Key('7');
    const std::vector<std::u16string> labelled = {u"", second, second, u"", u"", u"", u""};
    EXPECT_TRUE(testsupport::PumpUntil([&] { return m.Labels() == labelled; }));
    EXPECT_EQ(m.Selected(), (std::vector<UINT>{2, 3}));
  }
}

}  // namespace
