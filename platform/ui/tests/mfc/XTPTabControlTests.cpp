// The toolkit's tab control, headless: its items keep captions, tool tips,
// data and pages; the current tab's page fills the page area and every
// other page is hidden, whether the program selects (telling the parent
// nothing) or the user does (TCN_SELCHANGING, which a subclass's reflected
// entry may veto, then TCN_SELCHANGE); the paint manager puts the tabs
// below their page.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "controls/CommonControlsProbe.h"
#include "ui/Keyboard.h"
#include "ui/XTPTabControl.h"
#include "win32/TextConv.h"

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

// The toolkit's styles, headless: each position puts the tabs' row on its
// side of the page (the window's style says which) and the current page
// fills what is left; the rows' layout asks for every tab at once
// (TCS_MULTILINE); markup captions show the text they lay out, while the
// item keeps the markup; appearance and reordering are kept as chosen.
TEST(XTPTabControl, EachPositionPutsTheTabsOnItsSideAndTheStylesAreKept) {
  CommonControlsParent parent;
  ASSERT_TRUE(parent.Create(nullptr, u"", 0, CRect(0, 0, 400, 300), nullptr, 0));
  CXTPTabControl tabs;
  ASSERT_TRUE(tabs.Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 300, 200), &parent, 100));
  CWnd page;
  ASSERT_TRUE(page.Create(nullptr, u"", WS_CHILD | WS_VISIBLE, CRect(0, 0, 20, 20), &tabs, 2000));
  ASSERT_NE(tabs.InsertItem(0, u"Recent", page.m_hWnd), nullptr);
  struct Side {
    XTPTabPosition position;
    DWORD style;  // of TCS_BOTTOM | TCS_VERTICAL
    // Which edge of the client area the page area leaves for the row.
    LONG CRect::*edge;
  };
  const Side sides[] = {{xtpTabPositionLeft, TCS_VERTICAL, &CRect::left},
                        {xtpTabPositionRight, TCS_VERTICAL | TCS_RIGHT, &CRect::right},
                        {xtpTabPositionBottom, TCS_BOTTOM, &CRect::bottom},
                        {xtpTabPositionTop, 0, &CRect::top}};
  for (const Side& s : sides) {
    tabs.GetPaintManager()->SetPosition(s.position);
    EXPECT_EQ(tabs.GetPaintManager()->GetPosition(), s.position);
    EXPECT_EQ(tabs.GetStyle() & (TCS_BOTTOM | TCS_VERTICAL), s.style) << s.position;
    CRect client, area;
    tabs.GetClientRect(&client);
    area = client;
    SendMessageW(tabs, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(static_cast<RECT*>(&area)));
    // The row's side gives up more than the frame the other sides lose.
    for (LONG CRect::*edge : {&CRect::left, &CRect::top, &CRect::right, &CRect::bottom}) {
      const LONG lost = std::abs(area.*edge - client.*edge);
      if (edge == s.edge)
        EXPECT_GT(lost, 10) << s.position;
      else
        EXPECT_LT(lost, 10) << s.position;
    }
    CRect at;
    page.GetWindowRect(&at);
    tabs.ScreenToClient(&at);
    EXPECT_EQ(at, area) << s.position;
  }
  EXPECT_EQ(tabs.GetLayoutStyle(), xtpTabLayoutAutoSize);
  tabs.SetLayoutStyle(xtpTabLayoutMultiRow);
  EXPECT_EQ(tabs.GetLayoutStyle(), xtpTabLayoutMultiRow);
  EXPECT_NE(tabs.GetStyle() & TCS_MULTILINE, 0u);
  tabs.SetLayoutStyle(xtpTabLayoutAutoSize);
  EXPECT_EQ(tabs.GetStyle() & TCS_MULTILINE, 0u);
  tabs.SetAppearance(10);
  EXPECT_EQ(tabs.GetAppearance(), 10);
  tabs.SetAllowReorder(FALSE);
  EXPECT_FALSE(tabs.IsAllowReorder());

  auto shownText = [&](int index) {
    char16_t text[64]{};
    TCITEMW shown{};
    shown.mask = TCIF_TEXT;
    shown.pszText = text;
    shown.cchTextMax = 64;
    SendMessageW(tabs, TCM_GETITEMW, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&shown));
    return std::u16string(text);
  };
  const char16_t* markup = u"<TextBlock><Bold>Recent</Bold> files</TextBlock>";
  struct Caption {
    const char16_t* caption;
    bool markup;
    std::u16string shown;
  };
  const Caption captions[] = {{markup, false, markup},
                              {markup, true, u"Recent files"},
                              // Not markup: shown as it is, its ampersand doubled
                              // for the tab window, which reads one as a mnemonic.
                              {u"Folders & <places", true, u"Folders && <places"},
                              {u"<Border><TextBlock>Framed</TextBlock></Border>", true,
                               u"<Border><TextBlock>Framed</TextBlock></Border>"}};
  for (const Caption& c : captions) {
    tabs.EnableMarkup(c.markup ? TRUE : FALSE);
    EXPECT_EQ(tabs.IsMarkupEnabled(), c.markup ? TRUE : FALSE);
    tabs.GetItem(0)->SetCaption(c.caption);
    EXPECT_EQ(shownText(0), c.shown) << plat::ToUtf8(c.caption);
    EXPECT_EQ(tabs.GetItem(0)->GetCaption(), CString(c.caption));
  }
  // Switching markup off shows the caption as given again; a new tab shows
  // its markup's text at once.
  tabs.GetItem(0)->SetCaption(markup);
  tabs.EnableMarkup(FALSE);
  EXPECT_EQ(shownText(0), markup);
  tabs.EnableMarkup(TRUE);
  EXPECT_EQ(shownText(0), u"Recent files");
  ASSERT_NE(tabs.InsertItem(1, u"<TextBlock>Folders</TextBlock>"), nullptr);
  EXPECT_EQ(shownText(1), u"Folders");
}
