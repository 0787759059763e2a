// Fonts, string formats and text outlines with the installed DejaVu and
// Liberation fonts; the scenes are written as PNG files for a look (see
// testsupport/Scenes.h).
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "gdi/GdiPlus.h"
#include "gdi/WinGdi.h"
#include "testsupport/Scenes.h"
#include "testsupport/TestFolder.h"

namespace gdiplus_text_tests {
using namespace Gdiplus;

// The bounds are taken without a matrix or a pen, so they are those of the outlines alone, in the
// units of the layout rectangle.
RectF TextBounds(const GraphicsPath& path) {
  RectF r;
  EXPECT_EQ(path.GetBounds(&r), Ok);
  return r;
}

// Lays the text out in a fresh path, so its bounds and point count belong to this text alone. The
// em size is in the rectangle's units, not in points, and a length of -1 reads up to the
// terminating zero.
GraphicsPath TextPath(const std::u16string& text, const FontFamily& family, REAL em, const RectF& rect,
                      StringAlignment across = StringAlignmentNear, StringAlignment down = StringAlignmentNear,
                      INT flags = 0, INT style = FontStyleRegular) {
  StringFormat format(flags);
  format.SetAlignment(across);
  format.SetLineAlignment(down);
  GraphicsPath path;
  // EXPECT and not ASSERT: a fatal assertion returns without a value, which a function with a
  // result cannot do. After a failure the path still goes back to the caller.
  EXPECT_EQ(path.AddString(text.c_str(), -1, &family, style, em, rect, &format), Ok);
  return path;
}

TEST(GdiplusFont, TwelvePointLineHeightFollowsTheResolution) {
  FontFamily family(u"DejaVu Sans");
  ASSERT_TRUE(family.IsAvailable());
  // DejaVu Sans: 2048 units to the em, 1901 up and 483 down, no line gap.
  EXPECT_EQ(family.GetEmHeight(FontStyleRegular), 2048);
  EXPECT_EQ(family.GetCellAscent(FontStyleRegular), 1901);
  EXPECT_EQ(family.GetCellDescent(FontStyleRegular), 483);
  // The line spacing is ascent plus descent, 1901 + 483, as there is no gap to add.
  EXPECT_EQ(family.GetLineSpacing(FontStyleRegular), 2384);
  Font font(&family, 12, FontStyleRegular, UnitPoint);
  EXPECT_EQ(font.GetLastStatus(), Ok);
  Bitmap bitmap(4, 4);
  Graphics g(&bitmap);
  // 12 points are 16 pixels at 96 DPI and 50 at 300.
  EXPECT_NEAR(font.GetHeight(&g), 16 * 2384.0 / 2048, 1e-3);
  // The height is the em in pixels times 2384 / 2048 = 1.164: 18.625 at 96 DPI and about 58.2 at
  // 300.
  EXPECT_NEAR(font.GetHeight(300.0f), 50 * 2384.0 / 2048, 1e-3);
  // A graphics on a 300-DPI device.
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP surface = CreateCompatibleBitmap(dc, 4, 4);
  SelectObject(dc, surface);
  // Set before the Graphics is made on the DC, which then reports 300 DPI.
  ASSERT_TRUE(SetDcResolutionForTesting(dc, 300));
  {
    // The block ends the Graphics before its DC is deleted.
    Graphics printer(dc);
    EXPECT_EQ(printer.GetDpiY(), 300);
    EXPECT_NEAR(font.GetHeight(&printer), 50 * 2384.0 / 2048, 1e-3);
  }
  // The bitmap is still selected into the DC, and GDI does not delete a selected bitmap, so the DC
  // goes first.
  DeleteDC(dc);
  DeleteObject(surface);
  // A pixel-sized font does not depend on the resolution.
  Font pixels(&family, 16, FontStyleBold, UnitPixel);
  EXPECT_NEAR(pixels.GetHeight(300.0f), pixels.GetHeight(96.0f), 1e-4);
}

TEST(GdiplusFont, WindowsFacesResolveThroughTheTableAndMissingOnesFail) {
  // Pairs the name asked for with the installed family expected to stand in for it. Case does not
  // matter in the lookup, as "tahoma" and "DEJAVU SERIF" show.
  struct {
    const char16_t* face;
    const char* installed;
  } cases[] = {{u"Tahoma", "DejaVu Sans"},
               {u"tahoma", "DejaVu Sans"},
               {u"Arial", "Liberation Sans"},
               {u"DEJAVU SERIF", "DejaVu Serif"},
               {u"No Such Face Anywhere", ""},
               {u"", ""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.installed));
    FontFamily family(c.face);
    EXPECT_EQ(family.InstalledName(), c.installed);
    EXPECT_EQ(family.GetLastStatus(), *c.installed ? Ok : FontFamilyNotFound);
    WCHAR name[32];
    ASSERT_EQ(family.GetFamilyName(name), Ok);
    // The family keeps the name it was asked for, in its own case, also when no font was found:
    // "tahoma" comes back in lower case while InstalledName gives DejaVu Sans.
    EXPECT_EQ(std::u16string(name), c.face);
  }
  // A missing face adds nothing, also to a path that holds figures.
  FontFamily missing(u"No Such Face Anywhere");
  GraphicsPath path;
  path.AddRectangle(RectF(0, 0, 5, 5));
  EXPECT_EQ(path.AddString(u"label", -1, &missing, 0, 16, RectF(0, 0, 100, 50), nullptr), FontFamilyNotFound);
  // The four points are the rectangle's own.
  EXPECT_EQ(path.GetPointCount(), 4);
  Font font(&missing, 12);
  // A font made from a family that was not found takes over that family's status.
  EXPECT_EQ(font.GetLastStatus(), FontFamilyNotFound);
  EXPECT_FALSE(font.IsAvailable());
}

