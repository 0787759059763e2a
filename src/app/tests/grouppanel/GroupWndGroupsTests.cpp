// The category panel's tree page over a real catalogue on the offscreen
// platform, the catalogue's events handed to the program as the database
// view's listener does, so the model and then the tree follow them: the
// checks of two files of which one carries a category (and a mark kept
// for a branch not loaded, shown below its parent), and what a click
// makes of them in the tree, the panel and, after the commit, the
// catalogue (the root and the builder category keep theirs); new names as
// a table (a sibling's name numbered, "@" dropped with the user's consent,
// a forbidden character refused at once with nothing made), each new item
// selected in the tree; an empty rename keeping the name; rename, delete
// with Ctrl asking nothing, add, and the undo of each, in the tree and the
// catalogue; two filter edits within the quiet time filtering once, and
// clearing the filter restoring expansion and selection over 2,000
// categories; the view state surviving a rebuild of the panel and a
// stored state cut short logged; the drag effects and picture with the
// builder category; the search from the selection with wrap-round and
// typing; the context menu by the kind of node; the tips' full paths and
// Ctrl with a double click going to the category; the configure command;
// a read-only catalogue disabling the changes, the checks and renaming.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "base/BitVector.h"
#include "base/RKMemFile.h"
#include "engine/catalog/RKGroup5.h"
#include "engine/core/RKEngine5.h"
#include "sq/VXSettingsStore.h"
#include "src/app/application/AppEvent.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/dataexchange/VXDataSource.h"
#include "src/app/grouppanel/DlgGroupPanelConfigure.h"
#include "src/app/grouppanel/GroupWnd.h"
#include "src/app/grouppanel/GroupWndGroups.h"
#include "src/app/mainframe/MainFrame.h"
#include "src/app/panes/DBGroupTree.h"
#include "src/app/tests/CommandUpdateState.h"
#include "src/app/tests/dialogs/TextInputTestSupport.h"
#include "src/app/tests/grouppanel/GroupPanelTestSupport.h"
#include "src/app/tests/panes/ChartTestSupport.h"
#include "src/app/tests/panes/TreeModelsTestSupport.h"
#include "testsupport/FreshProcess.h"
#include "testsupport/OffscreenGui.h"
#include "testsupport/ScopedEnv.h"
#include "ui/Keyboard.h"
#include "ui/PopupMenusTesting.h"
#include "ui/WinUser.h"
#include "win32/TextConv.h"

