#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "gdi/AfxGdi.h"
#include "gdi/WinGdi.h"
#include "imaging/VXPIP.h"
#include "imaging/VXPIPGlyphs.h"
#include "testsupport/Scenes.h"
#include "testsupport/TestFolder.h"
#include "testsupport/TestWindow.h"
#include "ui/AfxWin.h"
#include "ui/Clipboard.h"
#include "ui/WinUser.h"
#include "win32/GlobalMemory.h"

namespace {

// A memory DC drawing into a 32-bit top-down DIB section filled with one colour.
struct VXPIPDrawTestsCanvas {
  CDC dc;
  CBitmap bitmap;
  CBitmap* old = nullptr;
  DWORD* bits = nullptr;
  int width;

  VXPIPDrawTestsCanvas(int w, int h, DWORD fill) : width(w) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = w;
    info.bmiHeader.biHeight = -h;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void* p = nullptr;
    EXPECT_TRUE(bitmap.Attach(::CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &p, nullptr, 0)));
    bits = static_cast<DWORD*>(p);
    for (int i = 0; i < w * h; ++i) bits[i] = fill;
    EXPECT_TRUE(dc.CreateCompatibleDC(nullptr));
    old = dc.SelectObject(&bitmap);
  }
  ~VXPIPDrawTestsCanvas() { dc.SelectObject(old); }
  // Blue, green, red and the fourth byte, as the DIB holds them.
  DWORD At(int x, int y) {
    ::GdiFlush();
    return bits[y * width + x];
  }
  std::vector<DWORD> Row(int y) {
    ::GdiFlush();
    return std::vector<DWORD>(bits + y * width, bits + (y + 1) * width);
  }
  // Writes what the canvas shows as a PNG file (see testsupport/Scenes.h).
  void Keep(const std::u16string& name) {
    static const testsupport::TestFolder fallback;
    ::GdiFlush();
    VXPIP scene;
    ASSERT_TRUE(scene.Load(static_cast<HBITMAP>(bitmap.GetSafeHandle())));
    EXPECT_TRUE(scene.Save(testsupport::SceneFile(fallback, name + u".png").c_str(), VXPIP::eFormatPNG, false, 90,
                           0.1, true));
  }
};

constexpr DWORD VXPIPDrawTestsBGR(BYTE r, BYTE g, BYTE b, BYTE a = 255) {
  return DWORD(b) | DWORD(g) << 8 | DWORD(r) << 16 | DWORD(a) << 24;
}

VXBlob VXPIPDrawTestsBlob(const std::vector<BYTE>& bytes) {
  VXBlob blob;
  if (!bytes.empty()) blob.Create(UINT(bytes.size()), bytes.data());
  return blob;
}

// A 24-bit picture of width x height from R, G, B samples, with the mask when given.
void VXPIPDrawTestsPicture(VXPIP& pip, int width, int height, const std::vector<BYTE>& rgb,
                           const std::vector<BYTE>& mask = {}) {
  VXBlob samples = VXPIPDrawTestsBlob(rgb);
  ASSERT_TRUE(pip.SetImage16(samples, width, height, 24));
  if (!mask.empty()) {
    VXBlob m = VXPIPDrawTestsBlob(mask);
    ASSERT_TRUE(pip.SetAlphaMask(m));
  }
}

// Four columns of distinct colours, one row: 10, 20, 30, 40 in red.
std::vector<BYTE> VXPIPDrawTestsRamp(int width, int height) {
  std::vector<BYTE> rgb;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) rgb.insert(rgb.end(), {BYTE(10 * (x + 1)), BYTE(10 * (y + 1)), 0});
  return rgb;
}

}  // namespace

// A packed DIB: header, colour table, bits.
std::vector<BYTE> VXPIPDrawTestsDib(int width, int height, WORD bits, const std::vector<RGBQUAD>& table,
                                    const std::vector<BYTE>& pixels) {
  BITMAPINFOHEADER h{};
  h.biSize = sizeof h;
  h.biWidth = width;
  h.biHeight = height;
  h.biPlanes = 1;
  h.biBitCount = bits;
  h.biClrUsed = DWORD(table.size());
  std::vector<BYTE> dib(sizeof h + table.size() * 4);
  std::memcpy(dib.data(), &h, sizeof h);
  if (!table.empty()) std::memcpy(dib.data() + sizeof h, table.data(), table.size() * 4);
  dib.insert(dib.end(), pixels.begin(), pixels.end());
  return dib;
}

