// The file window's marking commands sent by their ids through the main
// frame, each test in a process of its own over a real catalogue of 200
// files in one window:
// - the rating steps and toggles as one table (a mixed selection takes the
//   focused file's rating first, then all move one step and stay within 0
//   to 5; rating 3 on files rated 3 clears it), read back from the
//   database file through a connection of the test's own, each undone;
// - bookmarks, pins, dots and flags as one table (the focused file's red
//   dot switches the dot off for every selected file, the flag after the
//   focused file's reaches all), every step undone at the end;
// - rejecting a group's header file reaches that file alone and refreshes
//   the header item;
// - label 30 toggles the label at index 29 of the label list;
// - while protected files are hidden, neither a protection toggle on a
//   selection that holds a protected file nor a removal from the
//   protection collection changes anything: the window beeps and says so;
// - the cells show a new mark at once, without a reload: the item's icon
//   state and the cell's pixels in the window's picture, the items the same;
// - the read-only toggle as a table over files on disk: a mixed selection
//   takes the focused file's state, a uniform one flips.
// - a rating key whose write the catalogue refuses shows the old stars
//   again and beeps; taken, the new stars stay.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "engine/catalog/RKCollectionManager.h"
#include "src/app/filewnd/VXFileWnd.h"
#include "src/app/filewnd/VXFileWndCommandIds.h"
#include "src/app/filewnd/VXFileWndItem.h"
#include "src/app/tasks/RKTaskManager.h"
#include "src/app/tests/AppEngineTestSupport.h"
#include "src/app/tests/filewnd/FileWndCommandsTestSupport.h"
#include "src/app/tests/tasks/FileTasksTestSupport.h"
#include "testsupport/FreshProcess.h"
#include "testsupport/ScopedEnv.h"
#include "ui/MessageBox.h"
#include "ui/WidgetTesting.h"
#include "ui/WinUser.h"

namespace {

using namespace fwcmd;
using EType = CRKCollectionManager::EType;

constexpr UINT kMarkFiles = 200;

// The 200 files with the store's rating and label tags in a window whose
// frame sends the commands; Undo is the frame's.
struct MarkCatalogue {
  MarkCatalogue()
      : program(kMarkFiles, {}, {},
                mbedittest::Message("VXR_MSG_FILEWND_PROTECTFILES_DISABLED", "VXR_MSG_FILEWND_PROTECTFILES_DISABLED"),
                // The cells draw their state icons from the strips.
                [](testsupport::ResourceFile& file) {
                  testsupport::ResourceFileContents contents;
                  testsupport::CompleteResourceFile(1, 5, &contents);
                  filewndtest::AddStrips(file, contents);
                }) {
    ready = program.ready && program.framed.program.App().StartTaskManagerForTesting();
    if (!ready) return;
    const std::vector<sfvtest::TagSpec>& tags = sfvtest::Tags();
    sfvtest::PutTags(*program.engine, {tags[sfvtest::kRating - 1], tags[sfvtest::kLabel - 1]});
    window = std::make_unique<filewndtest::CommandsWindow>(Engine(), kMarkFiles);
    ready = !::testing::Test::HasFatalFailure() && window->ready;
    window->frame = &program.Frame();
    window->frame->SetActiveViewForTesting(window->window.get());
  }
  CRKEngine5& Engine() { return *program.engine; }
  CRKTaskManager& Manager() { return *program.framed.program.App().GetTaskManager(); }
  // The files selected in display order, focus on the one given.
  void Select(const std::vector<UINT>& ids, UINT focused) {
    window->window->ClearSelection();
    window->window->ClearFocus(false);
    window->window->SelectFileIds(ids, focused);
  }
  bool Undo() {
    const DWORD before = Manager().UndoQueueLength();
    window->Send(ID_EDIT_UNDO);
    return Manager().UndoQueueLength() + 1 == before;
  }
  std::string Said(const std::function<void()>& calls) { return appevents::Said(program.framed.folder, calls); }

