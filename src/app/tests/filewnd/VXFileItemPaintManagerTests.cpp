// The cell element painters, their pixels read from a 32-bit DIB the test
// draws into (strips of the test's resource file: a red star, a blue reject
// mark, a green rating button, white state icons), the cursor held away:
// - stars: rating 3 without hover, three filled and two empty; hover 5 over
//   a hovered cell, five at full alpha; a rejected file, the reject mark
//   centred and no star; a cell without a label framed in the star style
//   and not in the number style;
// - category colours: seven in 30 pixels draw five of 6 pixels, one in 4
//   pixels fills 4, an entry with neither enabling byte leaves a gap;
// - a hidden state icon takes no place;
// - header and footer markup, and a text that does not parse draws nothing;
// - a markup text drawn again from its kept tree, into rectangles of other
//   sizes, gives the pixels of a fresh parse; each text is parsed once until
//   the metrics are refreshed, and the least recently drawn goes first;
// - the frame contrast of "filewnd.hladjust" and the caption line heights;
// - the group painter calls the elements in their order.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/VXProperty.h"
#include "gdi/AfxGdi.h"
#include "gdi/WinGdi.h"
#include "gdi/XTPMarkup.h"
#include "gui/RKPaintManager.h"
#include "imaging/VXPIP.h"
#include "src/app/filewnd/VXFileGroupPaintManager.h"
#include "src/app/filewnd/VXFileWndItem.h"
#include "src/app/filewnd/VXFileWndMarkupCache.h"
#include "src/app/tests/filewnd/FileWndTestSupport.h"

using filewndtest::FileWndTest;

namespace {

constexpr COLORREF kPaintTestGround = RGB(7, 7, 7);
constexpr COLORREF kPaintTestBack = RGB(100, 100, 100);

// A DIB of the size filled with the ground colour, and a DC on it.
class PaintTestCanvas {
 public:
  PaintTestCanvas(int width, int height) : width_(width), height_(height) {
    const BITMAPINFO info = VXPIP::DibInfo32(width, height);
    bitmap_ = ::CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits_, nullptr, 0);
    hdc_ = ::CreateCompatibleDC(nullptr);
    old_ = ::SelectObject(hdc_, bitmap_);
    dc_.Attach(hdc_);
    dc_.FillSolidRect(0, 0, width, height, kPaintTestGround);
  }
  ~PaintTestCanvas() {
    dc_.Detach();
    ::SelectObject(hdc_, old_);
    ::DeleteDC(hdc_);
    ::DeleteObject(bitmap_);
  }
  CDC* DC() { return &dc_; }
  // 0xRRGGBB.
  uint32_t At(int x, int y) {
    ::GdiFlush();
    return static_cast<const uint32_t*>(bits_)[y * width_ + x] & 0xFFFFFF;
  }
  static int Red(uint32_t rgb) { return static_cast<int>(rgb >> 16 & 0xFF); }
  static int Green(uint32_t rgb) { return static_cast<int>(rgb >> 8 & 0xFF); }
  static int Blue(uint32_t rgb) { return static_cast<int>(rgb & 0xFF); }
  // How many pixels differ from the other canvas of the same size.
  int DifferingPixels(PaintTestCanvas& other) {
    int differing = 0;
    for (int y = 0; y < height_; ++y)
      for (int x = 0; x < width_; ++x) differing += At(x, y) != other.At(x, y) ? 1 : 0;
    return differing;
  }

 private:
  int width_, height_;
  void* bits_ = nullptr;
  HBITMAP bitmap_ = nullptr;
  HDC hdc_ = nullptr;
  HGDIOBJ old_ = nullptr;
  CDC dc_;
};

uint32_t PaintTestRgb(COLORREF c) {
  const auto v = static_cast<uint32_t>(c);
  return ((v & 0xFF) << 16) | (v & 0xFF00) | ((v >> 16) & 0xFF);
}

