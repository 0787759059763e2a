// Tool bars and status bars of a frame, headless: their strips in the
// frame's layout with the view taking the rest; at each idle time the
// frame's update handlers enable, disable and check the tool bar's buttons
// (those without a handler disabled) and set the status bar's panes; the
// panes' rectangles; the status help of the menu item under the pointer in
// pane 0 and the idle text after.
#include <gtest/gtest.h>

#include <string>

#include "mfc/PromptTestFrame.h"
#include "ui/AfxExt.h"
#include "ui/AfxView.h"
#include "ui/AfxWin.h"
#include "win32/WinApp.h"

namespace {

constexpr UINT kBarsOpen = 1001, kBarsNoHandler = 1002, kBarsGrid = 1003, kBarsAlsoNoHandler = 1005, kBarsPage = 2001,
               kBarsLock = 2002;
bool g_barsLocked = false;

}  // namespace

class BarsTestView : public CView {
 protected:
  void OnDraw(CDC*) override {}
};

class BarsTestFrame : public PromptTestFrame {
 public:
  CToolBar toolBar;
  CStatusBar statusBar;

 protected:
  void OnOpen() {}
  void OnGrid() {}
  void OnUpdateOpen(CCmdUI* pCmdUI) { pCmdUI->Enable(!g_barsLocked); }
  void OnUpdateGrid(CCmdUI* pCmdUI) { pCmdUI->SetCheck(1); }
  void OnUpdatePage(CCmdUI* pCmdUI) { pCmdUI->SetText(g_barsLocked ? u"Locked" : u"Page 3"); }
  void OnUpdateLock(CCmdUI* pCmdUI) { pCmdUI->Enable(g_barsLocked); }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(BarsTestFrame, PromptTestFrame)
ON_COMMAND(kBarsOpen, OnOpen)
ON_COMMAND(kBarsGrid, OnGrid)
ON_UPDATE_COMMAND_UI(kBarsOpen, OnUpdateOpen)
ON_UPDATE_COMMAND_UI(kBarsGrid, OnUpdateGrid)
ON_UPDATE_COMMAND_UI(kBarsPage, OnUpdatePage)
ON_UPDATE_COMMAND_UI(kBarsLock, OnUpdateLock)
END_MESSAGE_MAP()

namespace {

struct ControlBarsSetup {
  CWinApp app;
  BarsTestFrame frame;
  BarsTestView* view = new BarsTestView;
  CWnd* mainBefore = AfxGetMainWnd();