  taskstest::Catalogued program;
  std::unique_ptr<filewndtest::CommandsWindow> window;
  bool ready = false;
};

// The files' ratings as the database file holds them, read through a
// connection of the test's own; -9 for a file without one.
std::vector<double> MarkStoredRatings(MarkCatalogue& c, const std::vector<UINT>& files) {
  CRKSQLite db;
  const std::u16string path = c.program.framed.folder.Win(u"tasks.rkd5");
  if (db.Open(path.c_str(), 1, true, true, true, 10) != 0) return {};
  std::vector<double> ratings;
  for (UINT file : files) {
    CRKSQLite::CStatement statement(&db);
    if (statement.Prepare(u"SELECT CAST(d.tdata AS REAL) FROM md_tag_data d JOIN md_tag t ON t.oid = d.tag_oid "
                          u"WHERE t.tag = 'Rating' AND d.oid = ?1") != 0)
      return {};
    statement.BindInt(1, static_cast<int>(file));
    ratings.push_back(statement.Execute() == 100 ? statement.GetDouble(0) : -9.0);
  }
  return ratings;
}

TEST(FileWndMarkCommands, RatingStepsAndTogglesAsOneTableEachUndone) {
  if (!testsupport::InFreshProcess()) return;
  MarkCatalogue c;
  ASSERT_TRUE(c.ready);
  VXMetabase& store = c.Engine().Metabase();
  ASSERT_TRUE(store.SetRating({10, 11}, 2));
  ASSERT_TRUE(store.SetRating({12}, 4));
  ASSERT_TRUE(store.SetRating({20, 21, 22}, 3));
  const std::vector<UINT> mixed{10, 11, 12}, threes{20, 21, 22};
  ASSERT_EQ(MarkStoredRatings(c, mixed), (std::vector<double>{2, 2, 4}));
  struct Step {
    const char* name;
    std::vector<UINT> selected;
    UINT focused;
    UINT command;
    std::vector<double> ratings;
  };
  const Step steps[] = {
      {"mixed: all take the focused file's rating", mixed, 12, ID_CMD_RATING_INC, {4, 4, 4}},
      {"uniform: one step up", mixed, 12, ID_CMD_RATING_INC, {5, 5, 5}},
      {"at 5: stays within 0 to 5", mixed, 12, ID_CMD_RATING_INC, {5, 5, 5}},
      {"uniform: one step down", mixed, 10, ID_CMD_RATING_DEC, {4, 4, 4}},
      {"rating 3 on files rated 3 clears it", threes, 20, ID_CMD_RATING_1 + 2, {0, 0, 0}},
  };
  std::vector<DWORD> undoable;
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    c.Select(step.selected, step.focused);
    const DWORD before = c.Manager().UndoQueueLength();
    c.window->Send(step.command);
    EXPECT_EQ(MarkStoredRatings(c, step.selected), step.ratings);
    undoable.push_back(c.Manager().UndoQueueLength() - before);
  }
  EXPECT_EQ(undoable[0], 1u);
  EXPECT_EQ(undoable[4], 1u);
  for (auto n = undoable.rbegin(); n != undoable.rend(); ++n)
    for (DWORD k = 0; k < *n; ++k) ASSERT_TRUE(c.Undo());
  EXPECT_EQ(MarkStoredRatings(c, mixed), (std::vector<double>{2, 2, 4}));
  EXPECT_EQ(MarkStoredRatings(c, threes), (std::vector<double>{3, 3, 3}));
}

// The file a group shows in its header bar is rejected alone; the header
// reads its states again.
TEST(FileWndMarkCommands, RejectingTheGroupsHeaderFileRejectsItAloneAndRefreshesTheHeader) {
  if (!testsupport::InFreshProcess()) return;
  MarkCatalogue c;
  ASSERT_TRUE(c.ready);
  VXFileWnd& window = *c.window->window;
  CRKCatFile5 record;
  ASSERT_EQ(c.Engine().GetFile(150, &record), 10001u);
  auto* header = new VXFileWndItem(&window, record);
  window.GetGroups().front()->SetKeyItem(header);
  {
    SCOPED_TRACE("without a focused item there is no group");
    c.Select({}, 0);
    c.window->Send(ID_CMD_RATING_REJECT_RESULTWND_GROUP);
    EXPECT_EQ(MarkStoredRatings(c, {150}), (std::vector<double>{-9}));
  }
  c.Select({1, 2}, 2);
  header->m_bStale = false;
  c.window->Send(ID_CMD_RATING_REJECT_RESULTWND_GROUP);
  EXPECT_EQ(MarkStoredRatings(c, {150, 1, 2}), (std::vector<double>{-1, -9, -9}));
  EXPECT_TRUE(header->m_bStale) << "the header item reads its states again";
  ASSERT_EQ(c.Manager().UndoQueueLength(), 1u);
  c.window->Send(ID_CMD_RATING_REJECT_RESULTWND_GROUP);
  EXPECT_EQ(MarkStoredRatings(c, {150}), (std::vector<double>{0})) << "a rejected file is no longer rejected";
  ASSERT_TRUE(c.Undo());
  EXPECT_EQ(MarkStoredRatings(c, {150}), (std::vector<double>{-1}));
}

