// The toolkit's tab control on the screen (offscreen platform): at each
// position Qt's tab bar sits on that side of the page's frame, the page
// area the control answers is that frame and the current page fills it;
// the auto-size layout lets a row of long captions run past the control
// (Qt scrolls it) while the rows' layout keeps every tab inside it; a
// markup caption shows its text; the images show at the list's size and
// the paint manager's button margin makes every tab taller by what it adds;
// each tab's rectangle and the tab under a point are what the screen shows;
// a tab's own colour fills its face until it is given back; only a
// closable tab shows a close button, and its click reaches the control;
// with tips on, a tab's tip shows while the pointer rests on it.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "controls/CommonControlsProbe.h"
#include "qt/CommonWidgetsTesting.h"
#include "qt/GuiProcess.h"
#include "gdi/CommCtrl.h"
#include "testsupport/Eventually.h"
#include "testsupport/OffscreenGui.h"
#include "testsupport/TestFolder.h"
#include "ui/WidgetTesting.h"
#include "ui/XTPTabControl.h"
#include "ui/XTPToolTip.h"
#include "user/GuiHost.h"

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

TEST_F(GuiProcess, TheToolkitsTabsShowTheirImagesAtTheListsSizeAndTheButtonMarginMakesThemTaller) {
  if (!StartGuiProcess()) return;
  CommonControlsParent parent;
  ASSERT_TRUE(parent.CreateEx(0, nullptr, u"pages", WS_OVERLAPPED | WS_VISIBLE, CRect(20, 20, 520, 420), nullptr, 0));
  CXTPTabControl tabs;
  ASSERT_TRUE(tabs.Create(WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, CRect(10, 10, 450, 350), &parent, 100));
  CWnd page;
  ASSERT_TRUE(page.Create(nullptr, u"", WS_CHILD | WS_VISIBLE, CRect(0, 0, 20, 20), &tabs, 2000));
  HIMAGELIST images = ImageList_Create(32, 32, ILC_COLOR32, 2, 0);
  ASSERT_NE(images, nullptr);
  HDC screen = GetDC(nullptr);
  HBITMAP strip = CreateCompatibleBitmap(screen, 64, 32);
  ReleaseDC(nullptr, screen);
  ASSERT_EQ(ImageList_Add(images, strip, nullptr), 0);
  DeleteObject(strip);
  tabs.SetImageList(images);
  EXPECT_EQ(tabs.GetImageList(), images);
  ASSERT_NE(tabs.InsertItem(0, u"Pack", page.m_hWnd, 0), nullptr);
  ASSERT_NE(tabs.InsertItem(1, u"Restore", nullptr, 1), nullptr);
  ASSERT_NE(tabs.InsertItem(2, u"Notes"), nullptr);
  plat::ui::CommonWidgetForTesting w = CommonWidgetOfWindowForTesting(tabs);
  EXPECT_EQ(w.tabIcons, (std::vector<bool>{true, true, false}));
  EXPECT_EQ(w.tabIconWidth, 32);
  EXPECT_EQ(w.tabIconHeight, 32);
  const auto height = [](const RECT& r) { return r.bottom - r.top; };
  const LONG tabBefore = height(w.tabRects[0]);
  const LONG pageBefore = height(w.page);
  EXPECT_EQ(tabs.GetPaintManager()->GetButtonMargin(), CRect(0, 0, 0, 0));
  // 2 more at the top and 2 at the bottom of each tab; the page gives them up.
  tabs.GetPaintManager()->SetButtonMargin(CRect(0, 2, 0, 2));
  EXPECT_EQ(tabs.GetPaintManager()->GetButtonMargin(), CRect(0, 2, 0, 2));
  w = CommonWidgetOfWindowForTesting(tabs);
  EXPECT_EQ(height(w.tabRects[0]), tabBefore + 4);
  EXPECT_EQ(height(w.page), pageBefore - 4);
  CRect at, area;
  tabs.GetClientRect(&area);
  SendMessageW(tabs, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(static_cast<RECT*>(&area)));
  tabs.ClientToScreen(&area);
  page.GetWindowRect(&at);
  EXPECT_EQ(at, area);
  EXPECT_EQ(area, CRect(w.page));
  tabs.DeleteAllItems();
  tabs.SetImageList(nullptr);
  ImageList_Destroy(images);
}

