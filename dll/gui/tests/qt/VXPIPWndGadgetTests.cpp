// The image window's gadgets on the GUI's offscreen platform, each test in a
// process of its own: the navigator shown only while the image does not
// fit, its view frame where the view is, a click centring the spot and a
// drag ended by its thread once the button is up; which messages a
// gadget takes; the histogram's size limits, its curves peaking at the
// image's colours and the pixel swatch only over the image; the text
// overlay's configuration and its text.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "GuiQtTestSupport.h"
#include "gui/VXPIPWnd.h"
#include "gui/VXPIPWndGadget.h"
#include "imaging/VXPIP.h"
#include "testsupport/FreshProcess.h"
#include "ui/AfxWin.h"
#include "ui/Keyboard.h"
#include "ui/Mouse.h"

namespace {

// The owner: notes the codes it is told.
class GadgetTestOwner : public CWnd {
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

VXPIP GadgetTestPlain(int width, int height, COLORREF color) {
  VXPIP pip;
  EXPECT_TRUE(pip.Create(width, height, 24, color));
  return pip;
}

// The GUI thread's messages as its pump handles them, pre-translation first.
bool GadgetTestPump(const std::function<bool()>& done) {
  return testsupport::Eventually([&] {
    MSG msg;
    while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
      if (!CWnd::WalkPreTranslateTree(::GetAncestor(msg.hwnd, GA_ROOT), &msg)) ::DispatchMessageW(&msg);
    return done();
  });
}

COLORREF GadgetTestPixel(const VXPIP& picture, int x, int y) {
  COLORREF color = COLORREF(0);
  EXPECT_TRUE(picture.GetPixelColor(CPoint(x, y), color)) << x << ", " << y;
  return color;
}

bool GadgetTestReddish(COLORREF c) { return GetRValue(c) > GetGValue(c) + 60 && GetRValue(c) > GetBValue(c) + 60; }

// A 6000 x 4000 grey image at 25 % with the navigator at the top left.
bool GadgetTestZoomed(GadgetTestOwner& owner, VXPIPWnd& wnd) {
  if (!guiqttest::Open(owner, wnd) || !wnd.LoadImageW(GadgetTestPlain(6000, 4000, COLORREF(0x808080)), 0))
    return false;
  wnd.SetShowNavigator(VXPIPWnd::TopLeft);
  wnd.SetFitToWindow(false);
  wnd.SetScale(0.25, false, false);
  wnd.ScrollPos(0, 0, false, false);
  return true;
}

TEST(GUIPIPWndGadgets, TheNavigatorFramesTheViewAndAClickCentresTheSpot) {
  if (!testsupport::InFreshProcess()) return;
  GadgetTestOwner owner;
  VXPIPWnd wnd;
  ASSERT_TRUE(GadgetTestZoomed(owner, wnd));
  auto* navigator = static_cast<VXPIPWndGadgetNavigator*>(wnd.GetGadget(VXPIPWnd::GadgetNavigator));
  ASSERT_NE(navigator, nullptr);
  ASSERT_TRUE(navigator->IsVisible());
  // 120 x 80 at (16, 16): a fifth of the 600 x 400 area in the image's shape.
  ASSERT_EQ(navigator->GetRect().TopLeft(), CPoint(16, 16));
  ASSERT_EQ(navigator->GetRect().Size(), CSize(120 + 14, 80 + 16));
  struct Case {
    const char* what;
    CPoint click;   // client point on the navigator
    CPoint origin;  // image pixels at the view's corner afterwards
    CPoint frame;   // the view frame's top-left corner, client
  } cases[] = {
      {"the middle", CPoint(76, 56), CPoint(1800, 1200), CPoint(52, 40)},
      {"near the top-left", CPoint(18, 18), CPoint(0, 0), CPoint(16, 16)},
      {"the bottom-right", CPoint(135, 95), CPoint(3600, 2400), CPoint(88, 64)},
  };
  for (const Case& c : cases) {
    owner.codes.clear();
    ASSERT_TRUE(wnd.PostMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(c.click.x, c.click.y)));
    ASSERT_TRUE(wnd.PostMessage(WM_LBUTTONUP, 0, MAKELPARAM(c.click.x, c.click.y)));
    EXPECT_TRUE(GadgetTestPump([&] { return wnd.RenderOrigin() == c.origin && !navigator->IsDragging(); }))
        << c.what << ": " << wnd.RenderOrigin().x << ", " << wnd.RenderOrigin().y;
    // The click was the navigator's: the image heard no press.
    for (WPARAM code : owner.codes) EXPECT_NE(code, static_cast<WPARAM>(VXPIPWnd::MsgLButtonDown)) << c.what;
    const VXPIP picture = guiqttest::PaintClient(wnd);
    EXPECT_TRUE(GadgetTestReddish(GadgetTestPixel(picture, c.frame.x + 10, c.frame.y))) << c.what;
    EXPECT_TRUE(GadgetTestReddish(GadgetTestPixel(picture, c.frame.x, c.frame.y + 10))) << c.what;
    EXPECT_FALSE(GadgetTestReddish(GadgetTestPixel(picture, c.frame.x + 10, c.frame.y + 10))) << c.what;
  }
  // Fitted, the whole image shows and the navigator goes with the next layout.
  wnd.SetFitToWindow(true);
  EXPECT_TRUE(GadgetTestPump([&] { return !navigator->IsVisible(); }));
}

TEST(GUIPIPWndGadgets, AVisibleGadgetKeepsClicksButNeverMovesAndAHiddenOneTakesNothing) {
  if (!testsupport::InFreshProcess()) return;
  GadgetTestOwner owner;
  VXPIPWnd wnd;
  ASSERT_TRUE(GadgetTestZoomed(owner, wnd));
  VXPIPWndGadget* navigator = wnd.GetGadget(VXPIPWnd::GadgetNavigator);
  VXPIPWndGadget* histogram = wnd.GetGadget(VXPIPWnd::GadgetHistogram);
  ASSERT_NE(navigator, nullptr);
  ASSERT_NE(histogram, nullptr);
  wnd.SetShowHistogram(VXPIPWnd::BottomRight);
  ASSERT_TRUE(histogram->IsVisible());
  const CPoint onHistogram = histogram->GetRect().CenterPoint();
  struct Case {
    const char* what;
    VXPIPWndGadget* gadget;
    bool visible;
    UINT message;
    CPoint point;
    bool taken;
  } cases[] = {
      {"press on the navigator", navigator, true, WM_LBUTTONDOWN, CPoint(40, 40), true},
      {"release on the navigator", navigator, true, WM_LBUTTONUP, CPoint(40, 40), true},
      {"right press on the navigator", navigator, true, WM_RBUTTONDOWN, CPoint(40, 40), true},
      {"double click on the navigator", navigator, true, WM_LBUTTONDBLCLK, CPoint(40, 40), true},
      {"move over the navigator", navigator, true, WM_MOUSEMOVE, CPoint(40, 40), false},
      {"press beside the navigator", navigator, true, WM_LBUTTONDOWN, CPoint(400, 300), false},
      {"press on the hidden navigator", navigator, false, WM_LBUTTONDOWN, CPoint(40, 40), false},
      {"press beside the histogram, which hears it", histogram, true, WM_LBUTTONDOWN, CPoint(10, 10), false},
      {"press on the histogram", histogram, true, WM_LBUTTONDOWN, onHistogram, true},
      {"a key message", navigator, true, WM_KEYDOWN, CPoint(40, 40), false},
  };
  for (const Case& c : cases) {
    c.gadget->Show(c.visible);
    const MSG msg{wnd.m_hWnd, c.message, 0, MAKELPARAM(c.point.x, c.point.y), 0, {}};
    EXPECT_EQ(c.gadget->RelayEvent(&msg), c.taken) << c.what;
    c.gadget->OnLButtonUp(0, 0, 0);
  }
  // Through the window: a click beside the gadgets reaches the image.
  navigator->Show(true);
  owner.codes.clear();
  ASSERT_TRUE(wnd.PostMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(250, 150)));
  ASSERT_TRUE(wnd.PostMessage(WM_LBUTTONUP, 0, MAKELPARAM(250, 150)));
  EXPECT_TRUE(GadgetTestPump([&] {
    for (WPARAM code : owner.codes)
      if (code == VXPIPWnd::MsgLButtonUp) return true;
    return false;
  }));
}

