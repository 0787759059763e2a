// The favourites window's commands on the offscreen platform over a real
// catalogue with files on disk: the enabling of every command as one table
// of (command, ordinary set, system set, read-only database, nothing
// focused), the dialogs still to come disabled; every command that changes
// something as one table of its catalogue state afterwards (files in
// categories and collections, files copied and moved on disk, the set's
// order and data) and again after its undo; the clipboard: a copy pasted
// is a new favourite of the same data, a system set refuses with its
// message, and a block cut in half, one announcing 0x40000000 ids and a
// category favourite of another database are refused with the set
// unchanged; the folder transfer stopping at a folder it cannot write and
// naming the folder after it.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/RKMemFile.h"
#include "base/VXProperty.h"
#include "base/VXPropertyContainer.h"
#include "engine/catalog/RKCollectionManager.h"
#include "src/app/dataexchange/VXClipboardManager.h"
#include "src/app/preferences/VXPropertyEditorDlg.h"
#include "src/app/tests/preferences/PropertyEditorTestSupport.h"
#include "src/app/tests/AppEngineTestSupport.h"
#include "src/app/tests/CommandUpdateState.h"
#include "src/app/tests/events/AppEventsTestSupport.h"
#include "src/app/tests/panes/FavWndTestSupport.h"
#include "testsupport/FileFaults.h"
#include "testsupport/FreshProcess.h"
#include "testsupport/ScopedEnv.h"
#include "ui/AfxRes.h"
#include "ui/MessageBox.h"


namespace {

// Both the Flag favourite and the checks of its members go by this one id, so the collection a row
// reads is the one its command worked on.
constexpr int kFavCmdFlagCollection = 11;

// Adds a small catalogue to the base rig: three files in one source folder, three categories and
// two empty target folders. The rows mostly select two of the three files, so the third shows
// whether a command touched more than the selection.
struct FavCommandsRig : favtest::Rig {
  FavCommandsRig() {
    source = db.AddFolder("src");
    // The order here is relied on by index: files[0] is a.jpg, files[1] b.jpg and files[2] c.jpg.
    // The tests build their expected id lists and folder contents from that.
    for (const char* name : {"a.jpg", "b.jpg", "c.jpg"}) files.push_back(db.AddFile(source, std::string("src/") + name));
    rock = AddCategory(u"Rock");
    jazz = AddCategory(u"Jazz");
    blues = AddCategory(u"Blues");
    first = db.AddFolder("first");
    second = db.AddFolder("second");
  }
  // The names and their order are the baseline "Music,Blues,Backup,Flag,Script,Stamp,Print" that
  // the rows expect from Stored(); a favourite added or moved here changes those strings. The
  // flags go to the set, so the same favourites can be shown as an ordinary set or as a system
  // one.
  CRKFavWnd& ShowEveryKind(UINT flags = 0) {
    return Show({favtest::Make(u"Music", CRKFavorite::eTypeGroup, {rock, jazz}),
                 favtest::Make(u"Blues", CRKFavorite::eTypeGroup, {blues}),
                 favtest::Make(u"Backup", CRKFavorite::eTypeFolder, {first, second}),
                 favtest::Make(u"Flag", CRKFavorite::eTypeCollection, {kFavCmdFlagCollection}),
                 favtest::Make(u"Script", CRKFavorite::eTypeScript, {}, {u"S1"}),
                 favtest::Make(u"Stamp", CRKFavorite::eTypeMDTemplate, {}, {u"T1"}),
                 favtest::Make(u"Print", CRKFavorite::eTypePrintTemplate, {}, {u"Sheet"})},
                flags);
  }
  // The state is read as an int so that it compares directly with the 0 and 1 columns of the
  // enabling table.
  int Enabled(UINT command) { return apptest::UpdateCommand(*wnd, command).enabled; }
  // Sent, not posted: the handler has finished when this returns, so a test can look at the
  // catalogue on the next line. It goes straight to the window without asking for the enabled
  // state first.
  void Command(UINT command) { wnd->SendMessage(WM_COMMAND, command, 0); }
  std::vector<UINT> Members(int collection) {
    std::vector<UINT> oids;
    Engine().CollectionManager().GetCollectionOids(collection, oids);
    return oids;
  }
  // Joins ids with single spaces in the order given, so {4, 7} becomes "4 7" and an empty list
  // becomes "". Comparing these strings therefore checks the order as well as the contents, and a
  // failure prints readable ids.
  static std::string Ids(const std::vector<UINT>& ids) {
    std::string text;
    for (UINT id : ids) text += (text.empty() ? "" : " ") + std::to_string(id);
    return text;
  }
  // The names come from the folder on disk and not from the catalogue, so a command that changed
  // the records without touching the files would be noticed.
  std::string Disk(const char* folder) {
    std::string text;
    for (const std::string& name : db.Disk(folder)) text += (text.empty() ? "" : " ") + name;
    return text;
  }