namespace {

std::string GroupsMessages() {
  return "<msg resid=\"VXR_MSG_CATEGORY_INVALIDNAME\"><m xml:lang=\"x-default\"><cap>Invalid name</cap></m></msg>"
         "<msg resid=\"VXR_MSG_CATEGORY_DUPLICATENAME\"><m xml:lang=\"x-default\"><cap>Duplicate name</cap></m></msg>"
         "<msg resid=\"VXR_MSG_CATEGORY_DELETE\"><m xml:lang=\"x-default\"><cap>Delete {0}?</cap></m></msg>"
         "<msg resid=\"VXR_MSG_CATEGORY_NAME_CHANGED\"><m xml:lang=\"x-default\"><cap>Make {1} of {0}?</cap></m></msg>";
}

// A primary panel whose first category page is shown and active.
struct GroupsPanel {
  explicit GroupsPanel(grouppaneltest::Program& program) : frame(program.Frame()) {
    // The frame hands the catalogue's and the model's events on as the
    // file window does in the program. Without a database view shown the
    // frame tells that view's place nothing; the name plate's place hears
    // every event, right after the category model.
    frame.SetAppEventListenerForTesting(CMainFrame::EAppEventPlace::eIDPlate, [this](const SAppEvent& event) {
      if (panel.m_hWnd) panel.OnAppEvent(event);
    });
    created = program.Create(panel);
    if (!created || !Page()) return;
    for (int i = 0; i < panel.GetTab().GetItemCount(); ++i)
      if (panel.GetTab().PageAt(i) == Page()) panel.GetTab().SetCurSel(i);
    if (panel.GetScopePage()) panel.GetScopePage()->SetActive(false);
    Page()->SetActive(true);
  }
  ~GroupsPanel() {
    frame.SetAppEventListenerForTesting(CMainFrame::EAppEventPlace::eIDPlate, nullptr);
    if (panel.m_hWnd) panel.DestroyWindow();
  }
  CGroupWndGroups* Page() {
    const auto& pages = panel.GetCategoryPages();
    return pages.empty() ? nullptr : dynamic_cast<CGroupWndGroups*>(pages.front().pPage.get());
  }
  CGroupWndGroups::CGWGTree& Tree() { return Page()->GetTree(); }
  HTREEITEM Item(UINT category) { return Tree().FindItemById(category); }
  // The item's text without the count the tree shows after the name.
  std::string Label(UINT category) {
    HTREEITEM item = Item(category);
    if (!item) return "<none>";
    std::string text = plat::ToUtf8(Tree().GetItemText(item).GetString());
    const size_t count = text.rfind(" (");
    return count == std::string::npos ? text : text.substr(0, count);
  }
  // The centre of the item's label in screen coordinates.
  CPoint ScreenPoint(HTREEITEM item) {
    CRect label;
    Tree().GetItemRect(item, &label, TRUE);
    CPoint at = label.CenterPoint();
    Tree().ClientToScreen(&at);
    return at;
  }
  CPoint ClientPoint(HTREEITEM item) {
    CPoint at = ScreenPoint(item);
    Tree().ScreenToClient(&at);
    return at;
  }
  int State(UINT category) {
    HTREEITEM item = Item(category);
    return item ? Tree().GetCheckState(item) : -1;
  }
  // The first loaded item of that kind.
  HTREEITEM ItemOfKind(int type) {
    for (HTREEITEM item = Tree().GetRootItem(); item; item = Tree().GetNextSiblingItem(item)) {
      const auto node = Tree().NodeOf(item);
      if (node && node->Type == type) return item;
      for (HTREEITEM child = Tree().GetChildItem(item); child; child = Tree().GetNextSiblingItem(child)) {
        const auto inner = Tree().NodeOf(child);
        if (inner && inner->Type == type) return child;
      }
    }
    return nullptr;
  }
  void Select(UINT category) {
    Page()->SelectCategory(category);
    ASSERT_NE(Tree().GetSelectedNode(), nullptr);
    ASSERT_EQ(Tree().GetSelectedNode()->CategoryId, category);
  }
  // The model's events reach the tree.
  bool Shows(const std::function<bool()>& done) {
    return testsupport::PumpUntil(done);
  }
  void Command(UINT id) { Page()->SendMessage(WM_COMMAND, id, 0); }
  CMainFrame& frame;
  CGroupWnd panel{CGroupWnd::kPanelSidePane, 0};
  bool created = false;
};

struct GroupsProgram : grouppaneltest::Program {
  GroupsProgram() : grouppaneltest::Program(3, GroupsMessages()) {
    ready = ready && framed.program.App().CreateTreeModelsForTesting() && framed.program.App().GetGroupTree();
    // The catalogue's events reach the frame as in the program.
    if (ready) Engine().SetOpenerForTesting(&CMainFrame::EngineCallback, reinterpret_cast<DWORD_PTR>(&Frame()));
    if (ready) events = std::make_unique<treemodelstest::EngineEvents>(Engine());
    LoadModel();
  }
  // The catalogue's events so far handed to the program, as the database
  // view's listener does: the model hears them and tells the panel.
  void Deliver() {
    for (VXEvent& e : events->Take())
      framed.program.App().DispatchAppEvent(SAppEvent(eAppEventEngine, nullptr, 0, 0, nullptr, nullptr, &e), false);
  }
  std::unique_ptr<treemodelstest::EngineEvents> events;
  // The application's category model read anew from the catalogue.
  void LoadModel() {
    if (ready) framed.program.App().GetGroupTree()->LoadFromDB();
  }
  // A category made in the catalogue and then read into the model.
  UINT AddToModel(const char16_t* name, UINT parent) {
    const UINT id = grouptaskstest::Add(Engine(), name, parent);
    LoadModel();
    return id;
  }
  std::vector<UINT> Children(UINT parent) {
    CRKGroup5 record;
    if (Engine().GetGroup(parent, &record) != 10001u) return {};
    return std::vector<UINT>(record.Children().begin(), record.Children().end());
  }
  UINT IdOf(const CString& name, UINT parent) {
    for (UINT id : Children(parent)) {
      CRKGroup5 group;
      if (Engine().GetGroup(id, &group) == 10001u && CString(group.Name()) == name) return id;
    }
    return 0;
  }
  CString NameOf(UINT id) {
    CRKGroup5 group;
    return Engine().GetGroup(id, &group) == 10001u ? CString(group.Name()) : CString(u"<gone>");
  }
};

}  // namespace

