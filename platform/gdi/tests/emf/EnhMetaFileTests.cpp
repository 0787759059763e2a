// Enhanced metafiles the test spells out: a polygon and a text played into
// rectangles of a memory DC land where the frame maps them; a file read
// from disk plays as the same bytes do; pens, paths, transforms, clips and
// bitmaps each draw where their picture puts them; every cut at a record
// boundary and every size or count past the bytes is refused before
// anything is drawn.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "GdiTestTools.h"
#include "gdi/EnhMetaFile.h"
#include "gdi/WinGdi.h"
#include "testsupport/EmfBytes.h"
#include "testsupport/TestFolder.h"
#include "win32/WinError.h"

using gditest::Canvas;
using gditest::Px;

namespace {

// Every canvas in these tests starts in this colour, so a pixel that still reads 0xFFFFFF after
// playing is one that no record painted.
constexpr uint32_t kEmfTestsWhite = Px(0, 255, 255, 255);

// A 100 x 100 picture: a red triangle in its upper left half, blue text.
testsupport::EmfBytes EmfTestsPicture() {
  // The order of these records matters beyond the drawing.
  // FilesCutOrClaimingMoreThanTheyHoldDoNotOpen takes the polygon as index 4 (after the header,
  // the brush and two selections) and the text as the last record but one, so a record added
  // before the polygon or after the text moves its patches onto the wrong fields.
  testsupport::EmfBytes emf(100, 100);
  // The high bit marks a stock object, not an entry of the picture's own handle table. With the
  // null pen the triangle gets no outline, so its pixels come from the brush alone.
  emf.Brush(1, RGB(255, 0, 0)).Select(1).Select(0x80000000u | NULL_PEN);
  // The long edge runs along x + y = 100: the point (20, 20), with sum 40, is inside, and (80,
  // 80), with sum 160, is outside.
  emf.Polygon16({{10, 10}, {90, 10}, {10, 90}});
  emf.Font(2, -30, u"DejaVu Sans").Select(2).TextColour(RGB(0, 0, 255)).Transparent().Text(50, 60, u"HH");
  emf.Finish();
  return emf;
}

// Rows are stored top first with no gap between them, so width must be the width of the canvas the
// pixels came from. x and y are not range checked. The top byte is masked off, which leaves
// 0xRRGGBB to compare.
uint32_t EmfTestsAt(const std::vector<uint32_t>& pixels, int width, int x, int y) {
  return pixels[static_cast<size_t>(y) * width + x] & 0x00FFFFFF;
}
// Counts text ink in a rectangle whose right and bottom edges are exclusive. Strong blue alone is
// not enough, since white has it too: 0xFFFFFF fails on its red of 255, while 0x0000FF passes.
// Faintly blended glyph edges such as 0x7F7FFF (red 127) are left out, so callers compare with a
// low threshold or with zero.
int EmfTestsBlue(const std::vector<uint32_t>& pixels, int width, int left, int top, int right, int bottom) {
  int n = 0;
  for (int y = top; y < bottom; ++y)
    for (int x = left; x < right; ++x) {
      const uint32_t p = EmfTestsAt(pixels, width, x, y);
      if ((p & 0xFF) > 150 && ((p >> 16) & 0xFF) < 100) ++n;
    }
  return n;
}

TEST(EnhMetaFile, PolygonAndTextLandWhereTheFrameMapsThem) {
  const auto emf = EmfTestsPicture();
  testsupport::TestFolder folder;
  const std::string path = folder.Posix("picture.emf");
  // The stream is a temporary, destroyed at the end of this statement, so the file is flushed and
  // closed before GetEnhMetaFileW opens it. A named stream would still hold it open there.
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(emf.bytes.data()),
                                               static_cast<std::streamsize>(emf.bytes.size()));
  HENHMETAFILE fromBits = SetEnhMetaFileBits(static_cast<UINT>(emf.bytes.size()), emf.bytes.data());
  HENHMETAFILE fromFile = GetEnhMetaFileW(reinterpret_cast<LPCWSTR>(folder.Win(u"picture.emf").c_str()));
  ASSERT_NE(fromBits, nullptr);
  ASSERT_NE(fromFile, nullptr);
  ENHMETAHEADER header{};
  EXPECT_EQ(GetEnhMetaFileHeader(fromFile, sizeof header, &header), sizeof header);
  // The bounds are inclusive: a picture 100 wide spans 0 to 99.
  EXPECT_EQ(header.rclBounds.right, 99);
  // The builder keeps one start per record, the header and the closing record included, and the
  // header's count has to cover the same set.
  EXPECT_EQ(header.nRecords, emf.starts.size());

