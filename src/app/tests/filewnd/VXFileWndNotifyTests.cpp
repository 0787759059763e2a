// The cells' notices to the file window ("Orvida_VXFileGroup_Notify"),
// each test in a process of its own over a catalogue the test writes:
// - every code as one table: the mouse capture, the focus, the selection,
//   the tasks that reached the task manager and the menu that showed, with
//   the rating toggle on three selected files taken back through Undo, a
//   rating with nothing selected that beeps and adds nothing, and Ctrl on
//   the version and stack counters toggling the set through one relations
//   task that the manager does not keep (stack changes are not undoable);
// - an expand notice posted for a group that a reload then frees is
//   handled without following the group (ASan would see it) and fades the
//   content in once;
// - the fade after a notice is left out after a load whose painted result
//   already shows what it would draw, and drawn for a change not painted.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/catalog/RKFileGroup.h"
#include "engine/catalog/RKRelationManager.h"
#include "src/app/feedback/RKInfoPopupManager.h"
#include "src/app/filewnd/VXFileWndCommandIds.h"
#include "src/app/filewnd/VXFileWndElementNotice.h"
#include "src/app/tasks/RKTaskManager.h"
#include "src/app/tests/filewnd/FileWndCellsTestSupport.h"
#include "testsupport/FreshProcess.h"
#include "testsupport/OffscreenGui.h"
#include "ui/Keyboard.h"
#include "ui/MessageBox.h"
#include "ui/Mouse.h"
#include "ui/WinUser.h"