TEST(GroupWndGroups, ChecksShowHowManyFilesCarryACategoryAndClicksBecomeMarks) {
  if (!testsupport::InFreshProcess()) return;
  GroupsProgram program;
  ASSERT_TRUE(program.ready);
  const UINT a = program.categories[0];
  ASSERT_EQ(program.Engine().AddGroupFiles(a, std::vector<UINT>{1}, true, 0), 10001u);
  // Both files carry a category whose branch is not loaded yet.
  const UINT inner = program.AddToModel(u"Inner", program.categories[4]);
  ASSERT_EQ(program.Engine().AddGroupFiles(inner, std::vector<UINT>{1, 2}, true, 0), 10001u);
  GroupsPanel shown(program);
  ASSERT_TRUE(shown.created && shown.Page());
  shown.panel.SetFiles({1, 2}, 1);
  shown.Page()->RefreshChecks(false);
  ASSERT_NE(shown.Item(a), nullptr);
  EXPECT_EQ(shown.State(a), 9) << "one of two files carries A";
  EXPECT_EQ(shown.State(program.categories[1]), 2) << "no file carries C2";
  ASSERT_EQ(shown.Item(inner), nullptr);
  EXPECT_EQ(shown.Tree().GetStoredCheckState(inner), 8) << "kept for the branch not loaded";
  EXPECT_EQ(shown.State(program.categories[4]), 3) << "its parent shows a mark below it";
  shown.Tree().Expand(shown.Item(program.categories[4]), TVE_EXPAND);
  ASSERT_TRUE(shown.Shows([&] { return shown.Item(inner) != nullptr; }));
  EXPECT_EQ(shown.State(inner), 8) << "shown once loaded";

  shown.Tree().ToggleCheck(shown.Item(a));
  EXPECT_EQ(shown.State(a), 8);
  EXPECT_TRUE(shown.panel.GetPendingAssignments().Test(a));
  shown.panel.CommitAssignments();
  EXPECT_EQ(program.FilesOf(a), (std::vector<UINT>{1, 2})) << "assigned to both files";
  shown.Page()->RefreshChecks(false);
  EXPECT_EQ(shown.State(a), 8) << "both carry it now";

  shown.Tree().ToggleCheck(shown.Item(a));
  EXPECT_EQ(shown.State(a), 2);
  EXPECT_TRUE(shown.panel.GetPendingRemovals().Test(a));
  shown.panel.CommitAssignments();
  EXPECT_TRUE(program.FilesOf(a).empty()) << "removed from both files";

  for (int type : {CDBGroupTree::SNode::eAllFiles, CDBGroupTree::SNode::eBuilder}) {
    SCOPED_TRACE(type);
    HTREEITEM item = shown.ItemOfKind(type);
    ASSERT_NE(item, nullptr);
    const int before = shown.Tree().GetCheckState(item);
    shown.Tree().ToggleCheck(item);
    EXPECT_EQ(shown.Tree().GetCheckState(item), before);
    EXPECT_TRUE(shown.panel.GetPendingAssignments().IsEmpty());
    EXPECT_TRUE(shown.panel.GetPendingRemovals().IsEmpty());
  }
}

TEST(GroupWndGroups, NewNamesAreNumberedCleanedWithConsentOrRefusedAtOnce) {
  if (!testsupport::InFreshProcess()) return;
  GroupsProgram program;
  ASSERT_TRUE(program.ready);
  const UINT parent = program.categories[0];
  grouptaskstest::Add(program.Engine(), u"Trip", parent);
  grouptaskstest::Add(program.Engine(), u"Trip 1", parent);
  program.LoadModel();
  // The confirmations of the changed names: OK, OK.
  testsupport::ScopedEnv answers("ORVIDA_MESSAGEBOX_ANSWERS", "1,1,1");
  GroupsPanel shown(program);
  ASSERT_TRUE(shown.created && shown.Page());
  struct Case {
    const char16_t* typed;
    bool okEnabled;        // the dialog's OK (else it is cancelled)
    const char16_t* made;  // null: nothing is made
    const char* message;   // what the user is told
  };
  const Case cases[] = {
      {u"Trip", true, u"Trip 2", "Make Trip 2 of Trip?"},
      {u"@home", true, u"home", "Make home of @home?"},
      {u"Beach", true, u"Beach", nullptr},
      {u"a|b", true, nullptr, "Invalid name"},
      {u"", false, nullptr, nullptr},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(plat::ToUtf8(row.typed));
    shown.Select(parent);
    textinputtest::Seen seen;
    auto start = std::chrono::steady_clock::now();
    shown.Page()->m_textInputRunner = [&](CDlgRKTextinput& dialog) {
      const INT_PTR answer = textinputtest::RunAndAnswer(dialog, row.typed, &seen);
      start = std::chrono::steady_clock::now();
      return answer;
    };
    const size_t children = program.Children(parent).size();
    testing::internal::CaptureStderr();
    shown.Command(CGroupWndGroups::eCmdAdd);
    const auto took = std::chrono::steady_clock::now() - start;
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(CString(seen.opened.c_str()), program.NameOf(parent))
        << "the dialog opens with the selected category's name";
    EXPECT_EQ(seen.okEnabled, row.okEnabled);
    if (row.message)
      EXPECT_NE(said.find(row.message), std::string::npos) << said;
    else
      EXPECT_EQ(said.find("MessageBox"), std::string::npos) << said;
    const std::vector<UINT> ids = program.Children(parent);
    if (!row.made) {
      EXPECT_EQ(ids.size(), children) << "nothing made";
      EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(took).count(), 50) << "refused at once";
      continue;
    }
    const UINT made = program.IdOf(row.made, parent);
    EXPECT_NE(made, 0u) << "made under that name";
    EXPECT_EQ(ids.size(), children + 1) << "one category made";
    program.Deliver();
    ASSERT_NE(shown.Tree().GetSelectedNode(), nullptr);
    EXPECT_EQ(shown.Tree().GetSelectedNode()->CategoryId, made) << "the tree selects it";
    EXPECT_EQ(shown.Label(made), plat::ToUtf8(row.made));
  }
}