// A cell at (10, 10): the rating area (0, 0)-(100, 20), the stars' hit
// area (0, 2)-(80, 18), the button at 84; the colour bar under it.
void PaintTestItem(VXFileWndItem& item) {
  item.m_bStale = false;
  item.m_rcRatingArea = CRect(0, 0, 100, 20);
  item.m_rcRatingHit = CRect(0, 2, 80, 18);
  item.m_rcButtons = CRect(84, 2, 100, 18);
  item.m_rcColorBar = CRect(0, 30, 30, 38);
}

const CRect kPaintTestCell(10, 10, 130, 90);
const CPoint kPaintTestAway(-500, -500);

class PaintTest : public FileWndTest {
 public:
  void SetUp() override {
    FileWndTest::SetUp();
    painter_ = std::make_unique<VXFileGroupPaintManager>(nullptr, &props_);
    painter_->SetCursorForTesting(&kPaintTestAway);
    painter_->SetLayout(VXFileWndLayout::New(VXFileWndLayout::eKindThumbnails));
  }
  // The red of the i-th star's middle (1-based).
  int StarRed(PaintTestCanvas& canvas, int i) {
    return PaintTestCanvas::Red(canvas.At(kPaintTestCell.left + (i - 1) * 16 + 8, kPaintTestCell.top + 10));
  }
  VXFileWnd::CProperties props_;
  std::unique_ptr<VXFileGroupPaintManager> painter_;
};

TEST_F(PaintTest, StarsShowTheRatingTheHoverAndTheRejectMark) {
  ASSERT_TRUE(painter_->GetStarGlyph().HasImage());
  struct Case {
    const char* name;
    double rating, hover;
    bool hovered;
    std::vector<int> red;  // each star's red, within 3
  };
  const Case cases[] = {
      {"rating 3, no hover", 3, -1, false, {196, 196, 196, 32, 32}},
      {"rating 3, hover 5 over a hovered cell", 3, 5, true, {255, 255, 255, 255, 255}},
      {"rating 3, hovered cell without a hover rating", 3, -1, true, {255, 255, 255, 64, 64}},
  };
  for (const Case& c : cases) {
    PaintTestCanvas canvas(200, 100);
    VXFileWndItem item;
    PaintTestItem(item);
    item.m_dRating = c.rating;
    if (c.hovered) item.m_nStateFlags |= VXFileWndItem::eFlagHovered;
    painter_->DrawRatingStars(canvas.DC(), item, kPaintTestCell, kPaintTestBack, kPaintTestBack, c.hover, false, 0.5);
    // Over the ground of 7, a star's red rises by at most 7.
    for (int i = 1; i <= 5; ++i) EXPECT_NEAR(StarRed(canvas, i), c.red[i - 1], 8) << c.name << ", star " << i;
  }
  PaintTestCanvas canvas(200, 100);
  VXFileWndItem rejected;
  PaintTestItem(rejected);
  rejected.m_dRating = -1;
  painter_->DrawRatingStars(canvas.DC(), rejected, kPaintTestCell, kPaintTestBack, kPaintTestBack, -1, false, 0.5);
  // The mark centred in the 80 pixels: from 32 to 48.
  EXPECT_NEAR(PaintTestCanvas::Blue(canvas.At(kPaintTestCell.left + 40, kPaintTestCell.top + 10)), 128, 8);
  EXPECT_EQ(PaintTestCanvas::Blue(canvas.At(kPaintTestCell.left + 30, kPaintTestCell.top + 10)), 7);
  for (int i = 1; i <= 5; ++i) EXPECT_LE(StarRed(canvas, i), 7) << "no star " << i;
}