TEST(FileWndMarkCommands, CollectionMarksAsOneTableEveryStepUndone) {
  if (!testsupport::InFreshProcess()) return;
  MarkCatalogue c;
  ASSERT_TRUE(c.ready);
  CRKEngine5& engine = c.Engine();
  using Members = std::map<int, std::vector<UINT>>;
  const int bookmarks = EType::eTypeBookmarks, red = EType::eTypePinRed, green = EType::eTypePinGreen;
  const int dotRed = EType::eTypeDotRed, flagOn = EType::eTypeFlagOn, flagOff = EType::eTypeFlagOff;
  struct Step {
    const char* name;
    std::vector<UINT> selected;
    UINT focused;
    UINT command;
    Members after;  // the collections looked at, with their members
  };
  const Step steps[] = {
      {"bookmark two", {1, 2}, 1, ID_CMD_COLLECTION_BOOKMARK_TOGGLE, {{bookmarks, {1, 2}}}},
      {"bookmark one in, one out: both in", {2, 3}, 2, ID_CMD_COLLECTION_BOOKMARK_TOGGLE, {{bookmarks, {1, 2, 3}}}},
      {"bookmark all members: all out", {1, 2, 3}, 1, ID_CMD_COLLECTION_BOOKMARK_TOGGLE, {{bookmarks, {}}}},
      {"red pin", {4, 5}, 4, ID_CMD_COLLECTION_PIN_RED, {{red, {4, 5}}}},
      {"green pin", {5}, 5, ID_CMD_COLLECTION_PIN_GREEN, {{red, {4, 5}}, {green, {5}}}},
      {"no pin: out of every pin", {4, 5}, 4, ID_CMD_COLLECTION_PIN_NONE, {{red, {}}, {green, {}}}},
      {"red dot", {6, 7}, 6, ID_CMD_COLLECTION_DOT_RED, {{dotRed, {6, 7}}}},
      {"red dot, the focused file without it", {6, 8}, 8, ID_CMD_COLLECTION_DOT_RED, {{dotRed, {6, 7, 8}}}},
      {"red dot, the focused file with it: off for all", {6, 7, 8}, 7, ID_CMD_COLLECTION_DOT_RED, {{dotRed, {}}}},
      {"flag on", {9, 10}, 9, ID_CMD_COLLECTION_FLAG_ON, {{flagOn, {9, 10}}, {flagOff, {}}}},
      {"next flag after the focused file's",
       {9, 11},
       9,
       ID_CMD_COLLECTION_FLAG_TOGGLE,
       {{flagOn, {10}}, {flagOff, {9, 11}}}},
      {"no flag", {9}, 9, ID_CMD_COLLECTION_FLAG_NONE, {{flagOn, {10}}, {flagOff, {11}}}},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    c.Select(step.selected, step.focused);
    const DWORD before = c.Manager().UndoQueueLength();
    c.window->Send(step.command);
    // The undo stack keeps the last ten tasks.
    EXPECT_EQ(c.Manager().UndoQueueLength(), std::min<DWORD>(before + 1, 10));
    for (const auto& [collection, members] : step.after)
      EXPECT_EQ(versionedtest::Members(engine, collection), members) << collection;
  }
  {
    SCOPED_TRACE("no pin without a selected file does nothing");
    c.Select({}, 0);
    const DWORD before = c.Manager().UndoQueueLength();
    c.window->Send(ID_CMD_COLLECTION_PIN_NONE);
    EXPECT_EQ(c.Manager().UndoQueueLength(), before);
  }
  for (int k = 0; k < 10; ++k) ASSERT_TRUE(c.Undo());
  EXPECT_EQ(versionedtest::Members(engine, bookmarks), (std::vector<UINT>{1, 2, 3}))
      << "the first two steps stay: the stack holds ten";
  for (int collection : {red, green, dotRed, flagOn, flagOff})
    EXPECT_EQ(versionedtest::Members(engine, collection), (std::vector<UINT>{})) << collection;
}