TEST(GroupWndGroups, RenameDeleteAndUndoChangeTheTreeAndTheCatalogue) {
  if (!testsupport::InFreshProcess()) return;
  GroupsProgram program;
  ASSERT_TRUE(program.ready);
  const UINT c2 = program.categories[1];
  GroupsPanel shown(program);
  ASSERT_TRUE(shown.created && shown.Page());
  auto& tree = shown.Tree();
  const size_t tasks = program.Manager().UndoQueue().size();

  // An empty or blank text keeps the name, without a word.
  for (const char16_t* text : {u"", u"   ", u" Sea "}) {
    SCOPED_TRACE(plat::ToUtf8(text));
    shown.Select(c2);
    ASSERT_NE(tree.EditLabel(tree.GetSelectedItem()), nullptr);
    CEdit* edit = tree.GetEditControl();
    ASSERT_NE(edit, nullptr);
    edit->SetWindowText(text);
    testing::internal::CaptureStderr();
    tree.SendMessage(TVM_ENDEDITLABELNOW, FALSE, 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr().find("MessageBox"), std::string::npos);
  }
  EXPECT_EQ(program.NameOf(c2), CString(u"Sea")) << "only the real text renamed, trimmed";
  program.Deliver();
  EXPECT_EQ(shown.Label(c2), "Sea") << "the tree shows the new name";
  EXPECT_EQ(program.Manager().UndoQueue().size(), tasks + 1);
  ASSERT_TRUE(program.Manager().Undo());
  EXPECT_EQ(program.NameOf(c2), CString(u"C2"));
  program.Deliver();
  EXPECT_EQ(shown.Label(c2), "C2") << "undo names the item as before";

  // Delete with Ctrl held asks nothing; undo brings the category back.
  shown.Select(c2);
  {
    BYTE keys[256] = {};
    keys[VK_CONTROL] = keys[VK_LCONTROL] = 0x80;
    ::SetKeyboardState(keys);
    testing::internal::CaptureStderr();
    shown.Command(CGroupWndGroups::eCmdDelete);
    EXPECT_EQ(testing::internal::GetCapturedStderr().find("MessageBox"), std::string::npos);
    BYTE none[256] = {};
    ::SetKeyboardState(none);
  }
  EXPECT_EQ(program.NameOf(c2), CString(u"<gone>"));
  program.Deliver();
  EXPECT_EQ(shown.Item(c2), nullptr) << "the item leaves the tree";
  ASSERT_TRUE(program.Manager().Undo());
  EXPECT_EQ(program.NameOf(c2), CString(u"C2")) << "undo restores the category";
  program.Deliver();
  ASSERT_NE(shown.Item(c2), nullptr) << "and its item";
  EXPECT_EQ(shown.Label(c2), "C2");

  // Undo of an add takes the new category out of the tree again.
  shown.Select(program.categories[2]);
  shown.Page()->m_textInputRunner = [](CDlgRKTextinput& dialog) {
    return textinputtest::RunAndAnswer(dialog, u"Fresh");
  };
  shown.Command(CGroupWndGroups::eCmdAdd);
  const UINT fresh = program.IdOf(u"Fresh", program.categories[2]);
  ASSERT_NE(fresh, 0u);
  program.Deliver();
  ASSERT_NE(tree.GetSelectedNode(), nullptr);
  EXPECT_EQ(tree.GetSelectedNode()->CategoryId, fresh) << "the new category's item is selected";
  EXPECT_EQ(shown.Label(fresh), "Fresh");
  ASSERT_TRUE(program.Manager().Undo());
  EXPECT_EQ(program.IdOf(u"Fresh", program.categories[2]), 0u);
  program.Deliver();
  EXPECT_EQ(shown.Item(fresh), nullptr) << "undo takes the item out again";
}

