// The command bars' slider, headless on a frame: a click on its track moves
// the thumb there and sends its command through the frame's routing; the
// position stays inside the range, also when the range narrows; a
// disabled slider neither moves nor sends.
#include <gtest/gtest.h>

#include "commandbars/CommandBarsTestFrame.h"

using namespace commandbarstest;

TEST(CommandBarsSlider, AClickOnTheTrackMovesTheThumbThereAndSendsTheCommand) {
  BarsSetup s;
  auto* slider = new CXTPControlSlider;
  s.find->GetControls()->Add(slider, kFind);
  slider->SetWidth(106);  // a track of 100 inside the padding
  slider->SetRange(0, 100);
  s.frame.RecalcLayout();
  s.frame.commands.clear();
  const CRect r = slider->GetRect();
  ASSERT_FALSE(r.IsRectEmpty());
  const CPoint at(r.left + 3 + 75, r.CenterPoint().y);
  s.find->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(at.x, at.y));
  s.find->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(at.x, at.y));
  EXPECT_EQ(slider->GetPos(), 75);
  EXPECT_EQ(s.frame.commands, (std::vector<UINT>{kFind}));

  slider->SetRange(5, 50);
  EXPECT_EQ(slider->GetPos(), 50);
  slider->SetPos(1);
  EXPECT_EQ(slider->GetPos(), 5);

  s.frame.commands.clear();
  slider->SetEnabled(FALSE);
  s.find->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(r.left + 4, at.y));
  s.find->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(r.left + 4, at.y));
  EXPECT_EQ(slider->GetPos(), 5);
  EXPECT_TRUE(s.frame.commands.empty());
}

// The thumb follows a drag: the press and each move to a new position tell
// the site the slider moved, a move past the track's end stops at the
// range's end, and a release away from the slider sends no command.
TEST(CommandBarsSlider, TheThumbFollowsADragAndTellsTheSiteAtEachNewPosition) {
  BarsSetup s;
  auto* slider = new CXTPControlSlider;
  s.find->GetControls()->Add(slider, kFind);
  slider->SetWidth(106);
  slider->SetRange(1, 5);
  slider->SetPos(1);
  s.frame.RecalcLayout();
  s.frame.commands.clear();
  s.frame.notices.clear();
  const CRect r = slider->GetRect();
  ASSERT_FALSE(r.IsRectEmpty());
  const auto at = [&](int dx) { return MAKELPARAM(r.left + 3 + dx, r.CenterPoint().y); };
  s.find->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, at(24));  // a quarter along: 2
  EXPECT_EQ(slider->GetPos(), 2);
  s.find->SendMessage(WM_MOUSEMOVE, MK_LBUTTON, at(30));  // still 2: no news
  s.find->SendMessage(WM_MOUSEMOVE, MK_LBUTTON, at(76));  // 4
  EXPECT_EQ(slider->GetPos(), 4);
  s.find->SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(r.right + 40, r.CenterPoint().y));
  EXPECT_EQ(slider->GetPos(), 5);
  const UINT moved = CXTPControlSlider::kNotifyMoved;
  EXPECT_EQ(s.frame.notices, (std::vector<std::pair<UINT, UINT>>{{moved, kFind}, {moved, kFind}, {moved, kFind}}));
  s.find->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(r.right + 40, r.CenterPoint().y));
  EXPECT_EQ(slider->GetPos(), 5);
  EXPECT_TRUE(s.frame.commands.empty()) << "let go away from the slider";

  // Without the button the pointer moves nothing.
  s.find->SendMessage(WM_MOUSEMOVE, 0, at(0));
  EXPECT_EQ(slider->GetPos(), 5);
}