TEST(FileWndMarkCommands, LabelThirtyTogglesTheLabelAtIndexTwentyNine) {
  if (!testsupport::InFreshProcess()) return;
  MarkCatalogue c;
  ASSERT_TRUE(c.ready);
  CRKEngine5& engine = c.Engine();
  std::vector<CRKEngine5::SLabelDef> labels;
  for (int k = 1; k <= 30; ++k) {
    CRKEngine5::SLabelDef label;
    label.Name.Format(u"L%d", k);
    labels.push_back(label);
  }
  engine.XMPSetLabelDefs(labels);
  ASSERT_EQ(engine.XMPGetLabelDefs().size(), 30u);
  const auto label = [&](UINT file) {
    CString text;
    engine.Metabase().GetLabel(file, text);
    return plat::ToUtf8(std::u16string(text.GetString()));
  };
  c.Select({3, 4}, 3);
  c.window->Send(ID_CMD_LABEL_30);
  EXPECT_EQ(label(3), "L30");
  EXPECT_EQ(label(4), "L30");
  EXPECT_EQ(label(5), "");
  c.window->Send(ID_CMD_LABEL_30);
  EXPECT_EQ(label(3), "");
  ASSERT_TRUE(c.Undo());
  EXPECT_EQ(label(3), "L30");
  EXPECT_EQ(label(4), "L30");
}

TEST(FileWndMarkCommands, WhileProtectedFilesAreHiddenTheirProtectionStays) {
  if (!testsupport::InFreshProcess()) return;
  testsupport::ScopedEnv answers("ORVIDA_MESSAGEBOX_ANSWERS", "1,1,1,1");
  MarkCatalogue c;
  ASSERT_TRUE(c.ready);
  CRKEngine5& engine = c.Engine();
  COrvidaApp& app = c.program.framed.program.App();
  const int protection = EType::eTypeProtected;
  versionedtest::SetMembers(engine, protection, {5});
  ASSERT_FALSE(app.AreProtectedFilesShown());
  {
    SCOPED_TRACE("a selection with a protected file");
    c.Select({5, 6}, 6);
    const unsigned beeps = plat::ui::MessageBeepsForTesting();
    const std::string said = c.Said([&] { c.window->Send(ID_CMD_COLLECTION_PROTECTION_TOGGLE); });
    EXPECT_NE(said.find("VXR_MSG_FILEWND_PROTECTFILES_DISABLED"), std::string::npos) << said;
    EXPECT_EQ(plat::ui::MessageBeepsForTesting(), beeps + 1);
    EXPECT_EQ(versionedtest::Members(engine, protection), (std::vector<UINT>{5}));
    EXPECT_EQ(c.Manager().UndoQueueLength(), 0u);
  }
  {
    SCOPED_TRACE("unprotected files can still be protected");
    c.Select({6, 7}, 6);
    c.window->Send(ID_CMD_COLLECTION_PROTECTION_TOGGLE);
    EXPECT_EQ(versionedtest::Members(engine, protection), (std::vector<UINT>{5, 6, 7}));
  }
  {
    SCOPED_TRACE("removed from the protection collection shown");
    ASSERT_TRUE(c.window->Show(engine, {5, 6, 7}, VXFileWnd::eKindCollection, protection));
    c.Select({5}, 5);
    ASSERT_TRUE(c.window->Enabled(ID_CMD_COLLECTION_REMOVE));
    const std::string said = c.Said([&] { c.window->Send(ID_CMD_COLLECTION_REMOVE); });
    EXPECT_NE(said.find("VXR_MSG_FILEWND_PROTECTFILES_DISABLED"), std::string::npos) << said;
    EXPECT_EQ(versionedtest::Members(engine, protection), (std::vector<UINT>{5, 6, 7}));
  }
  {
    SCOPED_TRACE("shown protected files lose their protection");
    app.SetProtectedFilesShown(true);
    c.Select({5, 6}, 5);
    c.window->Send(ID_CMD_COLLECTION_REMOVE);
    EXPECT_EQ(versionedtest::Members(engine, protection), (std::vector<UINT>{7}));
  }
}

