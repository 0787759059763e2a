// The category tree's editing, clipboard, paste and drop over the real
// catalogue of ViewPaneGroupTreeCtrlTestSupport.h on the offscreen
// platform, questions answered from ORVIDA_MESSAGEBOX_ANSWERS and the
// messages read from what the answered boxes say on standard error: new
// categories take the first free default name and go onto the undo stack;
// a rename to a sibling's name or an invalid name shows its message and
// opens the editor again with the typed text; deleting asks unless Ctrl is
// held; drops of categories are refused onto themselves, their
// descendants, the root and a clashing sibling name (except under Alt);
// files dropped with the move effect leave their source category; folders
// become sealed formula categories that hold exactly the folder's files,
// and a folder whose location the formula cannot carry is refused with a
// message; the clipboard's text lines and a list of another catalogue.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "base/BitVector.h"
#include "engine/catalog/RKCollectionManager.h"
#include "engine/catalog/RKFolder5.h"
#include "engine/catalog/RKGroup5.h"
#include "engine/core/RKEngine5.h"
#include "src/app/dataexchange/VXClipboardManager.h"
#include "src/app/dbview/ViewPaneGroupTreeCtrl.h"
#include "src/app/dialogs/DlgGroupAddMulti.h"
#include "src/app/preferences/VXPropertyEditorDlg.h"
#include "src/app/tests/preferences/PropertyEditorTestSupport.h"
#include "src/app/tasks/RKTaskManager.h"
#include "src/app/tasks/RKTasksGroup.h"
#include "src/app/tests/dbview/ViewPaneGroupTreeCtrlTestSupport.h"
#include "testsupport/FreshProcess.h"
#include "testsupport/ModalScript.h"
#include "testsupport/ScopedEnv.h"
#include "ui/Keyboard.h"
#include "ui/MessageBox.h"
#include "ui/PopupMenusTesting.h"
#include "win32/ShellDrop.h"
#include "ui/WinUser.h"

namespace {

using namespace grouptreeviewtest;

// Adds the task and clipboard managers to the fixture's rig, and gives the tests helpers that read
// categories back. A test moves the tree's selection with Focus or Loaded, sends a command or
// calls a drop or paste method, then compares what ChildNames, ChildNamed, Name and Files report.
// These four ask the engine rather than the tree, so an expectation on them is about the stored
// catalogue and not about what the tree happens to show. Nothing here may be used before ready has
// been asserted, as Tasks() dereferences a pointer that the constructor's start-up has to provide.
struct EditingRig : Rig {
  EditingRig() {
    // The && chain stops at the first failure: the managers are not started on a rig that did not
    // come up, and a manager that fails to start clears ready, so the ASSERT on ready ends the
    // test before any work is done.
    ready = ready && program.App().StartTaskManagerForTesting() && program.App().CreateClipboardManagerForTesting();
  }
  CRKTaskManager& Tasks() { return *program.App().GetTaskManager(); }
  // The menu commands carry no category of their own and act on the focused one, so a test has to
  // set it first. Reading the focused node back turns a selection that did not take effect into
  // false, instead of letting the next command work on some other category.
  bool Focus(UINT id) {
    tree.SelectGroups({id});
    const auto node = tree.GetFocusedNode();
    return node && node->CategoryId == id;
  }
  // The category's item, its branch loaded (the selection moves to it).
  HTREEITEM Loaded(UINT id) {
    // Selecting comes before the lookup because it is what loads the branch. As the selection
    // moves, a test that needs a certain category dragged calls Loaded for its targets first and
    // Focus for the dragged category last.
    tree.SelectGroups({id});
    return Item(id);
  }
  // The names of the category's children as the engine reads them.
  std::vector<std::string> ChildNames(UINT id) {
    // A parent that cannot be read gives the single entry "<unread>", not an empty list, so a
    // comparison with "no children" cannot pass on a failed read. A child id without a record
    // keeps its place in the list as "<gone>".
    std::vector<std::string> out;
    CRKGroup5 record;
    if (db.Engine().GetGroup(id, &record) != 10001u) return {"<unread>"};
    for (UINT child : record.Children()) {
      CRKGroup5 c;
      out.push_back(db.Engine().GetGroup(child, &c) == 10001u ? Utf8(c.Name()) : "<gone>");
    }
    return out;
  }
  // Returns the id of the first child of that name in the parent's own order. 0 stands both for no
  // such child and for an unreadable parent, so the tests use the result as a truth value before
  // they use it as an id.
  UINT ChildNamed(UINT parent, const char16_t* name) {
    CRKGroup5 record;
    if (db.Engine().GetGroup(parent, &record) != 10001u) return 0;
    for (UINT child : record.Children()) {
      CRKGroup5 c;
      if (db.Engine().GetGroup(child, &c) == 10001u && c.Name() == name) return child;
    }
    return 0;
  }
  // A failed read gives "<gone>", which is how the tests see that a category was deleted, and that
  // an undo brought it back under its former id.
  CString Name(UINT id) {
    CRKGroup5 record;
    return db.Engine().GetGroup(id, &record) == 10001u ? record.Name() : CString(u"<gone>");
  }
  std::vector<UINT> Files(UINT id) {
    std::vector<UINT> files;
    db.Engine().GetGroupFiles(id, files);
    // Sorted so that the expected lists can be written in ascending order, whatever order the
    // engine returns. The read's result code is not looked at: an empty list does not tell an
    // empty category from a failed read.
    std::sort(files.begin(), files.end());
    return files;
  }
};

// Ctrl held for the call.
template <typename Body>
void WithCtrl(Body&& body) {
  // Both the general and the left key get the high bit, which marks a key as down, so code asking
  // for either one sees Ctrl held. The body has to do its work before it returns, as SendMessage
  // does; a posted message would be handled after the release. The release clears the whole table
  // rather than putting an earlier state back.
  BYTE keys[256] = {};
  keys[VK_CONTROL] = keys[VK_LCONTROL] = 0x80;
  ::SetKeyboardState(keys);
  body();
  BYTE none[256] = {};
  ::SetKeyboardState(none);
}

}  // namespace