TEST(VXPIPDraw, AlphaBlendHalfTransparent) {
  // (200, 100, 0) at alpha 128 over black and over white.
  struct {
    BYTE constant;
    bool perPixel;
    bool preMultiply;
    DWORD background;
    DWORD expected;
  } const cases[] = {
      {255, false, false, 0, VXPIPDrawTestsBGR(200, 100, 0, 255)},  // the mask ignored: opaque
      {128, false, false, 0, VXPIPDrawTestsBGR(100, 50, 0, 128)},
      {255, true, false, 0, VXPIPDrawTestsBGR(200, 100, 0, 128)},   // colours not multiplied: too bright
      {255, true, true, 0, VXPIPDrawTestsBGR(100, 50, 0, 128)},
      {255, true, true, 0xFFFFFFFFu, VXPIPDrawTestsBGR(227, 177, 127, 255)},
      {128, true, true, 0, VXPIPDrawTestsBGR(50, 25, 0, 64)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.constant) << c.perPixel << c.preMultiply << " " << c.background);
    VXPIP pip;
    VXPIPDrawTestsPicture(pip, 1, 1, {200, 100, 0}, {128});
    pip.SetPreMultiplyAlpha(c.preMultiply);
    VXPIPDrawTestsCanvas canvas(1, 1, c.background);
    ASSERT_TRUE(pip.AlphaBlend(&canvas.dc, 0, 0, c.constant, c.perPixel));
    EXPECT_EQ(canvas.At(0, 0), c.expected);
    canvas.Keep(u"alpha-blend-" + std::u16string(1, char16_t(u'a' + (&c - cases))));
  }
}

TEST(VXPIPDraw, AlphaBlendOffTheLeftAndTopShowsTheVisiblePart) {
  VXPIP pip;
  VXPIPDrawTestsPicture(pip, 4, 2, VXPIPDrawTestsRamp(4, 2));
  const DWORD none = 0;
  {
    VXPIPDrawTestsCanvas canvas(4, 2, none);
    ASSERT_TRUE(pip.AlphaBlend(&canvas.dc, -1, -1, 255, false));
    EXPECT_EQ(canvas.Row(0), (std::vector<DWORD>{VXPIPDrawTestsBGR(20, 20, 0), VXPIPDrawTestsBGR(30, 20, 0),
                                                 VXPIPDrawTestsBGR(40, 20, 0), none}));
    EXPECT_EQ(canvas.Row(1), std::vector<DWORD>(4, none));
    canvas.Keep(u"alpha-blend-off-left-top");
  }
  {
    // Stretched twice as wide: two destination pixels cut are one source pixel.
    VXPIPDrawTestsCanvas canvas(8, 1, none);
    ASSERT_TRUE(pip.AlphaBlend(&canvas.dc, -2, 0, 8, 1, 0, 1, 4, 1, 255, false));
    const DWORD a = VXPIPDrawTestsBGR(20, 20, 0), b = VXPIPDrawTestsBGR(30, 20, 0), c = VXPIPDrawTestsBGR(40, 20, 0);
    EXPECT_EQ(canvas.Row(0), (std::vector<DWORD>{a, a, b, b, c, c, none, none}));
    canvas.Keep(u"alpha-blend-stretched-off-left");
  }
  {
    // Off the right and bottom edges the destination clips on its own.
    VXPIPDrawTestsCanvas canvas(2, 2, none);
    ASSERT_TRUE(pip.AlphaBlend(&canvas.dc, 1, 1, 255, false));
    EXPECT_EQ(canvas.Row(0), std::vector<DWORD>(2, none));
    EXPECT_EQ(canvas.Row(1), (std::vector<DWORD>{none, VXPIPDrawTestsBGR(10, 10, 0)}));
    canvas.Keep(u"alpha-blend-off-right-bottom");
  }
}

TEST(VXPIPDraw, AlphaBlendSliceDrawsOneItem) {
  VXPIP pip;
  VXPIPDrawTestsPicture(pip, 6, 1, VXPIPDrawTestsRamp(6, 1));
  VXPIPDrawTestsCanvas canvas(3, 1, 0);
  ASSERT_TRUE(pip.AlphaBlendSlice(&canvas.dc, 2, 2, 1, 0, 255, false));
  EXPECT_EQ(canvas.Row(0), (std::vector<DWORD>{0, VXPIPDrawTestsBGR(50, 10, 0), VXPIPDrawTestsBGR(60, 10, 0)}));
  canvas.Keep(u"alpha-blend-slice");
}