TEST(GUIPIPWndGadgets, ANavigatorDragIsEndedByItsThreadOnceTheButtonIsUp) {
  if (!testsupport::InFreshProcess()) return;
  GadgetTestOwner owner;
  VXPIPWnd wnd;
  ASSERT_TRUE(GadgetTestZoomed(owner, wnd));
  auto* navigator = static_cast<VXPIPWndGadgetNavigator*>(wnd.GetGadget(VXPIPWnd::GadgetNavigator));
  ASSERT_NE(navigator, nullptr);
  // A press that came without the button being down (its release went
  // elsewhere): the view goes where it points, and the gadget's thread,
  // finding the button up, ends the drag.
  ASSERT_TRUE(::GetAsyncKeyState(VK_LBUTTON) == 0);
  const MSG press{wnd.m_hWnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(100, 80), 0, {}};
  EXPECT_TRUE(navigator->RelayEvent(&press));
  EXPECT_EQ(wnd.RenderOrigin(), CPoint(3000, 2400));
  EXPECT_TRUE(GadgetTestPump([&] { return !navigator->IsDragging(); }));
  // Moves no longer scroll.
  const MSG move{wnd.m_hWnd, WM_MOUSEMOVE, 0, MAKELPARAM(76, 56), 0, {}};
  EXPECT_FALSE(navigator->RelayEvent(&move));
  EXPECT_EQ(wnd.RenderOrigin(), CPoint(3000, 2400));
}

