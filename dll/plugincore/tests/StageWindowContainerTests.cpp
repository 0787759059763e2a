// The stage-window container with the viewer test plug-in, and the base
// stage window's notifier and drawing surface.
#include "plugincore/StageWindowContainer.h"

#include <gtest/gtest.h>

#include <vector>

#include "CorePlugInsFixture.h"
#include "gdi/AfxGdi.h"
#include "gdi/WinGdi.h"
#include "platform/gdi/tests/GdiTestTools.h"
#include "plugincore/VXPIStageWindow.h"
#include "testsupport/TestWindow.h"
#include "win32/Geometry.h"

namespace {

// What reached the container's parent.
struct StageParentNote {
  WPARAM code;
  LPARAM value;
  CStageWindowContainer* container;
};
// The window procedure has no link to the fixture, so the notes go through this list. It outlives
// a single test and has to be cleared at the start of one.
thread_local std::vector<StageParentNote> t_stageParentNotes;

LRESULT CALLBACK StageParentProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == VXPIStageWindow::m_StageWindowMsg) {
    // The record is read during the call and its fields are copied, so no note keeps a pointer to
    // it.
    const auto* note = reinterpret_cast<const CStageWindowContainer::SStageWndMessage*>(lParam);
    t_stageParentNotes.push_back({wParam, note->Value, note->Container});
    return 0;
  }
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

// A parent window and a container of 64 x 48 in it.
class StageContainerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    t_stageParentNotes.clear();
    ASSERT_TRUE(parent.Attach(testsupport::MakeTestWindow(0, 0, 200, 100, nullptr, StageParentProc)));
    // IsWindowVisible also demands visible ancestors; with a hidden parent the visibility checks
    // on the viewers would fail.
    parent.ShowWindow(SW_SHOW);
    ASSERT_TRUE(container.Create(nullptr, u"", WS_CHILD | WS_VISIBLE, CRect(0, 0, 64, 48), &parent, 1));
  }
  // Runs before the members are destroyed, so messages still waiting are handled while the windows
  // and the plug-ins exist.
  void TearDown() override { plugcoretest::PumpPending(); }

  VXPIStageWindow* Current() { return container.CurrentStageWindowForTesting(); }
  // The pixel of the window's surface, as 0xRRGGBB.
  static uint32_t SurfacePixel(HWND hwnd, int x, int y) {
    HDC window = GetDC(hwnd);
    HDC memory = CreateCompatibleDC(window);
    // Made compatible with the window's DC, not the memory DC: a new memory DC holds a monochrome
    // bitmap, and one made to match it would lose the colour.
    HBITMAP bitmap = CreateCompatibleBitmap(window, 1, 1);
    HGDIOBJ old = SelectObject(memory, bitmap);
    BitBlt(memory, 0, 0, 1, 1, window, x, y, SRCCOPY);
    // The bitmap has to leave the memory DC before it is deleted.
    SelectObject(memory, old);
    const std::vector<uint32_t> pixels = gditest::ReadPixels(window, bitmap, 1, 1);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(hwnd, window);
    // A failed read gives a value with the top byte set, which no masked pixel can equal, so it
    // cannot pass for a colour.
    return pixels.empty() ? 0xFFFFFFFFu : (pixels[0] & 0xFFFFFF);
  }
  // The notes of one code.
  static std::vector<LPARAM> Notes(WPARAM code) {
    std::vector<LPARAM> values;
    for (const auto& note : t_stageParentNotes)
      if (note.code == code) values.push_back(note.value);
    return values;
  }

  // Declared first and so destroyed last: the manager shuts down after the container and the
  // parent are gone.
  plugcoretest::CorePlugIns plugIns;
  CWnd parent;
  CStageWindowContainer container;
};

}  // namespace

TEST_F(StageContainerTest, AnUnknownExtensionShowsTheBackgroundColour) {
  container.LoadFile(plugIns.Path(u"a.unknown"), 0, 0);
  EXPECT_EQ(Current(), nullptr);
  EXPECT_EQ(SurfacePixel(container.m_hWnd, 0, 0), 0x808080u);
  // The opposite corner of the 64 x 48 client area, so the fill is checked over its full extent.
  EXPECT_EQ(SurfacePixel(container.m_hWnd, 63, 47), 0x808080u);
}