  // Ids handed out by the catalogue while the constructor runs. They depend on what was added
  // before, so the tests use these fields and never a literal id for a folder or category.
  UINT source = 0, rock = 0, jazz = 0, blues = 0, first = 0, second = 0;
  std::vector<UINT> files;
};

}  // namespace

TEST(FavWndCommands, EachCommandIsEnabledByItsRuleAndTheDialogsStillToComeAreNot) {
  if (!testsupport::InFreshProcess()) return;
  FavCommandsRig rig;
  ASSERT_TRUE(rig.ready);
  CTZLLogfile log;
  VXFileSystem files;
  // The second catalogue lies beside the rig's own and is opened read-only by the last argument.
  // The log and the file system are declared before it because it holds pointers to them: locals
  // are destroyed in reverse order, so both outlive the engine.
  std::unique_ptr<CRKEngine5> readOnly = apptest::OpenTestCatalogue(&log, &files, rig.folder, u"readonly", true);
  ASSERT_NE(readOnly, nullptr);
  ASSERT_TRUE(readOnly->IsReadOnly());
  using W = CRKFavWnd;
  // The four numbers of a row are the expected enabled state for an ordinary set, a system set, a
  // read-only database and no focus. The focused favourite is Music, a category favourite, yet the
  // folder and collection commands expect 1 as well: enabling does not look at the kind of the
  // favourite. The rows with four zeros at the end are the dialogs still to come.
  const struct {
    const char* name;
    UINT command;
    int ordinary, system, readOnly, unfocused;
  } rows[] = {
      {"properties", W::eCmdProperties, 1, 0, 0, 0},
      {"delete", W::eCmdDelete, 1, 0, 0, 0},
      {"move up", W::eCmdMoveUp, 1, 0, 0, 0},
      {"move down", W::eCmdMoveDown, 1, 0, 0, 0},
      {"cut, like delete", ID_EDIT_CUT, 1, 0, 0, 0},
      {"collection add", W::eCmdColAdd, 1, 0, 0, 0},
      {"collection remove", W::eCmdColRemove, 1, 0, 0, 0},
      {"placeholder", W::eCmdPlaceholder, 1, 0, 0, 1},
      {"folder go to", W::eCmdFolderGoto, 1, 1, 0, 0},
      {"folder copy", W::eCmdFolderCopy, 1, 1, 0, 0},
      {"folder move", W::eCmdFolderMove, 1, 1, 0, 0},
      {"category go to", W::eCmdGroupGoto, 1, 1, 0, 0},
      {"assign", W::eCmdGroupAssign, 1, 1, 0, 0},
      {"unassign", W::eCmdGroupUnAssign, 1, 1, 0, 0},
      {"collection go to", W::eCmdColGoto, 1, 1, 0, 0},
      {"template apply", W::eCmdTemplApply, 1, 1, 0, 0},
      {"renamer apply", W::eCmdRenamerApply, 1, 1, 0, 0},
      {"application", W::eCmdAppExecute, 1, 1, 1, 0},
      {"copy", ID_EDIT_COPY, 1, 1, 1, 0},
      {"shortcut dialog", W::eCmdShortcutEdit, 0, 0, 0, 0},
      {"script manager", W::eCmdScriptRun, 0, 0, 0, 0},
      {"template selector", W::eCmdTemplAdd, 0, 0, 0, 0},
      {"renamer preset selector", W::eCmdRenamerAdd, 0, 0, 0, 0},
      {"import/export selector", W::eCmdImpExpAdd, 0, 0, 0, 0},
      {"import/export manager", W::eCmdImpExpApply, 0, 0, 0, 0},
      {"print selector", W::eCmdPrintAdd, 0, 0, 0, 0},
      {"print", W::eCmdPrintExecute, 0, 0, 0, 0},
  };
  // Runs the whole table for one state; the function passed in picks the column. The lambdas
  // capture nothing, so they convert to a plain function pointer, and decltype(rows[0]) names the
  // unnamed row type, already as a const reference.
  const auto check = [&](const char* state, int (*want)(decltype(rows[0])&)) {
    for (const auto& row : rows) EXPECT_EQ(rig.Enabled(row.command), want(row)) << row.name << ", " << state;
  };
  rig.ShowEveryKind();
  rig.Focus(u"Music");
  check("an ordinary set", [](decltype(rows[0])& r) { return r.ordinary; });
  // Clears the focus while the ordinary set is still shown, so the difference to the check before
  // comes from the missing focus alone.
  rig.wnd->SetFocusItem(nullptr, false);
  check("nothing focused", [](decltype(rows[0])& r) { return r.unfocused; });
  // The set is shown anew with the system flag, so Music has to be focused again before the table
  // is checked.
  rig.ShowEveryKind(CRKFavoriteSet::eFlagSystem);
  rig.Focus(u"Music");
  check("a system set", [](decltype(rows[0])& r) { return r.system; });
  // Sent anyway (a key the hot-key manager translates), they change nothing.
  const std::string stored = rig.Stored();
  // With files selected, the collection command would have something to add. Without this line the
  // empty collection checked below would prove nothing.
  rig.host.selected = rig.files;
  // Music is a target for deleting and moving, Flag for adding to a collection, so each command
  // gets a focused favourite on which it would have an effect in an ordinary set.
  for (const char16_t* focus : {u"Music", u"Flag"}) {
    rig.Focus(focus);
    for (UINT command : {UINT{W::eCmdDelete}, UINT{W::eCmdMoveDown}, UINT{W::eCmdPlaceholder}, UINT{W::eCmdColAdd}})
      rig.Command(command);
  }
  EXPECT_EQ(rig.Stored(), stored);
  EXPECT_TRUE(rig.Members(kFavCmdFlagCollection).empty());
  rig.Focus(u"Music");
  // Exchanges the engine the program hands out while the window and its focus stay as they are.
  // The commands have to ask for the current engine each time their state is updated.
  rig.program->App().LendEngineForTesting(readOnly.get());
  check("a read-only database", [](decltype(rows[0])& r) { return r.readOnly; });
  // The rig's engine goes back to the program before the read-only one is closed, so the program
  // never holds an engine that is already closed.
  rig.program->App().LendEngineForTesting(&rig.Engine());
  readOnly->Close(nullptr, 0);
}

