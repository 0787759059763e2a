// The toolkit's resize layer over a plain CWnd on the screen, offscreen: a
// window grown by 120 x 60 moves and sizes its children by their anchors
// (the five rows of the table), GetWindowRect and the widgets agree, and the
// window's grab shows each child at its new place, the grip in the corner;
// anchors given again count from the child's place then;
// the window keeps between its smallest and largest size whether a call,
// the user or the grip resizes it, and a window without the grip has none.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "qt/GuiProcess.h"
#include "qt/GuiTesting.h"
#include "testsupport/TestFolder.h"
#include "ui/AfxWin.h"
#include "ui/Mouse.h"
#include "ui/XTPResize.h"

using uiqttest::GuiProcess;

namespace {

// A child that fills itself with its colour.
class ResizeSwatch : public CWnd {
 public:
  COLORREF color = RGB(0, 0, 0);

 protected:
  BOOL OnEraseBkgnd(CDC*) { return TRUE; }
  void OnPaint() {
    CPaintDC dc(this);
    CRect client;
    GetClientRect(&client);
    dc.FillSolidRect(&client, color);
  }
  DECLARE_MESSAGE_MAP()
};

// A white window whose class hands its size messages to the resize layer.
class ResizeHost : public ResizeSwatch, public CXTPResize {
 public:
  ResizeHost() : CXTPResize(this) { color = RGB(255, 255, 255); }