TEST_F(PaintTest, ACellWithoutALabelIsFramedInTheStarStyleOnly) {
  const COLORREF frame = CRKPaintManager::DarkenColor(kPaintTestBack, 16);
  for (const bool stars : {true, false}) {
    PaintTestCanvas canvas(200, 100);
    VXFileWndItem item;
    PaintTestItem(item);
    item.m_dRating = 2;
    if (stars)
      painter_->DrawRatingStars(canvas.DC(), item, kPaintTestCell, kPaintTestBack, kPaintTestBack, -1, false, 0.5);
    else
      painter_->DrawRatingNumber(canvas.DC(), item, kPaintTestCell, kPaintTestBack, kPaintTestBack, false, 0.5);
    const uint32_t corner = canvas.At(kPaintTestCell.left, kPaintTestCell.top);
    EXPECT_EQ(corner, stars ? PaintTestRgb(frame) : PaintTestRgb(kPaintTestGround)) << stars;
  }
}

TEST_F(PaintTest, CategoryColoursNarrowToSegmentsOfSixPixelsAndLeaveGaps) {
  const COLORREF colours[] = {RGB(200, 0, 0), RGB(0, 200, 0), RGB(0, 0, 200), RGB(200, 200, 0),
                              RGB(0, 200, 200), RGB(200, 0, 200), RGB(90, 90, 200)};
  struct Case {
    const char* name;
    int barWidth;
    int entries;
    int gap;  // the entry with neither byte; -1 none
    std::vector<int> expectedAt;  // the colour index of each pixel column's middle, -1 the background
  };
  const Case cases[] = {
      {"seven in 30 pixels", 30, 7, -1, {0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 2, 3, 3, 3, 3, 3, 3, 4, 4, 4, 4, 4, 4}},
      {"one in 4 pixels", 4, 1, -1, {0, 0, 0, 0}},
      {"a gap", 30, 3, 1, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2}},
  };
  for (const Case& c : cases) {
    PaintTestCanvas canvas(200, 100);
    VXFileWndItem item;
    PaintTestItem(item);
    item.m_rcColorBar = CRect(0, 30, c.barWidth, 38);
    for (int i = 0; i < c.entries; ++i) {
      CRKEngineColors::SColorData entry;
      entry.backcolor = colours[i];
      entry.backcolorvalid = i != c.gap;
      item.m_colors.push_back(entry);
    }
    painter_->DrawCategoryColours(canvas.DC(), item, kPaintTestCell, kPaintTestBack, true);
    const int y = kPaintTestCell.top + 34;
    for (int x = 0; x < c.barWidth; ++x) {
      const int index = c.expectedAt[x];
      const uint32_t pixel = canvas.At(kPaintTestCell.left + x, y);
      if (index < 0) {
        EXPECT_EQ(pixel, PaintTestRgb(kPaintTestGround)) << c.name << " at " << x;
        continue;
      }
      // A segment's edges are its frame, lighter at the left, darker at the right.
      const COLORREF expected = x == 0 || c.expectedAt[x - 1] != index ? CRKPaintManager::LightenColor(colours[index], 64)
                                : x == c.barWidth - 1 || c.expectedAt[x + 1] != index
                                    ? CRKPaintManager::DarkenColor(colours[index], 64)
                                    : colours[index];
      EXPECT_EQ(pixel, PaintTestRgb(expected)) << c.name << " at " << x;
    }
    EXPECT_EQ(canvas.At(kPaintTestCell.left + c.barWidth, y), PaintTestRgb(kPaintTestGround)) << c.name;
  }
}

TEST_F(PaintTest, AHiddenStateIconTakesNoPlace) {
  PaintTestCanvas canvas(200, 100);
  VXFileWndItem item;
  PaintTestItem(item);
  typedef VXFileWndItem::SStateIcon I;
  I hidden, shown;
  hidden.x = 0, hidden.dwFlags = I::eOn | I::eHidden, hidden.nHeight = 16;
  shown.x = 20, shown.dwFlags = I::eOn, shown.nHeight = 16;
  item.m_stateIcons = {hidden, shown};
  painter_->DrawStateIcons(canvas.DC(), item, kPaintTestCell);
  const int y = kPaintTestCell.top + 1 + 8;
  EXPECT_EQ(canvas.At(kPaintTestCell.left + 1 + 8, y), PaintTestRgb(kPaintTestGround)) << "the hidden icon's place";
  EXPECT_EQ(canvas.At(kPaintTestCell.left + 1 + 20 + 8, y), 0xFFFFFFu) << "the shown icon at its own offset";
}

