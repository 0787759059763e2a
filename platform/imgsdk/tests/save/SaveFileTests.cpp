#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <tuple>
#include <vector>

#include "ImagingTestSession.h"
#include "SaveTestTools.h"
#include "imgsdk/ImagingCodec.h"
#include "testsupport/TestFolder.h"

using namespace plat::img;
using imaging_test::OwnedSession;
using testsupport::TestFolder;

namespace {

constexpr int kWidth = 37, kHeight = 23;

// A gradient with a distinct colour per pixel row and column, so a flipped
// or shifted picture shows.
std::vector<BYTE> SaveFilePattern(int width, int height) {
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
CString Win(const TestFolder& folder, const std::string& name) {
  return CString(folder.Win(std::u16string(name.begin(), name.end())));
}

struct SaveCase {
  int code;
  const char* name;
  const char* loader;  // what vipsheader names it by
  int bits;            // the picture's depth before saving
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
    {kFormatPSD, "n.psd", "magickload", 24, "37x23 uchar, 3 bands"},
    // ImageMagick names the depth the samples it read need: 16 bits once it
    // has taken the white out of a composite, 8 for 16-bit samples v * 257.
    {kFormatPSD, "r.psd", "magickload", 32, "37x23 ushort, 4 bands"},
    {kFormatPSD, "s.psd", "magickload", 48, "37x23 uchar, 3 bands"},
    {kFormatTGA, "o.tga", "magickload", 24, "37x23 uchar, 3 bands"},
    {kFormatTGARLE, "p.tga", "magickload", 32, "37x23 uchar, 4 bands"},
    {kFormatBMP, "q.bmp", "magickload", 24, "37x23 uchar, 3 bands"},
};

bool SaveFileMakePicture(Session session, int bits) {
  if (!imaging_test::LoadRgb(session, kWidth, kHeight, SaveFilePattern(kWidth, kHeight))) return false;
  if (bits == 24) return true;
  if (bits == 32) {
    std::vector<BYTE> mask(size_t(kWidth) * kHeight);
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
    const std::string header = testsupport::ToolOutput({"vipsheader", Posix(folder, c.name)});
    EXPECT_NE(header.find(c.header), std::string::npos) << header;
    EXPECT_NE(header.find(c.loader), std::string::npos) << header;
    std::vector<BYTE> memory;
    ASSERT_EQ(SaveMemory(s, c.code, memory), 1) << save_test::ErrorOf(s);
    const std::string file = folder.Read(c.name);
    EXPECT_EQ(std::string(memory.begin(), memory.end()), file);
    PictureInfo info;
    ASSERT_EQ(GetPictureInfo(s, info), 1);
    EXPECT_EQ(info.bitsPerPixel, c.bits) << "saving changed the picture";
  }
  // Only the saved files stay: no temporary file is left beside them.
  EXPECT_EQ(folder.Entries().size(), std::size(kSaveCases));
}

}  // namespace

namespace {

std::vector<BYTE> SaveFileBytes(std::initializer_list<int> values) {
  std::vector<BYTE> out;
  for (int v : values) out.push_back(BYTE(v));
  return out;
}

void SaveFileAppend(std::vector<BYTE>& out, const std::vector<BYTE>& more) { out.insert(out.end(), more.begin(), more.end()); }

TEST(SdkSaveFile, InterlaceIsReadFromTheFilesOwnHeaders) {
  OwnedSession s;
  ASSERT_TRUE(SaveFileMakePicture(s, 24));
  // PNG: the IHDR's interlace method, the 29th byte of the file.
  for (auto [code, flag] : {std::pair{kFormatPNG, 0}, {kFormatPNGInterlaced, 1}}) {
    std::vector<BYTE> png;
    ASSERT_EQ(SaveMemory(s, code, png), 1);
    ASSERT_GT(png.size(), 29u);
    EXPECT_EQ(png[28], flag) << code;
  }
  // GIF: bit 0x40 of the image descriptor's packed byte, past the header,
  // the global table and any extension blocks.
  for (auto [code, flag] : {std::pair{kFormatGIF, 0}, {kFormatGIFInterlaced, 0x40}}) {
    std::vector<BYTE> gif;
    ASSERT_EQ(SaveMemory(s, code, gif), 1);
    size_t at = 13;
    if (gif[10] & 0x80) at += 3u << ((gif[10] & 7) + 1);
    while (at < gif.size() && gif[at] == 0x21) {
      at += 2;
      while (at < gif.size() && gif[at] != 0) at += gif[at] + 1u;
      ++at;
    }
    ASSERT_LT(at + 9, gif.size());
    ASSERT_EQ(gif[at], 0x2C);
    EXPECT_EQ(gif[at + 9] & 0x40, flag) << code;
  }
}

TEST(SdkSaveFile, BmpAndTgaAreLaidOutByteForByte) {
  // 3 x 2 pixels, top row first: red, green, blue / white, black, grey.
  const std::vector<BYTE> rgb = {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255, 0, 0, 0, 128, 128, 128};
  OwnedSession s;
  ASSERT_TRUE(imaging_test::LoadRgb(s, 3, 2, rgb));
  ASSERT_EQ(SetResolution(s, 96, 96), 1);
  // BGR rows, bottom row first.
  const std::vector<BYTE> bottom = {255, 255, 255, 0, 0, 0, 128, 128, 128};
  const std::vector<BYTE> top = {0, 0, 255, 0, 255, 0, 255, 0, 0};

  std::vector<BYTE> bmp;
  ASSERT_EQ(SaveMemory(s, kFormatBMP, bmp), 1);
  std::vector<BYTE> expected = SaveFileBytes({'B', 'M', 78, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0,  // file header
                                              40, 0, 0, 0, 3, 0, 0, 0, 2, 0, 0, 0, 1, 0, 24, 0,  // size, w, h, planes, bits
                                              0, 0, 0, 0, 24, 0, 0, 0,                           // BI_RGB, row bytes
                                              0xC4, 0x0E, 0, 0, 0xC4, 0x0E, 0, 0,                // 3780 pixels per metre
                                              0, 0, 0, 0, 0, 0, 0, 0});
  SaveFileAppend(expected, bottom);
  SaveFileAppend(expected, {0, 0, 0});  // padding to 4 bytes
  SaveFileAppend(expected, top);
  SaveFileAppend(expected, {0, 0, 0});
  EXPECT_EQ(bmp, expected);

  const std::vector<BYTE> footer = SaveFileBytes({0, 0, 0, 0, 0, 0, 0, 0, 'T', 'R', 'U', 'E', 'V', 'I', 'S', 'I', 'O',
                                                  'N', '-', 'X', 'F', 'I', 'L', 'E', '.', 0});
  std::vector<BYTE> tga;
  ASSERT_EQ(SaveMemory(s, kFormatTGA, tga), 1);
  expected = SaveFileBytes({0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3, 0, 2, 0, 24, 0});
  SaveFileAppend(expected, bottom);
  SaveFileAppend(expected, top);
  SaveFileAppend(expected, footer);
  EXPECT_EQ(tga, expected);

  // Run-length: a run of three then a raw pixel; with a mask, 32 bits and 8 alpha bits.
  OwnedSession runs;
  ASSERT_TRUE(imaging_test::LoadRgb(runs, 4, 1, {9, 8, 7, 9, 8, 7, 9, 8, 7, 1, 2, 3}));
  const std::vector<BYTE> mask = {255, 255, 255, 10};
  ASSERT_EQ(SetAlphaMask(runs, mask.data(), mask.size()), 1);
  ASSERT_EQ(SaveMemory(runs, kFormatTGARLE, tga), 1);
  expected = SaveFileBytes({0, 0, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 4, 0, 1, 0, 32, 8,  //
                            0x82, 7, 8, 9, 255, 0x00, 3, 2, 1, 10});
  SaveFileAppend(expected, footer);
  EXPECT_EQ(tga, expected);

  // A palette picture: type 1 with a 256-entry map of B, G, R.
  ASSERT_EQ(ReduceDepth(s, 8, 256), 1);
  ASSERT_EQ(SaveMemory(s, kFormatTGA, tga), 1);
  ASSERT_EQ(tga.size(), 18u + 768 + 6 + footer.size());
  EXPECT_EQ(std::vector<BYTE>(tga.begin(), tga.begin() + 18),
            SaveFileBytes({0, 1, 1, 0, 0, 0, 1, 24, 0, 0, 0, 0, 3, 0, 2, 0, 8, 0}));
  for (int i = 0; i < 6; ++i) {
    const BYTE index = tga[18 + 768 + size_t(i)];
    const std::vector<BYTE> colour(tga.begin() + 18 + index * 3, tga.begin() + 18 + index * 3 + 3);
    const std::vector<BYTE>& row = i < 3 ? bottom : top;
    EXPECT_EQ(colour, std::vector<BYTE>(row.begin() + (i % 3) * 3, row.begin() + (i % 3) * 3 + 3)) << i;
  }
}

// A PSD as ExifTool and libvips read it: 8 bits per channel, the picture's
// resolution and profile (unless the session leaves profiles out), grey as
// grey, and the mask as transparency.
TEST(SdkSaveFile, PsdKeepsDepthResolutionProfileAndTransparency) {
  std::ifstream profile("/usr/share/color/argyll/ref/sRGB.icm", std::ios::binary);
  const std::string icc{std::istreambuf_iterator<char>(profile), std::istreambuf_iterator<char>()};
  if (icc.empty()) GTEST_SKIP() << "no sRGB profile installed";
  TestFolder folder;
  // 3 x 2 pixels, top row first: red, green, blue / white, black, grey.
  OwnedSession s;
  ASSERT_TRUE(imaging_test::LoadRgb(s, 3, 2, {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255, 0, 0, 0, 128, 128, 128}));
  ASSERT_EQ(SetResolution(s, 300, 300), 1);
  ASSERT_EQ(SetMetadata(s, Metadata::ICC, reinterpret_cast<const BYTE*>(icc.data()), icc.size()), 1);
  std::vector<std::string> read = {"exiftool", "-s3", "-BitDepth", "-ColorMode", "-NumChannels"};
  read.insert(read.end(), {"-Photoshop:XResolution", "-ICC_Profile:ProfileDescription", folder.Posix("a.psd")});
  ASSERT_EQ(SaveFile(s, Win(folder, "a.psd"), kFormatPSD, false), 1) << save_test::ErrorOf(s);
  EXPECT_EQ(testsupport::ToolOutput(read),
            "8\nRGB\n3\n300\nsRGB IEC61966-2.1 (Equivalent to www.srgb.com 1998 HP profile)\n");
  EXPECT_EQ(testsupport::ToolOutput({"vips", "getpoint", folder.Posix("a.psd"), "2", "1"}), "128 128 128 \n");

  // Half of the mask transparent: a fourth channel, the colours kept where it is opaque.
  const std::vector<BYTE> mask = {255, 0, 255, 0, 255, 0};
  ASSERT_EQ(SetAlphaMask(s, mask.data(), mask.size()), 1);
  SessionSettings settings;
  ASSERT_EQ(GetSettings(s, settings), 1);
  settings.embedICCOnSave = false;
  ASSERT_EQ(SetSettings(s, settings), 1);
  ASSERT_EQ(SaveFile(s, Win(folder, "a.psd"), kFormatPSD, false), 1) << save_test::ErrorOf(s);
  EXPECT_EQ(testsupport::ToolOutput(read), "8\nRGB\n4\n300\n");
  const auto point = [&](const char* x, const char* y) {
    return testsupport::ToolOutput({"vips", "getpoint", folder.Posix("a.psd"), x, y});
  };
  EXPECT_EQ(point("0", "0"), "255 0 0 255 \n");
  EXPECT_EQ(point("1", "1"), "0 0 0 255 \n");
  const std::string transparent = point("1", "0");  // its colour is the reader's
  EXPECT_TRUE(transparent.ends_with(" 0 \n")) << transparent;

  ASSERT_EQ(RemoveAlphaMask(s), 1);
  ASSERT_EQ(ConvertToGrey(s), 1);
  ASSERT_EQ(SaveFile(s, Win(folder, "a.psd"), kFormatPSD, false), 1) << save_test::ErrorOf(s);
  EXPECT_EQ(testsupport::ToolOutput(read), "8\nGrayscale\n1\n300\n");
}

TEST(SdkSaveFile, CodesTheSdkCannotWriteFailWithATextAndWriteNothing) {
  TestFolder folder;
  OwnedSession s;
  ASSERT_TRUE(SaveFileMakePicture(s, 24));
  for (int code : std::initializer_list<int>{kFormatGeneric, kFormatMemory, kFormatNone, 0, 3, 30, 1000}) {
    EXPECT_EQ(SaveFile(s, Win(folder, "x.img"), code, false), 0) << code;
    EXPECT_FALSE(GetLastErrorText(s).IsEmpty());
    std::vector<BYTE> bytes{1};
    EXPECT_EQ(SaveMemory(s, code, bytes), 0) << code;
    EXPECT_TRUE(bytes.empty());
  }
  EXPECT_TRUE(folder.Entries().empty());
  OwnedSession empty;
  EXPECT_EQ(SaveFile(empty, Win(folder, "x.png"), kFormatPNG, false), 0);
  ASSERT_EQ(NewPicture(empty, 0, 0, RGB(0, 0, 0)), 1);
  EXPECT_EQ(SaveFile(empty, Win(folder, "x.png"), kFormatPNG, false), 0);
  EXPECT_TRUE(folder.Entries().empty());
}

TEST(SdkSaveFile, TheFlagKeepsAnExistingFileAndAReplacedOneKeepsItsPermissions) {
  TestFolder folder;
  folder.Write("old.png", "the user's file");
  ASSERT_EQ(::chmod(Posix(folder, "old.png").c_str(), 0640), 0);
  OwnedSession s;
  ASSERT_TRUE(SaveFileMakePicture(s, 24));
  EXPECT_EQ(SaveFile(s, Win(folder, "old.png"), kFormatPNG, true), 0);
  EXPECT_FALSE(GetLastErrorText(s).IsEmpty());
  EXPECT_EQ(folder.Read("old.png"), "the user's file");
  ASSERT_EQ(SaveFile(s, Win(folder, "old.png"), kFormatPNG, false), 1) << save_test::ErrorOf(s);
  EXPECT_EQ(folder.Read("old.png").substr(1, 3), "PNG");
  struct stat st {};
  ASSERT_EQ(::stat(Posix(folder, "old.png").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(folder.Entries(), std::vector<std::string>{"old.png"});
}

TEST(SdkSaveFile, AFailurePartWayLeavesTheOriginalByteIdenticalAndNoTemporaryFile) {
  TestFolder folder;
  const std::string original(5000, 'o');
  OwnedSession s;
  ASSERT_TRUE(SaveFileMakePicture(s, 24));
  for (int code : std::initializer_list<int>{kFormatJPEG, kFormatPNG, kFormatTIFFLZW, kFormatGIF, kFormatPSD, kFormatBMP, kFormatTGARLE}) {
    SCOPED_TRACE(code);
    folder.Write("photo.img", original);
    FailNextSaveForTesting();
    EXPECT_EQ(SaveFile(s, Win(folder, "photo.img"), code, false), 0);
    EXPECT_FALSE(GetLastErrorText(s).IsEmpty());
    EXPECT_EQ(folder.Read("photo.img"), original);
    EXPECT_EQ(folder.Entries(), std::vector<std::string>{"photo.img"});
    // The failure was for one save only.
    std::vector<BYTE> bytes;
    EXPECT_EQ(SaveMemory(s, code, bytes), 1) << save_test::ErrorOf(s);
  }
  // A save to memory fails the same way and hands back nothing.
  FailNextSaveForTesting();
  std::vector<BYTE> bytes;
  EXPECT_EQ(SaveMemory(s, kFormatPNG, bytes), 0);
  EXPECT_TRUE(bytes.empty());
}

void SaveFileAbortOnFirstReport(ULONG_PTR user, short) { AbortLoad(Session(user)); }
void SaveFileCountReports(ULONG_PTR user, short percent) { reinterpret_cast<std::vector<short>*>(user)->push_back(percent); }

TEST(SdkSaveFile, ProgressGoesToTheSaveCallbackAndAnAbortStopsTheSave) {
  TestFolder folder;
  OwnedSession s;
  ASSERT_EQ(NewPicture(s, 64, 3000, RGB(10, 20, 30)), 1);
  for (int code : std::initializer_list<int>{kFormatJPEG, kFormatTIFF, kFormatBMP}) {
    SCOPED_TRACE(code);
    std::vector<short> reports;
    ASSERT_EQ(SetProgressCallback(s, Phase::Save, SaveFileCountReports, ULONG_PTR(&reports)), 1);
    ASSERT_EQ(SaveFile(s, Win(folder, "p.img"), code, false), 1) << save_test::ErrorOf(s);
    ASSERT_FALSE(reports.empty());
    EXPECT_TRUE(std::is_sorted(reports.begin(), reports.end()));
    EXPECT_EQ(reports.back(), 100);
    ASSERT_EQ(SetProgressCallback(s, Phase::Save, SaveFileAbortOnFirstReport, ULONG_PTR(Session(s))), 1);
    EXPECT_EQ(SaveFile(s, Win(folder, "q.img"), code, false), 0);
    EXPECT_FALSE(folder.Exists("q.img"));
    EXPECT_FALSE(AbortRequested(s, Phase::Save));
  }
  EXPECT_EQ(folder.Entries(), std::vector<std::string>{"p.img"});
}

}  // namespace

namespace {

// A JPEG keeps the picture's resolution in a JFIF segment right after SOI,
// from the direct encoder (small pictures) and libvips' (larger ones) alike,
// and the loaders read it back; a picture without one gets no segment.
TEST(SdkSaveFile, AJpegKeepsThePicturesResolution) {
  for (auto [width, height] : {std::pair{37, 23}, {300, 260}}) {
    SCOPED_TRACE(width);
    OwnedSession s;
    ASSERT_TRUE(imaging_test::LoadRgb(s, width, height, SaveFilePattern(width, height)));
    ASSERT_EQ(SetResolution(s, 300, 150), 1);
    for (int code : {kFormatJPEG, kFormatJPEGProgressive}) {
      std::vector<BYTE> jpeg;
      ASSERT_EQ(SaveMemory(s, code, jpeg), 1) << save_test::ErrorOf(s);
      ASSERT_GT(jpeg.size(), 20u);
      EXPECT_EQ(std::vector<BYTE>(jpeg.begin() + 2, jpeg.begin() + 18),
                SaveFileBytes({0xFF, 0xE0, 0, 16, 'J', 'F', 'I', 'F', 0, 1, 1, 1, 0x01, 0x2C, 0, 150}));
      OwnedSession back;
      ASSERT_EQ(LoadMemory(back, jpeg.data(), jpeg.size(), 0, nullptr, 0, 0, kResampleNearest), 1);
      WORD x = 0, y = 0;
      ASSERT_EQ(GetResolution(back, x, y), 1);
      EXPECT_EQ(std::make_pair(x, y), std::make_pair(WORD(300), WORD(150)));
    }
  }
  OwnedSession none;
  ASSERT_TRUE(imaging_test::LoadRgb(none, 8, 8, SaveFilePattern(8, 8)));
  ASSERT_EQ(SetResolution(none, 0, 0), 1);
  std::vector<BYTE> jpeg;
  ASSERT_EQ(SaveMemory(none, kFormatJPEG, jpeg), 1);
  EXPECT_FALSE(jpeg.size() > 4 && jpeg[2] == 0xFF && jpeg[3] == 0xE0);
}

}  // namespace

namespace {

// A palette picture saved as TIFF keeps its table: 8 bits a pixel, the
// photometric interpretation "palette", in every compression, and libvips
// reads the colours back.
TEST(SdkSaveFile, APalettePictureIsAPaletteTiff) {
  TestFolder folder;
  // Four fields of four colours, which the table holds exactly.
  std::vector<BYTE> rgb;
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) rgb.insert(rgb.end(), {BYTE(x < 4 ? 200 : 10), BYTE(y < 4 ? 30 : 140), BYTE(77)});
  OwnedSession s;
  ASSERT_TRUE(imaging_test::LoadRgb(s, 8, 8, rgb));
  ASSERT_EQ(ReduceDepth(s, 8, 256), 1) << save_test::ErrorOf(s);
  for (auto [code, name, compression] : {std::tuple{kFormatTIFF, "p.tif", "Uncompressed"},
                                         {kFormatTIFFLZW, "q.tif", "LZW"},
                                         {kFormatTIFFPackBits, "r.tif", "PackBits"},
                                         {kFormatTIFFDeflate, "t.tif", "Adobe Deflate"}}) {
    SCOPED_TRACE(name);
    ASSERT_EQ(SaveFile(s, Win(folder, name), code, false), 1) << save_test::ErrorOf(s);
    const std::string facts = testsupport::ToolOutput(
        {"exiftool", "-s", "-s", "-s", "-Compression", "-BitsPerSample", "-PhotometricInterpretation", Posix(folder, name)});
    EXPECT_EQ(facts, std::string(compression) + "\n8\nRGB Palette\n");
    // The fields' colours, through the table.
    EXPECT_EQ(testsupport::ToolOutput({"vips", "getpoint", Posix(folder, name), "1", "1"}), "200 30 77 \n");
    EXPECT_EQ(testsupport::ToolOutput({"vips", "getpoint", Posix(folder, name), "6", "6"}), "10 140 77 \n");
  }
}

}  // namespace