 protected:
  void OnSize(UINT nType, int cx, int cy) {
    CWnd::OnSize(nType, cx, cy);
    CXTPResize::Size();
  }
  void OnGetMinMaxInfo(MINMAXINFO* info) {
    CWnd::OnGetMinMaxInfo(info);
    CXTPResize::GetMinMaxInfo(info);
  }
  DECLARE_MESSAGE_MAP()
};

void ResizeSettle() {
  for (int round = 0; round < 5; ++round) {
    MSG msg{};
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
  }
}

CRect ResizePlaceIn(HWND child, CWnd& parent) {
  CRect rect;
  GetWindowRect(child, &rect);
  parent.ScreenToClient(&rect);
  return rect;
}

CSize ResizeSizeOf(CWnd& wnd) {
  CRect rect;
  wnd.GetWindowRect(&rect);
  return rect.Size();
}

// 0xRRGGBB of the grab's pixel.
uint32_t ResizePixel(const std::vector<uint32_t>& grab, int width, CPoint at) {
  return grab[static_cast<size_t>(at.y) * static_cast<size_t>(width) + static_cast<size_t>(at.x)] & 0xFFFFFF;
}

uint32_t ResizeRgb(COLORREF color) {
  const auto c = static_cast<uint32_t>(color);
  return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
}

int ResizeChildCount(HWND parent) {
  int count = 0;
  for (HWND child = GetWindow(parent, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) ++count;
  return count;
}

}  // namespace

BEGIN_MESSAGE_MAP(ResizeSwatch, CWnd)
  ON_WM_ERASEBKGND()
  ON_WM_PAINT()
END_MESSAGE_MAP()

BEGIN_MESSAGE_MAP(ResizeHost, ResizeSwatch)
  ON_WM_SIZE()
  ON_WM_GETMINMAXINFO()
END_MESSAGE_MAP()

TEST_F(GuiProcess, ChildrenFollowTheirAnchorsAsTheWindowGrowsAndTheGrabShowsThemThere) {
  if (!StartGuiProcess()) return;
  ResizeHost host;
  ASSERT_TRUE(host.CreateEx(0, nullptr, u"resize", WS_CAPTION | WS_THICKFRAME | WS_VISIBLE, CRect(50, 50, 350, 250),
                            nullptr, 0));
  const struct {
    const char* what;
    XTP_RESIZEPOINT topLeft, bottomRight;
    CRect before, after;
    COLORREF color;
  } rows[] = {
      {"stays", XTP_ANCHOR_TOPLEFT, XTP_ANCHOR_TOPLEFT, CRect(10, 10, 60, 30), CRect(10, 10, 60, 30), RGB(255, 0, 0)},
      {"follows the corner", XTP_ANCHOR_BOTTOMRIGHT, XTP_ANCHOR_BOTTOMRIGHT, CRect(230, 150, 280, 170),
       CRect(350, 210, 400, 230), RGB(0, 160, 0)},
      {"widens", XTP_ANCHOR_TOPLEFT, XTP_ANCHOR_TOPRIGHT, CRect(10, 50, 110, 70), CRect(10, 50, 230, 70),
       RGB(0, 0, 255)},
      {"keeps to the middle", XTP_ANCHOR_TOPCENTER, XTP_ANCHOR_TOPCENTER, CRect(125, 90, 175, 110),
       CRect(185, 90, 235, 110), RGB(255, 160, 0)},
      {"grows both ways", XTP_ANCHOR_TOPLEFT, XTP_ANCHOR_BOTTOMRIGHT, CRect(10, 120, 110, 140),
       CRect(10, 120, 230, 200), RGB(160, 0, 160)},
  };
  constexpr size_t kRows = sizeof(rows) / sizeof(rows[0]);
  ResizeSwatch swatches[kRows];
  host.Init();
  for (size_t i = 0; i < kRows; ++i) {
    swatches[i].color = rows[i].color;
    ASSERT_TRUE(swatches[i].Create(nullptr, u"", WS_CHILD | WS_VISIBLE, rows[i].before, &host, 1 + UINT(i)));
  }
  // By id, by window and by four fractions.
  ASSERT_TRUE(host.SetResize(1, rows[0].topLeft, rows[0].bottomRight));
  ASSERT_TRUE(host.SetResize(2, rows[1].topLeft, rows[1].bottomRight));
  ASSERT_TRUE(host.SetResize(&swatches[2], rows[2].topLeft, rows[2].bottomRight));
  ASSERT_TRUE(host.SetResize(4, 0.5f, 0, 0.5f, 0));
  ASSERT_TRUE(host.SetResize(5, 0, 0, 1, 1));
  EXPECT_FALSE(host.SetResize(99, XTP_ANCHOR_TOPLEFT, XTP_ANCHOR_TOPLEFT));
  ResizeSettle();

  host.MoveWindow(50, 50, 420, 260);
  ResizeSettle();
  for (size_t i = 0; i < kRows; ++i) {
    EXPECT_EQ(ResizePlaceIn(swatches[i], host), rows[i].after) << rows[i].what;
    EXPECT_EQ(CRect(plat::ui::WidgetOfWindowForTesting(swatches[i]).geometry), rows[i].after) << rows[i].what;
  }

  testsupport::TestFolder folder;
  int width = 0, height = 0;
  const std::vector<uint32_t> grab = plat::ui::GrabWidgetForTesting(host, folder.Posix("resized.png"), &width, &height);
  ASSERT_EQ(width, 420);
  ASSERT_EQ(height, 260);
  for (size_t i = 0; i < kRows; ++i) {
    const CRect& r = rows[i].after;
    for (CPoint at : {r.CenterPoint(), r.TopLeft(), CPoint(r.right - 1, r.bottom - 1)})
      EXPECT_EQ(ResizePixel(grab, width, at), ResizeRgb(rows[i].color)) << rows[i].what << " at " << at.x << "," << at.y;
  }
  // Where the corner's child was, and just outside the widened one: the window.
  EXPECT_EQ(ResizePixel(grab, width, CPoint(255, 160)), 0xFFFFFFu);
  EXPECT_EQ(ResizePixel(grab, width, CPoint(230, 60)), 0xFFFFFFu);
  // The grip in the corner: its face and its last dot.
  const int grip = GetSystemMetrics(SM_CXVSCROLL);
  EXPECT_EQ(ResizePixel(grab, width, CPoint(420 - grip + 1, 260 - grip + 1)), ResizeRgb(GetSysColor(COLOR_BTNFACE)));
  EXPECT_EQ(ResizePixel(grab, width, CPoint(420 - 4, 260 - 4)), ResizeRgb(GetSysColor(COLOR_GRAYTEXT)));

  // New anchors for a child count from where it is now; a window that is
  // not a child of the host has none.
  ASSERT_TRUE(host.SetResize(1, XTP_ANCHOR_BOTTOMRIGHT, XTP_ANCHOR_BOTTOMRIGHT));
  host.MoveWindow(50, 50, 430, 280);
  ResizeSettle();
  EXPECT_EQ(ResizePlaceIn(swatches[0], host), CRect(20, 30, 70, 50));
  EXPECT_EQ(ResizePlaceIn(swatches[2], host), CRect(10, 50, 240, 70));
  CWnd stranger;
  ASSERT_TRUE(stranger.CreateEx(0, nullptr, u"", WS_POPUP, CRect(0, 0, 10, 10), nullptr, 0));
  EXPECT_FALSE(host.SetResize(&stranger, XTP_ANCHOR_TOPLEFT, XTP_ANCHOR_TOPLEFT));
  stranger.DestroyWindow();
  host.DestroyWindow();
}

TEST_F(GuiProcess, TheWindowKeepsBetweenItsSmallestAndLargestSizeWhoeverResizesIt) {
  if (!StartGuiProcess()) return;
  ResizeHost host;
  ASSERT_TRUE(host.CreateEx(0, nullptr, u"resize", WS_CAPTION | WS_THICKFRAME | WS_VISIBLE, CRect(50, 50, 350, 250),
                            nullptr, 0));
  // Its size when the layer starts is the smallest.
  host.Init();
  host.SetMaxSize(CSize(500, 400));
  ResizeSettle();
  const struct {
    const char* what;
    bool byUser;
    CSize asked, got;
  } steps[] = {
      {"a call, smaller", false, CSize(200, 100), CSize(300, 200)},
      {"the user, smaller", true, CSize(100, 50), CSize(300, 200)},
      {"a call, larger", false, CSize(600, 500), CSize(500, 400)},
      {"the user, larger", true, CSize(700, 300), CSize(500, 300)},
      {"a call, between", false, CSize(350, 250), CSize(350, 250)},
  };
  for (const auto& step : steps) {
    if (step.byUser)
      plat::ui::MoveWidgetForTesting(host, RECT{50, 50, 50 + step.asked.cx, 50 + step.asked.cy});
    else
      host.MoveWindow(50, 50, step.asked.cx, step.asked.cy);
    ResizeSettle();
    EXPECT_EQ(ResizeSizeOf(host), step.got) << step.what;
    EXPECT_EQ(CRect(plat::ui::WidgetOfWindowForTesting(host).geometry).Size(), step.got) << step.what;
  }

  // The grip, dragged: the window grows by the pointer's way, down to its smallest size.
  HWND grip = GetWindow(host, GW_CHILD);
  ASSERT_TRUE(grip);
  CRect gripRect;
  GetWindowRect(grip, &gripRect);
  EXPECT_EQ(gripRect.BottomRight(), CPoint(50 + 350, 50 + 250));
  const CPoint start = gripRect.CenterPoint();
  using plat::ui::MouseEventForTesting;
  ASSERT_TRUE(plat::ui::SendMouseEventForTesting(grip, MouseEventForTesting{2, 1, 1, start, 1}));
  ResizeSettle();
  EXPECT_EQ(GetCapture(), grip);
  ASSERT_TRUE(plat::ui::SendMouseEventForTesting(grip, MouseEventForTesting{5, 0, 1, start + CPoint(40, 30), 2}));
  ResizeSettle();
  EXPECT_EQ(ResizeSizeOf(host), CSize(390, 280));
  ASSERT_TRUE(plat::ui::SendMouseEventForTesting(grip, MouseEventForTesting{5, 0, 1, start + CSize(-200, -200), 3}));
  ResizeSettle();
  EXPECT_EQ(ResizeSizeOf(host), CSize(300, 200));
  ASSERT_TRUE(plat::ui::SendMouseEventForTesting(grip, MouseEventForTesting{3, 1, 0, start + CSize(-200, -200), 4}));
  ResizeSettle();
  EXPECT_EQ(GetCapture(), nullptr);
  // The grip went with the corner.
  GetWindowRect(grip, &gripRect);
  EXPECT_EQ(gripRect.BottomRight(), CPoint(50 + 300, 50 + 200));

  // A smaller smallest size given, and a window without the grip.
  host.SetMinSize(CSize(150, 90));
  host.MoveWindow(50, 50, 100, 50);
  ResizeSettle();
  EXPECT_EQ(ResizeSizeOf(host), CSize(150, 90));
  host.DestroyWindow();
  ResizeHost plain;
  plain.SetFlag(xtpResizeNoSizeIcon);
  ASSERT_TRUE(plain.CreateEx(0, nullptr, u"plain", WS_CAPTION | WS_VISIBLE, CRect(0, 0, 100, 100), nullptr, 0));
  plain.Init();
  EXPECT_EQ(ResizeChildCount(plain), 0);
  plain.DestroyWindow();
}