  ControlBarsSetup() {
    g_barsLocked = false;
    EXPECT_TRUE(frame.Create(nullptr, u"Frame", WS_OVERLAPPED, RECT{0, 0, 400, 300}));
    EXPECT_TRUE(frame.toolBar.CreateEx(&frame));
    const UINT buttons[] = {kBarsOpen, kBarsNoHandler, ID_SEPARATOR, kBarsGrid, kBarsAlsoNoHandler};
    EXPECT_TRUE(frame.toolBar.SetButtons(buttons, 5));
    EXPECT_TRUE(frame.statusBar.Create(&frame));
    const UINT panes[] = {ID_SEPARATOR, kBarsPage, kBarsLock};
    EXPECT_TRUE(frame.statusBar.SetIndicators(panes, 3));
    EXPECT_TRUE(view->Create(nullptr, u"", WS_CHILD | WS_VISIBLE, RECT{0, 0, 10, 10}, &frame, AFX_IDW_PANE_FIRST));
    frame.SetActiveView(view, FALSE);
    AfxSetMainWnd(&frame);
  }
  ~ControlBarsSetup() {
    AfxSetMainWnd(mainBefore);
    frame.SetActiveView(nullptr, FALSE);
    view->DestroyWindow();
    delete view;
    frame.DestroyWindow();
  }
  RECT RectOf(CWnd& wnd) {
    RECT r{};
    wnd.GetWindowRect(&r);
    frame.ScreenToClient(&r);
    return r;
  }
};

void BarsExpectRect(const RECT& r, const RECT& expected, const char* what) {
  EXPECT_EQ(r.left, expected.left) << what;
  EXPECT_EQ(r.top, expected.top) << what;
  EXPECT_EQ(r.right, expected.right) << what;
  EXPECT_EQ(r.bottom, expected.bottom) << what;
}

}  // namespace

TEST(ControlBars, TheBarsTakeTheirStripsAndTheViewTheRest) {
  ControlBarsSetup s;
  s.frame.RecalcLayout();
  BarsExpectRect(s.RectOf(s.frame.toolBar), {0, 0, 400, 22}, "tool bar");
  BarsExpectRect(s.RectOf(s.frame.statusBar), {0, 280, 400, 300}, "status bar");
  BarsExpectRect(s.RectOf(*s.view), {0, 22, 400, 280}, "view");
  EXPECT_EQ(s.frame.toolBar.CommandToIndex(kBarsGrid), 3);
  EXPECT_EQ(s.frame.toolBar.CommandToIndex(4242), -1);
  EXPECT_EQ(s.frame.statusBar.CommandToIndex(kBarsLock), 2);
  RECT button{};
  s.frame.toolBar.GetItemRect(3, &button);
  BarsExpectRect(button, {23 * 2 + 8, 0, 23 * 3 + 8, 22}, "button after a separator");
  // The stretching pane takes what the others leave; the last ends at the
  // bar's right edge.
  RECT panes[3] = {};
  for (int i = 0; i < 3; ++i) s.frame.statusBar.GetItemRect(i, &panes[i]);
  EXPECT_EQ(panes[0].left, 0);
  EXPECT_GT(panes[1].right - panes[1].left, 8) << "as wide as its prompt";
  EXPECT_EQ(panes[1].left, panes[0].right + 2);
  EXPECT_EQ(panes[2].left, panes[1].right + 2);
  EXPECT_EQ(panes[2].right, 400);
}

TEST(ControlBars, IdleUpdatesSetTheButtonsAndPanesThroughTheFramesHandlers) {
  ControlBarsSetup s;
  struct Case {
    bool locked;
    UINT buttons[5];
    const char16_t* page;
    UINT lockPane;
  };
  const Case cases[] = {
      {false,
       {0, TBBS_DISABLED, TBBS_SEPARATOR, TBBS_CHECKBOX | TBBS_CHECKED, TBBS_DISABLED},
       u"Page 3",
       SBPS_DISABLED},
      {true, {TBBS_DISABLED, TBBS_DISABLED, TBBS_SEPARATOR, TBBS_CHECKBOX | TBBS_CHECKED, TBBS_DISABLED}, u"Locked", 0},
      {false,
       {0, TBBS_DISABLED, TBBS_SEPARATOR, TBBS_CHECKBOX | TBBS_CHECKED, TBBS_DISABLED},
       u"Page 3",
       SBPS_DISABLED},
  };
  for (const Case& c : cases) {
    g_barsLocked = c.locked;
    s.app.OnIdle(0);
    for (int i = 0; i < 5; ++i)
      EXPECT_EQ(s.frame.toolBar.GetButtonStyle(i), c.buttons[i]) << "button " << i << " locked " << c.locked;
    EXPECT_EQ(std::u16string(s.frame.statusBar.GetPaneText(1).GetString()), c.page);
    EXPECT_EQ(s.frame.statusBar.GetPaneStyle(2), c.lockPane) << "locked " << c.locked;
  }
  // A hidden bar is left as it is.
  s.frame.toolBar.ShowWindow(SW_HIDE);
  g_barsLocked = true;
  s.app.OnIdle(0);
  EXPECT_EQ(s.frame.toolBar.GetButtonStyle(0), 0u);
}

TEST(ControlBars, TheStatusBarShowsThePromptOfTheItemUnderThePointerThenTheIdleText) {
  ControlBarsSetup s;
  HMENU menu = CreatePopupMenu();
  AppendMenuW(menu, MF_STRING, kBarsGrid, u"&Grid");
  s.frame.SendMessage(WM_MENUSELECT, (static_cast<WPARAM>(MF_HILITE) << 16) | kBarsGrid,
                      reinterpret_cast<LPARAM>(menu));
  EXPECT_EQ(std::u16string(s.frame.statusBar.GetPaneText(0).GetString()), u"Prompt 1003");
  CString shown;
  s.frame.statusBar.GetWindowText(shown);
  EXPECT_EQ(shown, CString(u"Prompt 1003"));
  s.frame.SendMessage(WM_MENUSELECT, 0xFFFF0000u, 0);
  EXPECT_EQ(std::u16string(s.frame.statusBar.GetPaneText(0).GetString()), u"Ready");
  DestroyMenu(menu);
}
