// The image window's crop frame on the GUI's offscreen platform, each test
// in a process of its own: the crop tool showing the whole picture, the
// frame's handles, inside, swap button and double-click at scale 1, at
// scale 2 with an origin and fitted (the applied crop takes the image
// pixels under the frame), the aspect lock (a numerator of 0 locks
// nothing), and the shade, outline and thirds as painted.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "GuiQtTestSupport.h"
#include "gui/VXPIPWnd.h"
#include "gui/VXPIPWndCrop.h"
#include "imaging/VXPIP.h"
#include "imaging/VXRPOpCrop.h"
#include "imaging/VXRenderPipeline.h"
#include "testsupport/FreshProcess.h"
#include "ui/AfxWin.h"
#include "ui/Mouse.h"

namespace {

class PIPCropOwner : public CWnd {
 public:
  std::vector<WPARAM> codes;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == VXPIPWnd::m_RegMsg) {
      if (wParam != VXPIPWnd::MsgPipelineApplied) codes.push_back(wParam);
      return 0;
    }
    return CWnd::WindowProc(message, wParam, lParam);
  }
};

class PIPCropWnd : public VXPIPWnd {
 public:
  void SetView(ULONG mode, double scale, CPoint origin) {
    m_nScaleMode = mode;
    m_Scale = scale;
    m_RenderOrigin = origin;
    CalcRects();
  }
  VXRPOpCrop* CropOp() { return static_cast<VXRPOpCrop*>(m_pPipeline->GetOperation(OpCrop)); }
};


// A mouse message as the pump hands it over: the client point in lParam,
// the screen point in pt; true when the window's pre-translation ate it.
bool PIPCropRelay(VXPIPWnd& wnd, UINT message, CPoint client) {
  MSG msg{};
  msg.hwnd = wnd.m_hWnd;
  msg.message = message;
  msg.wParam = message == WM_LBUTTONUP ? 0 : MK_LBUTTON;
  msg.lParam = MAKELPARAM(client.x, client.y);
  CPoint screen = client;
  wnd.ClientToScreen(&screen);
  msg.pt = screen;
  return wnd.PreTranslateMessage(&msg) != FALSE;
}

std::vector<CPoint> PIPCropPoints(VXPIPWnd& wnd) {
  int count = 0;
  const CPoint* points = wnd.CropWnd()->GetPoints(count);
  return std::vector<CPoint>(points, points + count);
}

// The frame every case starts from: (100, 80) to (300, 220) in image pixels.
const CPoint kPIPCropFrame[4] = {CPoint(100, 80), CPoint(300, 80), CPoint(300, 220), CPoint(100, 220)};

// The three views of a 1200 x 800 picture in the 600 x 400 window; each
// maps an image pixel to the client point that shows it.
struct PIPCropView {
  const char* what;
  ULONG mode;
  double scale;
  CPoint origin;
  double clientPerPixel;
  CPoint Client(CPoint image) const {
    const CPoint o = mode & VXPIPWnd::FitToWindow ? CPoint(0, 0) : origin;
    return CPoint(static_cast<int>((image.x - o.x) * clientPerPixel), static_cast<int>((image.y - o.y) * clientPerPixel));
  }
};
const PIPCropView kPIPCropViews[] = {
    {"scale 1", 26, 1.0, CPoint(0, 0), 1.0},
    {"scale 2 from (40, 30)", 26, 2.0, CPoint(40, 30), 2.0},
    {"fitted", 27, 1.0, CPoint(0, 0), 0.5},
};

bool PIPCropOpen(PIPCropOwner& owner, PIPCropWnd& wnd) {
  if (!guiqttest::Open(owner, wnd) || !wnd.LoadImageW(guiqttest::Gradient(1200, 800), 0)) return false;
  wnd.SetTool(VXPIPWnd::ToolCrop);
  return wnd.CropWnd() != nullptr;
}

