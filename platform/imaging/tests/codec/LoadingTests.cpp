/*
 * Loads generated PNG and JPEG files through the SDK and compares pixels with values computed from
 * their coordinates. The fixture builds one 64 x 48 colour ramp with the vips command line tool
 * before each test; the JPEG test derives its two files from that same ramp.
 */
#include <gtest/gtest.h>

#include "ImagingTestSession.h"
#include "codec/CodecTestFiles.h"
#include "imaging/ImagingCodec.h"

namespace {

using imaging_test::CodecFolder;
using imaging_test::OwnedSession;
using namespace plat::img;


class LoadingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // x and y ramps joined with a constant: R = 4x, G = 5y, B = 100.
    ASSERT_TRUE(CodecFolder::Run("vips xyz " + folder.Posix("xy.v") + " 64 48"));
    // The factors keep the ramps inside 8 bits: the largest values are 63 * 4 = 252 and 47 * 5 =
    // 235, so nothing is clipped and the tests can expect exact products.
    ASSERT_TRUE(CodecFolder::Run("vips linear " + folder.Posix("xy.v") + " " + folder.Posix("rg.v") +
                                 " \"4 5\" \"0 0\" --uchar"));
    ASSERT_TRUE(CodecFolder::Run("vips bandjoin_const " + folder.Posix("rg.v") + " " + folder.Posix("rgb.v") +
                                 " 100"));
    ASSERT_TRUE(CodecFolder::Run("vips copy " + folder.Posix("rgb.v") + " " + folder.Posix("rgb.png")));
  }
  CodecFolder folder;
};

TEST_F(LoadingTest, PngLoadsPixelExactIntoBottomUpBgrRows) {
  OwnedSession session;
  ASSERT_EQ(LoadFile(session, folder.Windows("rgb.png"), 0, 0), 1) << plat::ToUtf8(GetLastErrorText(session).GetString());
  PictureInfo info;
  ASSERT_EQ(GetPictureInfo(session, info), 1);
  EXPECT_EQ(info.width, 64);
  EXPECT_EQ(info.height, 48);
  EXPECT_EQ(info.bitsPerPixel, 24);
  EXPECT_EQ(info.format, kFormatPNG);
  WORD rgb[3];
  // The point (10, 47) must read G = 235; a picture loaded upside down would give 0 there, and
  // swapped channels show at (63, 0), where R is 252 and B is 100.
  for (auto [x, y] : {std::pair{0, 0}, {63, 0}, {10, 47}, {33, 21}}) {
    ASSERT_EQ(GetPixel(session, x, y, rgb), 1);
    EXPECT_EQ(rgb[0], 4 * x) << x << "," << y;
    EXPECT_EQ(rgb[1], 5 * y) << x << "," << y;
    EXPECT_EQ(rgb[2], 100);
  }
}

TEST_F(LoadingTest, JpegLoadsWithinTheCodecsError) {
  ASSERT_TRUE(CodecFolder::Run("vips copy " + folder.Posix("rgb.v") + " " + folder.Posix("rgb.jpg[Q=95]")));
  ASSERT_TRUE(CodecFolder::Run("vips copy " + folder.Posix("rgb.v") + " " + folder.Posix("p.jpg[Q=95,interlace]")));
  for (auto [name, code] : {std::pair{"rgb.jpg", int(kFormatJPEG)}, {"p.jpg", int(kFormatJPEGProgressive)}}) {
    OwnedSession session;
    ASSERT_EQ(LoadFile(session, folder.Windows(name), 0, 0), 1) << plat::ToUtf8(GetLastErrorText(session).GetString());
    PictureInfo info;
    ASSERT_EQ(GetPictureInfo(session, info), 1);
    EXPECT_EQ(info.format, code) << name;
    EXPECT_EQ(info.width, 64);
    WORD rgb[3];
    ASSERT_EQ(GetPixel(session, 40, 30, rgb), 1);
    // JPEG is lossy, so 4 * 40 = 160 and 5 * 30 = 150 are met only within 8.
    EXPECT_NEAR(rgb[0], 160, 8);
    EXPECT_NEAR(rgb[1], 150, 8);
    EXPECT_NEAR(rgb[2], 100, 8);
  }
}

}  // namespace