TEST(FavWndCommands, EachCommandChangesTheCatalogueAndItsUndoGivesTheStateBefore) {
  if (!testsupport::InFreshProcess()) return;
  FavCommandsRig rig;
  ASSERT_TRUE(rig.ready);
  rig.ShowEveryKind();
  CRKEngine5& engine = rig.Engine();
  const std::vector<UINT> ab{rig.files[0], rig.files[1]};
  const std::string abText = FavCommandsRig::Ids(ab);
  using W = CRKFavWnd;
  // Edits the category list to a name that names nothing and one that does.
  rig.wnd->SetPropertiesRunnerForTesting([&](VXPropertyEditorDlg& dialog) -> INT_PTR {
    return editortest::RunEditor(
        dialog,
        [&](VXPropertyEditorDlg& d) {
          // A property need not be in each container, hence the null checks. The list text holds
          // an unknown name, "Blues" with blanks around it and "Blues" once more; the row expects
          // one id from these three lines, that of the Blues category.
          for (VXPropertyContainer* container : d.GetEditedContainers()) {
            if (VXProperty* list = container->GetProperty(W::CProperties::ePropCategoryList))
              list->SetString(u"Nowhere\r\n  Blues \r\nBlues");
            if (VXProperty* name = container->GetProperty(W::CProperties::ePropName)) name->SetString(u"Renamed");
          }
          return true;
        },
        {IDOK});
  });
  const auto favourite = [&](const char16_t* name) {
    CRKFavoriteSet set;
    EXPECT_EQ(engine.GetFavoriteSet(rig.setId, &set), 10001u);
    for (const CRKFavorite& f : set.Favorites())
      if (f.Data().Name == name) return favtest::Utf8(f.Data().Name) + " " + FavCommandsRig::Ids(f.Data().IDs);
    return std::string("<none>");
  };
  // The state function is called before the command, after it and after the undo, so it must read
  // the catalogue or the disk afresh each time. A row marked undoable must add exactly one entry
  // to the undo queue, even when the command leaves the order as it was.
  struct Row {
    const char* name;
    UINT command;
    const char16_t* focus;
    std::function<std::string()> state;
    std::string after;
    bool undoable;
    std::function<void()> prepare = {};
  };
  // In the unassign row prepare puts a, b and c into both categories; the command takes the
  // selected a and b out, which leaves files[2] in each. Moving the first favourite up or the last
  // one down keeps the order but still queues an undo entry. The copy row has no undo, and its
  // files stay on disk for the move after the loop.
  const Row rows[] = {
      {"assign the selection to both categories", W::eCmdGroupAssign, u"Music",
       [&] { return FavCommandsRig::Ids(rig.GroupFiles(rig.rock)) + "|" + FavCommandsRig::Ids(rig.GroupFiles(rig.jazz)); },
       abText + "|" + abText, true},
      {"unassign", W::eCmdGroupUnAssign, u"Music",
       [&] { return FavCommandsRig::Ids(rig.GroupFiles(rig.rock)) + "|" + FavCommandsRig::Ids(rig.GroupFiles(rig.jazz)); },
       std::to_string(rig.files[2]) + "|" + std::to_string(rig.files[2]), true,
       [&] {
         // After the undo of this row the three files are still in both categories, so Rock is not
         // empty when the assignment without a selection is tried further down.
         engine.AddGroupFiles(rig.rock, rig.files, false, 0);
         engine.AddGroupFiles(rig.jazz, rig.files, false, 0);
       }},
      {"add to the collection", W::eCmdColAdd, u"Flag",
       [&] { return FavCommandsRig::Ids(rig.Members(kFavCmdFlagCollection)); }, abText, true},
      {"remove from it", W::eCmdColRemove, u"Flag",
       [&] { return FavCommandsRig::Ids(rig.Members(kFavCmdFlagCollection)); }, std::to_string(rig.files[2]), true,
       [&] { engine.CollectionManager().CollectionAddFiles(kFavCmdFlagCollection, rig.files, true); }},
      {"move up", W::eCmdMoveUp, u"Flag", [&] { return rig.Stored(); },
       "Music,Blues,Flag,Backup,Script,Stamp,Print", true},
      {"move the first up: unchanged", W::eCmdMoveUp, u"Music", [&] { return rig.Stored(); },
       "Music,Blues,Backup,Flag,Script,Stamp,Print", true},
      {"move the last down: unchanged", W::eCmdMoveDown, u"Print", [&] { return rig.Stored(); },
       "Music,Blues,Backup,Flag,Script,Stamp,Print", true},
      {"move down", W::eCmdMoveDown, u"Music", [&] { return rig.Stored(); },
       "Blues,Music,Backup,Flag,Script,Stamp,Print", true},
      {"delete", W::eCmdDelete, u"Script", [&] { return rig.Stored(); }, "Music,Blues,Backup,Flag,Stamp,Print", true},
      {"a placeholder at the end", W::eCmdPlaceholder, u"Music", [&] { return rig.Stored(); },
       "Music,Blues,Backup,Flag,Script,Stamp,Print,***", true},
      {"properties: unknown names dropped, repeats once", W::eCmdProperties, u"Music",
       [&] { return favourite(u"Music") + "/" + favourite(u"Renamed"); },
       "<none>/Renamed " + std::to_string(rig.blues), true},
      {"cut changes nothing", ID_EDIT_CUT, u"Music", [&] { return rig.Stored(); },
       "Music,Blues,Backup,Flag,Script,Stamp,Print", false},
      {"copy to both folders", W::eCmdFolderCopy, u"Backup",
       [&] { return rig.Disk("src") + "|" + rig.Disk("first") + "|" + rig.Disk("second"); },
       "a.jpg b.jpg c.jpg|a.jpg b.jpg|a.jpg b.jpg", false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Each row starts from a reloaded set with its own selection and focus, so nothing the row
    // before left in the window carries over.
    rig.Reload();
    rig.host.selected = ab;
    rig.Focus(row.focus);
    if (row.prepare) row.prepare();
    // Taken after prepare, so the undo has to lead back to the prepared state and not to an empty
    // one.
    const std::string before = row.state();
    // The queue is compared with its length just before the command, which keeps the check
    // independent of what earlier rows left in it.
    const size_t queued = rig.Tasks().UndoQueueLength();
    rig.Command(row.command);
    EXPECT_EQ(row.state(), row.after);
    if (!row.undoable) {
      EXPECT_EQ(rig.Tasks().UndoQueueLength(), queued) << "nothing to undo";
      continue;
    }
    // Checked before calling Undo: if the command queued nothing, Undo would act on some other
    // entry or on none, and the comparison after it would mislead.
    ASSERT_EQ(rig.Tasks().UndoQueueLength(), queued + 1);
    ASSERT_TRUE(rig.Tasks().Undo());
    EXPECT_EQ(row.state(), before) << "after the undo";
  }
  // The copy to both folders is the one transfer among the rows, so the count is 1 however many
  // folders it served. It has to be read before the move below raises it again.
  EXPECT_EQ(rig.host.busyCalls, 1) << "the transfer holds the container busy";
  EXPECT_FALSE(rig.host.busy);

  // A move takes the files along; a pending reload is started afterwards.
  rig.Reload();
  rig.Focus(u"Backup");
  rig.host.selected = {rig.files[2]};
  // Stands for a reload that became due while the container was busy; the single timer counted
  // below shows that the command picked it up after the transfer.
  rig.host.pending = true;
  rig.Command(W::eCmdFolderMove);
  // Backup names two folders, and a file can be moved away from its place just once. So c.jpg goes
  // from src to first and from there to second, and first is left with the a.jpg and b.jpg of the
  // copy row. The catalogue's folder for the file must agree with the disk.
  EXPECT_EQ(rig.Disk("src"), "a.jpg b.jpg");
  EXPECT_EQ(rig.Disk("first"), "a.jpg b.jpg") << "moved to the first, then on to the second";
  EXPECT_EQ(rig.Disk("second"), "a.jpg b.jpg c.jpg");
  EXPECT_EQ(engine.GetFileFolder(rig.files[2]), rig.second);
  EXPECT_EQ(rig.host.reloadTimers, 1);

  // Without a selection or a file window the commands do nothing.
  const unsigned beeps = plat::ui::MessageBeepsForTesting();
  rig.host.selected.clear();
  rig.Focus(u"Music");
  const std::vector<UINT> inRock = rig.GroupFiles(rig.rock);
  rig.Command(W::eCmdGroupAssign);
  EXPECT_EQ(rig.GroupFiles(rig.rock), inRock);
  rig.host.fileWindow = false;
  rig.Focus(u"Backup");
  rig.Command(W::eCmdFolderCopy);
  EXPECT_EQ(plat::ui::MessageBeepsForTesting(), beeps + 1) << "no file window beeps";

  // Deleting the last favourite leaves the window empty; deleting one in
  // the middle of a column focuses the one now at its row.
  rig.program->Setting(CAppSettings::ePrefFavoritesCompact)->SetBool(false);
  rig.Show({favtest::Make(u"One", CRKFavWnd::kTypePlaceholder), favtest::Make(u"Two", CRKFavWnd::kTypePlaceholder),
            favtest::Make(u"Three", CRKFavWnd::kTypePlaceholder)});
  rig.wnd->RecalcLayout();
  ASSERT_EQ(rig.wnd->GetColumns(), 1);
  rig.Focus(u"Two");
  // Two stood at row 1, and once it is gone Three is at row 1. The two deletes after that set no
  // focus themselves, so they also show that the focus moved on to a favourite that still exists.
  rig.Command(W::eCmdDelete);
  ASSERT_NE(rig.wnd->GetFocusItem(), nullptr);
  EXPECT_EQ(favtest::Utf8(rig.wnd->GetFocusItem()->m_favorite.Data().Name), "Three");
  rig.Command(W::eCmdDelete);
  rig.Command(W::eCmdDelete);
  EXPECT_TRUE(rig.wnd->GetItems().empty());
  EXPECT_EQ(rig.wnd->GetFocusItem(), nullptr);
  EXPECT_EQ(rig.Stored(), "");
}

TEST(FavWndCommands, ACopyPastesAsANewFavouriteAndBlocksThatDoNotHoldOneAreRefused) {
  if (!testsupport::InFreshProcess()) return;
  // Answers the message boxes without a user; the "-> 1" at the end of the expected texts is that
  // answer. It is set before the rig so that it outlasts the program.
  testsupport::ScopedEnv answers("ORVIDA_MESSAGEBOX_ANSWERS", "1,1,1,1");
  FavCommandsRig rig;
  ASSERT_TRUE(rig.ready);
  rig.ShowEveryKind();
  // Works on a copy of the item's favourite, gives it a description and a colour and puts it back
  // as the first of the set, which is where Music stands. The items hold their own favourite, so
  // Reload is needed before the copy command can see the new values.
  CRKFavorite music = rig.Item(u"Music")->m_favorite;
  music.Data().Description = u"Loud";
  music.Data().Flags = CRKFavorite::eFlagBackColor;
  music.Data().BackColor = 0x102030;
  rig.wnd->GetSet()->Favorites().front() = music;
  rig.wnd->Reload();
  rig.Focus(u"Music");
  rig.wnd->SendMessage(WM_COMMAND, ID_EDIT_COPY, 0);
  CString text;
  // The copy puts two forms on the clipboard: the plain name for other programs, read here, and
  // the window's own block, which enables the paste.
  ASSERT_TRUE(rig.program->App().GetClipboardManager()->PasteText(text));
  EXPECT_EQ(favtest::Utf8(text), "Music") << "the name as text";
  EXPECT_EQ(rig.Enabled(ID_EDIT_PASTE), 1);
  rig.Focus(u"Blues");
  rig.wnd->SendMessage(WM_COMMAND, ID_EDIT_PASTE, 0);
  // Blues is at index 1, so the new favourite lands at index 2, and that index is read from the
  // stored set below.
  EXPECT_EQ(rig.Stored(), "Music,Blues,Music,Backup,Flag,Script,Stamp,Print") << "after the focused item";
  CRKFavoriteSet stored;
  ASSERT_EQ(rig.Engine().GetFavoriteSet(rig.setId, &stored), 10001u);
  const CRKFavorite& pasted = stored.Favorites()[2];
  EXPECT_NE(favtest::Utf8(pasted.Data().ID), favtest::Utf8(music.Data().ID)) << "a fresh id";
  // A missing id would also differ from the original one, so the check above is not enough by
  // itself.
  EXPECT_FALSE(pasted.Data().ID.IsEmpty());
  EXPECT_EQ(pasted.Data().IDs, music.Data().IDs);
  EXPECT_EQ(favtest::Utf8(pasted.Data().Description), "Loud");
  EXPECT_EQ(pasted.Data().BackColor, 0x102030u);
  EXPECT_EQ(pasted.Data().Flags, CRKFavorite::eFlagBackColor);

  // Blocks another program or database put there, each refused.
  VXClipboardManager& clipboard = *rig.program->App().GetClipboardManager();
  // Puts the given bytes under the window's own format and header. The paste therefore accepts the
  // block as one of its own and has to find the fault in the contents.
  const auto place = [&](const std::vector<BYTE>& bytes) {
    CRKMemFile stream(false, 4096, 4096);
    if (!bytes.empty()) stream.Write(bytes.data(), static_cast<UINT>(bytes.size()));
    ASSERT_TRUE(clipboard.Open(true));
    EXPECT_TRUE(clipboard.SetClipboardData(CRKFavWnd::kClipboardFormat, stream, CRKFavWnd::kClipboardHeader));
    clipboard.Close();
  };
  // Lets the window's own writer build a block for a database id of choice and returns the raw
  // bytes. Storing leaves the stream at its end, so it is wound back before reading; otherwise
  // there would be nothing left to read.
  const auto block = [&](const CRKFavorite& favorite, const CString& database) {
    CRKMemFile stream(false, 4096, 4096);
    CRKFavWnd::StoreClipboardBlock(stream, favorite, database);
    std::vector<BYTE> bytes(static_cast<size_t>(stream.GetFileSize()));
    stream.Seek(0, CRKFile::eSeekBegin);
    stream.Read(bytes.data(), static_cast<UINT>(bytes.size()));
    return bytes;
  };
  std::vector<BYTE> half = block(music, rig.Engine().GetUniqueIDString());
  half.resize(half.size() / 2);
  // Written field by field in the favourite's stream order and ended right after the id count,
  // with no ids behind it. At four bytes an id, 0x40000000 ids need 2^32 bytes, which wraps to 0
  // in 32 bits. A reader has to hold the count against the bytes that are left before it reserves
  // memory.
  CRKMemFile huge(false, 4096, 4096);
  huge << CRKFavorite::kVersion << CString(u"ID") << 10 << CString(u"Huge") << CString() << DWORD(0) << 0 << DWORD(0)
       << DWORD(0) << DWORD(0x40000000);
  std::vector<BYTE> hugeBytes(static_cast<size_t>(huge.GetFileSize()));
  huge.Seek(0, CRKFile::eSeekBegin);
  huge.Read(hugeBytes.data(), static_cast<UINT>(hugeBytes.size()));
  const std::string storedBefore = rig.Stored();
  // Two ways to refuse: a damaged block beeps and says nothing, while an intact favourite whose
  // category ids belong to another database gets a message and no beep.
  const struct {
    const char* name;
    std::vector<BYTE> bytes;
    bool beeps;
    std::string said;
  } refused[] = {
      {"a block cut in half", half, true, ""},
      {"a block announcing 0x40000000 ids", hugeBytes, true, ""},
      {"a category favourite of another database", block(music, u"{another-database}"), false,
       "This favorite was copied in another database. -> 1"},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.name);
    place(c.bytes);
    const unsigned beeps = plat::ui::MessageBeepsForTesting();
    const std::string said = appevents::Said(rig.folder, [&] { rig.wnd->SendMessage(WM_COMMAND, ID_EDIT_PASTE, 0); });
    EXPECT_EQ(plat::ui::MessageBeepsForTesting(), beeps + (c.beeps ? 1 : 0));
    // Compares both ways, so a damaged block that brought up a message fails as surely as a
    // foreign one that brought up none.
    EXPECT_EQ(said.empty(), c.said.empty()) << said;
    if (!c.said.empty()) EXPECT_NE(said.find(c.said), std::string::npos) << said;
    EXPECT_EQ(rig.Stored(), storedBefore) << "nothing added";
  }
  // A kind without object ids is the same in every database.
  rig.Reload();
  rig.Focus(u"Print");
  // A script is named by text and has no object ids, so the foreign database id does not matter
  // here. Print is the last favourite, which puts the pasted one at the very end.
  place(block(favtest::Make(u"Elsewhere", CRKFavorite::eTypeScript, {}, {u"S9"}), u"{another-database}"));
  rig.wnd->SendMessage(WM_COMMAND, ID_EDIT_PASTE, 0);
  EXPECT_EQ(rig.Stored(), storedBefore + ",Elsewhere");

  // The clipboard still holds the script block accepted a moment ago, so it is the set and not the
  // block that makes this paste fail.
  rig.ShowEveryKind(CRKFavoriteSet::eFlagSystem);
  rig.Focus(u"Music");
  const std::string systemBefore = rig.Stored();
  const std::string said = appevents::Said(rig.folder, [&] { rig.wnd->SendMessage(WM_COMMAND, ID_EDIT_PASTE, 0); });
  EXPECT_NE(said.find("Favorites cannot be pasted into this set. -> 1"), std::string::npos) << said;
  EXPECT_EQ(rig.Stored(), systemBefore);
}

