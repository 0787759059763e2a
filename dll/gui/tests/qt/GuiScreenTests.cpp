// The shared GUI library's windows on the GUI's offscreen platform, each
// test in a process of its own: a tool bar that moves repaints the part of
// its parent it leaves and has its frame drawn again (a resize alone does
// neither), and the auto-complete edit's list, a pop-up on the screen,
// shown below the edit after typing and above it at the bottom of the work
// area, and accepted by a click on an item.
#include <gtest/gtest.h>

#include "GuiQtTestSupport.h"
#include "dll/gui/tests/GuiTestPrinters.h"
#include "gui/RKToolBar.h"
#include "gui/VXAutoCompleteEdit.h"
#include "gui/VXAutoCompleteListBox.h"
#include "testsupport/Eventually.h"
#include "testsupport/FreshProcess.h"
#include "ui/AfxWin.h"
#include "ui/Gui.h"
#include "ui/Monitors.h"
#include "win32/TextConv.h"

namespace {


// A frame that notes the area of each of its paints.
class GuiScreenPaintedFrame : public CWnd {
 public:
  CRect painted;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    CRect update;
    if (message == WM_PAINT && ::GetUpdateRect(m_hWnd, &update, FALSE)) painted.UnionRect(&painted, &update);
    return CWnd::WindowProc(message, wParam, lParam);
  }
};

bool GuiScreenNcPaintWaits(HWND hWnd) {
  MSG msg;
  return PeekMessageW(&msg, hWnd, WM_NCPAINT, WM_NCPAINT, PM_NOREMOVE) != FALSE;
}

TEST(GUIScreen, AToolBarThatMovesRepaintsWhatItLeaves) {
  if (!testsupport::InFreshProcess()) return;
  ASSERT_TRUE(guiqttest::StartGui());
  {
    GuiScreenPaintedFrame frame;
    ASSERT_TRUE(frame.CreateEx(0, nullptr, u"Frame", WS_OVERLAPPED | WS_CAPTION | WS_VISIBLE, CRect(50, 50, 650, 450),
                               nullptr, 0));
    CRKToolBar bar;
    ASSERT_TRUE(bar.Create(&frame));
    ::SetWindowPos(bar.m_hWnd, nullptr, 0, 0, 300, 30, SWP_NOZORDER | SWP_NOACTIVATE);
    MSG msg;
    while (PeekMessageW(&msg, bar.m_hWnd, WM_NCPAINT, WM_NCPAINT, PM_REMOVE)) {
    }
    // A new size alone: nothing is posted.
    ::SetWindowPos(bar.m_hWnd, nullptr, 0, 0, 320, 30, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    EXPECT_FALSE(GuiScreenNcPaintWaits(bar.m_hWnd));
    // A move: the frame is asked to paint where the bar stood, and the bar's
    // frame is drawn again.
    ASSERT_TRUE(guiqttest::PumpUntil([&] { return !::GetUpdateRect(frame.m_hWnd, nullptr, FALSE); }));
    frame.painted = CRect();
    ::SetWindowPos(bar.m_hWnd, nullptr, 0, 100, 320, 30, SWP_NOZORDER | SWP_NOACTIVATE);
    EXPECT_TRUE(GuiScreenNcPaintWaits(bar.m_hWnd));
    const CRect left(0, 0, 320, 30);
    EXPECT_TRUE(guiqttest::PumpUntil([&] {
      CRect common;
      return common.IntersectRect(&frame.painted, &left) && common == left;
    })) << testing::PrintToString(frame.painted);
  }
  plat::ui::StopGui();
}

TEST(GUIScreen, TheAutoCompleteListIsAPopUpBelowOrAboveTheEdit) {
  if (!testsupport::InFreshProcess()) return;
  plat::ui::SetMonitorsForTesting("1920x1080+0+0");
  ASSERT_TRUE(guiqttest::StartGui());
  {
    struct Case {
      const char* what;
      int frameTop;
      bool below;
    };
    const Case cases[] = {{"room below", 100, true}, {"at the bottom", 960, false}};
    for (const Case& c : cases) {
      CWnd frame;
      ASSERT_TRUE(frame.CreateEx(0, nullptr, u"Frame", WS_POPUP | WS_VISIBLE, CRect(100, c.frameTop, 500, c.frameTop + 60),
                                 nullptr, 0));
      VXAutoCompleteEdit edit;
      ASSERT_TRUE(edit.Create(WS_CHILD | WS_VISIBLE | WS_BORDER, CRect(10, 10, 210, 30), &frame, 100));
      std::vector<CString> entries{CString(u"green"), CString(u"grey"), CString(u"red")};
      edit.SetEntries(entries);
      edit.SetFocus();
      edit.SetWindowText(u"red gre");
      edit.SetSel(7, 7);
      ASSERT_TRUE(guiqttest::PumpUntil([&] { return edit.ListVisible(); })) << c.what;
      VXAutoCompleteListBox* list = edit.List();
      ASSERT_TRUE(list && list->IsWindowVisible()) << c.what;
      CRect editRect, listRect;
      edit.GetWindowRect(&editRect);
      list->GetWindowRect(&listRect);
      EXPECT_EQ(listRect.Height(), 200) << c.what;
      if (c.below)
        EXPECT_GE(listRect.top, editRect.bottom - 4) << c.what << " " << testing::PrintToString(listRect);
      else
        EXPECT_LE(listRect.bottom, editRect.top + 4) << c.what << " " << testing::PrintToString(listRect);
      // A click on the second item accepts it.
      CRect item;
      ASSERT_NE(list->GetItemRect(1, &item), LB_ERR) << c.what;
      const CPoint at = item.CenterPoint();
      list->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, static_cast<LPARAM>((at.y << 16) | (at.x & 0xFFFF)));
      ASSERT_TRUE(guiqttest::PumpUntil([&] { return !edit.ListVisible(); })) << c.what;
      CString text;
      edit.GetWindowText(text);
      EXPECT_EQ(plat::ToUtf8(text.str()), "red grey") << c.what;
    }
  }
  plat::ui::StopGui();
  plat::ui::SetMonitorsForTesting(nullptr);
}

}  // namespace
