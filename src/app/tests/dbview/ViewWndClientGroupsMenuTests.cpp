// The category tree's context menu and keys as the program has them: the
// main frame is the application's main window and shows the database view
// with its Categories tab chosen, over a catalogue the engine made as every
// program makes one (the root "@All", the builder, the keywords root, a
// keyword category below it, flagged by the engine as cataloguing flags the
// keywords it finds) and the category tree tests' categories, with
// the program's own resource file, on the offscreen platform. The menus are
// owned by the main window, so what they show enabled, and what their
// commands and the tree's hot keys do, is what the frame's routing reaches:
// one table of the menu's entries per kind of category under the pointer;
// the new category made from the root's menu and from Insert on a category,
// shown in its label editor, named as typed and stored.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/catalog/RKGroup5.h"
#include "engine/core/RKEngine5.h"
#include "src/app/dbview/ViewPaneGroupTreeCtrl.h"
#include "src/app/dbview/ViewWndClientGroups.h"
#include "src/app/dbview/ViewWndDatabase.h"
#include "src/app/dbview/ViewWndDatabaseClient.h"
#include "src/app/tests/dbview/ViewPaneGroupTreeCtrlTestSupport.h"
#include "src/app/tests/events/AppEventsTestSupport.h"
#include "testsupport/FreshProcess.h"
#include "testsupport/OffscreenGui.h"
#include "ui/PopupMenusTesting.h"
#include "ui/WinUser.h"

namespace {

using MenuEntries = std::vector<plat::ui::MenuEntryForTesting>;

// The entry's enabled state; a missing entry reads "absent".
std::string GroupsMenuState(const MenuEntries& menu, const char16_t* text) {
  for (const auto& entry : menu)
    if (entry.text == text) return entry.enabled ? "enabled" : "disabled";
  return "absent";
}

// The frame with the database view over the catalogue, the Categories tab
// chosen and its tree loaded.
struct GroupsMenuRig {
  GroupsMenuRig() {
    CString error;
    ready = program.Started() && CRKResManager::Instance()->Load(grouptreeviewtest::ShippedResources().c_str(), error,
                                                                 false);
    ready = ready && program.App().StartTaskManagerForTesting() && program.App().CreateClipboardManagerForTesting() &&
            program.CreateFrame(frame);
    if (!ready) return;
    db = std::make_unique<grouptreeviewtest::Catalogue>(program.App(), folder);
    if (!db->ready) {
      ready = false;
      return;
    }
    frame.MoveWindow(0, 0, 1200, 800);
    frame.ShowWindow(SW_SHOWNORMAL);
    frame.SwitchViews(true, false);
    CViewWndDatabase* view = frame.GetDatabaseView();
    ready = view && testsupport::PumpUntil([&] { return view->GetDatabaseClient() != nullptr; });
    if (!ready) return;
    CViewWndDatabaseClient& area = *view->GetDatabaseClient();
    client = dynamic_cast<CViewWndClientGroups*>(area.GetClient(CViewWndDatabaseClient::eTabCategories));
    if (!client) {
      ready = false;
      return;
    }
    area.SelectTab(CViewWndDatabaseClient::eTabCategories);
    ready = testsupport::PumpUntil(
        [&] { return area.GetActiveClient() == client && client->Tree() && client->Tree()->GetCount() > 0u; });
  }
  ~GroupsMenuRig() {
    // The view goes before the catalogue: its panes read the engine.
    if (frame.m_hWnd) {
      frame.SwitchViews(false, false);
      frame.DestroyWindow();
    }
  }
  CViewPaneGroupTreeCtrl& Tree() { return *client->Tree(); }
  HTREEITEM Loaded(UINT id) {
    Tree().SelectGroups({id});
    return Tree().FindItemById(id);
  }
  // The label editor the new category opens, given the name and closed.
  bool NameNewCategory(const char16_t* name) {
    CEdit* edit = nullptr;
    if (!testsupport::PumpUntil([&] { return (edit = Tree().GetEditControl()) != nullptr; })) return false;
    edit->SetWindowText(name);
    Tree().EndEditLabelNow(FALSE);
    return true;
  }
  // The category's child of the name; the root's are the top-level ones.
  UINT ChildNamed(UINT parent, const char16_t* name) {
    std::vector<UINT> children;
    CRKGroup5 record;
    if (parent == db->ids.all)
      db->Engine().GetTopLevelGroups(children);
    else if (db->Engine().GetGroup(parent, &record) == 10001u)
      children = record.Children();
    for (UINT child : children) {
      CRKGroup5 c;
      if (db->Engine().GetGroup(child, &c) == 10001u && c.Name() == name) return child;
    }
    return 0;
  }

  testsupport::TestFolder folder;
  appevents::Program program{folder};
  CMainFrame frame;
  std::unique_ptr<grouptreeviewtest::Catalogue> db;
  CViewWndClientGroups* client = nullptr;
  bool ready = false;
};

}  // namespace