TEST_F(PaintTest, HeaderAndFooterMarkupAreDrawnAndATextThatDoesNotParseIsNot) {
  VXFileWndLayout layout = VXFileWndLayout::New(VXFileWndLayout::eKindThumbnails);
  layout.nRatingDisplay = VXFileWndLayout::eRatingNone;
  layout.bColorBar = layout.bStateIcons = false;
  layout.cells[4].nContent = 1034;  // one footer line
  painter_->SetLayout(layout);
  ASSERT_GT(painter_->GetHeaderHeight(), 0);
  ASSERT_GT(painter_->GetFooterHeight(), 0);
  struct Case {
    const char* name;
    const char16_t* header;
    const char16_t* footer;
    bool headerDrawn, footerDrawn;
  };
  const Case cases[] = {
      {"both", u"<Border Background='#00FF00'/>", u"<Border Background='#0000FF'/>", true, true},
      {"a header that does not parse", u"<Border Background='#00FF00'", u"<Border Background='#0000FF'/>", false, true},
  };
  for (const Case& c : cases) {
    PaintTestCanvas canvas(200, 200);
    VXFileWndItem item;
    PaintTestItem(item);
    item.m_strHeaderMarkup = c.header;
    item.m_strFooterMarkup = c.footer;
    const CRect cell(10, 10, 130, 150);
    painter_->DrawItemElements(canvas.DC(), item, cell, kPaintTestBack, -1, 0);
    const uint32_t header = canvas.At(cell.left + 20, cell.top + 4 + painter_->GetHeaderHeight() / 2);
    const uint32_t footer = canvas.At(cell.left + 20, cell.bottom - 4 - painter_->GetFooterHeight() / 2);
    EXPECT_EQ(header, c.headerDrawn ? 0x00FF00u : PaintTestRgb(kPaintTestGround)) << c.name;
    EXPECT_EQ(footer, c.footerDrawn ? 0x0000FFu : PaintTestRgb(kPaintTestGround)) << c.name;
  }
}

// A caption line is drawn in the font its height is measured from, whatever
// font the DC holds: a name's underscore and descenders show in it, where a
// blank leaves the line as it is.
TEST_F(PaintTest, ACaptionLineShowsAnUnderscoreWhateverFontTheDcHolds) {
  VXFileWndLayout layout = VXFileWndLayout::New(VXFileWndLayout::eKindThumbnails);
  layout.nRatingDisplay = VXFileWndLayout::eRatingNone;
  layout.bColorBar = layout.bStateIcons = false;
  painter_->SetLayout(layout);
  const int line = painter_->GetDefaultLineHeight();
  ASSERT_EQ(painter_->GetHeaderHeight(), line);
  const auto header = [&](const char16_t* name, HGDIOBJ font) {
    auto canvas = std::make_unique<PaintTestCanvas>(200, 60);
    ::SelectObject(canvas->DC()->GetSafeHdc(), ::GetStockObject(font ? SYSTEM_FONT : DEFAULT_GUI_FONT));
    VXFileWndItem item;
    PaintTestItem(item);
    CString page;
    page.Format(u"<Grid><Grid.RowDefinitions><RowDefinition Height='%d'/></Grid.RowDefinitions>"
                u"<TextBlock Grid.Row='0' Foreground='#FFFFFF'>%s</TextBlock></Grid>",
                line, name);
    item.m_strHeaderMarkup = page;
    painter_->DrawItemElements(canvas->DC(), item, CRect(10, 10, 190, 58), kPaintTestBack, -1, 0);
    return canvas;
  };
  for (HGDIOBJ font : {HGDIOBJ(nullptr), ::GetStockObject(SYSTEM_FONT)}) {
    SCOPED_TRACE(font ? "the system font selected" : "the interface font selected");
    EXPECT_GT(header(u"DSC_", font)->DifferingPixels(*header(u"DSC ", font)), 0);
    EXPECT_EQ(header(u"DSC_", font)->DifferingPixels(*header(u"DSC_", nullptr)), 0);
  }
}

