// The toolkit's task panel, headless: groups stack from the top with their
// links below an expanded group's caption; opening a group (by the program
// or a click on its caption) asks the owner first, who may keep it shut,
// and with the toolbox behaviour closes the group open before; a control
// item's window is placed across its group and shown only while the group
// is open; a click on a link tells the owner, and a click the owner leaves
// unanswered reaches it as a command with the link's id; a link shows
// its icon from the panel's image manager.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "gdi/XTPMarkup.h"
#include "ui/Mouse.h"
#include "ui/XTPTaskPanel.h"

namespace {

// What the owner heard: a notification's code with its item's or group's
// id (and whether a group opens), or a command's id (code 0).
struct TaskPanelHeard {
  WPARAM code;
  UINT id;
  BOOL expanding = FALSE;
  bool operator==(const TaskPanelHeard&) const = default;
};

class TaskPanelTestsOwner : public CWnd {
 public:
  std::vector<TaskPanelHeard> heard;
  bool keepGroups = false;
  bool answerClicks = false;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == XTPWM_TASKPANEL_NOTIFY && wParam == XTP_TPN_GROUPEXPANDING) {
      const auto* note = reinterpret_cast<const XTP_TPNGROUPEXPANDING*>(lParam);
      heard.push_back({wParam, note->pGroup->GetID(), note->bExpanding});
      return keepGroups ? TRUE : FALSE;
    }
    if (message == XTPWM_TASKPANEL_NOTIFY && wParam == XTP_TPN_CLICK) {
      heard.push_back({wParam, reinterpret_cast<CXTPTaskPanelItem*>(lParam)->GetID()});
      return answerClicks ? TRUE : FALSE;
    }
    if (message == WM_COMMAND) heard.push_back({0, LOWORD(wParam)});
    return CWnd::WindowProc(message, wParam, lParam);
  }
};

void TaskPanelTestsClick(CXTPTaskPanel& panel, const CXTPTaskPanelItem* item) {
  const CPoint at = item->GetHitTestRect().CenterPoint();
  panel.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(at.x, at.y));
  panel.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(at.x, at.y));
}

}  // namespace

