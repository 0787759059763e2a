// The thumbnail strip over a real catalogue whose stored thumbnails the
// engine's cache reads, on the offscreen platform:
// - the layouts as one table (wide, tall, square; every option off; caption,
//   status row, reflection or colour bar on): orientation, cell, picture
//   size and picture rectangles; a resize starts at the front again;
// - pixels of a current item's frame, a marked item's cell, a rated item's
//   status row, the fade where the strip's end cuts a cell, a colour bar of twelve categories on a narrow cell (no
//   segment of five pixels or less) and the empty strip's text; pictures
//   drawn as their masks say (opaque ones and ones without a mask exactly
//   as they are, translucent ones over their cell); the background between
//   and beyond the cells at every scroll position, nothing of the last paint;
// - the input as one table of messages (clicks with Ctrl and Shift under
//   600 and 610, keys with and without 620, wheel deltas of half and whole
//   notches) with the current and marked items and the notifications after
//   each row; an animation that ends short shows the current item;
//   EnsureVisible where everything fits stays at 0;
// - prefetching: nine items never arm it, five hundred ask the cache for
//   the items around the visible range only; flicked end to end the strip
//   keeps a bounded number of pictures;
// - engine events: a rating changed through the engine is drawn, a removed
//   file leaves a gap until the next layout;
// - each key found where it lies after moves, a removal and new items with
//   a key given twice;
// - marks made every way (SetMarked, SetItemFlags, kept over a reload, on
//   a file then removed) as one table: a new current item clears them
//   without 600 and keeps them with it, one item current;
// - a drop of the program's own payload reaching the subclass's hooks with
//   the item under the point;
// - a strip stepped through its items (next, previous, a jump beyond its
//   length, a mark, the end), wide and tall, showing what a whole repaint
//   shows with its cells kept between paints.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "base/VXBlob.h"
#include "engine/caches/ThumbCache.h"
#include "engine/catalog/RKCollectionManager.h"
#include "engine/catalog/RKGroup5.h"
#include "engine/metabase/VXMetabase.h"
#include "gui/RKPaintManager.h"
#include "src/app/dataexchange/VXDataSource.h"
#include "src/app/tests/panes/ThumbWndTestSupport.h"
#include "testsupport/FreshProcess.h"
#include "ui/Keyboard.h"
#include "ui/Mouse.h"

using thumbwndtest::Ids;
using thumbwndtest::Near;
using thumbwndtest::Rgb;
using thumbwndtest::Rig;

namespace {

// Whether a white pixel (rating text) lies in the rectangle.
bool ThumbTestHasWhite(const Rig::Shot& shot, const CRect& rect) {
  for (int y = rect.top; y < rect.bottom; ++y)
    for (int x = rect.left; x < rect.right; ++x)
      if (Near(shot.At(x, y), 0xFFFFFF, 30)) return true;
  return false;
}

// The status row's rating box of an item, in client coordinates.
CRect ThumbTestRatingBox(const VXThumbWnd& strip, const VXThumbWnd::SItem& item, int iconWidth, int iconHeight) {
  const CRect cell = strip.GetCellRect(item);
  const int y = item.m_rcImage.bottom + 4;
  return CRect(cell.left + 4 + 6 * iconWidth + 2, y, cell.left + 4 + 7 * iconWidth + 2, y + iconHeight);
}

std::string ThumbTestMarks(const VXThumbWnd& strip) {
  std::string text;
  for (size_t i = 0; i < strip.GetItems().size(); ++i)
    if (strip.GetItems()[i]->m_dwFlags & VXThumbWnd::eFlagMarked) text += (text.empty() ? "" : ",") + std::to_string(i);
  return text;
}

constexpr COLORREF kThumbTestPictureColor = RGB(200, 60, 30);

// A strip that hands each file a picture of one colour: file 1 with an
// opaque mask, file 2 half transparent, file 3 without a mask.
class ThumbTestPictureStrip : public VXThumbWnd {
 protected:
  void LoadItemImage(SItem& item) override {
    auto picture = std::make_unique<VXPIP>(nullptr, false);
    if (item.m_dwFileID == 3) {
      std::vector<BYTE> rgb;
      for (int i = 0; i < 40 * 30; ++i)
        rgb.insert(rgb.end(), {GetRValue(kThumbTestPictureColor), GetGValue(kThumbTestPictureColor),
                               GetBValue(kThumbTestPictureColor)});
      VXBlob samples;
      samples.Create(static_cast<UINT>(rgb.size()), rgb.data());
      if (!picture->SetImage16(samples, 40, 30, 24)) return;
    } else {
      if (!picture->Create(40, 30, 24, kThumbTestPictureColor)) return;
      if (item.m_dwFileID == 2) picture->FillAlphaMask(128);
    }
    item.m_pImage = std::move(picture);
    item.m_pDrawn.reset();
  }
};

}  // namespace

TEST(ThumbWnd, PicturesAreDrawnAsTheirMasksSay) {
  if (!testsupport::InFreshProcess()) return;
  Rig rig;
  ASSERT_TRUE(rig.ready);
  VXThumbWnd& strip = rig.Show<ThumbTestPictureStrip>({600, 140}, {1, 2, 3});
  const Rig::Shot shot = rig.Grab("pictures");
  const uint32_t color = Rgb(kThumbTestPictureColor);
  struct Case {
    int index;
    bool exact;
  } const cases[] = {{0, true}, {1, false}, {2, true}};
  for (const Case& c : cases) {
    const CRect& picture = strip.GetItems()[static_cast<size_t>(c.index)]->m_rcImage;
    ASSERT_EQ(picture.Width(), 40) << "item " << c.index;
    int exact = 0;
    for (int y = picture.top; y < picture.bottom; ++y)
      for (int x = picture.left; x < picture.right; ++x) exact += shot.At(x, y) == color ? 1 : 0;
    EXPECT_EQ(exact, c.exact ? 40 * 30 : 0) << "item " << c.index << std::hex << " shows " << shot.At(picture.left, picture.top);
  }
}