TEST_F(PaintTest, TheFrameContrastFollowsTheHighlightSettingWithinItsLimits) {
  struct Case {
    const char* name;
    int choice;  // -1: no choice
    int expected;
  };
  const Case cases[] = {{"missing", -1, 16}, {"0", 0, 2}, {"1", 1, 2}, {"16", 16, 16}, {"100", 100, 64}};
  for (const Case& c : cases) {
    VXProperty* property = props_.VXPGetProperty(VXFileGroupPaintManager::kHighlightAdjustId);
    if (c.choice < 0) {
      property->SetNull(true);
    } else {
      VXPropertySchema::SStringChoiceItem item;
      item.Data = static_cast<DWORD>(c.choice);
      item.Text = u"x";
      property->SetStringChoice(item);
    }
    EXPECT_EQ(painter_->GetFrameContrast(), c.expected) << c.name;
  }
  VXFileGroupPaintManager without(nullptr, nullptr);
  EXPECT_EQ(without.GetFrameContrast(), 16);
  VXFileItemPaintManager base(nullptr);
  EXPECT_EQ(base.GetFrameContrast(), 16);
}

TEST_F(PaintTest, CaptionLinesCountTheirHeightsAndAGridLayoutNone) {
  const int line = painter_->GetDefaultLineHeight();
  ASSERT_GT(line, 0);
  struct Case {
    const char* name;
    DWORD kind;
    std::vector<std::pair<int, int>> cells;  // slot index: content, width
    int header, footer;
  };
  VXFileWndLayout layout = VXFileWndLayout::New(VXFileWndLayout::eKindThumbnails);
  for (VXFileWndCell& cell : layout.cells) cell.nContent = 0;
  const auto with = [&](std::vector<std::pair<int, std::pair<int, int>>> set, DWORD kind) {
    VXFileWndLayout l = layout;
    l.nKind = kind;
    for (const auto& [index, cw] : set) l.cells[index].nContent = cw.first, l.cells[index].nWidth = cw.second;
    painter_->SetLayout(l);
    return std::make_pair(painter_->GetHeaderHeight(), painter_->GetFooterHeight());
  };
  EXPECT_EQ(with({{0, {1034, 0}}}, 0), std::make_pair(line, 0)) << "content with width 0: the default line";
  EXPECT_EQ(with({{0, {0, 30}}}, 0), std::make_pair(0, 0)) << "content 0: nothing, whatever the width";
  EXPECT_EQ(with({{0, {1034, 10}}, {1, {1034, 14}}, {2, {1034, 5}}}, 0), std::make_pair(14 + 5, 0));
  EXPECT_EQ(with({{4, {1034, 7}}, {9, {1034, 0}}, {11, {1034, 3}}}, 0), std::make_pair(0, 7 + line + 3));
  EXPECT_EQ(with({{0, {1034, 10}}, {4, {1034, 7}}}, 1), std::make_pair(0, 0)) << "a grid layout";
}