TEST(ViewWndClientGroupsMenu, TheMenuOfEachKindOfCategoryEnablesWhatMayBeDoneThere) {
  if (!testsupport::InFreshProcess()) return;
  GroupsMenuRig rig;
  ASSERT_TRUE(rig.ready) << (rig.db ? rig.db->failure : std::string());
  const grouptreeviewtest::Ids& ids = rig.db->ids;
  plat::ui::PopupMenuAnswerForTesting answer(0);

  const char* const on = "enabled";
  const char* const off = "disabled";
  const char* const none = "absent";
  const struct {
    const char* what;
    UINT id;
    const char *add, *beside, *several, *rename, *remove, *options;
  } cases[] = {
      {"the root @All", ids.all, on, none, on, none, none, on},
      {"the keywords root", ids.keywords, on, none, on, none, none, on},
      {"a keyword category", ids.sunset, on, on, on, on, on, on},
      {"a category", ids.birds, on, on, on, on, on, on},
      {"an alias takes no sub-category", ids.alias, off, on, on, on, on, on},
      {"a data-driven root takes no sub-category", ids.camera, off, on, on, on, on, on},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const HTREEITEM item = rig.Loaded(c.id);
    ASSERT_TRUE(item);
    CRect label;
    rig.Tree().GetItemRect(item, &label, TRUE);
    const size_t before = answer.Shown().size();
    rig.Tree().ShowContextMenu(label.CenterPoint().x, label.CenterPoint().y);
    ASSERT_EQ(answer.Shown().size(), before + 1);
    const MenuEntries& menu = answer.Shown().back();
    EXPECT_EQ(GroupsMenuState(menu, u"&New Category"), c.add);
    EXPECT_EQ(GroupsMenuState(menu, u"New Category &Beside"), c.beside);
    EXPECT_EQ(GroupsMenuState(menu, u"&Several New Categories..."), c.several);
    EXPECT_EQ(GroupsMenuState(menu, u"Re&name"), c.rename);
    EXPECT_EQ(GroupsMenuState(menu, u"&Delete"), c.remove);
    EXPECT_EQ(GroupsMenuState(menu, u"&Options..."), c.options);
  }

  // The builder has no menu.
  const HTREEITEM builder = rig.Loaded(rig.db->Engine().GetBuilderGroupOid());
  ASSERT_TRUE(builder);
  CRect label;
  rig.Tree().GetItemRect(builder, &label, TRUE);
  const size_t before = answer.Shown().size();
  rig.Tree().ShowContextMenu(label.CenterPoint().x, label.CenterPoint().y);
  EXPECT_EQ(answer.Shown().size(), before);
}

TEST(ViewWndClientGroupsMenu, TheRootsMenuAndInsertMakeACategoryThatOpensForItsNameAndIsStored) {
  if (!testsupport::InFreshProcess()) return;
  GroupsMenuRig rig;
  ASSERT_TRUE(rig.ready) << (rig.db ? rig.db->failure : std::string());
  const grouptreeviewtest::Ids& ids = rig.db->ids;

  // The root's menu, its first entry chosen: a top-level category.
  {
    plat::ui::PopupMenuAnswerForTesting answer(CViewPaneGroupTreeCtrl::eCmdCategoryAdd);
    const HTREEITEM root = rig.Loaded(ids.all);
    ASSERT_TRUE(root);
    CRect label;
    rig.Tree().GetItemRect(root, &label, TRUE);
    rig.Tree().ShowContextMenu(label.CenterPoint().x, label.CenterPoint().y);
    ASSERT_EQ(answer.Shown().size(), 1u);
  }
  ASSERT_TRUE(rig.NameNewCategory(u"Trips")) << "the new category's label editor opened";
  const UINT trips = rig.ChildNamed(ids.all, u"Trips");
  ASSERT_NE(trips, 0u) << "stored below the root";
  const auto focused = rig.Tree().GetFocusedNode();
  ASSERT_TRUE(focused);
  EXPECT_EQ(focused->CategoryId, trips) << "the new category is selected";
  EXPECT_EQ(grouptreeviewtest::Utf8(focused->Name), "Trips");

  // Insert on a category, the tree focused, goes through its hot keys.
  ASSERT_TRUE(rig.Loaded(ids.birds));
  rig.Tree().SetFocus();
  ASSERT_EQ(::GetFocus(), rig.Tree().m_hWnd);
  MSG key{rig.Tree().m_hWnd, WM_KEYDOWN, VK_INSERT, 0x00520001, 0, {}};
  EXPECT_TRUE(CWnd::WalkPreTranslateTree(::GetAncestor(rig.Tree().m_hWnd, GA_ROOT), &key)) << "Insert is a hot key";
  ASSERT_TRUE(rig.NameNewCategory(u"Owls"));
  const UINT owls = rig.ChildNamed(ids.birds, u"Owls");
  EXPECT_NE(owls, 0u) << "stored below Birds";
  EXPECT_TRUE(rig.Tree().FindItemById(owls)) << "shown in the tree";
}
