// A resizable dialog as a command bars' site: its tool bar spans the
// dialog at the top before and after the dialog is resized, and the
// command bars go with the dialog's window; a frame of the main frame's
// registered class takes its bars' commands.
#include <gtest/gtest.h>

#include "dialogs/DialogTestControls.h"
#include "dialogs/TestDialogIds.h"
#include "ui/XTPCommandBarsFrame.h"
#include "ui/XTPDialog.h"

namespace {

class CommandBarsSiteDialog : public CXTPCommandBarsSiteBase<CXTPResizeDialog> {
 public:
  CommandBarsSiteDialog() : CXTPCommandBarsSiteBase<CXTPResizeDialog>(IDD_TEST_PLAIN, nullptr) {}
  CXTPToolBar* bar = nullptr;
  BOOL OnInitDialog() override {
    CXTPCommandBarsSiteBase<CXTPResizeDialog>::OnInitDialog();
    EXPECT_TRUE(InitCommandBars());
    EXPECT_FALSE(InitCommandBars()) << "once only";
    bar = GetCommandBars()->Add(u"Tools", xtpBarTop);
    bar->GetControls()->Add(xtpControlButton, 1001, u"Tool");
    return TRUE;
  }
};

}  // namespace

TEST(CommandBarsSite, AResizableDialogCarriesItsToolBarAcrossItsTopUntilItGoes) {
  dialogtest::RegisterDialogTestControls();
  CommandBarsSiteDialog dialog;
  ASSERT_TRUE(dialog.Create(IDD_TEST_PLAIN));
  ASSERT_TRUE(dialog.bar);
  for (const int width : {0, 300}) {
    if (width) ::SetWindowPos(dialog.m_hWnd, nullptr, 0, 0, width, 200, SWP_NOZORDER | SWP_NOMOVE);
    CRect client, bar;
    dialog.GetClientRect(&client);
    dialog.bar->GetWindowRect(&bar);
    dialog.ScreenToClient(&bar);
    EXPECT_EQ(bar, CRect(0, 0, client.right, 16 + 6 + 4)) << "width " << width;
  }
  dialog.DestroyWindow();
  EXPECT_EQ(dialog.GetCommandBars(), nullptr);
}

namespace {

class CommandBarsMainFrame : public CXTPFrameWnd {
 public:
  int opened = 0;
  int created = 0;

 protected:
  void OnOpen() { ++opened; }
  int OnCreate(LPCREATESTRUCTW lpCreateStruct) {
    ++created;
    return CXTPFrameWnd::OnCreate(lpCreateStruct);
  }
  DECLARE_MESSAGE_MAP()
};

}  // namespace

BEGIN_MESSAGE_MAP(CommandBarsMainFrame, CXTPFrameWnd)
ON_WM_CREATE()
ON_COMMAND(1001, OnOpen)
END_MESSAGE_MAP()

TEST(CommandBarsSite, AFrameOfTheRegisteredMainFrameClassRoutesItsBarsCommands) {
  ASSERT_TRUE(XTPRegisterWndClass(XTP_MAINFRAME_CLASSNAME, CS_DBLCLKS));
  EXPECT_TRUE(XTPRegisterWndClass(XTP_MAINFRAME_CLASSNAME, CS_DBLCLKS)) << "registered already is no failure";
  EXPECT_FALSE(XTPRegisterWndClass(nullptr, 0));
  // A class nobody registered makes no frame; the registered one does.
  CommandBarsMainFrame unregistered;
  EXPECT_FALSE(unregistered.Create(u"NoSuchMainFrame", u"Main", WS_OVERLAPPED, RECT{0, 0, 300, 200}));
  CommandBarsMainFrame frame;
  ASSERT_TRUE(frame.Create(XTP_MAINFRAME_CLASSNAME, u"Main", WS_OVERLAPPED, RECT{0, 0, 300, 200}));
  EXPECT_EQ(frame.created, 1) << "the frame hears its own creation";
  ASSERT_TRUE(frame.InitCommandBars());
  CXTPToolBar* bar = frame.GetCommandBars()->Add(u"Tools", xtpBarTop);
  CXTPControl* open = bar->GetControls()->Add(xtpControlButton, 1001, u"Open");
  frame.RecalcLayout();
  const CPoint at = open->GetRect().CenterPoint();
  bar->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(at.x, at.y));
  bar->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(at.x, at.y));
  EXPECT_EQ(frame.opened, 1);
  frame.DestroyWindow();
}