TEST(GroupWndGroups, DraggingTheBuilderCategoryAllowsOnlyCopying) {
  if (!testsupport::InFreshProcess()) return;
  GroupsProgram program;
  ASSERT_TRUE(program.ready);
  CRKEngine5& engine = program.Engine();
  const UINT builder = engine.GetBuilderGroupOid();
  const UINT c1 = program.categories[0];
  using Tree = CGroupWndGroups::CGWGTree;
  EXPECT_EQ(Tree::DragEffects(engine, {c1, builder}), DWORD(DROPEFFECT_COPY));
  EXPECT_EQ(Tree::DragEffects(engine, {builder, c1}), DWORD(DROPEFFECT_COPY));
  EXPECT_EQ(Tree::DragEffects(engine, {c1}), DWORD(DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK));

  // The tree's own drag of the selected builder category, with its picture.
  // The program's own icon strip.
  ASSERT_TRUE(charttest::LoadShippedResources());
  GroupsPanel shown(program);
  ASSERT_TRUE(shown.created && shown.Page());
  auto& tree = shown.Tree();
  const HTREEITEM item = shown.ItemOfKind(CDBGroupTree::SNode::eBuilder);
  ASSERT_NE(item, nullptr);
  tree.SelectItem(item);
  int drags = 0;
  VXDragDropData carried;
  DWORD allowed = 0;
  bool picture = false;
  tree.m_dragRunner = [&](VXDataSource& source, DWORD effects) {
    ++drags;
    carried = source.m_data;
    allowed = effects;
    picture = !source.GetDragImage().Empty();
  };
  NMTREEVIEWW begin{};
  begin.hdr.hwndFrom = tree.m_hWnd;
  begin.hdr.idFrom = CGroupWndGroups::kTreeId;
  begin.hdr.code = TVN_BEGINDRAGW;
  begin.itemNew.hItem = item;
  shown.Page()->SendMessage(WM_NOTIFY, CGroupWndGroups::kTreeId, reinterpret_cast<LPARAM>(&begin));
  ASSERT_EQ(drags, 1);
  EXPECT_EQ(carried.m_nKind, VXDragDropData::eKindCategories);
  EXPECT_EQ(carried.m_arrIds, (std::vector<UINT>{builder}));
  EXPECT_EQ(allowed, DWORD(DROPEFFECT_COPY));
  EXPECT_TRUE(picture) << "the categories' icon beside the pointer";
}

TEST(GroupWndGroups, TheFilterAppliesOnceAfterTheLastEditAndClearingItRestoresTheTree) {
  if (!testsupport::InFreshProcess()) return;
  GroupsProgram program;
  ASSERT_TRUE(program.ready);
  const UINT many = program.categories[0];
  std::vector<UINT> items;
  for (int i = 0; i < 2000; ++i) {
    CString name;
    name.Format(u"Item %04d", i);
    items.push_back(grouptaskstest::Add(program.Engine(), name.GetString(), many));
  }
  program.LoadModel();
  GroupsPanel shown(program);
  ASSERT_TRUE(shown.created && shown.Page());
  CGroupWndGroups& page = *shown.Page();
  auto& tree = shown.Tree();
  // C2 expanded with nothing below it is no state; the 2,000 are.
  ASSERT_NE(shown.Item(many), nullptr);
  tree.Expand(shown.Item(many), TVE_EXPAND);
  ASSERT_TRUE(shown.Shows([&] { return shown.Item(items[42]) != nullptr; }));
  shown.Select(items[42]);
  ASSERT_TRUE(page.ShowFilterBar(true));

  const int runs = page.GetFilterRunsForTesting();
  page.GetFilterCombo()->SetEditText(u"Item 01");
  page.OnFilterTextChanged();
  page.GetFilterCombo()->SetEditText(u"Item 010");
  const auto second = std::chrono::steady_clock::now();
  page.OnFilterTextChanged();
  ASSERT_TRUE(shown.Shows([&] { return page.GetFilterRunsForTesting() > runs; }));
  EXPECT_GE(std::chrono::steady_clock::now() - second, std::chrono::milliseconds(500));
  EXPECT_EQ(page.GetFilterRunsForTesting(), runs + 1) << "two edits filter once";
  EXPECT_TRUE(page.IsFiltering());
  EXPECT_EQ(tree.FilterText, CString(u"Item 010"));
  EXPECT_NE(shown.Item(items[105]), nullptr);
  EXPECT_EQ(shown.Item(items[42]), nullptr) << "filtered out";

  // A category picked while filtering is the one selected after clearing.
  shown.Select(items[105]);
  page.SendMessage(WM_COMMAND, CGroupWndGroups::eCmdFilterClear, 0);
  ASSERT_TRUE(shown.Shows([&] { return !page.IsFiltering(); }));
  EXPECT_TRUE(tree.FilterText.IsEmpty());
  ASSERT_NE(shown.Item(many), nullptr);
  EXPECT_TRUE(tree.GetItemState(shown.Item(many), TVIS_EXPANDED) & TVIS_EXPANDED) << "expansion restored";
  ASSERT_NE(tree.GetSelectedNode(), nullptr);
  EXPECT_EQ(tree.GetSelectedNode()->CategoryId, items[105]);
}

