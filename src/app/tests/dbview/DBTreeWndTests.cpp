// The folder tree's window over a real engine catalogue on the offscreen
// platform (tests/panes/FolderTreeTestSupport.h, 300 folders): its tool bar
// from the resources with the back button as a split button; the history
// of selected nodes (the newest 30, a known node made current where it
// stands, back, forward, clear, each entry going to its own node); the
// drop-down with an unreadable entry left out and a removed folder's entry
// gone from the history and the stored history (one table); a history
// that cannot be stored logged once and kept; GoToFolder for a folder
// without an item; SetFilter as a table of the view state kept or
// dropped; the layout stream and a stream cut short; the selection
// message to the owner, else the parent.
#include "src/app/dbview/DBTreeWnd.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/RKMemFile.h"
#include "base/VXEvent.h"
#include "engine/catalog/RKFolder5.h"
#include "engine/core/RKEngine5.h"
#include "src/app/application/OrvidaStaticTables.h"
#include "src/app/dbview/DBTreeWndTreeCtrl.h"
#include "src/app/dbview/TreeFilter.h"
#include "src/app/tests/dbview/DbViewTestSupport.h"
#include "src/app/tests/panes/FolderTreeTestSupport.h"
#include "src/app/workspaces/RKViewHistory.h"
#include "testsupport/FreshProcess.h"
#include "ui/MessageBox.h"
#include "ui/WinUser.h"
#include "ui/XTPCommandBars.h"
#include "ui/XTPToolBar.h"
#include "win32/Paths.h"
#include "win32/TextConv.h"

namespace {

using namespace foldertreetest;

// A window that counts the selection messages it hears.
class DBTreeWndTestPeer : public CWnd {
 public:
  // Public and without an accessor, so the tests read the count directly; it starts at 0 for each
  // new peer.
  int heard = 0;

 protected:
  // Both the registered message and the selection code in wParam must match before the count goes
  // up, so another notification sent under the same message is not counted. Counted or not, the
  // message still goes on to CWnd.
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == OrvidaRegisteredMessage(EOrvidaMessage::eCDBTreeWndMsg) && wParam == CDBTreeWnd::kMsgSelectionChanged)
      ++heard;
    return CWnd::WindowProc(message, wParam, lParam);
  }
};

// Gives the program the names, numbers and captions that the tree's tool bar is built from. The
// numbers for back and forward must equal CDBTreeWnd's own command constants, because the tool bar
// test compares the two.
dbviewtest::MoreResources DBTreeWndTestResources() {
  dbviewtest::MoreResources more;
  more.strings = dbviewtest::Str("VXR_VIEW_DBVIEW_FM_ROOT", "Database");
  more.ids = "<rid resid=\"VXR_MENU_DBCLIENT_FOLDERS_TREE_TOOLBAR\">40071</rid>"
             "<rid resid=\"ID_CMD_VIEWHIST_PREV\">45435</rid><rid resid=\"ID_CMD_VIEWHIST_NEXT\">45436</rid>"
             "<rid resid=\"ID_CMD_VIEWHIST_CLEAR\">45437</rid><rid resid=\"ID_CMD_VIEWHIST_ITEM_1\">45438</rid>"
             "<rid resid=\"ID_APP_REFRESH\">45000</rid>";
  more.commands = dbviewtest::Cmd("ID_CMD_VIEWHIST_PREV", "Back") + dbviewtest::Cmd("ID_CMD_VIEWHIST_NEXT", "Forward") +
                  dbviewtest::Cmd("ID_CMD_VIEWHIST_CLEAR", "Clear History") +
                  dbviewtest::Cmd("ID_CMD_VIEWHIST_ITEM_1", "Go to this folder") +
                  dbviewtest::Cmd("ID_APP_REFRESH", "Refresh");
  // Three commands and one separator. The separator does not become a control of its own but shows
  // as the group start of the refresh button, so the bar is expected to hold three controls.
  more.menus = "<menu resid=\"VXR_MENU_DBCLIENT_FOLDERS_TREE_TOOLBAR\"><name><n xml:lang=\"x-default\">Folders</n></name>"
               "<item>ID_CMD_VIEWHIST_PREV</item><item>ID_CMD_VIEWHIST_NEXT</item><separator/>"
               "<item>ID_APP_REFRESH</item></menu>";
  return more;
}

