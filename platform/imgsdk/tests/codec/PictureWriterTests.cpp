// Loads write every pixel straight into rows that were never cleared: each
// byte of the picture must come from the file, and each row's padding must
// read as zero. The pictures are odd-sized so that rows carry padding, and
// small enough that the sanitizer build fills their fresh memory with junk.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ImagingTestSession.h"
#include "codec/CodecTestFiles.h"
#include "imgsdk/ImagingCodec.h"
#include "win32/Gdi.h"
#include "win32/TextConv.h"

using imaging_test::CodecFolder;
using imaging_test::OwnedSession;
using namespace plat::img;

namespace {

std::string PictureWriterText(Session session) { return plat::ToUtf8(GetLastErrorText(session).GetString()); }

// The padding bytes at the end of each row of the picture's DIB, which must all be zero.
std::vector<BYTE> PictureWriterPadding(Session session) {
  const BITMAPINFOHEADER& header = GetBitmapInfoPtr(session)->bmiHeader;
  const size_t used = size_t(header.biWidth) * header.biBitCount / 8;
  const size_t stride = (size_t(header.biWidth) * header.biBitCount + 31) / 32 * 4;
  const BYTE* rows = GetBitsPtr(session);
  std::vector<BYTE> padding;
  for (LONG y = 0; y < header.biHeight; ++y)
    padding.insert(padding.end(), rows + size_t(y) * stride + used, rows + size_t(y) * stride + stride);
  return padding;
}

struct PictureWriterProgress {
  Session session = 0;
  std::vector<short> percents;
  bool abort = false;  // stop the load at its first report
};

void PictureWriterProgressCall(ULONG_PTR user, short percent) {
  auto* record = reinterpret_cast<PictureWriterProgress*>(user);
  record->percents.push_back(percent);
  if (record->abort) AbortLoad(record->session);
}

class PictureWriterTest : public ::testing::Test {
 protected:
  bool Vips(const std::string& arguments) const { return CodecFolder::Run("cd " + folder.Posix("") + " && vips " + arguments); }
  void SetUp() override {
    // 5 x 3, every pixel its own: R = 40x + 10, G = 60y + 20, B = 100.
    ASSERT_TRUE(Vips("xyz xy.v 5 3"));
    ASSERT_TRUE(Vips("linear xy.v rg.v \"40 60\" \"10 20\" --uchar"));
    ASSERT_TRUE(Vips("bandjoin_const rg.v rgb.v 100"));
  }
  CodecFolder folder;
};

TEST_F(PictureWriterTest, EachDepthGetsEveryPixelAndZeroPadding) {
  // Grey is R; alpha is G.
  ASSERT_TRUE(Vips("copy rgb.v rgb.png"));
  ASSERT_TRUE(Vips("extract_band rgb.v grey.png 0"));
  ASSERT_TRUE(Vips("bandjoin_const rgb.v rgba.png 77"));
  ASSERT_TRUE(Vips("extract_band rgb.v greya.png 0 --n 2"));
  struct Case {
    const char* file;
    int bits;
    bool grey, alpha;
  };
  for (const Case& c : {Case{"rgb.png", 24, false, false}, Case{"grey.png", 8, true, false},
                        Case{"rgba.png", 32, false, true}, Case{"greya.png", 8, true, true}}) {
    SCOPED_TRACE(c.file);
    OwnedSession session;
    ASSERT_EQ(LoadFile(session, folder.Windows(c.file), 0, 0), 1) << PictureWriterText(session);
    PictureInfo info;
    ASSERT_EQ(GetPictureInfo(session, info), 1);
    ASSERT_EQ(info.bitsPerPixel, c.bits);
    ASSERT_EQ(std::pair(info.width, info.height), std::pair(5, 3));
    std::vector<BYTE> mask;
    ASSERT_EQ(GetAlphaMask(session, mask), c.alpha ? 1 : 0);
    for (int y = 0; y < 3; ++y) {
      for (int x = 0; x < 5; ++x) {
        WORD rgb[3];
        ASSERT_EQ(GetPixel(session, x, y, rgb), 1);
        const int r = 40 * x + 10, g = 60 * y + 20;
        EXPECT_EQ(rgb[0], r) << x << "," << y;
        EXPECT_EQ(rgb[1], c.grey ? r : g) << x << "," << y;
        EXPECT_EQ(rgb[2], c.grey ? r : 100) << x << "," << y;
        if (c.alpha) {
          EXPECT_EQ(mask.at(size_t(y) * 5 + size_t(x)), c.grey ? g : 77) << x << "," << y;
        }
      }
    }
    EXPECT_EQ(PictureWriterPadding(session), std::vector<BYTE>(c.bits == 32 ? 0 : c.bits == 24 ? 3 : 9, 0));
  }
}

TEST_F(PictureWriterTest, EveryOrientationTurnsUprightAsLibvipsDoes) {
  ASSERT_TRUE(Vips("copy rgb.v plain.tif"));
  for (int orientation = 1; orientation <= 8; ++orientation) {
    SCOPED_TRACE(orientation);
    const std::string turned = "o" + std::to_string(orientation) + ".tif", upright = "u" + std::to_string(orientation) + ".png";
    ASSERT_TRUE(CodecFolder::Run("cp " + folder.Posix("plain.tif") + " " + folder.Posix(turned) +
                                 " && exiftool -q -overwrite_original -n -Orientation=" + std::to_string(orientation) +
                                 " " + folder.Posix(turned)));
    ASSERT_TRUE(Vips("autorot " + turned + " " + upright));
    OwnedSession session;
    ASSERT_EQ(LoadFile(session, folder.Windows(turned), 0, 0), 1) << PictureWriterText(session);
    std::vector<BYTE> ours, theirs;
    ASSERT_EQ(GetDIB(session, 0, ours), 1);
    const BITMAPINFOHEADER header = imaging_test::HeaderOf(ours);
    EXPECT_EQ(std::pair(header.biWidth, header.biHeight), orientation >= 5 ? std::pair(3, 5) : std::pair(5, 3));
    EXPECT_EQ(PictureWriterPadding(session), std::vector<BYTE>(orientation >= 5 ? 5 * 3 : 3 * 1, 0));
    ASSERT_EQ(LoadFile(session, folder.Windows(upright), 0, 0), 1) << PictureWriterText(session);
    ASSERT_EQ(GetDIB(session, 0, theirs), 1);
    // The two formats may record different resolutions; the rows must be the same bytes.
    ASSERT_EQ(ours.size(), theirs.size());
    EXPECT_EQ(std::vector<BYTE>(ours.begin() + sizeof(BITMAPINFOHEADER), ours.end()),
              std::vector<BYTE>(theirs.begin() + sizeof(BITMAPINFOHEADER), theirs.end()));
  }
}

TEST_F(PictureWriterTest, GreyConversionOfALoadHasZeroPadding) {
  ASSERT_TRUE(Vips("copy rgb.v rgb.png"));
  OwnedSession session;
  ASSERT_EQ(LoadFile(session, folder.Windows("rgb.png"), 0, 0), 1) << PictureWriterText(session);
  ASSERT_EQ(ConvertToGrey(session), 1);
  PictureInfo info;
  ASSERT_EQ(GetPictureInfo(session, info), 1);
  ASSERT_EQ(info.bitsPerPixel, 8);
  EXPECT_EQ(PictureWriterPadding(session), std::vector<BYTE>(9, 0));
  WORD rgb[3];
  ASSERT_EQ(GetPixel(session, 4, 2, rgb), 1);
  // 0.299 x 170 + 0.587 x 140 + 0.114 x 100, rounded.
  EXPECT_EQ(rgb[0], 144);
}

// Small pictures are computed in the loading thread, large ones tile by tile
// by libvips' workers: both must give the same pixels, end their progress at
// 100 and stop when the load is aborted.
TEST_F(PictureWriterTest, SmallAndLargeLoadsGiveTheSamePixelsProgressAndAbort) {
  // 400 x 300 with alpha, every pixel of a 256 x 256 block its own; the
  // crop is the small one.
  ASSERT_TRUE(Vips("xyz big-xy.v 400 300"));
  ASSERT_TRUE(Vips("linear big-xy.v big-rg.v \"1 1\" \"0 0\" --uchar"));
  ASSERT_TRUE(Vips("bandjoin_const big-rg.v big-rgb.v 100"));
  ASSERT_TRUE(Vips("bandjoin_const big-rgb.v big.png 200"));
  ASSERT_TRUE(Vips("crop big.png small.png 10 20 60 50"));
  OwnedSession large;
  ASSERT_EQ(LoadFile(large, folder.Windows("big.png"), 0, 0), 1) << PictureWriterText(large);
  struct Case {
    const char* file;
    int width, height, left, top;
  };
  for (const Case& c : {Case{"small.png", 60, 50, 10, 20}, Case{"big.png", 400, 300, 0, 0}}) {
    SCOPED_TRACE(c.file);
    OwnedSession session;
    PictureWriterProgress record;
    record.session = session;
    ASSERT_EQ(SetProgressCallback(session, Phase::Load, &PictureWriterProgressCall, reinterpret_cast<ULONG_PTR>(&record)), 1);
    ASSERT_EQ(LoadFile(session, folder.Windows(c.file), 0, 0), 1) << PictureWriterText(session);
    ASSERT_FALSE(record.percents.empty());
    EXPECT_EQ(record.percents.back(), 100);
    EXPECT_TRUE(std::is_sorted(record.percents.begin(), record.percents.end()));
    PictureInfo info;
    ASSERT_EQ(GetPictureInfo(session, info), 1);
    ASSERT_EQ(std::pair(info.width, info.height), std::pair(c.width, c.height));
    std::vector<BYTE> mask, largeMask;
    ASSERT_EQ(GetAlphaMask(session, mask), 1);
    ASSERT_EQ(GetAlphaMask(large, largeMask), 1);
    for (int y = 0; y < c.height; ++y) {
      for (int x = 0; x < c.width; ++x) {
        WORD ours[3], reference[3];
        ASSERT_EQ(GetPixel(session, x, y, ours), 1);
        ASSERT_EQ(GetPixel(large, x + c.left, y + c.top, reference), 1);
        ASSERT_EQ(std::vector<WORD>(ours, ours + 3), std::vector<WORD>(reference, reference + 3)) << x << "," << y;
        ASSERT_EQ(mask.at(size_t(y) * size_t(c.width) + size_t(x)),
                  largeMask.at(size_t(y + c.top) * 400 + size_t(x + c.left)));
      }
    }
    record.abort = true;
    record.percents.clear();
    EXPECT_EQ(LoadFile(session, folder.Windows(c.file), 0, 0), 0);
    EXPECT_EQ(PictureWriterText(session), "the load was aborted");
  }
}

}  // namespace
