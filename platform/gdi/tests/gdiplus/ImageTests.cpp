// Images read from files the tests write (PNG, JPEG, GIF, TIFF and BMP),
// damaged files, and images drawn scaled and rotated through image
// attributes; the scenes are written as PNG files for a look.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "gdi/GdiPlus.h"
#include "gdiplus/GdiplusCanvas.h"
#include "imgsdk/ImagingCodec.h"
#include "imgsdk/ImagingSdk.h"
#include "testsupport/Scenes.h"
#include "testsupport/TestFolder.h"

namespace gdiplus_image_tests {
using namespace Gdiplus;

// Binary mode keeps the platform from translating line ends, which would damage image data. An
// empty vector leaves an empty file.
void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// The stream buffer iterator takes bytes as they are, without skipping white space. A file that
// cannot be opened gives an empty vector, which the caller has to check for.
std::vector<uint8_t> ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// Stores the lowest byte first, the order BMP headers use. It overwrites and does not grow the
// vector, so at + 4 must not exceed its size.
void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// A 24-bit bottom-up BMP of the colours (0xRRGGBB), top row first.
std::vector<uint8_t> Bmp24(int w, int h, const std::vector<uint32_t>& rgb) {
  // BMP rows are padded to a multiple of four bytes: a width of 2 needs 6 bytes and takes 8, a
  // width of 16 needs exactly 48.
  const int stride = (w * 3 + 3) & ~3;
  // The 54 bytes ahead of the pixels are the 14-byte file header and the 40-byte info header.
  // Starting from zero leaves the compression field at 0, meaning uncompressed, and the row
  // padding clean.
  std::vector<uint8_t> b(54 + static_cast<size_t>(stride) * h, 0);
  b[0] = 'B', b[1] = 'M';
  Put32(b, 2, static_cast<uint32_t>(b.size()));
  Put32(b, 10, 54);
  Put32(b, 14, 40);
  Put32(b, 18, static_cast<uint32_t>(w));
  // A positive height marks the rows as stored bottom-up, which the row arithmetic below must
  // match.
  Put32(b, 22, static_cast<uint32_t>(h));
  b[26] = 1, b[28] = 24;
  for (int y = 0; y < h; ++y) {
    // The top row goes last: with h = 8, y = 0 is written to stored row 7.
    uint8_t* row = &b[54 + static_cast<size_t>(h - 1 - y) * stride];
    for (int x = 0; x < w; ++x) {
      const uint32_t c = rgb[static_cast<size_t>(y) * w + x];
      // Samples are stored blue, green, red: 0xDC1E14 becomes the bytes 14, 1E, DC.
      row[x * 3] = c & 0xFF, row[x * 3 + 1] = (c >> 8) & 0xFF, row[x * 3 + 2] = (c >> 16) & 0xFF;
    }
  }
  return b;
}

// Writes RGB samples as a file of the format through the imaging SDK.
void WriteThroughSdk(const std::u16string& path, int w, int h, const std::vector<uint8_t>& rgb, int format) {
  // The samples are three bytes a pixel, top row first and without padding, so a 16 x 8 picture is
  // 384 bytes. A fatal assertion here ends only this helper; the calling test runs on and meets
  // the failure when it opens the file.
  const auto session = plat::img::NewSession();
  ASSERT_NE(session, 0u);
  ASSERT_EQ(plat::img::LoadSamples(session, rgb.data(), rgb.size(), w, h, 24), 1);
  ASSERT_EQ(plat::img::SaveFile(session, CString(path.c_str()), format, false), 1);
  plat::img::DestroySession(session);
}

struct Rgb {
  int r, g, b;
};

// Compares red, green and blue but not alpha, so a caller that cares about alpha checks it
// separately. A tolerance of 0 demands an exact match.
void ExpectNear(const Color& c, Rgb want, int tolerance, const char* what) {
  SCOPED_TRACE(what);
  EXPECT_NEAR(c.GetRed(), want.r, tolerance);
  EXPECT_NEAR(c.GetGreen(), want.g, tolerance);
  EXPECT_NEAR(c.GetBlue(), want.b, tolerance);
}

class GdiplusImage : public gdiplustest::CanvasTest {
 protected:
  Color Pixel(int x, int y) const { return Color(At(x, y)); }
};

TEST_F(GdiplusImage, PngWithAlphaReadsItsPixels) {
  Bitmap source(3, 2);
  const ARGB pixels[6] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0x80FFFFFF, 0x00000000, 0xC0204060};
  // Index i counts along the rows: i = 4 is column 1 of row 1, the fully transparent pixel.
  for (int i = 0; i < 6; ++i) source.SetPixel(i % 3, i / 3, Color(pixels[i]));
  const std::u16string path = folder.Win(u"alpha.png");
  ASSERT_EQ(SaveAsPngForTesting(source, path), Ok);

