// Whether the focus lies inside a window tree, on real windows of the
// headless window core: the window itself, a child, a grandchild, a
// sibling's tree, an owned pop-up (not inside), and no focus at all; the
// same questions of CWnds; the control sizes of the measuring dialog, made
// once per process without taking the focus.
#include <gtest/gtest.h>

#include <cstring>
#include <iterator>

#include "gui/DlgMetrics.h"
#include "gui/VXGUIWndHelper.h"
#include "ui/AfxWin.h"
#include "testsupport/TestWindow.h"
#include "ui/WinUser.h"

namespace {

HWND WndHelperChild(HWND parent) {
  static const ATOM atom = [] {
    WNDCLASSW wc{};
    wc.lpfnWndProc = DefWindowProcW;
    wc.lpszClassName = u"OrvWndHelperTestChild";
    return RegisterClassW(&wc);
  }();
  return CreateWindowExW(0, MAKEINTATOM(atom), u"", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, parent, nullptr, nullptr,
                         nullptr);
}

TEST(GUIWndHelper, FocusIsInsideTheWindowItselfAndEveryDescendant) {
  HWND frame = testsupport::MakeTestWindow(0, 0, 300, 200);
  ASSERT_NE(frame, nullptr);
  HWND pane = WndHelperChild(frame);
  HWND inner = WndHelperChild(pane);
  HWND other = WndHelperChild(frame);
  HWND otherInner = WndHelperChild(other);
  HWND popup = testsupport::MakeTestWindow(10, 10, 50, 50, frame, DefWindowProcW, WS_POPUP);
  ASSERT_TRUE(pane && inner && other && otherInner && popup);
  struct Case {
    const char* what;
    HWND window;
    HWND focus;
    bool inside;
  };
  const Case cases[] = {
      {"the window itself", pane, pane, true},
      {"a child", frame, pane, true},
      {"a grandchild", frame, inner, true},
      {"a grandchild below the pane", pane, inner, true},
      {"a sibling's child", pane, otherInner, false},
      {"the parent of the window", pane, frame, false},
      {"a pop-up the frame owns", frame, popup, false},
      {"no focus", frame, nullptr, false},
      {"no window", nullptr, pane, false},
  };
  for (const Case& c : cases) EXPECT_EQ(VXGUIWndHelper::HasFocusRecurse(c.window, c.focus), c.inside) << c.what;
  // With the thread's real focus.
  SetFocus(inner);
  ASSERT_EQ(GetFocus(), inner);
  EXPECT_TRUE(VXGUIWndHelper::HasFocusRecurse(frame, GetFocus()));
  EXPECT_FALSE(VXGUIWndHelper::HasFocusRecurse(other, GetFocus()));
  DestroyWindow(popup);
  DestroyWindow(frame);
}

TEST(GUIWndHelper, FocusQuestionsOfCWndsAskTheThreadsFocus) {
  CWnd frame, pane, inner, other;
  ASSERT_TRUE(frame.CreateEx(0, nullptr, u"", WS_POPUP, CRect(0, 0, 300, 200), nullptr, 0));
  ASSERT_TRUE(pane.CreateEx(0, nullptr, u"", WS_CHILD | WS_VISIBLE, CRect(0, 0, 100, 100), &frame, 1));
  ASSERT_TRUE(inner.CreateEx(0, nullptr, u"", WS_CHILD | WS_VISIBLE, CRect(0, 0, 50, 50), &pane, 2));
  ASSERT_TRUE(other.CreateEx(0, nullptr, u"", WS_CHILD | WS_VISIBLE, CRect(100, 0, 200, 100), &frame, 3));
  CWnd unmade;
  inner.SetFocus();
  ASSERT_EQ(GetFocus(), inner.m_hWnd);
  struct Case {
    const char* what;
    CWnd* window;
    bool has;
    bool recurse;
  };
  const Case cases[] = {
      {"the focus window", &inner, true, true},    {"its parent", &pane, false, true},
      {"the frame", &frame, false, true},          {"a sibling tree", &other, false, false},
      {"a CWnd without window", &unmade, false, false}, {"no CWnd", nullptr, false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(VXGUIWndHelper::HasFocus(c.window), c.has) << c.what;
    EXPECT_EQ(VXGUIWndHelper::HasFocusRecurse(c.window), c.recurse) << c.what;
  }
  SetFocus(nullptr);
  EXPECT_FALSE(VXGUIWndHelper::HasFocus(&inner));
  EXPECT_FALSE(VXGUIWndHelper::HasFocusRecurse(&frame));
}

TEST(GUIWndHelper, DialogMetricsAreMeasuredOnceAndEveryFieldIsPositive) {
  // Measured while the user types in a pane: the hidden measuring dialog
  // leaves the keyboard there.
  HWND frame = testsupport::MakeTestWindow(0, 0, 300, 200);
  HWND typing = WndHelperChild(frame);
  ASSERT_TRUE(frame && typing);
  SetFocus(typing);
  ASSERT_EQ(GetFocus(), typing);
  VXGUIWndHelper::SDialogMetrics first;
  ASSERT_TRUE(VXGUIWndHelper::GetDialogMetrics(first));
  EXPECT_EQ(CDlgMetrics::CreatedForTesting(), 1);
  EXPECT_EQ(GetFocus(), typing);
  DestroyWindow(frame);
  const int fields[] = {first.nStaticHeight,  first.nButtonHeight,  first.nEditHeight,     first.nComboHeight,
                        first.nCheckBoxHeight, first.nCheckBoxWidth, first.nButton2Height, first.nVScrollWidth,
                        first.nHScrollHeight, first.nTrackBarHeight};
  for (size_t i = 0; i < std::size(fields); ++i) EXPECT_GT(fields[i], 0) << "field " << i;
  // Controls of one size in dialog units measure alike, give or take the
  // rounding of their edges.
  EXPECT_NEAR(first.nButtonHeight, first.nButton2Height, 1);
  EXPECT_NEAR(first.nButtonHeight, first.nEditHeight, 1);
  EXPECT_LT(first.nStaticHeight, first.nButtonHeight);
  VXGUIWndHelper::SDialogMetrics second;
  ASSERT_TRUE(VXGUIWndHelper::GetDialogMetrics(second));
  EXPECT_EQ(CDlgMetrics::CreatedForTesting(), 1);
  EXPECT_EQ(std::memcmp(&first, &second, sizeof(first)), 0);
}

}  // namespace