// The database view's program with the catalogue and the window, made as
// the folders pane makes it, below a host.
struct DBTreeWndTestRig {
  // The base objects are built from one another: the program takes the folder and the extra
  // strings, the database takes the running program and the same folder. With withDatabaseId false
  // the per-database store gets no id, which is how the last test makes storing fail.
  explicit DBTreeWndTestRig(bool withDatabaseId = true)
      : program(folder, CSize(1200, 800), DBTreeWndTestResources()), db(program.App(), folder) {
    if (withDatabaseId) {
      // The open database's part of the settings, as the engine attaches it.
      VXSettingsStore::DBIDInstance()->Attach(VXSettingsStore::Instance()->GetConnection(), u"settings");
      VXSettingsStore::DBIDInstance()->SetDBID(u"db1");
    }
    // The checks run left to right and stop at the first failure, so the window is not created
    // without a started program and a loaded database. Each test asserts ready before it touches
    // the window.
    ready = program.Started() && db.ready && Create(window);
    // Fills the tree at once, so that the tests can look up items by folder id straight away.
    if (ready) Tree().Load(false);
  }
  // The window goes first, while its host and the settings store still exist, because it writes
  // its history as it is destroyed. The handle checks matter for tests that have already destroyed
  // the window themselves. The store is a shared instance, so its id is cleared and it is closed
  // last.
  ~DBTreeWndTestRig() {
    if (window.GetSafeHwnd()) window.DestroyWindow();
    if (host.GetSafeHwnd()) host.DestroyWindow();
    VXSettingsStore::DBIDInstance()->SetDBID(nullptr);
    VXSettingsStore::DBIDInstance()->Close();
  }
  // The host is made on the first call and reused later, so a second window can be created under
  // the same parent after the first one is gone.
  bool Create(CDBTreeWnd& wnd) {
    if (!host.GetSafeHwnd() &&
        !host.CreateEx(0, nullptr, u"pane", WS_POPUP | WS_VISIBLE, CRect(0, 0, 500, 760), nullptr, 0))
      return false;
    return wnd.Create(nullptr, u"folders", WS_CHILD | WS_VISIBLE, CRect(0, 0, 500, 760), &host, 1000) != FALSE;
  }
  CDBTreeWndTreeCtrl& Tree() { return *window.GetTree(); }
  CRKViewHistory& History() { return window.History(); }
  // The result of SearchFolder is used without a check, so the id must belong to a folder in the
  // model. An id such as 9999 must not be passed here.
  CString Key(UINT folderId) { return db.Model().SearchFolder(folderId)->GetKey(); }
  // A selection as the user makes it: the tree announces it to the window.
  bool Select(UINT folderId) {
    // SelectFolder only starts the matter: the tree announces the selection later by a timer, and
    // the history changes then. The method therefore pumps messages until the current entry has
    // this folder's key, and returns false if the folder cannot be selected or the wait runs out.
    const CString key = Key(folderId);
    if (!Tree().SelectFolder(folderId)) return false;
    return testsupport::PumpUntil([&] {
      const auto& entries = History().GetEntries();
      const int at = History().GetCurrentIndex();
      // The current index is -1 while the history is empty, so it is tested before it is used as a
      // subscript.
      return at >= 0 && entries[static_cast<size_t>(at)].m_strKey == key;
    });
  }
  // Asks the tree itself and not the history, so a test can check that both moved together.
  std::vector<UINT> SelectedIds() {
    std::vector<UINT> ids;
    Tree().GetSelectedFolderIds(ids);
    return ids;
  }
  // The command's update handler through the window's routing.
  struct SUpdated {
    BOOL enabled, checked;
    BOOL GetEnabled() const { return enabled; }
    BOOL GetChecked() const { return checked; }
  };
  // A temporary button with the command's id is updated against the window, and the state that the
  // handler left on it is copied out. No tool bar or open menu is needed, so history items that
  // are on no bar can be asked for too.
  SUpdated Updated(UINT command) {
    CXTPControlButton button;
    button.SetID(static_cast<int>(command));
    button.OnUpdateCmdUI(&window);
    return SUpdated{button.GetEnabled(), button.GetChecked()};
  }
  // Until the tree announced its last selection.
  void Settle() {
    EXPECT_TRUE(testsupport::PumpUntil([&] {
      plat::ui::WindowTimerStateForTesting state;
      // The announcement is pending as long as the timer exists, so a missing timer is the sign
      // that the tree has finished.
      return !plat::ui::WindowTimerForTesting(Tree().m_hWnd, CDBTreeWndTreeCtrl::eTimerAnnounce, &state);
    }));
  }
  // The folder's path as its history entry names it: the POSIX path.
  std::string Path(UINT folderId) {
    CRKFolder5 record;
    // A folder whose record does not come back gives a fixed text, so the caption comparison fails
    // visibly and does not compare against an empty path.
    if (db.engine->GetFolder(folderId, &record) != 10001) return "(unreadable)";
    return plat::ToUtf8(plat::DisplayPath(record.URI().WindowsPath()));
  }
  // Reads the stored history through a separate object, so the result shows what was written and
  // not what the window holds in memory. The maximum of 50 is above the window's 30, which leaves
  // room for a stored list that is too long to be noticed.
  std::vector<CRKViewHistory::SEntry> Stored() {
    CRKViewHistory stored;
    stored.SetMaximum(50);
    stored.Load(CDBTreeWnd::kHistoryKey);
    return stored.GetEntries();
  }