TEST(FavWndCommands, ACopyToThreeFoldersStopsAtTheOneItCannotWriteAndNamesTheFolderAfterIt) {
  if (!testsupport::InFreshProcess()) return;
  testsupport::ScopedEnv answers("ORVIDA_MESSAGEBOX_ANSWERS", "1,1,1,1,1,1");
  FavCommandsRig rig;
  ASSERT_TRUE(rig.ready);
  const UINT locked = rig.db.AddFolder("locked");
  const UINT third = rig.db.AddFolder("third");
  namespace fs = std::filesystem;
  // Read and execute without write: the folder can still be listed, which the check of its
  // contents needs, but no file can be created in it.
  fs::permissions(rig.db.Folder().Posix("locked"), fs::perms::owner_read | fs::perms::owner_exec);
  // The folder that fails stands in the middle: the one before it shows that finished copies stay,
  // the one after it that the transfer does not go on.
  rig.Show({favtest::Make(u"Three", CRKFavorite::eTypeFolder, {rig.first, locked, third})});
  rig.Focus(u"Three");
  rig.host.selected = {rig.files[0]};
  // Declared outside the block so that the text outlives the scope that enforces the permissions.
  std::string said;
  {
    // Root passes the permission bits by; the test holds itself to them.
    testsupport::ScopedPermissionChecks checked;
    said = appevents::Said(rig.folder, [&] { rig.wnd->SendMessage(WM_COMMAND, CRKFavWnd::eCmdFolderCopy, 0); });
  }
  // Write access is given back before the first assertion, so it is restored even when one of
  // those below ends the test early.
  fs::permissions(rig.db.Folder().Posix("locked"), fs::perms::owner_all);
  EXPECT_EQ(rig.Disk("first"), "a.jpg");
  EXPECT_EQ(rig.Disk("locked"), "");
  EXPECT_EQ(rig.Disk("third"), "") << "not reached";
  const std::string notReached = "The files did not reach all folders of this favorite. -> 1\n";
  // The length is checked first because the sizes are unsigned: with a shorter text the
  // subtraction below would wrap around and substr would throw.
  ASSERT_GE(said.size(), notReached.size()) << said;
  EXPECT_EQ(said.substr(said.size() - notReached.size()), notReached)
      << "the message comes last, after the failing copy's own report:\n" << said;
  // Each message ends in a line feed, so more than one means that something was reported before
  // the closing message.
  EXPECT_GT(std::count(said.begin(), said.end(), '\n'), 1) << "the failing copy reported its error:\n" << said;
  const std::string log = rig.program->Log();
  const size_t named = log.find("did not reach these folders: ");
  ASSERT_NE(named, std::string::npos) << log;
  // Cuts out the single log line with the folder names, since "locked" may well appear elsewhere
  // in the log. If no line feed follows, the length becomes very large and substr stops at the end
  // of the text.
  const std::string line = log.substr(named, log.find('\n', named) - named);
  EXPECT_NE(line.find("third"), std::string::npos) << "the third is named: " << line;
  EXPECT_EQ(line.find("locked"), std::string::npos) << "the failing one reports itself: " << line;
}