  Image image(path.c_str());
  ASSERT_EQ(image.GetLastStatus(), Ok);
  EXPECT_EQ(image.GetWidth(), 3u);
  EXPECT_EQ(image.GetHeight(), 2u);
  RectF bounds;
  // Starts as a unit other than the expected one, so the check below fails if GetBounds leaves it
  // alone.
  Unit unit = UnitWorld;
  ASSERT_EQ(image.GetBounds(&bounds, &unit), Ok);
  EXPECT_TRUE(bounds.Equals(RectF(0, 0, 3, 2)));
  EXPECT_EQ(unit, UnitPixel);
  // Drawn unscaled on transparent black, each pixel lands on its own.
  Canvas(3, 2, 0x00000000);
  ASSERT_EQ(g->DrawImage(&image, RectF(0, 0, 3, 2), 0, 0, 3, 2, UnitPixel), Ok);
  for (int i = 0; i < 6; ++i) {
    SCOPED_TRACE(i);
    const Color want(pixels[i]), got = Pixel(i % 3, i / 3);
    EXPECT_NEAR(got.GetAlpha(), want.GetAlpha(), 1);
    // At zero alpha the colour has no visible effect, so only the alpha is compared there.
    if (want.GetAlpha() != 0) ExpectNear(got, {want.GetRed(), want.GetGreen(), want.GetBlue()}, 2, "colour");
  }
}

TEST_F(GdiplusImage, JpegGifTiffAndBmpFilesRead) {
  // Left half red, right half blue, 16 x 8.
  const int w = 16, h = 8;
  // The same picture in two forms: separate samples for the SDK and packed 0xRRGGBB for Bmp24.
  // 0xDC1E14 is (220, 30, 20) and 0x141EC8 is (20, 30, 200); both forms must change together.
  std::vector<uint8_t> rgb;
  std::vector<uint32_t> packed;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const bool left = x < w / 2;
      rgb.insert(rgb.end(), {static_cast<uint8_t>(left ? 220 : 20), 30, static_cast<uint8_t>(left ? 20 : 200)});
      packed.push_back(left ? 0xDC1E14 : 0x141EC8);
    }
  }
  WriteBytes(folder.Posix("picture.bmp"), Bmp24(w, h, packed));
  struct {
    const char16_t* name;
    int format;  // -1: written above
    // JPEG is lossy and GIF goes through a palette, so they get some room; LZW TIFF and BMP must
    // return the exact colours.
    int tolerance;
  } cases[] = {{u"picture.jpg", plat::img::kFormatJPEG, 24},
               {u"picture.gif", plat::img::kFormatGIF, 12},
               {u"picture.tif", plat::img::kFormatTIFFLZW, 0},
               {u"picture.bmp", -1, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::u16string(c.name).size());
    const std::u16string path = folder.Win(c.name);
    if (c.format >= 0) WriteThroughSdk(path, w, h, rgb, c.format);
    std::unique_ptr<Image> image(Image::FromFile(path.c_str()));
    ASSERT_EQ(image->GetLastStatus(), Ok);
    ASSERT_EQ(image->GetWidth(), static_cast<UINT>(w));
    ASSERT_EQ(image->GetHeight(), static_cast<UINT>(h));
    Canvas(w, h, 0xFF000000);
    ASSERT_EQ(g->DrawImage(image.get(), 0, 0, w, h), Ok);
    // Away from the edge between the halves (JPEG blurs it).
    ExpectNear(Pixel(2, 1), {220, 30, 20}, c.tolerance, "left");
    // The halves meet between columns 7 and 8, so both probes stand five columns away from the
    // edge.
    ExpectNear(Pixel(13, 6), {20, 30, 200}, c.tolerance, "right");
  }
}

