// The file window's commands through their ids, each test in a process of
// its own around the program's frame and a catalogue the test writes:
// - one table of the enabling rules against a read-only database, no
//   focus, an offline first selected file, a clipboard with and without
//   the file copies' format, a custom order, relation words and a shown
//   collection; a disabled command sent by its id changes nothing, and a
//   command whose operation is not there yet shows disabled;
// - rating 3 and reject, label next and previous, bookmark and pin
//   toggles, the stored rotation, the version stack toggle and the removal
//   from the database, sent through the main frame to its active view,
//   act on the selected files (not the focused one alone): the catalogue
//   afterwards as a table, and each undoable one taken back through the
//   frame's Undo;
// - the EXIF orientation 6 reaches the store and, through the real tool,
//   the selected files and no other;
// - the window's own commands: the find modes with their checks, the find
//   box's notifications, the sort order, the pause and its times, the
//   group levels, and the go-to commands, which beep with nothing to go to;
// - the write-back through the real tool puts the selection's pending
//   rating into the files, and the "online" rule follows the first
//   selected file on disk.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/catalog/RKFileTransform5.h"
#include "src/app/filewnd/VXFileWnd.h"
#include "src/app/mainframe/MainFrame.h"
#include "src/app/filewnd/VXFileWndCommandIds.h"
#include "src/app/filewnd/VXFileWndItem.h"
#include "src/app/tasks/RKTaskManager.h"
#include "src/app/tests/AppEngineTestSupport.h"
#include "src/app/tests/CommandUpdateState.h"
#include "src/app/tests/filewnd/FileWndCommandsTestSupport.h"
#include "src/app/tests/filewnd/FileWndRowsTestSupport.h"
#include "src/app/tests/filewnd/FileWndTestSupport.h"
#include "src/app/tests/tasks/MetabaseEditTestSupport.h"
#include "src/app/tests/tasks/VersionedCatalog.h"
#include "testsupport/FreshProcess.h"
#include "testsupport/ScopedEnv.h"
#include "testsupport/ToolOutput.h"
#include "src/app/application/OrvidaAppContext.h"
#include "ui/Clipboard.h"
#include "ui/MessageBox.h"
#include "ui/WinUser.h"
#include "ui/XTPToolBar.h"