TEST(GroupWndGroups, TheViewStateSurvivesARebuildAndAStateCutShortIsLogged) {
  if (!testsupport::InFreshProcess()) return;
  GroupsProgram program;
  ASSERT_TRUE(program.ready);
  const UINT c1 = program.categories[0];
  const UINT inner = program.AddToModel(u"Inner", c1);
  CString key;
  {
    GroupsPanel shown(program);
    ASSERT_TRUE(shown.created && shown.Page());
    shown.Tree().Expand(shown.Item(c1), TVE_EXPAND);
    ASSERT_TRUE(shown.Shows([&] { return shown.Item(inner) != nullptr; }));
    shown.Select(inner);
    key = shown.Page()->ViewStateKey();
    shown.panel.StoreLayout();
    shown.panel.RebuildPages();
    shown.Page()->SetActive(true);
    ASSERT_NE(shown.Page(), nullptr);
    ASSERT_NE(shown.Item(inner), nullptr) << "expanded again after the rebuild";
    ASSERT_NE(shown.Tree().GetSelectedNode(), nullptr);
    EXPECT_EQ(shown.Tree().GetSelectedNode()->CategoryId, inner);
  }
  // The stored state, cut in half.
  CRKMemFile stored(false, 4096, 4096);
  ASSERT_TRUE(VXSettingsStore::Instance()->GetFileUM(key, &stored));
  const LONGLONG size = stored.GetFileSize();
  ASSERT_GT(size, 4);
  std::vector<char> bytes(static_cast<size_t>(size));
  stored.Rewind();
  stored.Read(bytes.data(), static_cast<UINT>(size));
  CRKMemFile cut(false, 4096, 4096);
  cut.Write(bytes.data(), static_cast<UINT>(size / 2));
  cut.Rewind();
  ASSERT_TRUE(VXSettingsStore::Instance()->SetFileUM(key, &cut));
  GroupsPanel again(program);
  ASSERT_TRUE(again.created && again.Page());
  EXPECT_EQ(again.Item(inner), nullptr) << "the default expansion";
  EXPECT_NE(program.Log().find("view state"), std::string::npos);
}

TEST(GroupWndGroups, TheSearchMovesFromTheSelectionWrapsRoundAndTypingSearchesOnceTheTextRests) {
  if (!testsupport::InFreshProcess()) return;
  GroupsProgram program;
  ASSERT_TRUE(program.ready);
  const UINT beach = program.AddToModel(u"Beach", 0);
  const UINT peach = program.AddToModel(u"Peach", 0);
  GroupsPanel shown(program);
  ASSERT_TRUE(shown.created && shown.Page());
  CGroupWndGroups& page = *shown.Page();
  auto& tree = shown.Tree();
  ASSERT_TRUE(page.ShowSearchBar(true));
  const auto selected = [&] { return tree.GetSelectedNode() ? tree.GetSelectedNode()->CategoryId : 0u; };

  // Case is ignored; two hits alternate, wrapping round either way.
  shown.Select(program.categories[0]);
  page.GetSearchCombo()->SetEditText(u"eACH");
  ASSERT_TRUE(page.FindInTree(true));
  const UINT first = selected();
  ASSERT_TRUE(page.FindInTree(true));
  const UINT second = selected();
  EXPECT_EQ((std::vector<UINT>{std::min(first, second), std::max(first, second)}),
            (std::vector<UINT>{std::min(beach, peach), std::max(beach, peach)}));
  ASSERT_TRUE(page.FindInTree(true));
  EXPECT_EQ(selected(), first) << "wrapped round";
  ASSERT_TRUE(page.FindInTree(false));
  EXPECT_EQ(selected(), second) << "backward, wrapped round";

  // No hit and no text leave the selection alone.
  for (const char16_t* text : {u"nowhere", u""}) {
    SCOPED_TRACE(plat::ToUtf8(text));
    page.GetSearchCombo()->SetEditText(text);
    EXPECT_FALSE(page.FindInTree(true));
    EXPECT_EQ(selected(), second);
  }

  // Typing searches forward once the text rests, and keeps the text.
  shown.Select(program.categories[0]);
  page.GetSearchCombo()->SetEditText(u"peach");
  // As the bar tells its site of an edit in its box.
  page.SendMessage(WM_COMMAND, MAKEWPARAM(CGroupWndBase::kCmdSearchBarCombo, CBN_EDITCHANGE),
                   reinterpret_cast<LPARAM>(page.GetSearchBar()->m_hWnd));
  ASSERT_TRUE(shown.Shows([&] { return selected() == peach; }));
  std::vector<std::string> kept;
  for (int i = 0; i < page.GetSearchCombo()->GetCount(); ++i)
    kept.push_back(plat::ToUtf8(page.GetSearchCombo()->GetLBText(i).GetString()));
  EXPECT_EQ(kept, (std::vector<std::string>{"peach"}));
}

