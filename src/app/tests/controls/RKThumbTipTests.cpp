// The thumbnail tip's grid and page without a database (every cell keeps
// the cell background): no ids gives one column and one row of height 0
// and only the footer; five ids in four columns give two rows and eight
// image slots; the same ids in another order keep the images, one id
// replaced builds them again; the footer escaped unless raw; the markup tip
// window for style 7 only.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gdi/XTPMarkup.h"
#include "src/app/RKThumbTip.h"
#include "win32/TextConv.h"

namespace {

size_t ThumbTipCount(const CString& text, const char16_t* part) {
  size_t n = 0;
  for (size_t at = text.str().find(part); at != std::u16string::npos; at = text.str().find(part, at + 1)) ++n;
  return n;
}

bool ThumbTipParses(CRKThumbTip& tip, const CString& markup) {
  CXTPMarkupUIElement* element = tip.GetThumbMarkupContext()->Parse(markup);
  const bool parsed = element != nullptr;
  EXPECT_TRUE(parsed) << plat::ToUtf8(tip.GetThumbMarkupContext()->GetLastParseError().str());
  XTPMarkupReleaseElement(element);
  return parsed;
}

}  // namespace

TEST(RKThumbTip, NoIdsGiveOneColumnAndOneEmptyRowAndOnlyTheFooter) {
  CRKThumbTip tip;
  EXPECT_EQ(tip.GetColumnCount(), 1u);
  EXPECT_EQ(tip.GetRowCount(), 1u);
  const CString page = tip.GetMarkup();
  EXPECT_EQ(ThumbTipCount(page, u"<ColumnDefinition Width='68'/>"), 1u);
  EXPECT_EQ(ThumbTipCount(page, u"<RowDefinition Height='0'/>"), 1u);
  EXPECT_EQ(ThumbTipCount(page, u"Grid.Row="), 0u) << "no cells";
  EXPECT_EQ(tip.GetMaxTipWidth(), 84) << "one column: 60 + 2 * 2 + 10, plus 10";
  EXPECT_TRUE(ThumbTipParses(tip, page));

  tip.SetText(u"12 files", false);
  const CString withText = tip.GetMarkup();
  EXPECT_EQ(tip.GetMaxTipWidth(), 300) << "raised for the text";
  EXPECT_NE(withText.str().find(u"<TextBlock Foreground='#ffffff' TextWrapping='Wrap'>12 files</TextBlock>"),
            std::u16string::npos)
      << plat::ToUtf8(withText.str());
  EXPECT_TRUE(ThumbTipParses(tip, withText));
}

TEST(RKThumbTip, FiveIdsInFourColumnsGiveTwoRowsAndEightSlots) {
  CRKThumbTip tip;
  tip.SetFileIds({11, 12, 13, 14, 15});
  EXPECT_EQ(tip.GetColumnCount(), 4u);
  EXPECT_EQ(tip.GetRowCount(), 2u);
  const CString page = tip.GetMarkup();
  EXPECT_EQ(ThumbTipCount(page, u"<RowDefinition Height='68'/>"), 2u);
  EXPECT_EQ(ThumbTipCount(page, u"<ColumnDefinition Width='68'/>"), 4u);
  EXPECT_EQ(ThumbTipCount(page, u"Grid.Row="), 5u);
  EXPECT_NE(page.str().find(u"Grid.Row='1' Grid.Column='0'"), std::u16string::npos) << "the fifth in the second row";
  EXPECT_NE(page.str().find(u"<Image Source='1004'>"), std::u16string::npos);
  const int first = tip.GetFirstImageId();
  for (int slot = 0; slot < 8; ++slot) EXPECT_TRUE(tip.GetThumbImageManager()->IsImage(UINT(first + slot))) << slot;
  EXPECT_FALSE(tip.GetThumbImageManager()->IsImage(UINT(first + 8)));
  EXPECT_EQ(tip.GetThumbImageManager()->GetImageSize(UINT(first + 7)), CSize(60, 60));
  EXPECT_TRUE(ThumbTipParses(tip, page));
}

TEST(RKThumbTip, ImagesAreBuiltAgainOnlyWhenTheSetOfIdsChanges) {
  CRKThumbTip tip;
  tip.SetFileIds({1, 2, 3});
  tip.GetMarkup();
  ASSERT_FALSE(tip.AreImagesDirty());
  struct Case {
    const char* what;
    std::vector<UINT> ids;
    bool rebuild;
  } cases[] = {
      {"the same ids in another order", {3, 1, 2}, false},
      {"one id replaced", {3, 1, 4}, true},
      {"one id more", {3, 1, 4, 5}, true},
      {"one id fewer", {3, 1, 4}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    tip.SetFileIds(c.ids);
    EXPECT_EQ(tip.AreImagesDirty(), c.rebuild);
    tip.GetMarkup();
    EXPECT_FALSE(tip.AreImagesDirty());
  }
  EXPECT_EQ(tip.GetFileIds(), (std::vector<UINT>{3, 1, 4})) << "the order given is the order shown";
  tip.LoadSettings();
  EXPECT_TRUE(tip.AreImagesDirty()) << "new settings, new images";
  EXPECT_EQ(tip.m_nOwnerKey1, 0);
}

TEST(RKThumbTip, AFooterWithMarkupCharactersShowsThemUnlessRaw) {
  CRKThumbTip tip;
  tip.SetText(u"a < b & c", false);
  CString page = tip.GetMarkup();
  EXPECT_NE(page.str().find(u">a &lt; b &amp; c</TextBlock>"), std::u16string::npos) << plat::ToUtf8(page.str());
  EXPECT_TRUE(ThumbTipParses(tip, page));
  tip.SetText(u"<TextBlock><Bold>raw</Bold></TextBlock>", true);
  page = tip.GetMarkup();
  EXPECT_NE(page.str().find(u"<Border Margin='2,5,2,0'><TextBlock><Bold>raw</Bold></TextBlock></Border>"),
            std::u16string::npos);
  EXPECT_TRUE(ThumbTipParses(tip, page));
}

TEST(RKThumbTip, TheMarkupStyleHasItsOwnTipWindow) {
  CWnd owner;
  ASSERT_TRUE(owner.CreateEx(0, nullptr, u"thumb tip owner", WS_POPUP, CRect(0, 0, 100, 100), nullptr, 0));
  struct Case {
    XTPToolTipStyle style;
    bool own;
  } cases[] = {{xtpToolTipMarkup, true}, {xtpToolTipOffice, false}};
  for (const Case& c : cases) {
    CRKThumbTip tip;
    tip.SetStyle(c.style);
    std::unique_ptr<CWnd> window(tip.CreateToolTip(&owner));
    ASSERT_NE(window, nullptr) << c.style;
    EXPECT_EQ(dynamic_cast<CRKThumbTip::CRKMarkupToolTip*>(window.get()) != nullptr, c.own) << c.style;
    window->DestroyWindow();
  }
  owner.DestroyWindow();
}