namespace {

using namespace fwcmd;

// The ASSERT leaves just this helper when the clipboard cannot be opened; the calling test carries
// on, with the failure recorded. The clipboard is closed again at once so that a later copy
// command can open it.
void CommandsEmptyClipboard(HWND owner) {
  ASSERT_TRUE(::OpenClipboard(owner));
  ::EmptyClipboard();
  ::CloseClipboard();
}

// One window is reused for the whole table. Each row sets the engine, clipboard, sort order, shown
// list, selection and relation words before it asks IsRuleMet, so a row does not depend on the one
// before it.
TEST(FileWndCommands, EachEnablingRuleFollowsTheWindowsAndTheDatabasesState) {
  if (!testsupport::InFreshProcess()) return;
  versionedtest::Versioned db;
  ASSERT_TRUE(db.ready);
  COrvidaApp& app = db.program.framed.program.App();
  ASSERT_TRUE(app.StartTaskManagerForTesting());
  ASSERT_TRUE(app.CreateClipboardManagerForTesting());
  CTZLLogfile log;
  VXFileSystem fs;
  // The engine is given the addresses of log and fs. It is declared after them and so destroyed
  // before them; keep that order.
  std::unique_ptr<CRKEngine5> readOnly = apptest::OpenTestCatalogue(&log, &fs, db.program.framed.folder, u"ro", true);
  ASSERT_TRUE(readOnly && readOnly->IsReadOnly());
  filewndtest::CommandsWindow w(db.Engine(), versionedtest::kFiles);
  ASSERT_TRUE(w.ready);
  // The files of the catalogue are not on disk: every one is offline.
  ASSERT_FALSE(db.Engine().IsFileOnline(2));

  // The bits combine, and 0 stands for the plain case: the writable catalogue, file 2 selected and
  // focused, an empty clipboard, the natural order and the folder shown. For example eClipboard |
  // eReadOnly is 5: a copy is on the clipboard while the read-only engine is lent.
  enum EState : unsigned { eReadOnly = 1, eNoFocus = 2, eClipboard = 4, eCustom = 8, eCollection = 16 };
  struct Case {
    const char* name;
    int rule;
    // The mask picks the relations that satisfy a relation rule; one match is enough. In the rows
    // below 0x3 accepts a master with versions while 0x2 alone does not, 0x2 accepts a version,
    // and 0x18 accepts a stack member.
    DWORD mask;
    unsigned state;
    DWORD relation;  // the focused item's relation word
    bool met;
  };
  using FW = VXFileWnd;
  const Case cases[] = {
      {"always, read-only and without focus", FW::eRuleAlways, 0, eReadOnly | eNoFocus, 0, true},
      {"writable", FW::eRuleWritable, 0, 0, 0, true},
      {"writable on a read-only database", FW::eRuleWritable, 0, eReadOnly, 0, false},
      {"writable + focus", FW::eRuleWritableFocus, 0, 0, 0, true},
      {"writable + focus without focus", FW::eRuleWritableFocus, 0, eNoFocus, 0, false},
      {"writable + focus, read-only", FW::eRuleWritableFocus, 0, eReadOnly, 0, false},
      {"writable + file, the first selected offline", FW::eRuleWritableFile, 0, 0, 0, false},
      {"focus", FW::eRuleFocus, 0, eReadOnly, 0, true},
      {"focus without one", FW::eRuleFocus, 0, eNoFocus, 0, false},
      {"clipboard with the file copies", FW::eRuleClipboard, 0, eClipboard, 0, true},
      {"clipboard without them", FW::eRuleClipboard, 0, 0, 0, false},
      {"clipboard with them, read-only", FW::eRuleClipboard, 0, eClipboard | eReadOnly, 0, false},
      {"natural order", FW::eRuleNaturalOrder, 0, 0, 0, true},
      {"natural order under a custom order", FW::eRuleNaturalOrder, 0, eCustom, 0, false},
      {"online, the first selected offline", FW::eRuleOnline, 0, 0, 0, false},
      {"relation(3) of a master", FW::eRuleRelation, 0x3, 0, VXFileWndItem::eRelHasVersions, true},
      {"relation(2) of a master", FW::eRuleRelation, 0x2, 0, VXFileWndItem::eRelHasVersions, false},
      {"relation(2) of a version", FW::eRuleRelation, 0x2, eReadOnly, VXFileWndItem::eRelVersion, true},
      {"relation(0x18) of a stack member", FW::eRuleRelation, 0x18, 0, VXFileWndItem::eRelStackMember, true},
      {"relation(0x18) of a lone file", FW::eRuleRelation, 0x18, 0, 0, false},
      {"relation(0x18) without focus", FW::eRuleRelation, 0x18, eNoFocus, VXFileWndItem::eRelStackMember, false},
      {"writable relation, read-only", FW::eRuleWritableRelation, 0x3, eReadOnly, VXFileWndItem::eRelHasVersions,
       false},
      {"collection, a folder shown", FW::eRuleCollection, 0, 0, 0, false},
      {"collection, the bookmarks shown", FW::eRuleCollection, 0, eCollection, 0, true},
      {"collection, the bookmarks shown read-only", FW::eRuleCollection, 0, eCollection | eReadOnly, 0, false},
      {"the group levels of a folder", FW::eRuleNotTreeNode1, 0, 0, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The rules look at the engine lent to the application, not at the one the window was built
    // with, so swapping it here turns the same window read-only.
    app.LendEngineForTesting((c.state & eReadOnly) ? readOnly.get() : &db.Engine());
    // Without this, the files copied for an earlier row would still be on the clipboard and
    // "clipboard without them" would find the rule met.
    CommandsEmptyClipboard(w.window->GetSafeHwnd());
    if (c.state & eClipboard) {
      // The copy is made by the real command while the writable engine is lent, and the row's own
      // engine is put back afterwards. Only then is the rule asked, so a read-only row still has a
      // filled clipboard.
      app.LendEngineForTesting(&db.Engine());
      w.Select({6});
      w.Send(ID_CMD_FILE_COPY);
      ASSERT_TRUE(::IsClipboardFormatAvailable(VXFileWnd::kClipboardFiles));
      app.LendEngineForTesting((c.state & eReadOnly) ? readOnly.get() : &db.Engine());
    }
    w.window->SetCustomOrderForTesting((c.state & eCustom) != 0);
    // The window is loaded with files 6 and 7 as the bookmarks collection. This has to come before
    // the selection below, which can only pick files the window shows.
    if (c.state & eCollection) {
      auto* group = new CRKFileGroup();
      group->SetFiles(std::vector<UINT>{6, 7}, 100.0);
      CRKCatFile5 six, seven;
      db.Engine().GetFile(6, &six);
      db.Engine().GetFile(7, &seven);
      w.window->LoadForTesting(group, {six, seven}, VXFileWnd::eKindCollection,
                               CRKCollectionManager::eTypeBookmarks, CBitVector());
    }
    // File 2 is not among the two files of the shown collection, so those rows focus file 6
    // instead.
    const UINT focus = (c.state & eCollection) ? 6 : 2;
    w.Select((c.state & eNoFocus) ? std::vector<UINT>{} : std::vector<UINT>{focus});
    if (c.state & eNoFocus) {
      // A selection without focus: the rules that need focus still fail.
      w.window->SelectFileIds({focus}, 0);
      ASSERT_EQ(w.window->GetFocusedItem(), nullptr);
    }
    // The relation words are written by hand after the selection, because IsFocused decides which
    // item gets the row's word. The others get 0, so a rule that read some other item would fail
    // the relation rows that expect true.
    for (VXFileWndItem* item : w.window->GetItems()) item->m_nRelationState = item->IsFocused() ? c.relation : 0;
    EXPECT_EQ(w.window->IsRuleMet(c.rule, c.mask), c.met);
    // The folder with all its files is put back for the rows that follow; "the group levels of a
    // folder" comes after the collection rows and needs it.
    if (c.state & eCollection) {
      auto* group = new CRKFileGroup();
      group->SetFiles(versionedtest::kAll, 100.0);
      std::vector<CRKCatFile5> files(versionedtest::kFiles);
      // Ids start at 1 and the vector at 0, so file 1 goes to files[0].
      for (UINT id = 1; id <= versionedtest::kFiles; ++id) db.Engine().GetFile(id, &files[id - 1]);
      w.window->LoadForTesting(group, files, VXFileWnd::eKindFolder, 1, CBitVector());
    }
  }
  // The blocks below start from the plain state whatever the last row of the table was.
  app.LendEngineForTesting(&db.Engine());
  w.window->SetCustomOrderForTesting(false);
  CommandsEmptyClipboard(w.window->GetSafeHwnd());

  {
    SCOPED_TRACE("the commands show their rule, and those without their operation show disabled");
    w.Select({2});
    struct Shown {
      UINT id;
      bool enabled;
    };
    // These go through the command's update handler rather than IsRuleMet, so they also check
    // which rule belongs to which id. Paste is disabled because the clipboard was just emptied,
    // and the removal from a collection because a folder is shown.
    const Shown shown[] = {
        {ID_CMD_RATING_1 + 2, true},      {ID_CMD_COLLECTION_REMOVE, false}, {ID_CMD_FILE_SHELLOPEN, false},
        {ID_EDIT_PASTE, false},           {ID_VIEWER_SEND, true},            {ID_CMD_TOOL_RENAMER, true},
        {ID_CMD_FILE_RESETCUSTOMSORT, true}, {ID_EDIT_COPY_IMAGE, true},    {ID_FILEWND_SEARCHBAR_CLEAR, true},
        {ID_CMD_FILE_GOTO_FOCUSED, true},     {ID_CMD_VERSION_MAN_LINK, true},  {ID_CMD_TOOL_FACE_DETECT, true},
        {ID_CMD_TOOL_GEOCODE, false},
    };
    for (const Shown& s : shown) EXPECT_EQ(w.Enabled(s.id), s.enabled) << s.id;
    int rule = -1;
    DWORD mask = 0;
    ASSERT_TRUE(VXFileWnd::GetCommandRule(ID_CMD_FILE_RESETCUSTOMSORT, rule, mask));
    EXPECT_EQ(rule, VXFileWnd::eRuleNaturalOrder);
    // An id without a rule makes GetCommandRule return false.
    EXPECT_FALSE(VXFileWnd::GetCommandRule(12345, rule, mask));
  }
  {
    SCOPED_TRACE("a disabled command sent by its id changes nothing");
    app.LendEngineForTesting(readOnly.get());
    w.Select({2, 3});
    EXPECT_FALSE(w.Enabled(ID_CMD_RATING_REJECT));
    app.LendEngineForTesting(&db.Engine());
    std::map<UINT, double> before, after;
    // The ratings are read from the writable catalogue whose files the window shows, so a reject
    // that slipped past its rule and wrote there would make the two maps differ.
    ASSERT_TRUE(db.Engine().Metabase().GetFileRatings(versionedtest::kAll, before));
    app.LendEngineForTesting(readOnly.get());
    w.Send(ID_CMD_RATING_REJECT);
    app.LendEngineForTesting(&db.Engine());
    ASSERT_TRUE(db.Engine().Metabase().GetFileRatings(versionedtest::kAll, after));
    EXPECT_EQ(after, before);
    // Copies are the only other commands sent in this test and they leave no undo entry, so 0
    // shows that the reject queued nothing.
    EXPECT_EQ(app.GetTaskManager()->UndoQueueLength(), 0u);
  }
}

// ---- the commands on the catalogue

using CommandsRatings = std::vector<double>;
// Marks a file with no stored rating. It must differ from the values the commands and their undo
// leave behind, such as -1 for reject and 0 after an undo.
constexpr double kCommandsNone = -9;

// Returns one entry for each file in the order of kAll, so the rating of file 2 is at index 1. A
// failed read is reported here and leaves the marker in each place.
CommandsRatings CommandsReadRatings(CRKEngine5& engine) {
  std::map<UINT, double> stored;
  EXPECT_TRUE(engine.Metabase().GetFileRatings(versionedtest::kAll, stored));
  CommandsRatings ratings;
  for (UINT id : versionedtest::kAll) ratings.push_back(stored.count(id) ? stored[id] : kCommandsNone);
  return ratings;
}

// A file without a label gives an empty string, and so does a stored empty label; the two cannot
// be told apart in the result.
std::vector<std::string> CommandsReadLabels(CRKEngine5& engine) {
  std::map<UINT, CString> stored;
  EXPECT_TRUE(engine.Metabase().GetFileLabels(versionedtest::kAll, stored));
  std::vector<std::string> labels;
  for (UINT id : versionedtest::kAll)
    labels.push_back(stored.count(id) ? plat::ToUtf8(std::u16string(stored[id].GetString())) : std::string());
  return labels;
}

// Each stored transform of the file as "kind/angle", "-" for none.
std::string CommandsReadTransforms(CRKEngine5& engine, UINT file) {
  CRKFileTransform5 transforms;
  // 10001 is the engine's success code. A successful read without any step gives an empty text,
  // not "-".
  if (engine.GetFileTransforms(file, &transforms) != 10001u) return "-";
  std::string text;
  for (const auto& step : transforms.Transforms())
    text += std::to_string(step.m_eType) + "/" + std::to_string(static_cast<int>(step.m_fAngle)) + " ";
  return text;
}

// The version stacks as "top:state" (c collapsed, e expanded).
std::vector<std::string> CommandsReadVersionStacks(CRKEngine5& engine) {
  std::vector<std::string> rows;
  CRKSQLite::CStatement statement(&engine.DB());
  // A statement that cannot be prepared gives "?", so that it is not mistaken for a catalogue
  // without version stacks.
  if (statement.Prepare(u"SELECT toid, state FROM rel_stack WHERE rtype = 20 ORDER BY oid") != 0) return {"?"};
  // Execute already makes the first step, and 100 is SQLite's code for a row. Any other code ends
  // the loop, an error as well as the end of the rows.
  for (int step = statement.Execute(); step == 100; step = statement.Step())
    rows.push_back(std::to_string(statement.GetInt(0)) + ":" + (statement.GetInt(1) == 1 ? "c" : "e"));
  return rows;
}

// The blocks share one catalogue and run in order. Ratings, labels, collections and rotation are
// undone inside their own block. The removal comes last because files 6 and 7 are used before it
// and do not come back.
TEST(FileWndCommands, CommandsActOnTheSelectionAndTheUndoableOnesAreTakenBack) {
  if (!testsupport::InFreshProcess()) return;
  testsupport::ScopedEnv answers("ORVIDA_MESSAGEBOX_ANSWERS", "1,1,1,1,1,1");
  filewndtest::CommandsCatalogue db;
  ASSERT_TRUE(db.ready);
  CRKEngine5& engine = db.Engine();
  versionedtest::SetPropagate(engine, false);
  COrvidaApp& app = db.program.framed.program.App();
  ASSERT_TRUE(app.StartTaskManagerForTesting());
  CRKTaskManager& manager = *app.GetTaskManager();
  filewndtest::CommandsWindow w(engine, versionedtest::kFiles);
  ASSERT_TRUE(w.ready);
  // The frame offers every command to its active view first; Undo is the frame's own.
  w.frame = &db.program.Frame();
  w.frame->SetActiveViewForTesting(w.window.get());
  // True only when the queue became shorter by exactly one, for example from 2 to 1. With an empty
  // queue the Undo leaves 0, and 0 + 1 is not 0, so it returns false.
  const auto undo = [&] {
    const DWORD before = manager.UndoQueueLength();
    w.Send(ID_EDIT_UNDO);
    return manager.UndoQueueLength() + 1 == before;
  };
  const double N = kCommandsNone;
  // front() and back() need at least one label definition in the catalogue.
  const std::string first = plat::ToUtf8(std::u16string(engine.XMPGetLabelDefs().front().Name.GetString()));
  const std::string last = plat::ToUtf8(std::u16string(engine.XMPGetLabelDefs().back().Name.GetString()));

  {
    SCOPED_TRACE("rating 3 on two selected files, the focus on the first, then reject on another");
    w.Select({2, 3});
    // The rating ids follow one another from ID_CMD_RATING_1, so + 2 sets 3 stars.
    w.Send(ID_CMD_RATING_1 + 2);
    EXPECT_EQ(CommandsReadRatings(engine), (CommandsRatings{N, 3, 3, N, N, N, N}));
    w.Select({5});
    w.Send(ID_CMD_RATING_REJECT);
    EXPECT_EQ(CommandsReadRatings(engine), (CommandsRatings{N, 3, 3, N, -1, N, N}));
    // One entry for each command, not for each file: rating two files at once counts as one.
    ASSERT_EQ(manager.UndoQueueLength(), 2u);
    // The undo gives a file that had no rating the rating 0, which reads the same.
    ASSERT_TRUE(undo());
    // The newest entry goes first: file 5 loses its reject while files 2 and 3 keep their 3.
    EXPECT_EQ(CommandsReadRatings(engine), (CommandsRatings{N, 3, 3, N, 0, N, N}));
    ASSERT_TRUE(undo());
    EXPECT_EQ(CommandsReadRatings(engine), (CommandsRatings{N, 0, 0, N, 0, N, N}));
  }
  {
    SCOPED_TRACE("label next and previous");
    w.Select({6, 7});
    w.Send(ID_CMD_LABEL_NEXT);
    EXPECT_EQ(CommandsReadLabels(engine), (std::vector<std::string>{"", "", "", "", "", first, first}));
    // File 6 now has the first label, so the previous one wraps round to the last. File 7 is no
    // longer selected and keeps the first.
    w.Select({6});
    w.Send(ID_CMD_LABEL_PREV);
    EXPECT_EQ(CommandsReadLabels(engine), (std::vector<std::string>{"", "", "", "", "", last, first}));
    // The first undo turns file 6 back to the first label, the second takes the label from files 6
    // and 7 together.
    ASSERT_TRUE(undo());
    ASSERT_TRUE(undo());
    EXPECT_EQ(CommandsReadLabels(engine), (std::vector<std::string>{"", "", "", "", "", "", ""}));
  }
  {
    SCOPED_TRACE("bookmark and red pin toggles");
    w.Select({1, 4});
    w.Send(ID_CMD_COLLECTION_BOOKMARK_TOGGLE);
    w.Select({4});
    w.Send(ID_CMD_COLLECTION_PIN_RED);
    EXPECT_EQ(versionedtest::Members(engine, CRKCollectionManager::eTypeBookmarks), (std::vector<UINT>{1, 4}));
    EXPECT_EQ(versionedtest::Members(engine, CRKCollectionManager::eTypePinRed), (std::vector<UINT>{4}));
    // File 4 is still the selected one and already a member, so the toggle takes it out and leaves
    // file 1 alone.
    w.Send(ID_CMD_COLLECTION_BOOKMARK_TOGGLE);
    EXPECT_EQ(versionedtest::Members(engine, CRKCollectionManager::eTypeBookmarks), (std::vector<UINT>{1}));
    // Three commands were sent, two bookmark toggles and one pin, so three undos bring both
    // collections back to empty.
    ASSERT_TRUE(undo());
    ASSERT_TRUE(undo());
    ASSERT_TRUE(undo());
    EXPECT_EQ(versionedtest::Members(engine, CRKCollectionManager::eTypeBookmarks), (std::vector<UINT>{}));
    EXPECT_EQ(versionedtest::Members(engine, CRKCollectionManager::eTypePinRed), (std::vector<UINT>{}));
  }
  {
    SCOPED_TRACE("the stored rotation of the selection, and its undo");
    w.Select({3, 7});
    w.Send(ID_CMD_FILE_TRANSFORM_ROTATE90CW);
    EXPECT_EQ(CommandsReadTransforms(engine, 3), "10/90 ");
    EXPECT_EQ(CommandsReadTransforms(engine, 7), "10/90 ");
    // File 6 is not selected and stands between the two that are not neighbours, so turning the
    // whole range from 3 to 7 would show here.
    EXPECT_EQ(CommandsReadTransforms(engine, 6), "-");
    ASSERT_TRUE(undo());
    EXPECT_EQ(CommandsReadTransforms(engine, 3), "-");
    EXPECT_EQ(CommandsReadTransforms(engine, 7), "-");
  }
  {
    SCOPED_TRACE("the version stack of the focused master, toggled twice");
    w.Select({1});
    // The relation rules read this word from the focused item, so it is set after the selection
    // and before the command is sent.
    w.window->GetFocusedItem()->m_nRelationState = VXFileWndItem::eRelHasVersions;
    const std::vector<std::string> before = CommandsReadVersionStacks(engine);
    w.Send(ID_CMD_VERSION_STACK_TOGGLE);
    const std::vector<std::string> once = CommandsReadVersionStacks(engine);
    EXPECT_NE(once, before);
    ASSERT_EQ(once.size(), 1u);
    EXPECT_EQ(once.front().substr(0, 2), "1:");
    w.Send(ID_CMD_VERSION_STACK_TOGGLE);
    const std::vector<std::string> twice = CommandsReadVersionStacks(engine);
    ASSERT_EQ(twice.size(), 1u);
    // Compared with the state after the first toggle and not with the one before it, so the check
    // also holds when the first toggle is what stored the row.
    EXPECT_NE(twice, once) << "the second toggle turns the state back";
  }
  {
    SCOPED_TRACE("removed from the database: the selected files only");
    w.Select({6, 7});
    // The whole text is compared, so exactly one message may appear while the command runs; "-> 1"
    // is the answer taken from the list set at the top of the test.
    const std::string said = appevents::Said(db.program.framed.folder, [&] { w.Send(ID_CMD_FILE_REMOVEFROMDB); });
    EXPECT_EQ(said, "MessageBox []: VXR_MSG_FILEOP_REMOVEFILE -> 1\n");
    for (UINT id : versionedtest::kAll) EXPECT_EQ(engine.FileExists(id), id < 6) << id;
  }
}

// All four files have a pending rating but only two are selected, so the test tells a write-back
// of the selection from one of everything that is pending.
TEST(FileWndCommands, WriteBackPutsTheSelectionsPendingRatingIntoTheFiles) {
  if (!testsupport::InFreshProcess()) return;
  testsupport::ScopedEnv answers("ORVIDA_MESSAGEBOX_ANSWERS", "1,1,1");
  constexpr UINT kFiles = 4;
  mbedittest::Program program(kFiles);
  ASSERT_TRUE(program.ready);
  COrvidaApp& app = program.framed.program.App();
  ASSERT_TRUE(app.StartTaskManagerForTesting());
  ASSERT_TRUE(program.Store().SetRating({1, 2, 3, 4}, 4));
  ASSERT_EQ(mbedittest::Pending(program.Engine(), kFiles), (std::vector<UINT>{1, 2, 3, 4}));
  filewndtest::CommandsWindow w(program.Engine(), kFiles);
  ASSERT_TRUE(w.ready);
  {
    SCOPED_TRACE("the online rule follows the first selected file");
    w.Select({2, 3});
    EXPECT_TRUE(w.Enabled(ID_CMD_FILE_OPEN));
    // File 3 stays on disk, yet the command is disabled: the first selected file alone decides.
    // The new answer right after the rename also shows that the state is looked up again at each
    // update.
    std::filesystem::rename(program.db.Posix(2), program.db.Posix(2) + ".away");
    EXPECT_FALSE(w.Enabled(ID_CMD_FILE_OPEN));
    // The file must have its name back before the write-back below, which is expected to put a 4
    // into f2.jpg.
    std::filesystem::rename(program.db.Posix(2) + ".away", program.db.Posix(2));
  }
  w.Select({2, 3});
  w.Send(ID_CMD_FILE_METADATA);
  const std::map<std::string, std::string> ratings = mbedittest::FileRatings(program.db.Folder().Posix("files"));
  const std::map<std::string, std::string> expected = {
      {"f1.jpg", "-"}, {"f2.jpg", "4"}, {"f3.jpg", "4"}, {"f4.jpg", "-"}};
  EXPECT_EQ(ratings, expected);
  // The written files leave the pending list, which goes from 1, 2, 3, 4 to 1, 4.
  EXPECT_EQ(mbedittest::Pending(program.Engine(), kFiles), (std::vector<UINT>{1, 4}));
}

// ---- the EXIF orientation through the real tool

// The EXIF orientation tag beside the write-back fixture's own.
constexpr const char16_t* kCommandsOrientationTags =
    u"INSERT INTO md_tag_group (oid, src, id) VALUES (20, 1, 'Exif::Main');"
    u"INSERT INTO md_tag_group_etg VALUES (20, 0, 'EXIF'), (20, 1, 'IFD0');"
    u"INSERT INTO md_tag (oid, class, group_oid, id, tag, idx, dtype, ntype, cnt, repeat, flags) VALUES "
    u"(300, 0, 20, '274', 'Orientation', 0, 2, 'string', 0, 1, 1);";
// Must stay equal to the oid of the md_tag row inserted above.
constexpr UINT kCommandsOrientationTag = 300;

std::string CommandsOrientationOnDisk(const std::string& path) {
  // With -n the tool prints the stored number rather than its wording, and with -s3 the value
  // alone, so orientation 6 comes back as "6\n".
  return testsupport::ToolOutput({"exiftool", "-s3", "-n", "-IFD0:Orientation", path});
}

TEST(FileWndCommands, ExifOrientationSixReachesTheSelectedFilesAndNoOther) {
  if (!testsupport::InFreshProcess()) return;
  testsupport::ScopedEnv answers("ORVIDA_MESSAGEBOX_ANSWERS", "1,1,1");
  // The messages must include the warning this command can show before it writes to files; here
  // its text is simply its own id.
  appevents::Framed framed(taskstest::Strings(),
                           taskstest::Messages() + mbedittest::Messages() +
                               mbedittest::Message("VXR_MSG_FILEOP_SETEXIFORIENTATION_WB_WARNING",
                                                   "VXR_MSG_FILEOP_SETEXIFORIENTATION_WB_WARNING"));
  ASSERT_TRUE(framed.ready);
  wbtest::WriteBackDatabase db;
  const std::string folder = db.Folder().Posix("files");
  std::filesystem::create_directories(folder);
  const std::vector<std::u16string> names = {u"o1.jpg", u"o2.jpg", u"o3.jpg"};
  for (const std::u16string& name : names) {
    const std::string path = folder + "/" + plat::ToUtf8(name);
    wbtest::WriteBackDatabase::MakeJpegAt(path);
    // The # writes the raw number 1, and -overwrite_original keeps the tool from leaving a backup
    // copy beside each file.
    testsupport::ToolOutput({"exiftool", "-q", "-overwrite_original", "-IFD0:Orientation#=1", path});
  }
  db.Load(names, kCommandsOrientationTags);
  // A fatal failure inside Load returns from Load only, so it is asked for here before the loaded
  // files are used.
  ASSERT_FALSE(::testing::Test::HasFatalFailure());
  // The store gets the same orientation 1 the files have on disk, so a 6 found later in either
  // place can only come from the command.
  for (UINT id = 1; id <= 3; ++id) {
    VXMetabase::CTagValues values(&db.Store());
    values.SetValue(mbedittest::Value(kCommandsOrientationTag, u"1", u"1"), false);
    values.MarkAllAsUpdated();
    ASSERT_TRUE(db.Store().SetFileValues(id, values, VXMetabase::eSFVImport, 0)) << id;
  }
  COrvidaApp& app = framed.program.App();
  app.LendEngineForTesting(&db.Engine());
  ASSERT_TRUE(app.StartTaskManagerForTesting());
  {
    // The inner block destroys the window before the engine is taken back from the application
    // below.
    filewndtest::CommandsWindow w(db.Engine(), 3);
    ASSERT_TRUE(w.ready);
    w.Select({1, 3});
    // The eight orientations have ids in a row, so + 5 is orientation 6.
    w.Send(ID_CMD_EXIFORIENTATION_1 + 5);
  }
  EXPECT_EQ(mbedittest::Values(db.Store(), 1), (std::vector<std::string>{"300=6|6"}));
  // File 2 lies between the two selected files, so a command that took the range from first to
  // last would change it.
  EXPECT_EQ(mbedittest::Values(db.Store(), 2), (std::vector<std::string>{"300=1|1"}));
  EXPECT_EQ(mbedittest::Values(db.Store(), 3), (std::vector<std::string>{"300=6|6"}));
  EXPECT_EQ(CommandsOrientationOnDisk(db.Posix(1)), "6\n");
  EXPECT_EQ(CommandsOrientationOnDisk(db.Posix(2)), "1\n");
  EXPECT_EQ(CommandsOrientationOnDisk(db.Posix(3)), "6\n");
  // db was declared after the frame and is destroyed before it, so the application must let go of
  // the engine while both still exist.
  app.LendEngineForTesting(nullptr);
}

}  // namespace

// ---- the window's own commands, without a catalogue

namespace {

// Gives each test a fresh window of 40 files, whose commands go straight to it without a main
// frame.
class FileWndOwnCommandsTest : public filewndtest::FileWndTest {
 public:
  void SetUp() override {
    FileWndTest::SetUp();
    window_ = MakeWindow();
    Fill(*window_, 40);
  }
  void TearDown() override {
    // The window goes before the base fixture tears down what it was made on; a plain member would
    // outlive that step.
    window_.reset();
    FileWndTest::TearDown();
  }
  void Send(UINT id) { window_->SendMessage(WM_COMMAND, id, 0); }
  // Runs the window's update handler for the id and returns what it set, enabled and checked,
  // without sending the command.
  apptest::CommandUpdateState Update(UINT id) { return apptest::UpdateCommand(*window_, id); }