  // One playing of the picture: the handle, the rectangle it is played into, a point that must be
  // red, a point that must stay clear, and the area that must hold text ink. All coordinates are
  // those of the canvas, not of the picture.
  struct Case {
    HENHMETAFILE file;
    RECT into;
    POINT red, clear;
    RECT text;
  };
  // In the third case a picture point (x, y) lands at (100 + x / 2, 50 + y / 2): red (20, 20) goes
  // to (110, 60), clear (80, 80) to (140, 90), and the text area's corner (50, 55) to (125, 77),
  // rounded down.
  for (const Case& c : {Case{fromBits, {0, 0, 100, 100}, {20, 20}, {80, 80}, {50, 55, 100, 100}},
                        Case{fromFile, {0, 0, 100, 100}, {20, 20}, {80, 80}, {50, 55, 100, 100}},
                        // Half size at (100, 50): everything halves and moves.
                        Case{fromFile, {100, 50, 150, 100}, {110, 60}, {140, 90}, {125, 77, 150, 100}}}) {
    Canvas canvas(200, 120, kEmfTestsWhite);
    ASSERT_TRUE(PlayEnhMetaFile(canvas.dc(), c.file, &c.into));
    const auto pixels = canvas.Pixels();
    EXPECT_EQ(EmfTestsAt(pixels, 200, c.red.x, c.red.y), 0xFF0000u);
    EXPECT_EQ(EmfTestsAt(pixels, 200, c.clear.x, c.clear.y), 0xFFFFFFu);
    EXPECT_GT(EmfTestsBlue(pixels, 200, c.text.left, c.text.top, c.text.right, c.text.bottom), 10);
    // No blue may appear across the full width above the text, less a margin of 8 rows. For the
    // first two cases that covers rows 0 to 46, for the halved one rows 0 to 68.
    EXPECT_EQ(EmfTestsBlue(pixels, 200, 0, 0, 200, c.text.top - 8), 0);
    // The far corner lies outside all three destination rectangles, so it shows that playing
    // leaves the rest of the DC alone.
    EXPECT_EQ(EmfTestsAt(pixels, 200, 199, 119), 0xFFFFFFu);
  }
  EXPECT_TRUE(DeleteEnhMetaFile(fromBits));
  EXPECT_TRUE(DeleteEnhMetaFile(fromFile));
  // The handle value is stale now. Deleting it a second time, or playing it below, has to fail
  // cleanly instead of reaching the freed metafile.
  EXPECT_FALSE(DeleteEnhMetaFile(fromFile));
  RECT r{0, 0, 10, 10};
  Canvas canvas(10, 10, kEmfTestsWhite);
  EXPECT_FALSE(PlayEnhMetaFile(canvas.dc(), fromFile, &r));  // closed
}

// A 100 x 100 picture of every other kind of record played: pens simple,
// extended and dotted, a curve, a path, transforms, clips and a bitmap.
testsupport::EmfBytes EmfTestsEveryRecord() {
  // The damage test patches these records by type through StartOf, so each type it names has to
  // stay in this picture. When the picture is played whole, the one pixel checked is (50, 4).
  testsupport::EmfBytes emf(100, 100);
  emf.Pen(1, PS_DOT, 1, RGB(0, 0, 0)).Select(1).Polyline16({{0, 5}, {20, 5}});
  emf.ExtPen(2, 0x10000 /* geometric, solid */, 5, RGB(0, 255, 0)).Select(2).MoveTo(0, 15).LineTo(30, 15);
  emf.Brush(3, RGB(255, 0, 0)).Select(3).Select(0x80000000u | NULL_PEN);
  // The curve leaves (40, 0), sags to y 7.5 at x 50 (three quarters of the control points' 10) and
  // ends at (60, 0). The closed figure therefore covers (50, 4), the point the damage test looks
  // at.
  emf.BeginPath().MoveTo(40, 0).PolyBezierTo16({{40, 10}, {60, 10}, {60, 0}}).CloseFigure().EndPath().FillPath();
  // Mode 2 applies the shift before the doubling, giving ((x + 5) * 2, y * 2). Clips go through
  // the transform as well, so the intersected rectangle becomes (10, 20) - (110, 100).
  emf.SaveDC().Transform(2, 0, 0, 2, 0, 0).ModifyTransform(1, 0, 0, 1, 5, 0, 2).IntersectClip(0, 10, 50, 50);
  emf.ExcludeClip(10, 20, 20, 30).Rectangle(0, 10, 50, 50).RestoreDC();
  // This clip starts at x 70 and stays until the empty selection further down. The copies and
  // figures placed at x 0 to 60 in between are read and played but leave no ink.
  emf.SelectClip({{{70, 0, 100, 100}}}, 5).StretchDib(60, 60, 40, 40, 2, {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00});
  emf.StretchBlt(0, 90, 10, 10, 0, 0, 1, 1, 1, {0x00FF00}).PatBlt(10, 90, 10, 10, 0x00F00021);
  emf.PolyPolygon16({{{20, 90}, {30, 90}, {30, 99}}, {{22, 92}, {28, 92}, {28, 97}}}).RoundRect(40, 90, 60, 99, 4, 4);
  // The turn maps (x, y) to (100 - y, x), so the rectangle lands at (90, 80) - (100, 100).
  emf.SelectClip({}, 5).Transform(0, 1, -1, 0, 100, 0).Rectangle(80, 0, 100, 10);
  // Nothing is drawn after this point, so the mapping, alignment and colour records are here to be
  // read, not to be seen.
  emf.MapMode(MM_ANISOTROPIC).WindowExt(10, 10).ViewportExt(20, 20).WindowOrg(0, 0).ViewportOrg(0, 0);
  emf.ScaleViewportExt(1, 2, 1, 2).MapMode(MM_TEXT).TextAlign(TA_BASELINE).BackColour(RGB(1, 2, 3));
  emf.Finish();
  return emf;
}

