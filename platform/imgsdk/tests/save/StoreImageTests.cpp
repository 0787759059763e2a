// The store's pixels handed to libvips and taken back from it, for every
// layout the store keeps: the bytes a save writes, the pixels a resize
// makes and the pixels a turned file loads as, against digests of what the
// pixel-at-a-time copies made (a changed byte anywhere changes a digest).
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "ImagingTestSession.h"
#include "SaveTestTools.h"
#include "imgsdk/ImagingCodec.h"
#include "imgsdk/ImagingOps.h"
#include "testsupport/TestFolder.h"
#include "testsupport/ToolOutput.h"

using namespace plat::img;
using imaging_test::OwnedSession;

namespace {

// An odd width, so 24-bit and 8-bit rows carry padding.
constexpr int kStoreWidth = 61, kStoreHeight = 37;

std::vector<BYTE> StoreImagePattern() {
  std::vector<BYTE> rgb;
  for (int y = 0; y < kStoreHeight; ++y)
    for (int x = 0; x < kStoreWidth; ++x) {
      rgb.push_back(BYTE(x * 4 + y));
      rgb.push_back(BYTE(y * 7));
      rgb.push_back(BYTE(200 - x * 3 + y * 2));
    }
  return rgb;
}

bool StoreImageMask(Session s) {
  std::vector<BYTE> mask(size_t(kStoreWidth) * kStoreHeight);
  for (size_t i = 0; i < mask.size(); ++i) mask[i] = BYTE(i * 13 + i / kStoreWidth);
  return SetAlphaMask(s, mask.data(), mask.size()) == 1;
}

struct StoreImageLayout {
  const char* name;
  std::function<bool(Session)> make;  // from the 24-bit pattern
  std::string saved, resized, turned;  // digests
};

std::string StoreImageDigest(const std::vector<BYTE>& bytes) {
  uint64_t h = 1469598103934665603ull;
  for (BYTE b : bytes) h = (h ^ b) * 1099511628211ull;
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(h));
  return text;
}

// The picture's samples and mask as bytes.
std::vector<BYTE> StoreImagePixels(Session s) {
  std::vector<BYTE> bytes, mask;
  EXPECT_EQ(GetSamples(s, bytes), 1) << save_test::ErrorOf(s);
  PictureInfo info;
  EXPECT_EQ(GetPictureInfo(s, info), 1);
  bytes.push_back(BYTE(info.bitsPerPixel));
  bytes.push_back(BYTE(info.width));
  bytes.push_back(BYTE(info.height));
  if (GetAlphaMask(s, mask) == 1) bytes.insert(bytes.end(), mask.begin(), mask.end());
  return bytes;
}