  // The order of these members matters. They are built from top to bottom, and the program and
  // database need the folder, while the database also needs the program. Destruction runs the
  // other way, so the window object goes before its host and the folder goes last.
  testsupport::TestFolder folder;
  dbviewtest::Program program;
  Database db;
  DBTreeWndTestPeer host;
  CDBTreeWnd window{u"TagDefault"};
  bool ready = false;
};

// Reduces entries to their keys in the same order, so one comparison checks both content and
// order, and a failure prints readable text.
std::vector<std::string> DBTreeWndTestKeys(const std::vector<CRKViewHistory::SEntry>& entries) {
  std::vector<std::string> keys;
  for (const auto& entry : entries) keys.push_back(treemodelstest::Utf8(entry.m_strKey));
  return keys;
}

}  // namespace

TEST(DBTreeWnd, ToolBarComesFromItsMenuWithBackAsASplitButtonAndTheTreeBelowIt) {
  if (!testsupport::InFreshProcess()) return;
  DBTreeWndTestRig rig;
  ASSERT_TRUE(rig.ready);
  CXTPCommandBars* bars = rig.window.GetCommandBars();
  ASSERT_TRUE(bars);
  CXTPToolBar* bar = nullptr;
  // The bar is found by its id, so the test does not depend on how many bars there are or where
  // this one stands.
  for (int i = 0; i < bars->GetCount(); ++i)
    if (bars->GetAt(i)->GetBarID() == CDBTreeWnd::kToolBarId) bar = bars->GetAt(i);
  ASSERT_TRUE(bar);
  CXTPControls* controls = bar->GetControls();
  ASSERT_EQ(controls->GetCount(), 3);
  EXPECT_EQ(controls->GetAt(0)->GetID(), static_cast<int>(CDBTreeWnd::eCmdHistoryBack));
  EXPECT_EQ(controls->GetAt(0)->GetType(), xtpControlSplitButtonPopup);
  EXPECT_EQ(controls->GetAt(1)->GetID(), static_cast<int>(CDBTreeWnd::eCmdHistoryForward));
  EXPECT_EQ(controls->GetAt(1)->GetType(), xtpControlButton);
  EXPECT_TRUE(controls->GetAt(2)->GetBeginGroup()) << "the separator of the menu";

  CDBTreeWndTreeCtrl& tree = rig.Tree();
  EXPECT_EQ(tree.GetDlgCtrlID(), static_cast<int>(CDBTreeWnd::kTreeId));
  CRect client, treeRect, barRect;
  rig.window.GetClientRect(&client);
  tree.GetWindowRect(&treeRect);
  bar->GetWindowRect(&barRect);
  // Both rectangles arrive in screen coordinates and are converted to the window's client area,
  // where the bar is expected to start at 0.
  rig.window.ScreenToClient(&treeRect);
  rig.window.ScreenToClient(&barRect);
  EXPECT_EQ(barRect.top, 0);
  EXPECT_GT(barRect.Height(), 0);
  EXPECT_EQ(treeRect.top, barRect.bottom) << "the tree takes the rest below the bar";
  EXPECT_EQ(treeRect.bottom, client.bottom);
  EXPECT_EQ(treeRect.Width(), client.Width());
}