TEST_F(GdiplusImage, ScaledAndRotatedAtHalfAlpha) {
  // 20 x 10 pixels: red with a blue first column, drawn three times as large,
  // turned by 90 degrees about (100, 100).
  Bitmap picture(20, 10);
  for (int y = 0; y < 10; ++y) {
    // The blue column shows which end of the picture is which after the turn; plain red would hide
    // a mirrored or reversed result.
    for (int x = 0; x < 20; ++x) picture.SetPixel(x, y, Color(x == 0 ? 0xFF0000FF : 0xFFFF0000));
  }
  const std::u16string path = folder.Win(u"sticker.png");
  ASSERT_EQ(SaveAsPngForTesting(picture, path), Ok);
  Image image(path.c_str());
  ASSERT_EQ(image.GetLastStatus(), Ok);

  // The fourth row and column belong to alpha, so 0.5 there halves the opacity and leaves the
  // colours alone.
  ColorMatrix half = {{{1, 0, 0, 0, 0}, {0, 1, 0, 0, 0}, {0, 0, 1, 0, 0}, {0, 0, 0, 0.5f, 0}, {0, 0, 0, 0, 1}}};
  ImageAttributes attributes;
  ASSERT_EQ(attributes.SetColorMatrix(&half), Ok);
  Canvas(200, 200, 0xFFFFFFFF);
  g->SetSmoothingMode(SmoothingModeAntiAlias);
  ASSERT_EQ(g->TranslateTransform(100, 100), Ok);
  // The rotation is prepended, so it acts before the translation: (x, y) turns to (-y, x) and then
  // moves to (100 - y, 100 + x). In the other order the picture would turn about the canvas
  // origin.
  ASSERT_EQ(g->RotateTransform(90), Ok);
  // 20 x 10 source pixels fill 60 x 30 units, so the blue column covers world x from 0 to 3.
  ASSERT_EQ(g->DrawImage(&image, RectF(0, 0, 60, 30), 0, 0, 20, 10, UnitPixel, &attributes), Ok);
  Write(u"image-rotated-half-alpha");
  // World (x, y) lands on device (100 - y, 100 + x).
  struct {
    // Worked back to world coordinates, device (85, 130) is (30, 15), the centre, and (85, 101) is
    // (1, 15), inside the blue column. (85, 165) is x = 65, past the width of 60, and (60, 130) is
    // y = 40, past the height of 30.
    int x, y;
    Rgb want;
    const char* what;
  } probes[] = {{85, 130, {255, 128, 128}, "the middle: red at half alpha over white"},
                {85, 101, {128, 128, 255}, "the first column: blue at half alpha"},
                {72, 157, {255, 128, 128}, "near the far corner"},
                {85, 165, {255, 255, 255}, "past the end: untouched"},
                {105, 130, {255, 255, 255}, "left of the turned picture: untouched"},
                {60, 130, {255, 255, 255}, "beyond its height: untouched"}};
  for (const auto& p : probes) ExpectNear(Pixel(p.x, p.y), p.want, 3, p.what);
}