 protected:
  std::unique_ptr<VXFileWnd> window_;
};

TEST_F(FileWndOwnCommandsTest, FindModeCommandsSetTheirBitsAndShowThemChecked) {
  // Each step starts from the result of the one before, so the rows cannot be reordered or removed
  // singly.
  struct Step {
    UINT id;
    DWORD modeAfter;
    int opAfter;
  };
  // From the scope (0x1) with the plain operator (20).
  const Step steps[] = {
      {ID_FILEWND_SEARCHBAR_MODE_SEARCHFILENAME, 0x2, 20}, {ID_FILEWND_SEARCHBAR_MODE_SEARCHATTR, 0x202, 20},
      {ID_FILEWND_SEARCHBAR_MODE_SEARCHSCOPE, 0x201, 20},  {ID_FILEWND_SEARCHBAR_MODE_ALLNOTSCOPE, 0x601, 20},
      {ID_FILEWND_SEARCHBAR_MODE_SEARCHALL, 0x600, 20},    {ID_FILEWND_SEARCHBAR_MODE_REGEXP, 0x600, 1000},
      {ID_FILEWND_SEARCHBAR_MODE_SEARCHATTR, 0x400, 1000}, {ID_FILEWND_SEARCHBAR_MODE_REGEXP, 0x400, 20},
  };
  // From 0x1 the file name replaces the scope (0x2), the attributes add 0x200 (0x202), and the
  // scope replaces the file name (0x201). The next command adds 0x400 (0x601), and "all" clears
  // the low two bits (0x600). The second attributes command takes 0x200 off again (0x400). The
  // regular expression leaves the mode alone and switches the operator between 20 and 1000.
  window_->SetFindMode(0x1, 20);
  for (const Step& step : steps) {
    SCOPED_TRACE(step.id);
    Send(step.id);
    EXPECT_EQ(window_->GetFindMode(), step.modeAfter);
    EXPECT_EQ(window_->GetFindOperator(), step.opAfter);
    const DWORD m = step.modeAfter;
    // The expected checks are worked out from the mode itself. "All" has no bit of its own: it is
    // checked when neither 0x1 nor 0x2 is set, so 0x600 checks it and 0x601 does not.
    const std::vector<std::pair<UINT, int>> checks = {
        {ID_FILEWND_SEARCHBAR_MODE_SEARCHSCOPE, (m & 0x1) ? 1 : 0},
        {ID_FILEWND_SEARCHBAR_MODE_SEARCHALL, (m & 0x3) == 0 ? 1 : 0},
        {ID_FILEWND_SEARCHBAR_MODE_SEARCHFILENAME, (m & 0x2) ? 1 : 0},
        {ID_FILEWND_SEARCHBAR_MODE_SEARCHATTR, (m & 0x200) ? 1 : 0},
        {ID_FILEWND_SEARCHBAR_MODE_REGEXP, step.opAfter == 1000 ? 1 : 0},
        {ID_FILEWND_SEARCHBAR_MODE_ALLNOTSCOPE, (m & 0x400) ? 1 : 0},
    };
    for (const auto& [id, checked] : checks) {
      const apptest::CommandUpdateState state = Update(id);
      EXPECT_EQ(state.enabled, 1) << id;
      EXPECT_EQ(state.checked, checked) << id;
    }
  }
  // With a text in the box a mode change applies the find again at once.
  window_->SetFindTextForTesting(u"beach");
  const int applied = window_->GetFindReappliedForTesting();
  Send(ID_FILEWND_SEARCHBAR_MODE_SEARCHSCOPE);
  EXPECT_EQ(window_->GetFindReappliedForTesting(), applied + 1);
  // The clear button empties the text and the pattern.
  Send(ID_FILEWND_SEARCHBAR_CLEAR);
  EXPECT_TRUE(window_->GetFindBox()->GetEditText().IsEmpty());
  EXPECT_TRUE(window_->GetFindPattern().IsEmpty());
  Send(ID_FILEWND_SEARCHBAR_MODE_SEARCHALL);
  // The count has not moved since the scope command, so neither the clear nor the mode change
  // after it searched.
  EXPECT_EQ(window_->GetFindReappliedForTesting(), applied + 1) << "an empty text is not searched";
}

TEST_F(FileWndOwnCommandsTest, TheFindBoxsNotificationsSetTheContextAndApplyTheText) {
  ASSERT_TRUE(window_->OnCmdMsg(VXFileWnd::kIdFindBox, VXFileWnd::kNotifyFindFocus, nullptr, nullptr));
  EXPECT_EQ(app_.AppContext().GetContext(), VXFileWnd::kContextFindBar);
  window_->GetFindBox()->SetEditText(u"dunes");
  // Read after the text was set, so the difference below belongs to the edit notification alone.
  const int applied = window_->GetFindReappliedForTesting();
  ASSERT_TRUE(window_->OnCmdMsg(VXFileWnd::kIdFindBox, VXFileWnd::kNotifyFindEdit, nullptr, nullptr));
  EXPECT_EQ(window_->GetFindReappliedForTesting(), applied + 1);
  EXPECT_EQ(window_->GetFindPattern(), CString(u"dunes"));
  EXPECT_TRUE(window_->IsFindPending());
  ASSERT_TRUE(window_->OnCmdMsg(VXFileWnd::kIdFindBox, VXFileWnd::kNotifyFindSelect, nullptr, nullptr));
  EXPECT_EQ(window_->GetFindReappliedForTesting(), applied + 1) << "a chosen entry alone does nothing";
}

TEST_F(FileWndOwnCommandsTest, SortPauseAndGroupCommandsKeepTheirSettingsAndChecks) {
  using P = VXFileWnd::CProperties;
  // The sort order: checked when descending, the button's icon follows, a reload waits on timer 4.
  EXPECT_EQ(Update(ID_FILEWND_SORT_ORDER_ASC).checked, 0);
  // The test's resources hold no tool bar of the window: the button as the bar would hold it.
  window_->GetToolBar()->GetControls()->Add(xtpControlButton, static_cast<int>(VXFileWnd::kCmdSortOrder));
  // The same id switches both ways: the first send makes the order descending, the one further
  // down makes it ascending again. The button has to be in the bar by then for its icon to be
  // changed.
  Send(ID_FILEWND_SORT_ORDER_ASC);
  EXPECT_EQ(Update(ID_FILEWND_SORT_ORDER_ASC).checked, 1);
  EXPECT_TRUE(window_->GetSettings().GetBool(P::ePropSortDescending, false));
  CXTPControl* order = window_->GetToolBar()->GetControls()->FindControl(VXFileWnd::kCmdSortOrder);
  ASSERT_NE(order, nullptr);
  EXPECT_EQ(order->GetIconId(), static_cast<int>(ID_FILEWND_SORT_ORDER_DESC));
  plat::ui::WindowTimerStateForTesting timer;
  EXPECT_TRUE(plat::ui::WindowTimerForTesting(window_->GetSafeHwnd(), VXFileWnd::kTimerReload, &timer));
  Send(ID_FILEWND_SORT_ORDER_ASC);
  EXPECT_EQ(order->GetIconId(), static_cast<int>(ID_FILEWND_SORT_ORDER_ASC));

  // The pause: checked while paused; the pause times as property 11000.
  Send(ID_FILEWND_PAUSE);
  EXPECT_TRUE(window_->IsDisplayPaused());
  EXPECT_EQ(Update(ID_FILEWND_PAUSE).checked, 1);
  Send(ID_FILEWND_PAUSE);
  EXPECT_FALSE(window_->IsDisplayPaused());
  // The order matches the ids that follow ID_FILEWND_PAUSE_NEVER, so i = 3 sends the fourth
  // command and stores 5000; 0 stands for never.
  const __int64 times[] = {0, 1000, 2000, 5000, 10000};
  for (UINT i = 0; i < 5; ++i) {
    Send(ID_FILEWND_PAUSE_NEVER + i);
    EXPECT_EQ(window_->GetSettings().GetInt(P::ePropPauseCount, -1), times[i]);
    // All five are asked after each command: the chosen one must be checked and the one chosen
    // before it must have lost its check.
    for (UINT j = 0; j < 5; ++j) EXPECT_EQ(Update(ID_FILEWND_PAUSE_NEVER + j).checked, i == j ? 1 : 0) << i << j;
  }

  // The group levels switch the groups on once, then reload through the view.
  ASSERT_FALSE(window_->GetSettings().GetBool(P::ePropShowGroups, true));
  const int reloads = host_.reloads;
  Send(ID_FILEWND_SHOWGROUPS_2);
  EXPECT_EQ(window_->GetSettings().GetInt(P::ePropGroupLevels, -1), 2);
  EXPECT_TRUE(window_->GetSettings().GetBool(P::ePropShowGroups, false));
  // The level and the switch for the groups both changed, but the view is reloaded once.
  EXPECT_EQ(host_.reloads, reloads + 1);
  EXPECT_EQ(Update(ID_FILEWND_SHOWGROUPS).checked, 1);
  EXPECT_EQ(Update(ID_FILEWND_SHOWGROUPS_2).checked, 1);
  EXPECT_EQ(Update(ID_FILEWND_SHOWGROUPS_1).checked, 0);
  Send(ID_FILEWND_SHOWGROUPS_ALL);
  // 0 is stored for all levels, and the -1 given as default would show that nothing was stored.
  EXPECT_EQ(window_->GetSettings().GetInt(P::ePropGroupLevels, -1), 0);
  EXPECT_TRUE(window_->GetSettings().GetBool(P::ePropShowGroups, false));
  EXPECT_EQ(host_.reloads, reloads + 2);
  // Paused, a change of the groups waits for the resume.
  Send(ID_FILEWND_PAUSE);
  Send(ID_FILEWND_SHOWGROUPS);
  // The setting changes at once even while paused; just the reload is held back, as the unchanged
  // count below shows.
  EXPECT_FALSE(window_->GetSettings().GetBool(P::ePropShowGroups, true));
  EXPECT_EQ(host_.reloads, reloads + 2);
  Send(ID_FILEWND_PAUSE);
  // A query result never shows its groups checked; kind 1 has no group levels.
  auto* group = new CRKFileGroup();
  group->SetFiles(std::vector<UINT>{1}, 100.0);
  window_->LoadForTesting(group, {CRKCatFile5(1, u"a.jpg", 7)}, VXFileWnd::eKindTreeNode1, 1, CBitVector());
  EXPECT_EQ(Update(ID_FILEWND_SHOWGROUPS_1).enabled, 0);
  Send(ID_FILEWND_SHOWGROUPS_1);
  // 0 is what the command for all levels stored earlier; had the disabled command run, it would be
  // 1.
  EXPECT_EQ(window_->GetSettings().GetInt(P::ePropGroupLevels, -1), 0) << "a disabled level changes nothing";
}

TEST_F(FileWndOwnCommandsTest, GoingToTheSelectionScrollsItsRowIntoViewOrBeeps) {
  window_->SelectLayout(filewndtest::StoredLayoutOf(false));
  ASSERT_GT(window_->GetRows().size(), 4u);
  // Selection and focus are separate states, and both must be gone for the two commands below to
  // find nothing to go to.
  window_->ClearSelection();
  window_->ClearFocus(false);
  const unsigned beeps = plat::ui::MessageBeepsForTesting();
  Send(ID_CMD_FILE_GOTO_FIRST_SELECTED);
  Send(ID_CMD_FILE_GOTO_FOCUSED);
  EXPECT_EQ(plat::ui::MessageBeepsForTesting(), beeps + 2);
  EXPECT_EQ(window_->GetTopRow(), 0) << "nothing selected: no scroll";
  // The focus is on file 3 near the top and the last selected file is far down, so the two
  // commands have to scroll in opposite directions.
  window_->SelectFileIds({3, 39}, 3);
  Send(ID_CMD_FILE_GOTO_LAST_SELECTED);
  const VXFileWndItem* last = window_->GetItems()[window_->GetLastSelectedIndex()];
  EXPECT_GT(window_->GetTopRow(), 0);
  EXPECT_LE(window_->GetTopRow(), last->m_nRow);
  Send(ID_CMD_FILE_GOTO_FOCUSED);
  const int focusedRow = window_->GetFocusedItem()->m_nRow;
  EXPECT_LE(window_->GetTopRow(), focusedRow) << "the focused row comes back into view";
  // The visible rows run from the top row up to, but not including, top row + visible count. With
  // a top row of 2 and 5 visible rows, 6 is the last row that passes.
  EXPECT_LT(focusedRow, window_->GetTopRow() + window_->CountVisibleRows());
  EXPECT_EQ(plat::ui::MessageBeepsForTesting(), beeps + 2);
}

}  // namespace