TEST(ViewPaneGroupTreeCtrlEditing, NewCategoriesTakeTheFirstFreeDefaultNameAndRenamesShowTheirMessages) {
  // Where this is false the test ends here, before the environment or a rig is touched, so it has
  // to stay the first statement.
  if (!testsupport::InFreshProcess()) return;
  // OK for the duplicate-name message, OK for the invalid-name message.
  testsupport::ScopedEnv answers("ORVIDA_MESSAGEBOX_ANSWERS", "1,1");
  EditingRig rig;
  ASSERT_TRUE(rig.ready) << rig.db.failure;
  const Ids& ids = rig.db.ids;

  ASSERT_TRUE(rig.Focus(ids.robin));
  // All three are expected side by side below Robin, so adding a category must not move the target
  // of the next command into the new one. The first takes the bare name, the second \" 1\" and the
  // third \" 2\".
  for (int i = 0; i < 3; ++i) rig.tree.SendMessage(WM_COMMAND, CViewPaneGroupTreeCtrl::eCmdCategoryAdd);
  EXPECT_EQ(rig.ChildNames(ids.robin),
            (std::vector<std::string>{"New category", "New category 1", "New category 2"}));
  // One entry for each added category, so the single Undo below takes back only \"New category
  // 2\".
  EXPECT_EQ(rig.Tasks().UndoQueueLength(), 3u);
  ASSERT_TRUE(rig.Tasks().Undo());
  EXPECT_EQ(rig.ChildNames(ids.robin), (std::vector<std::string>{"New category", "New category 1"}));

  // A sibling of Robin: below Birds.
  ASSERT_TRUE(rig.Focus(ids.robin));
  // Robin still has a \"New category\" among its children, yet the bare name is free below Birds:
  // only the names under the same parent count.
  rig.tree.SendMessage(WM_COMMAND, CViewPaneGroupTreeCtrl::eCmdCategoryAddSibling);
  EXPECT_TRUE(rig.ChildNamed(ids.birds, u"New category"));

  const HTREEITEM blackbird = rig.Item(ids.blackbird);
  ASSERT_TRUE(blackbird);
  testing::internal::CaptureStderr();
  // The blanks around the name are dropped before it is compared, otherwise \" Robin \" would pass
  // as a new name. The editor then holds the trimmed text too.
  EXPECT_EQ(rig.tree.RenameCategory(blackbird, u" Robin "), CRKTaskGroup::kResultDuplicateName);
  CEdit* edit = rig.tree.GetEditControl();
  ASSERT_TRUE(edit) << "the editor opened again";
  CString typed;
  edit->GetWindowText(typed);
  EXPECT_EQ(Utf8(typed), "Robin");
  // TRUE cancels the edit. Ending it with the text kept would try the name \"Robin\" once more and
  // use up the answer meant for the invalid name.
  rig.tree.EndEditLabelNow(TRUE);
  // '|' separates the levels of a full name such as Animals|Cats, so a single name cannot contain
  // it.
  EXPECT_EQ(rig.tree.RenameCategory(blackbird, u"Black|bird"), CRKTaskGroup::kResultInvalidName);
  rig.tree.EndEditLabelNow(TRUE);
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_NE(said.find("A category of this name exists already"), std::string::npos) << said;
  EXPECT_NE(said.find("This is not a valid category name"), std::string::npos) << said;
  EXPECT_EQ(Utf8(rig.Name(ids.blackbird)), "Blackbird");

  // Of the three renames that follow only the change of case may reach the undo stack, hence
  // queued + 1 below. The unchanged text and the blank one are declined, with no answer left in
  // the list for a message about them.
  const DWORD queued = rig.Tasks().UndoQueueLength();
  EXPECT_EQ(rig.tree.RenameCategory(blackbird, u"Blackbird"), CRKTaskGroup::kResultDeclined) << "the same text";
  EXPECT_EQ(rig.tree.RenameCategory(blackbird, u"   "), CRKTaskGroup::kResultDeclined);
  EXPECT_EQ(rig.tree.RenameCategory(blackbird, u"blackbird"), CRKTaskGroup::kResultSuccess) << "another case";
  EXPECT_EQ(Utf8(rig.Name(ids.blackbird)), "blackbird");
  EXPECT_EQ(rig.Tasks().UndoQueueLength(), queued + 1);
  ASSERT_TRUE(rig.Tasks().Undo());
  EXPECT_EQ(Utf8(rig.Name(ids.blackbird)), "Blackbird");
}

TEST(ViewPaneGroupTreeCtrlEditing, DeletingAsksUnlessCtrlIsHeldAndTakesOnlyTheTopOfASelection) {
  if (!testsupport::InFreshProcess()) return;
  // No to the first question, Yes to the second; Yes to the task's own
  // question about Birds' alias.
  testsupport::ScopedEnv answers("ORVIDA_MESSAGEBOX_ANSWERS", "7,6,6");
  EditingRig rig;
  ASSERT_TRUE(rig.ready) << rig.db.failure;
  const Ids& ids = rig.db.ids;

  ASSERT_TRUE(rig.Focus(ids.cats));
  // The capture spans both questions, the one answered No and the one answered Yes, and the name
  // is looked for in their joint output.
  testing::internal::CaptureStderr();
  rig.tree.SendMessage(WM_COMMAND, CViewPaneGroupTreeCtrl::eCmdCategoryDelete);
  EXPECT_EQ(Utf8(rig.Name(ids.cats)), "Cats") << "answered No";
  rig.tree.SendMessage(WM_COMMAND, CViewPaneGroupTreeCtrl::eCmdCategoryDelete);
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_NE(said.find("Animals|Cats"), std::string::npos) << "the full name in the question: " << said;
  EXPECT_EQ(Utf8(rig.Name(ids.cats)), "<gone>");
  // Undo restores the record under its old id: the name is read through the same ids.cats that
  // gave \"<gone>\" a moment ago.
  ASSERT_TRUE(rig.Tasks().Undo());
  EXPECT_EQ(Utf8(rig.Name(ids.cats)), "Cats");

  // Birds and its child Blackbird: Birds goes and takes Blackbird with it.
  rig.tree.SelectGroups({ids.birds, ids.blackbird});
  // Ctrl leaves out the tree's own question but not the one the task asks about the alias, so this
  // deletion uses exactly the third answer.
  WithCtrl([&] { rig.tree.SendMessage(WM_COMMAND, CViewPaneGroupTreeCtrl::eCmdCategoryDelete); });
  EXPECT_EQ(Utf8(rig.Name(ids.birds)), "<gone>");
  EXPECT_EQ(Utf8(rig.Name(ids.blackbird)), "<gone>");
  ASSERT_TRUE(rig.Tasks().Undo());
  // One undo brings back both levels, and the children in their former order.
  EXPECT_EQ(rig.ChildNames(ids.birds), (std::vector<std::string>{"Blackbird", "Robin"}));

  // The keywords root alone: nothing to delete, a beep.
  ASSERT_TRUE(rig.Focus(ids.keywords));
  // The counter runs on for the whole process, so it is compared with its value just before the
  // call and not with a fixed number.
  const unsigned beeps = plat::ui::MessageBeepsForTesting();
  rig.tree.OnCategoryDelete();
  EXPECT_EQ(plat::ui::MessageBeepsForTesting(), beeps + 1);
}

