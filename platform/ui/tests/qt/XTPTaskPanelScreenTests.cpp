// The toolkit's task panel on the screen (offscreen platform), framed by
// the office border as a property sheet's page list is: the border frames
// the panel's own painting, a click of the pointer on a group's caption
// opens it and a click on one of its links reaches the owner as the
// notification and then as the link's command.
#include <gtest/gtest.h>

#include <vector>

#include "qt/GuiProcess.h"
#include "qt/GuiTesting.h"
#include "testsupport/TestFolder.h"
#include "ui/XTPDrawHelpers.h"
#include "ui/XTPTaskPanel.h"
#include "user/GuiHost.h"

using uiqttest::GuiProcess;

namespace {

class TaskPanelScreenOwner : public CWnd {
 public:
  // The notification codes and the commands' ids (after a 0) it heard.
  std::vector<UINT> heard;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == XTPWM_TASKPANEL_NOTIFY) heard.push_back(static_cast<UINT>(wParam));
    if (message == WM_COMMAND) heard.insert(heard.end(), {0u, LOWORD(wParam)});
    return CWnd::WindowProc(message, wParam, lParam);
  }
};

void TaskPanelScreenClick(CXTPTaskPanel& panel, const CXTPTaskPanelItem* item) {
  CRect r = item->GetHitTestRect();
  panel.ClientToScreen(&r);
  const POINT at = r.CenterPoint();
  plat::ui::SendMouseEventForTesting(panel.m_hWnd, {2, 1, 1, at, 1000});
  plat::ui::SendMouseEventForTesting(panel.m_hWnd, {3, 1, 0, at, 1050});
  // The pointer's messages wait in the thread's queue.
  while (plat::ui::detail::PumpQueuedMessages(1000) > 0) {
  }
}

}  // namespace

TEST_F(GuiProcess, AFramedTaskPanelOpensAGroupAndFollowsALinkClickedWithThePointer) {
  if (!StartGuiProcess()) return;
  TaskPanelScreenOwner owner;
  ASSERT_TRUE(owner.CreateEx(0, nullptr, u"sheet", WS_OVERLAPPED | WS_VISIBLE, CRect(20, 20, 420, 420), nullptr, 0));
  CXTPOfficeBorder<CXTPTaskPanel> panel;
  ASSERT_TRUE(panel.Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_GROUP, CRect(10, 10, 210, 310), &owner, 1000));
  panel.SetOwner(&owner);
  panel.SetBehaviour(xtpTaskPanelBehaviourList);
  CXTPTaskPanelGroup* pages = panel.AddGroup(0);
  pages->SetCaption(u"Pages");
  pages->AddLinkItem(0)->SetCaption(u"Printer");
  pages->AddLinkItem(1)->SetCaption(u"Image files");
  TaskPanelScreenClick(panel, pages);
  EXPECT_EQ(owner.heard, (std::vector<UINT>{XTP_TPN_GROUPEXPANDING}));
  ASSERT_TRUE(pages->IsExpanded());
  owner.heard.clear();
  TaskPanelScreenClick(panel, pages->GetAt(1));
  EXPECT_EQ(owner.heard, (std::vector<UINT>{XTP_TPN_CLICK, 0, 1}));

  testsupport::TestFolder folder;
  int width = 0, height = 0;
  const std::vector<uint32_t> pixels =
      plat::ui::GrabWidgetForTesting(panel.m_hWnd, folder.Posix("panel.png"), &width, &height);
  ASSERT_EQ(width, 200);
  ASSERT_EQ(height, 300);
  const auto at = [&](int x, int y) { return pixels[static_cast<size_t>(y) * 200 + static_cast<size_t>(x)] & 0xFFFFFFu; };
  const COLORREF border = CXTPDrawHelpers::OfficeBorderColor();
  const uint32_t frame = (uint32_t{GetRValue(border)} << 16) | (uint32_t{GetGValue(border)} << 8) | GetBValue(border);
  for (const POINT p : {POINT{0, 0}, POINT{199, 150}, POINT{100, 299}, POINT{0, 299}}) EXPECT_EQ(at(p.x, p.y), frame);
  // Inside the border the panel's own background and caption bar show.
  const CRect caption = pages->GetHitTestRect();
  EXPECT_NE(at(2, 2), frame);
  EXPECT_NE(at(caption.left + 2, caption.top + 2), at(2, 2));
}