// The item's cell as the window's picture shows it (through a PNG at the path).
std::vector<uint32_t> MarkCellPixels(VXFileWnd& window, const VXFileWndItem& item, const std::string& png) {
  int width = 0, height = 0;
  const std::vector<uint32_t> all = plat::ui::GrabWidgetForTesting(window.GetSafeHwnd(), png, &width, &height);
  CRect cell;
  std::vector<uint32_t> pixels;
  if (all.empty() || !window.GetCellClientRect(item, cell)) return pixels;
  for (int y = std::max<LONG>(0, cell.top); y < std::min<LONG>(height, cell.bottom); ++y)
    for (int x = std::max<LONG>(0, cell.left); x < std::min<LONG>(width, cell.right); ++x)
      pixels.push_back(all[static_cast<size_t>(y) * width + x]);
  return pixels;
}

TEST(FileWndMarkCommands, TheCellShowsANewMarkAtOnceWithoutAReload) {
  if (!testsupport::InFreshProcess()) return;
  MarkCatalogue c;
  ASSERT_TRUE(c.ready);
  VXFileWnd& window = *c.window->window;
  const std::vector<VXFileWndItem*> items = window.GetItems();
  ASSERT_EQ(items.size(), kMarkFiles);
  VXFileWndItem* item = items.front();
  ASSERT_EQ(item->m_nFileID, 1u);
  const std::string png = c.program.framed.folder.Posix("cell.png");
  const auto cellPixels = [&] { return MarkCellPixels(window, *item, png); };
  const auto dotOn = [&] {
    VXFileWndItem::SIcon* icon = nullptr;
    return item->FindIcon(VXFileWndItem::eIconDotRed, icon) && icon->IsOn();
  };
  const std::vector<uint32_t> before = cellPixels();
  ASSERT_FALSE(before.empty());
  ASSERT_FALSE(item->m_bStale) << "the cell was painted with its states";
  ASSERT_FALSE(dotOn());
  c.Select({1, 2}, 1);
  const std::vector<uint32_t> selected = cellPixels();
  c.window->Send(ID_CMD_COLLECTION_DOT_RED);
  EXPECT_TRUE(item->m_bStale) << "the states are read again at the next paint";
  const std::vector<uint32_t> marked = cellPixels();
  EXPECT_TRUE(dotOn());
  EXPECT_NE(marked, selected) << "the red dot shows in the cell";
  EXPECT_EQ(window.GetItems(), items) << "the same items: nothing was loaded again";
}

// ---- the read-only attribute on disk

bool MarkWritable(const std::string& path) {
  return (std::filesystem::status(path).permissions() & std::filesystem::perms::owner_write) !=
         std::filesystem::perms::none;
}

void MarkSetWritable(const std::string& path, bool writable) {
  std::filesystem::permissions(path, std::filesystem::perms::owner_write,
                               writable ? std::filesystem::perm_options::add : std::filesystem::perm_options::remove);
}

TEST(FileWndMarkCommands, ReadOnlyToggleGivesEveryFileTheFocusedFilesStateOrFlipsAUniformOne) {
  if (!testsupport::InFreshProcess()) return;
  filetaskstest::Program program;
  ASSERT_TRUE(program.ready);
  const UINT folder = program.db.AddFolder("pics");
  const UINT locked = program.db.AddFile(folder, "pics/locked.jpg");
  const UINT open = program.db.AddFile(folder, "pics/open.jpg");
  const std::string lockedPath = program.db.Folder().Posix("pics/locked.jpg");
  const std::string openPath = program.db.Folder().Posix("pics/open.jpg");
  MarkSetWritable(lockedPath, false);
  filewndtest::CommandsWindow w(program.Engine(), 0);
  ASSERT_TRUE(w.ready);
  ASSERT_TRUE(w.Show(program.Engine(), {locked, open}, VXFileWnd::eKindFolder, folder));
  w.frame = &program.framed.frame;
  w.frame->SetActiveViewForTesting(w.window.get());
  struct Step {
    const char* name;
    UINT focused;
    bool lockedWritable, openWritable;
  };
  const Step steps[] = {
      {"mixed, the writable file focused: both writable", open, true, true},
      {"both writable: both read-only", locked, false, false},
      {"both read-only: both writable", open, true, true},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    w.window->ClearSelection();
    w.window->SelectFileIds({locked, open}, step.focused);
    w.Send(ID_CMD_FILE_READONLY_TOGGLE);
    EXPECT_EQ(MarkWritable(lockedPath), step.lockedWritable);
    EXPECT_EQ(MarkWritable(openPath), step.openWritable);
  }
  const DWORD before = program.Manager().UndoQueueLength();
  ASSERT_GE(before, 1u);
  w.Send(ID_EDIT_UNDO);
  EXPECT_FALSE(MarkWritable(lockedPath)) << "the last step undone";
  EXPECT_FALSE(MarkWritable(openPath));
  MarkSetWritable(lockedPath, true);
  MarkSetWritable(openPath, true);
}

}  // namespace