// Blends of pictures of other sizes in turn, larger and smaller, wider and
// taller (a cell's glyphs take turns so): each shows its own pixels in
// their places, as it would drawn alone.
TEST(VXPIPDraw, AlphaBlendsOfSeveralSizesInTurnEachDrawTheirOwnPixels) {
  const CSize sizes[] = {{5, 3}, {2, 2}, {6, 1}, {1, 4}, {5, 3}, {3, 2}};
  for (const CSize& size : sizes) {
    SCOPED_TRACE(testing::Message() << size.cx << "x" << size.cy);
    // Each picture's blue its own, so that no pixel of the one before passes for its.
    const BYTE blue = BYTE(40 + 20 * (&size - sizes));
    std::vector<BYTE> rgb;
    for (int y = 1; y <= size.cy; ++y)
      for (int x = 1; x <= size.cx; ++x) rgb.insert(rgb.end(), {BYTE(10 * x), BYTE(10 * y), blue});
    // Opaque but for its last pixel, half through: over nothing each
    // pixel shows its own colours and alpha.
    std::vector<BYTE> mask(size_t(size.cx) * size_t(size.cy), 255);
    mask.back() = 128;
    VXPIP pip;
    VXPIPDrawTestsPicture(pip, size.cx, size.cy, rgb, mask);
    VXPIPDrawTestsCanvas canvas(size.cx + 1, size.cy + 1, 0);
    ASSERT_TRUE(pip.AlphaBlend(&canvas.dc, 1, 1, 255, true));
    for (int y = 0; y <= size.cy; ++y)
      for (int x = 0; x <= size.cx; ++x) {
        const BYTE alpha = x == size.cx && y == size.cy ? 128 : 255;
        EXPECT_EQ(canvas.At(x, y),
                  x == 0 || y == 0 ? DWORD(0) : VXPIPDrawTestsBGR(BYTE(10 * x), BYTE(10 * y), blue, alpha))
            << x << "," << y;
      }
  }
}

TEST(VXPIPDraw, BitBltWithZeroSizeDrawsThePicture) {
  VXPIP pip;
  VXPIPDrawTestsCanvas canvas(3, 2, 0);
  EXPECT_FALSE(pip.BitBlt(&canvas.dc, 0, 0, 0, 0, 0, 0));
  EXPECT_EQ(pip.GetLastError(), VXPIP::eErrorNoImage);
  VXPIPDrawTestsPicture(pip, 2, 2, VXPIPDrawTestsRamp(2, 2));
  ASSERT_TRUE(pip.BitBlt(&canvas.dc, 1, 0, 0, 0, 0, 0));
  EXPECT_EQ(canvas.Row(0), (std::vector<DWORD>{0, VXPIPDrawTestsBGR(10, 10, 0), VXPIPDrawTestsBGR(20, 10, 0)}));
  EXPECT_EQ(canvas.Row(1), (std::vector<DWORD>{0, VXPIPDrawTestsBGR(10, 20, 0), VXPIPDrawTestsBGR(20, 20, 0)}));
  canvas.Keep(u"bitblt-zero-size");
  // From a source origin: the part beyond the picture is not drawn.
  VXPIPDrawTestsCanvas second(3, 1, 0);
  ASSERT_TRUE(pip.BitBlt(&second.dc, 0, 0, 3, 1, 1, 1));
  EXPECT_EQ(second.Row(0), (std::vector<DWORD>{VXPIPDrawTestsBGR(20, 20, 0), 0, 0}));
}

// A picture with a mask at its own size: an opaque row copied, a row with
// translucent pixels put over black, from any source origin, nothing drawn
// beyond the picture.
TEST(VXPIPDraw, BitBltOfAMaskedPictureCopiesOpaqueRowsAndBlendsTranslucentOnes) {
  VXPIP pip;
  VXPIPDrawTestsPicture(pip, 3, 2, VXPIPDrawTestsRamp(3, 2), {255, 255, 255, 255, 128, 0});
  const struct {
    CPoint source;
    std::vector<DWORD> top, bottom;
  } cases[] = {
      {CPoint(0, 0),
       {VXPIPDrawTestsBGR(10, 10, 0), VXPIPDrawTestsBGR(20, 10, 0), VXPIPDrawTestsBGR(30, 10, 0)},
       {VXPIPDrawTestsBGR(10, 20, 0), VXPIPDrawTestsBGR(10, 10, 0), 0xFF000000u}},
      {CPoint(1, 0),
       {VXPIPDrawTestsBGR(20, 10, 0), VXPIPDrawTestsBGR(30, 10, 0), 7},
       {VXPIPDrawTestsBGR(10, 10, 0), 0xFF000000u, 7}},
      {CPoint(0, 1), {VXPIPDrawTestsBGR(10, 20, 0), VXPIPDrawTestsBGR(10, 10, 0), 0xFF000000u}, {7, 7, 7}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.source.x << "," << c.source.y);
    VXPIPDrawTestsCanvas canvas(3, 2, 7);
    ASSERT_TRUE(pip.BitBlt(&canvas.dc, 0, 0, 3, 2, c.source.x, c.source.y));
    EXPECT_EQ(canvas.Row(0), c.top);
    EXPECT_EQ(canvas.Row(1), c.bottom);
  }
}