TEST(GUIPIPWndGadgets, TheHistogramKeepsItsSizeLimitsAndPeaksAtTheImagesColours) {
  if (!testsupport::InFreshProcess()) return;
  GadgetTestOwner owner;
  VXPIPWnd wnd;
  ASSERT_TRUE(guiqttest::Open(owner, wnd));
  // Red 200, green 100, blue 50: luminance 124.
  ASSERT_TRUE(wnd.LoadImageW(GadgetTestPlain(300, 200, RGB(200, 100, 50)), 0));
  wnd.SetShowHistogram(VXPIPWnd::TopLeft);
  auto* histogram = static_cast<VXPIPWndGadgetHistogram*>(wnd.GetGadget(VXPIPWnd::GadgetHistogram));
  ASSERT_NE(histogram, nullptr);
  struct SizeCase {
    CSize asked, given;
  } sizes[] = {{CSize(100, 75), CSize(264, 75)}, {CSize(600, 400), CSize(600, 300)}, {CSize(300, 20), CSize(300, 50)}};
  for (const SizeCase& c : sizes) {
    histogram->SetSize(c.asked.cx, c.asked.cy);
    EXPECT_EQ(histogram->Rect().Size(), c.given) << c.asked.cx << " x " << c.asked.cy;
    EXPECT_TRUE(histogram->Rect().PtInRect(histogram->InnerRect().TopLeft()));
  }
  wnd.SetShowHistogram(VXPIPWnd::TopLeft);
  wnd.UpdateLayout();
  histogram->Refresh();
  EXPECT_EQ(histogram->Max(), 300.0 * 200.0);
  struct PeakCase {
    const char* what;
    int channel, bin;
    int dominant;  // 0 red, 1 green, 2 blue, -1 grey
  } peaks[] = {{"red", 1, 200, 0}, {"green", 2, 100, 1}, {"blue", 3, 50, 2}, {"luminance", 0, 124, -1}};
  auto check = [&](const char* when) {
    const VXPIP picture = guiqttest::PaintClient(wnd);
    const CRect I = histogram->InnerRect();
    const double xs = (I.Width() - 10) / 256.0;
    for (const PeakCase& c : peaks) {
      EXPECT_EQ(histogram->Count(c.channel, c.bin), 300u * 200u) << c.what;
      const int x = static_cast<int>(I.left + 5 + c.bin * xs + 0.5);
      bool found = false;
      for (int dx = -2; dx <= 2 && !found; ++dx) {
        const COLORREF p = GadgetTestPixel(picture, x + dx, I.top + 6);
        const int v[3] = {GetRValue(p), GetGValue(p), GetBValue(p)};
        if (c.dominant < 0)
          found = v[0] > 150 && std::abs(v[0] - v[1]) < 30 && std::abs(v[1] - v[2]) < 30;
        else
          found = v[c.dominant] > 150 && v[(c.dominant + 1) % 3] < 100 && v[(c.dominant + 2) % 3] < 100;
      }
      EXPECT_TRUE(found) << when << ": the " << c.what << " curve at bin " << c.bin;
    }
  };
  check("counted");
  // Without a highest count the curves are drawn against 1 and clamp at the top.
  histogram->m_dMax = 0.0;
  check("with no highest count");
}