namespace {

using Notice = VXFileWndElementNotice;

void NotifyHoldCtrl(bool down) {
  BYTE keys[256] = {};
  ::GetKeyboardState(keys);
  keys[VK_CONTROL] = down ? 0x80 : 0;
  ::SetKeyboardState(keys);
}

// The stacks of a type as "top:state" (c collapsed, e expanded).
std::vector<std::string> NotifyStacks(CRKEngine5& engine, int type) {
  std::vector<std::string> rows;
  CRKSQLite::CStatement statement(&engine.DB());
  if (statement.Prepare(u"SELECT toid, state FROM rel_stack WHERE rtype = ?1 ORDER BY oid") != 0) return {"?"};
  statement.BindInt(1, type);
  for (int step = statement.Execute(); step == 100; step = statement.Step())
    rows.push_back(std::to_string(statement.GetInt(0)) + ":" + (statement.GetInt(1) == 1 ? "c" : "e"));
  return rows;
}

std::vector<double> NotifyRatings(CRKEngine5& engine) {
  std::map<UINT, double> stored;
  EXPECT_TRUE(engine.Metabase().GetFileRatings(versionedtest::kAll, stored));
  std::vector<double> ratings;
  for (UINT id : versionedtest::kAll) ratings.push_back(stored.count(id) ? stored[id] : -9);
  return ratings;
}

TEST(FileWndNotify, EachCodeAsOneTable) {
  if (!testsupport::InFreshProcess()) return;
  cellstest::Catalogue db;
  ASSERT_TRUE(db.ready);
  CRKEngine5& engine = db.Engine();
  // Files 6 and 7 make a stack under 6, expanded.
  ASSERT_TRUE(engine.RelationManager().StackStackFiles({6, 7}, 6, nullptr));
  UINT stack = 0;
  ASSERT_TRUE(engine.RelationManager().StackGetStack(7, eRelationStack, stack));
  cellstest::Window w(engine);
  ASSERT_TRUE(w.ready);
  for (UINT id : {6u, 7u}) {
    w.Item(id)->m_nRelationState |= VXFileWndItem::eRelStackMember;
    w.Item(id)->m_nStackID = stack;
  }
  CRKTaskManager& manager = *db.App().GetTaskManager();
  const HWND hwnd = w.window->GetSafeHwnd();
  const std::vector<std::string> versionsBefore = NotifyStacks(engine, eRelationVersion);
  const std::vector<std::string> stacksBefore = NotifyStacks(engine, eRelationStack);

  struct Case {
    const char* name;
    int code;
    UINT file;  // the notice's item (0: none)
    int element;
    std::vector<UINT> selectedBefore;
    bool ctrl;
    // Afterwards.
    bool capture;
    UINT focus;
    std::vector<UINT> selected;
    std::vector<std::string> menu;  // the menu that showed, empty for none
  };
  const std::vector<std::string> none;
  const std::vector<std::string> versionMenu = {"ID_CMD_VERSION_SELECTALL", "ID_CMD_VERSION_GOTO_MASTER",
                                                "ID_CMD_VERSION_VIEWER"};
  const Case cases[] = {
      {"2 invalidates only", 2, 3, 5, {2}, false, false, 2, {2}, none},
      {"4 on an element captures the mouse", 4, 3, 5, {2}, false, true, 2, {2}, none},
      {"5 releases it and focuses the cell", 5, 3, 5, {2}, false, false, 3, {2}, none},
      {"4 on element 21 focuses and shows the thumbnail menu", 4, 3, 21, {2}, false, false, 3, {2},
       {"ID_CMD_FOLDER_SETTHUMBNAIL"}},
      {"6 with one selected selects the cell alone", 6, 4, 5, {2}, false, false, 4, {4}, none},
      {"6 with two selected keeps them", 6, 4, 5, {2, 3}, false, false, 4, {2, 3}, none},
      {"7 captures for the element", 7, 4, 5, {2}, false, true, 4, {4}, none},
      {"8 ends the element's capture", 8, 4, 5, {4}, false, false, 4, {4}, none},
      {"10 shows the rating menu with the labels", 10, 6, 5, {2}, false, false, 6, {6}, {}},
      {"12 on a master without Ctrl: the version menu without the version's commands", 12, 1, 5, {2}, false, false,
       1, {1}, {"ID_CMD_VERSION_SELECTALL"}},
      {"14 on a version: the whole version menu", 14, 2, 5, {3}, false, false, 2, {2}, versionMenu},
      {"15 on a stack member without Ctrl: the stack menu", 15, 7, 5, {7}, false, false, 7, {7},
       {"ID_CMD_STACK_SELECT", "ID_CMD_STACK_VIEWER"}},
      {"16 is nothing", 16, 5, 5, {2}, false, false, 2, {2}, none},
  };
  std::vector<std::string> ratingMenu = {"ID_CMD_RATING_1", "ID_CMD_RATING_2", "-"};
  for (const CRKEngine5::SLabelDef& label : engine.XMPGetLabelDefs()) {
    if (ratingMenu.size() == 3 + VXFileWnd::kMaxLabelCommands) break;
    ratingMenu.push_back(plat::ToUtf8(std::u16string(label.Name.GetString())) + (ratingMenu.size() == 3 ? "\tAlt+1" : ""));
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.code != 5 && c.code != 8) {
      ::ReleaseCapture();
      w.Select(c.selectedBefore);
    }
    NotifyHoldCtrl(c.ctrl);
    const DWORD queued = manager.UndoQueueLength();
    plat::ui::PopupMenuAnswerForTesting answer(0);
    Notice notice;
    notice.pItem = c.file ? w.Item(c.file) : nullptr;
    notice.nElement = c.element;
    w.window->SendMessage(VXFileWnd::s_nGroupNotifyMessage, static_cast<WPARAM>(c.code), reinterpret_cast<LPARAM>(&notice));
    EXPECT_EQ(::GetCapture() == hwnd, c.capture);
    EXPECT_EQ(w.window->GetFocusedFileId(), c.focus);
    EXPECT_EQ(w.Selected(), c.selected);
    EXPECT_EQ(manager.UndoQueueLength(), queued);
    const std::vector<std::string> expected = c.code == 10 ? ratingMenu : c.menu;
    ASSERT_EQ(answer.Shown().size(), expected.empty() ? 0u : 1u);
    if (!expected.empty()) EXPECT_EQ(cellstest::Texts(answer.Shown().front()), expected);
  }
  NotifyHoldCtrl(false);
  EXPECT_EQ(NotifyStacks(engine, eRelationVersion), versionsBefore);
  EXPECT_EQ(NotifyStacks(engine, eRelationStack), stacksBefore);
  CRKInfoPopupManager* popups = db.Frame().GetInfoPopupManager();
  ASSERT_NE(popups, nullptr);
  EXPECT_TRUE(popups->WasShown(u"VXR_INFOPOPUP_FILEWND_RELCOUNTERCLICK"));
  EXPECT_FALSE(popups->WasShown(u"VXR_INFOPOPUP_FILEWND_STACKCOUNTERCLICK")) << "code 15 shows no hint";