TEST(ViewPaneGroupTreeCtrlEditing, CategoryDropsAreRefusedOntoThemselvesTheirDescendantsAndClashingNames) {
  if (!testsupport::InFreshProcess()) return;
  EditingRig rig;
  ASSERT_TRUE(rig.ready) << rig.db.failure;
  const Ids& ids = rig.db.ids;
  ASSERT_TRUE(rig.Focus(ids.blackbird));
  struct Case {
    UINT dragged, target;
    bool alt, accepted;
    const char* what;
  };
  // Each row gives the dragged category, the target, whether Alt is held and whether the drop is
  // allowed. The two rows with Birds on Animals differ only in Alt: without it Birds would go
  // below Animals, where the name is taken, and with it the drop means a place beside the target,
  // so the target's children do not matter.
  const Case cases[] = {
      {ids.robin, ids.cats, false, true, "a plain move"},
      {ids.all, ids.cats, false, false, "the root category"},
      {ids.birds, ids.birds, false, false, "onto itself"},
      {ids.animals, ids.blackbird, false, false, "onto its descendant"},
      {ids.birds, ids.animals, false, false, "Animals has a Birds already"},
      {ids.birds, ids.animals, true, true, "under Alt names are not compared"},
      {ids.robin, ids.sunset, false, false, "an ordinary category into the keywords"},
      {ids.robin, ids.camera, false, false, "a data-driven root takes no categories"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Loaded may move the selection here, because CanDropCategories gets the dragged ids as an
    // argument and does not need them selected.
    HTREEITEM target = rig.Loaded(c.target);
    ASSERT_TRUE(target);
    EXPECT_EQ(rig.tree.CanDropCategories(target, {c.dragged}, false, c.alt), c.accepted);
  }
}

TEST(ViewPaneGroupTreeCtrlEditing, DroppedCategoriesAreMovedCopiedOrReferencedAndDroppedFilesAssigned) {
  if (!testsupport::InFreshProcess()) return;
  EditingRig rig;
  ASSERT_TRUE(rig.ready) << rig.db.failure;
  const Ids& ids = rig.db.ids;
  // The targets are looked up before the first drop: DropCategories has no argument for what is
  // dragged and takes it from the selection, which a later call of Loaded would change.
  const HTREEITEM sorted = rig.Loaded(ids.sorted);
  const HTREEITEM robin = rig.Loaded(ids.robin);
  const HTREEITEM many = rig.Loaded(ids.many);
  const UINT a = ids.sortedChildren[1];
  const HTREEITEM aItem = rig.Loaded(a);
  ASSERT_TRUE(sorted && robin && many && aItem);

  // Cats dragged onto Sorted by each effect: a copy, a reference (Ctrl with
  // Shift gives the link effect), a move.
  ASSERT_TRUE(rig.Focus(ids.cats));
  // The third argument is false for a drop into the target; the reordering test passes true to
  // place the category beside it.
  rig.tree.DropCategories(sorted, DROPEFFECT_COPY, false, false);
  const UINT copy = rig.ChildNamed(ids.sorted, u"Cats");
  ASSERT_TRUE(copy) << "copied";
  // The copy is a category with an id of its own, found by name, and holds the same files 6 and 7
  // as Cats.
  EXPECT_EQ(rig.Files(copy), (std::vector<UINT>{6, 7}));
  EXPECT_TRUE(rig.ChildNamed(ids.animals, u"Cats")) << "the source stays";

  // Focused again, since the drop before this may have moved the selection and the dragged
  // category is read from it.
  ASSERT_TRUE(rig.Focus(ids.cats));
  rig.tree.DropCategories(robin, DROPEFFECT_LINK, false, false);
  const UINT reference = rig.ChildNamed(ids.robin, u"Cats");
  ASSERT_TRUE(reference) << "referenced";
  CRKGroup5 record;
  ASSERT_EQ(rig.db.Engine().GetGroup(reference, &record), 10001u);
  // What sets a reference apart from the copy above is the seal; the name and the files are the
  // same for both.
  EXPECT_TRUE(record.IsSealed());
  EXPECT_EQ(rig.Files(reference), (std::vector<UINT>{6, 7}));

  ASSERT_TRUE(rig.Focus(ids.blackbird));
  rig.tree.DropCategories(many, DROPEFFECT_MOVE, false, false);
  // A move keeps the id, so the category is read again through ids.blackbird and only its parent
  // has changed. The copy and the reference had to be searched by name because they are new
  // records.
  ASSERT_EQ(rig.db.Engine().GetGroup(ids.blackbird, &record), 10001u);
  EXPECT_EQ(record.Parent(), ids.many) << "moved";
  EXPECT_FALSE(rig.ChildNamed(ids.birds, u"Blackbird"));
  const DWORD queued = rig.Tasks().UndoQueueLength();
  ASSERT_TRUE(rig.Tasks().Undo());
  ASSERT_EQ(rig.db.Engine().GetGroup(ids.blackbird, &record), 10001u);
  EXPECT_EQ(record.Parent(), ids.birds) << "the move undone";
  EXPECT_EQ(rig.Tasks().UndoQueueLength(), queued - 1);

  // Files shown below Blackbird and Cats, dragged onto A with the move
  // effect, leave each its own category; files of no category are only
  // assigned.
  rig.tree.DropFiles(aItem, {{ids.blackbird, 1}, {ids.blackbird, 2}, {ids.cats, 6}}, DROPEFFECT_MOVE);
  EXPECT_EQ(rig.Files(a), (std::vector<UINT>{1, 2, 6}));
  EXPECT_EQ(rig.Files(ids.blackbird), (std::vector<UINT>{3, 4, 5}));
  EXPECT_EQ(rig.Files(ids.cats), (std::vector<UINT>{7}));
  // A source of 0 means that the file was not shown under a category. File 3 joins A and also
  // stays in Blackbird, as there is no source to take it from.
  rig.tree.DropFiles(aItem, {{0, 3}}, DROPEFFECT_COPY);
  EXPECT_EQ(rig.Files(a), (std::vector<UINT>{1, 2, 3, 6}));
  EXPECT_EQ(rig.Files(ids.blackbird), (std::vector<UINT>{3, 4, 5}));
}

TEST(ViewPaneGroupTreeCtrlEditing, ReorderingUnderAltPlacesTheCategoryBeforeOrAfterTheTarget) {
  if (!testsupport::InFreshProcess()) return;
  EditingRig rig;
  ASSERT_TRUE(rig.ready) << rig.db.failure;
  const Ids& ids = rig.db.ids;
  const UINT b = ids.sortedChildren[0], n = ids.sortedChildren[4];
  const HTREEITEM bItem = rig.Loaded(b);
  ASSERT_TRUE(bItem);
  // Has to follow Loaded(b), which has just selected b; in the other order b would be dragged onto
  // itself.
  ASSERT_TRUE(rig.Focus(n));
  rig.tree.DropCategories(bItem, DROPEFFECT_MOVE, true, false);
  // The siblings in the order the catalogue keeps them.
  CRKGroup5 parent;
  ASSERT_EQ(rig.db.Engine().GetGroup(ids.sorted, &parent), 10001u);
  const std::vector<UINT> order = parent.Children();
  // The fixture's manual order is n, B2, A, c, b, so b is the last sibling and has no follower
  // until the drop puts n there. That is why the position after b is asserted to exist before it
  // is read.
  const auto at = std::find(order.begin(), order.end(), b);
  ASSERT_NE(at, order.end());
  ASSERT_NE(at + 1, order.end());
  EXPECT_EQ(*(at + 1), n) << "n right after b";
  // Taking n out of its old place and putting it into the new one counts as a single step for the
  // user to undo.
  EXPECT_EQ(rig.Tasks().UndoQueueLength(), 1u);
}

TEST(ViewPaneGroupTreeCtrlEditing, TwoDroppedFoldersBecomeSealedCategoriesThatHoldTheirFolderFiles) {
  if (!testsupport::InFreshProcess()) return;
  // Answers the question about the form of the categories. In this question 1002 picks formulas
  // that include sub-folders, as the comparison below with GetFolderFiles(..., true) shows; the
  // question asked when folders are pasted gives the same number another meaning.
  testsupport::ScopedEnv answers("ORVIDA_MESSAGEBOX_ANSWERS", "1002");
  EditingRig rig;
  ASSERT_TRUE(rig.ready) << rig.db.failure;
  CRKEngine5& engine = rig.db.Engine();
  const Ids& ids = rig.db.ids;
  // A second folder of the same name as the fixture's folder 1.
  std::filesystem::create_directories(rig.folder.Posix("disk/Fixture"));
  UINT second = 0;
  ASSERT_EQ(engine.AddFolder(CString(rig.folder.Win(u"disk\\Fixture").c_str()), second), 10001u);
  rig.tree.DropFolders(rig.Loaded(ids.sorted), {1, second});
  const UINT first = rig.ChildNamed(ids.sorted, u"Fixture");
  // Both folders are called Fixture, and siblings need different names, so the second category
  // gets the first free number.
  const UINT other = rig.ChildNamed(ids.sorted, u"Fixture 1");
  ASSERT_TRUE(first && other) << testing::PrintToString(rig.ChildNames(ids.sorted));
  for (const auto& [category, folder] : {std::pair{first, 1u}, std::pair{other, second}}) {
    CRKGroup5 record;
    ASSERT_EQ(engine.GetGroup(category, &record), 10001u);
    EXPECT_TRUE(record.IsSealed());
    // Shown again in the keyword form of the folder with its sub-folders.
    EXPECT_NE(Utf8(record.Expression(engine.Catalog())).find("RFolder"), std::string::npos)
        << Utf8(record.Expression(engine.Catalog()));
    std::vector<UINT> files;
    ASSERT_EQ(engine.GetFolderFiles(folder, files, true), 10001u);
    std::sort(files.begin(), files.end());
    // The files a sealed category yields have to equal the engine's own listing of the folder,
    // sub-folders included.
    EXPECT_EQ(rig.Files(category), files);
  }
  // The comparison in the loop would also hold for two empty lists; the full count rules this out
  // for folder 1.
  EXPECT_EQ(rig.Files(first).size(), kFiles);
}

TEST(ViewPaneGroupTreeCtrlEditing, AFolderWhoseNameHoldsQuotationMarksIsRefusedWithAMessage) {
  if (!testsupport::InFreshProcess()) return;
  // The first answer picks the form of the categories, the second closes the message about the
  // refused folder.
  testsupport::ScopedEnv answers("ORVIDA_MESSAGEBOX_ANSWERS", "1001,1");
  EditingRig rig;
  ASSERT_TRUE(rig.ready) << rig.db.failure;
  CRKEngine5& engine = rig.db.Engine();
  const Ids& ids = rig.db.ids;
  // Made on disk, catalogued as a scan stores it (the platform's own
  // listing does not read such a name), with 'a ' beside it: the folder an
  // early end of the term would name.
  std::filesystem::create_directories(rig.folder.Posix("disk/a \"b\" c"));
  std::filesystem::create_directories(rig.folder.Posix("disk/a "));
  const std::u16string disk = u"file://C:" + plat::FromUtf8(rig.folder.Posix("disk/"));
  CRKFolder5 quotedRecord(CRKURI(disk + u"a \"b\" c/", true), 0, 0);
  quotedRecord.SetFiles({1, 2});
  CRKFolder5 nearRecord(CRKURI(disk + u"a /", true), 0, 0);
  nearRecord.SetFiles({3});
  ASSERT_EQ(engine.AddFolder(&quotedRecord), 10001u);
  ASSERT_EQ(engine.AddFolder(&nearRecord), 10001u);
  // AddFolder writes the new id into the record it was given, so Oid() is valid only after the
  // call.
  const UINT quoted = quotedRecord.Oid();
  CRKFolder5 folder;
  ASSERT_EQ(engine.GetFolder(quoted, &folder), 10001u);
  CString formula;
  EXPECT_FALSE(CViewPaneGroupTreeCtrl::MakeFolderFormula(folder, false, formula));
  ASSERT_EQ(engine.GetFolder(1, &folder), 10001u);
  // The same call with an ordinary folder succeeds, which shows that the refusal above comes from
  // the quotation marks and not from the arguments.
  EXPECT_TRUE(CViewPaneGroupTreeCtrl::MakeFolderFormula(folder, false, formula)) << "an ordinary location";

  const auto before = rig.ChildNames(ids.sorted);
  testing::internal::CaptureStderr();
  // The refused folder comes first and an ordinary one second. Folder 1 could have a formula, as
  // shown above, but the list of children is expected to stay as it was, so the refusal stops the
  // folders after it too.
  rig.tree.DropFolders(rig.Loaded(ids.sorted), {quoted, 1});
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_EQ(rig.ChildNames(ids.sorted), before) << "no category follows another folder";
  EXPECT_NE(said.find("Not every folder got its category"), std::string::npos) << said;
}

TEST(ViewPaneGroupTreeCtrlEditing, CopiedCategoriesGoOnTheClipboardAsLinesAndAListOfAnotherCatalogueIsIgnored) {
  if (!testsupport::InFreshProcess()) return;
  EditingRig rig;
  ASSERT_TRUE(rig.ready) << rig.db.failure;
  const Ids& ids = rig.db.ids;
  VXClipboardManager& clipboard = *rig.program.App().GetClipboardManager();

  rig.tree.SelectGroups({ids.cats, ids.robin, ids.sorted});
  // true puts the selection on the clipboard as a copy; the cut further down passes false.
  ASSERT_TRUE(rig.tree.SetClipboardData(true));
  CString text;
  ASSERT_TRUE(clipboard.PasteText(text));
  const std::string lines = Utf8(text);
  for (const char* name : {"Animals|Cats\r\n", "Animals|Birds|Robin\r\n", "Sorted\r\n"})
    EXPECT_NE(lines.find(name), std::string::npos) << lines;
  // The lines are searched for without regard to their order, so the total length is what proves
  // that nothing else is there: 14 + 21 + 8 = 43 characters, line ends included.
  EXPECT_EQ(lines.size(), std::string("Animals|Cats\r\nAnimals|Birds|Robin\r\nSorted\r\n").size());

  ASSERT_TRUE(rig.Focus(ids.cats));
  ASSERT_TRUE(rig.tree.SetClipboardData(true));
  ASSERT_TRUE(clipboard.PasteText(text));
  // A single category is written without a line end, so it can be pasted into a text field as it
  // is.
  EXPECT_EQ(Utf8(text), "Animals|Cats");

  // The same ids from another catalogue: nothing pasted.
  ASSERT_TRUE(clipboard.Open(true));
  // Ids mean something only within their own catalogue, and ids.cats exists in this one as well.
  // Without the comparison of the catalogue's identifier the paste would take this catalogue's
  // Cats for the foreign category.
  ASSERT_TRUE(clipboard.SetClipboardOidList(VXClipboardManager::eFormatCategories, u"{another-catalogue}",
                                            {ids.cats}, VXClipboardManager::eHeaderCopy));
  clipboard.Close();
  const auto before = rig.ChildNames(ids.sorted);
  rig.tree.DoPaste(rig.Item(ids.sorted), 0);
  EXPECT_EQ(rig.ChildNames(ids.sorted), before);

  // A cut parent with its child: both move, the child staying below it.
  rig.tree.SelectGroups({ids.birds, ids.blackbird});
  ASSERT_TRUE(rig.tree.SetClipboardData(false));
  // Only Birds gets a new parent. If Blackbird were moved by its own entry in the list as well, it
  // would end up beside Birds and the branch would be flattened.
  rig.tree.DoPaste(rig.Item(ids.sorted), 0);
  CRKGroup5 record;
  ASSERT_EQ(rig.db.Engine().GetGroup(ids.birds, &record), 10001u);
  EXPECT_EQ(record.Parent(), ids.sorted);
  ASSERT_EQ(rig.db.Engine().GetGroup(ids.blackbird, &record), 10001u);
  EXPECT_EQ(record.Parent(), ids.birds);
}

namespace {

// The centre of the item's label in the tree's client coordinates.
CPoint EditingLabelCentre(CViewPaneGroupTreeCtrl& tree, HTREEITEM item) {
  CRect label;
  // TRUE asks for the rectangle of the text alone, so the centre lies on the label and not on the
  // empty part of the row. The item has to be shown, which the callers get by loading its branch
  // first.
  tree.GetItemRect(item, &label, TRUE);
  return label.CenterPoint();
}

// The whole text has to match, with the '&' of the access key, so an expected text is written
// exactly as it stands in the menu.
bool EditingShows(const std::vector<plat::ui::MenuEntryForTesting>& menu, const char16_t* text) {
  for (const auto& entry : menu)
    if (entry.text == text) return true;
  return false;
}

}  // namespace

TEST(ViewPaneGroupTreeCtrlEditing, TheContextMenuFollowsTheKindOfTheCategoryUnderThePointer) {
  if (!testsupport::InFreshProcess()) return;
  EditingRig rig;
  ASSERT_TRUE(rig.ready) << rig.db.failure;
  const Ids& ids = rig.db.ids;
  // Answers each menu with 0, so that no command runs, and keeps what was shown. Shown() grows
  // over the whole test, which is why the checks compare its size with the size before.
  plat::ui::PopupMenuAnswerForTesting answer(0);

  // The column reference stands for both Paste as Reference and Paste as Alias. The keywords root
  // and its children show that the columns are independent: both have the data-driven command, but
  // only the child can be renamed.
  const struct {
    const char* what;
    UINT id;
    bool rename, reference, dataDriven;
  } cases[] = {
      {"the root", ids.all, false, false, false},
      {"the keywords root", ids.keywords, false, false, true},
      {"a category", ids.birds, true, true, false},
      {"a keyword category (a child of the data-driven keywords)", ids.sunset, true, false, true},
      {"a data-driven root", ids.camera, true, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const HTREEITEM item = rig.Loaded(c.id);
    ASSERT_TRUE(item);
    const size_t before = answer.Shown().size();
    const CPoint at = EditingLabelCentre(rig.tree, item);
    rig.tree.ShowContextMenu(at.x, at.y);
    // Asserted before back() is used: without a new menu the previous row's menu would be checked
    // again, or an empty list read.
    ASSERT_EQ(answer.Shown().size(), before + 1);
    const auto& menu = answer.Shown().back();
    EXPECT_TRUE(EditingShows(menu, u"&New Category"));
    EXPECT_EQ(EditingShows(menu, u"Re&name"), c.rename);
    EXPECT_EQ(EditingShows(menu, u"Paste as &Reference"), c.reference);
    EXPECT_EQ(EditingShows(menu, u"Paste as &Alias"), c.reference);
    EXPECT_EQ(EditingShows(menu, u"&Refresh Data-Driven Categories"), c.dataDriven);
    EXPECT_EQ(rig.tree.GetFocusedNode()->CategoryId, c.id) << "the menu's item is selected";
  }
  const size_t before = answer.Shown().size();
  CRect below;
  rig.tree.GetClientRect(&below);
  rig.tree.ShowContextMenu(4, below.bottom - 2);
  EXPECT_EQ(answer.Shown().size(), before) << "no item, no menu";

  // A right click on another category selects it first, then shows its menu.
  ASSERT_TRUE(rig.Focus(ids.birds));
  const HTREEITEM cats = rig.Loaded(ids.cats);
  // Loaded(cats) has moved the selection to Cats. Without going back to Birds the last check would
  // hold even if the click selected nothing.
  ASSERT_TRUE(rig.Focus(ids.birds));
  const CPoint at = EditingLabelCentre(rig.tree, cats);
  rig.tree.SendMessage(WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(at.x, at.y));
  // The menu is waited for by pumping messages, as it need not be open when SendMessage returns.
  // The count before is still right, because the call beside the items added no menu.
  ASSERT_TRUE(testsupport::PumpUntil([&] { return answer.Shown().size() == before + 1; }));
  EXPECT_EQ(rig.tree.GetFocusedNode()->CategoryId, ids.cats);
}

TEST(ViewPaneGroupTreeCtrlEditing, SeveralCategoriesComeFromTheDialogsEntriesAndARefusedEntryKeepsItOpen) {
  if (!testsupport::InFreshProcess()) return;
  // OK for the invalid-name message of the first try.
  testsupport::ScopedEnv answers("ORVIDA_MESSAGEBOX_ANSWERS", "1");
  EditingRig rig;
  ASSERT_TRUE(rig.ready) << rig.db.failure;
  const Ids& ids = rig.db.ids;

  // Each try: the text typed, the choice clicked, then OK.
  struct Try {
    std::u16string text;
    int choice;
  };
  std::vector<Try> tries;
  int oks = 0;
  bool childEnabled = false, siblingChecked = false;
  // Declared outside the runner, so that the script and the variables its step refers to outlive
  // each run of the dialog; the command is sent twice and the runner is called for both.
  testsupport::ModalScript script;
  rig.tree.SetAddMultiRunnerForTesting([&](CDlgGroupAddMulti& dialog) -> INT_PTR {
    script.step = [&] {
      // false means that the step is to be run again, here until the dialog is on the screen.
      if (!dialog.GetSafeHwnd() || !::IsWindowVisible(dialog.GetSafeHwnd())) return false;
      // The initial state of the choices is taken before the first try changes them.
      if (oks == 0) {
        childEnabled = dialog.GetDlgItem(CDlgGroupAddMulti::kIDChild)->IsWindowEnabled();
        siblingChecked = dialog.IsDlgButtonChecked(CDlgGroupAddMulti::kIDSibling) == BST_CHECKED;
      }
      // Once the tries are used up a dialog that is still open gets cancelled, so an entry refused
      // against expectation ends in a failed check and not in a test that hangs.
      if (oks >= static_cast<int>(tries.size())) {
        dialog.SendMessage(WM_COMMAND, IDCANCEL);
        return true;
      }
      const Try& t = tries[oks++];
      dialog.GetDlgItem(CDlgGroupAddMulti::kIDNames)->SetWindowText(CString(t.text.c_str()));
      // Both buttons are set, because CheckDlgButton changes only the one it is given and would
      // leave the other choice checked as well.
      dialog.CheckDlgButton(CDlgGroupAddMulti::kIDChild, t.choice == CDlgGroupAddMulti::kIDChild);
      dialog.CheckDlgButton(CDlgGroupAddMulti::kIDSibling, t.choice == CDlgGroupAddMulti::kIDSibling);
      dialog.SendMessage(WM_COMMAND, IDOK);
      // Still open: the next try.
      return !dialog.GetSafeHwnd() || !::IsWindowVisible(dialog.GetSafeHwnd());
    };
    script.Start();
    return dialog.DoModal();
  });

  // Below Robin: three entries, one a path, one a name holding ';'.
  tries = {{u"One;Two|Three;\\Semi;colon\\", CDlgGroupAddMulti::kIDChild}};
  ASSERT_TRUE(rig.Focus(ids.robin));
  rig.tree.SendMessage(WM_COMMAND, CViewPaneGroupTreeCtrl::eCmdCategoryAddMulti);
  EXPECT_EQ(rig.ChildNames(ids.robin), (std::vector<std::string>{"One", "Two", "Semi;colon"}));
  EXPECT_EQ(rig.ChildNames(rig.ChildNamed(ids.robin, u"Two")), std::vector<std::string>{"Three"});
  EXPECT_TRUE(childEnabled);
  EXPECT_FALSE(siblingChecked) << "below is the first choice where it is allowed";
  ASSERT_TRUE(rig.Tasks().Undo());
  EXPECT_TRUE(rig.ChildNames(ids.robin).empty()) << "one undo takes them all";

  // Beside Blackbird: Robin is taken there, so the first try stays open.
  oks = 0;
  // The first list is refused as a whole. Had Wren been added before Robin was rejected, the
  // second try would find Wren taken and fail too.
  tries = {{u"Robin;Wren", CDlgGroupAddMulti::kIDSibling}, {u"Wren;Finch", CDlgGroupAddMulti::kIDSibling}};
  ASSERT_TRUE(rig.Focus(ids.blackbird));
  testing::internal::CaptureStderr();
  rig.tree.SendMessage(WM_COMMAND, CViewPaneGroupTreeCtrl::eCmdCategoryAddMulti);
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_EQ(oks, 2);
  EXPECT_NE(said.find("This is not a valid category name."), std::string::npos) << said;
  EXPECT_TRUE(rig.ChildNamed(ids.birds, u"Wren") && rig.ChildNamed(ids.birds, u"Finch"));
  // Blackbird, Robin, Wren and Finch: nothing is left over from the refused try.
  EXPECT_EQ(rig.ChildNames(ids.birds).size(), 4u) << testing::PrintToString(rig.ChildNames(ids.birds));

  // The options of the kinds: the root takes no siblings.
  const auto root = rig.tree.GetNode(rig.Item(ids.all));
  EXPECT_EQ(CViewPaneGroupTreeCtrl::AddMultiOptions(root),
            DWORD{CDlgGroupAddMulti::eOptionChildren | CDlgGroupAddMulti::eOptionInherit});
  // Empty entries are dropped and a doubled backslash stands for one, so the text yields a and
  // b\\c.
  EXPECT_EQ(CDlgGroupAddMulti::SplitEntries(u"a;;b\\\\c"), (std::vector<CString>{u"a", u"b\\c"}));
}

TEST(ViewPaneGroupTreeCtrlEditing, CancelledOptionsGiveTheFormerOrderBackAndAcceptedOnesAreKept) {
  if (!testsupport::InFreshProcess()) return;
  EditingRig rig;
  ASSERT_TRUE(rig.ready) << rig.db.failure;
  const Ids& ids = rig.db.ids;
  const HTREEITEM sorted = rig.Loaded(ids.sorted);
  ASSERT_TRUE(rig.Open(sorted));
  const std::vector<UINT> byName = rig.ChildIds(rig.Item(ids.sorted));
  // The manual order, previewed with Apply in the open dialog.
  std::vector<UINT> previewed;
  rig.tree.SetConfigureRunnerForTesting([&](VXPropertyEditorDlg& dialog) -> INT_PTR {
    return editortest::RunEditor(
        dialog,
        [&](VXPropertyEditorDlg& d) {
          // The dialog edits copies of the property containers, so the choice is made on the copy
          // that has the sort mode. It reaches the tree only with Apply, and the order is read
          // right after that, while the dialog is open.
          VXProperty* mode = nullptr;
          for (VXPropertyContainer* copy : d.GetEditedContainers())
            if (!mode) mode = copy->GetProperty(CRKGroupTreeCtrl::CProperties::ePropSortMode);
          if (!mode || !mode->SetStringChoiceFromData(CViewPaneGroupTreeCtrl::kManualSortBit)) return false;
          editortest::PressEditorButton(d, VXPropertyEditorDlg::kIDApply);
          previewed = rig.ChildIds(rig.Item(ids.sorted));
          return true;
        },
        {IDCANCEL});
  });
  rig.tree.SendMessage(WM_COMMAND, CViewPaneGroupTreeCtrl::eCmdConfigure);
  const std::vector<UINT> manual{ids.sortedChildren[4], ids.sortedChildren[3], ids.sortedChildren[1],
                                 ids.sortedChildren[2], ids.sortedChildren[0]};  // n, B2, A, c, b
  EXPECT_EQ(previewed, manual) << "the preview sorts at once";
  ASSERT_TRUE(rig.Item(ids.sorted));
  // Cancelling has to take back an order that was already applied. The item is looked up again, so
  // the check does not rest on a handle from before the sorting.
  EXPECT_EQ(rig.ChildIds(rig.Item(ids.sorted)), byName) << "cancelled: the former order";
  EXPECT_FALSE(rig.tree.IsManualSortOrder());

  // This runner opens no dialog: it changes the tree's own options and reports IDOK as an accepted
  // dialog would. A missing property gives IDABORT, and the order below then shows the failure.
  rig.tree.SetConfigureRunnerForTesting([&](VXPropertyEditorDlg&) -> INT_PTR {
    VXProperty* mode = rig.tree.Options().VXPGetProperty(CRKGroupTreeCtrl::CProperties::ePropSortMode);
    return mode && mode->SetStringChoiceFromData(CViewPaneGroupTreeCtrl::kManualSortBit) ? IDOK : IDABORT;
  });
  rig.tree.SendMessage(WM_COMMAND, CViewPaneGroupTreeCtrl::eCmdConfigure);
  ASSERT_TRUE(rig.Item(ids.sorted));
  EXPECT_EQ(rig.ChildIds(rig.Item(ids.sorted)), manual);
  CViewPaneGroupTreeCtrl next(u"shared");
  EXPECT_TRUE(next.IsManualSortOrder()) << "a tree of the same name reads the stored options";
}

TEST(ViewPaneGroupTreeCtrlEditing, DroppedCollectionsBecomeOneSealedCategoryOrTheirFilesAreAssigned) {
  if (!testsupport::InFreshProcess()) return;
  // One answer for each of the three drops: 1001 makes a category, 1002 assigns the files to the
  // target, and 2 cancels.
  testsupport::ScopedEnv answers("ORVIDA_MESSAGEBOX_ANSWERS", "1001,1002,2");
  EditingRig rig;
  ASSERT_TRUE(rig.ready) << rig.db.failure;
  CRKEngine5& engine = rig.db.Engine();
  const Ids& ids = rig.db.ids;
  CRKCollectionManager& collections = engine.CollectionManager();
  ASSERT_TRUE(collections.SetFlag({10, 11, 12}, CRKCollectionManager::eTypeFlagOn, false));
  ASSERT_TRUE(collections.SetPin({12, 20}, CRKCollectionManager::ePinsRed, false, false));
  // The order matters, as the new category is named after the first collection of the list.
  const std::vector<int> dropped{CRKCollectionManager::eTypeFlagOn, CRKCollectionManager::eTypePinRed};

  rig.tree.DropCollections(rig.Loaded(ids.sorted), dropped);
  const UINT made = rig.ChildNamed(ids.sorted, CString(collections.GetCollectionName(dropped[0], false)));
  ASSERT_TRUE(made) << testing::PrintToString(rig.ChildNames(ids.sorted));
  CRKGroup5 record;
  ASSERT_EQ(engine.GetGroup(made, &record), 10001u);
  EXPECT_TRUE(record.IsSealed());
  // The two collections are joined: 10, 11 and 12 by the flag, 12 and 20 by the pin, with 12
  // listed once.
  EXPECT_EQ(rig.Files(made), (std::vector<UINT>{10, 11, 12, 20})) << Utf8(record.Expression(engine.Catalog()));

  rig.tree.DropCollections(rig.Loaded(ids.robin), dropped);
  EXPECT_EQ(rig.Files(ids.robin), (std::vector<UINT>{10, 11, 12, 20})) << "assigned";
  ASSERT_TRUE(rig.Tasks().Undo());
  EXPECT_TRUE(rig.Files(ids.robin).empty());

  const auto before = rig.ChildNames(ids.cats);
  rig.tree.DropCollections(rig.Loaded(ids.cats), dropped);
  EXPECT_EQ(rig.ChildNames(ids.cats), before) << "cancelled";
}

TEST(ViewPaneGroupTreeCtrlEditing, PastedFoldersBecomeANamedCategoryOrOneFormulaCategoryEach) {
  if (!testsupport::InFreshProcess()) return;
  testsupport::ScopedEnv answers("ORVIDA_MESSAGEBOX_ANSWERS", "1002,1003,1002");
  EditingRig rig;
  ASSERT_TRUE(rig.ready) << rig.db.failure;
  CRKEngine5& engine = rig.db.Engine();
  const Ids& ids = rig.db.ids;
  VXClipboardManager& clipboard = *rig.program.App().GetClipboardManager();
  std::filesystem::create_directories(rig.folder.Posix("disk/Fixture"));
  UINT second = 0;
  ASSERT_EQ(engine.AddFolder(CString(rig.folder.Win(u"disk\\Fixture").c_str()), second), 10001u);
  // Puts a list of ids on the clipboard under this catalogue's own identifier, without which the
  // paste would ignore it. The clipboard is closed even when the list could not be set, so that
  // the paste can open it.
  auto put = [&](UINT format, const std::vector<UINT>& list) {
    if (!clipboard.Open(true)) return false;
    const bool put = clipboard.SetClipboardOidList(format, engine.GetUniqueIDString(), list,
                                                   VXClipboardManager::eHeaderCopy);
    clipboard.Close();
    return put;
  };

  // 1002: one category named after the first folder, holding its own files.
  ASSERT_TRUE(put(VXClipboardManager::eFormatFolders, {1, second}));
  ASSERT_TRUE(rig.Focus(ids.robin));
  rig.tree.SendMessage(WM_COMMAND, CViewPaneGroupTreeCtrl::eCmdCategoryPaste);
  EXPECT_EQ(rig.ChildNames(ids.robin), std::vector<std::string>{"Fixture"});
  std::vector<UINT> own;
  // false leaves the sub-folders out, unlike the check of the dropped folders. The second folder
  // was created without files, so the files of folder 1 are all that the one category should hold.
  ASSERT_EQ(engine.GetFolderFiles(1, own, false), 10001u);
  std::sort(own.begin(), own.end());
  EXPECT_EQ(rig.Files(rig.ChildNamed(ids.robin, u"Fixture")), own);

  // 1003: a sealed formula category per folder, the second named with " 1".
  ASSERT_TRUE(rig.Focus(ids.cats));
  // The same folder list is pasted again without being set anew: it was marked as a copy and has
  // to survive the first paste.
  rig.tree.SendMessage(WM_COMMAND, CViewPaneGroupTreeCtrl::eCmdCategoryPaste);
  EXPECT_EQ(rig.ChildNames(ids.cats), (std::vector<std::string>{"Fixture", "Fixture 1"}));
  for (const auto& [name, folder] : {std::pair{u"Fixture", 1u}, std::pair{u"Fixture 1", second}}) {
    CRKGroup5 record;
    ASSERT_EQ(engine.GetGroup(rig.ChildNamed(ids.cats, name), &record), 10001u);
    EXPECT_TRUE(record.IsSealed());
    std::vector<UINT> files;
    ASSERT_EQ(engine.GetFolderFiles(folder, files, false), 10001u);
    std::sort(files.begin(), files.end());
    EXPECT_EQ(rig.Files(record.Oid()), files);
  }

  // 1002 for files: a new category of the default name holding them.
  ASSERT_TRUE(put(VXClipboardManager::eFormatFiles, {4, 5}));
  ASSERT_TRUE(rig.Focus(ids.sorted));
  rig.tree.SendMessage(WM_COMMAND, CViewPaneGroupTreeCtrl::eCmdCategoryPaste);
  EXPECT_EQ(rig.Files(rig.ChildNamed(ids.sorted, u"New category")), (std::vector<UINT>{4, 5}));
}

TEST(ViewPaneGroupTreeCtrlEditing, ADragOfCategoriesAllowsTheEffectsTheirKindsTake) {
  if (!testsupport::InFreshProcess()) return;
  EditingRig rig;
  ASSERT_TRUE(rig.ready) << rig.db.failure;
  CRKEngine5& engine = rig.db.Engine();
  const Ids& ids = rig.db.ids;
  // Added straight through the engine, with the flag that makes it a child of a data-driven root.
  // AddGroup fills in the id that the table below reads with Oid().
  CRKGroup5 child;
  child.Name() = u"Camera A";
  child.Parent() = ids.camera;
  child.Flags() |= CRKGroup5::eFlagDDChild;
  ASSERT_EQ(engine.AddGroup(&child, false), 10001u);
  constexpr DWORD kAll = DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK;
  // A keyword category gives up the link effect and a data-driven child the move effect. One such
  // category limits the whole drag even when an ordinary one comes first: a look at Birds alone
  // would allow all three effects for the mixed rows.
  const struct {
    const char* what;
    std::vector<UINT> dragged;
    DWORD effects;
  } cases[] = {
      {"ordinary categories", {ids.birds, ids.cats}, kAll},
      {"a data-driven root", {ids.camera}, kAll},
      {"a keyword category", {ids.sunset}, DROPEFFECT_COPY | DROPEFFECT_MOVE},
      {"a data-driven child", {ids.birds, child.Oid()}, DROPEFFECT_COPY | DROPEFFECT_LINK},
      {"a keyword category last", {ids.birds, ids.sunset}, DROPEFFECT_COPY | DROPEFFECT_MOVE},
  };
  for (const auto& c : cases)
    EXPECT_EQ(CViewPaneGroupTreeCtrl::DragEffects(engine, c.dragged), c.effects) << c.what;
}