TEST(GdiplusFont, TahomaDrawsAsDejaVuSans) {
  FontFamily tahoma(u"Tahoma"), dejavu(u"DejaVu Sans");
  const GraphicsPath a = TextPath(u"Region 7", tahoma, 20, RectF(0, 0, 300, 40));
  const GraphicsPath b = TextPath(u"Region 7", dejavu, 20, RectF(0, 0, 300, 40));
  // Rules out two empty paths, which would pass the comparisons below.
  ASSERT_GT(a.GetPointCount(), 0);
  ASSERT_EQ(a.GetPointCount(), b.GetPointCount());
  EXPECT_EQ(a.Types(), b.Types());
}

TEST(GdiplusFont, InstalledCollectionAndClonesKeepTheFamily) {
  InstalledFontCollection installed;
  const INT count = installed.GetFamilyCount();
  ASSERT_GT(count, 0);
  // GetFamilies fills families that already exist, so the vector is built at full length first;
  // found then tells how many were filled.
  std::vector<FontFamily> families(static_cast<size_t>(count));
  INT found = 0;
  ASSERT_EQ(installed.GetFamilies(count, families.data(), &found), Ok);
  EXPECT_EQ(found, count);
  bool dejavu = false;
  for (const auto& f : families) dejavu = dejavu || f.InstalledName() == "DejaVu Sans";
  EXPECT_TRUE(dejavu);

  // The original is a temporary that is gone at the end of this statement, so the clone has to
  // stand on its own afterwards.
  std::unique_ptr<FontFamily> clone(FontFamily(u"Tahoma").Clone());
  EXPECT_EQ(clone->InstalledName(), "DejaVu Sans");
  // No unit is given, so the 9 is taken as points; the clone has to carry size, unit and both
  // style bits.
  Font font(u"Tahoma", 9, FontStyleBold | FontStyleItalic);
  std::unique_ptr<Font> fontClone(font.Clone());
  EXPECT_EQ(fontClone->GetStyle(), FontStyleBold | FontStyleItalic);
  EXPECT_EQ(fontClone->GetSize(), 9);
  EXPECT_EQ(fontClone->GetUnit(), UnitPoint);

  StringFormat format(StringFormatFlagsNoWrap, 0x0409);
  format.SetAlignment(StringAlignmentFar);
  format.SetLineAlignment(StringAlignmentCenter);
  std::unique_ptr<StringFormat> copy(format.Clone());
  EXPECT_EQ(copy->GetFormatFlags(), StringFormatFlagsNoWrap);
  EXPECT_EQ(copy->GetLanguage(), 0x0409);
  EXPECT_EQ(copy->GetAlignment(), StringAlignmentFar);
  EXPECT_EQ(copy->GetLineAlignment(), StringAlignmentCenter);
  // A value outside the enumeration is refused and the alignment set before stays.
  EXPECT_EQ(copy->SetAlignment(static_cast<StringAlignment>(7)), InvalidParameter);
  EXPECT_EQ(copy->GetAlignment(), StringAlignmentFar);
}

