/*
 * These tests follow pixels between a VXPIP and GDI device contexts. GetPIPDC lends a DC, drawing
 * on it stays apart from the picture, and ReleasePIPDC carries the result back; Print and
 * PrintImageFile scale a picture onto a DC supplied by the caller. A small DIB section class is
 * the source for BitBlt in the first case and the target in the second, and its memory is read
 * directly. Two colour layouts meet here: a COLORREF has red in its lowest byte, a DIB pixel has
 * blue there.
 */
#include <gtest/gtest.h>

#include <vector>

#include "gdi/AfxGdi.h"
#include "gdi/WinGdi.h"
#include "imaging/VXPIP.h"
#include "testsupport/TestFolder.h"

namespace {

// A 32-bit top-down DIB section selected into its own memory DC.
class VXPIPOutputTestsSurface {
 public:
  // The bitmap owns the memory behind m_bits, so the pointer is good for as long as m_bitmap holds
  // the section. The bitmap selected before is remembered for the destructor.
  VXPIPOutputTestsSurface(int width, int height, DWORD fill) : m_width(width) {
    const BITMAPINFO info = VXPIP::DibInfo32(width, height);
    void* bits = nullptr;
    EXPECT_TRUE(m_bitmap.Attach(::CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0)));
    m_bits = static_cast<DWORD*>(bits);
    std::fill(m_bits, m_bits + width * height, fill);
    EXPECT_TRUE(m_dc.CreateCompatibleDC(nullptr));
    m_old = m_dc.SelectObject(&m_bitmap);
  }
  // Members are destroyed in reverse order, m_bitmap before m_dc, and GDI does not delete a bitmap
  // that is still selected into a DC. Putting the old one back first lets the section be freed.
  ~VXPIPOutputTestsSurface() { m_dc.SelectObject(m_old); }
  CDC* DC() { return &m_dc; }
  // The pixel's blue, green and red; the fourth byte left out.
  DWORD Colour(int x, int y) {
    ::GdiFlush();
    // GDI may hold drawing calls back in a batch, so without the flush the memory could lag
    // behind. At 32 bits rows need no padding, and y * m_width + x is the pixel.
    return m_bits[y * m_width + x] & 0x00FFFFFFu;
  }

 private:
  int m_width;
  CDC m_dc;
  CBitmap m_bitmap;
  CBitmap* m_old = nullptr;
  DWORD* m_bits = nullptr;
};

// Red 1, green 2, blue 3 gives 0x00010203, where RGB(1, 2, 3) would give 0x00030201.
constexpr DWORD VXPIPOutputTestsBGR(BYTE r, BYTE g, BYTE b) { return DWORD(b) | DWORD(g) << 8 | DWORD(r) << 16; }

// The picture's colour at the point, 0xFFFFFFFF when it cannot be read.
DWORD VXPIPOutputTestsPixel(const VXPIP& pip, int x, int y) {
  COLORREF c = COLORREF(0);
  if (!pip.GetPixelColor(CPoint(x, y), c)) return 0xFFFFFFFFu;
  return DWORD(c);
}

// Two pixels, red 200 and red 40.
void VXPIPOutputTestsPair(VXPIP& pip) {
  const BYTE rgb[] = {200, 0, 0, 40, 0, 0};
  VXBlob samples;
  samples.Create(sizeof rgb, rgb);
  // A failing ASSERT leaves this helper but not the test that called it.
  ASSERT_TRUE(pip.SetImage16(samples, 2, 1, 24));
}

}  // namespace

