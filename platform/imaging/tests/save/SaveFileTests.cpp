/*
 * Saves a generated picture in each listed format and has the vipsheader tool confirm loader,
 * size, sample format and, where listed, bands. Each case gets a new session, builds its picture
 * at the wanted depth, then saves it to a file and to memory, which must give identical bytes. All
 * cases share one folder, whose entry count at the end shows whether anything besides the saved
 * files was left.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "ImagingTestSession.h"
#include "SaveTestTools.h"
#include "imaging/ImagingCodec.h"
#include "testsupport/TestFolder.h"

namespace {

using namespace plat::img;
using imaging_test::OwnedSession;
using testsupport::TestFolder;

constexpr int kWidth = 37, kHeight = 23;

// A gradient with a distinct colour per pixel row and column, so a flipped
// or shifted picture shows.
std::vector<BYTE> SaveFilePattern(int width, int height) {
  // At 37 x 23 no sample wraps: the first reaches 36 * 6 = 216, the second 22 * 11 = 242, and the
  // third stays between 106 and 164.
  std::vector<BYTE> rgb;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      rgb.push_back(BYTE(x * 6));
      rgb.push_back(BYTE(y * 11));
      rgb.push_back(BYTE(128 + x - y));
    }
  return rgb;
}

std::string Posix(const TestFolder& folder, const std::string& name) { return folder.Posix(name); }
// Widens the name char by char, which is right for ASCII names only.
CString Win(const TestFolder& folder, const std::string& name) {
  return CString(folder.Win(std::u16string(name.begin(), name.end())));
}

struct SaveCase {
  int code;
  // Must be unique in the table, as the final check expects one folder entry per case.
  const char* name;
  const char* loader;  // what vipsheader names it by
  int bits;            // the picture's depth before saving
  // Matched as a substring, so a row that omits the bands accepts any number of them.
  const char* header;  // vipsheader's size, format and bands
};

// Every code the SDK writes, read back by libvips' own tool as what it claims.
const SaveCase kSaveCases[] = {
    {kFormatJPEG, "a.jpg", "jpegload", 24, "37x23 uchar, 3 bands"},
    {kFormatJPEGProgressive, "b.jpg", "jpegload", 24, "37x23 uchar, 3 bands"},
    {kFormatPNG, "c.png", "pngload", 24, "37x23 uchar, 3 bands"},
    {kFormatPNGInterlaced, "d.png", "pngload", 24, "37x23 uchar, 3 bands"},
    {kFormatPNG, "e.png", "pngload", 48, "37x23 ushort, 3 bands"},
    {kFormatPNG, "f.png", "pngload", 32, "37x23 uchar, 4 bands"},
    {kFormatTIFF, "g.tif", "tiffload", 24, "37x23 uchar, 3 bands"},
    {kFormatTIFFLZW, "h.tif", "tiffload", 24, "37x23 uchar, 3 bands"},
    {kFormatTIFFPackBits, "i.tif", "tiffload", 32, "37x23 uchar, 4 bands"},
    {kFormatTIFFDeflate, "j.tif", "tiffload", 48, "37x23 ushort, 3 bands"},
    {kFormatGIF, "k.gif", "gifload", 24, "37x23 uchar"},
    {kFormatGIFInterlaced, "l.gif", "gifload", 24, "37x23 uchar"},
    {kFormatJPEG2000, "m.jp2", "jp2kload", 24, "37x23 uchar, 3 bands"},
    {kFormatPSD, "n.psd", "magickload", 24, "37x23 uchar"},
    {kFormatTGA, "o.tga", "magickload", 24, "37x23 uchar, 3 bands"},
    {kFormatTGARLE, "p.tga", "magickload", 32, "37x23 uchar, 4 bands"},
    {kFormatBMP, "q.bmp", "magickload", 24, "37x23 uchar, 3 bands"},
};

// Loads the pattern at 24 bits and raises the depth from there; 32 bits also needs a mask, which
// is set first.
bool SaveFileMakePicture(Session session, int bits) {
  if (!imaging_test::LoadRgb(session, kWidth, kHeight, SaveFilePattern(kWidth, kHeight))) return false;
  if (bits == 24) return true;
  if (bits == 32) {
    std::vector<BYTE> mask(size_t(kWidth) * kHeight);
    // Wraps modulo 256, so the alpha varies along the rows: pixel 36 gets 252 and pixel 37 gets
    // 259 - 256 = 3.
    for (size_t i = 0; i < mask.size(); ++i) mask[i] = BYTE(i * 7);
    return SetAlphaMask(session, mask.data(), mask.size()) == 1 && IncreaseDepth(session, 32) == 1;
  }
  return IncreaseDepth(session, bits) == 1;
}

TEST(SdkSaveFile, EveryCodeWritesWhatItClaimsToFileAndMemoryAlike) {
  TestFolder folder;
  for (const SaveCase& c : kSaveCases) {
    SCOPED_TRACE(c.name);
    OwnedSession s;
    ASSERT_TRUE(SaveFileMakePicture(s, c.bits));
    ASSERT_EQ(SaveFile(s, Win(folder, c.name), c.code, false), 1) << save_test::ErrorOf(s);
    const std::string header = save_test::RunTool({"vipsheader", Posix(folder, c.name)});
    EXPECT_NE(header.find(c.header), std::string::npos) << header;
    EXPECT_NE(header.find(c.loader), std::string::npos) << header;
    std::vector<BYTE> memory;
    ASSERT_EQ(SaveMemory(s, c.code, memory), 1) << save_test::ErrorOf(s);
    const std::string file = folder.Read(c.name);
    EXPECT_EQ(std::string(memory.begin(), memory.end()), file);
    PictureInfo info;
    ASSERT_EQ(GetPictureInfo(s, info), 1);
    // A format that stores less than the picture holds must convert a copy: after the GIF save the
    // session still has to report 24 bits.
    EXPECT_EQ(info.bitsPerPixel, c.bits) << "saving changed the picture";
  }
  // Only the saved files stay: no temporary file is left beside them.
  EXPECT_EQ(folder.Entries().size(), std::size(kSaveCases));
}

}  // namespace
