// Enhanced metafiles the test spells out: a polygon and a text played into
// rectangles of a memory DC land where the frame maps them; a file read
// from disk plays as the same bytes do; every cut at a record boundary and
// every size or count past the bytes is refused before anything is drawn.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "GdiTestTools.h"
#include "gdi/EnhMetaFile.h"
#include "gdi/WinGdi.h"
#include "testsupport/EmfBytes.h"
#include "testsupport/TestFolder.h"
#include "win32/WinError.h"

using gditest::Canvas;
using gditest::Px;

namespace {

constexpr uint32_t kEmfTestsWhite = Px(0, 255, 255, 255);

// A 100 x 100 picture: a red triangle in its upper left half, blue text.
testsupport::EmfBytes EmfTestsPicture() {
  testsupport::EmfBytes emf(100, 100);
  emf.Brush(1, RGB(255, 0, 0)).Select(1).Select(0x80000000u | NULL_PEN);
  emf.Polygon16({{10, 10}, {90, 10}, {10, 90}});
  emf.Font(2, -30, u"DejaVu Sans").Select(2).TextColour(RGB(0, 0, 255)).Transparent().Text(50, 60, u"HH");
  emf.Finish();
  return emf;
}

uint32_t EmfTestsAt(const std::vector<uint32_t>& pixels, int width, int x, int y) {
  return pixels[static_cast<size_t>(y) * width + x] & 0x00FFFFFF;
}
int EmfTestsBlue(const std::vector<uint32_t>& pixels, int width, int left, int top, int right, int bottom) {
  int n = 0;
  for (int y = top; y < bottom; ++y)
    for (int x = left; x < right; ++x) {
      const uint32_t p = EmfTestsAt(pixels, width, x, y);
      if ((p & 0xFF) > 150 && ((p >> 16) & 0xFF) < 100) ++n;
    }
  return n;
}

TEST(EnhMetaFile, PolygonAndTextLandWhereTheFrameMapsThem) {
  const auto emf = EmfTestsPicture();
  testsupport::TestFolder folder;
  const std::string path = folder.Posix("picture.emf");
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(emf.bytes.data()),
                                               static_cast<std::streamsize>(emf.bytes.size()));
  HENHMETAFILE fromBits = SetEnhMetaFileBits(static_cast<UINT>(emf.bytes.size()), emf.bytes.data());
  HENHMETAFILE fromFile = GetEnhMetaFileW(reinterpret_cast<LPCWSTR>(folder.Win(u"picture.emf").c_str()));
  ASSERT_NE(fromBits, nullptr);
  ASSERT_NE(fromFile, nullptr);
  ENHMETAHEADER header{};
  EXPECT_EQ(GetEnhMetaFileHeader(fromFile, sizeof header, &header), sizeof header);
  EXPECT_EQ(header.rclBounds.right, 99);
  EXPECT_EQ(header.nRecords, emf.starts.size());

  struct Case {
    HENHMETAFILE file;
    RECT into;
    POINT red, clear;
    RECT text;
  };
  for (const Case& c : {Case{fromBits, {0, 0, 100, 100}, {20, 20}, {80, 80}, {50, 55, 100, 100}},
                        Case{fromFile, {0, 0, 100, 100}, {20, 20}, {80, 80}, {50, 55, 100, 100}},
                        // Half size at (100, 50): everything halves and moves.
                        Case{fromFile, {100, 50, 150, 100}, {110, 60}, {140, 90}, {125, 77, 150, 100}}}) {
    Canvas canvas(200, 120, kEmfTestsWhite);
    ASSERT_TRUE(PlayEnhMetaFile(canvas.dc(), c.file, &c.into));
    const auto pixels = canvas.Pixels();
    EXPECT_EQ(EmfTestsAt(pixels, 200, c.red.x, c.red.y), 0xFF0000u);
    EXPECT_EQ(EmfTestsAt(pixels, 200, c.clear.x, c.clear.y), 0xFFFFFFu);
    EXPECT_GT(EmfTestsBlue(pixels, 200, c.text.left, c.text.top, c.text.right, c.text.bottom), 10);
    EXPECT_EQ(EmfTestsBlue(pixels, 200, 0, 0, 200, c.text.top - 8), 0);
    EXPECT_EQ(EmfTestsAt(pixels, 200, 199, 119), 0xFFFFFFu);
  }
  EXPECT_TRUE(DeleteEnhMetaFile(fromBits));
  EXPECT_TRUE(DeleteEnhMetaFile(fromFile));
  EXPECT_FALSE(DeleteEnhMetaFile(fromFile));
  RECT r{0, 0, 10, 10};
  Canvas canvas(10, 10, kEmfTestsWhite);
  EXPECT_FALSE(PlayEnhMetaFile(canvas.dc(), fromFile, &r));  // closed
}

TEST(EnhMetaFile, FilesCutOrClaimingMoreThanTheyHoldDoNotOpen) {
  const auto emf = EmfTestsPicture();
  std::vector<std::pair<std::string, std::vector<uint8_t>>> damaged;
  for (size_t i = 1; i < emf.starts.size(); ++i)
    damaged.emplace_back("cut before record " + std::to_string(i),
                         std::vector<uint8_t>(emf.bytes.begin(), emf.bytes.begin() + emf.starts[i]));
  auto patched = [&](const char* name, size_t at, uint32_t value) {
    testsupport::EmfBytes copy = emf;
    copy.Patch(at, value);
    damaged.emplace_back(name, copy.bytes);
  };
  const size_t polygon = emf.starts[4], text = emf.starts[emf.starts.size() - 2];
  patched("a record larger than the file", polygon + 4, 0x10000);
  patched("a record size not a multiple of 4", polygon + 4, 30);
  patched("a record of 4 bytes", polygon + 4, 4);
  patched("more points than the record holds", polygon + 24, 0x40000000);
  patched("a text longer than its record", text + 44, 1000);
  patched("a text beyond its record", text + 48, 0xFFFFFF00u);
  patched("the header's size past the file", 48, static_cast<uint32_t>(emf.bytes.size() + 4));
  patched("the header's record count off by one", 52, static_cast<uint32_t>(emf.starts.size() + 1));
  patched("no signature", 40, 0);
  patched("the header's own size past the file", 4, 0xFFFFFFF0u);
  for (const auto& [name, bytes] : damaged) {
    SCOPED_TRACE(name);
    SetLastError(0);
    EXPECT_EQ(SetEnhMetaFileBits(static_cast<UINT>(bytes.size()), bytes.data()), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_DATA));
  }
}

}  // namespace