// Each kind of record the test writes lands where the picture puts it:
// dotted and extended pens, lines from the current position, a path filled
// even-odd (a hole where two figures overlap) or stroked along a curve,
// world transforms set and combined either way round or turning, clips
// intersected, excluded, saved and restored, selected as regions and
// lifted, and a bitmap stretched into its rectangle with its top row first.
TEST(EnhMetaFile, EachRecordDrawsWhereThePictureSays) {
  // These are pixel values as EmfTestsAt returns them, 0xRRGGBB. The records take RGB(), which
  // puts red in the low byte, so RGB(255, 0, 0) is 0x0000FF as a number yet is expected as
  // 0xFF0000 on the canvas.
  constexpr uint32_t red = 0xFF0000, green = 0x00FF00, blue = 0x0000FF, yellow = 0xFFFF00, black = 0, white = 0xFFFFFF;
  // build appends the records between the header and Finish, and expected lists single pixels. An
  // empty expected list is a switch: the loop then runs the ink counts written for the text case,
  // so another case without points would be held to those.
  struct Case {
    const char* name;
    std::function<void(testsupport::EmfBytes&)> build;
    std::vector<std::pair<POINT, uint32_t>> expected;
  };
  // Takes handle 1, so cases that start with it number their further objects from 2. The null pen
  // keeps edges free of outline colour.
  auto redFill = [](testsupport::EmfBytes& e) { e.Brush(1, RGB(255, 0, 0)).Select(1).Select(0x80000000u | NULL_PEN); };
  const std::vector<Case> cases = {
      {"a dotted pen, an extended pen and lines on from the current position",
       [](testsupport::EmfBytes& e) {
         // The samples at x 0, 3 and 6 fall on a dot, a gap and the next dot.
         e.Pen(1, PS_DOT, 1, RGB(0, 0, 0)).Select(1).Polyline16({{0, 5}, {20, 5}});
         // A pen 5 wide centred on y 30 covers rows 28 to 32. The second LineTo must start at (90,
         // 30): had the position stayed at (10, 30), the line to (90, 60) would cross (50, 45),
         // which is expected white.
         e.ExtPen(2, 0x10000, 5, RGB(0, 0, 255)).Select(2).MoveTo(10, 30).LineTo(90, 30).LineTo(90, 60);
       },
       {{{0, 5}, black}, {{3, 5}, white}, {{6, 5}, black}, {{50, 28}, blue}, {{50, 32}, blue}, {{50, 35}, white},
        {{92, 45}, blue}, {{50, 45}, white}}},
      {"a path of two squares fills even-odd: the inner one is a hole",
       [&](testsupport::EmfBytes& e) {
         redFill(e);
         e.BeginPath().MoveTo(10, 10).LineTo(90, 10).LineTo(90, 90).LineTo(10, 90).CloseFigure();
         // Both squares run the same way round, so a winding fill would paint the middle as well.
         // The white pixel at (50, 50) therefore pins the even-odd rule.
         e.MoveTo(30, 30).LineTo(70, 30).LineTo(70, 70).LineTo(30, 70).CloseFigure().EndPath().FillPath();
       },
       {{{20, 20}, red}, {{80, 50}, red}, {{50, 50}, white}, {{95, 95}, white}, {{5, 50}, white}}},
      {"two polygons in one record fill together, a hole where they overlap; a rounded rectangle's corners",
       [&](testsupport::EmfBytes& e) {
         redFill(e);
         e.PolyPolygon16({{{10, 10}, {60, 10}, {60, 60}, {10, 60}}, {{30, 30}, {40, 30}, {40, 40}, {30, 40}}});
         // The corner ellipse is 20 across, a radius of 10 around (80, 20). The point (71, 11) is
         // about 12.7 away and stays white, while (85, 11) sits under the straight top edge.
         e.RoundRect(70, 10, 100, 40, 20, 20);
       },
       {{{20, 20}, red}, {{35, 35}, white}, {{50, 50}, red}, {{65, 35}, white}, {{85, 25}, red}, {{71, 11}, white},
        {{85, 11}, red}}},
      {"a stroked curve is drawn along, not filled",
       [](testsupport::EmfBytes& e) {
         e.Pen(1, PS_SOLID, 3, RGB(0, 0, 255)).Select(1);
         // At its middle the curve is at (50, 20): 50 / 8 + 3 * 10 / 8 + 3 * 10 / 8 + 50 / 8 = 20.
         // White at (50, 40) shows that the inside is not filled, and white at (50, 10) that the
         // line between the control points is not drawn.
         e.BeginPath().MoveTo(10, 50).PolyBezierTo16({{10, 10}, {90, 10}, {90, 50}}).EndPath().StrokePath();
       },
       {{{50, 20}, blue}, {{10, 49}, blue}, {{90, 49}, blue}, {{50, 40}, white}, {{50, 10}, white}}},
      {"stroked and filled at once",
       [](testsupport::EmfBytes& e) {
         e.Pen(1, PS_SOLID, 3, RGB(0, 0, 255)).Select(1).Brush(2, RGB(255, 255, 0)).Select(2);
         e.BeginPath().MoveTo(20, 20).LineTo(80, 20).LineTo(80, 80).LineTo(20, 80).CloseFigure().EndPath();
         // The outline is centred on the path, so the pixels at x 20 and y 80 show the pen over
         // the fill.
         e.StrokeAndFillPath();
       },
       {{{50, 50}, yellow}, {{20, 50}, blue}, {{50, 80}, blue}, {{10, 50}, white}}},
      {"a transform scales and moves; combined first or after",
       [&](testsupport::EmfBytes& e) {
         redFill(e);
         e.Transform(2, 0, 0, 2, 10, 10).Rectangle(0, 0, 20, 10);             // (10, 10) - (50, 30)
         // Transform replaces what was set before, so the first rectangle's scale and shift do not
         // carry over. Taken the other way round, as x * 2 + 5, the next rectangle would span x 5
         // to 25 and paint (5, 65), which must stay white.
         e.Transform(2, 0, 0, 2, 0, 0).ModifyTransform(1, 0, 0, 1, 5, 0, 2);  // (x + 5) * 2
         e.Rectangle(0, 30, 10, 35);                                          // (10, 60) - (30, 70)
         // Mode 3 applies the shift last. Mixed up with mode 2 it would give x 70 to 90 and paint
         // (88, 85).
         e.Transform(2, 0, 0, 2, 0, 0).ModifyTransform(1, 0, 0, 1, 5, 0, 3);  // x * 2 + 5
         e.Rectangle(30, 40, 40, 45);                                         // (65, 80) - (85, 90)
         // Mode 1 resets to the identity. With the doubling still in force this rectangle would
         // start at x 185, off the canvas.
         e.ModifyTransform(1, 0, 0, 1, 0, 0, 1).Rectangle(90, 0, 100, 10);
       },
       {{{45, 25}, red}, {{55, 25}, white}, {{45, 35}, white}, {{20, 65}, red}, {{5, 65}, white}, {{35, 65}, white},
        {{75, 85}, red}, {{62, 85}, white}, {{88, 85}, white}, {{95, 5}, red}}},
      {"a turning transform turns a rectangle",
       [&](testsupport::EmfBytes& e) {
         redFill(e);
         // x becomes 50 - y and y becomes x, so the y range 10 to 20 turns into x 40 to 30. Left
         // unturned, the rectangle would cover (20, 15), which is expected white.
         e.Transform(0, 1, -1, 0, 50, 0).Rectangle(10, 10, 40, 20);  // (30, 10) - (40, 40)
       },
       {{{35, 30}, red}, {{35, 12}, red}, {{20, 15}, white}, {{35, 45}, white}, {{45, 30}, white}}},
      {"a window mapped onto a viewport, kept square, in tenths of millimetres, and moved as pixels",
       [&](testsupport::EmfBytes& e) {
         redFill(e);
         // The mode comes first because extents are ignored in the fixed mapping modes. The
         // scaling halves the viewport width to 100, so x scales by 100 / 1000 and y by 100 / 500.
         e.SaveDC().MapMode(MM_ANISOTROPIC).WindowExt(1000, 500).ViewportExt(200, 100).ScaleViewportExt(1, 2, 1, 1);
         e.Rectangle(100, 50, 300, 100);  // a tenth across, a fifth down: (10, 10) - (30, 20)
         e.MapMode(MM_ISOTROPIC);         // the smaller, a tenth, both ways
         // The window origin is subtracted before scaling: y 200 to 300 becomes (200 - 100) / 10 =
         // 10 to (300 - 100) / 10 = 20.
         e.WindowOrg(0, 100).Rectangle(400, 200, 500, 300);  // (40, 10) - (50, 20)
         // A pixel a tenth of a millimetre (10 a millimetre), y upward: (60, 60) - (70, 70).
         e.RestoreDC().MapMode(MM_LOMETRIC).Rectangle(60, -60, 70, -70);
         // The window origin is subtracted and the viewport origin added: x - (-5) moves 0 to 10
         // onto 5 to 15, and y + 20 moves 60 to 70 onto 80 to 90.
         e.MapMode(MM_TEXT).WindowOrg(-5, 0).ViewportOrg(0, 20).Rectangle(0, 60, 10, 70);  // (5, 80) - (15, 90)
       },
       {{{20, 15}, red}, {{9, 15}, white}, {{31, 15}, white}, {{20, 21}, white}, {{45, 15}, red}, {{35, 15}, white},
        {{51, 15}, white}, {{45, 21}, white}, {{65, 65}, red}, {{58, 65}, white}, {{72, 65}, white}, {{65, 72}, white},
        {{10, 85}, red}, {{3, 85}, white}, {{17, 85}, white}}},
      {"a text placed by its alignment: centred on its baseline, right at its bottom",
       [](testsupport::EmfBytes& e) {
         e.Font(1, -30, u"DejaVu Sans").Select(1).TextColour(RGB(0, 0, 255)).Transparent();
         e.TextAlign(TA_CENTER | TA_BASELINE).Text(50, 40, u"HH");
         e.TextAlign(TA_RIGHT | TA_BOTTOM).Text(100, 100, u"H");
       },
       {}},
      {"clips intersect and exclude",
       [&](testsupport::EmfBytes& e) {
         redFill(e);
         // The rectangle covers the whole canvas, so the shape seen is the clip's alone. Its right
         // and bottom edges are exclusive: (59, 59) is painted, (61, 61) is not.
         e.IntersectClip(20, 20, 60, 60).ExcludeClip(30, 30, 40, 40).Rectangle(0, 0, 100, 100);
       },
       {{{25, 25}, red}, {{50, 50}, red}, {{59, 59}, red}, {{35, 35}, white}, {{10, 10}, white}, {{61, 61}, white},
        {{70, 30}, white}}},
      {"a restored state takes its clip back; a region replaces the clip and no region lifts it",
       [&](testsupport::EmfBytes& e) {
         redFill(e);
         // The clip holds back the right half of this rectangle. The blue one drawn after
         // RestoreDC reaches x 75, which shows that the clip went with the saved state.
         e.SaveDC().IntersectClip(0, 0, 50, 100).Rectangle(0, 0, 100, 30).RestoreDC();
         e.Brush(2, RGB(0, 0, 255)).Select(2).Rectangle(0, 30, 100, 40);
         // Two rectangles make one region, so the strip between x 20 and 80 stays white although
         // the green rectangle crosses it.
         e.SelectClip({{{0, 50, 20, 100}}, {{80, 50, 100, 100}}}, 5).Brush(3, RGB(0, 255, 0)).Select(3);
         e.Rectangle(0, 50, 100, 100);
         // The yellow rectangle lies wholly in that strip, so it can show up only if the empty
         // selection has lifted the clip.
         e.SelectClip({}, 5).Brush(4, RGB(255, 255, 0)).Select(4).Rectangle(40, 70, 60, 80);
       },
       {{{25, 15}, red}, {{75, 15}, white}, {{75, 35}, blue}, {{10, 60}, green}, {{90, 60}, green}, {{50, 60}, white},
        {{50, 75}, yellow}, {{30, 75}, white}}},
      {"copies stretched from part or all of a bitmap, the brush's fill and black",
       [](testsupport::EmfBytes& e) {
         const std::vector<uint32_t> four = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00};
         // The four pixels are two rows, top row first: red, green, then blue, yellow. The first
         // copy gives each of them 20 x 20 pixels. The second takes just the pixel at (1, 1), so
         // its whole target is yellow.
         e.StretchBlt(10, 10, 40, 40, 0, 0, 2, 2, 2, four).StretchBlt(60, 10, 20, 20, 1, 1, 1, 1, 2, four);
         // Neither operation needs a source bitmap. The first paints with the selected brush, and
         // the second gives black although the blue brush is still selected.
         e.Brush(1, RGB(0, 0, 255)).Select(1).PatBlt(60, 60, 20, 20, 0x00F00021).PatBlt(10, 60, 20, 20, 0x42);
       },
       {{{20, 20}, red}, {{40, 20}, green}, {{20, 40}, blue}, {{40, 40}, yellow}, {{70, 20}, yellow},
        {{55, 20}, white}, {{70, 70}, blue}, {{85, 70}, white}, {{20, 70}, black}, {{35, 70}, white}}},
      {"a pen as wide as can be and a line to the ends of the range draw what lands on the DC",
       [](testsupport::EmfBytes& e) {
         e.Pen(1, PS_SOLID, 0x7FFFFFFF, RGB(255, 0, 0)).Select(1).MoveTo(50, 90).LineTo(51, 90);
         // The distance between the ends is 0xFFFFFFFE, more than a signed 32-bit value holds, so
         // lengths and clipping need wider arithmetic. This line comes after the huge red one,
         // which would otherwise cover it, and (50, 51) shows that it stays one row thin.
         e.Pen(2, PS_SOLID, 1, RGB(0, 0, 255)).Select(2).MoveTo(-0x7FFFFFFF, 50).LineTo(0x7FFFFFFF, 50);
       },
       {{{10, 10}, red}, {{90, 95}, red}, {{0, 50}, blue}, {{99, 50}, blue}, {{50, 51}, red}}},
      {"a bitmap stretched into its rectangle, its top row at the top",
       [](testsupport::EmfBytes& e) { e.StretchDib(20, 20, 60, 60, 2, {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00}); },
       {{{30, 30}, red}, {{70, 30}, green}, {{30, 70}, blue}, {{70, 70}, yellow}, {{10, 10}, white},
        {{85, 85}, white}}},
  };
  testsupport::TestFolder folder;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::EmfBytes emf(100, 100);
    c.build(emf);
    emf.Finish();
    // Each case writes over the same file. Opening it for output empties it first, so no bytes of
    // a longer earlier case remain behind.
    std::ofstream(folder.Posix("case.emf"), std::ios::binary)
        .write(reinterpret_cast<const char*>(emf.bytes.data()), static_cast<std::streamsize>(emf.bytes.size()));
    HENHMETAFILE file = GetEnhMetaFileW(reinterpret_cast<LPCWSTR>(folder.Win(u"case.emf").c_str()));
    ASSERT_NE(file, nullptr);
    Canvas canvas(100, 100, kEmfTestsWhite);
    // The target has the picture's own size, so the expected points read as picture coordinates
    // without scaling.
    const RECT into{0, 0, 100, 100};
    EXPECT_TRUE(PlayEnhMetaFile(canvas.dc(), file, &into));
    const auto pixels = canvas.Pixels();
    for (const auto& [at, colour] : c.expected)
      EXPECT_EQ(EmfTestsAt(pixels, 100, at.x, at.y), colour) << "at (" << at.x << ", " << at.y << ")";
    if (c.expected.empty()) {
      // The texts' ink: "HH" over x 50 either side, above y 40 and not
      // below; "H" up against the bottom right corner.
      EXPECT_GT(EmfTestsBlue(pixels, 100, 30, 15, 50, 40), 20);
      EXPECT_GT(EmfTestsBlue(pixels, 100, 50, 15, 70, 40), 20);
      // An H has nothing below its baseline, so ink here would mean that the text was hung from y
      // 40 instead of standing on it.
      EXPECT_EQ(EmfTestsBlue(pixels, 100, 0, 41, 80, 70), 0);
      EXPECT_EQ(EmfTestsBlue(pixels, 100, 0, 0, 100, 10), 0);
      EXPECT_GT(EmfTestsBlue(pixels, 100, 80, 75, 100, 100), 20);
    }
    EXPECT_TRUE(DeleteEnhMetaFile(file));
  }
}