TEST(DBTreeWnd, HistoryKeepsTheNewest30AndWalksBackForwardAndClears) {
  if (!testsupport::InFreshProcess()) return;
  DBTreeWndTestRig rig;
  ASSERT_TRUE(rig.ready);
  CRKViewHistory& history = rig.History();
  EXPECT_FALSE(rig.Updated(CDBTreeWnd::eCmdHistoryForward).GetEnabled()) << "empty";
  EXPECT_FALSE(rig.Updated(CDBTreeWnd::eCmdHistoryClear).GetEnabled()) << "empty";

  std::vector<std::string> expected;
  // One selection more than the limit of 30. Each key goes to the front of the expected list, so
  // the folder chosen first ends up last and is the one that resize cuts off. Afterwards position
  // p holds folder kBulkFirst + 30 - p, which the later checks rely on.
  for (UINT i = 0; i < 31; ++i) {
    ASSERT_TRUE(rig.Select(kBulkFirst + i)) << i;
    expected.insert(expected.begin(), treemodelstest::Utf8(rig.Key(kBulkFirst + i)));
  }
  expected.resize(30);
  EXPECT_EQ(DBTreeWndTestKeys(history.GetEntries()), expected) << "newest first, the oldest dropped";
  EXPECT_EQ(history.GetCurrentIndex(), 0);
  EXPECT_EQ(history.GetEntries()[0].m_nNumber, kBulkFirst + 30) << "a folder's entry carries its id";
  EXPECT_TRUE(history.GetEntries()[0].m_strCaption.IsEmpty());
  EXPECT_FALSE(rig.Updated(CDBTreeWnd::eCmdHistoryForward).GetEnabled()) << "at the newest";

  // A node already there becomes current where it stands; its drop-down
  // entry is checked.
  ASSERT_TRUE(rig.Select(kBulkFirst + 25));
  EXPECT_EQ(DBTreeWndTestKeys(history.GetEntries()), expected);
  // Folder 25 stands at 30 - 25 = 5. The list itself is unchanged, so choosing a known node moves
  // the current index and not the entry.
  EXPECT_EQ(history.GetCurrentIndex(), 5);
  EXPECT_TRUE(rig.Updated(CDBTreeWnd::eCmdHistoryItemFirst + 5).GetChecked());
  EXPECT_FALSE(rig.Updated(CDBTreeWnd::eCmdHistoryItemFirst).GetChecked());
  EXPECT_TRUE(rig.Updated(CDBTreeWnd::eCmdHistoryForward).GetEnabled());

  // Back goes one older, forward one newer, each to its entry's folder.
  rig.window.SendMessage(WM_COMMAND, CDBTreeWnd::eCmdHistoryBack);
  // Older entries have higher positions, so back goes from 5 to 6, and position 6 is folder 30 - 6
  // = 24.
  EXPECT_EQ(history.GetCurrentIndex(), 6);
  EXPECT_EQ(rig.SelectedIds(), std::vector<UINT>{kBulkFirst + 24});
  rig.window.SendMessage(WM_COMMAND, CDBTreeWnd::eCmdHistoryForward);
  rig.window.SendMessage(WM_COMMAND, CDBTreeWnd::eCmdHistoryForward);
  // Two steps forward from 6 give 4, which is folder 26.
  EXPECT_EQ(history.GetCurrentIndex(), 4);
  EXPECT_EQ(rig.SelectedIds(), std::vector<UINT>{kBulkFirst + 26});
  // Position 29 is the last of the 30 entries and holds folder 1, the oldest one left, so the next
  // step back has nowhere to go.
  rig.window.SendMessage(WM_COMMAND, CDBTreeWnd::eCmdHistoryItemFirst + 29);
  EXPECT_EQ(history.GetCurrentIndex(), 29);
  EXPECT_EQ(rig.SelectedIds(), std::vector<UINT>{kBulkFirst + 1});
  // The counter is compared with its earlier value, because other steps may have beeped before
  // this one.
  const unsigned beeps = plat::ui::MessageBeepsForTesting();
  rig.window.SendMessage(WM_COMMAND, CDBTreeWnd::eCmdHistoryBack);
  EXPECT_EQ(plat::ui::MessageBeepsForTesting(), beeps + 1) << "back at the oldest beeps";
  EXPECT_EQ(history.GetCurrentIndex(), 29);
  rig.window.SendMessage(WM_COMMAND, CDBTreeWnd::eCmdHistoryItemFirst + 40);
  EXPECT_EQ(history.GetCurrentIndex(), 29) << "an entry past the end changes nothing";
  // The walk's own selections, once announced, leave the history alone.
  rig.Settle();
  EXPECT_EQ(DBTreeWndTestKeys(history.GetEntries()), expected);

  rig.window.SendMessage(WM_COMMAND, CDBTreeWnd::eCmdHistoryClear);
  EXPECT_TRUE(history.GetEntries().empty());
  EXPECT_EQ(history.GetCurrentIndex(), -1);
  EXPECT_FALSE(rig.Updated(CDBTreeWnd::eCmdHistoryForward).GetEnabled());
  EXPECT_FALSE(rig.Updated(CDBTreeWnd::eCmdHistoryClear).GetEnabled());
  EXPECT_TRUE(rig.Updated(CDBTreeWnd::eCmdHistoryBack).GetEnabled()) << "back is always enabled";
  // Stored() would also be empty if nothing had been written, so the existence of the record is
  // checked separately first.
  CRKMemFile stored(false, 256, 256);
  ASSERT_TRUE(VXSettingsStore::DBIDInstance()->GetFileUM(CDBTreeWnd::kHistoryKey, &stored)) << "stored at once";
  EXPECT_TRUE(rig.Stored().empty());
}

