/*
 * Loads small pictures made with the vips command line, or written byte by byte, and checks
 * pixels, format codes, sizes, metadata and error texts. The sources are colour ramps, so the
 * expected value of a pixel follows from its coordinates. The fixtures create the ramps in SetUp,
 * and the tests derive further files from them by conversion or by patching bytes. Failure tests
 * mostly load a good picture first, so that an empty session afterwards shows the failed load
 * dropped it. Tests of oversized claims also compare the process's peak memory before and after,
 * to show that refusal comes ahead of decoding.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <array>
#include <functional>
#include <string>
#include <vector>

#include "ImagingTestSession.h"
#include "codec/CodecTestFiles.h"
#include "imgsdk/ImagingCodec.h"
#include "testsupport/FreshProcess.h"
#include "win32/TextConv.h"

using imaging_test::CodecFolder;
using imaging_test::OwnedSession;
using namespace plat::img;

namespace {


class LoadingTest : public ::testing::Test {
 protected:
  // The ASSERT macros return from SetUp at the first command that fails, and googletest then skips
  // the test body, so no test runs on half-made files.
  void SetUp() override {
    // x and y ramps joined with a constant: R = 4x, G = 5y, B = 100.
    ASSERT_TRUE(CodecFolder::Run("vips xyz " + folder.Posix("xy.v") + " 64 48"));
    // The ramps end at 4 * 63 = 252 and 5 * 47 = 235, so the cast to bytes clips nothing and the
    // formulas hold up to the edges.
    ASSERT_TRUE(CodecFolder::Run("vips linear " + folder.Posix("xy.v") + " " + folder.Posix("rg.v") +
                                 " \"4 5\" \"0 0\" --uchar"));
    ASSERT_TRUE(CodecFolder::Run("vips bandjoin_const " + folder.Posix("rg.v") + " " + folder.Posix("rgb.v") +
                                 " 100"));
    ASSERT_TRUE(CodecFolder::Run("vips copy " + folder.Posix("rgb.v") + " " + folder.Posix("rgb.png")));
  }
  CodecFolder folder;
};

// Another thread may be reading the environment when the engine first
// starts (the time zone's TZ): the start must not write to it.
TEST(LoadingStart, TheEngineStartsWithoutWritingTheEnvironment) {
  // A first start can be watched only once in a process, and other tests here load pictures too,
  // so the checks need a process of their own.
  if (!testsupport::InFreshProcess({"VIPSHOME"})) return;
  char** const before = environ;
  // The entries are copied as strings, because a write could change their text in place and leave
  // the pointers as they were.
  std::vector<std::string> entries;
  for (char** e = environ; *e; ++e) entries.emplace_back(*e);
  OwnedSession session;
  const BYTE bytes[] = {'n', 'o', ' ', 'i', 'm', 'a', 'g', 'e'};
  // The eight bytes are no picture, so the load has to fail; the test needs only the engine's
  // start, not a decoded result.
  EXPECT_EQ(LoadMemory(session, bytes, sizeof bytes, 0, nullptr, 0, 0, 0), 0);
  // Adding a variable can move the whole array, which the pointer shows; the copies compared below
  // show a changed, added or removed entry.
  EXPECT_EQ(environ, before);
  std::vector<std::string> after;
  for (char** e = environ; *e; ++e) after.emplace_back(*e);
  EXPECT_TRUE(after == entries) << "the start changed the environment";
}

// PNG is lossless, so the values must match exactly. The point (10, 47) lies in the last row and
// must give 40, 235, 100; with the rows upside down its green would be 0. The point (63, 0) does
// the same for the columns.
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
  for (auto [x, y] : {std::pair{0, 0}, {63, 0}, {10, 47}, {33, 21}}) {
    ASSERT_EQ(GetPixel(session, x, y, rgb), 1);
    EXPECT_EQ(rgb[0], 4 * x) << x << "," << y;
    EXPECT_EQ(rgb[1], 5 * y) << x << "," << y;
    EXPECT_EQ(rgb[2], 100);
  }
}

TEST_F(LoadingTest, JpegLoadsWithinTheCodecsError) {
  ASSERT_TRUE(CodecFolder::Run("vips copy " + folder.Posix("rgb.v") + " " + folder.Posix("rgb.jpg[Q=95]")));
  // The same pixels saved as a progressive JPEG must load alike but report a format code of their
  // own.
  ASSERT_TRUE(CodecFolder::Run("vips copy " + folder.Posix("rgb.v") + " " + folder.Posix("p.jpg[Q=95,interlace]")));
  for (auto [name, code] : {std::pair{"rgb.jpg", int(kFormatJPEG)}, {"p.jpg", int(kFormatJPEGProgressive)}}) {
    OwnedSession session;
    ASSERT_EQ(LoadFile(session, folder.Windows(name), 0, 0), 1) << plat::ToUtf8(GetLastErrorText(session).GetString());
    PictureInfo info;
    ASSERT_EQ(GetPictureInfo(session, info), 1);
    EXPECT_EQ(info.format, code) << name;
    EXPECT_EQ(info.width, 64);
    WORD rgb[3];
    // Pixel (40, 30) is 4 * 40 = 160 and 5 * 30 = 150 in the source. The margin of 8 leaves room
    // for JPEG's loss on a smooth ramp.
    ASSERT_EQ(GetPixel(session, 40, 30, rgb), 1);
    EXPECT_NEAR(rgb[0], 160, 8);
    EXPECT_NEAR(rgb[1], 150, 8);
    EXPECT_NEAR(rgb[2], 100, 8);
  }
}

}  // namespace

namespace {

std::string LoadingText(Session session) { return plat::ToUtf8(GetLastErrorText(session).GetString()); }

// Gives the channels as int, so that a test can compare them with plain arithmetic such as 255 -
// 40 in one expression.
std::array<int, 3> LoadingRgb(Session session, int x, int y) {
  WORD rgb[3] = {};
  GetPixel(session, x, y, rgb);
  return {rgb[0], rgb[1], rgb[2]};
}

// Offsets of a byte pattern in a file's bytes.
std::vector<size_t> LoadingFind(const std::vector<unsigned char>& bytes, const std::vector<unsigned char>& pattern) {
  std::vector<size_t> at;
  // Adding the pattern's length to i, instead of subtracting it from the file's size, keeps the
  // unsigned arithmetic from wrapping when the file is shorter than the pattern; the result is
  // then empty. Overlapping matches are all reported.
  for (size_t i = 0; i + pattern.size() <= bytes.size(); ++i)
    if (std::equal(pattern.begin(), pattern.end(), bytes.begin() + long(i))) at.push_back(i);
  return at;
}

class LoadingFilesTest : public ::testing::Test {
 protected:
  // Changing into the folder first lets the tests use bare file names, and the && keeps vips from
  // running elsewhere if the change fails.
  bool Vips(const std::string& arguments) const { return CodecFolder::Run("cd " + folder.Posix("") + " && vips " + arguments); }
  // Without -overwrite_original, exiftool would leave a backup copy of the file beside the changed
  // one.
  bool Exiftool(const std::string& arguments) const {
    return CodecFolder::Run("cd " + folder.Posix("") + " && exiftool -overwrite_original " + arguments);
  }
  void SetUp() override {
    // R = 4x, G = 5y, B = 100 over 64 x 48; inv.png its negative.
    ASSERT_TRUE(Vips("xyz xy.v 64 48"));
    ASSERT_TRUE(Vips("linear xy.v rg.v \"4 5\" \"0 0\" --uchar"));
    ASSERT_TRUE(Vips("bandjoin_const rg.v rgb.v 100"));
    ASSERT_TRUE(Vips("copy rgb.v rgb.png"));
    ASSERT_TRUE(Vips("invert rgb.png inv.png"));
    // The joined picture is 64 x 96 with the negative in the lower half. Saved with a page height
    // of 48 it becomes two pages or frames whose pixels tell them apart.
    ASSERT_TRUE(Vips("join rgb.png inv.png tall.png vertical"));
  }
  CodecFolder folder;
};

TEST_F(LoadingFilesTest, MultiPageTiffCountsItsPagesAndLoadsThe2ndWithItsCompressionCode) {
  for (auto [compression, code] : {std::pair{"none", int(kFormatTIFF)}, {"lzw", int(kFormatTIFFLZW)},
                                   {"packbits", int(kFormatTIFFPackBits)}, {"deflate", int(kFormatTIFFDeflate)}}) {
    const std::string name = std::string("m-") + compression + ".tif";
    // Cuts the 96 rows into two pages of 48, so page 1 is exactly the negative.
    ASSERT_TRUE(Vips("tiffsave tall.png " + name + " --page-height 48 --compression " + compression));
    FileInfo info;
    ASSERT_EQ(GetFileInfo(folder.Windows(name), 0, info), 1);
    EXPECT_EQ(info.pages, 2u);
    EXPECT_EQ(info.format, code) << compression;
    EXPECT_EQ(info.width, 64u);
    EXPECT_EQ(info.height, 48u);
    OwnedSession session;
    // Pages count from zero: 1 is the second page, and 2 is already past the end of this file.
    ASSERT_EQ(LoadFile(session, folder.Windows(name), 1, 0), 1) << LoadingText(session);
    PictureInfo picture;
    ASSERT_EQ(GetPictureInfo(session, picture), 1);
    EXPECT_EQ(picture.format, code);
    EXPECT_EQ(picture.height, 48);
    // The first page has 40, 100, 100 at (10, 20), so its negative has 215, 155, 155. Loading the
    // wrong page would show here even though both pages have the same size.
    EXPECT_EQ(LoadingRgb(session, 10, 20), (std::array<int, 3>{255 - 40, 255 - 100, 155})) << compression;
    // The session still holds page 1 at this point, so the check below shows that asking for a
    // page too many also drops the earlier picture.
    EXPECT_EQ(LoadFile(session, folder.Windows(name), 2, 0), 0);
    EXPECT_FALSE(HasPicture(session));
  }
}

TEST_F(LoadingFilesTest, AnimatedGifGivesItsFramesAndDelaysInTurn) {
  ASSERT_TRUE(Vips("gifsave tall.png a.gif --page-height 48"));
  // Delays of 10 and 25 hundredths of a second in the frames' control extensions.
  std::vector<unsigned char> gif = folder.Read("a.gif");
  // The pattern is the start of a graphic control extension: introducer, label and block size.
  // Exactly two matches are required, one per frame, so that a chance match in the image data
  // can't be patched by mistake.
  const std::vector<size_t> controls = LoadingFind(gif, {0x21, 0xF9, 0x04});
  ASSERT_EQ(controls.size(), 2u);
  // Offset 4 is the low byte of the delay, after the three bytes matched and the flags. Delays up
  // to 255 hundredths fit in it.
  gif[controls[0] + 4] = 10;
  gif[controls[1] + 4] = 25;
  folder.Write("a.gif", gif);

  OwnedSession session;
  ASSERT_EQ(LoadFile(session, folder.Windows("a.gif"), 0, 0), 1) << LoadingText(session);
  PictureInfo info;
  ASSERT_EQ(GetPictureInfo(session, info), 1);
  EXPECT_EQ(info.format, kFormatGIF);
  EXPECT_EQ(info.height, 48);
  // None of these starting values is the expected one, so a call that left an output untouched
  // would fail the checks.
  int left = -1, top = -1, right = 0, bottom = 0;
  ULONG delay = 0;
  ASSERT_EQ(LoadNextGIFFrame(session, left, top, right, bottom, delay), 1) << LoadingText(session);
  EXPECT_EQ(std::vector<int>({left, top, right, bottom}), std::vector<int>({0, 0, 64, 48}));
  // The 25 hundredths of the second frame come back as 250 milliseconds. A result of 100 would be
  // the first frame's delay.
  EXPECT_EQ(delay, 250u);
  // The second frame is the negative (a palette's error at most).
  const std::array<int, 3> rgb = LoadingRgb(session, 10, 20);
  EXPECT_NEAR(rgb[0], 215, 12);
  EXPECT_NEAR(rgb[1], 155, 12);
  EXPECT_NEAR(rgb[2], 155, 12);
  // After the last frame the call returns 0 instead of starting again at the first.
  EXPECT_EQ(LoadNextGIFFrame(session, left, top, right, bottom, delay), 0);

  ASSERT_TRUE(Vips("gifsave tall.png i.gif --page-height 48 --interlace"));
  ASSERT_EQ(LoadFile(session, folder.Windows("i.gif"), 0, 0), 1);
  ASSERT_EQ(GetPictureInfo(session, info), 1);
  EXPECT_EQ(info.format, kFormatGIFInterlaced);
}

TEST_F(LoadingFilesTest, OrientedJpegThumbnailComesUprightReducedWithOrientationOne) {
  ASSERT_TRUE(Vips("copy rgb.png o6.jpg[Q=95]"));
  // With -n exiftool takes the number itself as the value. Orientation 6 means the stored picture
  // has to be turned 90 degrees clockwise for display.
  ASSERT_TRUE(Exiftool("-n -Orientation=6 o6.jpg"));
  OwnedSession session;
  // Upright the picture is 48 x 64: half of it fits 24 x 32.
  ASSERT_EQ(LoadThumbnail(session, folder.Windows("o6.jpg"), 24, 32, kResampleBilinear), 1) << LoadingText(session);
  PictureInfo info;
  ASSERT_EQ(GetPictureInfo(session, info), 1);
  EXPECT_EQ(info.width, 24);
  EXPECT_EQ(info.height, 32);
  // The original size stays that of the stored pixels, 64 x 48, although the thumbnail is upright.
  EXPECT_EQ(info.originalWidth, 64u);
  EXPECT_EQ(info.originalHeight, 48u);
  // Turned clockwise: the file's bottom-left corner is the top-left one now.
  const std::array<int, 3> topLeft = LoadingRgb(session, 0, 0), topRight = LoadingRgb(session, 23, 0),
                           bottomLeft = LoadingRgb(session, 0, 31);
  // The three corners fix the direction of the turn. Top left comes from the file's bottom left
  // (0, 235), top right from its top left (0, 0), and bottom left from its bottom right (252,
  // 235), given as red and green. A turn the other way, or a mirrored one, would break at least
  // one of them.
  EXPECT_LT(topLeft[0], 30);
  EXPECT_GT(topLeft[1], 200);
  EXPECT_LT(topRight[0], 30);
  EXPECT_LT(topRight[1], 30);
  EXPECT_GT(bottomLeft[0], 220);
  EXPECT_GT(bottomLeft[1], 200);
  std::vector<BYTE> exif;
  ASSERT_EQ(GetMetadata(session, Metadata::EXIF, exif), 1);
  // The kept block starts with the six-byte "Exif" prefix. Behind it is a plain TIFF structure,
  // which exiftool reads as a file of its own, so the block must be longer than the prefix.
  ASSERT_GT(exif.size(), 6u);
  folder.Write("kept.exif", std::vector<unsigned char>(exif.begin() + 6, exif.end()));
  EXPECT_TRUE(CodecFolder::Run("test \"$(exiftool -n -s3 -Orientation " + folder.Posix("kept.exif") + ")\" = 1"));

  // Without auto-rotation the file's orientation and shape stay.
  SessionSettings settings;
  // The settings are read, changed in one field and written back, so the session's other settings
  // stay as they were.
  ASSERT_EQ(GetSettings(session, settings), 1);
  settings.autoRotate = false;
  ASSERT_EQ(SetSettings(session, settings), 1);
  ASSERT_EQ(LoadThumbnail(session, folder.Windows("o6.jpg"), 32, 32, kResampleBilinear), 1);
  ASSERT_EQ(GetPictureInfo(session, info), 1);
  // The stored 64 x 48 halved to fit the box of 32 x 32 is 32 x 24, wider than high because
  // nothing was turned.
  EXPECT_EQ(std::pair(info.width, info.height), std::pair(32, 24));
  ASSERT_EQ(GetMetadata(session, Metadata::EXIF, exif), 1);
  folder.Write("kept.exif", std::vector<unsigned char>(exif.begin() + 6, exif.end()));
  EXPECT_TRUE(CodecFolder::Run("test \"$(exiftool -n -s3 -Orientation " + folder.Posix("kept.exif") + ")\" = 6"));
}

TEST_F(LoadingFilesTest, ThumbnailOfZeroByZeroIsTheFullSize) {
  OwnedSession session;
  ASSERT_EQ(LoadThumbnail(session, folder.Windows("rgb.png"), 0, 0, kResampleBilinear), 1) << LoadingText(session);
  PictureInfo info;
  ASSERT_EQ(GetPictureInfo(session, info), 1);
  EXPECT_EQ(std::pair(info.width, info.height), std::pair(64, 48));
  // Exact values, 4 * 33 = 132 and 5 * 21 = 105, show that the full-size path does no resampling.
  EXPECT_EQ(LoadingRgb(session, 33, 21), (std::array<int, 3>{132, 105, 100}));
}

TEST_F(LoadingFilesTest, AssociatedAlphaIsReportedOnlyForTiffsThatSaySo) {
  ASSERT_TRUE(Vips("bandjoin_const rgb.png rgba.png 200"));
  ASSERT_TRUE(Vips("tiffsave rgba.png un.tif"));
  // The same file with ExtraSamples 1 (associated alpha) in place of 2.
  std::vector<unsigned char> tiff = folder.Read("un.tif");
  // This is the ExtraSamples entry in little-endian order: tag 338, type SHORT, count 1, value 2.
  // The single match required below makes sure the patch hits the tag and not pixel data.
  const std::vector<size_t> entry = LoadingFind(tiff, {0x52, 0x01, 0x03, 0x00, 0x01, 0x00, 0x00, 0x00, 0x02, 0x00});
  ASSERT_EQ(entry.size(), 1u);
  // Byte 8 of the entry is the low byte of its value. Only the meaning of the alpha channel
  // changes; the pixels stay identical to un.tif.
  tiff[entry[0] + 8] = 1;
  folder.Write("as.tif", tiff);
  for (auto [name, associated] : {std::pair{"rgba.png", 0}, {"un.tif", 0}, {"as.tif", 1}}) {
    OwnedSession session;
    ASSERT_EQ(LoadFile(session, folder.Windows(name), 0, 0), 1) << LoadingText(session);
    EXPECT_EQ(HasAssociatedAlpha(session), associated) << name;
    EXPECT_TRUE(HasAlphaMask(session)) << name;
    PictureInfo info;
    ASSERT_EQ(GetPictureInfo(session, info), 1);
    EXPECT_EQ(info.bitsPerPixel, 32);
    std::vector<BYTE> mask;
    ASSERT_EQ(GetAlphaMask(session, mask), 1);
    // The alpha is 200 everywhere, so one entry is enough and the order of the mask's rows doesn't
    // matter.
    EXPECT_EQ(mask[100], 200);
  }
}

TEST_F(LoadingFilesTest, CmykJpegBecomesRgb) {
  // Converting through a profile gives a real four-channel source, which the JPEG saved from it
  // keeps.
  ASSERT_TRUE(Vips("icc_transform rgb.png cmyk.v cmyk --input-profile srgb"));
  ASSERT_TRUE(Vips("copy cmyk.v cmyk.jpg[Q=95]"));
  OwnedSession session;
  ASSERT_EQ(LoadFile(session, folder.Windows("cmyk.jpg"), 0, 0), 1) << LoadingText(session);
  PictureInfo info;
  ASSERT_EQ(GetPictureInfo(session, info), 1);
  // Three channels of eight bits are left after the load, while the format code is the same as for
  // an RGB JPEG.
  EXPECT_EQ(info.bitsPerPixel, 24);
  EXPECT_EQ(info.format, kFormatJPEG);
  // Through the profile and back: near the original colours.
  const std::array<int, 3> rgb = LoadingRgb(session, 40, 30);
  EXPECT_NEAR(rgb[0], 160, 30);
  EXPECT_NEAR(rgb[1], 150, 30);
  EXPECT_NEAR(rgb[2], 100, 30);
}

// Computes the CRC-32 that PNG chunks carry, bit by bit with the lowest bit first, over the bytes
// from from up to but not including to.
uint32_t LoadingCrc(const std::vector<unsigned char>& bytes, size_t from, size_t to) {
  uint32_t crc = 0xFFFFFFFFu;
  for (size_t i = from; i < to; ++i) {
    crc ^= bytes[i];
    for (int k = 0; k < 8; ++k) crc = crc & 1 ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
  }
  return ~crc;
}

// Writes the length, the type, the data and the checksum, with both numbers big-endian. The length
// counts only the data, while the checksum covers type and data, which is why start is taken after
// the length. Empty data, as for IEND, gives length 0 and a checksum over the type alone. type
// must have at least four characters.
void LoadingAppendChunk(std::vector<unsigned char>& png, const char* type, const std::vector<unsigned char>& data) {
  const uint32_t size = uint32_t(data.size());
  for (int shift : {24, 16, 8, 0}) png.push_back((unsigned char)(size >> shift));
  const size_t start = png.size();
  png.insert(png.end(), type, type + 4);
  png.insert(png.end(), data.begin(), data.end());
  const uint32_t crc = LoadingCrc(png, start, png.size());
  for (int shift : {24, 16, 8, 0}) png.push_back((unsigned char)(crc >> shift));
}

TEST_F(LoadingFilesTest, DamagedFilesFailWithATextAndNoPicture) {
  ASSERT_TRUE(Vips("black big.v 400 300 --bands 3"));
  // Noise hardly compresses, so a file cut to half its bytes has certainly lost picture data and
  // not just its end marker.
  ASSERT_TRUE(Vips("gaussnoise noise.v 400 300"));
  ASSERT_TRUE(Vips("copy noise.v big.jpg"));
  ASSERT_TRUE(Vips("copy noise.v big.png"));
  for (const char* name : {"big.jpg", "big.png"}) {
    std::vector<unsigned char> bytes = folder.Read(name);
    bytes.resize(bytes.size() / 2);
    folder.Write(std::string("cut-") + name, bytes);
  }
  // A valid PNG header declaring 100000 x 100000, then a few bytes of data.
  std::vector<unsigned char> huge = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  // Each side is the bytes 0, 1, 0x86, 0xA0, which is 0x186A0 = 100000. With 8 bits and colour
  // type 2 (RGB) the picture would take 30 GB.
  LoadingAppendChunk(huge, "IHDR", {0, 1, 0x86, 0xA0, 0, 1, 0x86, 0xA0, 8, 2, 0, 0, 0});
  LoadingAppendChunk(huge, "IDAT", {0x78, 0x9C, 0x03, 0x00});
  LoadingAppendChunk(huge, "IEND", {});
  folder.Write("huge.png", huge);
  // Not a picture under a ".psd" name: a PPM (which ImageMagick would read) and text.
  folder.Write("ppm.psd", {'P', '6', '\n', '1', ' ', '1', '\n', '2', '5', '5', '\n', 1, 2, 3});
  folder.Write("text.psd", {'h', 'e', 'l', 'l', 'o', '\n'});
  for (const char* name : {"cut-big.jpg", "cut-big.png", "huge.png", "ppm.psd", "text.psd", "missing.png"}) {
    OwnedSession session;
    // Every name starts from a session that holds a good picture. Without it, the checks for no
    // picture and zero bytes would pass even if a failed load left the old one in place.
    ASSERT_EQ(LoadFile(session, folder.Windows("rgb.png"), 0, 0), 1);
    EXPECT_EQ(LoadFile(session, folder.Windows(name), 0, 0), 0) << name;
    EXPECT_FALSE(HasPicture(session)) << name;
    EXPECT_EQ(GetPictureBytes(session), 0u) << name;
    EXPECT_FALSE(LoadingText(session).empty()) << name;
    EXPECT_EQ(LoadThumbnail(session, folder.Windows(name), 32, 32, kResampleBilinear), 0) << name;
    EXPECT_FALSE(HasPicture(session)) << name;
  }
  OwnedSession session;
  EXPECT_EQ(LoadFile(session, folder.Windows("huge.png"), 0, 0), 0);
  // The 10,000,000,000 pixels are also above the session's default limit of 500 million, but the
  // text expected here is not the one that names the limit.
  EXPECT_EQ(LoadingText(session), "the file declares a picture too large to load");
  EXPECT_FALSE(IsSupportedFile(folder.Windows("ppm.psd"), false));
  EXPECT_TRUE(IsSupportedFile(folder.Windows("rgb.png"), false));
}

TEST_F(LoadingFilesTest, MetadataBytesAreKeptWithThePicture) {
  ASSERT_TRUE(Vips("copy rgb.png m.jpg"));
  ASSERT_TRUE(Exiftool("-Artist=Ann -IPTC:Keywords=tree -XMP:Title=Lake m.jpg"));
  std::vector<unsigned char> bytes = folder.Read("m.jpg");
  for (int pass = 0; pass < 2; ++pass) {
    OwnedSession session;
    // The second pass loads the same bytes from memory, so both ways in must keep the same blocks.
    const int loaded = pass == 0 ? LoadFile(session, folder.Windows("m.jpg"), 0, 0)
                                 : LoadMemory(session, bytes.data(), bytes.size(), 0, "JPG", 0, 0, 0);
    ASSERT_EQ(loaded, 1) << LoadingText(session);
    // Searches the raw block for the text without parsing it, which works because the three values
    // are plain ASCII. A kind the picture doesn't have counts as not found.
    const auto holds = [&](Metadata kind, const std::string& text) {
      std::vector<BYTE> kept;
      if (GetMetadata(session, kind, kept) != 1) return false;
      return std::string(kept.begin(), kept.end()).find(text) != std::string::npos;
    };
    EXPECT_TRUE(holds(Metadata::EXIF, "Ann"));
    EXPECT_TRUE(holds(Metadata::IPTC, "tree"));
    EXPECT_TRUE(holds(Metadata::XMP, "Lake"));
    std::vector<BYTE> icc;
    // The source has no colour profile, so asking for one returns 0 until the test sets it.
    EXPECT_EQ(GetMetadata(session, Metadata::ICC, icc), 0);
    const BYTE replaced[] = {1, 2, 3};
    // Three bytes are no valid profile; the block must come back exactly as it was given.
    ASSERT_EQ(SetMetadata(session, Metadata::ICC, replaced, 3), 1);
    ASSERT_EQ(GetMetadata(session, Metadata::ICC, icc), 1);
    EXPECT_EQ(icc, std::vector<BYTE>({1, 2, 3}));
    // A null pointer with size 0 removes the block, so the next read returns 0 again.
    ASSERT_EQ(SetMetadata(session, Metadata::ICC, nullptr, 0), 1);
    EXPECT_EQ(GetMetadata(session, Metadata::ICC, icc), 0);
  }
}

TEST_F(LoadingFilesTest, MemoryLoadsScaleIntoTheirBox) {
  ASSERT_TRUE(Vips("copy rgb.png rgb.jpg[Q=95]"));
  const std::vector<unsigned char> bytes = folder.Read("rgb.jpg");
  OwnedSession session;
  ASSERT_EQ(LoadMemory(session, bytes.data(), bytes.size(), 0, nullptr, 16, 16, kResampleBilinear), 1)
      << LoadingText(session);
  PictureInfo info;
  ASSERT_EQ(GetPictureInfo(session, info), 1);
  // The box is a bound, not the result's shape: 64 x 48 scaled by a quarter is 16 x 12 inside 16 x
  // 16.
  EXPECT_EQ(std::pair(info.width, info.height), std::pair(16, 12));
  EXPECT_EQ(info.originalWidth, 64u);
  EXPECT_EQ(info.format, kFormatJPEG);
  // Ten bytes are too few for a JPEG even with the right hint, and the picture of the load before
  // must be gone afterwards.
  EXPECT_EQ(LoadMemory(session, bytes.data(), 10, 0, "JPG", 0, 0, 0), 0);
  EXPECT_FALSE(HasPicture(session));
}

// A GIF of 35 bytes whose screen and only image claim width x height: one
// pixel of LZW data, the rest left to the decoder to fill.
std::vector<unsigned char> LoadingClaimingGif(unsigned width, unsigned height) {
  // GIF stores its sides as 16-bit little-endian numbers, so each must be at most 65535: 26000 is
  // 0x6590 and becomes 0x90, 0x65. The same four bytes go into the screen and into the image, so
  // both claim one size.
  const unsigned char w0 = width & 0xFF, w1 = width >> 8, h0 = height & 0xFF, h1 = height >> 8;
  return {'G', 'I',  'F', '8', '9', 'a', w0, w1, h0, h1, 0x80, 0, 0, 0,    0,    0, 255, 255,
          255, 0x2C, 0,   0,   0,   0,   w0, w1, h0, h1, 0,    2, 2, 0x44, 0x01, 0, 0x3B};
}

// On Linux ru_maxrss is in kilobytes and is the highest use so far, which never falls. The
// difference of two readings is therefore how far the peak rose between them, not the memory in
// use.
long LoadingPeakKilobytes() {
  struct rusage usage {};
  ::getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// A picture beyond the session's pixel limit (by default 500 megapixels)
// fails with a text that says so before its pixels are decoded: a GIF of 35
// bytes claiming 26000 x 20000 took seconds and gigabytes once.
TEST_F(LoadingFilesTest, APictureBeyondThePixelLimitFailsBeforeItIsDecoded) {
  const std::vector<unsigned char> gif = LoadingClaimingGif(26000, 20000);
  folder.Write("claims.gif", gif);
  // 26000 x 20000 is 520,000,000, just above the default limit of 500,000,000.
  const std::string said = "the picture's 26000 x 20000 pixels are more than a load may take (500000000)";
  const long before = LoadingPeakKilobytes();
  // The four ways to load must all refuse with the same text. A box of 160 x 120 doesn't help,
  // because the limit is held against the declared size.
  const struct {
    const char* name;
    std::function<int(Session)> load;
  } loads[] = {
      {"file", [&](Session s) { return LoadFile(s, folder.Windows("claims.gif"), 0, 0); }},
      {"thumbnail", [&](Session s) { return LoadThumbnail(s, folder.Windows("claims.gif"), 160, 120, 0); }},
      {"memory", [&](Session s) { return LoadMemory(s, gif.data(), gif.size(), 0, "GIF", 0, 0, 0); }},
      {"memory box", [&](Session s) { return LoadMemory(s, gif.data(), gif.size(), 0, nullptr, 160, 120, 0); }},
  };
  for (const auto& load : loads) {
    SCOPED_TRACE(load.name);
    OwnedSession session;
    ASSERT_EQ(LoadFile(session, folder.Windows("rgb.png"), 0, 0), 1);
    EXPECT_EQ(load.load(session), 0);
    EXPECT_EQ(LoadingText(session), said);
    EXPECT_FALSE(HasPicture(session));
  }
  // Nothing near the 1.5 GB of its pixels was taken.
  EXPECT_LT(LoadingPeakKilobytes() - before, 256 * 1024);
}

// The limit is the session's own setting. Thumbnails beyond it load where
// the decoder shrinks while it decodes (JPEG), and fail where it would hold
// the full size (PNG).
TEST_F(LoadingFilesTest, ThePixelLimitIsTheSessionsAndThumbnailsShrinkOnLoadBeyondIt) {
  ASSERT_TRUE(Vips("copy rgb.png rgb.jpg[Q=95]"));
  OwnedSession session;
  SessionSettings settings;
  ASSERT_EQ(GetSettings(session, settings), 1);
  EXPECT_EQ(settings.maxLoadPixels, 500'000'000u);
  // The limit itself is still allowed: 64 * 48 = 3072 pixels load under 3072 and fail under 3071.
  // The JPEG's thumbnail loads under a limit of 100 although its 16 x 12 result has 192 pixels, so
  // the limit isn't applied to that result either.
  const struct {
    unsigned long long limit;
    const char* file;
    int full, thumbnail;
  } cases[] = {{64 * 48, "rgb.png", 1, 1}, {64 * 48 - 1, "rgb.png", 0, 0}, {100, "rgb.jpg", 0, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.file << " under " << c.limit);
    // All cases run on one session, so each must take the new limit without help from a fresh one.
    settings.maxLoadPixels = c.limit;
    ASSERT_EQ(SetSettings(session, settings), 1);
    EXPECT_EQ(LoadFile(session, folder.Windows(c.file), 0, 0), c.full) << LoadingText(session);
    if (!c.full) {
      EXPECT_EQ(LoadingText(session),
                "the picture's 64 x 48 pixels are more than a load may take (" + std::to_string(c.limit) + ")");
    }
    EXPECT_EQ(LoadThumbnail(session, folder.Windows(c.file), 16, 16, kResampleBilinear), c.thumbnail)
        << LoadingText(session);
    PictureInfo info;
    if (c.thumbnail) {
      ASSERT_EQ(GetPictureInfo(session, info), 1);
      EXPECT_EQ(std::pair(info.width, info.height), std::pair(16, 12));
    }
  }
  // Another session keeps the default.
  OwnedSession other;
  // This picture has 3072 pixels and the first session's limit is 100 by now, so a limit shared
  // between sessions would make this load fail.
  EXPECT_EQ(LoadFile(other, folder.Windows("rgb.png"), 0, 0), 1);
}

// A memory load with a box at page 0 goes through the thumbnail maker for
// every kind, with or without a hint.
TEST_F(LoadingFilesTest, MemoryLoadsOfEveryKindScaleIntoTheirBox) {
  const struct {
    const char* file;
    const char* hint;
    int format;
  } cases[] = {{"m.png", "PNG", kFormatPNG},
               {"rgb.gif", nullptr, kFormatGIF},
               {"rgb.tif", "TIF", kFormatTIFF},
               {"rgb.webp", nullptr, kFormatWebP}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    // vips chooses the format to write from the extension, so one command makes all four kinds
    // from the same pixels.
    ASSERT_TRUE(Vips(std::string("copy rgb.png ") + c.file));
    const std::vector<unsigned char> bytes = folder.Read(c.file);
    OwnedSession session;
    ASSERT_EQ(LoadMemory(session, bytes.data(), bytes.size(), 0, c.hint, 32, 32, kResampleBilinear), 1)
        << LoadingText(session);
    PictureInfo info;
    ASSERT_EQ(GetPictureInfo(session, info), 1);
    EXPECT_EQ(std::pair(info.width, info.height), std::pair(32, 24));
    // The scaled load still reports the source's full size, and below it the source's format, not
    // those of a thumbnail made on the way.
    EXPECT_EQ(std::pair(info.originalWidth, info.originalHeight), std::pair(ULONG(64), ULONG(48)));
    EXPECT_EQ(info.format, c.format);
  }
}

// A GIF whose screen claims width x height and whose one image, at the
// screen's corner, claims frameWidth x frameHeight; one pixel of LZW data.
std::vector<unsigned char> LoadingGifWithFrame(unsigned width, unsigned height, unsigned frameWidth,
                                               unsigned frameHeight) {
  std::vector<unsigned char> gif = LoadingClaimingGif(width, height);
  // Bytes 24 to 27 are the image's own width and height, low byte first. The screen's size in
  // bytes 6 to 9 stays as claimed, so the two can differ.
  gif[24] = (unsigned char)(frameWidth & 0xFF);
  gif[25] = (unsigned char)(frameWidth >> 8);
  gif[26] = (unsigned char)(frameHeight & 0xFF);
  gif[27] = (unsigned char)(frameHeight >> 8);
  return gif;
}

// A PNG whose header claims width x height grey pixels of one bit, with a few bytes of data.
std::vector<unsigned char> LoadingClaimingPng(unsigned width, unsigned height) {
  std::vector<unsigned char> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<unsigned char> header;
  // PNG stores the sides as 32-bit numbers with the high byte first, the opposite order to GIF.
  for (unsigned side : {width, height})
    for (int shift : {24, 16, 8, 0}) header.push_back((unsigned char)(side >> shift));
  header.insert(header.end(), {1, 0, 0, 0, 0});
  LoadingAppendChunk(png, "IHDR", header);
  LoadingAppendChunk(png, "IDAT", {0x78, 0x9C, 0x63, 0x00, 0x00, 0x00, 0x01, 0x00, 0x01});
  LoadingAppendChunk(png, "IEND", {});
  return png;
}

// A picture within the pixel limit whose declared size its bytes could not
// fill at the format's best compression (LZW's 4096 pixels per 12-bit code,
// deflate's 258 bytes per two bits) is refused before anything is decoded:
// a GIF of 35 bytes claiming 16000 x 16000 once decoded for 40 s in 2 GB.
TEST_F(LoadingFilesTest, APictureItsBytesCannotFillIsRefusedBeforeItIsDecoded) {
  // All three stay within the 500 million limit, at 256 or 242 million pixels, so that check can't
  // be what refuses them. A GIF of 35 bytes has 280 bits, room for 23 codes of 12 bits or about
  // 94,000 pixels.
  const struct {
    const char* name;
    std::vector<unsigned char> bytes;
  } files[] = {{"frame.gif", LoadingClaimingGif(16000, 16000)},
               {"wide.gif", LoadingClaimingGif(22000, 22000 / 2)},
               {"claims.png", LoadingClaimingPng(16000, 16000)}};
  const long before = LoadingPeakKilobytes();
  for (const auto& file : files) {
    folder.Write(file.name, file.bytes);
    // Takes what follows the dot, so "frame.gif" gives "gif"; the hint is in lower case here,
    // unlike in the other tests.
    const std::string hint = std::string(file.name).substr(std::string(file.name).find('.') + 1);
    const struct {
      const char* name;
      std::function<int(Session)> load;
    } loads[] = {
        {"file", [&](Session s) { return LoadFile(s, folder.Windows(file.name), 0, 0); }},
        {"thumbnail", [&](Session s) { return LoadThumbnail(s, folder.Windows(file.name), 160, 120, 0); }},
        {"memory", [&](Session s) { return LoadMemory(s, file.bytes.data(), file.bytes.size(), 0, hint.c_str(), 0, 0, 0); }},
        {"memory box", [&](Session s) { return LoadMemory(s, file.bytes.data(), file.bytes.size(), 0, nullptr, 160, 120, 0); }},
    };
    for (const auto& load : loads) {
      SCOPED_TRACE(testing::Message() << file.name << " by " << load.name);
      OwnedSession session;
      ASSERT_EQ(LoadFile(session, folder.Windows("rgb.png"), 0, 0), 1);
      EXPECT_EQ(load.load(session), 0);
      EXPECT_EQ(LoadingText(session), "the file's data cannot fill the picture it declares");
      EXPECT_FALSE(HasPicture(session));
    }
  }
  // Decoded at even one byte per pixel, a GIF of 16000 x 16000 would take 256 MB, eight times this
  // bound.
  EXPECT_LT(LoadingPeakKilobytes() - before, 32 * 1024);
}

// Pictures as compressible as their encoders make them still load: one
// colour over 4000 x 4000 pixels, and small pictures of a few bytes (a
// screen of 16000 x 16000 around one image of 2 x 2 is the image's size).
TEST_F(LoadingFilesTest, PicturesTheirBytesCanFillStillLoad) {
  ASSERT_TRUE(Vips("black flat.v 4000 4000"));
  ASSERT_TRUE(Vips("copy flat.v flat.gif"));
  // The strongest deflate level brings the file as near to the format's best compression as this
  // encoder gets, which tests the estimate from the side where it must not refuse.
  ASSERT_TRUE(Vips("copy flat.v flat.png[compression=9]"));
  ASSERT_TRUE(Vips("copy rgb.png rgb.gif"));
  // 1600 pixels are within what 35 bytes could hold, so the file loads although its data has just
  // one pixel. The check asks what the size of the data allows, not what it really contains.
  folder.Write("small.gif", LoadingClaimingGif(40, 40));
  // If the check used the screen's 256 million pixels instead of the image's four, this file would
  // be refused.
  folder.Write("screen.gif", LoadingGifWithFrame(16000, 16000, 2, 2));
  for (const char* name : {"flat.gif", "flat.png", "rgb.gif", "small.gif", "screen.gif"}) {
    OwnedSession session;
    EXPECT_EQ(LoadFile(session, folder.Windows(name), 0, 0), 1) << name << ": " << LoadingText(session);
    // The thumbnail path must let the same files through, including those smaller than the box of
    // 64 x 64.
    EXPECT_EQ(LoadThumbnail(session, folder.Windows(name), 64, 64, 0), 1) << name << ": " << LoadingText(session);
  }
}

}  // namespace
