// Notification popups without their window: the options' defaults after a
// reset; three popups in a row stacking upwards from the corner without
// overlapping, and the next after the user moved one starting at the moved
// popup and going above it; the foreground rule without a main window.
#include <gtest/gtest.h>

#include <vector>

#include "src/app/feedback/RKPopupOptions.h"

TEST(RKPopupOptions, AResetGivesTheDefaults) {
  CRKPopupOptions options;
  options.nImage = 0;
  options.nDisplayTime = 1;
  options.strText = u"left over";
  options.strHeadline = u"left over";
  options.crBorder = COLORREF(0xFFFFFF);
  options.Reset();
  EXPECT_EQ(options.dwFlags, 9u);
  EXPECT_EQ(options.nDisplayTime, 5000u);
  EXPECT_EQ(options.nAnimationTime, 500u);
  EXPECT_EQ(options.nTransparency, 220);
  EXPECT_EQ(options.nImage, 183);
  EXPECT_TRUE(options.strText.IsEmpty());
  EXPECT_TRUE(options.strHeadline.IsEmpty());
  EXPECT_EQ(options.crBorder, COLORREF(0));
  EXPECT_EQ(options.crBackground, COLORREF(0x303030));
  EXPECT_EQ(options.crText, COLORREF(0xFFFFFF));
  EXPECT_EQ(options.nBorderThickness, 1);
  EXPECT_EQ(CSize(options.nWidth, options.nHeight), CSize(400, 180));
  EXPECT_FALSE(RKIsMainWindowForeground());
}

TEST(RKPopupOptions, PopupsStackUpwardsAndFollowAMovedOne) {
  const CSize size(400, 180);
  const CPoint corner(1280, 800);
  std::vector<CRect> open;
  for (int i = 0; i < 3; ++i) {
    const CPoint anchor = RKStackPopupAnchor(corner, size, open);
    const CRect placed(anchor.x - size.cx, anchor.y - size.cy, anchor.x, anchor.y);
    for (const CRect& other : open) {
      CRect overlap;
      EXPECT_FALSE(overlap.IntersectRect(&placed, &other)) << "popup " << i;
      EXPECT_LT(placed.top, other.top) << "popup " << i;
    }
    open.push_back(placed);
  }
  EXPECT_EQ(open[2].top, 800 - 3 * 180);

  // The user moved the second popup; its position is remembered.
  open[1] = CRect(300, 320, 700, 500);
  const CPoint next = RKStackPopupAnchor(CPoint(700, 500), size, open);
  EXPECT_EQ(next, CPoint(700, 320));
}
