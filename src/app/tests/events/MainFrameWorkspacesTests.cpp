// The frame's workspaces: the workspace menu (at most 20 entries, then the
// new and delete commands; a menu without its place left alone), switching
// by command, saving the live arrangement under a new name after every
// window stored its state, and deleting every workspace.
#include <gtest/gtest.h>

#include "src/app/application/AppEvent.h"
#include "src/app/tests/events/WorkspacesTestSupport.h"
#include "ui/XTPCommandBars.h"
#include "ui/XTPToolBar.h"
#include "win32/TextConv.h"

namespace {


// Starts the program and makes its main frame for one test. Members are destroyed in reverse
// order, so the frame goes before the program it runs in; the destructor body destroys the window
// earlier still, while both objects are whole.
struct MainFrameWorkspacesFramed {
  // The frame is only created once the program has started. A failure leaves ready false, which
  // each test asserts before it touches the frame.
  MainFrameWorkspacesFramed() { ready = program.Started() && program.CreateFrame(frame); }
  ~MainFrameWorkspacesFramed() {
    if (frame.m_hWnd) frame.DestroyWindow();
  }
  workspacetest::Program program;
  CMainFrame frame;
  bool ready = false;
};

// Finds the workspace menu through its first entry rather than by title or position, and returns
// the collection that entry sits in. Null means that there are no command bars, no menu bar or no
// such entry, so callers can test for a menu that was never filled.
CXTPControls* MainFrameWorkspacesMenu(CMainFrame& frame) {
  CXTPMenuBar* bar = frame.GetCommandBars() ? frame.GetCommandBars()->GetMenuBar() : nullptr;
  CXTPControl* first =
      bar ? bar->GetControls()->FindControl(xtpControlButton, CMainFrame::kCmdWorkspaceFirst, TRUE, TRUE) : nullptr;
  return first ? first->GetControls() : nullptr;
}

// Two digits make text order and number order agree: W02 sorts before W10, where W2 would sort
// after it.
CString MainFrameWorkspacesName(int n) {
  CString name;
  name.Format(u"W%02d", n);
  return name;
}

TEST(MainFrameWorkspaces, TheMenuListsTwentyWorkspacesThenTheCommandsAndItsEntriesSwitch) {
  if (!testsupport::InFreshProcess()) return;
  MainFrameWorkspacesFramed f;
  ASSERT_TRUE(f.ready);
  // One workspace more than the menu takes, so W21 must get no entry. Each holds values made from
  // its own name, which lets the switch below be told by content.
  for (int n = 1; n <= 21; ++n) workspacetest::Write(MainFrameWorkspacesName(n), {{u".panel", MainFrameWorkspacesName(n)}, {u".size", u"n" + MainFrameWorkspacesName(n)}});
  workspacetest::Write(workspacetest::kLive, {{u".panel", u"live"}});

  // Without the workspace menu's place the menu bar stays as it is.
  CXTPMenuBar* bar = f.frame.GetCommandBars()->GetMenuBar();
  ASSERT_NE(bar, nullptr);
  const int before = bar->GetControls()->GetCount();
  f.frame.LoadWorkspaces();
  EXPECT_EQ(bar->GetControls()->GetCount(), before);
  EXPECT_EQ(MainFrameWorkspacesMenu(f.frame), nullptr);

  // The menu has to be built before LoadWorkspaces, which fills an existing place and, as just
  // checked, adds none itself.
  f.frame.BuildMainMenu(40009);
  f.frame.LoadWorkspaces();
  CXTPControls* items = MainFrameWorkspacesMenu(f.frame);
  ASSERT_NE(items, nullptr);
  // 20 entries plus the new and delete commands.
  ASSERT_EQ(items->GetCount(), 22);
  for (int i = 0; i < 20; ++i) {
    CString caption;
    // The number shown counts from 1 while the command offset counts from 0: i = 4 gives "&5 W05"
    // under kCmdWorkspaceFirst + 4.
    caption.Format(u"&%d %s", i + 1, MainFrameWorkspacesName(i + 1).GetString());
    EXPECT_EQ(items->GetAt(i)->GetID(), static_cast<int>(CMainFrame::kCmdWorkspaceFirst) + i);
    EXPECT_EQ(items->GetAt(i)->GetCaption(), caption) << i;
    EXPECT_FALSE(items->GetAt(i)->GetBeginGroup()) << i;
  }
  EXPECT_EQ(items->GetAt(0)->GetTooltip(), CString(u"Switches to it"));
  EXPECT_EQ(items->GetAt(20)->GetID(), static_cast<int>(CMainFrame::kCmdWorkspaceNew));
  EXPECT_TRUE(items->GetAt(20)->GetBeginGroup());
  EXPECT_EQ(items->GetAt(20)->GetCaption(), CString(u"&New workspace"));
  EXPECT_EQ(items->GetAt(20)->GetDescription(), CString(u"Saves it"));
  EXPECT_EQ(items->GetAt(21)->GetID(), static_cast<int>(CMainFrame::kCmdWorkspaceDelete));
  EXPECT_FALSE(items->GetAt(21)->GetBeginGroup());

  // Filling it again gives the same menu, not a second copy.
  f.frame.LoadWorkspaces();
  EXPECT_EQ(MainFrameWorkspacesMenu(f.frame)->GetCount(), 22);

  // Offset 4 is the fifth entry, W05. SendMessage returns after the command was handled, so the
  // results can be read at once.
  f.frame.SendMessage(WM_COMMAND, CMainFrame::kCmdWorkspaceFirst + 4);
  EXPECT_EQ(workspacetest::UserKeys(workspacetest::kLive), workspacetest::UserKeys(MainFrameWorkspacesName(5)));
  // The literal values are checked too, because two empty key sets would also have compared equal.
  EXPECT_EQ(workspacetest::UserKeys(workspacetest::kLive), workspacetest::WithRoot({{u".panel", u"W05"}, {u".size", u"nW05"}}));
  EXPECT_EQ(f.frame.GetWorkspaceManager().GetSourceWorkspace(), MainFrameWorkspacesName(5));
}

TEST(MainFrameWorkspaces, ANewWorkspaceCopiesTheLiveArrangementAfterTheWindowsStoredIt) {
  if (!testsupport::InFreshProcess()) return;
  MainFrameWorkspacesFramed f;
  ASSERT_TRUE(f.ready);
  // A source name that differs from both the live and the new name shows whether saving changes
  // it.
  ASSERT_TRUE(VXSettingsStore::Instance()->SetStringU(CRKWorkspaceManager::kKeySource, u"Culling"));
  workspacetest::Write(workspacetest::kLive, {{u".panel", u"left"}});
  // A window that writes its state when asked.
  int asked = 0;
  for (int p = 0; p < static_cast<int>(CMainFrame::EAppEventPlace::eCount); ++p)
    f.frame.SetAppEventListenerForTesting(static_cast<CMainFrame::EAppEventPlace>(p), [&asked](const SAppEvent& e) {
      if (e.m_nType != eAppEventStoreWorkspace) return;
      ++asked;
      // The key lies in the live workspace and ends in ".tree.2". It can only turn up in the copy
      // if the windows are asked before the keys are copied.
      VXSettingsStore::Instance()->SetStringU(CRKWorkspaceManager::MakeSettingsKey(2, u"tree"), u"expanded");
    });

  f.frame.NewWorkspaceFromLive(u"Printing");
  // More than one place may be asked; each answer writes the same value, so the count does not
  // change the result.
  EXPECT_GE(asked, 1);
  EXPECT_EQ(workspacetest::UserKeys(u"Printing"), workspacetest::WithRoot({{u".panel", u"left"}, {u".tree.2", u"expanded"}}));
  EXPECT_EQ(f.frame.GetWorkspaceManager().GetSourceWorkspace(), CString(u"Culling")) << "the source stays";
  // The live name itself is no new workspace.
  f.frame.NewWorkspaceFromLive(workspacetest::kLive);
  std::vector<CString> names;
  f.frame.GetWorkspaceManager().GetWorkspaces(names);
  // "Culling" was only named as the source and has no keys, so it is not listed, and neither is
  // the live workspace.
  EXPECT_EQ(names, std::vector<CString>{u"Printing"});
}

TEST(MainFrameWorkspaces, DeletingEveryWorkspaceLeavesTheDefaultOneActive) {
  if (!testsupport::InFreshProcess()) return;
  MainFrameWorkspacesFramed f;
  ASSERT_TRUE(f.ready);
  workspacetest::Write(u"A", {{u".panel", u"a"}});
  workspacetest::Write(u"B", {{u".panel", u"b"}});
  workspacetest::Write(workspacetest::kLive, {{u".panel", u"live"}});
  f.frame.DeleteWorkspaces({u"A", u"B"});
  std::vector<CString> names;
  f.frame.GetWorkspaceManager().GetWorkspaces(names);
  EXPECT_EQ(names, std::vector<CString>{workspacetest::kDefaultName});
  EXPECT_EQ(f.frame.GetWorkspaceManager().GetSourceWorkspace(), CString(workspacetest::kDefaultName));
  // The old "live" panel value must be gone, not carried over into the default workspace.
  EXPECT_EQ(workspacetest::UserKeys(workspacetest::kLive), workspacetest::WithRoot({}));

  // With one left, the first one left becomes the live one.
  workspacetest::Write(u"C", {{u".panel", u"c"}});
  workspacetest::Write(u"D", {{u".panel", u"d"}});
  f.frame.DeleteWorkspaces({workspacetest::kDefaultName, u"C"});
  // The vector still holds the default name from the earlier call, so the check below also shows
  // that the list is replaced, not appended to.
  f.frame.GetWorkspaceManager().GetWorkspaces(names);
  EXPECT_EQ(names, std::vector<CString>{u"D"});
  EXPECT_EQ(workspacetest::UserKeys(workspacetest::kLive), workspacetest::WithRoot({{u".panel", u"d"}}));
}

TEST(MainFrameWorkspaces, KeysOfWindowsNameTheLiveWorkspace) {
  if (!testsupport::InFreshProcess()) return;
  MainFrameWorkspacesFramed f;
  ASSERT_TRUE(f.ready);
  // With -1 the key ends at the name; any window number given, like the 7 below, is appended after
  // a dot.
  EXPECT_EQ(CRKWorkspaceManager::MakeSettingsKey(-1, u"dbview.layout"), CString(u"workspace.|#ACTIVE#|.dbview.layout"));
  EXPECT_EQ(CRKWorkspaceManager::MakeSettingsKey(7, u"pane"), CString(u"workspace.|#ACTIVE#|.pane.7"));
}

}  // namespace