TEST(GdiplusTextPath, BoundsMatchPangosInkExtents) {
  FontFamily family(u"DejaVu Sans");
  const std::u16string text = u"Agfy Wq";
  for (REAL em : {9.0f, 16.0f, 72.0f}) {
    SCOPED_TRACE(em);
    // The rectangle has a position but no size. The ink box is measured from the origin, hence the
    // 30 and 40 added to it below.
    const GraphicsPath path = TextPath(text, family, em, RectF(30, 40, 0, 0));
    const RectF ink = TextInkExtentsForTesting(text, family, FontStyleRegular, em, 0);
    const RectF r = TextBounds(path);
    // Control points of the outlines lie on or inside Pango's ink box.
    EXPECT_NEAR(r.X, ink.X + 30, 0.05 * em);
    EXPECT_NEAR(r.Y, ink.Y + 40, 0.05 * em);
    EXPECT_NEAR(r.Width, ink.Width, 0.05 * em);
    EXPECT_NEAR(r.Height, ink.Height, 0.05 * em);
    // Every glyph contour is a closed figure of lines and Beziers.
    const auto& types = path.Types();
    ASSERT_FALSE(types.empty());
    EXPECT_EQ(types.front(), PathPointTypeStart);
    EXPECT_NE(types.back() & PathPointTypeCloseSubpath, 0);
    // Each start after the first has to follow a point that closes its figure; the check of the
    // last type above covers the final contour. The mask strips the close flag from the type
    // before the comparison.
    for (size_t i = 1; i < types.size(); ++i) {
      if ((types[i] & PathPointTypePathTypeMask) == PathPointTypeStart) {
        EXPECT_NE(types[i - 1] & PathPointTypeCloseSubpath, 0) << i;
      }
    }
  }
}

TEST(GdiplusTextPath, AlignmentPlacesTheTextAcrossAndDown) {
  FontFamily family(u"DejaVu Sans");
  const RectF rect(10, 20, 400, 300);
  const REAL em = 32;
  const StringAlignment kinds[] = {StringAlignmentNear, StringAlignmentCenter, StringAlignmentFar};
  // All nine placements in one picture, for a look.
  Bitmap scene(420, 340);
  Graphics g(&scene);
  g.SetSmoothingMode(SmoothingModeAntiAlias);
  SolidBrush paper(Color(0xFFFFFFFF)), ink(Color(0xFF000000));
  // Reaches one pixel beyond the bitmap on each side, so that no border pixel is only partly
  // covered when edges are smoothed.
  g.FillRectangle(&paper, -1, -1, 422, 342);
  Pen frame(Color(0xFFFF0000), 1);
  g.DrawRectangle(&frame, rect);
  for (StringAlignment across : kinds) {
    for (StringAlignment down : kinds) {
      SCOPED_TRACE(testing::Message() << "across " << across << " down " << down);
      const GraphicsPath placed = TextPath(u"Wig", family, em, rect, across, down);
      g.FillPath(&ink, &placed);
      const RectF r = TextBounds(placed);
      // An empty path would have empty bounds, and the placement checks would then say nothing
      // about the text.
      ASSERT_GT(r.Width, 0);
      // With the rectangle from 10 to 410 and an em of 32, near puts the left edge between 9 and
      // 13.2, centre puts the middle within 3.2 of 210, and far puts the right edge between 406.8
      // and 411. The one pixel of slack is for ink that reaches slightly past its advance.
      switch (across) {
        case StringAlignmentNear:
          EXPECT_GE(r.X, rect.X - 1);
          EXPECT_LT(r.X, rect.X + 0.1 * em);
          break;
        case StringAlignmentCenter: EXPECT_NEAR(r.X + r.Width / 2, rect.X + rect.Width / 2, 0.1 * em); break;
        case StringAlignmentFar:
          EXPECT_LE(r.GetRight(), rect.GetRight() + 1);
          EXPECT_GT(r.GetRight(), rect.GetRight() - 0.1 * em);
          break;
      }
      // The line box is the ascent and descent; the ink of "Wig" lies
      // within it, a little below its top and above its bottom.
      switch (down) {
        // Down the rectangle from 20 to 320, near starts the ink between 20 and 29.6, centre puts
        // its middle within 4.8 of 170, and far ends it between 310.4 and 320.
        case StringAlignmentNear:
          EXPECT_GE(r.Y, rect.Y);
          EXPECT_LT(r.Y, rect.Y + 0.3 * em);
          break;
        case StringAlignmentCenter: EXPECT_NEAR(r.Y + r.Height / 2, rect.Y + rect.Height / 2, 0.15 * em); break;
        case StringAlignmentFar:
          EXPECT_LE(r.GetBottom(), rect.GetBottom());
          EXPECT_GT(r.GetBottom(), rect.GetBottom() - 0.3 * em);
          break;
      }
    }
  }
  testsupport::TestFolder folder;
  EXPECT_EQ(SaveAsPngForTesting(scene, testsupport::SceneFile(folder, u"text-alignment.png")), Ok);
  // A rectangle of no size centres the text on its corner.
  const RectF c = TextBounds(TextPath(u"Wig", family, em, RectF(200, 100, 0, 0), StringAlignmentCenter,
                                      StringAlignmentCenter));
  EXPECT_NEAR(c.X + c.Width / 2, 200, 0.1 * em);
  EXPECT_NEAR(c.Y + c.Height / 2, 100, 0.15 * em);
}