TEST(GUIPIPWndCrop, TheCropToolShowsTheWholePictureWithTheFrameAroundIt) {
  if (!testsupport::InFreshProcess()) return;
  PIPCropOwner owner;
  PIPCropWnd wnd;
  ASSERT_TRUE(guiqttest::Open(owner, wnd));
  ASSERT_TRUE(wnd.LoadImageW(guiqttest::Gradient(1200, 800), 0));
  {
    VXPIPWnd::RenderPipelineAccessor access(&wnd, true);
    VXRPOpCrop* crop = wnd.CropOp();
    for (int i = 0; i < 4; ++i) crop->m_Points[i] = kPIPCropFrame[i];
    crop->Enabled() = true;
    crop->Touch();
  }
  ASSERT_EQ(std::vector<int>({wnd.PIP()->Width(), wnd.PIP()->Height()}), std::vector<int>({200, 140}));
  CRect applied;
  ASSERT_TRUE(wnd.GetCropRect(applied));
  EXPECT_EQ(applied, CRect(100, 80, 300, 220));
  wnd.SetTool(VXPIPWnd::ToolCrop);
  EXPECT_FALSE(wnd.CropOp()->Enabled());
  EXPECT_FALSE(wnd.GetCropRect(applied));
  EXPECT_EQ(std::vector<int>({wnd.PIP()->Width(), wnd.PIP()->Height()}), std::vector<int>({1200, 800}));
  // A new frame covers the whole picture.
  EXPECT_EQ(PIPCropPoints(wnd), std::vector<CPoint>({CPoint(0, 0), CPoint(1200, 0), CPoint(1200, 800), CPoint(0, 800)}));
}

TEST(GUIPIPWndCrop, DraggingAHandleOrTheInsideMovesTheFrameOnTheSameImagePixelsAtEveryZoom) {
  if (!testsupport::InFreshProcess()) return;
  PIPCropOwner owner;
  PIPCropWnd wnd;
  ASSERT_TRUE(PIPCropOpen(owner, wnd));
  // Handle points in image pixels: the corners and the edges' midpoints.
  const CPoint handles[] = {CPoint(100, 80),  CPoint(200, 80),  CPoint(300, 80),  CPoint(300, 150),
                            CPoint(300, 220), CPoint(200, 220), CPoint(100, 220), CPoint(100, 150)};
  // Each drag moves the mouse by 20 x 14 image pixels.
  struct Case {
    int hit;
    std::vector<CPoint> quad;
  } cases[] = {
      {0, {CPoint(120, 94), CPoint(300, 94), CPoint(300, 220), CPoint(120, 220)}},
      {1, {CPoint(100, 94), CPoint(300, 94), CPoint(300, 220), CPoint(100, 220)}},
      {2, {CPoint(100, 94), CPoint(320, 94), CPoint(320, 220), CPoint(100, 220)}},
      {3, {CPoint(100, 80), CPoint(320, 80), CPoint(320, 220), CPoint(100, 220)}},
      {4, {CPoint(100, 80), CPoint(320, 80), CPoint(320, 234), CPoint(100, 234)}},
      {5, {CPoint(100, 80), CPoint(300, 80), CPoint(300, 234), CPoint(100, 234)}},
      {6, {CPoint(120, 80), CPoint(300, 80), CPoint(300, 234), CPoint(120, 234)}},
      {7, {CPoint(120, 80), CPoint(300, 80), CPoint(300, 220), CPoint(120, 220)}},
      {9, {CPoint(120, 94), CPoint(320, 94), CPoint(320, 234), CPoint(120, 234)}},
  };
  for (const PIPCropView& view : kPIPCropViews) {
    wnd.SetView(view.mode, view.scale, view.origin);
    ASSERT_EQ(wnd.RenderRect(), CRect(0, 0, 600, 400)) << view.what;
    for (const Case& c : cases) {
      wnd.CropWnd()->SetQuadForTesting(kPIPCropFrame);
      const CPoint from = view.Client(c.hit == 9 ? CPoint(200, 150) : handles[c.hit]);
      ASSERT_EQ(wnd.CropWnd()->HitTest(from), c.hit) << view.what << " " << c.hit;
      const CPoint to = from + CPoint(static_cast<int>(20 * view.clientPerPixel), static_cast<int>(14 * view.clientPerPixel));
      ASSERT_TRUE(PIPCropRelay(wnd, WM_LBUTTONDOWN, from)) << view.what << " " << c.hit;
      EXPECT_TRUE(wnd.CropWnd()->Dragging());
      EXPECT_TRUE(PIPCropRelay(wnd, WM_MOUSEMOVE, to));
      EXPECT_TRUE(PIPCropRelay(wnd, WM_LBUTTONUP, to));
      EXPECT_FALSE(wnd.CropWnd()->Dragging());
      std::vector<CPoint> want = c.quad;
      // Zoomed in from (40, 30), the visible part ends at image row 230: a
      // move stops there.
      if (c.hit == 9 && view.scale == 2.0)
        want = {CPoint(120, 90), CPoint(320, 90), CPoint(320, 230), CPoint(120, 230)};
      EXPECT_EQ(PIPCropPoints(wnd), want) << view.what << " " << c.hit;
    }
    // Moved past the top-left corner, the frame stops at image pixel 0.
    wnd.CropWnd()->SetQuadForTesting(kPIPCropFrame);
    const CPoint from = view.Client(CPoint(200, 150));
    ASSERT_TRUE(PIPCropRelay(wnd, WM_LBUTTONDOWN, from));
    PIPCropRelay(wnd, WM_MOUSEMOVE, CPoint(from.x - static_cast<int>(150 * view.clientPerPixel), 0));
    PIPCropRelay(wnd, WM_LBUTTONUP, CPoint(0, 0));
    EXPECT_EQ(PIPCropPoints(wnd), std::vector<CPoint>({CPoint(0, 0), CPoint(200, 0), CPoint(200, 140), CPoint(0, 140)}))
        << view.what;
  }
}