TEST(DBTreeWnd, HistoryIsStoredAsTheWindowGoesAndLoadedByTheNextOne) {
  if (!testsupport::InFreshProcess()) return;
  DBTreeWndTestRig rig;
  ASSERT_TRUE(rig.ready);
  ASSERT_TRUE(rig.Select(kHolidays));
  ASSERT_TRUE(rig.Select(kMisc));
  // A drive's entry carries its name and no number.
  CDBTreeWndTreeCtrl& tree = rig.Tree();
  // A drive is found by its node because Select works with folder ids. The wait is then for the
  // third entry, since the announcement again comes later.
  tree.SelectItem(tree.FindItemByNode(rig.db.Model().FindDrive(u"D:")));
  ASSERT_TRUE(testsupport::PumpUntil([&] { return rig.History().GetEntries().size() == 3; }));
  // A copy, because it is compared again after the window has been destroyed.
  const auto entries = rig.History().GetEntries();
  EXPECT_EQ(entries[0].m_nNumber, 0u);
  EXPECT_EQ(treemodelstest::Utf8(entries[0].m_strCaption), treemodelstest::Utf8(rig.db.Model().FindDrive(u"D:")->Name));
  rig.window.DestroyWindow();
  EXPECT_EQ(rig.Stored(), entries);

  CDBTreeWnd next(u"TagDefault");
  ASSERT_TRUE(rig.Create(next));
  // Nothing was selected in the second window and its tree was not loaded by the test, so these
  // entries can only have come from the store.
  EXPECT_EQ(next.History().GetEntries(), entries);
  EXPECT_EQ(next.History().GetMaximum(), CDBTreeWnd::kHistoryMaximum);
}

