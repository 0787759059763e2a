/*
 * Feeds raw samples and colour planes into a session and checks what the SDK hands back, along
 * with single pixel values and histogram counts. Each test owns its session, and the steps inside
 * a test build on the picture that earlier calls left there. Success is 1 and failure 0, with a
 * text fetched through GetLastErrorText. The refusal tests also check that a rejected load leaves
 * the session as it was, with its old picture or with none.
 */
#include <gtest/gtest.h>

#include <numeric>

#include "ImagingTestSession.h"

using namespace plat::img;
using imaging_test::OwnedSession;

namespace {

// The step 37 is odd, so the bytes repeat only after 256 of them: 11, 48, 85 and so on, wrapping
// from 233 to 14. A shifted row or swapped byte in these short buffers therefore shows up as a
// difference.
std::vector<BYTE> SamplesCounting(size_t n) {
  std::vector<BYTE> bytes(n);
  for (size_t i = 0; i < n; ++i) bytes[i] = BYTE(i * 37 + 11);
  return bytes;
}

}  // namespace

TEST(SdkSamples, RoundTripsAtEachDepth) {
  for (int bits : {8, 16, 24, 48}) {
    SCOPED_TRACE(bits);
    OwnedSession s;
    const int width = 3, height = 2;  // odd widths: rows in the store are padded, samples are not
    // Tightly packed size: 6, 12, 18 and 36 bytes for the four depths.
    const std::vector<BYTE> in = SamplesCounting(size_t(width * height * bits / 8));
    ASSERT_EQ(LoadSamples(s, in.data(), in.size(), width, height, bits), 1);
    PictureInfo info;
    ASSERT_EQ(GetPictureInfo(s, info), 1);
    EXPECT_EQ(info.bitsPerPixel, bits);
    EXPECT_EQ(info.format, kFormatMemory);
    EXPECT_EQ(info.grey, bits <= 16 ? 1 : 0);
    std::vector<BYTE> out;
    ASSERT_EQ(GetSamples(s, out), 1);
    EXPECT_EQ(out, in);
  }
}

TEST(SdkSamples, RefusedInputKeepsThePicture) {
  OwnedSession s;
  ASSERT_EQ(NewPicture(s, 1, 1, RGB(5, 5, 5)), 1);
  const BYTE bytes[12] = {};
  // The expected texts also fix the order of the checks. 2 x 2 at 32 bits would need 16 bytes, not
  // 12, yet the depth is what gets reported. 200000 x 200000 is 40,000,000,000 pixels, more than a
  // 32-bit int holds, and must be refused for its size before the byte count is compared.
  struct Case {
    size_t bytes;
    int width, height, bits;
    const char16_t* text;
  } cases[] = {
      {12, 3, 2, 24, u"the samples' size does not match the picture"},
      {12, 2, 2, 32, u"the sample depth is not supported"},
      {12, -2, 2, 8, u"the picture's size is negative"},
      {12, 200000, 200000, 48, u"the picture is too large"},
  };
  for (const Case& c : cases) {
    // The loop variable must stay a reference: its distance from the array start is the case's
    // index in the trace.
    SCOPED_TRACE(&c - cases);
    EXPECT_EQ(LoadSamples(s, bytes, c.bytes, c.width, c.height, c.bits), 0);
    EXPECT_EQ(GetLastErrorText(s), CString(c.text));
  }
  PictureInfo info;
  ASSERT_EQ(GetPictureInfo(s, info), 1);
  EXPECT_EQ(info.width, 1);
}