TEST(ThumbWnd, TheBackgroundShowsBetweenAndBeyondTheCellsAfterEveryScroll) {
  if (!testsupport::InFreshProcess()) return;
  Rig rig;
  ASSERT_TRUE(rig.ready);
  ASSERT_TRUE(rig.StoreThumbs(1, 12));
  VXThumbWnd& strip = rig.Show({600, 140}, Ids(1, 12));
  rig.Set(VXThumbWnd::ePropIndicatorShown, false);
  const uint32_t back = Rgb(strip.GetProperties().Color(VXThumbWnd::ePropBackground));
  const CRect band = strip.GetStripRect();
  for (int position : {0, 37, 250, strip.GetScrollMax(), 101}) {
    strip.ScrollTo(position);
    const Rig::Shot shot = rig.Grab("scrolled");
    int wrong = 0, checked = 0;
    for (int x = band.left; x < band.right; ++x) {
      bool inCell = false;
      for (const auto& item : strip.GetItems()) inCell = inCell || (x >= strip.GetCellRect(*item).left && x < strip.GetCellRect(*item).right);
      if (inCell) continue;
      for (int y = band.top; y < band.bottom; ++y, ++checked) wrong += shot.At(x, y) != back ? 1 : 0;
    }
    EXPECT_GT(checked, 0) << "at " << position;
    EXPECT_EQ(wrong, 0) << "at " << position;
  }
}