TEST(GroupWndGroups, TheContextMenuOpensOnTheItemByItsKindAndTheBuilderHasNone) {
  if (!testsupport::InFreshProcess()) return;
  GroupsProgram program;
  ASSERT_TRUE(program.ready);
  // The program's own menus and texts.
  ASSERT_TRUE(charttest::LoadShippedResources());
  GroupsPanel shown(program);
  ASSERT_TRUE(shown.created && shown.Page());
  CGroupWndGroups& page = *shown.Page();
  auto& tree = shown.Tree();
  plat::ui::PopupMenuAnswerForTesting answer(0);
  const auto holds = [](const std::vector<plat::ui::MenuEntryForTesting>& menu, const char16_t* text) {
    return std::any_of(menu.begin(), menu.end(), [&](const auto& entry) { return entry.text == text; });
  };
  struct Case {
    const char* what;
    HTREEITEM item;
    bool menu, renameAndDelete;
  };
  const Case cases[] = {
      {"the root", shown.ItemOfKind(CDBGroupTree::SNode::eAllFiles), true, true},
      {"the keywords root", shown.ItemOfKind(CDBGroupTree::SNode::eKeywords), true, false},
      {"a category", shown.Item(program.categories[3]), true, true},
      {"the builder", shown.ItemOfKind(CDBGroupTree::SNode::eBuilder), false, false},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.what);
    ASSERT_NE(row.item, nullptr);
    shown.Select(program.categories[0]);
    const size_t before = answer.Shown().size();
    EXPECT_EQ(page.ShowContextMenu(shown.ScreenPoint(row.item)), row.menu);
    ASSERT_EQ(answer.Shown().size(), before + (row.menu ? 1 : 0));
    if (!row.menu) continue;
    const auto& menu = answer.Shown().back();
    EXPECT_TRUE(holds(menu, u"&New Category"));
    EXPECT_EQ(holds(menu, u"&Rename Category"), row.renameAndDelete);
    EXPECT_EQ(holds(menu, u"&Delete Category"), row.renameAndDelete);
    EXPECT_EQ(tree.GetSelectedItem(), row.item) << "the commands act on the menu's item";
  }
  CRect client;
  tree.GetClientRect(&client);
  CPoint below(4, client.bottom - 2);
  tree.ClientToScreen(&below);
  EXPECT_FALSE(page.ShowContextMenu(below)) << "no item, no menu";

  // The message opens the menu once the pending messages are handled.
  const size_t before = answer.Shown().size();
  const CPoint at = shown.ScreenPoint(shown.Item(program.categories[1]));
  tree.SendMessage(WM_CONTEXTMENU, reinterpret_cast<WPARAM>(tree.m_hWnd), MAKELPARAM(at.x, at.y));
  ASSERT_TRUE(shown.Shows([&] { return answer.Shown().size() == before + 1; }));
  EXPECT_EQ(tree.GetSelectedItem(), shown.Item(program.categories[1]));
  // Asked for by key, it opens on the selected item.
  shown.Select(program.categories[2]);
  tree.SendMessage(WM_CONTEXTMENU, reinterpret_cast<WPARAM>(tree.m_hWnd), MAKELPARAM(-1, -1));
  ASSERT_TRUE(shown.Shows([&] { return answer.Shown().size() == before + 2; }));
  EXPECT_EQ(tree.GetSelectedItem(), shown.Item(program.categories[2]));
}

