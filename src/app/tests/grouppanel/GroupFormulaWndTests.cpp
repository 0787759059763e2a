// The formula window, its editor and the formula dialog over a real
// catalogue on the offscreen platform: the editor's insertion rules as one
// table; categories and folders named with brackets, operator words, blanks
// and bars inserted by the pickers read back (through the engine's parser)
// to the picked ids and give the files they mean, while a name holding a
// double quote is refused with its message and leaves the formula as it
// was; the group open last is opened again with its picker loaded; the
// dialog refuses to confirm an unknown category and its validate button
// shows the same error; the add-several dialog without the "below" option.
#include "src/app/grouppanel/GroupFormulaWnd.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/catalog/RKFolder5.h"
#include "engine/catalog/RKGroup5.h"
#include "engine/catalog/RKGroupParser.h"
#include "engine/core/RKEngine5.h"
#include "src/app/dialogs/DlgGroupAddMulti.h"
#include "src/app/dialogs/DlgGroupFormula.h"
#include "src/app/grouppanel/GroupFormulaEditorWnd.h"
#include "src/app/grouppanel/GroupFormulaPickers.h"
#include "src/app/panes/DBFolderTree.h"
#include "src/app/panes/DBGroupTree.h"
#include "src/app/tests/grouppanel/GroupPanelTestSupport.h"
#include "src/app/tests/panes/CollectionTreeTestSupport.h"
#include "src/app/tests/panes/PaneBaseTestSupport.h"
#include "testsupport/CatalogFixture.h"
#include "testsupport/FreshProcess.h"
#include "testsupport/ModalScript.h"
#include "testsupport/OffscreenGui.h"
#include "testsupport/ScopedEnv.h"
#include "ui/TreeCtrl.h"
#include "win32/TextConv.h"

namespace {

// The wording here is compared literally by the tests below, which search the captured stderr for
// it. {0} receives the refused name or location, as in "Cannot go into a formula: A "B"", and
// {err} the error code, as in "An error occurred [15010]". A changed text has to be changed in
// those checks too.
std::string FormulaMessages() {
  return "<msg resid=\"VXR_MSG_CATEGORY_FORMULA_NAME_REFUSED\"><m xml:lang=\"x-default\"><cap>Cannot go into a "
         "formula: {0}</cap></m></msg>"
         "<msg resid=\"VXR_MSG_ERR_RUNTIME\"><m xml:lang=\"x-default\"><cap>An error occurred {err}</cap></m></msg>"
         "<msg resid=\"VXR_MSG_CATEGORY_INVALIDNAME\"><m xml:lang=\"x-default\"><cap>This is not a valid category "
         "name.</cap></m></msg>";
}

std::string Utf8(const CString& text) { return plat::ToUtf8(text.GetString()); }

// The formula window as a child of the frame.
bool CreateFormulaWnd(CGroupFormulaWnd& wnd, CWnd& parent) {
  return wnd.Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 640, 420), &parent, nullptr,
                    WS_EX_CONTROLPARENT) != FALSE;
}

// The ids the formula's operands resolve to, in written order; empty when
// the parser refuses it.
std::vector<UINT> OperandIds(CRKEngine5& engine, const CString& formula) {
  // The group is a local one and is not stored, so resolving a formula here leaves the catalogue's
  // categories alone. Names are looked up in the engine's catalogue, so objects have to be added
  // before their formula is read back.
  CRKGroup5 scratch;
  std::vector<UINT> ids;
  if (scratch.SetExpression(engine.Catalog(), formula).Code != CRKGroupParser::eParseSuccess) return ids;
  // Elements with the id 0, such as the operators, are passed over. A formula of four names joined
  // by OR therefore gives four ids, in the order written.
  for (const CRKGroup5::SExpr& e : scratch.InfixExpr())
    if (e.Id != 0) ids.push_back(e.Id);
  return ids;
}