TEST_F(GuiProcess, TheToolkitsTabsAnswerWhereEachTabIsAndAColouredTabShowsItsColour) {
  if (!StartGuiProcess()) return;
  CommonControlsParent parent;
  ASSERT_TRUE(parent.CreateEx(0, nullptr, u"pages", WS_OVERLAPPED | WS_VISIBLE, CRect(20, 20, 420, 320), nullptr, 0));
  CXTPTabControl tabs;
  ASSERT_TRUE(tabs.Create(WS_CHILD | WS_VISIBLE, CRect(10, 10, 350, 210), &parent, 100));
  for (int i = 0; i < 3; ++i) ASSERT_NE(tabs.InsertItem(i, i == 1 ? u"Second" : u"Tab"), nullptr);
  tabs.SetCurSel(0);
  const plat::ui::CommonWidgetForTesting w = CommonWidgetOfWindowForTesting(tabs);
  ASSERT_EQ(w.tabRects.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    CRect rect;
    ASSERT_TRUE(::SendMessageW(tabs, TCM_GETITEMRECT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&rect)));
    tabs.ClientToScreen(&rect);
    EXPECT_EQ(rect, CRect(w.tabRects[static_cast<size_t>(i)])) << i;
    TCHITTESTINFO hit{};
    hit.pt = rect.CenterPoint();
    tabs.ScreenToClient(&hit.pt);
    EXPECT_EQ(::SendMessageW(tabs, TCM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)), i);
    EXPECT_EQ(hit.flags, static_cast<UINT>(TCHT_ONITEM));
  }
  TCHITTESTINFO below{};
  below.pt = POINT{5, 150};
  EXPECT_EQ(::SendMessageW(tabs, TCM_HITTEST, 0, reinterpret_cast<LPARAM>(&below)), -1);
  EXPECT_EQ(below.flags, static_cast<UINT>(TCHT_NOWHERE));
  CRect none;
  EXPECT_FALSE(::SendMessageW(tabs, TCM_GETITEMRECT, 3, reinterpret_cast<LPARAM>(&none)));

  // The pixels of the second tab's face that are pure blue.
  CRect second;
  ::SendMessageW(tabs, TCM_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&second));
  testsupport::TestFolder folder;
  const auto blue = [&] {
    int width = 0, height = 0;
    const std::vector<uint32_t> pixels =
        plat::ui::GrabWidgetForTesting(tabs.m_hWnd, folder.Posix("tabs.png"), &width, &height);
    int count = 0;
    for (int y = second.top; y < second.bottom && y < height; ++y)
      for (int x = second.left; x < second.right && x < width; ++x)
        count += (pixels[static_cast<size_t>(y * width + x)] & 0xFFFFFF) == 0x0000FF;
    return count;
  };
  EXPECT_EQ(blue(), 0);
  tabs.GetItem(1)->SetColor(RGB(0, 0, 255));
  EXPECT_EQ(tabs.GetItem(1)->GetColor(), RGB(0, 0, 255));
  EXPECT_GT(blue(), second.Width() * second.Height() / 3);
  tabs.GetItem(1)->SetColor(CXTPTabManagerItem::kColorNone);
  EXPECT_EQ(blue(), 0);
}

// A tab control that records which tabs' close buttons were clicked.
class XTPTabStylesClosing : public CXTPTabControl {
 public:
  std::vector<int> closed;

 protected:
  void OnItemClose(CXTPTabManagerItem* pItem) override { closed.push_back(pItem->GetIndex()); }
};