TEST(GroupWndGroups, TipsShowTheFullPathAndCtrlDoubleClickGoesToTheCategory) {
  if (!testsupport::InFreshProcess()) return;
  GroupsProgram program;
  ASSERT_TRUE(program.ready);
  const UINT c1 = program.categories[0];
  const UINT inner = program.AddToModel(u"Inner", c1);
  GroupsPanel shown(program);
  ASSERT_TRUE(shown.created && shown.Page());
  CGroupWndGroups& page = *shown.Page();
  auto& tree = shown.Tree();
  tree.Expand(shown.Item(c1), TVE_EXPAND);
  ASSERT_TRUE(shown.Shows([&] { return shown.Item(inner) != nullptr; }));

  const auto tip = [&](CPoint at) {
    TOOLINFO info{};
    info.cbSize = sizeof(info);
    if (tree.OnToolHitTest(at, &info) == -1) return std::string("<no tool>");
    std::string text;
    if (info.lpszText && info.lpszText != LPSTR_TEXTCALLBACK) {
      text = plat::ToUtf8(std::u16string(info.lpszText));
      free(info.lpszText);
    }
    return text;
  };
  const std::string path = tip(shown.ClientPoint(shown.Item(inner)));
  EXPECT_NE(path.find("C1"), std::string::npos) << path;
  EXPECT_GT(path.find("Inner"), path.find("C1")) << path;
  CRect client;
  tree.GetClientRect(&client);
  EXPECT_EQ(tip(CPoint(4, client.bottom - 2)), "<no tool>");

  std::vector<UINT> wentTo;
  page.m_gotoForTesting = [&](UINT category) { wentTo.push_back(category); };
  // A plain double click expands or collapses; it goes nowhere.
  shown.Select(c1);
  const CPoint innerAt = shown.ClientPoint(shown.Item(inner));
  tree.SendMessage(WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(innerAt.x, innerAt.y));
  const CPoint at = shown.ClientPoint(shown.Item(program.categories[2]));
  tree.SendMessage(WM_LBUTTONDBLCLK, MK_LBUTTON | MK_CONTROL, MAKELPARAM(at.x, at.y));
  ASSERT_TRUE(shown.Shows([&] { return !wentTo.empty(); }));
  EXPECT_EQ(wentTo, (std::vector<UINT>{program.categories[2]})) << "only the Ctrl double click";
  EXPECT_EQ(tree.GetSelectedNode()->CategoryId, program.categories[2]);
}

TEST(GroupWndGroups, TheConfigureCommandOpensThePanelsConfigurationOverThePage) {
  if (!testsupport::InFreshProcess()) return;
  GroupsProgram program;
  ASSERT_TRUE(program.ready);
  GroupsPanel shown(program);
  ASSERT_TRUE(shown.created && shown.Page());
  int opened = 0;
  shown.Page()->m_configureRunner = [&](CDlgGroupPanelConfigure&) {
    ++opened;
    return INT_PTR(IDCANCEL);
  };
  shown.Command(CGroupWndGroups::eCmdConfigure);
  EXPECT_EQ(opened, 1);
}

TEST(GroupWndGroups, AReadOnlyCatalogueDisablesEveryChangeAndRefusesChecksAndRenaming) {
  if (!testsupport::InFreshProcess()) return;
  GroupsProgram program;
  ASSERT_TRUE(program.ready);
  const UINT c1 = program.categories[0];
  ASSERT_EQ(program.Engine().AddGroupFiles(c1, std::vector<UINT>{1}, true, 0), 10001u);
  program.Engine().Close(nullptr, 0);
  ASSERT_EQ(program.Engine().Open(CString(program.framed.folder.Win(u"tasks.rkd5").c_str()), nullptr, 0, true, true, false),
            10001u);
  ASSERT_TRUE(program.Engine().IsReadOnly());
  program.LoadModel();
  GroupsPanel shown(program);
  ASSERT_TRUE(shown.created && shown.Page());
  CGroupWndGroups& page = *shown.Page();
  EXPECT_EQ(shown.Tree().Style, CGroupWndGroups::kStyleReadOnly);
  shown.panel.SetFiles({1, 2}, 1);
  page.RefreshChecks(false);
  shown.Select(c1);

  struct Case {
    const char* what;
    UINT command;
    int enabled;
  };
  const Case cases[] = {
      {"add", CGroupWndGroups::eCmdAdd, 0},           {"add beside", CGroupWndGroups::eCmdAddSibling, 0},
      {"add several", CGroupWndGroups::eCmdAddMulti, 0}, {"delete", CGroupWndGroups::eCmdDelete, 0},
      {"rename", CGroupWndGroups::eCmdRename, 0},     {"go to", CGroupWndGroups::eCmdGoto, 1},
      {"follow", CGroupWndGroups::eCmdFollow, 1},      {"configure", CGroupWndGroups::eCmdConfigure, 1},
  };
  for (const Case& row : cases) EXPECT_EQ(apptest::UpdateCommand(page, row.command).enabled, row.enabled) << row.what;

  EXPECT_EQ(shown.State(c1), 9);
  shown.Tree().ToggleCheck(shown.Item(c1));
  EXPECT_EQ(shown.State(c1), 9) << "the check keeps its state";
  EXPECT_TRUE(shown.panel.GetPendingAssignments().IsEmpty());
  EXPECT_TRUE(shown.panel.GetPendingRemovals().IsEmpty());
  EXPECT_EQ(shown.Tree().EditLabel(shown.Item(c1)), nullptr) << "no editor opens";
}