// A 2 x 2 block drawn at (1, 1) on the picture's DC reaches the picture only
// at release, at the picture's own depth, with the mask unchanged.
TEST(VXPIPOutput, PictureDCWritesBackOnRelease) {
  struct Case {
    int bits;
    COLORREF fill, drawn;  // drawn: what the picture reads back
  } cases[] = {
      {24, RGB(10, 20, 30), RGB(250, 5, 6)},
      {32, RGB(10, 20, 30), RGB(250, 5, 6)},
      {48, RGB(10, 20, 30), RGB(250, 5, 6)},
      {8, RGB(90, 90, 90), RGB(200, 200, 200)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bits);
    VXPIP pip;
    ASSERT_TRUE(pip.Create(4, 3, c.bits, c.fill));
    // The block drawn below covers columns 1 and 2 and so straddles the mask's edge: the
    // write-back has to reach opaque and transparent pixels alike.
    ASSERT_TRUE(pip.FillAlphaMask(CRect(0, 0, 2, 3), 255));  // left half opaque, right transparent
    VXBlob maskBefore;
    ASSERT_TRUE(pip.GetAlphaMask(maskBefore));

    HDC dc = pip.GetPIPDC();
    ASSERT_NE(dc, nullptr);
    // Asking again while the DC is out returns the same one, and a single release ends the loan.
    EXPECT_EQ(pip.GetPIPDC(), dc);
    // The COLORREF is taken apart from its low byte, red first, and handed to the helper that
    // builds the DIB order.
    const DWORD drawn = DWORD(c.drawn);
    VXPIPOutputTestsSurface block(2, 2, VXPIPOutputTestsBGR(BYTE(drawn), BYTE(drawn >> 8), BYTE(drawn >> 16)));
    ASSERT_TRUE(::BitBlt(dc, 1, 1, 2, 2, block.DC()->GetSafeHdc(), 0, 0, SRCCOPY));
    // Before the release the picture still shows its fill, although the block is already on the
    // DC.
    EXPECT_EQ(VXPIPOutputTestsPixel(pip, 1, 1), DWORD(c.fill));

    ASSERT_TRUE(pip.ReleasePIPDC(dc));
    EXPECT_EQ(pip.BPP(), c.bits);
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 4; ++x) {
        // The block spans rows 1 and 2. The picture is 3 high, so y >= 1 needs no upper limit.
        const bool inside = x >= 1 && x <= 2 && y >= 1;
        EXPECT_EQ(VXPIPOutputTestsPixel(pip, x, y), DWORD(inside ? c.drawn : c.fill)) << x << "," << y;
      }
    VXBlob maskAfter;
    ASSERT_TRUE(pip.GetAlphaMask(maskAfter));
    ASSERT_EQ(maskAfter.Size(), maskBefore.Size());
    EXPECT_EQ(std::vector<BYTE>(maskAfter.Buffer(), maskAfter.Buffer() + maskAfter.Size()),
              std::vector<BYTE>(maskBefore.Buffer(), maskBefore.Buffer() + maskBefore.Size()));
    EXPECT_FALSE(pip.ReleasePIPDC(dc));  // given back already
  }
}

// Pixels not drawn on keep their 16-bit values.
TEST(VXPIPOutput, PictureDCKeepsUntouchedSixteenBitSamples) {
  VXPIP pip;
  // The first pixel's samples have unlike high and low bytes: had 0x1234 been narrowed to 8 bits
  // and widened again, it would come back as 0x1212.
  const WORD samples[] = {0x1234, 0x5678, 0x9ABC, 0x0101, 0x0202, 0x0303};
  VXBlob blob;
  blob.Create(sizeof samples, reinterpret_cast<const BYTE*>(samples));
  ASSERT_TRUE(pip.SetImage16(blob, 2, 1, 48));
  HDC dc = pip.GetPIPDC();
  ASSERT_NE(dc, nullptr);
  VXPIPOutputTestsSurface dot(1, 1, VXPIPOutputTestsBGR(1, 2, 3));
  ASSERT_TRUE(::BitBlt(dc, 1, 0, 1, 1, dot.DC()->GetSafeHdc(), 0, 0, SRCCOPY));
  ASSERT_TRUE(pip.ReleasePIPDC(dc));
  VXBlob after;
  ASSERT_TRUE(pip.GetImage16(after));
  ASSERT_EQ(after.Size(), sizeof samples);
  const WORD* s = reinterpret_cast<const WORD*>(after.Buffer());
  EXPECT_EQ(std::vector<WORD>(s, s + 6), (std::vector<WORD>{0x1234, 0x5678, 0x9ABC, 257, 514, 771}));
}

TEST(VXPIPOutput, PictureDCFailures) {
  VXPIP empty;
  EXPECT_EQ(empty.GetPIPDC(), nullptr);
  EXPECT_EQ(empty.GetLastError(), VXPIP::eErrorNoImage);
  EXPECT_FALSE(empty.ReleasePIPDC(nullptr));
  EXPECT_EQ(empty.GetLastError(), VXPIP::eErrorNoImage);

  VXPIP pip, other;
  ASSERT_TRUE(pip.Create(2, 2, 24, RGB(1, 2, 3)));
  ASSERT_TRUE(other.Create(2, 2, 24, RGB(1, 2, 3)));
  HDC mine = pip.GetPIPDC(), theirs = other.GetPIPDC();
  ASSERT_NE(mine, nullptr);
  ASSERT_NE(theirs, nullptr);
  EXPECT_NE(mine, theirs);
  VXPIPOutputTestsSurface foreign(1, 1, 0);
  // A DC that belongs to nobody, one lent by another picture and a null one are refused alike. The
  // refusals do not end the loans, as the two proper releases afterwards succeed.
  EXPECT_FALSE(pip.ReleasePIPDC(foreign.DC()->GetSafeHdc()));
  EXPECT_EQ(pip.GetLastError(), VXPIP::eErrorArgument);
  EXPECT_FALSE(pip.ReleasePIPDC(theirs));
  EXPECT_FALSE(pip.ReleasePIPDC(nullptr));
  EXPECT_TRUE(other.ReleasePIPDC(theirs));
  EXPECT_TRUE(pip.ReleasePIPDC(mine));

  // A picture unloaded while its DC is out: the DC goes, nothing is written.
  HDC again = pip.GetPIPDC();
  ASSERT_NE(again, nullptr);
  pip.Unload();
  EXPECT_FALSE(pip.ReleasePIPDC(again));
  EXPECT_EQ(pip.GetLastError(), VXPIP::eErrorNoImage);
  // Nothing is asserted about this call; it just has to return when no picture is loaded.
  pip.DeleteDisplayInfo();
}

