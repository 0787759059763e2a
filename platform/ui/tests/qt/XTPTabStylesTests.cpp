// The toolkit's tab control on the screen (offscreen platform): at each
// position Qt's tab bar sits on that side of the page's frame, the page
// area the control answers is that frame and the current page fills it;
// the auto-size layout lets a row of long captions run past the control
// (Qt scrolls it) while the rows' layout keeps every tab inside it; a
// markup caption shows its text.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "controls/CommonControlsProbe.h"
#include "qt/CommonWidgetsTesting.h"
#include "qt/GuiProcess.h"
#include "ui/XTPTabControl.h"

using controltest::CommonControlsParent;
using plat::ui::CommonWidgetOfWindowForTesting;
using uiqttest::GuiProcess;

TEST_F(GuiProcess, TheToolkitsTabsSitOnTheirSideOfThePageAndTheRowsKeepEveryTabInside) {
  if (!StartGuiProcess()) return;
  CommonControlsParent parent;
  ASSERT_TRUE(parent.CreateEx(0, nullptr, u"pages", WS_OVERLAPPED | WS_VISIBLE, CRect(20, 20, 420, 320), nullptr, 0));
  CXTPTabControl tabs;
  ASSERT_TRUE(tabs.Create(WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, CRect(10, 10, 250, 210), &parent, 100));
  CWnd page;
  ASSERT_TRUE(page.Create(nullptr, u"", WS_CHILD | WS_VISIBLE, CRect(0, 0, 20, 20), &tabs, 2000));
  tabs.EnableMarkup(TRUE);
  ASSERT_NE(tabs.InsertItem(0, u"<TextBlock><Bold>Recent</Bold> files</TextBlock>", page.m_hWnd), nullptr);
  ASSERT_NE(tabs.InsertItem(1, u"Folders"), nullptr);
  EXPECT_EQ(CommonWidgetOfWindowForTesting(tabs).tabs, (std::vector<std::u16string>{u"Recent files", u"Folders"}));
  struct Side {
    XTPTabPosition position;
    // Whether a tab's rectangle lies on the side of the page's frame.
    bool (*beside)(const RECT& tab, const RECT& page);
  };
  const Side sides[] = {
      {xtpTabPositionTop, [](const RECT& t, const RECT& p) { return t.bottom <= p.top; }},
      {xtpTabPositionLeft, [](const RECT& t, const RECT& p) { return t.right <= p.left; }},
      {xtpTabPositionBottom, [](const RECT& t, const RECT& p) { return t.top >= p.bottom; }},
      {xtpTabPositionRight, [](const RECT& t, const RECT& p) { return t.left >= p.right; }},
  };
  for (const Side& s : sides) {
    tabs.GetPaintManager()->SetPosition(s.position);
    const plat::ui::CommonWidgetForTesting w = CommonWidgetOfWindowForTesting(tabs);
    ASSERT_EQ(w.tabRects.size(), 2u) << s.position;
    for (const RECT& tab : w.tabRects) EXPECT_TRUE(s.beside(tab, w.page)) << s.position;
    CRect area;
    tabs.GetClientRect(&area);
    SendMessageW(tabs, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(static_cast<RECT*>(&area)));
    tabs.ClientToScreen(&area);
    EXPECT_EQ(area, CRect(w.page)) << s.position;
    CRect at;
    page.GetWindowRect(&at);
    EXPECT_EQ(at, area) << s.position;
  }
  tabs.GetPaintManager()->SetPosition(xtpTabPositionTop);
  for (int i = 2; i < 4; ++i) ASSERT_NE(tabs.InsertItem(i, u"A caption far too long for the row"), nullptr);
  CRect control;
  tabs.GetWindowRect(&control);
  // The right edge of the last tab on the screen.
  const auto rowEnd = [&] {
    LONG end = control.left;
    for (const RECT& tab : CommonWidgetOfWindowForTesting(tabs).tabRects) end = std::max(end, tab.right);
    return end;
  };
  EXPECT_GT(rowEnd(), control.right);
  tabs.SetLayoutStyle(xtpTabLayoutMultiRow);
  EXPECT_LE(rowEnd(), control.right);
  tabs.SetLayoutStyle(xtpTabLayoutAutoSize);
  EXPECT_GT(rowEnd(), control.right);
}
