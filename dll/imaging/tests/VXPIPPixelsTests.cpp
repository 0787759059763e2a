/*
 * Pixels enter and leave a VXPIP here as interleaved samples, as separate planes, as packed DIBs
 * and through direct pointers, and the tests compare the bytes at offsets worked out by hand.
 * Sample buffers run top-down with red first and no padding, while DIB rows run bottom-up with
 * blue first and are padded to four bytes. Further tests cover refused sizes, points outside the
 * picture, histograms under a mask and changes of depth. Input that is refused has to leave the
 * picture as it was.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "imaging/VXPIP.h"

namespace {

std::vector<BYTE> VXPIPPixelsTestsBytes(const VXBlob& blob) {
  return std::vector<BYTE>(blob.Buffer(), blob.Buffer() + blob.Size());
}

VXBlob VXPIPPixelsTestsBlob(const std::vector<BYTE>& bytes) {
  VXBlob blob;
  blob.Create(UINT(bytes.size()), bytes.data());
  return blob;
}

// Counting bytes 1, 2, 3, ... so that every sample is told apart.
std::vector<BYTE> VXPIPPixelsTestsCounting(size_t n, BYTE first = 1) {
  std::vector<BYTE> bytes(n);
  // The step is 7, so the default start gives 1, 8, 15 and so on. The longest buffer asked for
  // here has 36 bytes and ends at 1 + 35 * 7 = 246, so no value wraps or repeats.
  for (size_t i = 0; i < n; ++i) bytes[i] = BYTE(first + i * 7);
  return bytes;
}

TEST(VXPIPPixels, SampleRoundTrips) {
  struct {
    int bits;
    size_t bytesPerPixel;
    bool grey;
  } const cases[] = {{8, 1, true}, {16, 2, true}, {24, 3, false}, {48, 6, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bits);
    VXPIP pip;
    const std::vector<BYTE> input = VXPIPPixelsTestsCounting(3 * 2 * c.bytesPerPixel);
    VXBlob samples = VXPIPPixelsTestsBlob(input);
    ASSERT_TRUE(pip.SetImage16(samples, 3, 2, BYTE(c.bits)));
    EXPECT_EQ(pip.Width(), 3);
    EXPECT_EQ(pip.Height(), 2);
    EXPECT_EQ(pip.BPP(), c.bits);
    EXPECT_EQ(pip.IsGray(), c.grey);
    VXBlob output;
    ASSERT_TRUE(pip.GetImage16(output));
    // Equality of the whole buffer also shows that rows of 3 pixels come back without padding.
    EXPECT_EQ(VXPIPPixelsTestsBytes(output), input);
  }
}

TEST(VXPIPPixels, PlaneRoundTrips) {
  struct {
    int pictureBits;
    bool eightBits;
    bool alpha;
  } const cases[] = {{24, true, false}, {24, true, true}, {48, false, false}, {48, false, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.pictureBits << " alpha " << c.alpha);
    VXPIP pip;
    ASSERT_TRUE(pip.Create(3, 2, c.pictureBits, RGB(0, 0, 0)));
    // The picture has 3 * 2 = 6 pixels, with one byte per plane sample at 8 bits and two at 16.
    const size_t size = 6 * (c.eightBits ? 1 : 2);
    // The planes start at 1, 2, 3 and 4, so one plane returned in place of another would not
    // compare equal.
    const VXBlob r = VXPIPPixelsTestsBlob(VXPIPPixelsTestsCounting(size, 1));
    const VXBlob g = VXPIPPixelsTestsBlob(VXPIPPixelsTestsCounting(size, 2));
    const VXBlob b = VXPIPPixelsTestsBlob(VXPIPPixelsTestsCounting(size, 3));
    // The mask keeps 8 bits: 16-bit alpha samples come back as their high byte spread over the range.
    std::vector<BYTE> alphaBytes = VXPIPPixelsTestsCounting(size, 4);
    // The high byte, second in little-endian order, is copied over the low one, because that is
    // the form that survives an 8-bit mask. The bytes 4, 11 become 11, 11, which is 11 * 257 =
    // 2827.
    if (!c.eightBits)
      for (size_t i = 0; i < size; i += 2) alphaBytes[i] = alphaBytes[i + 1];
    const VXBlob a = VXPIPPixelsTestsBlob(alphaBytes);
    ASSERT_TRUE(pip.SetImageChannels(&r, &g, &b, c.alpha ? &a : nullptr, c.eightBits));
    // Alpha raises an 8-bit picture to 32 bits, but a 48-bit one still reports 48 with its mask.
    EXPECT_EQ(pip.BPP(), c.eightBits ? (c.alpha ? 32 : 24) : 48);
    VXBlob outR, outG, outB, outA;
    ASSERT_TRUE(pip.GetImageChannels(&outR, &outG, &outB, c.alpha ? &outA : nullptr));
    EXPECT_EQ(VXPIPPixelsTestsBytes(outR), VXPIPPixelsTestsBytes(r));
    EXPECT_EQ(VXPIPPixelsTestsBytes(outG), VXPIPPixelsTestsBytes(g));
    EXPECT_EQ(VXPIPPixelsTestsBytes(outB), VXPIPPixelsTestsBytes(b));
    if (c.alpha) {
      EXPECT_EQ(VXPIPPixelsTestsBytes(outA), VXPIPPixelsTestsBytes(a));
    }
    // Only the planes asked for.
    VXBlob onlyGreen;
    ASSERT_TRUE(pip.GetImageChannels(nullptr, &onlyGreen, nullptr, nullptr));
    EXPECT_EQ(VXPIPPixelsTestsBytes(onlyGreen), VXPIPPixelsTestsBytes(g));
  }
}

TEST(VXPIPPixels, MismatchedSizesAreRefused) {
  VXPIP pip;
  ASSERT_TRUE(pip.Create(3, 2, 24, RGB(5, 5, 5)));
  // Six pixels of three bytes need 18; 17 is one short.
  VXBlob shortSamples = VXPIPPixelsTestsBlob(std::vector<BYTE>(17, 1));
  EXPECT_FALSE(pip.SetImage16(shortSamples, 3, 2, 24));
  EXPECT_EQ(pip.GetLastError(), VXPIP::eErrorArgument);
  VXBlob samples = VXPIPPixelsTestsBlob(std::vector<BYTE>(18, 1));
  EXPECT_FALSE(pip.SetImage16(samples, 3, 2, 32));  // no such sample form
  // The product (-3) * (-2) * 3 is 18 and matches the buffer's size, so the signs have to be
  // checked by themselves.
  EXPECT_FALSE(pip.SetImage16(samples, -3, -2, 24));
  // The picture is untouched by refused samples.
  COLORREF color;
  ASSERT_TRUE(pip.GetPixelColor(CPoint(0, 0), color));
  EXPECT_EQ(color, RGB(5, 5, 5));

  const VXBlob plane = VXPIPPixelsTestsBlob(std::vector<BYTE>(6, 1));
  const VXBlob shortPlane = VXPIPPixelsTestsBlob(std::vector<BYTE>(5, 1));
  EXPECT_FALSE(pip.SetImageChannels(&plane, &shortPlane, &plane, nullptr, true));
  // The alpha plane is optional, but its length must fit when it is given.
  EXPECT_FALSE(pip.SetImageChannels(&plane, &plane, &plane, &shortPlane, true));
  EXPECT_FALSE(pip.SetImageChannels(&plane, &plane, &plane, nullptr, false));  // 16-bit planes are twice as long
  // A colour plane, unlike alpha, may not be left out.
  EXPECT_FALSE(pip.SetImageChannels(&plane, nullptr, &plane, nullptr, true));
  ASSERT_TRUE(pip.GetPixelColor(CPoint(2, 1), color));
  EXPECT_EQ(color, RGB(5, 5, 5));
}

// The header of a packed DIB, field by field, and where its rows start.
void VXPIPPixelsTestsHeader(const VXBlob& dib, int bits, DWORD rowBytes, DWORD colours) {
  ASSERT_GE(dib.Size(), sizeof(BITMAPINFOHEADER));
  BITMAPINFOHEADER h;
  // The header is copied into a local structure, which spares any demand on the alignment of the
  // blob's buffer.
  std::memcpy(&h, dib.Buffer(), sizeof h);
  EXPECT_EQ(h.biSize, 40u);
  EXPECT_EQ(h.biWidth, 3);
  EXPECT_EQ(h.biHeight, 2);  // bottom-up
  EXPECT_EQ(h.biPlanes, 1);
  EXPECT_EQ(h.biBitCount, bits);
  EXPECT_EQ(h.biCompression, DWORD(BI_RGB));
  EXPECT_EQ(h.biSizeImage, rowBytes * 2);
  EXPECT_EQ(h.biXPelsPerMeter, 0);
  EXPECT_EQ(h.biYPelsPerMeter, 0);
  EXPECT_EQ(h.biClrUsed, colours);
  EXPECT_EQ(h.biClrImportant, 0u);
  // Nothing may follow the rows: at 8 bits the size is 40 + 256 * 4 + 4 * 2 = 1072, at 24 bits 40
  // + 12 * 2 = 64.
  EXPECT_EQ(dib.Size(), 40u + colours * 4 + rowBytes * 2);
}

TEST(VXPIPPixels, DIBHeadersAndBottomUpRows) {
  {
    SCOPED_TRACE(8);
    VXPIP pip;
    VXBlob grey = VXPIPPixelsTestsBlob({1, 2, 3, 10, 11, 12});
    ASSERT_TRUE(pip.SetImage16(grey, 3, 2, 8));
    VXBlob dib;
    ASSERT_TRUE(pip.GetDIB(dib, 0));
    // Three pixels of one byte are padded to a row of 4, and the table has the full 256 entries.
    VXPIPPixelsTestsHeader(dib, 8, 4, 256);
    const BYTE* table = dib.Buffer() + 40;
    // A table entry takes four bytes, so entry 11 starts at 44. It holds 11 three times and a
    // zero, which makes the table a grey ramp where the index is the level.
    EXPECT_EQ(std::vector<BYTE>(table + 4 * 11, table + 4 * 12), (std::vector<BYTE>{11, 11, 11, 0}));
    const BYTE* rows = table + 1024;
    // The bottom row of the picture, 10, 11, 12, comes first; the top row follows after the
    // padding at offset 4.
    EXPECT_EQ(std::vector<BYTE>(rows, rows + 3), (std::vector<BYTE>{10, 11, 12}));
    EXPECT_EQ(std::vector<BYTE>(rows + 4, rows + 7), (std::vector<BYTE>{1, 2, 3}));
  }
  {
    SCOPED_TRACE(24);
    VXPIP pip;
    VXBlob rgb = VXPIPPixelsTestsBlob(VXPIPPixelsTestsCounting(18));
    ASSERT_TRUE(pip.SetImage16(rgb, 3, 2, 24));
    VXBlob dib;
    ASSERT_TRUE(pip.GetDIB(dib, 0));
    // Nine bytes of pixels are padded to 12, and there is no colour table.
    VXPIPPixelsTestsHeader(dib, 24, 12, 0);
    const BYTE* rows = dib.Buffer() + 40;
    // The bottom row's first pixel (samples 9, 10, 11) as blue, green, red.
    EXPECT_EQ(std::vector<BYTE>(rows, rows + 3), (std::vector<BYTE>{rgb.Buffer()[11], rgb.Buffer()[10], rgb.Buffer()[9]}));
    // The second DIB row starts at 12 and is the picture's top row, so its first pixel is samples
    // 2, 1, 0.
    EXPECT_EQ(std::vector<BYTE>(rows + 12, rows + 15), (std::vector<BYTE>{rgb.Buffer()[2], rgb.Buffer()[1], rgb.Buffer()[0]}));
  }
  {
    SCOPED_TRACE(32);
    VXPIP pip;
    ASSERT_TRUE(pip.Create(3, 2, 24, RGB(10, 20, 30)));
    VXBlob mask = VXPIPPixelsTestsBlob({1, 2, 3, 4, 5, 6});
    ASSERT_TRUE(pip.SetAlphaMask(mask));
    VXBlob dib;
    ASSERT_TRUE(pip.GetDIB(dib, 0));  // a picture with a mask comes as BGRA
    VXPIPPixelsTestsHeader(dib, 32, 12, 0);
    const BYTE* rows = dib.Buffer() + 40;
    // The bottom-left pixel carries mask value 4, the first of the mask's second row.
    EXPECT_EQ(std::vector<BYTE>(rows, rows + 4), (std::vector<BYTE>{30, 20, 10, 4}));
    // 12 skips the bottom row and 8 two pixels of four bytes: this is the top-right pixel with
    // mask value 3.
    EXPECT_EQ(std::vector<BYTE>(rows + 12 + 8, rows + 12 + 12), (std::vector<BYTE>{30, 20, 10, 3}));
  }
}

TEST(VXPIPPixels, PointersReachIntoThePicture) {
  VXPIP pip;
  EXPECT_EQ(pip.GetDIBBitsPtr(), nullptr);
  EXPECT_EQ(pip.GetLastError(), VXPIP::eErrorNoImage);
  ASSERT_TRUE(pip.Create(3, 2, 24, RGB(10, 20, 30)));
  const BITMAPINFO* info = pip.GetDIBBitmapInfo();
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info->bmiHeader.biBitCount, 24);
  BYTE* bits = pip.GetDIBBitsPtr();
  ASSERT_NE(bits, nullptr);
  // The pointer leads to the picture's own memory, so the write is seen by GetPixelColor without
  // any call to store it.
  bits[12 + 2] = 99;  // second DIB row = top row, first pixel's red
  COLORREF color;
  ASSERT_TRUE(pip.GetPixelColor(CPoint(0, 0), color));
  EXPECT_EQ(color, RGB(99, 20, 30));
  EXPECT_EQ(pip.GetDIBBits16Ptr(), nullptr);  // 8-bit samples only

  VXPIP deep;
  std::vector<BYTE> samples(36, 0);
  const WORD red = 0x1234;
  std::memcpy(samples.data(), &red, 2);
  VXBlob blob = VXPIPPixelsTestsBlob(samples);
  ASSERT_TRUE(deep.SetImage16(blob, 3, 2, 48));
  const WORD* words = deep.GetDIBBits16Ptr();
  ASSERT_NE(words, nullptr);
  // The one sample set is the first in the buffer, the top-left pixel's red, and it is also the
  // first word here: this pointer starts at the top, unlike the one to the DIB rows.
  EXPECT_EQ(words[0], 0x1234);
  ASSERT_TRUE(deep.GetPixelColor(CPoint(0, 0), color));
  EXPECT_EQ(color, RGB(0x12, 0, 0));  // the high byte
}

TEST(VXPIPPixels, PixelColourOutsideThePictureIsFalse) {
  VXPIP pip;
  ASSERT_TRUE(pip.Create(4, 3, 24, RGB(1, 2, 3)));
  // (4, 0) and (0, 3) are the first points past the right and the bottom edge of a 4 x 3 picture.
  for (const CPoint& p : {CPoint(-1, 0), CPoint(0, -1), CPoint(4, 0), CPoint(0, 3), CPoint(100, 100)}) {
    COLORREF color = RGB(9, 9, 9);
    EXPECT_FALSE(pip.GetPixelColor(p, color));
    // A refused read sets the colour to 0 and does not leave the caller's value in place.
    EXPECT_EQ(color, COLORREF(0));
  }
}

std::vector<UINT> VXPIPPixelsTestsCounters(const VXBlob& blob) {
  // The counters start at zero and are filled just when the blob has 256 counters of four bytes. A
  // blob of another size therefore shows up as zero counts.
  std::vector<UINT> counters(256);
  if (blob.Size() == 1024) std::memcpy(counters.data(), blob.Buffer(), 1024);
  return counters;
}

TEST(VXPIPPixels, HistogramsWithAndWithoutMask) {
  VXPIP pip;
  VXBlob rgb = VXPIPPixelsTestsBlob({200, 100, 50, 200, 100, 50, 0, 0, 0, 10, 20, 30});
  ASSERT_TRUE(pip.SetImage16(rgb, 2, 2, 24));
  VXBlob r, g, b, l;
  ASSERT_TRUE(pip.GetImageHistogram(r, g, b, &l, false));
  EXPECT_EQ(VXPIPPixelsTestsCounters(r)[200], 2u);
  EXPECT_EQ(VXPIPPixelsTestsCounters(r)[0], 1u);
  EXPECT_EQ(VXPIPPixelsTestsCounters(g)[20], 1u);
  EXPECT_EQ(VXPIPPixelsTestsCounters(b)[50], 2u);
  EXPECT_EQ(VXPIPPixelsTestsCounters(l)[124], 2u);

  // Only the top-left pixel stays visible.
  ASSERT_TRUE(pip.FillAlphaMask(CRect(0, 0, 1, 1), 1));
  // A mask value of 1 is enough for a pixel to count in full; those at 0 are left out. The blobs
  // are used again, so red[200] falling from 2 to 1 also shows that old counts are replaced and
  // not added to.
  ASSERT_TRUE(pip.GetImageHistogram(r, g, b, &l, false));
  const std::vector<UINT> red = VXPIPPixelsTestsCounters(r), lum = VXPIPPixelsTestsCounters(l);
  EXPECT_EQ(red[200], 1u);
  EXPECT_EQ(red[0], 0u);
  EXPECT_EQ(red[10], 0u);
  EXPECT_EQ(VXPIPPixelsTestsCounters(g)[100], 1u);
  // int(0.587 G + 0.299 R + 0.114 B): 124.2
  EXPECT_EQ(lum[124], 1u);
  UINT total = 0;
  for (UINT v : lum) total += v;
  EXPECT_EQ(total, 1u);

  VXBlob none;
  // The luminance histogram is optional and may be passed as null.
  ASSERT_TRUE(pip.GetImageHistogram(r, g, b, nullptr, false));
  EXPECT_EQ(r.Size(), 1024u);
  VXPIP empty;
  EXPECT_FALSE(empty.GetImageHistogram(r, g, b, nullptr, false));
  EXPECT_EQ(empty.GetLastError(), VXPIP::eErrorNoImage);
}

TEST(VXPIPPixels, DepthRaisedAndSixteenBitsRemoved) {
  VXPIP pip;
  // Without a picture there is no depth to change, and both calls fail.
  EXPECT_FALSE(pip.IncreaseBPP(32));
  EXPECT_FALSE(pip.Remove16BitPrecision());
  ASSERT_TRUE(pip.Create(2, 2, 24, RGB(10, 20, 30)));
  ASSERT_TRUE(pip.IncreaseBPP(48));
  EXPECT_EQ(pip.BPP(), 48);
  ASSERT_TRUE(pip.Remove16BitPrecision());
  EXPECT_EQ(pip.BPP(), 24);
  COLORREF color;
  ASSERT_TRUE(pip.GetPixelColor(CPoint(1, 1), color));
  EXPECT_EQ(color, RGB(10, 20, 30));
  VXBlob dib;
  // Asking for a 32-bit DIB raises the picture itself to 32 bits, not just the copy handed out.
  ASSERT_TRUE(pip.GetDIB(dib, 32));
  EXPECT_EQ(pip.BPP(), 32);
}

}  // namespace