TEST(GdiplusTextPath, NarrowRectangleWrapsAtWordsUnlessNoWrap) {
  FontFamily family(u"DejaVu Sans");
  const REAL em = 16;
  // The unit is pixels, so the resolution does not matter: 16 * 2384 / 2048 = 18.625.
  const REAL line = Font(&family, em, FontStyleRegular, UnitPixel).GetHeight(96.0f);
  const std::u16string text = u"one two three four five";
  const RectF narrow(5, 5, 70, 400);
  const RectF wrapped = TextBounds(TextPath(text, family, em, narrow));
  // Three lines at least: no two of the words after "two" fit together.
  EXPECT_GT(wrapped.Height, 2 * line);
  EXPECT_LE(wrapped.GetRight(), narrow.GetRight() + 0.5f);
  EXPECT_GE(wrapped.X, narrow.X - 0.5f);
  // The ink of a wrapped layout matches Pango's at that width.
  const RectF ink = TextInkExtentsForTesting(text, family, FontStyleRegular, em, narrow.Width);
  EXPECT_NEAR(wrapped.Height, ink.Height, 0.5);

  const RectF single = TextBounds(TextPath(text, family, em, narrow, StringAlignmentNear, StringAlignmentNear,
                                           StringFormatFlagsNoWrap));
  // The ink of one line is lower than the full line height, which includes the room for ascent and
  // descent.
  EXPECT_LT(single.Height, line);
  // Unwrapped text runs on past the rectangle and is not cut at its right edge: over 140 wide
  // where 70 were given.
  EXPECT_GT(single.Width, 2 * narrow.Width);
  // A line break in the text always starts a new line.
  const RectF two = TextBounds(TextPath(u"Top\nBottom", family, em, RectF(0, 0, 500, 100)));
  EXPECT_GT(two.Height, line);
  EXPECT_LT(two.Height, 2 * line);
}

TEST(GdiplusTextPath, StylesChangeTheOutlines) {
  FontFamily family(u"DejaVu Sans");
  const RectF rect(0, 0, 600, 100);
  // Everything but the style is the same in each call, and 600 units leave the short text on one
  // line, so a difference in the bounds comes from the style.
  auto bounds = [&](INT style) {
    return TextBounds(TextPath(u"ace ace", family, 24, rect, StringAlignmentNear, StringAlignmentNear, 0, style));
  };
  const RectF regular = bounds(FontStyleRegular);
  EXPECT_GT(bounds(FontStyleBold).Width, regular.Width);
  // Underline reaches below the letters, which have no descenders.
  EXPECT_GT(bounds(FontStyleUnderline).GetBottom(), regular.GetBottom() + 1);
  // The strike-out line is as wide as the text, its ink unchanged in height.
  const RectF struck = bounds(FontStyleStrikeout);
  // The line crosses the letters between their top and bottom, so it adds nothing to the height of
  // the box.
  EXPECT_NEAR(struck.Height, regular.Height, 0.5);
}

