// The scroll tip on windows of the headless core: which scroll messages
// show and hide it for each kind of bar, its window at the anchor with its
// size, a text that widens it by 16 pixels past the text's width, what it
// paints (read back from its window surface), and copies that each keep a
// window of their own.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "dll/gui/tests/GuiTestPrinters.h"
#include "gdi/WindowPaint.h"
#include "gui/RKPaintManager.h"
#include "gui/VXGUIScrollTip.h"
#include "ui/AfxWin.h"

namespace {

// A view with a tip of the given kind.
struct ScrollTipView {
  // The view's window has to exist before the tip is made, because the tip is given the view's
  // address. The view is a borderless pop-up at (0, 0), so client and screen coordinates agree in
  // the checks below.
  explicit ScrollTipView(int kind) {
    view.CreateEx(0, nullptr, u"", WS_POPUP | WS_VISIBLE, CRect(0, 0, 400, 300), nullptr, 0);
    tip = std::make_unique<VXGUIScrollTip>(&view, kind);
  }
  // Packs wParam as WM_HSCROLL and WM_VSCROLL carry it, with the scroll code in the low word and
  // the thumb position in the high word. The result is what RelayMsg returned, not whether the tip
  // is showing.
  bool Relay(UINT message, WORD code, WORD pos = 0) {
    MSG msg{view.m_hWnd, message, static_cast<WPARAM>(code | (DWORD(pos) << 16)), 0, 0, {}};
    return tip->RelayMsg(&msg);
  }
  bool WindowVisible() const { return tip->GetWnd()->IsWindowVisible() != FALSE; }
  CRect WindowRect() const {
    CRect rect;
    tip->GetWnd()->GetWindowRect(&rect);
    return rect;
  }
  // Declared before the tip: members are destroyed in reverse order, so the tip goes while its
  // view still exists.
  CWnd view;
  std::unique_ptr<VXGUIScrollTip> tip;
};

TEST(GUIScrollTip, ThumbTrackingShowsItsOwnBarsTipAndReleaseHidesIt) {
  struct Step {
    UINT message;
    WORD code;
    bool visible;
  };
  struct Case {
    const char* what;
    int kind;
    std::vector<Step> steps;
  };
  // The steps of a case run in order on one tip, and each visible value is the state after that
  // step. Only a thumb track or thumb position of the tip's own bar changes it; other codes and
  // the other bar leave it as it was.
  const Case cases[] = {
      {"horizontal",
       VXGUIScrollTip::kindHorizontal,
       {{WM_VSCROLL, SB_THUMBTRACK, false},
        {WM_HSCROLL, SB_LINEDOWN, false},
        {WM_HSCROLL, SB_THUMBTRACK, true},
        {WM_HSCROLL, SB_THUMBTRACK, true},
        {WM_HSCROLL, SB_ENDSCROLL, true},
        {WM_VSCROLL, SB_THUMBPOSITION, true},
        {WM_HSCROLL, SB_THUMBPOSITION, false},
        {WM_HSCROLL, SB_ENDSCROLL, false}}},
      {"vertical",
       VXGUIScrollTip::kindVertical,
       {{WM_HSCROLL, SB_THUMBTRACK, false},
        {WM_VSCROLL, SB_THUMBTRACK, true},
        {WM_HSCROLL, SB_THUMBPOSITION, true},
        {WM_VSCROLL, SB_PAGEUP, true},
        {WM_VSCROLL, SB_THUMBPOSITION, false},
        {WM_VSCROLL, SB_THUMBTRACK, true}}},
  };
  for (const Case& c : cases) {
    ScrollTipView v(c.kind);
    ASSERT_NE(v.tip->GetWnd()->m_hWnd, nullptr) << c.what;
    EXPECT_FALSE(v.tip->IsVisible()) << c.what;
    EXPECT_FALSE(v.WindowVisible()) << c.what;
    EXPECT_EQ(v.tip->GetWnd()->GetDlgCtrlID(), 1000) << c.what;
    EXPECT_NE(v.tip->GetWnd()->GetStyle() & WS_CLIPSIBLINGS, 0u) << c.what;
    for (size_t i = 0; i < c.steps.size(); ++i) {
      const Step& s = c.steps[i];
      // True is expected even for messages that change nothing, such as those of the other bar.
      EXPECT_TRUE(v.Relay(s.message, s.code)) << c.what << " step " << i;
      EXPECT_EQ(v.tip->IsVisible(), s.visible) << c.what << " step " << i;
      EXPECT_EQ(v.WindowVisible(), s.visible) << c.what << " step " << i;
      // The tip's window is enabled exactly while it is shown.
      EXPECT_EQ(v.tip->GetWnd()->IsWindowEnabled() != FALSE, s.visible) << c.what << " step " << i;
    }
  }
}

TEST(GUIScrollTip, AnchorSizeAndTextPlaceTheWindow) {
  ScrollTipView v(VXGUIScrollTip::kindVertical);
  EXPECT_EQ(v.tip->Size(), CSize(100, 32));
  EXPECT_EQ(v.WindowRect(), CRect(0, 0, 100, 32));
  v.tip->SetAnchor(CPoint(350, 120));
  // The tip is not pushed back into the 400 pixel wide view: 350 + 100 puts its right edge at 450.
  EXPECT_EQ(v.WindowRect(), CRect(350, 120, 450, 152));
  v.tip->SetSize(CSize(60, 40));
  EXPECT_EQ(v.WindowRect(), CRect(350, 120, 410, 160));
  const CString text(u"Photographs of the summer of 2019, folder 12");
  RECT bounds{0, 0, 60, 40};
  // Measured with the tip's current 60 by 40 bounds, so the expected width follows the installed
  // font instead of a fixed number.
  const CSize extent = CRKPaintManager::Instance().GetTextWidth(text, CRKPaintManager::FontNormal,
                                                                DT_RIGHT | DT_VCENTER | DT_WORDBREAK | DT_END_ELLIPSIS,
                                                                nullptr, &bounds);
  ASSERT_GT(extent.cx, 0);
  v.tip->SetText(text, true);
  // Only the width follows the text; the height stays at the 40 set before.
  EXPECT_EQ(v.tip->Size(), CSize(extent.cx + 16, 40));
  EXPECT_EQ(v.WindowRect(), CRect(350, 120, 350 + extent.cx + 16, 160));
  // Without resize the size stays.
  v.tip->SetText(CString(u"x"), false);
  EXPECT_EQ(v.tip->Size(), CSize(extent.cx + 16, 40));
}

TEST(GUIScrollTip, ItPaintsItsBackgroundAndTextInsideTheMargin) {
  ScrollTipView v(VXGUIScrollTip::kindHorizontal);
  v.tip->SetColors(RGB(0, 0, 0), RGB(255, 255, 0));
  v.tip->SetText(CString(u"MMMM"), false);
  v.Relay(WM_HSCROLL, SB_THUMBTRACK);
  // Paints at once, so the surface is filled before its bits are read.
  v.tip->GetWnd()->UpdateWindow();
  const auto* bits = static_cast<const BYTE*>(plat::gdi::SurfaceBitsForTesting(v.tip->GetWnd()->m_hWnd));
  ASSERT_NE(bits, nullptr);
  // Four bytes a pixel in the order blue, green, red, with rows of 100 pixels, the tip's default
  // width. Pixel (99, 31) starts at byte (31 * 100 + 99) * 4 = 12796.
  const auto pixel = [&](int x, int y) {
    const BYTE* p = bits + (y * 100 + x) * 4;
    return RGB(p[2], p[1], p[0]);
  };
  EXPECT_EQ(pixel(0, 0), RGB(255, 255, 0));
  EXPECT_EQ(pixel(99, 31), RGB(255, 255, 0));
  // Red tells text from background: it is 255 in the yellow and 0 in the black.
  int dark = 0;
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 100; ++x)
      if (GetRValue(pixel(x, y)) < 128) {
        ++dark;
        // A margin of 4 pixels on each side of 100 by 32 leaves x from 4 to 95 and y from 4 to 27.
        EXPECT_TRUE(x >= 4 && x < 96 && y >= 4 && y < 28) << x << ", " << y;
      }
  // Without any dark pixel the margin check above would pass untested.
  EXPECT_GT(dark, 0);
}