  {
    SCOPED_TRACE("11 tells the panes of the group's key item, deferred");
    auto* key = new VXFileWndItem(w.Item(5)->m_file);
    VXFileWndGroup* group = w.window->GetGroups().front();
    group->SetKeyItem(key);
    Notice notice;
    notice.pGroup = group;
    w.window->SendMessage(VXFileWnd::s_nGroupNotifyMessage, 11, reinterpret_cast<LPARAM>(&notice));
    EXPECT_EQ(w.window->GetPendingNotify().pFile, &key->m_file);
    EXPECT_EQ(w.window->GetPendingNotify().nMask & VXFileWnd::ePanesAll, VXFileWnd::ePanesAll);
  }
  {
    SCOPED_TRACE("9 toggles the rating on the three selected files; Undo takes it back");
    w.Select({2, 3, 5});
    Notice notice;
    notice.pItem = w.Item(3);
    notice.dRating = 4;
    const DWORD queued = manager.UndoQueueLength();
    w.window->SendMessage(VXFileWnd::s_nGroupNotifyMessage, 9, reinterpret_cast<LPARAM>(&notice));
    EXPECT_EQ(NotifyRatings(engine), (std::vector<double>{-9, 4, 4, -9, 4, -9, -9}));
    ASSERT_EQ(manager.UndoQueueLength(), queued + 1);
    db.Frame().SendMessage(WM_COMMAND, ID_EDIT_UNDO, 0);
    EXPECT_EQ(NotifyRatings(engine), (std::vector<double>{-9, 0, 0, -9, 0, -9, -9}));
    EXPECT_EQ(manager.UndoQueueLength(), queued);
  }
  {
    SCOPED_TRACE("9 with nothing selected beeps and adds no task");
    w.Select({});
    Notice notice;
    notice.pItem = w.Item(3);
    notice.dRating = 2;
    const unsigned beeps = plat::ui::MessageBeepsForTesting();
    const DWORD queued = manager.UndoQueueLength();
    w.window->SendMessage(VXFileWnd::s_nGroupNotifyMessage, 9, reinterpret_cast<LPARAM>(&notice));
    EXPECT_EQ(plat::ui::MessageBeepsForTesting(), beeps + 1);
    EXPECT_EQ(manager.UndoQueueLength(), queued);
    EXPECT_EQ(NotifyRatings(engine), (std::vector<double>{-9, 0, 0, -9, 0, -9, -9}));
  }
  {
    SCOPED_TRACE("Ctrl on the version counter toggles the version set, twice, keeping no task");
    plat::ui::PopupMenuAnswerForTesting answer(0);
    NotifyHoldCtrl(true);
    Notice notice;
    notice.pItem = w.Item(1);
    const DWORD queued = manager.UndoQueueLength();
    w.window->SendMessage(VXFileWnd::s_nGroupNotifyMessage, 14, reinterpret_cast<LPARAM>(&notice));
    const std::vector<std::string> once = NotifyStacks(engine, eRelationVersion);
    ASSERT_EQ(once.size(), 1u);
    EXPECT_NE(once, versionsBefore);
    w.window->SendMessage(VXFileWnd::s_nGroupNotifyMessage, 14, reinterpret_cast<LPARAM>(&notice));
    const std::vector<std::string> twice = NotifyStacks(engine, eRelationVersion);
    ASSERT_EQ(twice.size(), 1u);
    EXPECT_NE(twice, once);
    EXPECT_EQ(manager.UndoQueueLength(), queued);
    SCOPED_TRACE("Ctrl on the stack counter toggles the stack");
    notice.pItem = w.Item(7);
    w.window->SendMessage(VXFileWnd::s_nGroupNotifyMessage, 15, reinterpret_cast<LPARAM>(&notice));
    EXPECT_NE(NotifyStacks(engine, eRelationStack), stacksBefore);
    EXPECT_EQ(manager.UndoQueueLength(), queued);
    EXPECT_TRUE(answer.Shown().empty()) << "Ctrl shows no menu";
    NotifyHoldCtrl(false);
  }
}