TEST(ThumbWnd, LayoutsByShapeAndOptions) {
  if (!testsupport::InFreshProcess()) return;
  Rig rig;
  ASSERT_TRUE(rig.ready);
  ASSERT_TRUE(rig.StoreThumbs(1, 20));
  VXPIP* icons = nullptr;
  ASSERT_TRUE(CRKResManager::Instance()->GetBitmap(84L, icons) && icons);
  const int iconHeight = icons->Height();
  const int caption = VXThumbWnd::CProperties().Int(VXThumbWnd::ePropCaptionHeight);
  ASSERT_GT(caption, 0);
  struct Case {
    const char* what;
    CSize size;
    int option;  // 0: every option off
    bool vertical;
    int cell, picture;
  };
  const Case cases[] = {
      {"wide, every option off", {600, 120}, 0, false, 112, 104},
      {"tall, every option off", {120, 600}, 0, true, 112, 104},
      {"square, every option off", {200, 200}, 0, true, 192, 184},
      {"wide with the caption", {600, 120}, VXThumbWnd::ePropCaption, false, 112, 112 - caption - 8 - 8},
      {"wide with the status row", {600, 120}, VXThumbWnd::ePropStatusRow, false, 112, 112 - iconHeight - 8 - 8},
      {"wide with the reflection", {600, 120}, VXThumbWnd::ePropReflection, false, 112, 112 - 28 - 8},
      {"wide with the colour bar", {600, 120}, VXThumbWnd::ePropColorBar, false, 112, 112 - 12 - 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    VXThumbWnd& strip = rig.Show(c.size, {});
    rig.Set(VXThumbWnd::ePropStatusRow, false);
    if (c.option) rig.Set(c.option, true);
    strip.SetItems(Ids(1, 20), false);
    EXPECT_EQ(strip.IsVertical(), c.vertical);
    EXPECT_EQ(strip.GetStripRect(), CRect(4, 4, c.size.cx - 4, c.size.cy - 4));
    EXPECT_EQ(strip.GetCellSize(), c.cell);
    EXPECT_EQ(strip.GetPictureSize(), c.picture);
    rig.Grab("layout");
    for (int index : {0, 1}) {
      const VXThumbWnd::SItem& item = *strip.GetItems()[static_cast<size_t>(index)];
      // Only the cells in view are drawn (the square strip shows one).
      if (item.m_nPosition > strip.StripLength()) continue;
      ASSERT_TRUE(item.m_pImage && item.m_pImage->HasImage());
      const int w = item.m_pImage->Width(), h = item.m_pImage->Height();
      // The landscape thumbnail fits the picture square.
      EXPECT_LE(w, c.picture);
      EXPECT_LE(h, w);
      const int along = index * (c.cell + 4);
      const int left = 4 + (c.vertical ? 0 : along) + (c.cell - w) / 2;
      const int top = 4 + (c.vertical ? along : 0) + 4 + (c.option ? w - h : (w - h) / 2);
      EXPECT_EQ(item.m_rcImage, CRect(left, top, left + w, top + h)) << "item " << index;
    }
  }
  // A resize lays out again from the front.
  VXThumbWnd& strip = rig.Show({600, 120}, Ids(1, 20));
  strip.ScrollTo(300);
  ASSERT_EQ(strip.GetScrollPos(), 300);
  strip.MoveWindow(0, 0, 640, 120, TRUE);
  EXPECT_EQ(strip.GetScrollPos(), 0);
}

TEST(ThumbWnd, FramesCellsRatingsColourBarsAndTheEmptyTextOnScreen) {
  if (!testsupport::InFreshProcess()) return;
  Rig rig;
  ASSERT_TRUE(rig.ready);
  ASSERT_TRUE(rig.StoreThumbs(1, 30));
  CRKEngine5& engine = *rig.engine;
  ASSERT_TRUE(engine.Metabase().SetRating(3, 3.0));
  ASSERT_TRUE(engine.CollectionManager().SetFlag({3}, CRKCollectionManager::eTypeFlagOn, false));
  std::vector<UINT> categories;
  for (int i = 0; i < 12; ++i) {
    CRKGroup5 group;
    group.Name() = CString(u"Colour ") + CString(std::u16string(1, static_cast<char16_t>(u'A' + i)).c_str());
    group.ColorCodeSettings() = 1;
    group.Flags() = 0x3000;
    group.BackColor() = RGB(20 * i + 10, 255 - 20 * i, (i % 2) ? 250 : 5);
    group.Files().Set(2, 32);
    ASSERT_EQ(engine.AddGroup(&group, false), 10001u);
    categories.push_back(group.Oid());
  }

  VXThumbWnd& strip = rig.Show({900, 140}, Ids(1, 30));
  strip.SelectKey(1, false, false);
  strip.SetMarked({2}, false);
  const Rig::Shot shot = rig.Grab("states");
  const VXThumbWnd::SItem& current = *strip.GetItems()[0];
  const VXThumbWnd::SItem& marked = *strip.GetItems()[1];
  const VXThumbWnd::CProperties& p = strip.GetProperties();
  // The current frame: a 3-pixel line in the frame colour blended with the cell (no focus: 75 %).
  const double share = ::GetFocus() == strip.GetSafeHwnd() ? 1.0 : 0.75;
  const COLORREF frame =
      CRKPaintManager::BlendColors(p.Color(VXThumbWnd::ePropCurrentFrame), p.Color(VXThumbWnd::ePropCurrentCell), share);
  CRect around = current.m_rcImage;
  around.InflateRect(2, 2);
  const int midY = around.CenterPoint().y;
  bool framed = false;
  for (int x = around.left - 1; x <= around.left + 1; ++x) framed = framed || Near(shot.At(x, midY), Rgb(frame), 12);
  EXPECT_TRUE(framed) << std::hex << shot.At(around.left, midY) << " wanted " << Rgb(frame);
  // The marked cell's own colour at its top, where the gradient starts.
  const CRect markedCell = strip.GetCellRect(marked);
  EXPECT_TRUE(Near(shot.At(markedCell.left + 2, markedCell.top + 1), Rgb(p.Color(VXThumbWnd::ePropMarkedCell))))
      << std::hex << shot.At(markedCell.left + 2, markedCell.top + 1);
  // The rated file's status row shows its number in white; the unrated one's box has none.
  VXPIP* icons = nullptr;
  ASSERT_TRUE(CRKResManager::Instance()->GetBitmap(84L, icons) && icons);
  int iconWidth = 0;
  ASSERT_TRUE(CRKResManager::Instance()->GetBitmapItemWidth(84L, iconWidth));
  const VXThumbWnd::SItem& rated = *strip.GetItems()[2];
  EXPECT_EQ(rated.m_dRating, 3.0);
  EXPECT_EQ(rated.m_nFlag, 11);
  EXPECT_TRUE(ThumbTestHasWhite(shot, ThumbTestRatingBox(strip, rated, iconWidth, icons->Height())));
  EXPECT_FALSE(ThumbTestHasWhite(shot, ThumbTestRatingBox(strip, *strip.GetItems()[3], iconWidth, icons->Height())));

  // The cell cut by the strip's end fades into the background towards it.
  size_t cutIndex = 0;
  while (strip.GetCellRect(*strip.GetItems()[cutIndex]).right <= strip.GetStripRect().right) ++cutIndex;
  const VXThumbWnd::SItem& cut = *strip.GetItems()[cutIndex];
  ASSERT_GT(cut.m_rcImage.right, strip.GetStripRect().right);
  const auto away = [&](int x) {
    const uint32_t pixel = shot.At(x, cut.m_rcImage.CenterPoint().y), b = Rgb(p.Color(VXThumbWnd::ePropBackground));
    int sum = 0;
    for (int shift : {0, 8, 16}) sum += std::abs(static_cast<int>((pixel >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF));
    return sum;
  };
  const int edge = strip.GetStripRect().right - 1;
  EXPECT_LT(away(edge) * 2, away(edge - 40)) << away(edge) << " " << away(edge - 40);

  // Twelve categories on a narrow cell: fewer segments, none of 5 pixels or less.
  VXThumbWnd& narrow = rig.Show({70, 400}, {2, 1});
  rig.Set(VXThumbWnd::ePropStatusRow, false);
  rig.Set(VXThumbWnd::ePropColorBar, true);
  narrow.SetItems({2, 1}, false);
  const Rig::Shot bar = rig.Grab("colourbar");
  const VXThumbWnd::SItem& coloured = *narrow.GetItems()[0];
  ASSERT_EQ(coloured.m_colors.size(), 12u);
  const CRect cell = narrow.GetCellRect(coloured);
  const int barY = coloured.m_rcImage.bottom + 4 + 4;
  std::vector<int> starts;
  std::set<uint32_t> fills;
  for (int x = cell.left + 4; x < cell.right - 4; ++x) {
    // The segments' fills are their categories' colours; the 3D edges are lighter and darker.
    const uint32_t pixel = bar.At(x, barY);
    for (const CRKEngineColors::SColorData& colors : coloured.m_colors)
      if (pixel == Rgb(colors.backcolor) && !fills.count(pixel)) {
        fills.insert(pixel);
        starts.push_back(x - 1);
      }
  }
  ASSERT_GE(starts.size(), 2u);
  EXPECT_LT(starts.size(), 12u);
  starts.push_back(cell.right - 4);
  for (size_t i = 1; i < starts.size(); ++i) EXPECT_GT(starts[i] - starts[i - 1], 5) << "segment " << i;

  // The empty strip: its text, centred, in the text colour; the corners plain.
  VXThumbWnd& empty = rig.Show({400, 200}, {});
  empty.GetProperties().VXPGetProperty(VXThumbWnd::ePropEmptyText)->SetString(u"No files to show in this strip");
  const Rig::Shot text = rig.Grab("empty");
  const uint32_t back = Rgb(empty.GetProperties().Color(VXThumbWnd::ePropBackground));
  const uint32_t ink = Rgb(empty.GetProperties().Color(VXThumbWnd::ePropText));
  int inked = 0;
  for (int y = 80; y < 120; ++y)
    for (int x = 0; x < 400; ++x) inked += Near(text.At(x, y), ink, 40) ? 1 : 0;
  EXPECT_GT(inked, 20);
  for (int y = 0; y < 30; ++y)
    for (int x : {0, 200, 399}) EXPECT_EQ(text.At(x, y), back) << x << "," << y;
}

// The fade on the strip's own image, horizontal and vertical, at every
// kind of opacity (none, slight, half, almost whole, whole) and on light,
// dark and mixed backgrounds: each channel of a faded pixel is
// background + (value - background) * opacity / 255 rounded towards the
// background, its alpha byte 255; pixels at whole opacity or beyond the
// ramp keep every byte.
TEST(ThumbWnd, TheFadeBlendsEachPixelTowardsTheBackgroundByItsOpacity) {
  struct Case {
    bool vertical;
    int width, height;
    COLORREF back;
    std::vector<BYTE> ramp;
  };
  const std::vector<BYTE> ends = {0, 1, 2, 64, 127, 128, 200, 254, 255, 255, 255, 255, 254, 100, 3, 0};
  const Case cases[] = {
      {false, 16, 5, RGB(30, 30, 30), ends},
      {false, 21, 3, RGB(255, 255, 255), ends},  // the ramp ends before the image does
      {false, 16, 4, RGB(0, 0, 0), std::vector<BYTE>(16, 255)},
      {true, 7, 16, RGB(200, 17, 90), ends},
      {true, 5, 20, RGB(0, 128, 255), ends},
      // Rows worked in blocks of four pixels: faded columns that share a
      // block with whole ones, a row of three pixels, a width that is no
      // multiple of four, a strip as wide as a window's with both ends faded.
      {false, 13, 3, RGB(90, 200, 10), {255, 255, 255, 255, 255, 40, 255, 255, 255, 255, 255, 255, 7}},
      {false, 3, 4, RGB(12, 34, 56), {0, 128, 255}},
      {false, 1203, 2, RGB(30, 30, 30), [] {
         std::vector<BYTE> wide(1203, 255);
         for (int i = 0; i < 37; ++i) wide[static_cast<size_t>(i)] = wide[1202 - static_cast<size_t>(i)] =
                                          static_cast<BYTE>(i * 7);
         return wide;
       }()},
  };
  for (size_t c = 0; c < std::size(cases); ++c) {
    const Case& tc = cases[c];
    VXThumbWnd::SCanvas canvas(nullptr, tc.width, tc.height);
    ASSERT_NE(canvas.bits, nullptr) << "case " << c;
    auto* bytes = static_cast<BYTE*>(canvas.bits);
    const size_t count = static_cast<size_t>(tc.width) * tc.height * 4;
    uint32_t seed = 12345u + static_cast<uint32_t>(c);
    for (size_t k = 0; k < count; ++k) {
      seed = seed * 1103515245u + 12345u;
      bytes[k] = static_cast<BYTE>(seed >> 16);
    }
    bytes[0] = 0;
    bytes[1] = 255;
    const std::vector<BYTE> before(bytes, bytes + count);
    canvas.Fade(tc.ramp, tc.vertical, tc.back);
    const int backBytes[3] = {GetBValue(tc.back), GetGValue(tc.back), GetRValue(tc.back)};
    size_t wrong = 0;
    for (int y = 0; y < tc.height; ++y)
      for (int x = 0; x < tc.width; ++x) {
        const size_t along = static_cast<size_t>(tc.vertical ? y : x);
        const size_t at = (static_cast<size_t>(y) * tc.width + x) * 4;
        const bool faded = along < tc.ramp.size() && tc.ramp[along] < 255;
        for (int b = 0; b < 4; ++b) {
          int wanted = before[at + b];
          if (faded) wanted = b == 3 ? 255 : backBytes[b] + (wanted - backBytes[b]) * tc.ramp[along] / 255;
          if (bytes[at + b] != wanted && wrong++ < 5)
            ADD_FAILURE() << "case " << c << " pixel " << x << "," << y << " byte " << b << ": "
                          << int(bytes[at + b]) << " wanted " << wanted;
        }
      }
    EXPECT_EQ(wrong, 0u) << "case " << c;
  }
}

// The status and rating icons blended straight into the strip's image give
// every byte the drawing layer's AlphaBlend gives over the same pixels, at
// the opacities the strip draws them with, cut off at each edge of the image.
TEST(ThumbWnd, IconsBlendedIntoTheImageGiveTheDrawingLayersBytes) {
  if (!testsupport::InFreshProcess()) return;
  Rig rig(1);
  ASSERT_TRUE(rig.ready);
  constexpr int kWidth = 64, kHeight = 40;
  for (const LONG id : {VXThumbWnd::kStatusIcons16, VXThumbWnd::kStatusIcons, VXThumbWnd::kRatingIcons16,
                        VXThumbWnd::kRatingIcons}) {
    VXPIP* icons = nullptr;
    int itemWidth = 0;
    ASSERT_TRUE(CRKResManager::Instance()->GetBitmap(id, icons) && icons && icons->HasImage()) << id;
    ASSERT_TRUE(CRKResManager::Instance()->GetBitmapItemWidth(id, itemWidth) && itemWidth > 0) << id;
    VXThumbWnd::SCanvas reference(nullptr, kWidth, kHeight), direct(nullptr, kWidth, kHeight);
    ASSERT_TRUE(reference.bits && direct.bits);
    VXThumbWnd::SDrawn drawn;
    ASSERT_TRUE(drawn.Make(*icons, &reference.dc, true)) << id;
    ASSERT_EQ(drawn.pixels.size(), static_cast<size_t>(drawn.width) * drawn.height) << id;
    const int items = drawn.width / itemWidth;
    struct Case {
      int index, x, y;
      BYTE alpha;
    } const cases[] = {
        {0, 4, 4, 255},  {1, 20, 10, 96},          {items - 1, -5, 12, 128},
        {items / 2, kWidth - 7, -3, 255}, {2, 30, kHeight - 6, 1}, {items - 2, 40, 20, 254},
        {3, 8, 8, 96},  // an opacity met before: its scaled pixels are kept
    };
    uint32_t seed = 99u + static_cast<uint32_t>(id);
    for (const Case& c : cases) {
      auto* a = static_cast<BYTE*>(reference.bits);
      auto* b = static_cast<BYTE*>(direct.bits);
      for (size_t k = 0; k < size_t{kWidth} * kHeight * 4; ++k) {
        seed = seed * 1103515245u + 12345u;
        a[k] = b[k] = static_cast<BYTE>(seed >> 16);
      }
      drawn.Draw(&reference.dc, c.x, c.y, itemWidth, drawn.height, c.index * itemWidth, 0, c.alpha, true);
      ASSERT_TRUE(drawn.BlendInto(static_cast<uint32_t*>(direct.bits), kWidth, kHeight, c.x, c.y, itemWidth,
                                  drawn.height, c.index * itemWidth, 0, c.alpha));
      size_t differ = 0;
      for (size_t k = 0; k < size_t{kWidth} * kHeight * 4; ++k)
        if (a[k] != b[k] && differ++ < 3)
          ADD_FAILURE() << "strip " << id << " icon " << c.index << " at " << c.x << "," << c.y << " opacity "
                        << int(c.alpha) << ": byte " << k << " is " << int(b[k]) << ", AlphaBlend gives " << int(a[k]);
      EXPECT_EQ(differ, 0u) << "strip " << id << " icon " << c.index;
    }
  }
}

// A rating drawn again over the same cell colour is its first drawing's
// pixels, wherever the cell is; over another colour it is drawn anew: as
// the current item moves, each rating box shows what the other showed.
TEST(ThumbWnd, RatingsDrawnAgainOverTheSameColoursKeepTheirPixels) {
  if (!testsupport::InFreshProcess()) return;
  Rig rig;
  ASSERT_TRUE(rig.ready);
  ASSERT_TRUE(rig.StoreThumbs(1, 10));
  for (const UINT id : {1u, 2u, 3u}) ASSERT_TRUE(rig.engine->Metabase().SetRating(id, 3.0));
  ASSERT_TRUE(rig.engine->Metabase().SetRating(4, 5.0));
  VXThumbWnd& strip = rig.Show({900, 140}, Ids(1, 10));
  VXPIP* icons = nullptr;
  int iconWidth = 0;
  ASSERT_TRUE(CRKResManager::Instance()->GetBitmap(84L, icons) && icons);
  ASSERT_TRUE(CRKResManager::Instance()->GetBitmapItemWidth(84L, iconWidth));
  // The box and its shadow's pixel row and column, as read from a shot.
  const auto box = [&](const Rig::Shot& shot, size_t index) {
    CRect rect = ThumbTestRatingBox(strip, *strip.GetItems()[index], iconWidth, icons->Height());
    EXPECT_TRUE(ThumbTestHasWhite(shot, rect)) << "item " << index;
    std::vector<uint32_t> pixels;
    for (int y = rect.top; y <= rect.bottom; ++y)
      for (int x = rect.left; x <= rect.right; ++x) pixels.push_back(shot.At(x, y));
    return pixels;
  };
  strip.SelectKey(2, false, false);
  ASSERT_TRUE(strip.GetItems()[1]->m_dwFlags & VXThumbWnd::eFlagCurrent);
  const Rig::Shot first = rig.Grab("second-current");
  EXPECT_EQ(box(first, 2), box(first, 0));
  EXPECT_NE(box(first, 1), box(first, 0));
  EXPECT_NE(box(first, 3), box(first, 0));
  strip.SelectKey(1, false, false);
  ASSERT_TRUE(strip.GetItems()[0]->m_dwFlags & VXThumbWnd::eFlagCurrent);
  const Rig::Shot second = rig.Grab("first-current");
  EXPECT_EQ(box(second, 0), box(first, 1));
  EXPECT_EQ(box(second, 1), box(first, 0));
  EXPECT_EQ(box(second, 2), box(first, 2));
  EXPECT_EQ(box(second, 3), box(first, 3));
}

TEST(ThumbWnd, ClicksKeysAndTheWheelAsOneTable) {
  if (!testsupport::InFreshProcess()) return;
  Rig rig;
  ASSERT_TRUE(rig.ready);
  VXThumbWnd& strip = rig.Show({600, 120}, Ids(1, 20));
  ASSERT_GT(strip.GetScrollMax(), 0);
  rig.Notes();
  const int step = std::max(8, strip.StripLength() / 2);
  enum Kind { kClick, kKey, kWheel };
  struct Row {
    const char* what;
    int p600, p610, p620;
    Kind kind;
    int value;  // the item clicked, the key or the wheel delta
    UINT keys;  // MK_ flags of a click
    int current;
    const char* marks;
    const char* notes;
    int position;  // -1: not looked at
  };
  const Row rows[] = {
      {"Shift-click without a current item", 1, 1, 1, kClick, 3, MK_SHIFT, 3, "", "0 1", -1},
      {"plain click under 600", 1, 0, 1, kClick, 0, 0, 0, "0", "0 1", -1},
      {"Ctrl-click marks another", 1, 1, 1, kClick, 2, MK_CONTROL, 2, "0,2", "0 1", -1},
      {"Ctrl-click on the marked current unmarks it", 1, 1, 1, kClick, 2, MK_CONTROL, 2, "0", "1", -1},
      {"Shift-click marks the run", 1, 1, 1, kClick, 4, MK_SHIFT, 4, "0,2,3,4", "0 1", -1},
      {"Ctrl without 610 is a plain click", 1, 0, 1, kClick, 1, MK_CONTROL, 1, "1", "0 1", -1},
      {"a click without 600 only moves the current item", 0, 0, 1, kClick, 3, 0, 3, "1", "0 1", -1},
      {"Space clears the marks", 0, 0, 1, kKey, VK_SPACE, 0, 3, "", "1", -1},
      {"Right marks with 600 and brings the item to the middle", 1, 0, 1, kKey, VK_RIGHT, 0, 4, "4", "0 4", 224},
      {"Enter", 1, 0, 1, kKey, VK_RETURN, 0, 4, "4", "1 2", 224},
      {"Tab", 1, 0, 1, kKey, VK_TAB, 0, 4, "4", "2", 224},
      {"Escape", 1, 0, 1, kKey, VK_ESCAPE, 0, 4, "4", "3", 224},
      {"Home", 1, 0, 1, kKey, VK_HOME, 0, 0, "0", "0 4", 0},
      {"Left at the first without 620 stays", 1, 0, 0, kKey, VK_LEFT, 0, 0, "0", "", 0},
      {"Up at the first never wraps", 1, 0, 1, kKey, VK_UP, 0, 0, "0", "", 0},
      {"Left at the first with 620 wraps", 1, 0, 1, kKey, VK_LEFT, 0, 19, "19", "0 4", strip.GetScrollMax()},
      {"Right at the last with 620 wraps", 1, 0, 1, kKey, VK_RIGHT, 0, 0, "0", "0 4", 0},
      {"half a notch does not move", 1, 0, 1, kWheel, -60, 0, 0, "0", "", 0},
      {"the second half does", 1, 0, 1, kWheel, -60, 0, 0, "0", "", step},
      {"a whole notch", 1, 0, 1, kWheel, -120, 0, 0, "0", "", 2 * step},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    rig.Set(VXThumbWnd::ePropMoveMarks, r.p600 != 0);
    rig.Set(VXThumbWnd::ePropMultiSelect, r.p610 != 0);
    rig.Set(VXThumbWnd::ePropWrapKeys, r.p620 != 0);
    if (r.kind == kClick) {
      const CPoint at = strip.GetCellRect(*strip.GetItems()[static_cast<size_t>(r.value)]).CenterPoint();
      strip.SendMessage(WM_LBUTTONDOWN, r.keys | MK_LBUTTON, MAKELPARAM(at.x, at.y));
      strip.SendMessage(WM_LBUTTONUP, r.keys, MAKELPARAM(at.x, at.y));
    } else if (r.kind == kKey) {
      strip.SendMessage(WM_KEYDOWN, static_cast<WPARAM>(r.value), 0);
    } else {
      strip.SendMessage(WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<short>(r.value)), 0);
    }
    EXPECT_EQ(strip.GetCurrentIndex(), r.current);
    EXPECT_EQ(ThumbTestMarks(strip), r.marks);
    EXPECT_EQ(rig.Notes(), r.notes);
    if (r.position >= 0) EXPECT_EQ(strip.GetScrollPos(), r.position);
  }

  // An animation towards a target past the end ends short of it: the
  // current item is then shown without one.
  strip.SelectKey(20, true, true);
  EXPECT_TRUE(strip.IsAnimatingForTesting());
  ASSERT_TRUE(testsupport::PumpUntil([&] { return !strip.IsAnimatingForTesting(); }));
  EXPECT_EQ(strip.GetScrollPos(), strip.GetScrollMax());
  EXPECT_TRUE(CRect(strip.GetStripRect()).PtInRect(strip.GetCellRect(*strip.GetItems()[19]).CenterPoint()));
  rig.Notes();

  // Everything fits: the last item is shown without any scroll.
  VXThumbWnd& few = rig.Show({600, 120}, Ids(1, 5));
  rig.Notes();
  few.EnsureVisible(4, false);
  EXPECT_EQ(few.GetScrollPos(), 0);
  EXPECT_EQ(rig.Notes(), "");
}

TEST(ThumbWnd, PrefetchAsksForTheItemsAroundTheVisibleRangeOnly) {
  if (!testsupport::InFreshProcess()) return;
  Rig rig(500);
  ASSERT_TRUE(rig.ready);
  CThumbCache& cache = *rig.engine->ThumbCache();
  VXThumbWnd& nine = rig.Show({600, 120}, Ids(1, 9));
  EXPECT_FALSE(nine.IsPrefetchArmedForTesting());
  nine.SendMessage(WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<short>(-120)), 0);
  nine.SendMessage(WM_HSCROLL, SB_PAGEDOWN, 0);
  EXPECT_FALSE(nine.IsPrefetchArmedForTesting());
  EXPECT_TRUE(cache.PrefetchRequestsForTesting().empty());

  const std::vector<UINT> ids = Ids(1, 500);
  VXThumbWnd& strip = rig.Show({600, 120}, ids);
  EXPECT_TRUE(strip.IsPrefetchArmedForTesting());
  const auto asked = [&] {
    const std::vector<UINT> all = cache.PrefetchRequestsForTesting();
    return std::set<UINT>(all.begin(), all.end());
  };
  const auto range = [&](int from, int to) {
    std::set<UINT> wanted;
    for (int i = std::max(0, from); i < std::min(500, to); ++i) wanted.insert(ids[static_cast<size_t>(i)]);
    return wanted;
  };
  // At the front: the first 30.
  std::set<UINT> wanted = range(0, 30);
  ASSERT_TRUE(testsupport::PumpUntil([&] { return asked() == wanted; })) << asked().size();
  // Forward to the middle: 20 before the first visible and 30 from it.
  strip.EnsureVisible(250, false);
  int first = strip.GetScrollPos() / strip.GetCellSize();
  for (UINT id : range(first - 20, first + 30)) wanted.insert(id);
  ASSERT_TRUE(testsupport::PumpUntil([&] { return asked() == wanted; })) << asked().size();
  // Backward: the window moves 10 back.
  strip.EnsureVisible(100, false);
  first = strip.GetScrollPos() / strip.GetCellSize();
  for (UINT id : range(first - 30, first + 20)) wanted.insert(id);
  ASSERT_TRUE(testsupport::PumpUntil([&] { return asked() == wanted; })) << asked().size();
  EXPECT_LT(wanted.size(), 200u);

  // Flicked through end to end, the strip keeps a bounded number of pictures.
  for (int at = 0; at <= strip.GetScrollMax(); at += strip.StripLength()) {
    strip.ScrollTo(at);
    strip.UpdateWindow();
  }
  const auto pictures = std::count_if(strip.GetItems().begin(), strip.GetItems().end(),
                                      [](const auto& item) { return item->m_pImage != nullptr; });
  EXPECT_GT(pictures, 0);
  EXPECT_LE(static_cast<size_t>(pictures), VXThumbWnd::kKeptPictures + 10);
}