TEST(SdkPlanes, RoundTripsAtEightAndSixteenBits) {
  for (bool eight : {true, false}) {
    SCOPED_TRACE(eight);
    OwnedSession s;
    const size_t n = 3 * 2 * (eight ? 1 : 2);
    // The alpha source is one byte longer so that dropping its first byte shifts the sequence:
    // alpha starts at 48 where red starts at 11. With constant green and blue, no two planes are
    // equal and a mix-up shows.
    const std::vector<BYTE> r = SamplesCounting(n), g(n, 0x40), b(n, 0xC1), a = SamplesCounting(n + 1);
    const std::vector<BYTE> alpha(a.begin() + 1, a.end());
    PlaneInput alphaInput{alpha.data(), alpha.size()};
    ASSERT_EQ(LoadPlanes(s, 3, 2, eight, {r.data(), n}, {g.data(), n}, {b.data(), n}, &alphaInput), 1);
    PictureInfo info;
    ASSERT_EQ(GetPictureInfo(s, info), 1);
    // Alpha counts towards the depth at 8 bits a channel (32), but not at 16, where the picture
    // stays at 48 and the mask is held beside it.
    EXPECT_EQ(info.bitsPerPixel, eight ? 32 : 48);
    std::vector<BYTE> outR, outG, outB, outA;
    ASSERT_EQ(GetPlanes(s, &outR, &outG, &outB, &outA), 1);
    EXPECT_EQ(outR, r);
    EXPECT_EQ(outG, g);
    EXPECT_EQ(outB, b);
    if (eight) {
      EXPECT_EQ(outA, alpha);
    } else {
      // The mask keeps 8-bit values: the high bytes, widened again.
      for (size_t i = 0; i < n; i += 2) {
        // The low byte comes first. The first alpha value has bytes 48 and 85, so 85 is kept and
        // comes back as 85, 85.
        EXPECT_EQ(outA[i], alpha[i + 1]);
        EXPECT_EQ(outA[i + 1], alpha[i + 1]);
      }
    }
  }
}

TEST(SdkPlanes, WithoutAlphaTheAlphaPlaneIsOpaqueAndNullOutputsAreSkipped) {
  OwnedSession s;
  const std::vector<BYTE> r = {1, 2}, g = {3, 4}, b = {5, 6};
  ASSERT_EQ(LoadPlanes(s, 2, 1, true, {r.data(), 2}, {g.data(), 2}, {b.data(), 2}, nullptr), 1);
  PictureInfo info;
  ASSERT_EQ(GetPictureInfo(s, info), 1);
  EXPECT_EQ(info.bitsPerPixel, 24);
  std::vector<BYTE> outB, outA;
  ASSERT_EQ(GetPlanes(s, nullptr, nullptr, &outB, &outA), 1);
  EXPECT_EQ(outB, b);
  EXPECT_EQ(outA, (std::vector<BYTE>{255, 255}));
  // 24-bit planes of a grey picture: three equal planes.
  ASSERT_EQ(ConvertToGrey(s), 1);
  std::vector<BYTE> outR, outG;
  ASSERT_EQ(GetPlanes(s, &outR, &outG, &outB, nullptr), 1);
  EXPECT_EQ(outR, outG);
  EXPECT_EQ(outG, outB);
}

TEST(SdkPlanes, MismatchedPlanesAreRefused) {
  OwnedSession s;
  const std::vector<BYTE> full(4, 1), short_(3, 1);
  const PlaneInput shortAlpha{short_.data(), short_.size()};
  // Four bytes are needed per plane here; green has three.
  EXPECT_EQ(LoadPlanes(s, 2, 2, true, {full.data(), 4}, {short_.data(), 3}, {full.data(), 4}, nullptr), 0);
  EXPECT_EQ(GetLastErrorText(s), CString(u"a plane's size does not match the picture"));
  EXPECT_EQ(LoadPlanes(s, 2, 2, true, {full.data(), 4}, {full.data(), 4}, {full.data(), 4}, &shortAlpha), 0);
  // Two 16-bit pixels also need four bytes, so the lengths match and the null blue pointer is the
  // reason for refusal.
  EXPECT_EQ(LoadPlanes(s, 2, 1, false, {full.data(), 4}, {full.data(), 4}, {nullptr, 4}, nullptr), 0);
  EXPECT_FALSE(HasPicture(s));
}

