// The file window's commands through their ids, each test in a process of
// its own around the program's frame and a catalogue the test writes:
// - one table of the enabling rules against a read-only database, no
//   focus, an offline first selected file, a clipboard with and without
//   the file copies' format, a custom order, relation words and a shown
//   collection; a disabled command sent by its id changes nothing, and a
//   command whose operation is not there yet shows disabled;
// - rating 3 and reject, label next and previous, bookmark and pin
//   toggles, the stored rotation, the version stack toggle and the removal
//   from the database act on the selected files (not the focused one
//   alone): the catalogue afterwards as a table, and each undoable one
//   taken back through the application's Undo;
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
#include "src/app/filewnd/VXFileWndCommandIds.h"
#include "src/app/filewnd/VXFileWndItem.h"
#include "src/app/tasks/RKTaskManager.h"
#include "src/app/tests/AppEngineTestSupport.h"
#include "src/app/tests/CommandUpdateState.h"
#include "src/app/tests/filewnd/FileWndTestSupport.h"
#include "src/app/tests/tasks/MetabaseEditTestSupport.h"
#include "src/app/tests/tasks/VersionedCatalog.h"
#include "testsupport/FreshProcess.h"
#include "testsupport/ScopedEnv.h"
#include "ui/Clipboard.h"

namespace {

using namespace fwcmd;

// The file window in a host of its own over the catalogue lent to the
// application: the per-view settings in the program's store, every file
// of 1..count an item of one folder.
struct CommandsWindow {
  CommandsWindow(CRKEngine5& engine, UINT count) {
    VXSettingsStore::DBIDInstance()->SetUserName(u"ann");
    ready = VXSettingsStore::DBIDInstance()->Attach(VXSettingsStore::Instance()->GetConnection(), u"settings");
    VXSettingsStore::DBIDInstance()->SetDBID(u"db1");
    ready = ready && host.CreateEx(0, nullptr, u"Host", WS_OVERLAPPED | WS_CAPTION | WS_VISIBLE,
                                   CRect(0, 0, 640, 480), nullptr, 0);
    window = std::make_unique<VXFileWnd>(3, &host);
    ready = ready && window->Create(nullptr, u"", WS_CHILD | WS_VISIBLE, CRect(0, 0, 600, 400), &host, 100);
    window->SetActive(true);
    std::vector<CRKCatFile5> files;
    std::vector<UINT> ids;
    for (UINT id = 1; id <= count; ++id) {
      CRKCatFile5 file;
      ready = ready && engine.GetFile(id, &file) == 10001u;
      files.push_back(file);
      ids.push_back(id);
    }
    auto* group = new CRKFileGroup();
    group->SetFiles(ids, 100.0);
    window->LoadForTesting(group, files, VXFileWnd::eKindFolder, 1, CBitVector());
  }
  ~CommandsWindow() {
    window.reset();
    host.DestroyWindow();
    VXSettingsStore::DBIDInstance()->SetDBID(nullptr);
    VXSettingsStore::DBIDInstance()->Close();
  }
  // The files selected, the first of them focused (none: no focus).
  void Select(const std::vector<UINT>& ids) {
    window->ClearSelection();
    window->ClearFocus(false);
    if (!ids.empty()) window->SelectFileIds(ids, ids.front());
  }
  void Send(UINT id) { window->SendMessage(WM_COMMAND, id, 0); }
  bool Enabled(UINT id) { return apptest::UpdateCommand(*window, id).enabled == 1; }

