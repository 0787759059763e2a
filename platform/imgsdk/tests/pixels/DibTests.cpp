/*
 * Checks the Windows DIB view of a picture, both as a copy with header, colour table and rows, and
 * through pointers into the session. Pictures are loaded top row first in RGB order, while the DIB
 * must come out bottom row first in BGR order with rows padded to four bytes. Small pictures let
 * each expected byte be written out. Depths above 8 bits per sample have no direct DIB form here,
 * so their rows are derived from the high bytes.
 */
#include <gtest/gtest.h>

#include "ImagingTestSession.h"

using namespace plat::img;
using imaging_test::HeaderOf;
using imaging_test::LoadRgb;
using imaging_test::OwnedSession;

namespace {

// A 3 x 2 picture, top row first: (1,2,3) (4,5,6) (7,8,9) / (10,11,12) ...
const std::vector<BYTE> kDibRgb3x2 = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18};

// Takes one perMetre value for both axes, so it suits only pictures with equal resolutions. A
// positive biHeight is what marks the rows as bottom-up.
void ExpectDibHeader(const BITMAPINFOHEADER& h, int width, int height, int bits, DWORD sizeImage, LONG perMetre,
                     DWORD colours) {
  EXPECT_EQ(h.biSize, 40u);
  EXPECT_EQ(h.biWidth, width);
  EXPECT_EQ(h.biHeight, height);
  EXPECT_EQ(h.biPlanes, 1);
  EXPECT_EQ(h.biBitCount, bits);
  EXPECT_EQ(h.biCompression, DWORD(BI_RGB));
  EXPECT_EQ(h.biSizeImage, sizeImage);
  EXPECT_EQ(h.biXPelsPerMeter, perMetre);
  EXPECT_EQ(h.biYPelsPerMeter, perMetre);
  EXPECT_EQ(h.biClrUsed, colours);
  EXPECT_EQ(h.biClrImportant, 0u);
}

}  // namespace

TEST(SdkDib, TwentyFourBitsAreBottomUpBgrRowsPaddedToFourBytes) {
  OwnedSession s;
  ASSERT_TRUE(LoadRgb(s, 3, 2, kDibRgb3x2));
  // 72 dots per inch are 72 / 0.0254 = 2834.6 dots per metre, rounded to the 2835 expected in the
  // header.
  ASSERT_EQ(SetResolution(s, 72, 72), 1);
  std::vector<BYTE> dib;
  ASSERT_EQ(GetDIB(s, 1, dib), 1);  // no mask: 24 bits even with flag 1
  // Three pixels take 9 bytes, padded to 12, and two such rows make 24.
  ASSERT_EQ(dib.size(), 40u + 24u);
  ExpectDibHeader(HeaderOf(dib), 3, 2, 24, 24, 2835, 0);
  const std::vector<BYTE> rows(dib.begin() + 40, dib.end());
  const std::vector<BYTE> expected = {12, 11, 10, 15, 14, 13, 18, 17, 16, 0, 0, 0,
                                      3,  2,  1,  6,  5,  4,  9,  8,  7,  0, 0, 0};
  EXPECT_EQ(rows, expected);
  // The pointers reach the same bytes in the store, and writes there are the picture.
  const BITMAPINFO* info = GetBitmapInfoPtr(s);
  ASSERT_NE(info, nullptr);
  ExpectDibHeader(info->bmiHeader, 3, 2, 24, 24, 2835, 0);
  BYTE* bits = GetBitsPtr(s);
  ASSERT_NE(bits, nullptr);
  EXPECT_EQ(std::vector<BYTE>(bits, bits + 24), expected);
  // The top row is stored second, so it starts at byte 12, and red is the third byte of a BGR
  // pixel.
  bits[12 + 2] = 200;  // red of the top-left pixel
  WORD rgb[3];
  ASSERT_EQ(GetPixel(s, 0, 0, rgb), 1);
  EXPECT_EQ(rgb[0], 200);
  EXPECT_EQ(GetBits16Ptr(s), nullptr);
  EXPECT_EQ(GetLastErrorText(s), CString(u"the picture has no 16-bit samples"));
}

