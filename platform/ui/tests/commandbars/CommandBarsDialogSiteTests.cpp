// A resizable dialog as a command bars' site: its tool bar spans the
// dialog at the top before and after the dialog is resized, and the
// command bars go with the dialog's window.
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