// A click of the mouse on the formula element's link; the group of the
// elements is opened for it and the group that was open comes back.
void ClickLink(CGroupFormulaWnd& wnd, UINT id) {
  // The click goes through the panel's own mouse messages, so hit testing and the link's handler
  // take part. An id that no item has sends no click, and the caller notices it by the operator
  // lacking in the formula.
  CXTPTaskPanel& panel = wnd.GetTaskPanel();
  CXTPTaskPanelGroup* elements = panel.FindGroup(CGroupFormulaWnd::eGroupFormulas);
  CXTPTaskPanelGroup* open = nullptr;
  // Remembered before the elements group is opened, since opening it may close this one. If the
  // elements group was itself the open one, the last line just expands it again.
  for (int i = 0; i < panel.GetGroups()->GetCount(); ++i)
    if (panel.GetGroups()->GetAt(i)->IsExpanded()) open = panel.GetGroups()->GetAt(i);
  elements->SetExpanded(TRUE);
  // The items' rectangles have to be laid out for the newly opened group before GetHitTestRect is
  // read, otherwise the click could miss the link.
  panel.Reposition();
  for (int i = 0; i < elements->GetItemCount(); ++i) {
    if (elements->GetAt(i)->GetID() != id) continue;
    const CPoint at = elements->GetAt(i)->GetHitTestRect().CenterPoint();
    panel.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(at.x, at.y));
    panel.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(at.x, at.y));
    break;
  }
  // The caller goes on picking from the group it had open, so that group has to be expanded again
  // before returning.
  if (open) open->SetExpanded(TRUE);
}