// Entries newest first; a folder removed from the database leaves the
// history and the stored history at once; one that cannot be read is not
// offered, and every later entry keeps the id of its own position.
TEST(DBTreeWnd, DropDownOffersReadableEntriesAtTheirOwnPositionsAndARemovedFolderLeaves) {
  if (!testsupport::InFreshProcess()) return;
  DBTreeWndTestRig rig;
  ASSERT_TRUE(rig.ready);
  constexpr UINT kUnreadable = 9999;
  struct Case {
    const char* what;
    UINT folder;
    bool removedFromDatabase;
    bool offered;
  } const cases[] = {
      {"a folder on disk", kHolidays, false, true},
      {"a folder that cannot be read", kUnreadable, false, false},
      {"a folder gone from disk, still catalogued", kEmpty, false, true},
      {"a folder removed from the database", kMisc, true, false},
      {"a folder after the gaps", kBeach, false, true},
  };
  CRKViewHistory& history = rig.History();
  // Added from the last row to the first, because a new entry goes to the front. The rows of the
  // table then match the positions in the history, with the first row at 0.
  for (auto c = std::rbegin(cases); c != std::rend(cases); ++c) {
    // The unreadable folder has no node in the model to take a key from, so it gets a made-up one.
    const CString key = c->folder == kUnreadable ? CString(u"no such folder") : rig.Key(c->folder);
    history.Add(CRKViewHistory::SEntry(key.GetString(), c->folder, u""));
  }
  for (const Case& c : cases) {
    if (!c.removedFromDatabase) continue;
    // The folder stays in the catalogue; the event alone must make the window drop the entry. Five
    // entries less this one leave the four checked below.
    VXEvent removed(SEventID{CRKEngine5::kEventGroup, CRKEngine5::eEventFolderRemoved}, c.folder, 0, nullptr, nullptr,
                    nullptr, 0, 0);
    rig.window.OnAppEvent(SAppEvent(eAppEventEngine, nullptr, 0, 0, nullptr, nullptr, &removed));
  }
  ASSERT_EQ(history.GetEntries().size(), 4u);
  EXPECT_EQ(rig.Stored(), history.GetEntries()) << "stored as the entry left";

  CXTPControlPopup* back = CXTPControlPopup::CreateControlPopup(xtpControlSplitButtonPopup);
  back->SetID(CDBTreeWnd::eCmdHistoryBack);
  // The message that is sent before a popup opens makes the window fill it, so the contents can be
  // checked without showing a menu.
  rig.window.SendMessage(XTPWM_INITCOMMANDSPOPUP, reinterpret_cast<WPARAM>(back->GetCommandBar()), 0);
  CXTPControls* offered = back->GetCommandBar()->GetControls();
  std::vector<int> ids;
  for (int i = 0; i < offered->GetCount(); ++i) ids.push_back(offered->GetAt(i)->GetID());
  // Counts the positions left after the removal. Holidays is 0, the unreadable folder 1, Empty 2
  // and Beach 3, so the offered items have the first id plus 0, 2 and 3. The unreadable entry uses
  // up its number although it has no button; otherwise later buttons would lead to the wrong
  // folder.
  int position = 0;
  std::vector<int> expected{CDBTreeWnd::eCmdHistoryBack, CDBTreeWnd::eCmdHistoryForward};
  for (const Case& c : cases) {
    if (c.removedFromDatabase) continue;
    const int id = static_cast<int>(CDBTreeWnd::eCmdHistoryItemFirst) + position++;
    if (!c.offered) continue;
    expected.push_back(id);
    CXTPControl* button = offered->FindControl(id);
    ASSERT_TRUE(button) << c.what;
    EXPECT_EQ(treemodelstest::Utf8(button->GetCaption()), rig.Path(c.folder)) << c.what;
    rig.window.SendMessage(WM_COMMAND, static_cast<WPARAM>(id));
    EXPECT_EQ(rig.SelectedIds(), std::vector<UINT>{c.folder}) << c.what << ": its own entry";
  }
  expected.push_back(CDBTreeWnd::eCmdHistoryClear);
  // Compares the whole list in order: back, forward, the offered entries, then clear. An extra or
  // misplaced item fails here even if each single lookup succeeded.
  EXPECT_EQ(ids, expected);
  EXPECT_TRUE(offered->FindControl(CDBTreeWnd::eCmdHistoryItemFirst)->GetBeginGroup());
  EXPECT_TRUE(offered->FindControl(CDBTreeWnd::eCmdHistoryClear)->GetBeginGroup());
  EXPECT_EQ(treemodelstest::Utf8(offered->GetAt(0)->GetCaption()), "Back");
  delete back;
}

TEST(DBTreeWnd, GoToFolderWithoutAnItemFailsAndLeavesNoSelection) {
  if (!testsupport::InFreshProcess()) return;
  DBTreeWndTestRig rig;
  ASSERT_TRUE(rig.ready);
  ASSERT_TRUE(rig.window.GoToFolder(kHolidays));
  EXPECT_EQ(rig.SelectedIds(), std::vector<UINT>{kHolidays});
  EXPECT_FALSE(rig.window.GoToFolder(9999));
  EXPECT_TRUE(rig.SelectedIds().empty());
  // The count is checked as well as the ids, because a selected item that is not a folder might
  // give no id.
  EXPECT_EQ(rig.Tree().GetSelectedCount(), 0u);
  // No messages were pumped after the first jump, so the entry is already there because the failed
  // jump recorded the node it was leaving, without waiting for the timer.
  ASSERT_FALSE(rig.History().GetEntries().empty()) << "the node left behind joins the history";
  EXPECT_EQ(rig.History().GetEntries()[0].m_strKey, rig.Key(kHolidays));
}