TEST(GUIScrollTip, CopiesKeepTheirOwnWindows) {
  ScrollTipView v(VXGUIScrollTip::kindVertical);
  v.tip->SetAnchor(CPoint(10, 20));
  v.tip->SetText(CString(u"April"), false);
  // Shown before copying, so that the copies have a visible state to take over.
  v.Relay(WM_VSCROLL, SB_THUMBTRACK);
  {
    VXGUIScrollTip copy(*v.tip);
    ASSERT_NE(copy.GetWnd()->m_hWnd, nullptr);
    EXPECT_NE(copy.GetWnd()->m_hWnd, v.tip->GetWnd()->m_hWnd);
    EXPECT_TRUE(copy.IsVisible());
    EXPECT_TRUE(copy.GetWnd()->IsWindowVisible());
    CRect rect;
    copy.GetWnd()->GetWindowRect(&rect);
    EXPECT_EQ(rect, CRect(10, 20, 110, 52));
    VXGUIScrollTip other(&v.view, VXGUIScrollTip::kindHorizontal);
    const HWND own = other.GetWnd()->m_hWnd;
    // Assignment takes over the state but keeps the window the target already had.
    other = copy;
    EXPECT_EQ(other.GetWnd()->m_hWnd, own);
    EXPECT_TRUE(other.IsVisible());
    // The copy takes the kind: horizontal messages pass it by.
    MSG msg{v.view.m_hWnd, WM_HSCROLL, SB_THUMBPOSITION, 0, 0, {}};
    // Had the target stayed horizontal, this thumb release would hide it.
    other.RelayMsg(&msg);
    EXPECT_TRUE(other.IsVisible());
  }
  // The original's window outlived the copies.
  EXPECT_TRUE(IsWindow(v.tip->GetWnd()->m_hWnd));
  EXPECT_TRUE(v.WindowVisible());
}

}  // namespace