// A rating key paints the new stars before the catalogue is written; a
// refused write puts the old stars back on the screen and beeps, and the
// stored rating stays. Written, the new stars stay.
TEST(FileWndMarkCommands, ARatingWhoseWriteIsRefusedShowsTheOldStarsAgain) {
  if (!testsupport::InFreshProcess()) return;
  MarkCatalogue c;
  ASSERT_TRUE(c.ready);
  CRKEngine5& engine = c.Engine();
  ASSERT_TRUE(engine.Metabase().SetRating({1}, 2));
  VXFileWnd& window = *c.window->window;
  VXFileWndItem* item = window.GetItems().front();
  ASSERT_EQ(item->m_nFileID, 1u);
  const std::string png = c.program.framed.folder.Posix("stars.png");
  const auto cellPixels = [&] { return MarkCellPixels(window, *item, png); };
  c.Select({1}, 1);
  // The cells of this catalogue read no texts (its files hold no metadata
  // rows), so the stored rating is put on the item as a paint reads it.
  item->m_dRating = 2.0;
  window.Invalidate(FALSE);
  window.UpdateWindow();
  const std::vector<uint32_t> twoStars = cellPixels();
  ASSERT_FALSE(twoStars.empty());
  ASSERT_EQ(engine.DB().Execute(u"CREATE TRIGGER stars_refuse_insert BEFORE INSERT ON md_tag_data BEGIN SELECT "
                                u"RAISE(ABORT, 'refused'); END; CREATE TRIGGER stars_refuse_update BEFORE UPDATE "
                                u"ON md_tag_data BEGIN SELECT RAISE(ABORT, 'refused'); END; CREATE TRIGGER "
                                u"stars_refuse_delete BEFORE DELETE ON md_tag_data BEGIN SELECT RAISE(ABORT, "
                                u"'refused'); END;"),
            0);
  {
    SCOPED_TRACE("the write refused");
    const unsigned beeps = plat::ui::MessageBeepsForTesting();
    c.window->Send(ID_CMD_RATING_1 + 4);
    EXPECT_EQ(plat::ui::MessageBeepsForTesting(), beeps + 1);
    EXPECT_EQ(MarkStoredRatings(c, {1}), (std::vector<double>{2}));
    EXPECT_EQ(item->m_dRating, 2.0);
    EXPECT_EQ(cellPixels(), twoStars) << "the old stars show again";
    EXPECT_EQ(c.Manager().UndoQueueLength(), 0u);
  }
  ASSERT_EQ(engine.DB().Execute(u"DROP TRIGGER stars_refuse_insert; DROP TRIGGER stars_refuse_update; DROP TRIGGER "
                                u"stars_refuse_delete;"),
            0);
  {
    SCOPED_TRACE("the write taken");
    c.window->Send(ID_CMD_RATING_1 + 4);
    EXPECT_EQ(MarkStoredRatings(c, {1}), (std::vector<double>{5}));
    EXPECT_EQ(item->m_dRating, 5.0);
    EXPECT_NE(cellPixels(), twoStars) << "five stars show";
    EXPECT_TRUE(c.Undo());
    EXPECT_EQ(MarkStoredRatings(c, {1}), (std::vector<double>{2}));
  }
}