TEST(GUIPIPWndCrop, TheSwapButtonTurnsTheFrameAndADoubleClickInsideAppliesIt) {
  if (!testsupport::InFreshProcess()) return;
  PIPCropOwner owner;
  PIPCropWnd wnd;
  ASSERT_TRUE(PIPCropOpen(owner, wnd));
  for (const PIPCropView& view : kPIPCropViews) {
    wnd.SetView(view.mode, view.scale, view.origin);
    wnd.CropWnd()->SetQuadForTesting(kPIPCropFrame);
    // The button lies 32 client pixels up and left of the bottom-right
    // corner at every zoom; a click swaps width and height, no drag.
    const CPoint swap = view.Client(CPoint(300, 220)) - CPoint(32, 32);
    ASSERT_EQ(wnd.CropWnd()->HitTest(swap), VXPIPWndCrop::HitSwap) << view.what;
    ASSERT_TRUE(PIPCropRelay(wnd, WM_LBUTTONDOWN, swap));
    EXPECT_FALSE(wnd.CropWnd()->Dragging());
    EXPECT_EQ(PIPCropPoints(wnd), std::vector<CPoint>({CPoint(100, 80), CPoint(240, 80), CPoint(240, 280), CPoint(100, 280)}))
        << view.what;
    // Outside the frame a press is passed on.
    EXPECT_FALSE(PIPCropRelay(wnd, WM_LBUTTONDOWN, view.Client(CPoint(50, 40)))) << view.what;
    PIPCropRelay(wnd, WM_LBUTTONUP, view.Client(CPoint(50, 40)));
  }
  // A double-click on a handle or outside applies nothing.
  wnd.SetView(26, 2.0, CPoint(40, 30));
  const PIPCropView& zoomed = kPIPCropViews[1];
  wnd.CropWnd()->SetQuadForTesting(kPIPCropFrame);
  EXPECT_FALSE(PIPCropRelay(wnd, WM_LBUTTONDBLCLK, zoomed.Client(CPoint(100, 80))));
  EXPECT_FALSE(PIPCropRelay(wnd, WM_LBUTTONDBLCLK, zoomed.Client(CPoint(50, 40))));
  EXPECT_FALSE(wnd.CropOp()->Enabled());
  // Inside: the frame's image pixels become the picture, the pan tool is back.
  owner.codes.clear();
  EXPECT_TRUE(PIPCropRelay(wnd, WM_LBUTTONDBLCLK, zoomed.Client(CPoint(200, 150))));
  EXPECT_TRUE(wnd.CropOp()->Enabled());
  EXPECT_EQ(std::vector<CPoint>(std::begin(wnd.CropOp()->m_Points), std::end(wnd.CropOp()->m_Points)),
            std::vector<CPoint>(std::begin(kPIPCropFrame), std::end(kPIPCropFrame)));
  EXPECT_EQ(wnd.GetTool(), VXPIPWnd::ToolPan);
  EXPECT_EQ(std::count(owner.codes.begin(), owner.codes.end(), VXPIPWnd::MsgCropApplied), 1);
  CRect applied;
  ASSERT_TRUE(wnd.GetCropRect(applied));
  EXPECT_EQ(applied, CRect(100, 80, 300, 220));
  ASSERT_EQ(std::vector<int>({wnd.PIP()->Width(), wnd.PIP()->Height()}), std::vector<int>({200, 140}));
  for (CPoint p : {CPoint(0, 0), CPoint(199, 139), CPoint(57, 33)}) {
    COLORREF color = COLORREF(0);
    ASSERT_TRUE(wnd.PIP()->GetPixelColor(p, color));
    EXPECT_EQ(color, guiqttest::GradientColor(100 + p.x, 80 + p.y)) << p.x << "," << p.y;
  }
}