// A picture wider than a few pixels at its own size, opaque with or without
// a mask: every pixel in its place with its own three colours, from any
// source column and row, nothing beyond the picture.
TEST(VXPIPDraw, BitBltOfAWideOpaquePictureCopiesEveryPixelInPlace) {
  constexpr int kWidth = 11, kHeight = 2;
  std::vector<BYTE> rgb;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) rgb.insert(rgb.end(), {BYTE(10 * (x + 1)), BYTE(100 + 10 * y + x), BYTE(250 - 9 * x)});
  for (const bool masked : {false, true}) {
    VXPIP pip;
    VXPIPDrawTestsPicture(pip, kWidth, kHeight, rgb, masked ? std::vector<BYTE>(kWidth * kHeight, 255) : std::vector<BYTE>{});
    // BitBltOpaque, for a picture known opaque, draws the same without reading the mask.
    for (const bool known : {false, true})
    for (const int fromRow : {0, 1})
    for (const int from : {0, 1, 2, 3, 5}) {
      SCOPED_TRACE(testing::Message() << (masked ? "masked" : "plain") << (known ? " known opaque" : "")
                                      << " from column " << from << " row " << fromRow);
      VXPIPDrawTestsCanvas canvas(kWidth, kHeight, 7);
      ASSERT_TRUE(known ? pip.BitBltOpaque(&canvas.dc, 0, 0, kWidth, kHeight, from, fromRow)
                        : pip.BitBlt(&canvas.dc, 0, 0, kWidth, kHeight, from, fromRow));
      for (int y = 0; y < kHeight; ++y) {
        std::vector<DWORD> expected(kWidth, 7);
        for (int x = 0; x + from < kWidth && y + fromRow < kHeight; ++x) {
          const BYTE* p = rgb.data() + (size_t(y + fromRow) * kWidth + size_t(x + from)) * 3;
          expected[size_t(x)] = VXPIPDrawTestsBGR(p[0], p[1], p[2]);
        }
        EXPECT_EQ(canvas.Row(y), expected) << "row " << y;
      }
    }
  }
}

