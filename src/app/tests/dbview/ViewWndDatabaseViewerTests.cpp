// The database view's viewer and slide show, in the main frame over a real
// catalogue on the offscreen platform: the five viewer modes as one table
// (where the viewer window lives, its styles, whether the clients are shown
// and enabled, the display mode it was given, the check marks); opening
// files while the viewer is off bringing back the remembered mode (full
// screen after a fresh start) and the focus following the activation and
// Shift; the caption of the third of twelve files; the slide show over
// exactly the ids it was given, ended by its own message; the viewer's own
// messages switching its mode or turning it off; the viewer pane's close
// button turning the viewer off.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <algorithm>

#include "base/VXBlob.h"
#include "engine/catalog/RKCollectionManager.h"
#include "engine/core/RKURI.h"
#include "gdi/WindowPaint.h"
#include "sq/VXSettingsStore.h"
#include "src/app/mainframe/OrvidaDockingPaneManager.h"
#include "src/app/panes/RKPaneViewer.h"
#include "src/app/tests/CommandUpdateState.h"
#include "src/app/tests/dbview/DbViewFramedTestSupport.h"
#include "src/app/tests/tasks/RelationsTestSupport.h"
#include "src/app/viewer/RKSlideShowWnd.h"
#include "src/app/viewer/RKViewerImageWnd.h"
#include "src/app/viewer/RKViewerWnd.h"
#include "testsupport/FreshProcess.h"
#include "ui/Keyboard.h"
#include "ui/WinUser.h"
#include "ui/XTPDockingPane.h"
#include "win32/Paths.h"
#include "win32/TextConv.h"

