// Header controls on the screen (offscreen platform): the header's widget
// shows its items, and the pointer's press, move and release on it are the
// control's own input: a click on an item tells HDN_ITEMCLICK, a drag of a
// divider HDN_ENDTRACK with the new width, which the item then has.
#include <gtest/gtest.h>

#include <vector>

#include "qt/ControlWidgetsTesting.h"
#include "qt/GuiProcess.h"
#include "ui/XTPHeaderCtrl.h"
#include "user/GuiHost.h"

using uiqttest::GuiProcess;

namespace {

class HeaderWidgetsParent : public CWnd {
 public:
  std::vector<std::pair<UINT, int>> heard;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_NOTIFY) {
      const auto* nm = reinterpret_cast<const NMHEADERW*>(lParam);
      if (nm->hdr.code == HDN_ITEMCLICKW) heard.push_back({nm->hdr.code, nm->iItem});
      if (nm->hdr.code == HDN_ENDTRACKW) heard.push_back({nm->hdr.code, nm->pitem->cxy});
    }
    return CWnd::WindowProc(message, wParam, lParam);
  }
};

void HeaderWidgetsPump() {
  while (plat::ui::detail::PumpQueuedMessages(1000) > 0) {
  }
}

TEST_F(GuiProcess, HeaderWidgetsTakeClicksAndDividerDragsAsTheControlsInput) {
  if (!StartGuiProcess()) return;
  HeaderWidgetsParent parent;
  ASSERT_TRUE(parent.CreateEx(0, nullptr, u"header", WS_OVERLAPPED | WS_VISIBLE, CRect(40, 40, 540, 240), nullptr, 0));
  CXTPHeaderCtrl header;
  ASSERT_TRUE(header.Create(WS_CHILD | WS_VISIBLE | HDS_BUTTONS, CRect(0, 0, 400, 24), &parent, 501));
  for (const char16_t* text : {u"Name", u"Size", u"Date", u"Rating", u"Path"}) {
    HDITEMW hd{};
    hd.mask = HDI_TEXT | HDI_WIDTH;
    hd.pszText = const_cast<LPWSTR>(text);
    hd.cxy = 70;
    header.InsertItem(header.GetItemCount(), &hd);
  }
  header.SetSortImage(1, TRUE);
  EXPECT_TRUE(plat::ui::ControlWidgetOfWindowForTesting(header.m_hWnd).exists);
  CRect onScreen;
  header.GetWindowRect(&onScreen);
  unsigned long time = 1000;
  const auto send = [&](int type, int x, unsigned buttons) {
    const POINT at{onScreen.left + x, onScreen.top + 12};
    ASSERT_TRUE(plat::ui::SendMouseEventToControlForTesting(header.m_hWnd, {type, type == 5 ? 0u : 1u, buttons, at, time += 1000}));
    HeaderWidgetsPump();
  };
  send(2, 100, 1);
  send(3, 100, 0);
  send(2, 140, 1);
  send(5, 170, 1);
  send(3, 170, 0);
  EXPECT_EQ(parent.heard, (std::vector<std::pair<UINT, int>>{{HDN_ITEMCLICKW, 1}, {HDN_ENDTRACKW, 100}}));
  HDITEMW hd{};
  hd.mask = HDI_WIDTH;
  header.GetItem(1, &hd);
  EXPECT_EQ(hd.cxy, 100);
}

}  // namespace