TEST(SdkStoreImage, EveryLayoutSavesResizesAndLoadsTurnedToTheSameBytes) {
  const auto reduce = [](Session s) { return ReduceDepth(s, 8, 256) == 1; };
  std::vector<StoreImageLayout> layouts = {
      {"24", [](Session) { return true; }, "d214c1b6d70c225a", "b1658282ff0ed767", "705b5f9abfbb209b"},
      {"24 with mask", [](Session s) { return StoreImageMask(s); }, "d59a1e4f75a4a48a", "926295310109908e", "4f22e3e2952e7e53"},
      {"32", [](Session s) { return StoreImageMask(s) && IncreaseDepth(s, 32) == 1; }, "d59a1e4f75a4a48a", "5cae9ce0f8a4fee9", "4f22e3e2952e7e53"},
      {"24 with transparent colour",
       [](Session s) { return SetTransparentColor(s, COLORREF(RGB(8, 14, 198)), -1) == 1; }, "a7f7783a4bf94d1f", "b1658282ff0ed767", "705b5f9abfbb209b"},
      {"grey", [](Session s) { return ConvertToGrey(s) == 1; }, "5cfeac47acc519cb", "c540ca9d74b54990", "63353ec230006c03"},
      {"grey with mask", [](Session s) { return ConvertToGrey(s) == 1 && StoreImageMask(s); }, "f5a96f2be9ff75db", "3703d21568c8b896", "19f1f3772d5162ab"},
      {"palette", reduce, "5d71d0fa7a5f9dc2", "980004c37c690716", "e2ffa531774f9c4b"},
      {"palette with transparent index", [&](Session s) { return reduce(s) && SetTransparentIndex(s, 3) == 1; }, "b7a4b2f3460c3620", "980004c37c690716", "e2ffa531774f9c4b"},
      {"48", [](Session s) { return IncreaseDepth(s, 48) == 1; }, "5357c7f5198f2f27", "ae929adc0d5694b1", "7f21bc6680195d43"},
      {"48 with mask", [](Session s) { return IncreaseDepth(s, 48) == 1 && StoreImageMask(s); }, "2e10505413e0c93f", "f8bd34fd65441c45", "1057bb317f9df633"},
      {"grey 16", [](Session s) { return IncreaseDepth(s, 48) == 1 && ConvertToGrey(s) == 1; }, "a543506a1fbe895f", "298f10e1c11cc782", "bfec4f495356e25b"},
  };
  testsupport::TestFolder folder;
  std::string report;
  for (const StoreImageLayout& layout : layouts) {
    SCOPED_TRACE(layout.name);
    OwnedSession s;
    ASSERT_TRUE(imaging_test::LoadRgb(s, kStoreWidth, kStoreHeight, StoreImagePattern()));
    ASSERT_TRUE(layout.make(s)) << save_test::ErrorOf(s);
    // Every saver the store feeds: PNG and TIFF keep each layout (a palette
    // TIFF its table), JPEG its colours.
    std::vector<BYTE> saved;
    for (int code : {kFormatPNG, kFormatTIFF, kFormatJPEG, kFormatGIF}) {
      std::vector<BYTE> bytes;
      ASSERT_EQ(SaveMemory(s, code, bytes), 1) << code << ": " << save_test::ErrorOf(s);
      saved.insert(saved.end(), bytes.begin(), bytes.end());
    }
    // A resize (through the operation engine) keeps the depth and the mask.
    OwnedSession resized(ResizeIntoNewSession(s, 29, 17, kResampleFinest, true));
    ASSERT_TRUE(HasPicture(resized)) << save_test::ErrorOf(s);
    const std::vector<BYTE> resizedPixels = StoreImagePixels(resized);
    // Each EXIF orientation of a TIFF of the layout, loaded upright.
    std::vector<BYTE> turned;
    const std::string name = "turned.tif";
    ASSERT_EQ(SaveFile(s, CString(folder.Win(u"turned.tif")), kFormatTIFF, false), 1) << save_test::ErrorOf(s);
    for (int orientation = 1; orientation <= 8; ++orientation) {
      testsupport::ToolOutput({"exiftool", "-q", "-n", "-overwrite_original",
                               "-IFD0:Orientation=" + std::to_string(orientation), folder.Posix(name)});
      OwnedSession loaded;
      ASSERT_EQ(LoadFile(loaded, CString(folder.Win(u"turned.tif")), 0, 0), 1) << save_test::ErrorOf(loaded);
      PictureInfo info;
      ASSERT_EQ(GetPictureInfo(loaded, info), 1);
      EXPECT_EQ(info.width, orientation >= 5 ? kStoreHeight : kStoreWidth) << orientation;
      const std::vector<BYTE> pixels = StoreImagePixels(loaded);
      turned.insert(turned.end(), pixels.begin(), pixels.end());
    }
    const std::string savedDigest = StoreImageDigest(saved), resizedDigest = StoreImageDigest(resizedPixels),
                      turnedDigest = StoreImageDigest(turned);
    EXPECT_EQ(savedDigest, layout.saved);
    EXPECT_EQ(resizedDigest, layout.resized);
    EXPECT_EQ(turnedDigest, layout.turned);
    report += std::string("      {\"") + layout.name + "\", ..., \"" + savedDigest + "\", \"" + resizedDigest +
              "\", \"" + turnedDigest + "\"},\n";
  }
  if (HasFailure()) std::fprintf(stderr, "%s", report.c_str());
}

}  // namespace