namespace {

using ViewerTestView = CViewWndDatabase;

// Gives the ids 1 to count in ascending order, so an id is also its place counted from one: in
// ViewerTestFiles(12) file 3 is the third of twelve, which the caption checks rely on. A count of
// 0 gives an empty list.
std::vector<UINT> ViewerTestFiles(UINT count) {
  std::vector<UINT> ids;
  for (UINT id = 1; id <= count; ++id) ids.push_back(id);
  return ids;
}

// Where the viewer is, as one line.
std::string ViewerTestPlace(ViewerTestView& view) {
  CRKViewerWnd* viewer = view.GetViewer();
  CViewWndDatabaseClient* clients = view.GetDatabaseClient();
  // The clients' state ends each result, also the one without a viewer. IsWindowVisible is true
  // only while the ancestors are visible too, so "shown" speaks for the chain above the clients as
  // well.
  const std::string shown = std::string(" clients ") + (clients->IsWindowVisible() ? "shown" : "hidden") +
                            (clients->IsWindowEnabled() ? " enabled" : " disabled");
  // A null viewer and a viewer object without a window both read as "none"; this has to come
  // before GetStyle and the parent lookup, which need a live handle.
  if (!viewer || !viewer->m_hWnd) return "none" + shown;
  const DWORD style = viewer->GetStyle();
  CWnd* pane = view.FindPaneWnd(ViewerTestView::ePaneViewer);
  // A child window is asked for its parent, a top-level one for its owner. GetParent alone would
  // not do for both, as it gives null for an owned window that lacks WS_POPUP.
  const HWND up = (style & WS_CHILD) ? ::GetParent(viewer->m_hWnd) : ::GetWindow(viewer->m_hWnd, GW_OWNER);
  // The pane window may not exist yet, so it is tested before its handle is compared; a parent or
  // owner that is neither the view nor the pane shows up as "elsewhere" in the failure text.
  const char* where = up == view.m_hWnd ? "view" : pane && up == pane->m_hWnd ? "pane" : "elsewhere";
  // A viewer docked in its pane reads "child of pane mode 2 clients shown enabled": the relation,
  // the place, a caption if there is one, the viewer's display mode and then the clients' state.
  return std::string((style & WS_CHILD) ? "child of " : "owned by ") + where + ((style & WS_CAPTION) ? " caption" : "") +
         " mode " + std::to_string(viewer->GetDisplayMode()) + shown;
}

// Sends the five commands to one view without a reset between them, so each row also tests the
// change from the row before it.
TEST(ViewWndDatabaseViewer, EachModePlacesTheViewerAndChecksItsCommand) {
  if (!testsupport::InFreshProcess()) return;
  dbviewframed::Shown shown;
  ASSERT_TRUE(shown.ready);
  ViewerTestView& view = *shown.view;
  // The mode is a set of bits: 0x400 says the viewer is off and the low bits keep the mode to come
  // back to, here 0x008 for full screen.
  EXPECT_EQ(view.GetViewerMode(), 0x408);
  struct Case {
    UINT command;
    int mode;
    const char* place;
  };
  // The order matters for the last row: turning off adds 0x400 to the mode in force, and 0x008 |
  // 0x400 gives 0x408 only because full screen comes just before.
  const Case cases[] = {
      {ViewerTestView::kCmdViewerPanel, 0x001, "child of pane mode 2 clients shown enabled"},
      {ViewerTestView::kCmdViewerWorkspace, 0x002, "child of view mode 3 clients hidden disabled"},
      {ViewerTestView::kCmdViewerWindow, 0x004, "owned by view caption mode 0 clients shown enabled"},
      {ViewerTestView::kCmdViewerFullScreen, 0x008, "owned by view mode 1 clients shown enabled"},
      {ViewerTestView::kCmdViewerOff, 0x408, "none clients shown enabled"},
  };
  for (const Case& c : cases) {
    shown.Command(c.command);
    EXPECT_EQ(view.GetViewerMode(), c.mode) << c.place;
    EXPECT_EQ(ViewerTestPlace(view), c.place);
    // The four command ids have to be consecutive and in the order of the mode bits: the workspace
    // id is one above the panel id, and 1 << 1 is 0x002. With 0x408 the full screen command is
    // still expected to be checked, as the remembered mode keeps its mark while the viewer is off.
    for (UINT id = ViewerTestView::kCmdViewerPanel; id <= ViewerTestView::kCmdViewerFullScreen; ++id)
      EXPECT_EQ(apptest::UpdateCommand(view, id).checked, (c.mode & (1 << (id - ViewerTestView::kCmdViewerPanel))) ? 1 : 0)
          << c.place << " " << id;
    // This mark runs against the command's name: it is set while the viewer is on (0x001 to 0x008)
    // and clear when the 0x400 bit is there.
    EXPECT_EQ(apptest::UpdateCommand(view, ViewerTestView::kCmdViewerOff).checked, (c.mode & 0x400) ? 0 : 1) << c.place;
    // Comparing the two client areas also shows that the viewer has no border of its own here,
    // since one would make its client area smaller than the view's.
    if (c.mode == 0x002) {
      CRect client, viewer;
      view.GetClientRect(&client);
      view.GetViewer()->GetClientRect(&viewer);
      EXPECT_EQ(viewer.Size(), client.Size()) << "the viewer covers the whole view";
    }
    if (c.mode == 0x008) {
      CRect screen;
      view.GetViewer()->GetWindowRect(&screen);
      EXPECT_EQ(screen, CRect(0, 0, 1920, 1080)) << "the monitor's whole rectangle";
    }
  }
}

// Opens files twice over: first in the untouched state, where full screen is remembered, then once
// per row with the panel remembered, where the activation value and the Shift key decide about the
// focus.
TEST(ViewWndDatabaseViewer, OpeningFilesWhileOffBringsTheRememberedModeBackAndTheFocusFollowsTheActivation) {
  if (!testsupport::InFreshProcess()) return;
  dbviewframed::Shown shown;
  ASSERT_TRUE(shown.ready);
  ViewerTestView& view = *shown.view;
  // The viewer hands the focus on to its picture.
  auto focusedOnViewer = [&] {
    const HWND focus = ::GetFocus();
    // The viewer itself or a descendant at any depth counts. Without a viewer or without a focused
    // window the answer is false, so this may be called in any state.
    return view.GetViewer() && focus && (focus == view.GetViewer()->m_hWnd || ::IsChild(view.GetViewer()->m_hWnd, focus));
  };
  // Opening files clears the off bit and keeps the rest: 0x408 becomes 0x008. The second argument
  // is the id of the file to show, not its position.
  view.OpenInViewer(ViewerTestFiles(3), 2, nullptr, 1);
  EXPECT_EQ(view.GetViewerMode(), 0x008) << "full screen after a fresh start";
  ASSERT_NE(view.GetViewer(), nullptr);
  EXPECT_EQ(view.GetViewer()->GetCurrentFileId(), 2u);
  EXPECT_TRUE(focusedOnViewer()) << "activation 1";

  // In its pane the viewer takes no focus of its own accord, as a window
  // that comes to the top does.
  shown.Command(ViewerTestView::kCmdViewerPanel);
  struct Case {
    int activate;
    bool shift;
    bool focused;
  };
  // Activation 0 leaves the focus alone unless Shift is down, 1 takes it without Shift, and 2 does
  // not take it even with Shift held.
  for (const Case& c : {Case{0, false, false}, Case{0, true, true}, Case{2, true, false}, Case{1, false, true}}) {
    // Each row starts without a viewer, so the call below has to make a new one from the
    // remembered mode (0x401 back to 0x001).
    shown.Command(ViewerTestView::kCmdViewerOff);
    ASSERT_EQ(view.GetViewer(), nullptr) << "activation " << c.activate;
    // Puts the focus in a known place outside the viewer, so that focus left over from the
    // previous row cannot pass for this row's result.
    shown.FirstClient().SetFocus();
    BYTE keys[256] = {};
    // 0x80 is the bit that marks a key as held down in a keyboard state. The state is cleared
    // again right after the files are opened, or Shift would reach into the next row.
    if (c.shift) keys[VK_SHIFT] = 0x80;
    ::SetKeyboardState(keys);
    // File 4 comes twice on purpose: its second entry is dropped, the first keeps its place, and
    // file 5 is still found as the current one.
    view.OpenInViewer({4, 5, 4, 6}, 5, nullptr, c.activate);
    ::SetKeyboardState(std::vector<BYTE>(256, 0).data());
    EXPECT_EQ(view.GetViewerMode(), 0x001) << "the remembered mode, activation " << c.activate;
    ASSERT_NE(view.GetViewer(), nullptr);
    EXPECT_EQ(view.GetViewer()->GetFiles(), (std::vector<UINT>{4, 5, 6})) << "the distinct files in their order";
    EXPECT_EQ(focusedOnViewer(), c.focused) << "activation " << c.activate << (c.shift ? " with Shift" : "");
  }
}

TEST(ViewWndDatabaseViewer, TheCaptionTellsTheCurrentFilesNumberTheCountAndItsPath) {
  if (!testsupport::InFreshProcess()) return;
  dbviewframed::Shown shown;
  ASSERT_TRUE(shown.ready);
  ViewerTestView& view = *shown.view;
  CRKURI location;
  // The expected path is asked of the engine, so the test does not depend on the folder the
  // catalogue lies in.
  ASSERT_EQ(shown.engine->GetFileURI(3, location), 10001u);
  // The file by its POSIX path.
  const std::string path = plat::ToUtf8(plat::DisplayPath(location.WindowsPath()));
  // With an empty path the expected caption would shrink to "(3/12) ", and the comparisons below
  // would no longer prove that the path is shown.
  ASSERT_FALSE(path.empty());
  shown.Command(ViewerTestView::kCmdViewerWindow);
  view.OpenInViewer(ViewerTestFiles(12), 3, nullptr, 2);
  CString text;
  view.GetViewer()->GetWindowText(text);
  EXPECT_EQ(plat::ToUtf8(text.GetString()), "(3/12) " + path) << "a window of its own";

  shown.Command(ViewerTestView::kCmdViewerPanel);
  view.OpenInViewer(ViewerTestFiles(12), 3, nullptr, 2);
  // Inside its pane the viewer is a child window without a caption of its own, so the same text
  // has to appear as the docking pane's title.
  CXTPDockingPane* pane = view.GetPaneManager()->FindPane(ViewerTestView::ePaneViewer);
  ASSERT_NE(pane, nullptr);
  EXPECT_EQ(plat::ToUtf8(pane->GetTitle().GetString()), "(3/12) " + path) << "in its pane";
}

TEST(ViewWndDatabaseViewer, ASlideShowRunsOverExactlyItsFilesUntilItAsksToEnd) {
  if (!testsupport::InFreshProcess()) return;
  dbviewframed::Shown shown;
  ASSERT_TRUE(shown.ready);
  ViewerTestView& view = *shown.view;
  // The ids are neither sorted nor consecutive, so a show that sorted them or filled in a range
  // would fail below. The start, 3, is a file id: as a zero-based index it would lie past the end
  // of the three files.
  EXPECT_TRUE(view.RunSlideShow({7, 3, 9}, 3, 5));
  CRKSlideShowWnd* show = view.GetSlideShow();
  ASSERT_NE(show, nullptr);
  ASSERT_TRUE(show->m_hWnd);
  EXPECT_EQ(show->GetDlgCtrlID(), static_cast<int>(ViewerTestView::kIDSlideShow));
  EXPECT_EQ(::GetParent(show->m_hWnd), view.m_hWnd);
  EXPECT_EQ(show->GetFiles(), (std::vector<UINT>{7, 3, 9}));
  EXPECT_EQ(show->GetStart(), 3u);
  EXPECT_EQ(show->GetOptions(), 5);
  SAppEvent topMost(1, 1, 0);
  view.OnAppEvent(topMost);
  EXPECT_TRUE(show->IsTopMost());
  // The view drops its show before this call returns, as the next check runs without pumping
  // messages; the show pointer must not be used from here on.
  show->AskOwnerToClose();
  EXPECT_EQ(view.GetSlideShow(), nullptr);
}

TEST(ViewWndDatabaseViewer, TheViewersOwnMessagesSwitchItsModeOrTurnItOff) {
  if (!testsupport::InFreshProcess()) return;
  dbviewframed::Shown shown;
  ASSERT_TRUE(shown.ready);
  ViewerTestView& view = *shown.view;
  struct Case {
    WPARAM code;
    LPARAM value;
    int mode;  // after the message
  };
  // The rows build on each other. Code 2 carries a mode command, and the off command sent that way
  // changes nothing (0x001 stays). Codes 0 and 1 turn the viewer off and keep the mode bit, giving
  // 0x401; a second one while off leaves 0x401 as it is. Code 2 with the workspace command then
  // brings the viewer back at 0x002.
  const Case cases[] = {
      {2, ViewerTestView::kCmdViewerWindow, 0x004},    {2, ViewerTestView::kCmdViewerPanel, 0x001},
      {2, ViewerTestView::kCmdViewerOff, 0x001},       {0, 0, 0x401},
      {1, 0, 0x401},                                   {2, ViewerTestView::kCmdViewerWorkspace, 0x002},
      {1, 0, 0x402},
  };
  for (const Case& c : cases) {
    // The message goes to the view's own window, so it can also be sent in the rows where no
    // viewer exists.
    view.SendMessage(CRKViewerWnd::OwnerMessage(), c.code, c.value);
    EXPECT_EQ(view.GetViewerMode(), c.mode) << "code " << c.code << " value " << c.value;
    EXPECT_EQ(view.GetViewer() != nullptr, (c.mode & 0x400) == 0) << "code " << c.code << " value " << c.value;
  }
}

// The viewer's own mode commands (its keys, and its picture's context menu,
// whose commands reach the picture first): full screen's, given in full
// screen, goes back to the window; each marks the viewer's mode; the
// picture's Close Viewer closes it.
TEST(ViewWndDatabaseViewer, TheViewersFullScreenCommandGoesBothWaysAndItsModeIsMarked) {
  if (!testsupport::InFreshProcess()) return;
  dbviewframed::Shown shown;
  ASSERT_TRUE(shown.ready);
  ViewerTestView& view = *shown.view;
  view.OpenInViewer(ViewerTestFiles(4), 2, nullptr, 1);
  ASSERT_NE(view.GetViewer(), nullptr);
  EXPECT_EQ(view.GetViewerMode(), 0x008) << "full screen after a fresh start";
  struct Case {
    UINT command;    // given to the viewer
    bool toPicture;  // or to its picture
    int mode;        // the view's after it
    int display;     // the viewer's
  };
  // Starting from 0x008, the full screen command goes to the window (0x004) and back (0x008). The
  // window command given twice stays at 0x004, so of these two only full screen toggles. The last
  // row enters full screen from the panel.
  const Case cases[] = {
      {CRKViewerWnd::eCmdViewerFullScreen, false, 0x004, CRKViewerWnd::eModeNormal},
      {CRKViewerWnd::eCmdViewerFullScreen, false, 0x008, CRKViewerWnd::eModeFullScreen},
      {CRKViewerWnd::eCmdViewerWindow, true, 0x004, CRKViewerWnd::eModeNormal},
      {CRKViewerWnd::eCmdViewerWindow, false, 0x004, CRKViewerWnd::eModeNormal},
      {CRKViewerWnd::eCmdViewerPanel, true, 0x001, CRKViewerWnd::eModePanel},
      {CRKViewerWnd::eCmdViewerFullScreen, true, 0x008, CRKViewerWnd::eModeFullScreen},
  };
  for (const Case& c : cases) {
    CRKViewerWnd* viewer = view.GetViewer();
    ASSERT_NE(viewer, nullptr);
    ASSERT_FALSE(viewer->GetImageWnds().empty());
    // A command sent to the picture has to travel through the viewer to the view before the mode
    // can change, so these rows test that route as well as the result.
    CWnd* target = c.toPicture ? static_cast<CWnd*>(viewer->GetImageWnds().front()) : viewer;
    target->SendMessage(WM_COMMAND, c.command, 0);
    EXPECT_EQ(view.GetViewerMode(), c.mode) << c.command;
    // The pointer was taken before the command, so this fails if a mode change destroys the viewer
    // and makes another, which would also lose its files and marks.
    ASSERT_EQ(view.GetViewer(), viewer) << "the same viewer, moved";
    EXPECT_EQ(viewer->GetDisplayMode(), c.display) << c.command;
    EXPECT_EQ(viewer->GetCurrentFileId(), 2u) << "its picture kept";
    // The marks are asked of the window that got the command. Exactly one of the four is expected
    // to be checked, the one ModeCommand gives for the display mode.
    for (UINT id = CRKViewerWnd::eCmdViewerPanel; id <= CRKViewerWnd::eCmdViewerFullScreen; ++id) {
      const apptest::CommandUpdateState state = apptest::UpdateCommand(*target, id);
      EXPECT_EQ(state.enabled, 1) << id;
      EXPECT_EQ(state.checked, id == CRKViewerWnd::ModeCommand(c.display) ? 1 : 0) << c.command << " " << id;
    }
  }
  view.GetViewer()->GetImageWnds().front()->SendMessage(WM_COMMAND, CRKViewerWnd::eCmdModeClose, 0);
  EXPECT_EQ(view.GetViewer(), nullptr) << "closed from its picture";
  // The last row left full screen, so closing gives 0x008 | 0x400.
  EXPECT_EQ(view.GetViewerMode(), 0x408);
}

// A viewer without files shows its own client with the message saying how
// to give it some; its picture shows once files come.
TEST(ViewWndDatabaseViewer, WithoutFilesTheViewerSaysHowToGiveItSomeAndItsPictureShowsWithThem) {
  if (!testsupport::InFreshProcess()) return;
  // The message's markup is escaped inside the string resource: once the XML is read,
  // &lt;TextBlock becomes the opening of a real element.
  dbviewframed::Shown shown(12, false,
                            "<str resid=\"VXR_VIEWER_BLANK_MESSAGE\"><s xml:lang=\"x-default\">&lt;TextBlock "
                            "Foreground='{foreground}' FontSize='40'&gt;No files here [{0}]&lt;/TextBlock&gt;</s></str>");
  ASSERT_TRUE(shown.ready);
  ViewerTestView& view = *shown.view;
  shown.Command(ViewerTestView::kCmdViewerWindow);
  CRKViewerWnd* viewer = view.GetViewer();
  ASSERT_NE(viewer, nullptr);
  ASSERT_FALSE(viewer->GetImageWnds().empty());
  CRKViewerImageWnd* picture = viewer->GetImageWnds().front();
  // The picture window exists from the start and is merely hidden, so the pointer taken here stays
  // good for the checks after the files arrive.
  EXPECT_FALSE(picture->IsWindowVisible());
  // The message in the text colour over the dark background.
  const auto lit = [&] {
    int count = 0;
    plat::gdi::ShowWindowPixels(viewer->m_hWnd, [&](const BYTE* bits, int width, int height, int stride) {
      // Pixels are four bytes wide and rows are stride bytes apart; byte 1 of a pixel is its green
      // part. With a stride of 4000, the pixel at x 2, y 1 is read at 4000 + 8 + 1 = 4009. Null
      // bits leave the count at 0.
      for (int y = 0; bits && y < height; ++y)
        for (int x = 0; x < width; ++x) count += bits[size_t(y) * stride + size_t(x) * 4 + 1] > 150 ? 1 : 0;
    });
    return count;
  };
  // Each round repaints at once before counting, so a message that takes several rounds to appear
  // is still seen; more than 100 bright pixels are asked for, so a few stray ones do not pass.
  EXPECT_TRUE(testsupport::PumpUntil([&] {
    viewer->Invalidate(FALSE);
    viewer->UpdateWindow();
    return lit() > 100;
  })) << lit();
  view.OpenInViewer(ViewerTestFiles(4), 2, nullptr, 1);
  EXPECT_TRUE(picture->IsWindowVisible());
  EXPECT_EQ(picture->GetCurrentId(), 2u);
}

TEST(ViewWndDatabaseViewer, ClosingTheViewerPaneWithItsCloseButtonTurnsTheViewerOff) {
  if (!testsupport::InFreshProcess()) return;
  dbviewframed::Shown shown;
  ASSERT_TRUE(shown.ready);
  ViewerTestView& view = *shown.view;
  shown.Command(ViewerTestView::kCmdViewerPanel);
  ASSERT_NE(view.GetViewer(), nullptr);
  auto* host = dynamic_cast<CRKPaneViewer*>(view.FindPaneWnd(ViewerTestView::ePaneViewer));
  ASSERT_NE(host, nullptr);
  // The pane's window and the view must hold the same viewer, or closing the pane could not turn
  // off the one the view knows.
  EXPECT_EQ(host->GetViewerWnd(), view.GetViewer());
  // What the pane's close button does.
  view.GetPaneManager()->ClosePane(view.GetPaneManager()->FindPane(ViewerTestView::ePaneViewer));
  EXPECT_EQ(view.GetViewerMode(), 0x401);
  EXPECT_EQ(view.GetViewer(), nullptr);
  // Given while the viewer is off, this command turns it back on: 0x401 loses its off bit, and the
  // remembered panel mode opens the closed pane again.
  shown.Command(ViewerTestView::kCmdViewerOff);
  EXPECT_EQ(ViewerTestPlace(view), "child of pane mode 2 clients shown enabled") << "the pane comes back with it";
}

}  // namespace