TEST(GUIPIPWndCrop, TheAspectLockKeepsTheRatioAndANumeratorOfZeroLocksNothing) {
  if (!testsupport::InFreshProcess()) return;
  PIPCropOwner owner;
  PIPCropWnd wnd;
  ASSERT_TRUE(PIPCropOpen(owner, wnd));
  wnd.SetView(26, 1.0, CPoint(0, 0));
  struct Case {
    const char* what;
    int keep, numerator, denominator;
    CPoint reset;  // the reset frame's bottom-right corner
    CPoint dragged;  // the corner after the bottom-right handle moved by (6, 14)
  } cases[] = {
      {"free", 0, 3, 2, CPoint(1200, 800), CPoint(306, 234)},
      {"3:2", 1, 3, 2, CPoint(533, 800), CPoint(320, 234)},
      {"numerator 0", 1, 0, 2, CPoint(1200, 800), CPoint(306, 234)},
  };
  for (const Case& c : cases) {
    VXRPOpCrop* crop = wnd.CropOp();
    crop->m_nKeepAspect = c.keep;
    crop->m_nAspectWidth = c.numerator;
    crop->m_nAspectHeight = c.denominator;
    wnd.ResetCrop();
    EXPECT_EQ(PIPCropPoints(wnd)[2], c.reset) << c.what;
    wnd.CropWnd()->SetQuadForTesting(kPIPCropFrame);
    ASSERT_TRUE(PIPCropRelay(wnd, WM_LBUTTONDOWN, CPoint(300, 220))) << c.what;
    PIPCropRelay(wnd, WM_MOUSEMOVE, CPoint(306, 234));
    PIPCropRelay(wnd, WM_LBUTTONUP, CPoint(306, 234));
    const std::vector<CPoint> q = PIPCropPoints(wnd);
    EXPECT_EQ(q, std::vector<CPoint>({CPoint(100, 80), CPoint(c.dragged.x, 80), c.dragged, CPoint(100, c.dragged.y)}))
        << c.what;
  }
}

COLORREF PIPCropPixel(const VXPIP& picture, int x, int y) {
  COLORREF color = COLORREF(0);
  EXPECT_TRUE(picture.GetPixelColor(CPoint(x, y), color)) << x << "," << y;
  return COLORREF(DWORD(color) & 0xFFFFFF);
}

TEST(GUIPIPWndCrop, TheShadeCoversTheOutsideAndTheThirdsDivideTheInside) {
  if (!testsupport::InFreshProcess()) return;
  PIPCropOwner owner;
  PIPCropWnd wnd;
  ASSERT_TRUE(PIPCropOpen(owner, wnd));
  wnd.SetView(26, 1.0, CPoint(0, 0));
  wnd.CropWnd()->SetQuadForTesting(kPIPCropFrame);
  const VXPIP painted = guiqttest::PaintClient(wnd);
  // Outside: the image under the red shade at half opacity.
  const COLORREF shaded = PIPCropPixel(painted, 50, 50);
  EXPECT_NEAR(GetRValue(shaded), (255 + 50) / 2, 3);
  EXPECT_NEAR(GetGValue(shaded), 50 / 2, 3);
  EXPECT_NEAR(GetBValue(shaded), 0x40 / 2, 3);
  // Inside: the image as it is.
  EXPECT_EQ(PIPCropPixel(painted, 200, 150), guiqttest::GradientColor(200, 150));
  // The dotted outline in red, the thirds in light grey: at x 166 and 234,
  // at y 126 and 174.
  EXPECT_EQ(PIPCropPixel(painted, 100, 120), COLORREF(0x0000FF));
  for (CPoint p : {CPoint(166, 150), CPoint(234, 150), CPoint(200, 126), CPoint(200, 174)})
    EXPECT_EQ(PIPCropPixel(painted, p.x, p.y), COLORREF(0xC0C0C0)) << p.x << "," << p.y;
  // With an angle on the crop operation the thirds are left out.
  wnd.CropOp()->m_dFrameAngle = 5.0;
  const VXPIP turned = guiqttest::PaintClient(wnd);
  EXPECT_EQ(PIPCropPixel(turned, 166, 150), guiqttest::GradientColor(166, 150));
  EXPECT_EQ(PIPCropPixel(turned, 100, 120), COLORREF(0x0000FF));
}

}  // namespace