TEST_F(GuiProcess, OnlyAClosableTabShowsACloseButtonAndItsClickReachesTheControl) {
  if (!StartGuiProcess()) return;
  CommonControlsParent parent;
  ASSERT_TRUE(parent.CreateEx(0, nullptr, u"pages", WS_OVERLAPPED | WS_VISIBLE, CRect(20, 20, 420, 320), nullptr, 0));
  XTPTabStylesClosing tabs;
  ASSERT_TRUE(tabs.Create(WS_CHILD | WS_VISIBLE, CRect(10, 10, 350, 210), &parent, 100));
  for (int i = 0; i < 3; ++i) ASSERT_NE(tabs.InsertItem(i, u"Tab"), nullptr);
  tabs.GetItem(2)->SetClosable(TRUE);
  EXPECT_TRUE(tabs.GetItem(2)->IsClosable());
  plat::ui::CommonWidgetForTesting w = CommonWidgetOfWindowForTesting(tabs);
  ASSERT_EQ(w.tabCloseButtons.size(), 3u);
  EXPECT_TRUE(::IsRectEmpty(&w.tabCloseButtons[0]));
  EXPECT_TRUE(::IsRectEmpty(&w.tabCloseButtons[1]));
  ASSERT_FALSE(::IsRectEmpty(&w.tabCloseButtons[2]));
  const CRect button(w.tabCloseButtons[2]);
  EXPECT_TRUE(CRect(w.tabRects[2]).PtInRect(button.CenterPoint()));
  EXPECT_FALSE(plat::ui::ClickTabCloseButtonForTesting(tabs.m_hWnd, 1));
  ASSERT_TRUE(plat::ui::ClickTabCloseButtonForTesting(tabs.m_hWnd, 2));
  EXPECT_EQ(tabs.closed, (std::vector<int>{2}));
  tabs.GetItem(2)->SetClosable(FALSE);
  w = CommonWidgetOfWindowForTesting(tabs);
  EXPECT_TRUE(::IsRectEmpty(&w.tabCloseButtons[2]));
}

TEST_F(GuiProcess, ATabsTipShowsWhileThePointerRestsOnItAndOnlyWithTipsOn) {
  if (!StartGuiProcess()) return;
  CommonControlsParent parent;
  ASSERT_TRUE(parent.CreateEx(0, nullptr, u"pages", WS_OVERLAPPED | WS_VISIBLE, CRect(20, 20, 420, 320), nullptr, 0));
  CXTPTabControl tabs;
  ASSERT_TRUE(tabs.Create(WS_CHILD | WS_VISIBLE, CRect(10, 10, 350, 210), &parent, 100));
  for (int i = 0; i < 3; ++i) ASSERT_NE(tabs.InsertItem(i, u"Folders"), nullptr);
  tabs.GetItem(1)->SetTooltip(u"The folders of the catalogue");
  tabs.GetItem(2)->SetTooltip(u"Found files");
  tabs.GetToolTipContext()->SetDelayTime(TTDT_INITIAL, 30);
  const auto pump = [] {
    while (plat::ui::detail::PumpQueuedMessages(1000) > 0) {
    }
  };
  constexpr int kQtMove = 5;
  const auto moveTo = [&](int index) {
    CRect rect;
    ASSERT_TRUE(::SendMessageW(tabs.m_hWnd, TCM_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&rect)));
    POINT screen = rect.CenterPoint();
    tabs.ClientToScreen(&screen);
    plat::ui::MouseEventForTesting mouse;
    mouse.type = kQtMove;
    mouse.screen = screen;
    ASSERT_TRUE(plat::ui::SendMouseEventForTesting(tabs.m_hWnd, mouse));
    pump();
  };
  // The tab whose tip shows, -1 for none.
  const auto shows = [&](int index) {
    return testsupport::Eventually([&] {
      pump();
      CWnd* tip = tabs.GetToolTipContext()->GetToolTip();
      const bool visible =
          tip && ::IsWindowVisible(tip->m_hWnd) && plat::ui::WidgetOfWindowForTesting(tip->m_hWnd).visible;
      return index < 0 ? !visible : visible && tabs.GetToolTipContext()->GetCurrentHit() == index;
    });
  };
  // Tips off: nothing on a tab that has one.
  moveTo(1);
  EXPECT_TRUE(shows(-1));
  EXPECT_EQ(tabs.GetToolTipContext()->GetToolTip(), nullptr);
  tabs.EnableToolTips();
  moveTo(0);
  EXPECT_TRUE(shows(-1));
  moveTo(1);
  EXPECT_TRUE(shows(1));
  moveTo(2);
  EXPECT_TRUE(shows(2));
  moveTo(0);
  EXPECT_TRUE(shows(-1));
  tabs.DestroyWindow();
  parent.DestroyWindow();
}
