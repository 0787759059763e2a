#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <vector>

#include "ImagingTestSession.h"
#include "codec/CodecTestFiles.h"
#include "imgsdk/ImagingCodec.h"
#include "testsupport/RawPictures.h"
#include "win32/TextConv.h"

using imaging_test::CodecFolder;
using imaging_test::OwnedSession;
using namespace plat::img;

namespace {

using testsupport::RawTestDng;

TEST(RawLoadTest, SmallDngDecodesThroughLibraw) {
  CodecFolder folder;
  folder.Write("cam.dng", RawTestDng(64, 48));
  OwnedSession session;
  ASSERT_EQ(LoadFile(session, folder.Windows("cam.dng"), 0, 0), 1) << plat::ToUtf8(GetLastErrorText(session).GetString());
  PictureInfo info;
  ASSERT_EQ(GetPictureInfo(session, info), 1);
  EXPECT_EQ(info.format, kFormatCameraRAW);
  EXPECT_EQ(std::pair(info.width, info.height), std::pair(64, 48));
  EXPECT_EQ(info.bitsPerPixel, 48);
  WORD left[3], right[3];
  ASSERT_EQ(GetPixel(session, 10, 20, left), 1);
  ASSERT_EQ(GetPixel(session, 54, 20, right), 1);
  EXPECT_GT(left[1], right[1] * 4);
  FileInfo file;
  ASSERT_EQ(GetFileInfo(folder.Windows("cam.dng"), 0, file), 1);
  EXPECT_EQ(file.format, kFormatCameraRAW);
  EXPECT_EQ(file.width, 64u);

  // A thumbnail box and 8-bit output.
  SessionSettings settings;
  ASSERT_EQ(GetSettings(session, settings), 1);
  settings.precision16 = false;
  ASSERT_EQ(SetSettings(session, settings), 1);
  ASSERT_EQ(LoadThumbnail(session, folder.Windows("cam.dng"), 16, 16, kResampleBilinear), 1);
  ASSERT_EQ(GetPictureInfo(session, info), 1);
  EXPECT_EQ(std::pair(info.width, info.height), std::pair(16, 12));
  EXPECT_EQ(info.bitsPerPixel, 24);
  EXPECT_EQ(info.originalWidth, 64u);
}

TEST(RawLoadTest, DngDeclaringMorePixelsThanItsBytesCanHoldIsRefused) {
  CodecFolder folder;
  // 60000 x 60000 pixels declared over the few kilobytes of a 64 x 48 picture.
  folder.Write("big.dng", RawTestDng(64, 48, 60000, 60000));
  OwnedSession session;
  EXPECT_EQ(LoadFile(session, folder.Windows("big.dng"), 0, 0), 0);
  EXPECT_FALSE(HasPicture(session));
  EXPECT_EQ(plat::ToUtf8(GetLastErrorText(session).GetString()), "the camera RAW file declares a size it cannot hold");
}

}  // namespace