TEST(GdiplusTextPath, BadArgumentsChangeNothing) {
  FontFamily family(u"DejaVu Sans");
  GraphicsPath path;
  // The calls share one path, so the point count checked after them covers each refusal at once.
  // They spoil one argument at a time: the text, the family, the em size, the length and the
  // rectangle.
  EXPECT_EQ(path.AddString(nullptr, -1, &family, 0, 12, RectF(), nullptr), InvalidParameter);
  EXPECT_EQ(path.AddString(u"x", -1, nullptr, 0, 12, RectF(), nullptr), InvalidParameter);
  EXPECT_EQ(path.AddString(u"x", -1, &family, 0, 0, RectF(), nullptr), InvalidParameter);
  // -1 stands for text up to its zero; other negative lengths are refused.
  EXPECT_EQ(path.AddString(u"x", -2, &family, 0, 12, RectF(), nullptr), InvalidParameter);
  EXPECT_EQ(path.AddString(u"x", -1, &family, 0, 12, RectF(0, 0, NAN, 1), nullptr), InvalidParameter);
  EXPECT_EQ(path.AddString(u"", -1, &family, 0, 12, RectF(), nullptr), Ok);
  EXPECT_EQ(path.GetPointCount(), 0);
  // The length counts code units: "ab" of "abc".
  ASSERT_EQ(path.AddString(u"abc", 2, &family, 0, 12, RectF(), nullptr), Ok);
  GraphicsPath two;
  two.AddString(u"ab", -1, &family, 0, 12, RectF(), nullptr);
  // The path was still empty before the call, so its count can be compared with that of a fresh
  // path.
  EXPECT_EQ(path.GetPointCount(), two.GetPointCount());
}

TEST(GdiplusTextPath, FilledLabelLandsInItsRectangle) {
  testsupport::TestFolder folder;
  Bitmap bitmap(240, 120);
  Graphics g(&bitmap);
  g.SetSmoothingMode(SmoothingModeAntiAlias);
  SolidBrush back(Color(0xFF202020));
  // Covers the bitmap with a pixel to spare on each side. A border pixel blended with what was
  // there before would differ from the background and be counted as outside.
  g.FillRectangle(&back, -1, -1, 242, 122);
  FontFamily family(u"Tahoma");
  const RectF rect(20, 20, 200, 80);
  // The em is the line height of a 12-point font, not its size: at 96 DPI, 16 pixels times 1.164 =
  // 18.625. Two lines of that em take about 43 of the 80 pixels of height.
  const REAL em = Font(&family, 12).GetHeight(&g);
  GraphicsPath path;
  StringFormat format;
  format.SetAlignment(StringAlignmentCenter);
  format.SetLineAlignment(StringAlignmentCenter);
  ASSERT_EQ(path.AddString(u"Anna Lindqvist\nSummer 2019", -1, &family, FontStyleBold, em, rect, &format), Ok);
  SolidBrush white(Color(0xFFFFFFFF));
  ASSERT_EQ(g.FillPath(&white, &path), Ok);
  Pen outline(Color(0xFF000000), 0.2f);
  ASSERT_EQ(g.DrawPath(&outline, &path), Ok);
  int inside = 0, outside = 0;
  for (int y = 0; y < 120; ++y) {
    for (int x = 0; x < 240; ++x) {
      Color c;
      bitmap.GetPixel(x, y, &c);
      // Whatever is not exactly the background counts as drawn, including faint smoothed edges and
      // the thin outline, so one stray pixel is enough to fail the check of outside.
      if (c.GetValue() == 0xFF202020) continue;
      (x >= rect.X && x < rect.GetRight() && y >= rect.Y && y < rect.GetBottom() ? inside : outside)++;
    }
  }
  // A label that was not drawn at all would also leave nothing outside; this lower limit rules
  // that out.
  EXPECT_GT(inside, 300);
  EXPECT_EQ(outside, 0);
  EXPECT_EQ(SaveAsPngForTesting(bitmap, testsupport::SceneFile(folder, u"text-label.png")), Ok);
}

}  // namespace gdiplus_text_tests
