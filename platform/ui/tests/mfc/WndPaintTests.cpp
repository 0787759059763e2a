// Painting a window that is not on the screen: UpdateWindow sends WM_PAINT,
// CPaintDC paints the whole client area without erasing and without an
// update region, CClientDC and CWindowDC draw on the window's surface.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "ui/AfxWin.h"

namespace {

class WndPaintProbe : public CWnd {
 public:
  std::vector<RECT> painted;
  std::vector<BOOL> erased;

 protected:
  void OnPaint() {
    CPaintDC dc(this);
    painted.push_back(dc.m_ps.rcPaint);
    erased.push_back(dc.m_ps.fErase);
    EXPECT_TRUE(dc.GetSafeHdc());
  }
  DECLARE_MESSAGE_MAP()
};


}  // namespace

BEGIN_MESSAGE_MAP(WndPaintProbe, CWnd)
  ON_WM_PAINT()
END_MESSAGE_MAP()

TEST(WndPaint, AHeadlessWindowPaintsItsWholeClientAreaWhenAsked) {
  WndPaintProbe wnd;
  ASSERT_TRUE(wnd.Create(nullptr, u"", 0, CRect(0, 0, 40, 30), nullptr, 0));
  // No update region is kept without a screen.
  EXPECT_TRUE(wnd.GetSafeHwnd() && InvalidateRect(wnd.m_hWnd, nullptr, TRUE));
  RECT update{};
  EXPECT_FALSE(GetUpdateRect(wnd.m_hWnd, &update, FALSE));
  wnd.UpdateWindow();
  ASSERT_EQ(wnd.painted.size(), 1u);
  EXPECT_EQ(CRect(wnd.painted[0]), CRect(0, 0, 40, 30));
  EXPECT_FALSE(wnd.erased[0]);
  {
    CClientDC client(&wnd);
    client.FillSolidRect(0, 0, 40, 30, RGB(1, 2, 3));
    CWindowDC whole(&wnd);
    EXPECT_EQ(whole.GetSafeHdc() != nullptr, true);
  }
  {
    // The client DC drew on the window's surface: the next DC sees it.
    const auto* bits = static_cast<const uint32_t*>(plat::gdi::SurfaceBitsForTesting(wnd.m_hWnd));
    ASSERT_TRUE(bits);
    EXPECT_EQ(bits[5 * 40 + 5] & 0xFFFFFF, 0x010203u);
  }
  PAINTSTRUCT ps{};
  EXPECT_EQ(BeginPaint(nullptr, &ps), nullptr);
  EXPECT_EQ(BeginPaint(wnd.m_hWnd, nullptr), nullptr);
  wnd.DestroyWindow();
}