  filewndtest::Host host;
  std::unique_ptr<VXFileWnd> window;
  bool ready = false;
};

// The seven files with their version chains, the rating and label tags,
// and the messages the commands ask with, each saying its own id.
struct CommandsCatalogue {
  CommandsCatalogue()
      : program(versionedtest::kFiles, {}, {},
                mbedittest::Message("VXR_MSG_FILEOP_REMOVEFILE", "VXR_MSG_FILEOP_REMOVEFILE")) {
    ready = program.ready && versionedtest::LinkVersions(*program.engine);
    if (!ready) return;
    const std::vector<sfvtest::TagSpec>& tags = sfvtest::Tags();
    sfvtest::PutTags(*program.engine, {tags[sfvtest::kRating - 1], tags[sfvtest::kLabel - 1]});
    ready = !::testing::Test::HasFatalFailure();
  }
  CRKEngine5& Engine() { return *program.engine; }
  taskstest::Catalogued program;
  bool ready = false;
};

void CommandsEmptyClipboard(HWND owner) {
  ASSERT_TRUE(::OpenClipboard(owner));
  ::EmptyClipboard();
  ::CloseClipboard();
}

TEST(FileWndCommands, EachEnablingRuleFollowsTheWindowsAndTheDatabasesState) {
  if (!testsupport::InFreshProcess()) return;
  versionedtest::Versioned db;
  ASSERT_TRUE(db.ready);
  COrvidaApp& app = db.program.framed.program.App();
  ASSERT_TRUE(app.StartTaskManagerForTesting());
  ASSERT_TRUE(app.CreateClipboardManagerForTesting());
  CTZLLogfile log;
  VXFileSystem fs;
  std::unique_ptr<CRKEngine5> readOnly = apptest::OpenTestCatalogue(&log, &fs, db.program.framed.folder, u"ro", true);
  ASSERT_TRUE(readOnly && readOnly->IsReadOnly());
  CommandsWindow w(db.Engine(), versionedtest::kFiles);
  ASSERT_TRUE(w.ready);
  // The files of the catalogue are not on disk: every one is offline.
  ASSERT_FALSE(db.Engine().IsFileOnline(2));

  enum EState : unsigned { eReadOnly = 1, eNoFocus = 2, eClipboard = 4, eCustom = 8, eCollection = 16 };
  struct Case {
    const char* name;
    int rule;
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
    app.LendEngineForTesting((c.state & eReadOnly) ? readOnly.get() : &db.Engine());
    CommandsEmptyClipboard(w.window->GetSafeHwnd());
    if (c.state & eClipboard) {
      app.LendEngineForTesting(&db.Engine());
      w.Select({6});
      w.Send(ID_CMD_FILE_COPY);
      ASSERT_TRUE(::IsClipboardFormatAvailable(VXFileWnd::kClipboardFiles));
      app.LendEngineForTesting((c.state & eReadOnly) ? readOnly.get() : &db.Engine());
    }
    w.window->SetCustomOrderForTesting((c.state & eCustom) != 0);
    if (c.state & eCollection) {
      auto* group = new CRKFileGroup();
      group->SetFiles({6, 7}, 100.0);
      CRKCatFile5 six, seven;
      db.Engine().GetFile(6, &six);
      db.Engine().GetFile(7, &seven);
      w.window->LoadForTesting(group, {six, seven}, VXFileWnd::eKindCollection,
                               CRKCollectionManager::eTypeBookmarks, CBitVector());
    }
    const UINT focus = (c.state & eCollection) ? 6 : 2;
    w.Select((c.state & eNoFocus) ? std::vector<UINT>{} : std::vector<UINT>{focus});
    if (c.state & eNoFocus) {
      // A selection without focus: the rules that need focus still fail.
      w.window->SelectFileIds({focus}, 0);
      ASSERT_EQ(w.window->GetFocusedItem(), nullptr);
    }
    for (VXFileWndItem* item : w.window->GetItems()) item->m_nRelationState = item->IsFocused() ? c.relation : 0;
    EXPECT_EQ(w.window->IsRuleMet(c.rule, c.mask), c.met);
    if (c.state & eCollection) {
      auto* group = new CRKFileGroup();
      group->SetFiles(versionedtest::kAll, 100.0);
      std::vector<CRKCatFile5> files(versionedtest::kFiles);
      for (UINT id = 1; id <= versionedtest::kFiles; ++id) db.Engine().GetFile(id, &files[id - 1]);
      w.window->LoadForTesting(group, files, VXFileWnd::eKindFolder, 1, CBitVector());
    }
  }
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
    const Shown shown[] = {
        {ID_CMD_RATING_1 + 2, true},      {ID_CMD_COLLECTION_REMOVE, false}, {ID_CMD_FILE_SHELLOPEN, false},
        {ID_EDIT_PASTE, false},           {ID_VIEWER_SEND, false},           {ID_CMD_TOOL_RENAMER, false},
        {ID_CMD_FILE_RESETCUSTOMSORT, false}, {ID_EDIT_COPY_IMAGE, true},    {ID_FILEWND_SEARCHBAR_CLEAR, true},
        {ID_CMD_FILE_GOTO_FOCUSED, true},
    };
    for (const Shown& s : shown) EXPECT_EQ(w.Enabled(s.id), s.enabled) << s.id;
    int rule = -1;
    DWORD mask = 0;
    ASSERT_TRUE(VXFileWnd::GetCommandRule(ID_CMD_FILE_RESETCUSTOMSORT, rule, mask));
    EXPECT_EQ(rule, VXFileWnd::eRuleNaturalOrder);
    EXPECT_FALSE(VXFileWnd::GetCommandRule(12345, rule, mask));
  }
  {
    SCOPED_TRACE("a disabled command sent by its id changes nothing");
    app.LendEngineForTesting(readOnly.get());
    w.Select({2, 3});
    EXPECT_FALSE(w.Enabled(ID_CMD_RATING_REJECT));
    app.LendEngineForTesting(&db.Engine());
    std::map<UINT, double> before, after;
    ASSERT_TRUE(db.Engine().Metabase().GetFileRatings(versionedtest::kAll, before));
    app.LendEngineForTesting(readOnly.get());
    w.Send(ID_CMD_RATING_REJECT);
    app.LendEngineForTesting(&db.Engine());
    ASSERT_TRUE(db.Engine().Metabase().GetFileRatings(versionedtest::kAll, after));
    EXPECT_EQ(after, before);
    EXPECT_EQ(app.GetTaskManager()->UndoQueueLength(), 0u);
  }
}