// Every case sets its own text and selection, so the cases don't depend on each other's results.
// Each checks the whole text and the caret, because the next insertion starts from where the caret
// was left.
TEST(GroupFormulaEditor, InsertsEachFragmentAsTheCaretsPlaceAsks) {
  if (!testsupport::InFreshProcess()) return;
  grouppaneltest::Program program(3, FormulaMessages());
  ASSERT_TRUE(program.ready);
  CGroupFormulaEditorWnd editor;
  ASSERT_TRUE(editor.CreateEx(0, nullptr, u"", WS_CHILD | WS_VISIBLE, CRect(0, 0, 300, 200), &program.Frame(), 77));
  // Positions count characters from 0. Equal start and end mean a bare caret, different ones a
  // selection to be replaced. With focused false the focus is simply not checked; it doesn't claim
  // that the editor lacks it.
  struct Case {
    const char16_t* text;
    int start, end;
    const char16_t* fragment;
    const char16_t* expected;
    int caret;
    bool focused;
  };
  // The carets can be counted out: "@Category[ with its leading quote is 11 characters long, so
  // the caret between the brackets is 11, and the three characters A|B move it to 14. In the
  // second case the text has 6 characters, and a blank plus OR gives 9.
  const Case cases[] = {
      // No character before the caret: no blank.
      {u"", 0, 0, u"AND", u"AND", 3, false},
      // A double quote before the caret asks for a blank.
      {u"\"@All\"", 6, 6, u"OR", u"\"@All\" OR", 9, false},
      // The placeholder goes and the caret takes its place, in the editor.
      {u"", 0, 0, u"\"@Category[????]\"", u"\"@Category[]\"", 11, true},
      // Between the brackets a quoted name goes in bare.
      {u"\"@Category[]\"", 11, 11, u"\"A|B\"", u"\"@Category[A|B]\"", 14, false},
      // Only blanks after "[": no "]" follows, the quotes stay and no blank is added.
      {u"\"@Category[  ", 11, 11, u"\"C1\"", u"\"@Category[\"C1\"  ", 15, false},
      // A fragment without a leading quote goes in between brackets unchanged.
      {u"\"@Folder[]\"", 9, 9, u"AND", u"\"@Folder[AND]\"", 12, false},
      // A selection is replaced; a blank before it asks for none.
      {u"\"C1\" XX", 5, 7, u"OR", u"\"C1\" OR", 7, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(plat::ToUtf8(c.text) + " + " + plat::ToUtf8(c.fragment));
    editor.GetEditor()->SetWindowText(c.text);
    editor.GetEditor()->SetSel(c.start, c.end);
    // The focus is taken away before each insertion, so that finding it in the editor afterwards
    // can only come from InsertText.
    program.Frame().SetFocus();
    editor.InsertText(c.fragment);
    EXPECT_EQ(Utf8(editor.GetText()), plat::ToUtf8(c.expected));
    // Both start at a value no caret can have, and both ends are compared, so a selection left
    // over after the insertion fails the case as well.
    int start = -1, end = -1;
    editor.GetEditor()->GetSel(start, end);
    EXPECT_EQ(start, c.caret);
    EXPECT_EQ(end, c.caret);
    if (c.focused) {
      EXPECT_EQ(::GetFocus(), editor.GetEditor()->GetSafeHwnd());
    }
  }
  editor.DestroyWindow();
}

// A catalogue whose categories and folders carry names the formula
// language has to quote.
struct NamedObjects {
  // Has to run before the tree models are loaded, because the pickers take their items from those
  // models. The id vectors keep the order of creation, which the tests rely on when they compare
  // them with a formula's operands.
  explicit NamedObjects(CRKEngine5& engine) {
    const char16_t* names[] = {u"C]", u"x OR y", u"(a)"};
    // The three top-level categories get the files 1, 2 and 3 in turn, and the child made below
    // gets file 3 again. The union of all four is therefore {1, 2, 3}, which needs a catalogue of
    // at least three files.
    UINT file = 1;
    for (const char16_t* name : names) {
      const UINT id = grouptaskstest::Add(engine, name, 0);
      EXPECT_EQ(engine.AddGroupFiles(id, file++, false, 0), 10001u);
      categories.push_back(id);
    }
    // Only the child is put into the list, not its parent. In a formula it is written with its
    // path, Ä|Ö, where the bar separates the levels. It has to stay the last entry, because the
    // pattern check picks it with back().
    const UINT top = grouptaskstest::Add(engine, u"Ä", 0);
    const UINT child = grouptaskstest::Add(engine, u"Ö", top);
    EXPECT_EQ(engine.AddGroupFiles(child, 3u, false, 0), 10001u);
    categories.push_back(child);
    // In the last location the bar is part of one folder's name, unlike the category path above,
    // where it separates parent and child.
    for (const char16_t* location : {u"C:\\pics\\C]\\", u"C:\\pics\\x OR y\\", u"C:\\pics\\(a)\\", u"C:\\pics\\Ä|Ö\\"}) {
      CRKFolder5 folder = testsupport::CatalogFixtureFolder(0, location, u"vol", u"1234", {});
      EXPECT_EQ(engine.AddFolder(&folder), 10001u) << plat::ToUtf8(location);
      folders.push_back(folder.Oid());
    }
    // The category whose formula is edited stays out of the list of picked ones, since the window
    // refuses to insert the category it is editing.
    formula = grouptaskstest::Add(engine, u"Formula", 0);
  }
  std::vector<UINT> categories, folders;
  UINT formula = 0;
};

// The check runs in two steps: the formula's text is parsed back to ids, then it is stored in the
// category and the engine is asked for the files. The first shows that the quoting is right, the
// second that the joined formula means the union.
TEST(GroupFormulaWnd, PickedNamesReadBackToThePickedIdsAndMeanTheirFiles) {
  if (!testsupport::InFreshProcess()) return;
  grouppaneltest::Program program(3, FormulaMessages());
  ASSERT_TRUE(program.ready);
  COrvidaApp& app = program.framed.program.App();
  CRKEngine5& engine = program.Engine();
  NamedObjects named(engine);
  ASSERT_TRUE(app.CreateTreeModelsForTesting() && app.GetGroupTree() && app.GetFolderTree());
  // The models are filled after the named objects were added and before a picker group is opened,
  // since opening it fills the picker from them.
  app.GetGroupTree()->LoadFromDB();
  app.GetFolderTree()->InnerLoadFromDB();
  CGroupFormulaWnd wnd(named.formula);
  ASSERT_TRUE(CreateFormulaWnd(wnd, program.Frame()));
  CGroupFormulaEditorWnd& editor = *wnd.GetEditorWnd();

  // Categories, each alone, then all joined by the OR link.
  ASSERT_TRUE(wnd.GetTaskPanel().FindGroup(CGroupFormulaWnd::eGroupCategories)->SetExpanded(TRUE));
  ASSERT_TRUE(wnd.IsPickerLoaded(CGroupFormulaWnd::eGroupCategories));
  CGFWGroupTree& groups = *wnd.GetGroupTree();
  for (size_t i = 0; i < named.categories.size(); ++i) {
    const UINT id = named.categories[i];
    // A child's item is made when its parent opens.
    groups.SelectGroups({id}, true);
    HTREEITEM item = groups.FindItemById(id);
    ASSERT_TRUE(item) << id;
    // The OR goes in before every name but the first, so the formula neither begins nor ends with
    // an operator. ClickLink reopens the categories group afterwards, and the item found before it
    // is still used.
    if (i > 0) ClickLink(wnd, 10);
    wnd.InsertGroup(item);
  }
  EXPECT_EQ(OperandIds(engine, wnd.GetFormula()), named.categories) << Utf8(wnd.GetFormula());
  CRKGroup5 record;
  // The stored record is fetched first and only then given the formula, so that writing it back
  // keeps the category's other values.
  ASSERT_EQ(engine.GetGroup(named.formula, &record), 10001u);
  ASSERT_EQ(record.SetExpression(engine.Catalog(), wnd.GetFormula()).Code, CRKGroupParser::eParseSuccess);
  ASSERT_EQ(engine.SetGroup(&record, 8, 0), 10001u);
  EXPECT_EQ(program.FilesOf(named.formula), (std::vector<UINT>{1, 2, 3})) << Utf8(wnd.GetFormula());
  // Between the brackets of a pattern the picked name goes in bare.
  editor.GetEditor()->SetWindowText(u"\"@Category[]\"");
  // Position 11 lies just behind the opening bracket, where the name is expected without quotes of
  // its own.
  editor.GetEditor()->SetSel(11, 11);
  wnd.InsertGroup(groups.FindItemById(named.categories.back()));
  EXPECT_EQ(Utf8(wnd.GetFormula()), "\"@Category[Ä|Ö]\"");

  // Folders, each alone.
  ASSERT_TRUE(wnd.GetTaskPanel().FindGroup(CGroupFormulaWnd::eGroupFolders)->SetExpanded(TRUE));
  ASSERT_TRUE(wnd.IsPickerLoaded(CGroupFormulaWnd::eGroupFolders));
  CGFWFolderTree& folders = *wnd.GetFolderTree();
  for (UINT id : named.folders) {
    // Emptied for each folder, so the formula holds one operand and the parsed ids can be compared
    // with a single id.
    editor.GetEditor()->SetWindowText(u"");
    // A folder is found in two steps: the catalogue's id leads to the model's node, and the node's
    // own Id leads to the picker's item. The two ids are not interchangeable.
    const CDBFolderTree::NodePtr node = app.GetFolderTree()->SearchFolder(id);
    ASSERT_TRUE(node) << id;
    HTREEITEM item = folders.ItemOfNode(node->Id);
    ASSERT_TRUE(item) << id;
    wnd.InsertFolder(item);
    EXPECT_EQ(OperandIds(engine, wnd.GetFormula()), std::vector<UINT>{id}) << Utf8(wnd.GetFormula());
  }
  wnd.DestroyWindow();
}

// Covers three outcomes of a pick: a name that reads back to its id, a label refused because of
// its name, and a collection that formulas have no word for, which beeps.
TEST(GroupFormulaWnd, PickedCollectionsReadBackAndOnesFormulasCannotNameInsertNothing) {
  if (!testsupport::InFreshProcess()) return;
  testsupport::ScopedEnv answers("ORVIDA_MESSAGEBOX_ANSWERS", "1,1,1");
  testsupport::TestFolder folder;
  panetest::Program program(folder);
  ASSERT_TRUE(program.Started());
  collectiontreetest::Database db(program.App(), folder);
  ASSERT_TRUE(db.ready);
  const std::u16string labels[] = {u"C]", u"x OR y", u"(a)", u"Ä|Ö"};
  UINT file = 1;
  for (const std::u16string& label : labels) ASSERT_TRUE(db.Tag(48, file++, label));
  // Comes after the labels are written and before the picker is opened, so that the collections
  // are read again with the new labels among them.
  db.Manager().InvalidateCollections(false);
  ASSERT_TRUE(db.Manager().GetCollection(collectiontreetest::kLabelRoot, false));
  // Opened with the category id 0, so no stored category is being edited.
  CGroupFormulaWnd wnd(0);
  ASSERT_TRUE(CreateFormulaWnd(wnd, program.HostWindow()));
  ASSERT_TRUE(wnd.GetTaskPanel().FindGroup(CGroupFormulaWnd::eGroupCollections)->SetExpanded(TRUE));
  CGFWCollectionTree& tree = *wnd.GetCollectionTree();
  CGroupFormulaEditorWnd& editor = *wnd.GetEditorWnd();
  // Returns the whole text of a freshly emptied editor, so an empty result means that nothing was
  // inserted. The picker's items may appear only after messages have been handled, hence the
  // pumping. The check inside is an EXPECT because an ASSERT can't be used in a lambda that
  // returns a value.
  auto pick = [&](int id) {
    editor.GetEditor()->SetWindowText(u"");
    EXPECT_TRUE(testsupport::PumpUntil([&] { return tree.ItemOfCollection(id) != nullptr; })) << id;
    wnd.InsertCollection(tree.ItemOfCollection(id));
    return wnd.GetFormula();
  };
  // The fourth label, the one with a bar, is left out here and checked on its own below.
  for (const std::u16string& label : {labels[0], labels[1], labels[2]}) {
    const int id = db.Label(label.c_str());
    ASSERT_NE(id, 0) << plat::ToUtf8(label);
    const CString formula = pick(id);
    EXPECT_EQ(OperandIds(*db.engine, formula), std::vector<UINT>{static_cast<UINT>(id)}) << Utf8(formula);
  }
  // A bar in a label's name would split its path: refused, nothing inserted.
  EXPECT_EQ(Utf8(pick(db.Label(u"Ä|Ö"))), "");
  const CString bookmarks = pick(collectiontreetest::kBookmarks);
  EXPECT_EQ(OperandIds(*db.engine, bookmarks), std::vector<UINT>{UINT(collectiontreetest::kBookmarks)}) << Utf8(bookmarks);
  EXPECT_EQ(Utf8(pick(collectiontreetest::kFlagRoot)), "");
  // The count covers all picks of this test. Being 1, it also shows that the label with the bar
  // was refused without a beep.
  EXPECT_EQ(wnd.GetBeepCountForTesting(), 1) << "formulas name no flag root";
  wnd.DestroyWindow();
}

TEST(GroupFormulaWnd, ANameWithADoubleQuoteIsRefusedAndTheEditedCategoryBeeps) {
  if (!testsupport::InFreshProcess()) return;
  grouppaneltest::Program program(3, FormulaMessages());
  ASSERT_TRUE(program.ready);
  COrvidaApp& app = program.framed.program.App();
  CRKEngine5& engine = program.Engine();
  testsupport::ScopedEnv answers("ORVIDA_MESSAGEBOX_ANSWERS", "1,1,1");
  // Added before the group tree is loaded, so that the picker has an item for it.
  CRKGroup5 quoted;
  quoted.Name() = u"A \"B\"";
  ASSERT_EQ(engine.AddGroup(&quoted, false), 10001u);
  ASSERT_TRUE(app.CreateTreeModelsForTesting() && app.GetGroupTree() && app.GetFolderTree());
  app.GetGroupTree()->LoadFromDB();
  const UINT edited = program.categories[0];
  CGroupFormulaWnd wnd(edited);
  ASSERT_TRUE(CreateFormulaWnd(wnd, program.Frame()));
  ASSERT_TRUE(wnd.GetTaskPanel().FindGroup(CGroupFormulaWnd::eGroupCategories)->SetExpanded(TRUE));
  // The formula begins with an unfinished OR, so a name wrongly inserted after it would show at
  // once in the comparisons below.
  wnd.GetEditorWnd()->InsertText(u"\"C2\" OR");
  // The message's text is written to stderr, so the capture encloses just the one insertion and
  // the check can't be met by earlier output.
  testing::internal::CaptureStderr();
  wnd.InsertGroup(wnd.GetGroupTree()->FindItemById(quoted.Oid()));
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_NE(said.find("Cannot go into a formula: A \"B\""), std::string::npos) << said;
  EXPECT_EQ(Utf8(wnd.GetFormula()), "\"C2\" OR");
  wnd.InsertGroup(wnd.GetGroupTree()->FindItemById(edited));
  // One beep after two refused insertions: the name with the quote brings up the message only, the
  // edited category the beep only.
  EXPECT_EQ(wnd.GetBeepCountForTesting(), 1);
  EXPECT_EQ(Utf8(wnd.GetFormula()), "\"C2\" OR");
  // A folder whose location holds one.
  CRKFolder5 folder = testsupport::CatalogFixtureFolder(0, u"C:\\pics\\say \"hi\"\\", u"vol", u"1234", {});
  ASSERT_EQ(engine.AddFolder(&folder), 10001u);
  // The folder was added after the window was created. That is early enough, because the folder
  // picker is filled only when its group is opened, on the next line.
  app.GetFolderTree()->InnerLoadFromDB();
  ASSERT_TRUE(wnd.GetTaskPanel().FindGroup(CGroupFormulaWnd::eGroupFolders)->SetExpanded(TRUE));
  const CDBFolderTree::NodePtr node = app.GetFolderTree()->SearchFolder(folder.Oid());
  ASSERT_TRUE(node);
  testing::internal::CaptureStderr();
  wnd.InsertFolder(wnd.GetFolderTree()->ItemOfNode(node->Id));
  const std::string saidOfFolder = testing::internal::GetCapturedStderr();
  // For a folder the message names the full location with its closing backslash, not just the last
  // part.
  EXPECT_NE(saidOfFolder.find("Cannot go into a formula: C:\\pics\\say \"hi\"\\"), std::string::npos) << saidOfFolder;
  EXPECT_EQ(Utf8(wnd.GetFormula()), "\"C2\" OR");
  wnd.DestroyWindow();
}

TEST(GroupFormulaWnd, APickerClickInsertsTheItemUnderThePointerOnly) {
  if (!testsupport::InFreshProcess()) return;
  grouppaneltest::Program program(3, FormulaMessages());
  ASSERT_TRUE(program.ready);
  COrvidaApp& app = program.framed.program.App();
  ASSERT_TRUE(app.CreateTreeModelsForTesting() && app.GetGroupTree());
  app.GetGroupTree()->LoadFromDB();
  // The window edits C5, so that picking C2 is not refused as a reference to the edited category.
  CGroupFormulaWnd wnd(program.categories[4]);
  ASSERT_TRUE(CreateFormulaWnd(wnd, program.Frame()));
  ASSERT_TRUE(wnd.GetTaskPanel().FindGroup(CGroupFormulaWnd::eGroupCategories)->SetExpanded(TRUE));
  CGFWGroupTree& tree = *wnd.GetGroupTree();
  HTREEITEM item = tree.FindItemById(program.categories[1]);
  ASSERT_TRUE(item);
  CRect label;
  // TRUE asks for the rectangle of the item's text alone, so its centre is sure to lie on the
  // label and not on blank space beside it.
  ASSERT_TRUE(tree.GetItemRect(item, &label, TRUE));
  // The click as the tree reports it to its parent, with the pointer where it was.
  auto click = [&](CPoint at) {
    // The notification carries no position, so the handler can only go by the cursor, and that is
    // set in screen coordinates.
    tree.ClientToScreen(&at);
    ::SetCursorPos(at.x, at.y);
    NMHDR header{tree.m_hWnd, CGroupFormulaWnd::kGroupTreeId, static_cast<UINT>(NM_CLICK)};
    ::SendMessageW(::GetParent(tree.m_hWnd), WM_NOTIFY, CGroupFormulaWnd::kGroupTreeId,
                   reinterpret_cast<LPARAM>(&header));
  };
  CRect client;
  tree.GetClientRect(&client);
  // The bottom right corner lies below the last item as long as the tree is taller than its few
  // categories.
  click(CPoint(client.right - 2, client.bottom - 2));
  EXPECT_EQ(Utf8(wnd.GetFormula()), "") << "no item under the pointer";
  click(label.CenterPoint());
  // The exact comparison also shows that the first click left nothing behind.
  EXPECT_EQ(Utf8(wnd.GetFormula()), "\"C2\"");
  wnd.DestroyWindow();
}

TEST(GroupFormulaWnd, OpensTheGroupOpenLastWithItsPickerLoadedAndShowsTheStoredFormula) {
  if (!testsupport::InFreshProcess()) return;
  grouppaneltest::Program program(3, FormulaMessages());
  ASSERT_TRUE(program.ready);
  COrvidaApp& app = program.framed.program.App();
  CRKEngine5& engine = program.Engine();
  ASSERT_TRUE(app.CreateTreeModelsForTesting());
  app.GetGroupTree()->LoadFromDB();
  const UINT formula = program.categories[4];
  CRKGroup5 record;
  ASSERT_EQ(engine.GetGroup(formula, &record), 10001u);
  // Stored before either window exists, because the window reads the category's formula when it is
  // created.
  ASSERT_EQ(record.SetExpression(engine.Catalog(), u"\"C1\" OR \"C2\"").Code, CRKGroupParser::eParseSuccess);
  ASSERT_EQ(engine.SetGroup(&record, 8, 0), 10001u);
  {
    // The first window is destroyed before the second is made, so the second can know the open
    // group only from what was kept outside the window object.
    CGroupFormulaWnd first(formula);
    ASSERT_TRUE(CreateFormulaWnd(first, program.Frame()));
    EXPECT_TRUE(first.GetTaskPanel().FindGroup(CGroupFormulaWnd::eGroupFormulas)->IsExpanded()) << "the default";
    EXPECT_FALSE(first.IsPickerLoaded(CGroupFormulaWnd::eGroupCategories)) << "nothing is filled at creation";
    EXPECT_EQ(Utf8(first.GetFormula()), "\"C1\" OR \"C2\"");
    ASSERT_TRUE(first.GetTaskPanel().FindGroup(CGroupFormulaWnd::eGroupCategories)->SetExpanded(TRUE));
    first.DestroyWindow();
  }
  CGroupFormulaWnd second(formula);
  ASSERT_TRUE(CreateFormulaWnd(second, program.Frame()));
  EXPECT_TRUE(second.GetTaskPanel().FindGroup(CGroupFormulaWnd::eGroupCategories)->IsExpanded());
  EXPECT_FALSE(second.GetTaskPanel().FindGroup(CGroupFormulaWnd::eGroupFormulas)->IsExpanded());
  EXPECT_TRUE(second.IsPickerLoaded(CGroupFormulaWnd::eGroupCategories));
  EXPECT_TRUE(second.GetGroupTree()->FindItemById(program.categories[0]));
  // Only the picker of the reopened group is filled; the others still wait until they are opened.
  EXPECT_FALSE(second.IsPickerLoaded(CGroupFormulaWnd::eGroupFolders));
  // The collection link shows once.
  int collectionLinks = 0;
  CXTPTaskPanelGroup* elements = second.GetTaskPanel().FindGroup(CGroupFormulaWnd::eGroupFormulas);
  // Each comparison adds 0 or 1, so the sum is the number of links with this caption.
  for (int i = 0; i < elements->GetItemCount(); ++i) collectionLinks += elements->GetAt(i)->GetCaption() == u"@Collection";
  EXPECT_EQ(collectionLinks, 1);
  second.DestroyWindow();
}

// A dialog telling whether its modal run goes on.
template <class Dialog>
struct RunningProbe : Dialog {
  using Dialog::Dialog;
  // EndDialog makes ContinueModal return FALSE while the window still exists. This tells a refused
  // OK from an accepted one within the same step, where checking the window handle would not.
  bool Running() const { return this->ContinueModal() != FALSE; }
};

// DoModal blocks, so the work is done by a script step during the modal run. It notes its findings
// in the locals, and these are checked after the dialog has closed.
TEST(DlgGroupFormula, AnUnknownCategoryCannotBeConfirmedAndValidateShowsTheSameError) {
  if (!testsupport::InFreshProcess()) return;
  grouppaneltest::Program program(3, FormulaMessages());
  ASSERT_TRUE(program.ready);
  testsupport::ScopedEnv answers("ORVIDA_MESSAGEBOX_ANSWERS", "1,1,1");
  const UINT formula = program.categories[4];
  RunningProbe<CDlgGroupFormula> dialog(formula, &program.Frame());
  std::string validated, confirmed;
  bool stayedOpen = false, placed = false, grown = false;
  testsupport::ModalScript script;
  script.step = [&] {
    // The step returns false until both the dialog and its formula window exist, so that nothing
    // is touched too early.
    if (!dialog.GetSafeHwnd() || !dialog.GetFormulaWnd() || !dialog.GetFormulaWnd()->GetSafeHwnd()) return false;
    // The formula window has to carry the control id the dialog's layout looks for; GetDlgItem
    // finds it only then.
    placed = dialog.GetDlgItem(CDlgGroupFormula::kIDFormulaWnd) == dialog.GetFormulaWnd();
    // A larger dialog: the buttons keep to the bottom right corner, the formula window grows.
    auto place = [&](CWnd* wnd) {
      // Measured in the dialog's client coordinates, so that only changes within the dialog count
      // and not its place on the screen.
      CRect rect;
      wnd->GetWindowRect(&rect);
      dialog.ScreenToClient(&rect);
      return rect;
    };
    const CRect ok = place(dialog.GetDlgItem(IDOK)), window = place(dialog.GetFormulaWnd());
    CRect outer;
    dialog.GetWindowRect(&outer);
    dialog.MoveWindow(outer.left, outer.top, outer.Width() + 40, outer.Height() + 30);
    // With 40 more in width and 30 more in height, OK must have moved by exactly (40, 30) at the
    // same size, and the formula window must have grown by the same amounts.
    grown = place(dialog.GetDlgItem(IDOK)) == ok + CPoint(40, 30) &&
            place(dialog.GetFormulaWnd()).Size() == window.Size() + CSize(40, 30);
    CGroupFormulaEditorWnd& editor = *dialog.GetFormulaWnd()->GetEditorWnd();
    editor.InsertText(u"\"Nowhere\"");
    // Validate and OK are captured separately, so that each is shown to report the error by
    // itself.
    testing::internal::CaptureStderr();
    dialog.SendMessage(WM_COMMAND, CDlgGroupFormula::kIDValidate);
    validated = testing::internal::GetCapturedStderr();
    testing::internal::CaptureStderr();
    dialog.SendMessage(WM_COMMAND, IDOK);
    confirmed = testing::internal::GetCapturedStderr();
    // Read right after the refused OK and before the formula is corrected, as the second OK ends
    // the run.
    stayedOpen = dialog.Running();
    editor.GetEditor()->SetWindowText(u"");
    // The fragments are given without blanks. The editor adds one before AND and one before "C2",
    // which leads to the text "C1" AND "C2" expected below.
    editor.InsertText(u"\"C1\"");
    editor.InsertText(u"AND");
    editor.InsertText(u"\"C2\"");
    dialog.SendMessage(WM_COMMAND, IDOK);
    return true;
  };
  // The script has to be started before DoModal, which doesn't return until the dialog is closed.
  script.Start();
  EXPECT_EQ(dialog.DoModal(), IDOK);
  script.DestroyWindow();
  EXPECT_TRUE(placed);
  EXPECT_TRUE(grown);
  const std::string error = "An error occurred [15010]";
  EXPECT_NE(validated.find(error), std::string::npos) << validated;
  EXPECT_NE(confirmed.find(error), std::string::npos) << confirmed;
  EXPECT_TRUE(stayedOpen);
  EXPECT_EQ(Utf8(dialog.GetFormula()), "\"C1\" AND \"C2\"");
  // The category is read afresh from the engine. Even after a confirmed OK its formula is still
  // empty, so storing what GetFormula returns is up to the dialog's caller.
  CRKGroup5 record;
  ASSERT_EQ(program.Engine().GetGroup(formula, &record), 10001u);
  EXPECT_TRUE(record.InfixExpr().empty()) << "the dialog only reads the category";
  EXPECT_FALSE(record.InError()) << "a refused formula leaves the category as it was";
}

TEST(DlgGroupAddMulti, WithoutTheBelowOptionBesideIsChosenAndBelowIsDisabled) {
  if (!testsupport::InFreshProcess()) return;
  grouppaneltest::Program program(3, FormulaMessages());
  ASSERT_TRUE(program.ready);
  testsupport::ScopedEnv answers("ORVIDA_MESSAGEBOX_ANSWERS", "1,1,1");
  RunningProbe<CDlgGroupAddMulti> dialog(program.categories[1],
                           CDlgGroupAddMulti::eOptionSiblings | CDlgGroupAddMulti::eOptionInherit, &program.Frame());
  // Each starts with the opposite of the expected value, so the checks fail if the script's step
  // never got to the dialog.
  bool childEnabled = true, siblingChecked = false, inheritShown = false;
  testsupport::ModalScript script;
  script.step = [&] {
    if (!dialog.GetSafeHwnd()) return false;
    childEnabled = dialog.GetDlgItem(CDlgGroupAddMulti::kIDChild)->IsWindowEnabled();
    siblingChecked = dialog.IsDlgButtonChecked(CDlgGroupAddMulti::kIDSibling) == BST_CHECKED;
    // The control's own style bit is tested. IsWindowVisible would also depend on whether the
    // parent windows are visible.
    inheritShown = (dialog.GetDlgItem(CDlgGroupAddMulti::kIDInherit)->GetStyle() & WS_VISIBLE) != 0;
    dialog.GetDlgItem(CDlgGroupAddMulti::kIDNames)->SetWindowText(u"a;b|c;\\x;y\\");
    dialog.SendMessage(WM_COMMAND, IDOK);
    // Refused names would keep the dialog open: the run ends here either way.
    if (dialog.Running()) dialog.EndDialog(IDCANCEL);
    return true;
  };
  script.Start();
  EXPECT_EQ(dialog.DoModal(), IDOK);
  script.DestroyWindow();
  EXPECT_FALSE(childEnabled);
  EXPECT_TRUE(siblingChecked);
  EXPECT_TRUE(inheritShown);
  // The choice and the names are read after the dialog has closed, so it has to keep them beyond
  // the life of its controls.
  EXPECT_FALSE(dialog.IsChildChoice());
  EXPECT_EQ(dialog.GetNames(), (std::vector<CString>{u"a", u"b|c", u"x;y"}));
}

}  // namespace