TEST_F(GdiplusImage, ColourMatrixMovesChannels) {
  Bitmap picture(4, 4);
  // The colour is (100, 30, 10), three different channels, so any mix-up between them shows.
  for (int i = 0; i < 16; ++i) picture.SetPixel(i % 4, i / 4, Color(0xFF641E0A));
  // Red and blue swapped, green dropped, blue raised by a quarter.
  ColorMatrix swap = {{{0, 0, 1, 0, 0}, {0, 0, 0, 0, 0}, {1, 0, 0, 0, 0}, {0, 0, 0, 1, 0}, {0, 0, 0.25f, 0, 1}}};
  ImageAttributes attributes;
  ASSERT_EQ(attributes.SetColorMatrix(&swap), Ok);
  // Drawing through the clone shows that it carries the matrix along.
  std::unique_ptr<ImageAttributes> copy(attributes.Clone());
  Canvas(8, 4, 0xFF000000);
  ASSERT_EQ(g->DrawImage(&picture, RectF(0, 0, 4, 4), 0, 0, 4, 4, UnitPixel, copy.get()), Ok);
  ASSERT_EQ(copy->ClearColorMatrix(), Ok);
  ASSERT_EQ(g->DrawImage(&picture, RectF(4, 0, 4, 4), 0, 0, 4, 4, UnitPixel, copy.get()), Ok);
  // Blue takes the old red, 100, plus a quarter of full scale, about 64; red takes the old blue,
  // 10.
  ExpectNear(Pixel(1, 1), {10, 0, 100 + 64}, 1, "through the matrix");
  ExpectNear(Pixel(5, 1), {100, 30, 10}, 1, "matrix cleared");
  // A part of the source: the destination takes only that.
  Canvas(4, 4, 0xFF000000);
  ASSERT_EQ(g->DrawImage(&picture, RectF(0, 0, 2, 2), 2, 2, 2, 2, UnitPixel), Ok);
  ExpectNear(Pixel(1, 1), {100, 30, 10}, 1, "source part");
  ExpectNear(Pixel(2, 2), {0, 0, 0}, 0, "outside the destination");

  // Arguments that make no sense give InvalidParameter, while meaningful but unsupported options
  // give NotImplemented. The zero source width below is of the first kind.
  EXPECT_EQ(attributes.SetColorMatrix(nullptr), InvalidParameter);
  EXPECT_EQ(attributes.SetColorMatrix(&swap, ColorMatrixFlagsSkipGrays), NotImplemented);
  EXPECT_EQ(g->DrawImage(&picture, RectF(0, 0, 2, 2), 0, 0, 4, 4, UnitPoint), NotImplemented);
  EXPECT_EQ(g->DrawImage(&picture, RectF(0, 0, 2, 2), 0, 0, 0, 4, UnitPixel), InvalidParameter);
  EXPECT_EQ(g->DrawImage(nullptr, RectF(0, 0, 2, 2)), InvalidParameter);
}