TEST(EnhMetaFile, FilesCutOrClaimingMoreThanTheyHoldDoNotOpen) {
  const auto emf = EmfTestsPicture();
  const auto every = EmfTestsEveryRecord();
  // Whole, both open and play.
  for (const auto& [picture, red] : {std::pair{&emf, POINT{20, 20}}, std::pair{&every, POINT{50, 4}}}) {
    // Both pictures must open undamaged first. Otherwise the refusals below could come from the
    // pictures themselves and not from the damage.
    HENHMETAFILE whole = SetEnhMetaFileBits(static_cast<UINT>(picture->bytes.size()), picture->bytes.data());
    ASSERT_NE(whole, nullptr);
    Canvas canvas(100, 100, kEmfTestsWhite);
    const RECT into{0, 0, 100, 100};
    EXPECT_TRUE(PlayEnhMetaFile(canvas.dc(), whole, &into));
    EXPECT_EQ(EmfTestsAt(canvas.Pixels(), 100, red.x, red.y), 0xFF0000u);  // the triangle; the curve's fill
    DeleteEnhMetaFile(whole);
  }
  // Each entry holds its own bytes, with one defect. The cuts fall exactly between records, from
  // the header alone up to all but the closing record, so every record left is whole and the loss
  // shows only in the totals and the missing end.
  std::vector<std::pair<std::string, std::vector<uint8_t>>> damaged;
  for (const auto* picture : {&emf, &every})
    for (size_t i = 1; i < picture->starts.size(); ++i)
      damaged.emplace_back("cut before record " + std::to_string(i),
                           std::vector<uint8_t>(picture->bytes.begin(), picture->bytes.begin() + picture->starts[i]));
  // Overwrites 32 bits at a byte offset of a fresh copy, so damage does not add up from one entry
  // to the next.
  auto patched = [&](const char* name, size_t at, uint32_t value) {
    testsupport::EmfBytes copy = emf;
    copy.Patch(at, value);
    damaged.emplace_back(name, copy.bytes);
  };
  // A record starts with its type at offset 0 and its size at offset 4. The polygon's point count
  // follows the 16 bytes of bounds at 24; the text's length is at 44 and its string offset at 48.
  const size_t polygon = emf.starts[4], text = emf.starts[emf.starts.size() - 2];
  patched("a record larger than the file", polygon + 4, 0x10000);
  patched("a record size not a multiple of 4", polygon + 4, 30);
  // Type and size alone take 8 bytes. A reader stepping on by 4 would land inside the record it
  // had just read.
  patched("a record of 4 bytes", polygon + 4, 4);
  // At 4 bytes a point, 0x40000000 points come to exactly 2^32 bytes, which is 0 in 32-bit
  // arithmetic. The check has to divide or use a wider type to notice.
  patched("more points than the record holds", polygon + 24, 0x40000000);
  patched("a text longer than its record", text + 44, 1000);
  // An offset this close to the top of 32 bits wraps to a small number once 0x100 or more is
  // added, so it must be compared before or without such a sum.
  patched("a text beyond its record", text + 48, 0xFFFFFF00u);
  patched("the header's size past the file", 48, static_cast<uint32_t>(emf.bytes.size() + 4));
  patched("the header's record count off by one", 52, static_cast<uint32_t>(emf.starts.size() + 1));
  patched("no signature", 40, 0);
  patched("the header's own size past the file", 4, 0xFFFFFFF0u);
  // Finds the record by type, so the offsets count from that record's start. Offset 0 belongs to
  // the header, so StartOf giving 0 means the type is absent. The assertion then leaves just this
  // lambda: the test fails, no entry is added, and the remaining patches still run.
  auto patchedEvery = [&](const char* name, uint32_t type, size_t offset, uint32_t value) {
    testsupport::EmfBytes copy = every;
    ASSERT_NE(copy.StartOf(type), 0u) << name;
    copy.Patch(copy.StartOf(type) + offset, value);
    damaged.emplace_back(name, copy.bytes);
  };
  patchedEvery("a curve with more points than it holds", EMR_POLYBEZIERTO16, 24, 1000);
  patchedEvery("an extended pen with more style entries than it holds", EMR_EXTCREATEPEN, 48, 1000);
  patchedEvery("an extended pen's bitmap past its record", EMR_EXTCREATEPEN, 12, 0xFFFFFFF0u);
  patchedEvery("a region larger than its record", EMR_EXTSELECTCLIPRGN, 8, 0x10000);
  patchedEvery("a region counting more rectangles than it holds", EMR_EXTSELECTCLIPRGN, 16 + 8, 1000);
  // The region's header takes 32 bytes, so a region of 16 ends before its rectangle count at byte
  // 8 can be relied on together with the rest.
  patchedEvery("a region shorter than its header", EMR_EXTSELECTCLIPRGN, 8, 16);
  patchedEvery("a bitmap's bits past its record", EMR_STRETCHDIBITS, 56, 0x10000);
  patchedEvery("a bitmap's header past its record", EMR_STRETCHDIBITS, 52, 0xFFFFFF00u);
  // The fixed fields end at 80, where the bitmap's own header begins; its height is 8 bytes into
  // it.
  patchedEvery("a bitmap taller than its bits", EMR_STRETCHDIBITS, 80 + 8, 1000);
  patchedEvery("a bitmap header of no known size", EMR_STRETCHDIBITS, 80, 12);
  patchedEvery("a stretched copy's bits past its record", EMR_STRETCHBLT, 92, 0x10000);
  patchedEvery("polygons counting more figures than the record holds", EMR_POLYPOLYGON16, 24, 1000);
  patchedEvery("polygons counting more points than the record holds", EMR_POLYPOLYGON16, 28, 1000);
  // The record holds two figures of three points and a total of 6. With the first count at 2 the
  // sum is 5.
  patchedEvery("a polygon's count not adding up to the points", EMR_POLYPOLYGON16, 32, 2);
  patchedEvery("a polygon's count past every point", EMR_POLYPOLYGON16, 32, 0xFFFFFFF0u);
  patchedEvery("a stretched copy's header past its record", EMR_STRETCHBLT, 88, 0xFFFFFF00u);
  // Records shorter than their fixed fields, in files otherwise whole.
  for (const auto& [name, type, words] :
       std::vector<std::tuple<const char*, uint32_t, std::vector<uint32_t>>>{
           {"a stretched copy", EMR_STRETCHBLT, std::vector<uint32_t>(24, 0)},
           {"a plain copy", EMR_BITBLT, std::vector<uint32_t>(22, 0)},
           {"a stretched bitmap", EMR_STRETCHDIBITS, std::vector<uint32_t>(17, 0)},
           {"a combined transform", EMR_MODIFYWORLDTRANSFORM, std::vector<uint32_t>(6, 0)},
           {"a mapping mode", EMR_SETMAPMODE, {}},
           {"a window extent", EMR_SETWINDOWEXTEX, {1}},
           {"a scaled viewport", EMR_SCALEVIEWPORTEXTEX, {1, 1, 1}},
           {"a region selection", EMR_EXTSELECTCLIPRGN, {0}},
           {"a line", EMR_LINETO, {1}},
           {"an extended pen", EMR_EXTCREATEPEN, std::vector<uint32_t>(10, 0)},
           {"several polygons", EMR_POLYPOLYGON16, std::vector<uint32_t>(5, 0)},
           {"a rounded rectangle", EMR_ROUNDRECT, std::vector<uint32_t>(5, 0)}}) {
    // Each list above stops one 32-bit word short of its record's fixed fields: a line has one
    // number for x and y, a rounded rectangle five of its six. The record's stated size agrees
    // with its bytes, so the refusal has to come from a minimum length for each type.
    damaged.emplace_back(std::string(name) + " shorter than its fields", [&] {
      testsupport::EmfBytes e(10, 10);
      e.Words(type, words);
      return e.Finish();
    }());
  }
  // 32 bytes hold the type, the size and the six matrix values but not the mode after them. The
  // size is still a multiple of 4 and inside the file, so the general size checks let it pass.
  patchedEvery("a transform cut short", EMR_MODIFYWORLDTRANSFORM, 4, 32);
  for (const auto& [name, bytes] : damaged) {
    SCOPED_TRACE(name);
    // Cleared each time, so that the code left by the previous entry cannot stand in for one this
    // call failed to set.
    SetLastError(0);
    EXPECT_EQ(SetEnhMetaFileBits(static_cast<UINT>(bytes.size()), bytes.data()), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_DATA));
  }
}

}  // namespace