// A panel's icons start below its header lines: each layout places them
// under its own header, for an item laid out again and for a new one alike.
TEST_F(PaintTest, TheStateIconsFollowTheHeaderOfEachLayout) {
  VXFileWndLayout layout = VXFileWndLayout::New(VXFileWndLayout::eKindThumbnails);
  for (VXFileWndCell& cell : layout.cells) cell.nContent = 0;
  VXFileWndLayout headed = layout;
  headed.cells[0].nContent = 1034;
  headed.cells[0].nWidth = 12;
  const auto iconTop = [&](VXFileWndItem& item) {
    item.Layout(painter_.get(), true);
    VXFileWndItem::SIcon* icon = nullptr;
    EXPECT_TRUE(item.FindIcon(VXFileWndItem::eIconReadOnly, icon));
    return icon ? icon->y : -1;
  };
  painter_->SetLayout(layout);
  ASSERT_EQ(painter_->GetHeaderHeight(), 0);
  VXFileWndItem item;
  const int bare = iconTop(item);
  painter_->SetLayout(headed);
  ASSERT_EQ(painter_->GetHeaderHeight(), 12);
  EXPECT_EQ(iconTop(item), bare + 12) << "the same item laid out again";
  VXFileWndItem fresh;
  EXPECT_EQ(iconTop(fresh), bare + 12) << "a new item";
  painter_->SetLayout(layout);
  EXPECT_EQ(iconTop(item), bare) << "back to the layout without a header";
}

// The group painter's element painters, noted in their order.
class PaintTestOrder : public VXFileGroupPaintManager {
 public:
  using VXFileGroupPaintManager::VXFileGroupPaintManager;
  void DrawStateIcons(CDC*, VXFileWndItem&, const CRect&) override { calls.push_back("icons"); }
  void DrawRatingStars(CDC*, VXFileWndItem&, const CRect&, COLORREF, COLORREF, double hover, bool noFrame,
                       double blend) override {
    calls.push_back("stars " + std::to_string(static_cast<int>(hover)) + (noFrame ? " noframe" : "") + " " +
                    std::to_string(static_cast<int>(blend * 100)));
  }
  void DrawRatingNumber(CDC*, VXFileWndItem&, const CRect&, COLORREF, COLORREF, bool, double) override {
    calls.push_back("number");
  }
  void DrawCategoryColours(CDC*, VXFileWndItem&, const CRect&, COLORREF, bool) override { calls.push_back("colours"); }
  std::vector<std::string> calls;
};

TEST_F(PaintTest, TheGroupPainterDrawsTheElementsInTheirOrder) {
  props_.VXPGetProperty(VXFileGroupPaintManager::kLabelBlendId)->SetInt(40);
  PaintTestOrder order(nullptr, &props_);
  VXFileWndLayout layout = VXFileWndLayout::New(VXFileWndLayout::eKindThumbnails);
  order.SetLayout(layout);
  PaintTestCanvas canvas(200, 200);
  VXFileWndItem item;
  order.DrawItemElements(canvas.DC(), item, kPaintTestCell, kPaintTestBack, 4, 4);
  EXPECT_EQ(order.calls, (std::vector<std::string>{"stars 4 noframe 40", "colours", "icons"}));
  order.calls.clear();
  layout.nRatingDisplay = VXFileWndLayout::eRatingNumber;
  layout.bColorBar = false;
  order.SetLayout(layout);
  order.DrawItemElements(canvas.DC(), item, kPaintTestCell, kPaintTestBack, -1, 0);
  EXPECT_EQ(order.calls, (std::vector<std::string>{"number", "icons"}));
}