TEST_F(GdiplusImage, UnreadableFilesGiveImagesThatDrawNothing) {
  std::vector<uint8_t> png;
  {
    Bitmap b(40, 30);
    ASSERT_EQ(SaveAsPngForTesting(b, folder.Win(u"good.png")), Ok);
    png = ReadBytes(folder.Posix("good.png"));
    // The patches below write up to byte 23 and a case copies the first 8 bytes, so the file must
    // be long enough for both.
    ASSERT_GT(png.size(), 40u);
  }
  // A PNG whose header claims 1,000,000 x 1,000,000 pixels (with its CRC
  // left as it was: a loader must not trust either).
  std::vector<uint8_t> huge = png;
  // PNG stores the width at byte 16 and the height at byte 20, highest byte first: 00 0F 42 40 is
  // 1,000,000.
  for (size_t at : {16u, 20u}) huge[at] = 0x00, huge[at + 1] = 0x0F, huge[at + 2] = 0x42, huge[at + 3] = 0x40;
  std::vector<uint8_t> hugeBmp = Bmp24(2, 2, {0, 0, 0, 0});
  // The same claim in a BMP that holds only 70 bytes, so a reader must compare the size with the
  // data before it allocates or reads.
  Put32(hugeBmp, 18, 1000000), Put32(hugeBmp, 22, 1000000);
  std::vector<uint8_t> shortBmp = Bmp24(64, 64, std::vector<uint32_t>(64 * 64, 0x123456));
  // A full file would take 54 + 64 * 192 = 12,342 bytes. Cutting it at 200 leaves 146 bytes of
  // pixels, less than one row.
  shortBmp.resize(200);
  std::vector<uint8_t> badOffset = Bmp24(4, 4, std::vector<uint32_t>(16, 0));
  // The pixel offset points far past the 102-byte file. Adding the 48 bytes of pixels to it also
  // exceeds a signed 32-bit integer, so a bounds check done in that type would overflow.
  Put32(badOffset, 10, 0x7FFFFFF0);
  // An enhanced metafile's header record: type 1, the " EMF" signature.
  std::vector<uint8_t> emf(108, 0);
  Put32(emf, 0, 1), Put32(emf, 4, 108), Put32(emf, 40, 0x464D4520), Put32(emf, 44, 0x10000);
  Put32(emf, 48, 108);
  std::vector<uint8_t> wmf = {0xD7, 0xCD, 0xC6, 0x9A, 0, 0, 0, 0, 0, 0, 0x10, 0, 0x10, 0, 0x60, 0, 0, 0, 0, 0, 0, 0};
  const std::string text = "not a picture at all";
  struct {
    const char* name;
    std::vector<uint8_t> bytes;
  } cases[] = {{"empty.png", {}},
               {"signature-only.png", std::vector<uint8_t>(png.begin(), png.begin() + 8)},
               {"truncated.png", std::vector<uint8_t>(png.begin(), png.begin() + static_cast<long>(png.size() / 2))},
               {"huge.png", huge},
               {"text.png", std::vector<uint8_t>(text.begin(), text.end())},
               {"soi-only.jpg", {0xFF, 0xD8, 0xFF}},
               {"header-only.gif", {'G', 'I', 'F', '8', '9', 'a', 1, 0}},
               {"bad-ifd.tif", {'I', 'I', 42, 0, 0xF0, 0xFF, 0xFF, 0x7F}},
               {"huge.bmp", hugeBmp},
               {"short.bmp", shortBmp},
               {"bad-offset.bmp", badOffset},
               {"sticker.emf", emf},
               {"sticker.wmf", wmf}};
  // One canvas serves all the cases; its colour stays in place as long as no failed draw touches
  // it.
  Canvas(8, 8, 0xFF336699);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WriteBytes(folder.Posix(c.name), c.bytes);
    // Widens the name one character at a time, which is correct only because the names are plain
    // ASCII.
    const std::u16string path = folder.Win(std::u16string(c.name, c.name + std::string(c.name).size()));
    std::unique_ptr<Image> image(Image::FromFile(path.c_str()));
    // FromFile hands back an object even for an unreadable file; the failure is found in its
    // status, not in a null pointer.
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->GetLastStatus(), UnknownImageFormat);
    EXPECT_EQ(image->GetWidth(), 0u);
    EXPECT_EQ(image->GetHeight(), 0u);
    RectF bounds;
    Unit unit;
    EXPECT_EQ(image->GetBounds(&bounds, &unit), InvalidParameter);
    EXPECT_EQ(g->DrawImage(image.get(), RectF(0, 0, 8, 8), 0, 0, 8, 8, UnitPixel), InvalidParameter);
    EXPECT_EQ(At(4, 4), 0xFF336699u);
  }
  // A path with no file behind it is told apart from a file that cannot be decoded, and a folder
  // counts as no file.
  Image missing(folder.Win(u"no-such-file.png").c_str());
  EXPECT_EQ(missing.GetLastStatus(), FileNotFound);
  Image folderItself(folder.Win().c_str());
  EXPECT_EQ(folderItself.GetLastStatus(), FileNotFound);
}

}  // namespace gdiplus_image_tests