TEST(GUIPIPWndGadgets, TheHistogramShowsTheColourUnderTheCursorOnlyOverTheImage) {
  if (!testsupport::InFreshProcess()) return;
  GadgetTestOwner owner;
  VXPIPWnd wnd;
  ASSERT_TRUE(guiqttest::Open(owner, wnd));
  wnd.SetScaleMode(VXPIPWnd::CenterImage | VXPIPWnd::NoScrollBars);
  ASSERT_TRUE(wnd.LoadImageW(GadgetTestPlain(200, 100, RGB(10, 200, 30)), 0));
  wnd.SetShowHistogram(VXPIPWnd::BottomRight);
  auto* histogram = static_cast<VXPIPWndGadgetHistogram*>(wnd.GetGadget(VXPIPWnd::GadgetHistogram));
  ASSERT_NE(histogram, nullptr);
  const CRect R = wnd.RenderRect();
  ASSERT_FALSE(R.PtInRect(CPoint(5, 5)));
  struct Case {
    const char* what;
    CPoint point;
    bool marker;
  } cases[] = {{"over the image", R.CenterPoint(), true},
               {"beside the image", CPoint(5, 5), false},
               {"at the image's corner", R.TopLeft(), true}};
  for (const Case& c : cases) {
    const MSG move{wnd.m_hWnd, WM_MOUSEMOVE, 0, MAKELPARAM(c.point.x, c.point.y), 0, {}};
    EXPECT_FALSE(histogram->RelayEvent(&move)) << c.what;
    EXPECT_EQ(histogram->MarkerX() >= 0, c.marker) << c.what;
    if (c.marker) EXPECT_EQ(histogram->PixelColor(), RGB(10, 200, 30)) << c.what;
    // The swatch is painted only while there is a marker.
    const VXPIP picture = guiqttest::PaintClient(wnd);
    const CPoint swatch = histogram->Rect().TopLeft() + CPoint(8, 8);
    const COLORREF p = GadgetTestPixel(picture, swatch.x, swatch.y);
    EXPECT_EQ(GetGValue(p) > 150 && GetRValue(p) < 80, c.marker) << c.what;
  }
}

TEST(GUIPIPWndGadgets, TheTextOverlayTakesItsConfigurationAndDrawsItsText) {
  if (!testsupport::InFreshProcess()) return;
  GadgetTestOwner owner;
  VXPIPWnd wnd;
  ASSERT_TRUE(guiqttest::Open(owner, wnd));
  ASSERT_TRUE(wnd.LoadImageW(GadgetTestPlain(600, 400, COLORREF(0x404040)), 0));
  VXPIPWnd::SConfig config = wnd.Config();
  config.showTextOverlay = true;
  config.textOverlayColor = RGB(255, 255, 0);
  config.textOverlayBackColor = RGB(0, 0, 160);
  config.textOverlayBackAlpha = 200;
  config.textOverlayAlpha = 230;
  config.textOverlayMargins = CRect(2, 3, 4, 5);
  wnd.SetConfig(config);
  wnd.SetShowTextOverlay(true);
  auto* overlay = static_cast<VXPIPWndGadgetTextOverlay*>(wnd.GetGadget(VXPIPWnd::GadgetTextOverlay));
  ASSERT_NE(overlay, nullptr);
  EXPECT_EQ(overlay->m_TextColor, RGB(255, 255, 0));
  EXPECT_EQ(overlay->m_BackColor, RGB(0, 0, 160));
  EXPECT_EQ(overlay->m_nBackAlpha, 200);
  EXPECT_EQ(overlay->m_nAlpha, 230);
  EXPECT_EQ(overlay->m_Margins, CRect(2, 3, 4, 5));
  ASSERT_TRUE(overlay->IsVisible());
  // Empty, the placeholder takes 36 pixels.
  guiqttest::PaintClient(wnd);
  EXPECT_EQ(overlay->GetRect().Height(), VXPIPWndGadgetTextOverlay::kEmptyHeight);
  // Both rows of a table are drawn: each row's band holds text pixels.
  wnd.SetTextOverlayText(u"<table><tr><td>WWWWWWWW</td></tr><tr><td>MMMMMMMM</td></tr></table>");
  const CRect rect = overlay->GetRect();
  ASSERT_GE(rect.Height(), 32);
  const VXPIP picture = guiqttest::PaintClient(wnd);
  auto yellowIn = [&](int top, int bottom) {
    int count = 0;
    for (int y = top; y < bottom; ++y)
      for (int x = rect.left; x < rect.left + 120; ++x) {
        const COLORREF p = GadgetTestPixel(picture, x, y);
        if (GetRValue(p) > 150 && GetGValue(p) > 150 && GetBValue(p) < 120) ++count;
      }
    return count;
  };
  const int middle = rect.top + 3 + (rect.Height() - 8) / 2;
  EXPECT_GT(yellowIn(rect.top, middle), 10);
  EXPECT_GT(yellowIn(middle, rect.bottom), 10);
}

}  // namespace