// A picture is opaque when no pixel of it lets the background through:
// whatever its depth, one translucent pixel anywhere makes it not.
TEST(VXPIPDraw, IsOpaqueOnlyWhenEveryPixelIs) {
  constexpr int kWidth = 11, kHeight = 3;
  const std::vector<BYTE> rgb = VXPIPDrawTestsRamp(kWidth, kHeight);
  std::vector<BYTE> opaque(kWidth * kHeight, 255), lastTranslucent = opaque, firstClear = opaque;
  lastTranslucent.back() = 254;
  firstClear.front() = 0;
  const struct {
    const char* name;
    std::vector<BYTE> mask;
    bool wide, expected;
  } cases[] = {
      {"no mask", {}, false, true},
      {"an opaque mask", opaque, false, true},
      {"the last pixel translucent", lastTranslucent, false, false},
      {"the first pixel clear", firstClear, false, false},
      {"32 bits, opaque", opaque, true, true},
      {"32 bits, the last pixel translucent", lastTranslucent, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    VXPIP pip;
    VXPIPDrawTestsPicture(pip, kWidth, kHeight, rgb, c.mask);
    if (c.wide) {
      ASSERT_TRUE(pip.IncreaseBPP(32));
    }
    EXPECT_EQ(pip.IsOpaque(), c.expected);
  }
  EXPECT_FALSE(VXPIP().IsOpaque()) << "an empty picture draws nothing";
}

// The same masked picture kept at 32 bits (the mask in the fourth byte) and
// at 48 bits (the mask apart) draws the same pixels at its own size; a grey
// picture of 8 bits draws its grey.
TEST(VXPIPDraw, BitBltAtItsOwnSizeDrawsEveryDepthAlike) {
  const std::vector<BYTE> mask{255, 255, 255, 255, 128, 0};
  const std::vector<DWORD> top{VXPIPDrawTestsBGR(10, 10, 0), VXPIPDrawTestsBGR(20, 10, 0), VXPIPDrawTestsBGR(30, 10, 0)},
      bottom{VXPIPDrawTestsBGR(10, 20, 0), VXPIPDrawTestsBGR(10, 10, 0), 0xFF000000u};
  VXPIP wide;
  VXPIPDrawTestsPicture(wide, 3, 2, VXPIPDrawTestsRamp(3, 2), mask);
  ASSERT_TRUE(wide.IncreaseBPP(32));
  ASSERT_EQ(wide.BPP(), 32);
  VXPIP deep;
  std::vector<BYTE> samples;
  for (BYTE value : VXPIPDrawTestsRamp(3, 2)) {
    const WORD sample = WORD(value * 257);
    samples.insert(samples.end(), {BYTE(sample), BYTE(sample >> 8)});
  }
  VXBlob deepSamples = VXPIPDrawTestsBlob(samples);
  ASSERT_TRUE(deep.SetImage16(deepSamples, 3, 2, 48));
  VXBlob deepMask = VXPIPDrawTestsBlob(mask);
  ASSERT_TRUE(deep.SetAlphaMask(deepMask));
  for (VXPIP* pip : {&wide, &deep}) {
    SCOPED_TRACE(testing::Message() << int(pip->BPP()) << " bits");
    VXPIPDrawTestsCanvas canvas(3, 2, 7);
    ASSERT_TRUE(pip->BitBlt(&canvas.dc, 0, 0, 3, 2, 0, 0));
    EXPECT_EQ(canvas.Row(0), top);
    EXPECT_EQ(canvas.Row(1), bottom);
  }
  VXPIP grey;
  VXBlob greySamples = VXPIPDrawTestsBlob({10, 20, 30, 40, 50, 60});
  ASSERT_TRUE(grey.SetImage16(greySamples, 3, 2, 8));
  VXPIPDrawTestsCanvas canvas(3, 2, 7);
  ASSERT_TRUE(grey.BitBlt(&canvas.dc, 0, 0, 3, 2, 1, 0));
  EXPECT_EQ(canvas.Row(0), (std::vector<DWORD>{VXPIPDrawTestsBGR(20, 20, 20), VXPIPDrawTestsBGR(30, 30, 30), 7}));
  EXPECT_EQ(canvas.Row(1), (std::vector<DWORD>{VXPIPDrawTestsBGR(50, 50, 50), VXPIPDrawTestsBGR(60, 60, 60), 7}));
}

TEST(VXPIPDraw, DrawImageExAndRenderImageScale) {
  VXPIP pip;
  // Black and red; the black one transparent, so the background shows there.
  VXPIPDrawTestsPicture(pip, 2, 1, {0, 0, 0, 200, 0, 0}, {0, 255});
  struct {
    int mode;
    std::vector<DWORD> row;
  } const cases[] = {
      {4, {VXPIPDrawTestsBGR(0, 0, 100), VXPIPDrawTestsBGR(50, 0, 75), VXPIPDrawTestsBGR(150, 0, 25),
           VXPIPDrawTestsBGR(200, 0, 0)}},
      {0, {VXPIPDrawTestsBGR(0, 0, 100), VXPIPDrawTestsBGR(0, 0, 100), VXPIPDrawTestsBGR(200, 0, 0),
           VXPIPDrawTestsBGR(200, 0, 0)}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    VXPIPDrawTestsCanvas canvas(4, 2, 0);
    ASSERT_TRUE(pip.DrawImageEx(&canvas.dc, CRect(0, 0, 4, 2), CPoint(0, 0), false, false, RGB(0, 0, 100), 2.0, 2.0,
                                c.mode, 2.2, false));
    EXPECT_EQ(canvas.Row(0), c.row);
    EXPECT_EQ(canvas.Row(1), c.row);
    canvas.Keep(u"draw-image-ex-mode-" + std::u16string(1, char16_t(u'0' + c.mode)));
  }
  VXPIPDrawTestsCanvas canvas(4, 2, 0);
  EXPECT_FALSE(pip.DrawImageEx(&canvas.dc, CRect(1, 1, 1, 1), CPoint(0, 0), false, false, COLORREF(0), 1, 1, 4, 2.2,
                               false));
  pip.RenderBackColor() = ULONG(RGB(0, 0, 100));
  ASSERT_TRUE(pip.RenderImage(&canvas.dc, CPoint(0, 0), CRect(0, 0, 4, 2), 2.0, false));
  EXPECT_EQ(canvas.Row(1), cases[0].row);
  canvas.Keep(u"render-image");
}

TEST(VXPIPDraw, DibRoundTrips) {
  struct {
    int bits;
    int expectedBits;
    bool mask;
  } const cases[] = {{8, 8, false}, {24, 24, false}, {24, 32, true}, {48, 24, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bits);
    VXPIP pip;
    std::vector<BYTE> samples;
    for (int i = 0; i < 3 * 2 * (c.bits / 8); ++i) samples.push_back(BYTE(i * 37 + 5));
    VXBlob blob = VXPIPDrawTestsBlob(samples);
    ASSERT_TRUE(pip.SetImage16(blob, 3, 2, BYTE(c.bits)));
    if (c.mask) {
      VXBlob mask = VXPIPDrawTestsBlob({0, 1, 128, 200, 254, 255});
      ASSERT_TRUE(pip.SetAlphaMask(mask));
    }
    VXBlob dib, again;
    ASSERT_TRUE(pip.GetDIB(dib, 0));
    VXPIP loaded;
    ASSERT_TRUE(loaded.LoadDIB(dib, false));
    EXPECT_EQ(loaded.BPP(), c.expectedBits);
    ASSERT_TRUE(loaded.GetDIB(again, 0));
    EXPECT_EQ(std::vector<BYTE>(again.Buffer(), again.Buffer() + again.Size()),
              std::vector<BYTE>(dib.Buffer(), dib.Buffer() + dib.Size()));
  }
}

TEST(VXPIPDraw, MalformedDibsFailCleanly) {
  const std::vector<BYTE> good = VXPIPDrawTestsDib(2, 1, 24, {}, std::vector<BYTE>(8, 1));
  auto with = [&](size_t offset, DWORD value, size_t bytes) {
    std::vector<BYTE> d = good;
    std::memcpy(d.data() + offset, &value, bytes);
    return d;
  };
  const std::vector<std::vector<BYTE>> cases = {
      {},
      std::vector<BYTE>(good.begin(), good.begin() + 20),  // a cut header
      std::vector<BYTE>(good.begin(), good.end() - 1),     // a cut row
      with(0, 12, 4),                                      // header size
      with(4, 0, 4),                                       // width 0
      with(8, 0, 4),                                       // height 0
      with(4, 0x7FFFFFFF, 4),                              // too wide for the bytes
      with(12, 2, 2),                                      // two planes
      with(14, 3, 2),                                      // 3 bits
      with(16, 1, 4),                                      // run-length compression
      with(32, 300, 4),                                    // colour table beyond the bytes
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(i);
    VXPIP pip;
    VXBlob blob = VXPIPDrawTestsBlob(cases[i]);
    EXPECT_FALSE(pip.LoadDIB(blob, false));
    EXPECT_FALSE(pip.HasImage());
  }
  VXPIP pip;
  VXBlob blob = VXPIPDrawTestsBlob(good);
  EXPECT_TRUE(pip.LoadDIB(blob, false));
  EXPECT_FALSE(pip.LoadDIB(static_cast<void*>(nullptr), false));
}

TEST(VXPIPDraw, LoadBitmapHandles) {
  // A 32-bit section: its alpha becomes the mask unless every alpha byte is 0.
  for (BYTE alpha : {BYTE(0), BYTE(77)}) {
    SCOPED_TRACE(int(alpha));
    VXPIPDrawTestsCanvas canvas(2, 1, VXPIPDrawTestsBGR(10, 20, 30, alpha));
    VXPIP pip;
    ASSERT_TRUE(pip.Load(static_cast<HBITMAP>(canvas.bitmap.GetSafeHandle())));
    EXPECT_EQ(pip.BPP(), alpha ? 32 : 24);
    COLORREF colour;
    ASSERT_TRUE(pip.GetPixelColor(CPoint(1, 0), colour));
    EXPECT_EQ(colour, RGB(10, 20, 30));
    VXBlob mask;
    EXPECT_EQ(pip.GetAlphaMask(mask), alpha != 0);
  }
  // A device-dependent bitmap drawn into: 24 bits.
  VXPIP source;
  VXPIPDrawTestsPicture(source, 2, 1, {1, 2, 3, 4, 5, 6}, {9, 9});
  CBitmap device;
  ASSERT_TRUE(source.GetBitmap(device, nullptr, 0));
  VXPIP pip;
  ASSERT_TRUE(pip.Load(static_cast<HBITMAP>(device.GetSafeHandle())));
  EXPECT_EQ(pip.BPP(), 24);
  COLORREF colour;
  ASSERT_TRUE(pip.GetPixelColor(CPoint(1, 0), colour));
  EXPECT_EQ(colour, RGB(4, 5, 6));
  EXPECT_FALSE(pip.Load(static_cast<HBITMAP>(nullptr)));
}

TEST(VXPIPDraw, ClipboardRoundTrip) {
  VXPIP pip;
  VXPIPDrawTestsPicture(pip, 3, 2, VXPIPDrawTestsRamp(3, 2), {0, 50, 100, 150, 200, 255});
  ASSERT_TRUE(pip.CopyToClipboard(false));
  EXPECT_TRUE(::IsClipboardFormatAvailable(CF_DIB));
  VXPIP pasted;
  ASSERT_TRUE(pasted.PasteFromClipboard(false, false));
  VXBlob a, b;
  ASSERT_TRUE(pip.GetDIB(a, 0));
  ASSERT_TRUE(pasted.GetDIB(b, 0));
  EXPECT_EQ(std::vector<BYTE>(a.Buffer(), a.Buffer() + a.Size()), std::vector<BYTE>(b.Buffer(), b.Buffer() + b.Size()));
}

TEST(VXPIPDraw, LoadWindowTakesTheRectangleOfAHeadlessWindow) {
  CWnd wnd;
  ASSERT_TRUE(wnd.Attach(testsupport::MakeTestWindow(0, 0, 6, 4)));
  // The window painted through the drawing layer: the picture's ramp drawn into its DC.
  {
    VXPIP painter;
    VXPIPDrawTestsPicture(painter, 6, 4, VXPIPDrawTestsRamp(6, 4));
    CDC* dc = wnd.GetDC();
    ASSERT_TRUE(dc);
    ASSERT_TRUE(painter.BitBlt(dc, 0, 0, 0, 0, 0, 0));
    EXPECT_EQ(wnd.ReleaseDC(dc), 1);
  }
  VXPIP pip;
  ASSERT_TRUE(pip.LoadWindow(&wnd, CRect(2, 1, 5, 3)));
  EXPECT_EQ(pip.Width(), 3);
  EXPECT_EQ(pip.Height(), 2);
  EXPECT_EQ(pip.BPP(), 24);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) {
      COLORREF colour;
      ASSERT_TRUE(pip.GetPixelColor(CPoint(x, y), colour));
      EXPECT_EQ(colour, RGB(10 * (x + 3), 10 * (y + 2), 0)) << x << "," << y;
    }
  {
    static const testsupport::TestFolder fallback;
    EXPECT_TRUE(pip.Save(testsupport::SceneFile(fallback, u"load-window.png").c_str(), VXPIP::eFormatPNG, false, 90,
                         0.1, true));
  }
  // Nothing without a window or with an empty rectangle; the old picture is gone either way.
  EXPECT_FALSE(pip.LoadWindow(nullptr, CRect(0, 0, 2, 2)));
  EXPECT_FALSE(pip.HasImage());
  ASSERT_TRUE(pip.LoadWindow(&wnd, CRect(0, 0, 6, 4)));
  for (const CRect& empty : {CRect(1, 1, 1, 3), CRect(1, 1, 3, 1), CRect(3, 3, 1, 1)}) {
    EXPECT_FALSE(pip.LoadWindow(&wnd, empty));
    EXPECT_FALSE(pip.HasImage());
  }
  // Beyond the client area nothing is copied: black there.
  ASSERT_TRUE(pip.LoadWindow(&wnd, CRect(5, 3, 7, 4)));
  COLORREF inside, outside;
  ASSERT_TRUE(pip.GetPixelColor(CPoint(0, 0), inside));
  ASSERT_TRUE(pip.GetPixelColor(CPoint(1, 0), outside));
  EXPECT_EQ(inside, RGB(60, 40, 0));
  EXPECT_EQ(outside, RGB(0, 0, 0));
}

// CopyOpaqueInto puts exactly what an opaque AlphaBlend puts (by the mask
// where there is one, else by the constant opacity: a picture without a
// mask is not added onto what lies below), cut at every edge, for pictures
// whose rows need no padding (4 wide: 12 bytes) and do (5 and 9 wide), with no
// mask, an opaque mask and at 32 bits; a translucent pixel anywhere in what
// would be drawn leaves the buffer as it was.
TEST(VXPIPDraw, CopyOpaqueIntoPutsWhatAnOpaqueAlphaBlendPuts) {
  struct Place {
    int x, y;
  } const places[] = {{1, 1}, {-2, -1}, {4, 3}, {-1, 2}, {7, 0}, {0, -5}};
  constexpr int kWidth = 7, kHeight = 5;
  constexpr DWORD kFill = 0xFF102030u;
  for (int width : {4, 5, 9}) {
    VXPIP plain, masked, deep;
    VXPIPDrawTestsPicture(plain, width, 3, VXPIPDrawTestsRamp(width, 3));
    VXPIPDrawTestsPicture(masked, width, 3, VXPIPDrawTestsRamp(width, 3), std::vector<BYTE>(size_t(width) * 3, 255));
    VXPIPDrawTestsPicture(deep, width, 3, VXPIPDrawTestsRamp(width, 3), std::vector<BYTE>(size_t(width) * 3, 255));
    ASSERT_TRUE(deep.IncreaseBPP(32));
    for (const VXPIP* pip : {&plain, &masked, &deep})
      for (const Place& p : places) {
        SCOPED_TRACE(testing::Message() << width << " wide, " << int(pip->BPP()) << " bits" << (pip == &plain ? "" : " with a mask") << ", at " << p.x << "," << p.y);
        VXPIPDrawTestsCanvas blended(kWidth, kHeight, kFill), copied(kWidth, kHeight, kFill);
        ASSERT_TRUE(pip->AlphaBlend(&blended.dc, p.x, p.y, 255, pip != &plain));
        ASSERT_TRUE(pip->CopyOpaqueInto(copied.bits, kWidth, kHeight, p.x, p.y));
        for (int y = 0; y < kHeight; ++y) EXPECT_EQ(copied.Row(y), blended.Row(y)) << "row " << y;
      }
  }
  std::vector<BYTE> mask(15, 255);
  mask[13] = 128;
  VXPIP translucent;
  VXPIPDrawTestsPicture(translucent, 5, 3, VXPIPDrawTestsRamp(5, 3), mask);
  VXPIPDrawTestsCanvas untouched(kWidth, kHeight, kFill);
  EXPECT_FALSE(translucent.CopyOpaqueInto(untouched.bits, kWidth, kHeight, 1, 1));
  for (int y = 0; y < kHeight; ++y) EXPECT_EQ(untouched.Row(y), std::vector<DWORD>(kWidth, kFill)) << "row " << y;
  // Where the translucent pixel is cut off, the rest is opaque and is copied.
  EXPECT_TRUE(translucent.CopyOpaqueInto(untouched.bits, kWidth, kHeight, -4, 1));
  EXPECT_EQ(untouched.At(0, 1), VXPIPDrawTestsBGR(50, 10, 0));
  EXPECT_EQ(untouched.At(1, 1), kFill);
  // A caller that knows the picture opaque has its mask left unread: every
  // pixel is put opaque, as BitBltOpaque puts it, the translucent one too.
  for (const VXPIP* pip : {static_cast<const VXPIP*>(&translucent)}) {
    VXPIPDrawTestsCanvas known(kWidth, kHeight, kFill), drawn(kWidth, kHeight, kFill);
    ASSERT_TRUE(pip->BitBltOpaque(&drawn.dc, 1, 1, 0, 0, 0, 0));
    ASSERT_TRUE(pip->CopyOpaqueInto(known.bits, kWidth, kHeight, 1, 1, true));
    for (int y = 0; y < kHeight; ++y) EXPECT_EQ(known.Row(y), drawn.Row(y)) << "row " << y;
  }
}

// A glyph kept ready draws what the picture's own blend draws, pixel for
// pixel: for glyphs of several sizes kept side by side (the one drawn is
// never its neighbour's pixels), at 24 bits beside a translucent mask, at
// 32 bits, multiplied by their alpha or not, at several opacities, over a
// coloured background, and cut off at every edge of the DC. A picture that
// cannot be kept is refused, and an index not kept draws nothing.
TEST(VXPIPDraw, AGlyphKeptReadyBlendsAsThePictureItselfDoes) {
  constexpr int kWidth = 9, kHeight = 7;
  constexpr DWORD kFill = 0xFF406080u;
  const CSize sizes[] = {{5, 3}, {2, 4}, {6, 2}};
  std::vector<VXPIP> pictures(6);
  VXPIPGlyphs glyphs;
  for (size_t k = 0; k < pictures.size(); ++k) {
    const CSize size = sizes[k % 3];
    std::vector<BYTE> rgb, mask;
    for (int y = 1; y <= size.cy; ++y)
      for (int x = 1; x <= size.cx; ++x) {
        rgb.insert(rgb.end(), {BYTE(30 * x), BYTE(40 * y), BYTE(20 + 30 * k)});
        mask.push_back(BYTE((x * 70 + y * 50 + k * 20) % 256));
      }
    VXPIPDrawTestsPicture(pictures[k], size.cx, size.cy, rgb, mask);
    if (k >= 3) ASSERT_TRUE(pictures[k].IncreaseBPP(32));
    pictures[k].SetPreMultiplyAlpha(k % 2 == 0);
    ASSERT_EQ(glyphs.Add(pictures[k]), int(k));
  }
  struct Place {
    int x, y;
  } const places[] = {{1, 1}, {-2, -1}, {7, 5}, {-1, 4}, {0, -3}, {-6, 0}, {kWidth, 1}};
  for (size_t k = 0; k < pictures.size(); ++k)
    for (const Place& p : places)
      for (const BYTE alpha : {BYTE(255), BYTE(196), BYTE(32)}) {
        SCOPED_TRACE(testing::Message() << "glyph " << k << " at " << p.x << "," << p.y << ", alpha " << int(alpha));
        VXPIPDrawTestsCanvas own(kWidth, kHeight, kFill), kept(kWidth, kHeight, kFill);
        ASSERT_TRUE(pictures[k].AlphaBlend(&own.dc, p.x, p.y, alpha, true));
        ASSERT_TRUE(glyphs.Blend(&kept.dc, int(k), p.x, p.y, alpha));
        for (int y = 0; y < kHeight; ++y) EXPECT_EQ(kept.Row(y), own.Row(y)) << "row " << y;
      }
  VXPIP empty, opaque;
  VXPIPDrawTestsPicture(opaque, 2, 2, VXPIPDrawTestsRamp(2, 2));
  EXPECT_EQ(glyphs.Add(empty), -1);
  EXPECT_EQ(glyphs.Add(opaque), -1) << "24 bits without a mask: the picture's own way";
  VXPIPDrawTestsCanvas canvas(kWidth, kHeight, kFill);
  EXPECT_FALSE(glyphs.Blend(&canvas.dc, glyphs.Count(), 1, 1, 255));
  EXPECT_FALSE(glyphs.Blend(&canvas.dc, -1, 1, 1, 255));
  glyphs.Clear();
  EXPECT_FALSE(glyphs.Blend(&canvas.dc, 0, 1, 1, 255));
  for (int y = 0; y < kHeight; ++y) EXPECT_EQ(canvas.Row(y), std::vector<DWORD>(kWidth, kFill));
}