// From Misc open and "2019 Holidays" selected, the filter given; the
// reload keeps the view state exactly without text and flags.
TEST(DBTreeWnd, SetFilterReloadsKeepingTheViewStateOnlyWithoutTextAndFlags) {
  if (!testsupport::InFreshProcess()) return;
  DBTreeWndTestRig rig;
  ASSERT_TRUE(rig.ready);
  CDBTreeWndTreeCtrl& tree = rig.Tree();
  struct Case {
    const char* what;
    bool none;
    const char16_t* text;
    int mode;
    DWORD flags;
    bool kept;
  } const cases[] = {
      {"no filter", true, u"", STreeFilter::eContains, 0, true},
      {"an empty filter", false, u"", STreeFilter::eStartsWith, 0, true},
      {"a text", false, u"Holi", STreeFilter::eContains, 0, false},
      {"flags only", false, u"", STreeFilter::eContains, CDBTreeWndTreeCtrl::eFilterNotEmpty, false},
  };
  for (const Case& c : cases) {
    // Undoes the filter of the previous row, so that the folders used here are back in the tree
    // before they are opened and selected.
    rig.window.SetFilter(nullptr);
    tree.Expand(tree.FindItemById(kPhotos), TVE_EXPAND);
    tree.Expand(tree.FindItemById(kMisc), TVE_EXPAND);
    ASSERT_TRUE(tree.SelectFolder(kHolidays)) << c.what;
    // Read after the reset above, whose own reload must not be counted.
    const int loads = tree.GetLoadCountForTesting();
    STreeFilter filter;
    filter.m_strText = c.text;
    filter.m_nMode = c.mode;
    filter.m_dwFlags = c.flags;
    rig.window.SetFilter(c.none ? nullptr : &filter);
    EXPECT_EQ(tree.GetLoadCountForTesting(), loads + 1) << c.what << ": reloaded at once";
    EXPECT_EQ(treemodelstest::Utf8(tree.Filter().m_strText), treemodelstest::Utf8(CString(c.text))) << c.what;
    // A null filter is expected to leave the tree with empty text, no flags and the "contains"
    // mode, whatever the previous filter was.
    EXPECT_EQ(tree.Filter().m_nMode, c.none ? int(STreeFilter::eContains) : c.mode) << c.what;
    EXPECT_EQ(tree.Filter().m_dwFlags, c.flags) << c.what;
    // The comparison is itself a yes or no that must equal the row's kept value, so a selection
    // that survives a text filter fails just as a lost one does.
    EXPECT_EQ(rig.SelectedIds() == std::vector<UINT>{kHolidays}, c.kept) << c.what;
    if (c.kept) {
      EXPECT_TRUE(tree.GetItemState(tree.FindItemById(kMisc), TVIS_EXPANDED) & TVIS_EXPANDED) << c.what;
    }
  }
}

TEST(DBTreeWnd, LayoutCarriesTheViewStateAndOneCutShortLeavesTheTreeAsLoaded) {
  if (!testsupport::InFreshProcess()) return;
  DBTreeWndTestRig rig;
  ASSERT_TRUE(rig.ready);
  CDBTreeWndTreeCtrl& tree = rig.Tree();
  tree.Expand(tree.FindItemById(kPhotos), TVE_EXPAND);
  tree.Expand(tree.FindItemById(kMisc), TVE_EXPAND);
  ASSERT_TRUE(tree.SelectFolder(kSub));
  CRKMemFile file(false, 4096, 4096);
  rig.window.StoreLayout(file);
  const LONGLONG size = file.GetFileSize();
  file.Rewind();
  WORD version = 0;
  // The record starts with a two-byte version, which is why the shortest row below cuts it at 2
  // bytes.
  file >> version;
  EXPECT_EQ(version, 1);

  const auto isOpen = [&](UINT id) { return (tree.GetItemState(tree.FindItemById(id), TVIS_EXPANDED) & TVIS_EXPANDED) != 0; };
  struct Case {
    const char* what;
    LONGLONG bytes;
    bool applied;
  } const cases[] = {
      {"the whole record", size, true},
      {"cut in the middle", size / 2, false},
      {"only the version", 2, false},
  };
  for (const Case& c : cases) {
    // Reloading closes Misc and drops the selection again. Without it, the state applied by the
    // first row would still be there and the cut records would seem to have been applied.
    tree.Load(false);
    ASSERT_FALSE(isOpen(kMisc)) << c.what;
    std::vector<BYTE> bytes(static_cast<size_t>(size));
    file.Rewind();
    file.Read(bytes.data(), static_cast<UINT>(size));
    CRKMemFile cut(false, 4096, 4096);
    // The whole record is read each time, but just the first c.bytes of it are written to the new
    // file. That file is then rewound, because loading starts at the current position.
    cut.Write(bytes.data(), static_cast<UINT>(c.bytes));
    cut.Rewind();
    rig.window.LoadLayout(cut);
    EXPECT_EQ(isOpen(kMisc), c.applied) << c.what;
    EXPECT_EQ(rig.SelectedIds() == std::vector<UINT>{kSub}, c.applied) << c.what;
    // Besides Sub not being selected, no other folder may be either, so a half-read record must
    // not leave a partial selection.
    if (!c.applied) {
      EXPECT_TRUE(rig.SelectedIds().empty()) << c.what << ": nothing of it applied";
    }
  }
}

