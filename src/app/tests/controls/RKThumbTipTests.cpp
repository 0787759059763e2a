// The thumbnail tip's grid and page without a database (every cell keeps
// the cell background): no ids gives one column and one row of height 0
// and only the footer; five ids in four columns give two rows and eight
// image slots; the same ids in another order keep the images, one id
// replaced builds them again; the footer escaped unless raw; a raw footer
// that shows the program's own pictures; the markup tip window for style 7
// only. RKThumbTipCatalogueTests.cpp shows the tip over a catalogue.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gdi/WinGdi.h"
#include "gdi/XTPMarkup.h"
#include "src/app/feedback/RKThumbTip.h"
#include "testsupport/DibCanvas.h"
#include "testsupport/FreshProcess.h"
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

// A 4 x 4 picture of the colour under the id in the program's global image manager.
void ThumbTipGlobalPicture(UINT id, COLORREF colour) {
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP picture = CreateCompatibleBitmap(dc, 4, 4);
  HGDIOBJ old = SelectObject(dc, picture);
  const RECT all{0, 0, 4, 4};
  HBRUSH brush = CreateSolidBrush(colour);
  FillRect(dc, &all, brush);
  SelectObject(dc, old);
  EXPECT_TRUE(XTPImageManager()->SetIcons(picture, &id, 1, CSize(4, 4)));
  DeleteObject(brush);
  DeleteObject(picture);
  DeleteDC(dc);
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

// A raw footer that shows pictures gets the program's global ones in the
// tip's own manager, so its context draws them; the thumbnails then take
// ids above the highest that markup can name. A plain footer leaves the
// manager to the thumbnails.
TEST(RKThumbTip, ARawFooterShowsTheProgramsPicturesAndTheThumbnailsTakeIdsAboveThem) {
  if (!testsupport::InFreshProcess()) return;  // it fills the program's global image manager
  ThumbTipGlobalPicture(105, RGB(200, 0, 0));
  ThumbTipGlobalPicture(1500, RGB(0, 200, 0));
  ThumbTipGlobalPicture(20000, RGB(0, 0, 200));  // beyond what markup names
  CRKThumbTip tip;
  tip.SetFileIds({7, 8});
  tip.SetText(u"two files", false);
  tip.GetMarkup();
  EXPECT_EQ(tip.GetFirstImageId(), CRKThumbTip::kFirstImageId);
  EXPECT_FALSE(tip.GetThumbImageManager()->IsImage(105));

  tip.SetText(u"<TextBlock><Image Source='105'/> two files</TextBlock>", true);
  EXPECT_TRUE(tip.AreImagesDirty()) << "the footer's pictures join when the images are built";
  const CString page = tip.GetMarkup();
  EXPECT_EQ(tip.GetFirstImageId(), 1501);
  for (const char16_t* cell : {u"<Image Source='1501'>", u"<Image Source='1502'>"})
    EXPECT_NE(page.str().find(cell), std::u16string::npos) << plat::ToUtf8(page.str());
  for (UINT id : {105u, 1500u, 1501u, 1502u}) EXPECT_TRUE(tip.GetThumbImageManager()->IsImage(id)) << id;
  EXPECT_TRUE(ThumbTipParses(tip, page));

  CXTPMarkupUIElement* footer = tip.GetThumbMarkupContext()->Parse(u"<Image Source='105'/>");
  ASSERT_NE(footer, nullptr);
  testsupport::DibCanvas canvas(10, 10);
  canvas.Fill(RGB(255, 255, 255));
  const RECT all{0, 0, 10, 10};
  XTPMarkupRenderElement(footer, canvas.Dc(), &all);
  XTPMarkupReleaseElement(footer);
  EXPECT_GT(canvas.Count(RGB(200, 0, 0)), 0) << "the tip's context draws the program's picture";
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