TEST(ThumbWnd, EngineChangesAreDrawnAndARemovedFileLeavesAGap) {
  if (!testsupport::InFreshProcess()) return;
  Rig rig;
  ASSERT_TRUE(rig.ready);
  ASSERT_TRUE(rig.StoreThumbs(1, 10));
  VXThumbWnd& strip = rig.Show({900, 140}, Ids(1, 10));
  VXPIP* icons = nullptr;
  int iconWidth = 0;
  ASSERT_TRUE(CRKResManager::Instance()->GetBitmap(84L, icons) && icons);
  ASSERT_TRUE(CRKResManager::Instance()->GetBitmapItemWidth(84L, iconWidth));
  rig.Grab("before");
  rig.HandEvents();
  const VXThumbWnd::SItem& fourth = *strip.GetItems()[3];
  ASSERT_FALSE(ThumbTestHasWhite(rig.Grab("unrated"), ThumbTestRatingBox(strip, fourth, iconWidth, icons->Height())));

  ASSERT_TRUE(rig.engine->Metabase().SetRating(4, 5.0));
  rig.HandEvents();
  EXPECT_TRUE(ThumbTestHasWhite(rig.Grab("rated"), ThumbTestRatingBox(strip, fourth, iconWidth, icons->Height())));
  EXPECT_EQ(fourth.m_dRating, 5.0);

  const CRect removedCell = strip.GetCellRect(*strip.GetItems()[5]);
  const int seventh = strip.GetItems()[6]->m_nPosition;
  ASSERT_EQ(rig.engine->RemoveFile(6, true, true), 10001u);
  rig.HandEvents();
  ASSERT_EQ(strip.GetItems().size(), 9u);
  EXPECT_EQ(strip.GetIds(), (std::vector<UINT>{1, 2, 3, 4, 5, 7, 8, 9, 10}));
  EXPECT_EQ(strip.GetItems()[5]->m_dwFileID, 7u);
  EXPECT_EQ(strip.GetItems()[5]->m_nPosition, seventh);
  const Rig::Shot gap = rig.Grab("gap");
  const uint32_t back = Rgb(strip.GetProperties().Color(VXThumbWnd::ePropBackground));
  EXPECT_TRUE(Near(gap.At(removedCell.CenterPoint().x, removedCell.CenterPoint().y), back, 2));
  strip.RecalcLayout(false);
  EXPECT_EQ(strip.GetItems()[5]->m_nPosition, removedCell.left - 4);
}