// One viewer per format, unloaded before its next file; a viewer's messages
// reach the container's parent with the value and the container.
TEST_F(StageContainerTest, FilesOfOneFormatShareAViewer) {
  container.LoadFile(plugIns.Path(u"a.vwa"), 0, 3);
  VXPIStageWindow* viewer = Current();
  ASSERT_NE(viewer, nullptr);
  EXPECT_EQ(viewer->GetCapabilities(), 9001u);
  EXPECT_EQ(viewer->GetDlgCtrlID(), 1002);
  EXPECT_EQ(viewer->GetParent(), &container);
  EXPECT_EQ(viewer->GetDisplayMode(), container.GetDisplayMode());
  CRect rect;
  viewer->GetClientRect(&rect);
  EXPECT_EQ(rect, CRect(0, 0, 64, 48));
  // The other case of the extension must lead to the same format, and so to the same viewer
  // object.
  container.LoadFile(plugIns.Path(u"b.VWA"), 0, 4);
  EXPECT_EQ(Current(), viewer);
  // The second note of code 1 is the last of the three expected, so once it is here the order can
  // be compared.
  ASSERT_TRUE(plugcoretest::PumpUntil([] { return Notes(1).size() == 2; }));
  std::vector<std::pair<WPARAM, LPARAM>> order;
  for (const auto& note : t_stageParentNotes) {
    order.emplace_back(note.code, note.value);
    EXPECT_EQ(note.container, &container);
  }
  // Code 1 carries the format id times 1000 plus LoadFile's last argument: 9001 * 1000 + 3 =
  // 9001003. Code 2 carries the bare id and has to come between the two loads.
  const std::vector<std::pair<WPARAM, LPARAM>> expected = {{1, 9001003}, {2, 9001}, {1, 9001004}};
  EXPECT_EQ(order, expected);
}

// Switches from .VWA to .VWB, back again and then to a file without a format. Pointer equality
// shows that a viewer is reused and not created anew.
TEST_F(StageContainerTest, AnotherFormatHidesAndDisablesThePreviousViewer) {
  container.LoadFile(plugIns.Path(u"a.vwa"), 0, 0);
  VXPIStageWindow* first = Current();
  container.LoadFile(plugIns.Path(u"a.vwb"), 0, 0);
  VXPIStageWindow* second = Current();
  ASSERT_TRUE(first && second);
  EXPECT_NE(first, second);
  EXPECT_EQ(second->GetCapabilities(), 9002u);
  EXPECT_FALSE(first->IsWindowVisible());
  EXPECT_FALSE(first->IsWindowEnabled());
  EXPECT_TRUE(second->IsWindowVisible());
  EXPECT_TRUE(second->IsWindowEnabled());
  // The first is kept for the next file of its format.
  container.LoadFile(plugIns.Path(u"c.vwa"), 0, 0);
  EXPECT_EQ(Current(), first);
  EXPECT_TRUE(first->IsWindowVisible() && first->IsWindowEnabled());
  EXPECT_FALSE(second->IsWindowVisible());
  // A file of no format leaves none current.
  container.LoadFile(plugIns.Path(u"d.txt"), 0, 0);
  EXPECT_EQ(Current(), nullptr);
  EXPECT_FALSE(first->IsWindowVisible());
}

// Covers what the container passes on: its size, the focus and four display settings, each read
// back from the viewer and not from the container.
TEST_F(StageContainerTest, SizeFocusAndSettingsReachTheCurrentViewer) {
  container.LoadFile(plugIns.Path(u"a.vwa"), 0, 0);
  VXPIStageWindow* viewer = Current();
  ASSERT_NE(viewer, nullptr);
  container.MoveWindow(0, 0, 120, 90);
  CRect rect;
  viewer->GetClientRect(&rect);
  EXPECT_EQ(rect, CRect(0, 0, 120, 90));
  container.SetFocus();
  EXPECT_EQ(GetFocus(), viewer->m_hWnd);
  container.SetScale(2.5);
  container.SetScaleMode(3);
  container.SetDisplayQuality(SWDQLow);
  container.SetMouseFunction(SWMFNone);
  EXPECT_EQ(viewer->GetScale(), 2.5);
  EXPECT_EQ(viewer->GetScaleMode(), 3u);
  EXPECT_EQ(viewer->GetQuality(), SWDQLow);
  EXPECT_EQ(viewer->GetMouseFunction(), SWMFNone);
  // The container's style asks for clipping of its children.
  EXPECT_NE(GetWindowLongPtrW(container.m_hWnd, GWL_STYLE) & WS_CLIPCHILDREN, 0);
}

// The answer tells who handled the command: the viewer takes 500 and returns 1, while 501 falls
// through to 0, as 500 does before a viewer exists.
TEST_F(StageContainerTest, CommandsGoToTheCurrentViewerFirst) {
  EXPECT_EQ(container.SendMessage(WM_COMMAND, 500, 0), 0);  // no viewer: not handled
  container.LoadFile(plugIns.Path(u"a.vwb"), 0, 0);
  EXPECT_EQ(container.SendMessage(WM_COMMAND, 500, 0), 1);
  EXPECT_EQ(container.SendMessage(WM_COMMAND, 501, 0), 0);
  ASSERT_TRUE(plugcoretest::PumpUntil([] { return !Notes(5).empty(); }));
  // The value is the id of the .VWB format, which shows that the current viewer sent the note.
  EXPECT_EQ(Notes(5), std::vector<LPARAM>{9002});
}