TEST(SdkDib, AMaskComesAsBgraWithFlagOneAndThirtyTwoBitsKeepItInTheFourthByte) {
  OwnedSession s;
  ASSERT_TRUE(LoadRgb(s, 3, 2, kDibRgb3x2));
  const BYTE mask[6] = {255, 128, 0, 1, 2, 3};  // top-down
  ASSERT_EQ(SetAlphaMask(s, mask, 6), 1);
  // Mask values follow their pixels into bottom-up order: the bottom row's 1, 2, 3 come first
  // although they are last in the mask.
  const std::vector<BYTE> expected = {12, 11, 10, 1, 15, 14, 13, 2, 18, 17, 16, 3,
                                      3,  2,  1,  255, 6, 5, 4, 128, 9, 8, 7, 0};
  std::vector<BYTE> dib;
  ASSERT_EQ(GetDIB(s, 0, dib), 1);
  EXPECT_EQ(HeaderOf(dib).biBitCount, 24);  // flag 0: the colours only
  ASSERT_EQ(GetDIB(s, 1, dib), 1);
  // Same size as the 24-bit form, since 3 x 4 = 12 bytes need no padding and 9 are padded to 12.
  // Only the header's bit count tells the two apart.
  ASSERT_EQ(dib.size(), 40u + 24u);
  ExpectDibHeader(HeaderOf(dib), 3, 2, 32, 24, 0, 0);
  EXPECT_EQ(std::vector<BYTE>(dib.begin() + 40, dib.end()), expected);

  ASSERT_EQ(IncreaseDepth(s, 32), 1);
  PictureInfo info;
  ASSERT_EQ(GetPictureInfo(s, info), 1);
  EXPECT_EQ(info.bitsPerPixel, 32);
  BYTE* bits = GetBitsPtr(s);
  ASSERT_NE(bits, nullptr);
  EXPECT_EQ(std::vector<BYTE>(bits, bits + 24), expected);
  // At 32 bits the mask is part of the pixels, so flag 0 no longer leaves it out.
  ASSERT_EQ(GetDIB(s, 0, dib), 1);
  EXPECT_EQ(std::vector<BYTE>(dib.begin() + 40, dib.end()), expected);
  std::vector<BYTE> back;
  ASSERT_EQ(GetAlphaMask(s, back), 1);
  EXPECT_EQ(back, std::vector<BYTE>(mask, mask + 6));
}

TEST(SdkDib, EightBitGreyHasAGreyTableAndPaddedIndexRows) {
  OwnedSession s;
  ASSERT_TRUE(LoadRgb(s, 3, 2, {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255, 0, 0, 0, 100, 150, 200}));
  ASSERT_EQ(ConvertToGrey(s), 1);
  PictureInfo info;
  ASSERT_EQ(GetPictureInfo(s, info), 1);
  EXPECT_EQ(info.bitsPerPixel, 8);
  EXPECT_EQ(info.grey, 1);
  std::vector<BYTE> dib;
  ASSERT_EQ(GetDIB(s, 1, dib), 1);
  // 40 header bytes, 256 table entries of 4 bytes, then two rows of 3 indices padded to 4.
  ASSERT_EQ(dib.size(), 40u + 1024u + 8u);
  ExpectDibHeader(HeaderOf(dib), 3, 2, 8, 8, 0, 256);
  for (int i = 0; i < 256; ++i) {
    SCOPED_TRACE(i);
    const BYTE* q = dib.data() + 40 + i * 4;
    EXPECT_EQ(q[0], i);
    EXPECT_EQ(q[1], i);
    EXPECT_EQ(q[2], i);
    EXPECT_EQ(q[3], 0);
  }
  // 0.299 R + 0.587 G + 0.114 B rounded: 76, 150, 29 / 255, 0, 141 (140.75).
  const std::vector<BYTE> rows(dib.begin() + 40 + 1024, dib.end());
  // The bottom row comes first, and each row ends in one padding byte.
  EXPECT_EQ(rows, (std::vector<BYTE>{255, 0, 141, 0, 76, 150, 29, 0}));
  const BITMAPINFO* header = GetBitmapInfoPtr(s);
  ASSERT_NE(header, nullptr);
  EXPECT_EQ(header->bmiHeader.biClrUsed, 256u);
  // The table must also follow the header behind the pointer, not just in the copy.
  EXPECT_EQ(header->bmiColors[200].rgbGreen, 200);
}

