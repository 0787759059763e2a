// The toolkit's tab control, headless: its items keep captions, tool tips,
// data and pages; the current tab's page fills the page area and every
// other page is hidden, whether the program selects (telling the parent
// nothing) or the user does (TCN_SELCHANGING, which a subclass's reflected
// entry may veto, then TCN_SELCHANGE); the paint manager puts the tabs
// below their page.
#include <gtest/gtest.h>

#include <vector>

#include "controls/CommonControlsProbe.h"
#include "ui/Keyboard.h"
#include "ui/XTPTabControl.h"

using controltest::CommonControlsParent;
using controltest::CommonHeard;

// A program's tab class: it keeps the tab while told to.
class XTPTabControlTestsTabs : public CXTPTabControl {
 public:
  bool keep = false;
  int changing = 0;

 protected:
  void OnSelChanging(NMHDR*, LRESULT* pResult) {
    ++changing;
    *pResult = keep ? TRUE : FALSE;
  }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(XTPTabControlTestsTabs, CXTPTabControl)
  ON_NOTIFY_REFLECT(TCN_SELCHANGING, OnSelChanging)
END_MESSAGE_MAP()

TEST(XTPTabControl, TheCurrentTabsPageFillsThePageAreaAndTheOthersHide) {
  CommonControlsParent parent;
  ASSERT_TRUE(parent.Create(nullptr, u"", 0, CRect(0, 0, 400, 300), nullptr, 0));
  XTPTabControlTestsTabs tabs;
  ASSERT_TRUE(tabs.Create(WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, CRect(0, 0, 300, 200), &parent, 100));
  CWnd pages[3];
  for (int i = 0; i < 3; ++i)
    ASSERT_TRUE(pages[i].Create(nullptr, u"", WS_CHILD | WS_VISIBLE, CRect(0, 0, 20, 20), &tabs, 2000 + i));
  const char16_t* captions[] = {u"Recent", u"Folders", u"Categories"};
  for (int i = 0; i < 3; ++i) {
    CXTPTabManagerItem* item = tabs.InsertItem(i, captions[i], pages[i].m_hWnd);
    ASSERT_NE(item, nullptr);
    item->SetData(static_cast<DWORD_PTR>(100 + i));
  }
  EXPECT_EQ(tabs.GetItemCount(), 3);
  EXPECT_EQ(tabs.GetItem(1)->GetCaption(), CString(u"Folders"));
  EXPECT_EQ(tabs.GetItem(2)->GetData(), 102u);
  EXPECT_EQ(tabs.GetItem(2)->GetIndex(), 2);
  tabs.GetItem(1)->SetTooltip(u"Folders used lately");
  EXPECT_EQ(tabs.GetItem(1)->GetTooltip(), CString(u"Folders used lately"));
  tabs.GetItem(1)->SetCaption(u"Places");
  TCITEMW shown{};
  char16_t text[16]{};
  shown.mask = TCIF_TEXT;
  shown.pszText = text;
  shown.cchTextMax = 16;
  ASSERT_TRUE(SendMessageW(tabs, TCM_GETITEMW, 1, reinterpret_cast<LPARAM>(&shown)));
  EXPECT_EQ(std::u16string(text), u"Places");
  CRect area;
  tabs.GetClientRect(&area);
  SendMessageW(tabs, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(static_cast<RECT*>(&area)));
  auto shownPage = [&] {
    std::vector<bool> visible;
    for (CWnd& page : pages) visible.push_back((page.GetStyle() & WS_VISIBLE) != 0);
    return visible;
  };
  // The first tab is current: its page fills the page area.
  EXPECT_EQ(shownPage(), (std::vector<bool>{true, false, false}));
  CRect at;
  pages[0].GetWindowRect(&at);
  tabs.ScreenToClient(&at);
  EXPECT_EQ(at, area);
  // The program's choice tells nothing; the user's asks first.
  tabs.SetCurSel(2);
  EXPECT_TRUE(tabs.GetItem(2)->IsSelected());
  EXPECT_EQ(shownPage(), (std::vector<bool>{false, false, true}));
  EXPECT_EQ(tabs.changing, 0);
  tabs.GetItem(0)->Select();
  struct Choice {
    bool keep;
    int current;
    std::vector<bool> shown;
    std::vector<UINT> parentHeard;
  };
  const Choice choices[] = {{true, 0, {true, false, false}, {TCN_SELCHANGING}},
                            {false, 1, {false, true, false}, {TCN_SELCHANGING, TCN_SELCHANGE}}};
  for (const Choice& c : choices) {
    parent.heard.clear();
    tabs.keep = c.keep;
    SendMessageW(tabs, WM_KEYDOWN, VK_RIGHT, 0);
    EXPECT_EQ(tabs.GetCurSel(), c.current) << c.keep;
    EXPECT_EQ(shownPage(), c.shown) << c.keep;
    std::vector<UINT> codes;
    for (const CommonHeard& h : parent.heard) codes.push_back(h.code);
    // The parent's window hears both; the subclass's reflected entry answers.
    EXPECT_EQ(codes, c.parentHeard) << c.keep;
  }
  EXPECT_EQ(tabs.changing, 2);
  // Below the page: the tab control's style says so, and the page follows.
  tabs.GetPaintManager()->SetPosition(xtpTabPositionBottom);
  EXPECT_NE(tabs.GetStyle() & TCS_BOTTOM, 0u);
  EXPECT_EQ(tabs.GetPaintManager()->GetPosition(), xtpTabPositionBottom);
  tabs.GetPaintManager()->DisableLunaColors(TRUE);
  EXPECT_TRUE(tabs.GetPaintManager()->IsLunaColorsDisabled());
  // Deleting tabs leaves their pages to their owners.
  tabs.DeleteItem(0);
  EXPECT_EQ(tabs.GetItem(0)->GetData(), 101u);
  tabs.DeleteAllItems();
  EXPECT_EQ(tabs.GetItemCount(), 0);
  EXPECT_TRUE(::IsWindow(pages[1].m_hWnd));
}
