/*
 * Builds small camera RAW files in memory, writes them into a folder of the test's own and loads
 * them through the SDK, then checks the size, depth, format, pixels or error text. RawTestDng
 * supplies the bytes, and its optional arguments declare another size or embed a JPEG preview. A
 * full load has to decode the sensor's data, while a load into a box may take the preview, so one
 * test compares the two paths by pixel. Settings belong to a session and stay across its loads, so
 * the order of SetSettings and the loads matters.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "ImagingTestSession.h"
#include "codec/CodecTestFiles.h"
#include "imgsdk/ImagingCodec.h"
#include "imgsdk/ImagingOps.h"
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
  // Three channels of 16 bits. The thumbnail load below gives 24 once precision16 is off.
  EXPECT_EQ(info.bitsPerPixel, 48);
  WORD left[3], right[3];
  ASSERT_EQ(GetPixel(session, 10, 20, left), 1);
  ASSERT_EQ(GetPixel(session, 54, 20, right), 1);
  // The left of the test picture has to be more than four times as bright in green as the right,
  // so a decode that came out flat or mirrored fails here.
  EXPECT_GT(left[1], right[1] * 4);
  FileInfo file;
  ASSERT_EQ(GetFileInfo(folder.Windows("cam.dng"), 0, file), 1);
  EXPECT_EQ(file.format, kFormatCameraRAW);
  EXPECT_EQ(file.width, 64u);

  // A thumbnail box and 8-bit output.
  SessionSettings settings;
  // SetSettings takes the whole structure, so the current values are read first and only
  // precision16 changes.
  ASSERT_EQ(GetSettings(session, settings), 1);
  settings.precision16 = false;
  ASSERT_EQ(SetSettings(session, settings), 1);
  ASSERT_EQ(LoadThumbnail(session, folder.Windows("cam.dng"), 16, 16, kResampleBilinear), 1);
  ASSERT_EQ(GetPictureInfo(session, info), 1);
  // The box keeps the proportions: 64 x 48 into 16 x 16 scales by 16 / 64, which gives 16 x 12.
  // The original width still reports the file's 64.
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
  // The session was new, so a refused load must leave it without any picture, not with a blank one
  // of the declared size.
  EXPECT_FALSE(HasPicture(session));
  EXPECT_EQ(plat::ToUtf8(GetLastErrorText(session).GetString()), "the camera RAW file declares a size it cannot hold");
}

}  // namespace

namespace {

// 8-bit samples of the session's picture.
std::vector<BYTE> RawLoadSamples(Session session) {
  std::vector<BYTE> samples;
  // The ASSERT macros return without a value and cannot be used in a function that returns one. A
  // failed read is therefore recorded by EXPECT and the vector goes back as it is.
  EXPECT_EQ(GetSamples(session, samples), 1);
  return samples;
}

TEST(RawLoadTest, ABoxTakesTheEmbeddedPreviewWithinResamplingNoiseOfTheFullDecode) {
  CodecFolder folder;
  OwnedSession session;
  SessionSettings settings;
  ASSERT_EQ(GetSettings(session, settings), 1);
  // Both ways of loading must give 8-bit samples, since the end of the test compares them byte by
  // byte.
  settings.precision16 = false;
  ASSERT_EQ(SetSettings(session, settings), 1);
  // The camera's preview is its rendering of the sensor's data: here libraw's, at full size.
  folder.Write("plain.dng", RawTestDng(640, 480));
  // This load has to come before cam.dng is written, because its picture becomes the preview
  // embedded there.
  ASSERT_EQ(LoadFile(session, folder.Windows("plain.dng"), 0, 0), 1);
  std::vector<BYTE> rendering;
  ASSERT_EQ(SaveMemory(session, kFormatJPEG, rendering), 1);
  folder.Write("cam.dng", RawTestDng(640, 480, 0, 0, rendering, 640, 480));
  // A preview that differs from the sensor's data shows which one a load took.
  OwnedSession blue;
  ASSERT_EQ(NewPicture(blue, 640, 480, COLORREF(RGB(0, 0, 255))), 1);
  std::vector<BYTE> bluePreview;
  ASSERT_EQ(SaveMemory(blue, kFormatJPEG, bluePreview), 1);
  folder.Write("blue.dng", RawTestDng(640, 480, 0, 0, bluePreview, 640, 480));

  ASSERT_EQ(LoadThumbnail(session, folder.Windows("blue.dng"), 200, 200, kResampleBilinear), 1)
      << plat::ToUtf8(GetLastErrorText(session).GetString());
  WORD rgb[3];
  // (100, 75) is the middle of the 200 x 150 picture that the box gives.
  ASSERT_EQ(GetPixel(session, 100, 75, rgb), 1);
  // 8-bit values.
  EXPECT_LT(rgb[0], 30);
  EXPECT_GT(rgb[2], 200) << "the box comes from the preview";
  ASSERT_EQ(LoadFile(session, folder.Windows("blue.dng"), 0, 0), 1);
  ASSERT_EQ(GetPixel(session, 100, 75, rgb), 1);
  EXPECT_GT(rgb[0], 60) << "the full size comes from the sensor's data";

  ASSERT_EQ(LoadThumbnail(session, folder.Windows("cam.dng"), 200, 200, kResampleBilinear), 1);
  PictureInfo info;
  ASSERT_EQ(GetPictureInfo(session, info), 1);
  EXPECT_EQ(std::pair(info.width, info.height), std::pair(200, 150));
  EXPECT_EQ(info.format, kFormatCameraRAW);
  EXPECT_EQ(info.originalWidth, 640u);
  EXPECT_EQ(info.originalHeight, 480u);
  const std::vector<BYTE> boxed = RawLoadSamples(session);
  ASSERT_EQ(LoadFile(session, folder.Windows("cam.dng"), 0, 0), 1);
  // The full decode is brought to the size of the boxed picture, so that equal indices mean the
  // same pixel and channel.
  ASSERT_EQ(Resize(session, 200, 150, kResampleFinest, false), 1);
  const std::vector<BYTE> full = RawLoadSamples(session);
  ASSERT_EQ(boxed.size(), full.size());
  double absolute = 0, squares = 0;
  for (size_t i = 0; i < full.size(); ++i) {
    const double d = double(boxed[i]) - double(full[i]);
    absolute += std::abs(d);
    squares += d * d;
  }
  EXPECT_LE(absolute / double(full.size()), 2.0);
  // Peak signal-to-noise ratio in decibels. 38 dB allows a mean squared error of about 10.3, or
  // roughly 3.2 levels per sample, so a few strong errors fail here even when the mean above stays
  // small. The lower bound on squares avoids dividing by zero when the two are identical.
  EXPECT_GE(10 * std::log10(255.0 * 255.0 * double(full.size()) / std::max(squares, 1e-9)), 38.0);
}

}  // namespace