TEST(XTPTaskPanel, GroupsOpenAsTheOwnerAllowsAndLinkClicksReachItAsCommands) {
  TaskPanelTestsOwner owner;
  ASSERT_TRUE(owner.Create(nullptr, u"", 0, CRect(0, 0, 400, 600), nullptr, 0));
  CXTPTaskPanel panel;
  ASSERT_TRUE(panel.Create(WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_TABSTOP, CRect(0, 0, 260, 500), &owner, 1000));
  panel.SetOwner(&owner);
  panel.SetBehaviour(xtpTaskPanelBehaviourToolbox);
  panel.SetTheme(0);
  panel.AllowDrag(FALSE);
  EXPECT_EQ(panel.GetBehaviour(), xtpTaskPanelBehaviourToolbox);
  EXPECT_FALSE(panel.IsAllowDrag());

  CXTPTaskPanelGroup* formulas = panel.AddGroup(0);
  formulas->SetCaption(u"Formula elements");
  formulas->SetTooltip(u"Parts of a formula");
  ASSERT_TRUE(formulas->SetExpanded(TRUE));
  const UINT linkIds[] = {0, 9, 10, 11};
  for (UINT id : linkIds) {
    CXTPTaskPanelGroupItem* link = formulas->AddLinkItem(id, id == 0 ? 0 : 2);
    ASSERT_NE(link, nullptr);
    link->SetCaption(id == 9 ? u"AND" : u"OR");
  }
  CXTPTaskPanelGroup* folders = panel.AddGroup(1);
  folders->SetCaption(u"Folders");
  CWnd tree;
  ASSERT_TRUE(tree.Create(nullptr, u"", WS_CHILD | WS_VISIBLE, CRect(0, 0, 0, 200), &panel, 1000));
  CXTPTaskPanelGroupItem* control = folders->AddControlItem(tree.m_hWnd);
  ASSERT_NE(control, nullptr);
  folders->SetItemsMargins(0, 0, 0, 0);
  EXPECT_EQ(panel.GetGroups()->GetCount(), 2);
  EXPECT_EQ(panel.FindGroup(1), folders);
  EXPECT_EQ(formulas->GetItemCount(), 4);
  EXPECT_EQ(formulas->GetTooltip(), CString(u"Parts of a formula"));
  // The program's SetExpanded asked the owner too.
  EXPECT_EQ(owner.heard, (std::vector<TaskPanelHeard>{{XTP_TPN_GROUPEXPANDING, 0, TRUE}}));

  // The open group's links lie below its caption, the closed group's items
  // nowhere, and its control's window is hidden.
  const CRect caption0 = formulas->GetHitTestRect();
  CRect previous = caption0;
  for (int i = 0; i < formulas->GetItemCount(); ++i) {
    const CRect link = formulas->GetAt(i)->GetHitTestRect();
    EXPECT_GE(link.top, previous.bottom) << i;
    EXPECT_EQ(panel.HitTestItem(link.CenterPoint()), formulas->GetAt(i)) << i;
    previous = link;
  }
  EXPECT_GT(folders->GetHitTestRect().top, previous.bottom);
  EXPECT_TRUE(control->GetHitTestRect().IsRectEmpty());
  EXPECT_EQ(tree.GetStyle() & WS_VISIBLE, 0u);

  struct Click {
    const char* what;
    bool answer;
    std::vector<TaskPanelHeard> heard;
  };
  const Click clicks[] = {{"left to the owner", false, {{XTP_TPN_CLICK, 10}, {0, 10}}},
                          {"answered by the owner", true, {{XTP_TPN_CLICK, 10}}}};
  for (const Click& c : clicks) {
    owner.heard.clear();
    owner.answerClicks = c.answer;
    TaskPanelTestsClick(panel, formulas->GetAt(2));
    EXPECT_EQ(owner.heard, c.heard) << c.what;
  }
  // A press on one link and a release on another is no click.
  owner.heard.clear();
  const CPoint from = formulas->GetAt(1)->GetHitTestRect().CenterPoint();
  const CPoint to = formulas->GetAt(3)->GetHitTestRect().CenterPoint();
  panel.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(from.x, from.y));
  panel.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(to.x, to.y));
  EXPECT_TRUE(owner.heard.empty());

  // The owner keeps the folders shut; then lets them open, which closes
  // the formula elements.
  owner.keepGroups = true;
  TaskPanelTestsClick(panel, folders);
  EXPECT_EQ(owner.heard, (std::vector<TaskPanelHeard>{{XTP_TPN_GROUPEXPANDING, 1, TRUE}}));
  EXPECT_FALSE(folders->IsExpanded());
  owner.heard.clear();
  owner.keepGroups = false;
  TaskPanelTestsClick(panel, folders);
  EXPECT_EQ(owner.heard, (std::vector<TaskPanelHeard>{{XTP_TPN_GROUPEXPANDING, 1, TRUE},
                                                      {XTP_TPN_GROUPEXPANDING, 0, FALSE}}));
  EXPECT_TRUE(folders->IsExpanded());
  EXPECT_FALSE(formulas->IsExpanded());
  EXPECT_TRUE(formulas->GetAt(0)->GetHitTestRect().IsRectEmpty());
  // The control fills its group's width (no margins) at its own height,
  // right below the caption.
  const CRect caption1 = folders->GetHitTestRect();
  EXPECT_EQ(caption1.top, caption0.bottom + 8);
  CRect placed;
  tree.GetWindowRect(&placed);
  panel.ScreenToClient(&placed);
  EXPECT_EQ(placed, CRect(caption1.left, caption1.bottom, caption1.right, caption1.bottom + 200));
  EXPECT_EQ(control->GetHitTestRect(), placed);
  EXPECT_NE(tree.GetStyle() & WS_VISIBLE, 0u);
  // In the toolbox a click on the open group keeps it open.
  owner.heard.clear();
  TaskPanelTestsClick(panel, folders);
  EXPECT_TRUE(owner.heard.empty());
  EXPECT_TRUE(folders->IsExpanded());

  // Painting draws the captions' bars; removing the groups leaves the
  // control's window to its owner.
  panel.UpdateWindow();
  uint32_t background = 0, bar = 0;
  ASSERT_TRUE(plat::gdi::ShowWindowPixels(panel.m_hWnd, [&](const BYTE* bits, int, int, int stride) {
    const auto at = [&](int x, int y) {
      return reinterpret_cast<const uint32_t*>(bits + static_cast<size_t>(y) * static_cast<size_t>(stride))[x] & 0xFFFFFF;
    };
    background = at(2, 2);
    bar = at(caption1.left + 2, caption1.top + 2);
  }));
  EXPECT_NE(bar, background);
  panel.RemoveAllGroups();
  EXPECT_EQ(panel.GetGroups()->GetCount(), 0);
  EXPECT_TRUE(::IsWindow(tree.m_hWnd));
  EXPECT_EQ(panel.HitTestItem(caption0.CenterPoint()), nullptr);
}

TEST(XTPTaskPanel, ALinkShowsItsIconFromThePanelsImageManager) {
  CXTPTaskPanel panel;
  ASSERT_TRUE(panel.Create(0, CRect(0, 0, 200, 120), nullptr, 0));
  // A strip of two 16 x 16 icons: blue, then red.
  CDC strip;
  strip.CreateCompatibleDC(nullptr);
  HBITMAP bitmap = CreateCompatibleBitmap(strip, 32, 16);
  HGDIOBJ old = SelectObject(strip, bitmap);
  strip.FillSolidRect(0, 0, 16, 16, RGB(0, 0, 255));
  strip.FillSolidRect(16, 0, 16, 16, RGB(255, 0, 0));
  SelectObject(strip, old);
  const UINT ids[] = {1, 2};
  ASSERT_TRUE(panel.GetImageManager()->SetIcons(bitmap, ids, 2, CSize(16, 16)));
  DeleteObject(bitmap);
  CXTPTaskPanelGroup* group = panel.AddGroup(0);
  group->ShowCaption(FALSE);
  ASSERT_TRUE(group->SetExpanded(TRUE));
  CXTPTaskPanelGroupItem* link = group->AddLinkItem(7, 2);
  link->SetCaption(u"Image files");
  EXPECT_TRUE(group->GetHitTestRect().IsRectEmpty());
  panel.UpdateWindow();
  const CRect at = link->GetHitTestRect();
  uint32_t icon = 0;
  ASSERT_TRUE(plat::gdi::ShowWindowPixels(panel.m_hWnd, [&](const BYTE* bits, int, int, int stride) {
    const int x = at.left + 8, y = at.top + at.Height() / 2;
    icon = reinterpret_cast<const uint32_t*>(bits + static_cast<size_t>(y) * static_cast<size_t>(stride))[x] & 0xFFFFFF;
  }));
  EXPECT_EQ(icon, 0xFF0000u);
}