TEST_F(StageContainerTest, DestroyingTheContainerUnloadsAndDestroysItsViewers) {
  container.LoadFile(plugIns.Path(u"a.vwa"), 0, 0);
  VXPIStageWindow* viewer = Current();
  ASSERT_NE(viewer, nullptr);
  // Kept beforehand, because the viewer's m_hWnd is null afterwards. The viewer object itself is
  // still read after its window has gone.
  const HWND viewerWindow = viewer->m_hWnd;
  container.DestroyWindow();
  EXPECT_FALSE(IsWindow(viewerWindow));
  EXPECT_EQ(viewer->m_hWnd, nullptr);
}

TEST(StageWindow, WithoutNotifierMessagesAnswerOneAndGoNowhere) {
  // Notes of an earlier test on this thread would otherwise spoil the check for an empty list.
  t_stageParentNotes.clear();
  CWnd parent;
  ASSERT_TRUE(parent.Attach(testsupport::MakeTestWindow(0, 0, 50, 50, nullptr, StageParentProc)));
  VXPIStageWindow stage;
  ASSERT_TRUE(stage.VXPICreate(u"stage", WS_CHILD, &parent, 7));
  EXPECT_EQ(stage.GetDlgCtrlID(), 7);
  VXPIStageWindow::SMsgParams params;
  EXPECT_EQ(stage.SendMessageW(VXPIStageWindow::SWMsgNone, params), 1);
  EXPECT_EQ(stage.PostMessageW(VXPIStageWindow::SWMsgNone, 5), 1);
  // Gives a wrongly posted message the chance to arrive; without pumping, the empty list would
  // prove nothing about PostMessageW.
  plugcoretest::PumpPending();
  EXPECT_TRUE(t_stageParentNotes.empty());
  EXPECT_STREQ(stage.GetRuntimeClass()->m_lpszClassName, "VXPIStageWindow");
  EXPECT_EQ(stage.GetForegroundColor(), GetSysColor(COLOR_WINDOWTEXT));
  EXPECT_EQ(stage.GetBackgroundColor(), GetSysColor(COLOR_WINDOW));
  EXPECT_EQ(stage.GetScaleMode(), 0x1Bu);
  // Stage windows paint their whole area: erasing does nothing.
  EXPECT_EQ(stage.SendMessage(WM_ERASEBKGND, 0, 0), 1);
}

// A pointer-sized value goes through the notifier whole.
TEST(StageWindow, APostedValueReachesTheNotifierWhole) {
  CWnd notifier;
  // A plain test window, not one with StageParentProc, which would take the posted number for a
  // pointer and read through it.
  ASSERT_TRUE(notifier.Attach(testsupport::MakeTestWindow(0, 0, 10, 10)));
  VXPIStageWindow stage;
  ASSERT_TRUE(stage.VXPICreate(u"", 0, nullptr, 0));
  stage.SetNotifierWindow(&notifier);
  // Needs 45 bits; cut to 32 it would arrive as 0x56789ABC and the comparison would fail.
  const LPARAM wide = static_cast<LPARAM>(0x123456789ABCLL);
  EXPECT_TRUE(stage.PostMessageW(static_cast<VXPIStageWindow::EMsg>(4), wide));
  MSG msg{};
  // Taken straight from the queue and not dispatched, so the raw message, code and value can be
  // compared.
  ASSERT_TRUE(PeekMessageW(&msg, notifier.m_hWnd, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.message, VXPIStageWindow::m_StageWindowMsg);
  EXPECT_EQ(msg.wParam, 4u);
  EXPECT_EQ(msg.lParam, wide);
}

TEST(StageWindow, TheDrawingSurfaceDcIsKeptUntilReleased) {
  VXPIStageWindow stage;
  ASSERT_TRUE(stage.VXPICreate(u"", 0, nullptr, 0));
  // Kept for the ReleaseDC calls below, the last of which comes after the window is destroyed.
  const HWND hwnd = stage.m_hWnd;
  HDC first = stage.GetDrawingSurfaceDC();
  ASSERT_NE(first, nullptr);
  // A second request returns the same DC, so a single release is enough however often it was asked
  // for.
  EXPECT_EQ(stage.GetDrawingSurfaceDC(), first);
  stage.ReleaseDrawingSurfaceDC();
  // Released: a second release of it fails.
  EXPECT_EQ(ReleaseDC(hwnd, first), 0);
  HDC second = stage.GetDrawingSurfaceDC();
  ASSERT_NE(second, nullptr);
  // Destroying the window lets go of the kept DC too.
  stage.DestroyWindow();
  EXPECT_EQ(ReleaseDC(hwnd, second), 0);
  // Without a window there is no surface, and the DC kept earlier must not be handed out again.
  EXPECT_EQ(stage.GetDrawingSurfaceDC(), nullptr);
}