TEST(ThumbWnd, ANewCurrentItemClearsMarksMadeEveryWayAsOneTable) {
  if (!testsupport::InFreshProcess()) return;
  Rig rig;
  ASSERT_TRUE(rig.ready);
  ASSERT_TRUE(rig.StoreThumbs(1, 10));
  VXThumbWnd& strip = rig.Show({900, 140}, Ids(1, 10));
  const auto currents = [&] {
    return std::count_if(strip.GetItems().begin(), strip.GetItems().end(),
                         [](const auto& item) { return (item->m_dwFlags & VXThumbWnd::eFlagCurrent) != 0; });
  };
  struct Row {
    const char* what;
    std::function<void()> mark;
    const char* marked;  // the marks the row made
    bool p600;
    UINT select;
    int current;
    const char* marks;  // after the step
  };
  const Row rows[] = {
      {"SetMarked, a step without 600", [&] { strip.SetMarked({2, 3}, false); }, "1,2", false, 7, 6, ""},
      {"SetItemFlags, kept over a reload", [&] {
         strip.SetItemFlags(5, VXThumbWnd::eFlagMarked, 0);
         strip.SetItems(strip.GetIds(), true);
       }, "4", false, 8, 7, ""},
      {"SetMarked, a step with 600", [&] { strip.SetMarked({1, 2}, true); }, "0,1", true, 3, 2, "0,1"},
      {"the current item marked by SetItemFlags, a step with 600",
       [&] { strip.SetItemFlags(3, VXThumbWnd::eFlagMarked, 0); }, "0,1,2", true, 4, 3, "0,1,2"},
      {"a marked file removed, a step without 600", [&] {
         strip.SetMarked({6, 9}, true);
         ASSERT_EQ(rig.engine->RemoveFile(6, true, true), 10001u);
         rig.HandEvents();
       }, "7", false, 10, 8, ""},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    r.mark();
    EXPECT_EQ(ThumbTestMarks(strip), r.marked);
    rig.Set(VXThumbWnd::ePropMoveMarks, r.p600);
    strip.SelectKey(r.select, false, false);
    EXPECT_EQ(strip.GetCurrentIndex(), r.current);
    EXPECT_EQ(currents(), 1);
    EXPECT_EQ(ThumbTestMarks(strip), r.marks);
  }
}