// ---- the commands on the catalogue

using CommandsRatings = std::vector<double>;
constexpr double kCommandsNone = -9;

CommandsRatings CommandsReadRatings(CRKEngine5& engine) {
  std::map<UINT, double> stored;
  EXPECT_TRUE(engine.Metabase().GetFileRatings(versionedtest::kAll, stored));
  CommandsRatings ratings;
  for (UINT id : versionedtest::kAll) ratings.push_back(stored.count(id) ? stored[id] : kCommandsNone);
  return ratings;
}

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
  if (statement.Prepare(u"SELECT toid, state FROM rel_stack WHERE rtype = 20 ORDER BY oid") != 0) return {"?"};
  for (int step = statement.Execute(); step == 100; step = statement.Step())
    rows.push_back(std::to_string(statement.GetInt(0)) + ":" + (statement.GetInt(1) == 1 ? "c" : "e"));
  return rows;
}

TEST(FileWndCommands, CommandsActOnTheSelectionAndTheUndoableOnesAreTakenBack) {
  if (!testsupport::InFreshProcess()) return;
  testsupport::ScopedEnv answers("ORVIDA_MESSAGEBOX_ANSWERS", "1,1,1,1,1,1");
  CommandsCatalogue db;
  ASSERT_TRUE(db.ready);
  CRKEngine5& engine = db.Engine();
  versionedtest::SetPropagate(engine, false);
  COrvidaApp& app = db.program.framed.program.App();
  ASSERT_TRUE(app.StartTaskManagerForTesting());
  CRKTaskManager& manager = *app.GetTaskManager();
  CommandsWindow w(engine, versionedtest::kFiles);
  ASSERT_TRUE(w.ready);
  const double N = kCommandsNone;
  const std::string first = plat::ToUtf8(std::u16string(engine.XMPGetLabelDefs().front().Name.GetString()));
  const std::string last = plat::ToUtf8(std::u16string(engine.XMPGetLabelDefs().back().Name.GetString()));

  {
    SCOPED_TRACE("rating 3 on two selected files, the focus on the first, then reject on another");
    w.Select({2, 3});
    w.Send(ID_CMD_RATING_1 + 2);
    EXPECT_EQ(CommandsReadRatings(engine), (CommandsRatings{N, 3, 3, N, N, N, N}));
    w.Select({5});
    w.Send(ID_CMD_RATING_REJECT);
    EXPECT_EQ(CommandsReadRatings(engine), (CommandsRatings{N, 3, 3, N, -1, N, N}));
    ASSERT_EQ(manager.UndoQueueLength(), 2u);
    // The undo gives a file that had no rating the rating 0, which reads the same.
    ASSERT_TRUE(manager.Undo());
    EXPECT_EQ(CommandsReadRatings(engine), (CommandsRatings{N, 3, 3, N, 0, N, N}));
    ASSERT_TRUE(manager.Undo());
    EXPECT_EQ(CommandsReadRatings(engine), (CommandsRatings{N, 0, 0, N, 0, N, N}));
  }
  {
    SCOPED_TRACE("label next and previous");
    w.Select({6, 7});
    w.Send(ID_CMD_LABEL_NEXT);
    EXPECT_EQ(CommandsReadLabels(engine), (std::vector<std::string>{"", "", "", "", "", first, first}));
    w.Select({6});
    w.Send(ID_CMD_LABEL_PREV);
    EXPECT_EQ(CommandsReadLabels(engine), (std::vector<std::string>{"", "", "", "", "", last, first}));
    ASSERT_TRUE(manager.Undo());
    ASSERT_TRUE(manager.Undo());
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
    w.Send(ID_CMD_COLLECTION_BOOKMARK_TOGGLE);
    EXPECT_EQ(versionedtest::Members(engine, CRKCollectionManager::eTypeBookmarks), (std::vector<UINT>{1}));
    ASSERT_TRUE(manager.Undo());
    ASSERT_TRUE(manager.Undo());
    ASSERT_TRUE(manager.Undo());
    EXPECT_EQ(versionedtest::Members(engine, CRKCollectionManager::eTypeBookmarks), (std::vector<UINT>{}));
    EXPECT_EQ(versionedtest::Members(engine, CRKCollectionManager::eTypePinRed), (std::vector<UINT>{}));
  }
  {
    SCOPED_TRACE("the stored rotation of the selection, and its undo");
    w.Select({3, 7});
    w.Send(ID_CMD_FILE_TRANSFORM_ROTATE90CW);
    EXPECT_EQ(CommandsReadTransforms(engine, 3), "10/90 ");
    EXPECT_EQ(CommandsReadTransforms(engine, 7), "10/90 ");
    EXPECT_EQ(CommandsReadTransforms(engine, 6), "-");
    ASSERT_TRUE(manager.Undo());
    EXPECT_EQ(CommandsReadTransforms(engine, 3), "-");
    EXPECT_EQ(CommandsReadTransforms(engine, 7), "-");
  }
  {
    SCOPED_TRACE("the version stack of the focused master, toggled twice");
    w.Select({1});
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
    EXPECT_NE(twice, once) << "the second toggle turns the state back";
  }
  {
    SCOPED_TRACE("removed from the database: the selected files only");
    w.Select({6, 7});
    const std::string said = appevents::Said(db.program.framed.folder, [&] { w.Send(ID_CMD_FILE_REMOVEFROMDB); });
    EXPECT_EQ(said, "MessageBox []: VXR_MSG_FILEOP_REMOVEFILE -> 1\n");
    for (UINT id : versionedtest::kAll) EXPECT_EQ(engine.FileExists(id), id < 6) << id;
  }
}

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
  CommandsWindow w(program.Engine(), kFiles);
  ASSERT_TRUE(w.ready);
  {
    SCOPED_TRACE("the online rule follows the first selected file");
    w.Select({2, 3});
    EXPECT_TRUE(w.Enabled(ID_CMD_FILE_OPEN));
    std::filesystem::rename(program.db.Posix(2), program.db.Posix(2) + ".away");
    EXPECT_FALSE(w.Enabled(ID_CMD_FILE_OPEN));
    std::filesystem::rename(program.db.Posix(2) + ".away", program.db.Posix(2));
  }
  w.Select({2, 3});
  w.Send(ID_CMD_FILE_METADATA);
  const std::map<std::string, std::string> ratings = mbedittest::FileRatings(program.db.Folder().Posix("files"));
  const std::map<std::string, std::string> expected = {
      {"f1.jpg", "-"}, {"f2.jpg", "4"}, {"f3.jpg", "4"}, {"f4.jpg", "-"}};
  EXPECT_EQ(ratings, expected);
  EXPECT_EQ(mbedittest::Pending(program.Engine(), kFiles), (std::vector<UINT>{1, 4}));
}

}  // namespace
