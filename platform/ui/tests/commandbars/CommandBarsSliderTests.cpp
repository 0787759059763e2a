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