TEST(DBTreeWnd, SelectionMessageGoesToTheOwnerWhenThereIsOneElseTheParent) {
  if (!testsupport::InFreshProcess()) return;
  DBTreeWndTestRig rig;
  ASSERT_TRUE(rig.ready);
  // Called directly and checked on the next line without pumping, so the message must arrive
  // before the call returns.
  rig.window.NotifySelectionChanged();
  EXPECT_EQ(rig.host.heard, 1) << "a child without an owner tells its parent";

  DBTreeWndTestPeer owner;
  ASSERT_TRUE(owner.CreateEx(0, nullptr, u"owner", WS_POPUP, CRect(0, 0, 10, 10), nullptr, 0));
  CDBTreeWnd floating(u"TagDefault");
  // A popup window takes the window given here as its owner and not as its parent, which is the
  // other branch of the choice.
  ASSERT_TRUE(floating.CreateEx(0, nullptr, u"floating", WS_POPUP, CRect(0, 0, 300, 300), &owner, 0));
  floating.NotifySelectionChanged();
  EXPECT_EQ(owner.heard, 1);
  // Still 1 from the first part, so the floating window's message did not also reach the host.
  EXPECT_EQ(rig.host.heard, 1);
  floating.DestroyWindow();
  owner.DestroyWindow();
}

// Without a database id the store refuses the history: the window says so
// once and keeps what it has.
TEST(DBTreeWnd, HistoryThatCannotBeStoredIsLoggedOnceAndKept) {
  if (!testsupport::InFreshProcess()) return;
  DBTreeWndTestRig rig(false);
  ASSERT_TRUE(rig.ready);
  ASSERT_TRUE(rig.Select(kHolidays));
  VXEvent removed(SEventID{CRKEngine5::kEventGroup, CRKEngine5::eEventFolderRemoved}, kHolidays, 0, nullptr, nullptr,
                  nullptr, 0, 0);
  ASSERT_TRUE(rig.Select(kMisc));
  // The first of three attempts to store: Holidays leaves the history here, the clear command
  // follows, and destroying the window is the third.
  rig.window.OnAppEvent(SAppEvent(eAppEventEngine, nullptr, 0, 0, nullptr, nullptr, &removed));
  rig.window.SendMessage(WM_COMMAND, CDBTreeWnd::eCmdHistoryClear);
  // Chosen after the clear, so it is the single entry that must remain in memory at the end.
  ASSERT_TRUE(rig.Select(kEmpty));
  rig.window.DestroyWindow();
  const std::string log = rig.program.Log();
  size_t told = 0;
  // Each search starts one character after the last hit, so repeated lines are counted and the
  // loop ends at the first miss.
  for (size_t at = log.find("the folder history was not stored"); at != std::string::npos;
       at = log.find("the folder history was not stored", at + 1))
    ++told;
  EXPECT_EQ(told, 1u) << "three failed stores, one line";
  // The history belongs to the window object, which the rig still holds, so it can be read after
  // the window itself was destroyed.
  ASSERT_EQ(rig.History().GetEntries().size(), 1u) << "kept in memory";
  EXPECT_EQ(rig.History().GetEntries()[0].m_strKey, rig.Key(kEmpty));
}