TEST(SdkDib, FortyEightBitsKeepSamplesAndDeriveATwentyFourBitDib) {
  OwnedSession s;
  // 2 x 1: (0x1234, 0x5678, 0x9ABC) (0xFFFF, 0x0100, 0x00FF)
  const WORD samples[6] = {0x1234, 0x5678, 0x9ABC, 0xFFFF, 0x0100, 0x00FF};
  ASSERT_EQ(LoadSamples(s, reinterpret_cast<const BYTE*>(samples), sizeof samples, 2, 1, 48), 1);
  const WORD* stored = GetBits16Ptr(s);
  ASSERT_NE(stored, nullptr);
  EXPECT_EQ(std::vector<WORD>(stored, stored + 6), std::vector<WORD>(samples, samples + 6));
  // Each sample gives its high byte, in BGR order: 0x9ABC, 0x5678, 0x1234 become 0x9A, 0x56, 0x12.
  // The low byte is dropped, so 0x00FF becomes 0. Six bytes are padded to eight.
  const std::vector<BYTE> expected = {0x9A, 0x56, 0x12, 0x00, 0x01, 0xFF, 0, 0};
  std::vector<BYTE> dib;
  ASSERT_EQ(GetDIB(s, 1, dib), 1);
  ExpectDibHeader(HeaderOf(dib), 2, 1, 24, 8, 0, 0);
  EXPECT_EQ(std::vector<BYTE>(dib.begin() + 40, dib.end()), expected);
  const BITMAPINFO* info = GetBitmapInfoPtr(s);
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info->bmiHeader.biBitCount, 24);
  const BYTE* bits = GetBitsPtr(s);
  ASSERT_NE(bits, nullptr);
  EXPECT_EQ(std::vector<BYTE>(bits, bits + 8), expected);
  // The derived rows follow the samples.
  GetBits16Ptr(s)[0] = 0xEE00;
  // The pointer is asked for again after the write, as the 8-bit rows are derived from the
  // samples; byte 2 is the first pixel's red.
  EXPECT_EQ(GetBitsPtr(s)[2], 0xEE);
  WORD rgb[3];
  // Pixel reads give the full 16-bit samples, not the derived bytes.
  ASSERT_EQ(GetPixel(s, 1, 0, rgb), 1);
  EXPECT_EQ(rgb[0], 0xFFFF);
  EXPECT_EQ(rgb[1], 0x0100);
  EXPECT_EQ(rgb[2], 0x00FF);
}

TEST(SdkDib, SixteenBitGreyReadsAsAnEightBitGreyDib) {
  OwnedSession s;
  const WORD samples[3] = {0x0000, 0x80FF, 0xFFFF};
  ASSERT_EQ(LoadSamples(s, reinterpret_cast<const BYTE*>(samples), sizeof samples, 3, 1, 16), 1);
  PictureInfo info;
  ASSERT_EQ(GetPictureInfo(s, info), 1);
  EXPECT_EQ(info.bitsPerPixel, 16);
  EXPECT_EQ(info.grey, 1);
  std::vector<BYTE> dib;
  ASSERT_EQ(GetDIB(s, 0, dib), 1);
  ExpectDibHeader(HeaderOf(dib), 3, 1, 8, 4, 0, 256);
  // 0x80FF gives 0x80: the low byte does not round it up. The last 0 pads three indices to four
  // bytes.
  EXPECT_EQ(std::vector<BYTE>(dib.begin() + 40 + 1024, dib.end()), (std::vector<BYTE>{0x00, 0x80, 0xFF, 0}));
}
