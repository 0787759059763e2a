// The window blender on windows of the headless core: it has its client
// paint into the off-screen picture (WM_PAINT with the DC in wParam), lays
// its veil over the window and blends the picture in with the veil's
// opacity, read back from its window surface; without a client only the
// veil shows. Its creation leaves the clipping styles off.
#include <gtest/gtest.h>

#include "gdi/WindowPaint.h"
#include "gui/VXGUIWndBlender.h"
#include "ui/AfxWin.h"

namespace {

constexpr int kBlenderWidth = 40;
constexpr int kBlenderHeight = 20;

// A client that paints itself red into whatever DC comes with WM_PAINT.
class BlenderRedClient : public CWnd {
 public:
  int paints = 0;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_PAINT && wParam) {
      ++paints;
      CDC dc;
      dc.Attach(reinterpret_cast<HDC>(wParam));
      dc.FillSolidRect(0, 0, kBlenderWidth, kBlenderHeight, RGB(255, 0, 0));
      dc.Detach();
      return 0;
    }
    return CWnd::WindowProc(message, wParam, lParam);
  }
};

// The surface's pixel as red, green and blue.
std::vector<int> BlenderPixel(HWND hWnd, int x, int y) {
  const auto* bits = static_cast<const BYTE*>(plat::gdi::SurfaceBitsForTesting(hWnd));
  if (!bits) return {};
  const BYTE* p = bits + (y * kBlenderWidth + x) * 4;
  return {p[2], p[1], p[0]};
}

bool BlenderNear(const std::vector<int>& pixel, const std::vector<int>& expected) {
  if (pixel.size() != expected.size()) return false;
  for (size_t i = 0; i < pixel.size(); ++i)
    if (std::abs(pixel[i] - expected[i]) > 1) return false;
  return true;
}

TEST(GUIWndBlender, TheClientsPictureShowsThroughTheVeil) {
  CWnd frame;
  ASSERT_TRUE(frame.CreateEx(0, nullptr, u"", WS_POPUP, CRect(0, 0, 200, 100), nullptr, 0));
  BlenderRedClient client;
  ASSERT_TRUE(client.CreateEx(0, nullptr, u"", WS_CHILD | WS_VISIBLE, CRect(0, 0, kBlenderWidth, kBlenderHeight),
                              &frame, 1));
  struct Case {
    const char* what;
    bool withClient;
    COLORREF veil;
    BYTE opacity;
    std::vector<int> pixel;
  };
  const Case cases[] = {
      {"half over blue", true, RGB(0, 0, 255), 128, {128, 0, 127}},
      {"opaque picture", true, RGB(0, 0, 255), 255, {255, 0, 0}},
      {"invisible picture", true, RGB(0, 255, 0), 0, {0, 255, 0}},
      {"a quarter over white", true, RGB(255, 255, 255), 64, {255, 191, 191}},
  };
  for (const Case& c : cases) {
    VXGUIWndBlender blender(&client, RGB(1, 2, 3), 10);
    blender.SetBlindsColor(c.veil, c.opacity);
    ASSERT_TRUE(blender.CreateEx(0, nullptr, u"", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN,
                                 CRect(0, 0, kBlenderWidth, kBlenderHeight), &frame, 2))
        << c.what;
    EXPECT_EQ(blender.GetStyle() & (WS_CLIPSIBLINGS | WS_CLIPCHILDREN), 0u) << c.what;
    const int paintsBefore = client.paints;
    blender.UpdateWindow();
    EXPECT_EQ(client.paints, paintsBefore + 1) << c.what;
    for (const CPoint at : {CPoint(0, 0), CPoint(kBlenderWidth - 1, kBlenderHeight - 1)})
      EXPECT_TRUE(BlenderNear(BlenderPixel(blender.m_hWnd, at.x, at.y), c.pixel))
          << c.what << " at " << at.x << ", " << at.y << ": " << testing::PrintToString(BlenderPixel(blender.m_hWnd, at.x, at.y));
    blender.DestroyWindow();
  }
  // Without a client the picture is the bitmap's own black.
  VXGUIWndBlender blender;
  blender.SetBlindsColor(RGB(255, 255, 255), 128);
  ASSERT_TRUE(blender.CreateEx(0, nullptr, u"", WS_CHILD | WS_VISIBLE, CRect(0, 0, kBlenderWidth, kBlenderHeight),
                               &frame, 3));
  blender.SetClientWindow(&client);
  blender.SetClientWindow(nullptr);
  const int paintsBefore = client.paints;
  blender.UpdateWindow();
  EXPECT_EQ(client.paints, paintsBefore);
  EXPECT_TRUE(BlenderNear(BlenderPixel(blender.m_hWnd, 5, 5), {127, 127, 127}))
      << testing::PrintToString(BlenderPixel(blender.m_hWnd, 5, 5));
  EXPECT_TRUE(blender.IsKindOf(RUNTIME_CLASS(CWnd)));
}

}  // namespace