TEST(FileWndNotify, AnExpandNoticeForAGroupAReloadFreedIsNeverFollowed) {
  if (!testsupport::InFreshProcess()) return;
  cellstest::Catalogue db;
  ASSERT_TRUE(db.ready);
  cellstest::Window w(db.Engine());
  ASSERT_TRUE(w.ready);
  const HWND hwnd = w.window->GetSafeHwnd();
  VXFileWndGroup* group = w.window->GetGroups().front();
  group->SetExpanded(true, false, true);  // posts code 0 with the group
  group->SetExpanded(false, false, true);  // and code 1
  w.Load(db.Engine(), versionedtest::kFiles, VXFileWnd::eKindFolder);  // frees it
  ASSERT_NE(w.window->GetGroups().front(), group);
  plat::ui::WindowTimerStateForTesting timer{};
  // Both notices arm the fade once: the second restarts the same timer.
  ASSERT_TRUE(testsupport::PumpUntil([&] { return plat::ui::WindowTimerForTesting(hwnd, VXFileWnd::kTimerFadeIn, &timer); }));
  EXPECT_EQ(timer.elapse, VXFileWnd::kGroupFadeInDelay);
  // The fade runs and the timer goes with it.
  EXPECT_TRUE(testsupport::PumpUntil([&] { return !plat::ui::WindowTimerForTesting(hwnd, VXFileWnd::kTimerFadeIn, &timer); }));
}

// Two folders with headers, the catalogue's files shared between them.
class NotifyFolder : public CRKFileGroup {
 public:
  NotifyFolder(const char16_t* name, int id, const std::vector<UINT>& files) {
    m_strName = name;
    ID() = id;
    Oid() = static_cast<UINT>(id);
    if (!files.empty()) SetFiles(files, 100.0);
  }
};

TEST(FileWndNotify, TheFadeIsDrawnForAChangedLayoutOnly) {
  if (!testsupport::InFreshProcess()) return;
  std::vector<UINT> first, second;
  for (UINT id = 1; id <= versionedtest::kFiles; ++id) (id % 2 ? first : second).push_back(id);
  auto tree = std::make_unique<NotifyFolder>(u"Root", 1, std::vector<UINT>{});
  tree->AddChild(new NotifyFolder(u"A", 10, first), true);
  tree->AddChild(new NotifyFolder(u"B", 11, second), true);
  cellstest::Catalogue db;
  ASSERT_TRUE(db.ready);
  cellstest::Window w(db.Engine());
  ASSERT_TRUE(w.ready);
  const HWND hwnd = w.window->GetSafeHwnd();
  struct Case {
    const char* name;
    int step;  // 0 the window's own load, 1 the first folder collapsed, 2 expanded again
    int fades;
  };
  // A hidden window paints nothing: only the fade can show the change.
  const Case cases[] = {
      {"a load, its result painted", 0, 0},
      {"a folder collapsed, nothing painted since", 1, 1},
      {"the folder expanded again, nothing painted since", 2, 1},
  };
  for (const Case& c : cases) {
    plat::ui::WindowTimerStateForTesting timer{};
    w.window->ShowWindow(c.step == 0 ? SW_SHOW : SW_HIDE);
    if (c.step == 0) {
      ASSERT_TRUE(w.window->LoadGroup(tree.get(), VXFileWnd::eKindFolder, false, 1, false, false));
    } else {
      VXFileWndGroup* folder = w.window->GetGroups().front()->ChildAt(0);
      ASSERT_NE(folder, nullptr);
      folder->SetExpanded(c.step == 2, false, true);
    }
    ASSERT_TRUE(testsupport::PumpUntil([&] { return plat::ui::WindowTimerForTesting(hwnd, VXFileWnd::kTimerFadeIn, &timer); }))
        << c.name;
    // A shown window shows what it has laid out (a load: the whole result).
    if (c.step == 0) {
      w.window->Invalidate(FALSE);
      w.window->UpdateWindow();
    }
    const int before = w.window->GetFadeCount();
    ASSERT_TRUE(testsupport::PumpUntil([&] { return !plat::ui::WindowTimerForTesting(hwnd, VXFileWnd::kTimerFadeIn, &timer); }))
        << c.name;
    EXPECT_EQ(w.window->GetFadeCount() - before, c.fades) << c.name;
  }
}

}  // namespace