// Red 200 and 40 filling 4 x 2 pixels at (1, 1): bilinear between the two
// pixel centres, the edges repeated; outside the rectangle nothing changes.
void VXPIPOutputTestsExpectPrinted(VXPIPOutputTestsSurface& surface) {
  const DWORD back = VXPIPOutputTestsBGR(0, 0, 255);
  // The two source pixels are stretched to four, so target pixel i samples at (i + 0.5) / 2 - 0.5.
  // That is -0.25, 0.25, 0.75 and 1.25: the ends are held at 200 and 40, and between them 0.75 *
  // 200 + 0.25 * 40 = 160 and 0.25 * 200 + 0.75 * 40 = 80.
  const BYTE reds[] = {200, 160, 80, 40};
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 6; ++x) {
      // CRect(1, 1, 5, 3) excludes its right and bottom edges, which leaves columns 1 to 4 and
      // rows 1 and 2.
      const bool inside = x >= 1 && x <= 4 && y >= 1 && y <= 2;
      EXPECT_EQ(surface.Colour(x, y), inside ? VXPIPOutputTestsBGR(reds[x - 1], 0, 0) : back) << x << "," << y;
    }
}

TEST(VXPIPOutput, PrintFillsTheRectangleSmoothly) {
  VXPIP pip;
  VXPIPOutputTestsPair(pip);
  VXPIPOutputTestsSurface surface(6, 4, VXPIPOutputTestsBGR(0, 0, 255));
  ASSERT_TRUE(pip.Print(surface.DC(), CRect(1, 1, 5, 3), true, false, true, false));
  VXPIPOutputTestsExpectPrinted(surface);

  VXPIP empty;
  EXPECT_FALSE(empty.Print(surface.DC(), CRect(1, 1, 5, 3), false, false, false, false));
  EXPECT_EQ(empty.GetLastError(), VXPIP::eErrorNoImage);
  // Left equals right here, so the rectangle is empty and the print is refused.
  EXPECT_FALSE(pip.Print(surface.DC(), CRect(1, 1, 1, 3), false, false, false, false));
  EXPECT_FALSE(pip.Print(nullptr, CRect(1, 1, 5, 3), false, false, false, false));
  // The surface is compared again after the refused prints, to show that they drew nothing on it.
  VXPIPOutputTestsExpectPrinted(surface);
}

TEST(VXPIPOutput, PrintImageFileLoadsAndPrints) {
  testsupport::TestFolder folder;
  const CString file(folder.Win(u"pair.png").c_str());
  VXPIP pip;
  VXPIPOutputTestsPair(pip);
  // PNG is lossless, so the reloaded pair prints with the same four reds as the picture in memory.
  ASSERT_TRUE(pip.Save(file, VXPIP::eFormatPNG, false, 90, 0.1, true));

  VXPIP printer;
  VXPIPOutputTestsSurface surface(6, 4, VXPIPOutputTestsBGR(0, 0, 255));
  ASSERT_TRUE(printer.PrintImageFile(file.GetString(), surface.DC(), CRect(1, 1, 5, 3), false, false));
  VXPIPOutputTestsExpectPrinted(surface);
  EXPECT_FALSE(printer.HasImage());  // the file went through a picture of its own

  EXPECT_FALSE(printer.PrintImageFile(folder.Win(u"missing.png").c_str(), surface.DC(), CRect(1, 1, 5, 3), false,
                                      false));
  EXPECT_FALSE(printer.PrintImageFile(nullptr, surface.DC(), CRect(1, 1, 5, 3), false, false));
  // Neither the missing file nor the null name may have touched what was printed before.
  VXPIPOutputTestsExpectPrinted(surface);
}