namespace {

// The normal rectangle of a stored placement; empty when none is stored.
CRect ViewerTestStoredPlacement(int mode) {
  VXBlob blob;
  WINDOWPLACEMENT placement{};
  // A blob of any other size counts as none stored; copying it would read past its end or leave
  // the structure half filled.
  if (!VXSettingsStore::Instance()->GetBlobUM(CRKViewerWnd::PlacementKey(mode), blob) || blob.Size() != sizeof(placement))
    return CRect();
  std::copy_n(blob.Buffer(), sizeof(placement), reinterpret_cast<BYTE*>(&placement));
  return CRect(placement.rcNormalPosition);
}

// Follows one viewer between window and full screen. Leaving a mode stores the window's rectangle
// under that mode's key, 0 for the window and 1 for full screen, and coming back to the window
// restores its own.
TEST(ViewWndDatabaseViewer, WindowFullScreenWindowKeepsThePlacementAndStoresBothUnderTheirKeys) {
  if (!testsupport::InFreshProcess()) return;
  dbviewframed::Shown shown;
  ASSERT_TRUE(shown.ready);
  ViewerTestView& view = *shown.view;
  shown.Command(ViewerTestView::kCmdViewerWindow);
  CRKViewerWnd* viewer = view.GetViewer();
  ASSERT_NE(viewer, nullptr);
  CRect rect;
  viewer->GetWindowRect(&rect);
  EXPECT_EQ(rect, CRect(100, 100, 1820, 980)) << "a fresh installation: the desktop less 100 on each side";
  // Two rectangles of different place and size, so that the second save is seen to replace the
  // first and not just to leave it standing.
  const CRect placed(140, 120, 740, 570), moved(300, 200, 1000, 700);
  viewer->MoveWindow(&placed);

  shown.Command(ViewerTestView::kCmdViewerFullScreen);
  viewer->GetWindowRect(&rect);
  EXPECT_EQ(rect, CRect(0, 0, 1920, 1080));
  EXPECT_EQ(ViewerTestStoredPlacement(0), placed);
  shown.Command(ViewerTestView::kCmdViewerWindow);
  viewer->GetWindowRect(&rect);
  EXPECT_EQ(rect, placed) << "exactly the placement before full screen";
  EXPECT_EQ(ViewerTestStoredPlacement(1), CRect(0, 0, 1920, 1080)) << "full screen's own key";
  viewer->MoveWindow(&moved);
  shown.Command(ViewerTestView::kCmdViewerFullScreen);
  EXPECT_EQ(ViewerTestStoredPlacement(0), moved) << "saved again";

  // noShow leaves the window hidden.
  viewer->SetDisplayMode(CRKViewerWnd::eModeNormal, true);
  EXPECT_FALSE(viewer->IsWindowVisible());
}

TEST(ViewWndDatabaseViewer, AStoredPlacementOffEveryMonitorOrOfNoSizeComesBackOnTheScreen) {
  if (!testsupport::InFreshProcess()) return;
  dbviewframed::Shown shown;
  ASSERT_TRUE(shown.ready);
  ViewerTestView& view = *shown.view;
  struct Case {
    CRect stored;
    CRect expected;
  };
  // The first rectangle is 600 wide and lies past the right edge, so it is moved in until it
  // touches it: 1920 - 600 = 1320, with its size and top kept. The last one is already on the
  // screen and must come back unchanged.
  const Case cases[] = {
      {CRect(3000, 200, 3600, 700), CRect(1320, 200, 1920, 700)},  // a monitor gone to the right
      {CRect(400, 300, 400, 300), CRect(100, 100, 1820, 980)},     // no size: as none stored
      {CRect(200, 150, 900, 650), CRect(200, 150, 900, 650)},
  };
  for (const Case& c : cases) {
    WINDOWPLACEMENT placement{};
    // Windows expects the length to be filled in before a placement is used; one with a wrong
    // length is refused.
    placement.length = sizeof(placement);
    placement.showCmd = SW_SHOWNORMAL;
    placement.rcNormalPosition = c.stored;
    VXBlob blob;
    blob.Create(sizeof(placement), reinterpret_cast<const BYTE*>(&placement));
    // Stored before the commands below bring the window up, since the viewer has to find this
    // placement when it does.
    ASSERT_TRUE(VXSettingsStore::Instance()->SetBlobUM(CRKViewerWnd::PlacementKey(0), blob));
    shown.Command(ViewerTestView::kCmdViewerOff);
    shown.Command(ViewerTestView::kCmdViewerWindow);
    ASSERT_NE(view.GetViewer(), nullptr);
    CRect rect;
    view.GetViewer()->GetWindowRect(&rect);
    EXPECT_EQ(rect, c.expected);
    // Leaves the viewer off, so the next round stores its placement with no viewer window up.
    shown.Command(ViewerTestView::kCmdViewerOff);
  }
}

TEST(ViewWndDatabaseViewer, TheViewersCloseCommandReachesTheViewAndLeavesNoneOfItsWindows) {
  if (!testsupport::InFreshProcess()) return;
  dbviewframed::Shown shown;
  ASSERT_TRUE(shown.ready);
  ViewerTestView& view = *shown.view;
  shown.Command(ViewerTestView::kCmdViewerWindow);
  view.OpenInViewer(ViewerTestFiles(4), 3, nullptr, 1);
  CRKViewerWnd* viewer = view.GetViewer();
  ASSERT_NE(viewer, nullptr);
  // The handles are collected while the viewer lives: after the close its pointer is no use, but
  // IsWindow can still be asked about a plain handle.
  std::vector<HWND> windows{viewer->m_hWnd};
  // Walks the direct children only, from the first through its siblings; windows nested deeper are
  // not in the list.
  for (HWND child = ::GetWindow(viewer->m_hWnd, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT))
    windows.push_back(child);
  EXPECT_GE(windows.size(), 3u) << "the viewer, its picture and its status bar";
  // Its own Right key and command step on; its Escape closes it.
  viewer->SendMessage(WM_COMMAND, CRKViewerWnd::eCmdNavNext, 0);
  EXPECT_EQ(viewer->GetCurrentFileId(), 4u);
  viewer->SendMessage(WM_COMMAND, CRKViewerWnd::eCmdModeClose, 0);
  EXPECT_EQ(view.GetViewer(), nullptr);
  // Only the off bit is tested here, whatever mode is remembered beside it.
  EXPECT_TRUE(view.GetViewerMode() & ViewerTestView::eViewerOff);
  for (HWND window : windows) EXPECT_FALSE(::IsWindow(window));
}

// Turning the viewer off with marked files: the view settles them while
// the viewer is whole, with one question, and the answer's flag reaches
// the engine before the viewer goes.
TEST(ViewWndDatabaseViewer, TurningTheViewerOffSettlesItsMarksFirst) {
  if (!testsupport::InFreshProcess()) return;
  dbviewframed::Shown shown(12, false, {},
                            "<msg resid=\"VXR_MSG_VIEWER_MARKED_FILES\"><m xml:lang=\"x-default\"><cap>{0} marked</cap>"
                            "<button btnid=\"1002\">Delete</button><button btnid=\"1003\">Flag</button></m></msg>");
  ASSERT_TRUE(shown.ready);
  ViewerTestView& view = *shown.view;
  view.OpenInViewer(ViewerTestFiles(4), 1, nullptr, 1);
  ASSERT_NE(view.GetViewer(), nullptr);
  view.GetViewer()->SetMarked(2, true);
  view.GetViewer()->SetMarked(3, true);
  // The answer has to be in place before the command, because the question is asked and settled
  // before the command returns.
  relationstest::DialogAnswer answer(CRKViewerWnd::eMarkedRejectFlag);
  shown.Command(ViewerTestView::kCmdViewerOff);
  EXPECT_TRUE(answer.asked);
  EXPECT_EQ(view.GetViewer(), nullptr);
  for (UINT id : {2u, 3u}) {
    // Starts from a value other than the expected one, so a lookup that writes nothing cannot pass
    // for a flagged file.
    CRKCollectionManager::EType flag = CRKCollectionManager::eTypeNone;
    shown.engine->CollectionManager().GetFileFlag(id, flag);
    EXPECT_EQ(flag, CRKCollectionManager::eTypeFlagOff) << id;
  }
  // File 1 is the viewer's current file but was not marked, so it shows that the answer goes to
  // the marked files and not to the one on display.
  CRKCollectionManager::EType unmarked = CRKCollectionManager::eTypeNone;
  shown.engine->CollectionManager().GetFileFlag(1, unmarked);
  EXPECT_NE(unmarked, CRKCollectionManager::eTypeFlagOff);
}

// The database closing with the viewer open: the marks are settled while
// the engine is still open, before the frame takes the views away.
TEST(ViewWndDatabaseViewer, TheDatabaseClosingSettlesTheViewersMarksWhileTheEngineIsOpen) {
  if (!testsupport::InFreshProcess()) return;
  dbviewframed::Shown shown(12, false, {},
                            "<msg resid=\"VXR_MSG_VIEWER_MARKED_FILES\"><m xml:lang=\"x-default\"><cap>{0} marked</cap>"
                            "<button btnid=\"1002\">Delete</button><button btnid=\"1003\">Flag</button></m></msg>");
  ASSERT_TRUE(shown.ready);
  ViewerTestView& view = *shown.view;
  view.OpenInViewer(ViewerTestFiles(4), 1, nullptr, 1);
  ASSERT_NE(view.GetViewer(), nullptr);
  view.GetViewer()->SetMarked(4, true);
  relationstest::DialogAnswer answer(CRKViewerWnd::eMarkedRejectFlag);
  // Sent through the program rather than to the view directly, so the test also covers the way the
  // event takes to the view.
  shown.framed.program.App().DispatchAppEvent(SAppEvent(eAppEventDatabaseClosing, 0, 0), false);
  EXPECT_TRUE(answer.asked);
  // The viewer is still there after the event; with no marks left, its later end has nothing more
  // to ask or to write.
  EXPECT_EQ(view.GetViewer()->GetMarkedCount(), 0) << "settled: nothing left for the viewer's end";
  CRKCollectionManager::EType flag = CRKCollectionManager::eTypeNone;
  shown.engine->CollectionManager().GetFileFlag(4, flag);
  EXPECT_EQ(flag, CRKCollectionManager::eTypeFlagOff);
}

}  // namespace