TEST(SdkPixel, ValuesAtEachDepthAndOutsideThePicture) {
  OwnedSession s;
  ASSERT_EQ(NewPicture(s, 2, 2, RGB(10, 20, 30)), 1);
  WORD rgb[3] = {1, 1, 1};
  for (auto [x, y] : {std::pair{-1, 0}, std::pair{0, -1}, std::pair{2, 0}, std::pair{0, 2}}) {
    SCOPED_TRACE(testing::Message() << x << ", " << y);
    EXPECT_EQ(GetPixel(s, x, y, rgb), 0);
    EXPECT_EQ(GetLastErrorText(s), CString(u"the point lies outside the picture"));
  }
  ASSERT_EQ(IncreaseDepth(s, 48), 1);
  ASSERT_EQ(GetPixel(s, 1, 1, rgb), 1);
  // Widening multiplies by 257, which repeats the byte: 10 becomes 2570, or 0x0A0A.
  EXPECT_EQ(rgb[0], 10 * 257);
  EXPECT_EQ(rgb[2], 30 * 257);
  ASSERT_EQ(ConvertToGrey(s), 1);  // 16-bit grey: three equal components
  ASSERT_EQ(GetPixel(s, 0, 0, rgb), 1);
  EXPECT_EQ(rgb[0], rgb[1]);
  EXPECT_EQ(rgb[1], rgb[2]);
}

TEST(SdkHistogram, CountsThePictureOrTheOperationRectangle) {
  OwnedSession s;
  // 2 x 2: red, green / blue, white
  ASSERT_TRUE(imaging_test::LoadRgb(s, 2, 2, {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255}));
  UINT red[256], green[256], blue[256], lum[256];
  ASSERT_EQ(GetHistogram(s, red, green, blue, lum, false), 1);
  EXPECT_EQ(red[255], 2u);
  EXPECT_EQ(red[0], 2u);
  EXPECT_EQ(green[255], 2u);
  EXPECT_EQ(blue[0], 2u);
  // The bins follow the usual luma weights 0.299, 0.587 and 0.114, rounded: 255 times each gives
  // 76, 150 and 29.
  EXPECT_EQ(lum[76], 1u);
  EXPECT_EQ(lum[150], 1u);
  EXPECT_EQ(lum[29], 1u);
  EXPECT_EQ(lum[255], 1u);
  EXPECT_EQ(std::accumulate(lum, lum + 256, 0u), 4u);
  // The right column only, given with its edges reversed and beyond the picture.
  ASSERT_EQ(SetOperationRect(s, 5, 3, 1, -4, 0), 1);
  // Clipped to the picture, the rectangle leaves green and white: two pixels, both with full green
  // and one with full blue. The null luminance array is skipped.
  ASSERT_EQ(GetHistogram(s, red, green, blue, nullptr, true), 1);
  EXPECT_EQ(std::accumulate(red, red + 256, 0u), 2u);
  EXPECT_EQ(green[255], 2u);
  EXPECT_EQ(blue[255], 1u);
  // The rectangle is still set, but the false flag makes the count ignore it.
  ASSERT_EQ(GetHistogram(s, red, green, blue, nullptr, false), 1);
  EXPECT_EQ(std::accumulate(red, red + 256, 0u), 4u);
  ASSERT_EQ(SetOperationRect(s, -1, 0, 0, 0, 0), 1);
  // After the call with -1 and zeros, even the true flag counts all four pixels.
  ASSERT_EQ(GetHistogram(s, red, green, blue, nullptr, true), 1);
  EXPECT_EQ(std::accumulate(red, red + 256, 0u), 4u);
}

TEST(SdkHistogram, SixteenBitValuesCountByTheirHighByte) {
  OwnedSession s;
  // Neighbouring values on either side of a high-byte step: rounding instead of truncating would
  // put both in bin 0x13.
  const WORD samples[2] = {0x12FF, 0x1300};
  ASSERT_EQ(LoadSamples(s, reinterpret_cast<const BYTE*>(samples), 4, 2, 1, 16), 1);
  UINT red[256], green[256], blue[256];
  ASSERT_EQ(GetHistogram(s, red, green, blue, nullptr, false), 1);
  EXPECT_EQ(red[0x12], 1u);
  EXPECT_EQ(red[0x13], 1u);
  EXPECT_EQ(blue[0x13], 1u);
}