TEST_F(PaintTest, MarkupDrawnAgainFromItsKeptTreeMatchesAFreshParseInEveryRectangle) {
  // A caption as the items make them (a grid of the panel's width, trimmed
  // and wrapped blocks), a wrapped text and a gradient border.
  const CString texts[] = {
      u"<Grid Width='110' HorizontalAlignment='Center'><Grid.ColumnDefinitions><ColumnDefinition Width='*'/>"
      u"<ColumnDefinition Width='Auto'/></Grid.ColumnDefinitions><Grid.RowDefinitions><RowDefinition Height='16'/>"
      u"</Grid.RowDefinitions><TextBlock TextTrimming=\"CharacterEllipsis\" Grid.Column='0' HorizontalAlignment='Left'"
      u" TextWrapping='NoWrap' Foreground='#E0E0E0'>IMG_0001_a_long_name_that_is_trimmed.jpg</TextBlock>"
      u"<TextBlock Grid.Column='1' HorizontalAlignment='Right' TextWrapping='NoWrap' Foreground='#FFFF00'>"
      u"<Bold>4.2 MB</Bold></TextBlock></Grid>",
      u"<TextBlock TextWrapping='Wrap' TextAlignment='Center' Foreground='#FFFFFF'>a text that wraps over the lines of"
      u" a narrow rectangle<LineBreak/><Italic>and a second line</Italic></TextBlock>",
      u"<Border Margin='2' Padding='3' BorderThickness='1' BorderBrush='#FF0000'><Border.Background>"
      u"<LinearGradientBrush StartPoint='0,0' EndPoint='0,1'><GradientStop Offset='0' Color='#0000FF'/>"
      u"<GradientStop Offset='1' Color='#00FF00'/></LinearGradientBrush></Border.Background>"
      u"<TextBlock>boxed</TextBlock></Border>",
  };
  // Wide, narrow, wide again, then tall: what one drawing arranged must not stay for the next.
  const CRect rects[] = {CRect(5, 5, 185, 25), CRect(5, 5, 60, 60), CRect(5, 5, 185, 25), CRect(20, 10, 120, 95)};
  for (size_t t = 0; t < std::size(texts); ++t) {
    const CString& text = texts[t];
    for (const CRect& rect : rects) {
      PaintTestCanvas kept(200, 100), fresh(200, 100), blank(200, 100);
      painter_->RenderMarkup(kept.DC(), rect, text);
      CXTPMarkupContext* context = XTPMarkupCreateContext(nullptr, FALSE);
      // The painter draws in the markup's default font.
      ::SelectObject(fresh.DC()->GetSafeHdc(), ::GetStockObject(DEFAULT_GUI_FONT));
      ASSERT_TRUE(XTPMarkupRenderText(context, fresh.DC()->GetSafeHdc(), &rect, text.GetString()));
      XTPMarkupReleaseContext(context);
      EXPECT_EQ(kept.DifferingPixels(fresh), 0) << "text " << t << " in " << rect.Width() << " x " << rect.Height();
      EXPECT_NE(fresh.DifferingPixels(blank), 0) << "the text draws something";
    }
  }
  const VXFileWndMarkupCache& cache = painter_->GetMarkupCacheForTesting();
  EXPECT_EQ(cache.ParsedForTesting(), std::size(texts)) << "each text parsed once";
  painter_->SetLayout(VXFileWndLayout::New(VXFileWndLayout::eKindThumbnails));
  EXPECT_EQ(cache.Size(), 0u) << "refreshed metrics drop the trees";
}

TEST(FileWndMarkupCache, KeepsTheMostRecentlyUsedTextsAndRemembersOnesThatDoNotParse) {
  CXTPMarkupContext* context = XTPMarkupCreateContext(nullptr, FALSE);
  {
    VXFileWndMarkupCache cache(2);
    const CString a = u"<TextBlock>a</TextBlock>", b = u"<TextBlock>b</TextBlock>", c = u"<TextBlock>c</TextBlock>";
    const CString broken = u"<TextBlock>unclosed";
    struct Step {
      const CString* text;
      size_t parsed;  // the parses so far after the step
      bool tree;
    };
    const Step steps[] = {
        {&a, 1, true},      {&b, 2, true},  {&a, 2, true},  // a used again: b is the oldest
        {&c, 3, true},                                       // b goes
        {&a, 3, true},      {&b, 4, true},                   // b parsed again, c goes
        {&broken, 5, false}, {&broken, 5, false},            // a failing text is parsed once too
    };
    for (size_t i = 0; i < std::size(steps); ++i) {
      const Step& s = steps[i];
      EXPECT_EQ(cache.Find(context, *s.text) != nullptr, s.tree) << "step " << i;
      EXPECT_EQ(cache.ParsedForTesting(), s.parsed) << "step " << i;
      EXPECT_LE(cache.Size(), 2u) << "step " << i;
    }
  }
  XTPMarkupReleaseContext(context);
}

}  // namespace