// A step scrolls the strip: the cells still in view are kept from the last
// paint and moved by the scroll, only the cells newly in view and those
// whose look changed drawn again. What it then shows, and where it says
// each picture lies, must be what a whole repaint gives.
TEST(ThumbWnd, AStripSteppedThroughItsItemsShowsWhatAWholeRepaintDraws) {
  if (!testsupport::InFreshProcess()) return;
  Rig rig;
  ASSERT_TRUE(rig.ready);
  ASSERT_TRUE(rig.StoreThumbs(1, 40));
  ASSERT_TRUE(rig.engine->Metabase().SetRating(12, 3.0));
  ASSERT_TRUE(rig.engine->Metabase().SetRating(27, 5.0));
  // The last ten are no files of the catalogue: each shows the black square.
  std::vector<UINT> ids = Ids(1, 30);
  for (UINT id = 901; id <= 910; ++id) ids.push_back(id);
  for (const CSize size : {CSize(900, 140), CSize(140, 700)}) {
    SCOPED_TRACE(size.cx > size.cy ? "wide" : "tall");
    VXThumbWnd& strip = rig.Show(size, ids);
    const auto shown = [&] {
      strip.UpdateWindow();
      int width = 0, height = 0;
      return plat::ui::GrabWidgetForTesting(strip.GetSafeHwnd(), rig.folder.Posix("stepped.png"), &width, &height);
    };
    const auto pictures = [&] {
      std::vector<CRect> at;
      for (const auto& item : strip.GetItems()) at.push_back(item->m_rcImage);
      return at;
    };
    strip.SelectKey(1, true, false);
    shown();
    struct Step {
      const char* what;
      std::function<void()> act;
      bool scrolls;
    };
    const Step steps[] = {
        {"to the sixth", [&] { strip.SelectKey(6, true, false); }, true},
        {"next", [&] { strip.SelectKey(7, true, false); }, true},
        {"previous", [&] { strip.SelectKey(6, true, false); }, true},
        {"a jump beyond the strip's length", [&] { strip.SelectKey(26, true, false); }, true},
        {"a mark on the next one", [&] {
           strip.SetItemFlags(27, VXThumbWnd::eFlagMarked, 0);
           strip.Invalidate(FALSE);
         }, false},
        {"next onto the marked one", [&] { strip.SelectKey(27, true, false); }, true},
        {"the end", [&] { strip.SelectKey(910, true, false); }, true},
        {"previous at the end", [&] { strip.SelectKey(909, true, false); }, false},
    };
    for (const Step& step : steps) {
      SCOPED_TRACE(step.what);
      const int before = strip.GetScrollPos();
      step.act();
      EXPECT_EQ(strip.GetScrollPos() != before, step.scrolls) << "from " << before;
      const std::vector<uint32_t> stepped = shown();
      const std::vector<CRect> steppedAt = pictures();
      strip.ForgetDrawnCellsForTesting();
      strip.Invalidate(FALSE);
      const std::vector<uint32_t> whole = shown();
      ASSERT_FALSE(whole.empty());
      EXPECT_TRUE(stepped == whole) << "the step's paint shows what the whole repaint shows";
      EXPECT_EQ(steppedAt, pictures()) << "the pictures lie where the whole repaint draws them";
    }
    // Every black square in view on a plain cell shows the same pixels.
    int width = 0, height = 0;
    const std::vector<uint32_t> last = plat::ui::GrabWidgetForTesting(strip.GetSafeHwnd(), rig.folder.Posix("end.png"), &width, &height);
    const auto square = [&](size_t index) {
      const CRect& at = strip.GetItems()[index]->m_rcImage;
      std::vector<uint32_t> pixels;
      for (int y = std::max(0, int(at.top)); y < std::min(height, int(at.bottom)); ++y)
        for (int x = std::max(0, int(at.left)); x < std::min(width, int(at.right)); ++x)
          pixels.push_back(last[size_t(y) * size_t(width) + size_t(x)]);
      return pixels;
    };
    ASSERT_EQ(strip.GetItems()[35]->m_rcImage.Width(), strip.GetPictureSize());
    EXPECT_FALSE(square(35).empty());
    EXPECT_EQ(square(35), square(36));
    EXPECT_EQ(square(36), square(37));
  }
}

// Items moved, removed or given anew: each key is found where it now
// lies (the first place of a key given twice), an absent one nowhere.
TEST(ThumbWnd, EachKeyIsFoundWhereItLiesAfterMovesRemovalsAndNewItems) {
  if (!testsupport::InFreshProcess()) return;
  Rig rig;
  ASSERT_TRUE(rig.ready);
  ASSERT_TRUE(rig.StoreThumbs(1, 6));
  VXThumbWnd& strip = rig.Show({900, 140}, Ids(1, 6));
  struct Row {
    const char* what;
    std::function<void()> change;
    std::vector<UINT> keys;  // the items' keys after the change
  };
  const Row rows[] = {
      {"the third moved forward", [&] { strip.MoveItem(3, false); }, {1, 2, 4, 3, 5, 6}},
      {"the first moved backward: nothing", [&] { strip.MoveItem(1, true); }, {1, 2, 4, 3, 5, 6}},
      {"the last moved backward", [&] { strip.MoveItem(6, true); }, {1, 2, 4, 3, 6, 5}},
      {"a file removed", [&] {
         ASSERT_EQ(rig.engine->RemoveFile(2, true, true), 10001u);
         rig.HandEvents();
       }, {1, 4, 3, 6, 5}},
      {"new items with a key twice", [&] { strip.SetItems({5, 3, 5, 1}, false); }, {5, 3, 5, 1}},
      {"the second of the twice-given moved before the first", [&] { strip.MoveItem(3, false); }, {5, 5, 3, 1}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    r.change();
    std::vector<UINT> keys;
    for (const auto& item : strip.GetItems()) keys.push_back(item->m_dwFileID);
    ASSERT_EQ(keys, r.keys);
    for (size_t i = 0; i < keys.size(); ++i)
      EXPECT_EQ(strip.FindItem(keys[i]), int(std::find(keys.begin(), keys.end(), keys[i]) - keys.begin())) << keys[i];
    for (UINT gone : {2u, 6u, 99u})
      if (std::find(keys.begin(), keys.end(), gone) == keys.end()) {
        EXPECT_EQ(strip.FindItem(gone), -1) << gone;
      }
    strip.SelectKey(keys.back(), false, false);
    EXPECT_EQ(strip.GetCurrentIndex(), int(keys.size()) - 1);
  }
}

namespace {

// A subclass that takes file lists and notes what its hooks saw.
class ThumbTestDropStrip : public VXThumbWnd {
 public:
  bool CanDrop(COleDataObject*, DWORD, CPoint) override {
    ++asked;
    return GetDropTarget()->m_data.m_nKind == VXDragDropData::eKindFileList;
  }
  void Drop(COleDataObject*, DROPEFFECT, CPoint point) override {
    const SItem* item = GetItem(GetDropItemIndex());
    droppedOn = item ? item->m_dwFileID : 0;
    hit = GetItem(HitTest(point)) ? GetItem(HitTest(point))->m_dwFileID : 0;
    files = GetDropTarget()->m_data.m_arrIds;
  }
  int asked = 0;
  UINT droppedOn = 0, hit = 0;
  std::vector<UINT> files;
};

}  // namespace

TEST(ThumbWnd, ADropReachesTheSubclassWithTheItemUnderThePoint) {
  if (!testsupport::InFreshProcess()) return;
  Rig rig;
  ASSERT_TRUE(rig.ready);
  auto& strip = rig.Show<ThumbTestDropStrip>({600, 120}, Ids(1, 20));
  const auto payload = [&](int kind) {
    VXDataSource source;
    source.m_data.m_nKind = kind;
    source.m_data.m_arrIds = {17, 18};
    for (UINT id : source.m_data.m_arrIds) source.m_data.m_arrPairs.emplace_back(0, id);
    const GUID database = rig.engine->GetUniqueID();
    EXPECT_TRUE(source.SetGlobalData(VXDataSource::eFormatPrivate, &database));
    return source.CachedFormats();
  };
  VXThumbWndDropTarget& target = *strip.GetDropTarget();
  const CPoint at = strip.GetCellRect(*strip.GetItems()[2]).CenterPoint();

  const plat::ui::DragFormats folders = payload(VXDragDropData::eKindFolders);
  COleDataObject refused(&folders);
  EXPECT_EQ(target.OnDragEnter(&strip, &refused, 0, at), DROPEFFECT_NONE);
  EXPECT_EQ(target.OnDragOver(&strip, &refused, 0, at), DROPEFFECT_NONE);
  EXPECT_EQ(strip.GetDropItemIndex(), -1);
  target.OnDragLeave(&strip);

  const plat::ui::DragFormats files = payload(VXDragDropData::eKindFileList);
  COleDataObject object(&files);
  EXPECT_EQ(target.OnDragEnter(&strip, &object, 0, at), DROPEFFECT_COPY);
  EXPECT_EQ(target.OnDragOver(&strip, &object, 0, at), DROPEFFECT_COPY);
  EXPECT_EQ(strip.GetDropItemIndex(), 2);
  EXPECT_TRUE(strip.GetItems()[2]->m_dwFlags & VXThumbWnd::eFlagDropHighlight);
  EXPECT_FALSE(target.OnDrop(&strip, &object, DROPEFFECT_COPY, at)) << "the source keeps what it dragged";
  EXPECT_EQ(strip.droppedOn, 3u);
  EXPECT_EQ(strip.hit, 3u);
  EXPECT_EQ(strip.files, (std::vector<UINT>{17, 18}));
  EXPECT_EQ(strip.GetDropItemIndex(), -1);
}
