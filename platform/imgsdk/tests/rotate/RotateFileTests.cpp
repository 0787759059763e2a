/*
 * Turns picture files in place with RotateFile and compares the result with independent
 * references: jpegtran for lossless JPEG turns, RotateTurned for the rest. RotateMakeFile writes a
 * tagged picture, RotateDecode reads its samples before or after the turn, and RotateTag asks
 * exiftool which metadata survived. Each test works in its own TestFolder, whose listing also
 * shows whether a temporary file stayed behind. Since RotateFile overwrites its input, anything
 * needed from the original must be read before the call.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "ImagingTestSession.h"
#include "imgsdk/ImagingCodec.h"
#include "imgsdk/ImagingRotate.h"
#include "testsupport/TestFolder.h"
#include "testsupport/ToolOutput.h"
#include "win32/TextConv.h"

using namespace plat::img;
using imaging_test::OwnedSession;
using testsupport::TestFolder;
using testsupport::ToolOutput;

namespace {

// The SDK takes the folder's Windows form of a path, while the command-line tools get the Posix
// form of the same file.
CString RotateWin(const TestFolder& folder, const std::string& name) {
  return CString(folder.Win(plat::FromUtf8(name)).c_str());
}

// A smooth picture (a JPEG errs little on it) whose corners all differ.
std::vector<BYTE> RotatePattern(int width, int height) {
  std::vector<BYTE> rgb;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      rgb.insert(rgb.end(), {BYTE(40 + 160 * x / width), BYTE(40 + 160 * y / height), BYTE(120)});
  return rgb;
}

// Writes a picture file of the pattern in the format, with EXIF, IPTC and XMP
// values written by exiftool.
bool RotateMakeFile(const TestFolder& folder, const std::string& name, int width, int height, int code) {
  OwnedSession session;
  if (!imaging_test::LoadRgb(session, width, height, RotatePattern(width, height))) return false;
  if (SaveFile(session, RotateWin(folder, name), code, false) != 1) return false;
  // Without -overwrite_original exiftool would keep a backup beside the file, and the tests that
  // compare the folder's entries would fail.
  ToolOutput({"exiftool", "-q", "-overwrite_original", "-EXIF:Artist=Ann Turner", "-IPTC:Keywords=harbour",
              "-XMP-dc:Title=Quay at dusk", folder.Posix(name)});
  return true;
}

// Top-down 8-bit RGB samples of a file as the SDK decodes it (no turn).
std::vector<BYTE> RotateDecode(const CString& path, int& width, int& height) {
  // Automatic rotation is switched off so that an Orientation tag cannot turn the samples and hide
  // what RotateFile did. The settings are read first, so the other values stay as they were. On
  // failure the result is empty and width and height are left untouched.
  OwnedSession session;
  SessionSettings settings;
  GetSettings(session, settings);
  settings.autoRotate = false;
  SetSettings(session, settings);
  std::vector<BYTE> samples;
  PictureInfo info;
  if (LoadFile(session, path, 0, 0) != 1 || GetPictureInfo(session, info) != 1) return samples;
  width = info.width;
  height = info.height;
  GetSamples(session, samples);
  return samples;
}

// The pattern turned clockwise by the code, as RGB samples.
std::vector<BYTE> RotateTurned(const std::vector<BYTE>& rgb, int w, int h, int code) {
  std::vector<BYTE> out(rgb.size());
  // A quarter turn swaps the sides, so the output row length is the old height.
  const int outW = code == kRotate180 ? w : h;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // Maps a source pixel to its target; a code other than 90 or 180 is taken as 270. In a 9 x 5
      // picture the top left pixel goes to (4, 0) at 90, (8, 4) at 180 and (0, 8) at 270.
      const int dx = code == kRotate90 ? h - 1 - y : code == kRotate180 ? w - 1 - x : y;
      const int dy = code == kRotate90 ? x : code == kRotate180 ? h - 1 - y : w - 1 - x;
      for (int k = 0; k < 3; ++k) out[(size_t(dy) * outW + dx) * 3 + k] = rgb[(size_t(y) * w + x) * 3 + k];
    }
  return out;
}

int RotateMaxDifference(const std::vector<BYTE>& a, const std::vector<BYTE>& b) {
  // 256 is one more than two bytes can differ, so a wrong size or an empty decode fails whatever
  // tolerance the caller allows.
  if (a.size() != b.size() || a.empty()) return 256;
  int most = 0;
  for (size_t i = 0; i < a.size(); ++i) most = std::max(most, std::abs(int(a[i]) - int(b[i])));
  return most;
}

std::string RotateTag(const TestFolder& folder, const std::string& name, const std::string& tag) {
  // -s3 prints the bare value and -n keeps it numeric, such as 6 for an orientation. A tag that is
  // absent yields an empty string.
  std::string value = ToolOutput({"exiftool", "-s3", "-n", "-" + tag, folder.Posix(name)});
  while (!value.empty() && (value.back() == '\n' || value.back() == '\r')) value.pop_back();
  return value;
}

// Indexed by the rotation code, so the order must follow the values of the kRotate constants.
const char* const kRotateJpegtranTurns[] = {"", "90", "180", "270"};

}  // namespace

TEST(SdkRotateFile, JpegsOfWholeBlocksTurnLikeJpegtranPerfectAndKeepTheirMetadata) {
  TestFolder folder;
  for (int code : {kRotate90, kRotate180, kRotate270}) {
    // Made afresh for each turn, because the previous round rotated it in place. 64 x 48 is
    // exactly 4 x 3 blocks of 16 x 16, so no edge block stands in the way of a lossless turn.
    ASSERT_TRUE(RotateMakeFile(folder, "a.jpg", 64, 48, kFormatJPEG));
    const std::string reference =
        ToolOutput({"jpegtran", "-rotate", kRotateJpegtranTurns[code], "-perfect", "-outfile",
                    folder.Posix("expected.jpg"), folder.Posix("a.jpg")});
    // With -perfect jpegtran refuses a turn it cannot do without loss, so the file's existence
    // confirms that the reference is lossless.
    ASSERT_TRUE(folder.Exists("expected.jpg"));
    CString error;
    ASSERT_EQ(RotateFile(RotateWin(folder, "a.jpg"), code, true, false, false, error), 1)
        << plat::ToUtf8(std::u16string_view(error.GetString()));
    int w = 0, h = 0, ew = 0, eh = 0;
    const std::vector<BYTE> ours = RotateDecode(RotateWin(folder, "a.jpg"), w, h);
    const std::vector<BYTE> theirs = RotateDecode(RotateWin(folder, "expected.jpg"), ew, eh);
    EXPECT_EQ(w, code == kRotate180 ? 64 : 48) << code;
    EXPECT_EQ(w, ew);
    EXPECT_EQ(h, eh);
    EXPECT_FALSE(ours.empty());
    // Exact equality is right here: a lossless turn rearranges coefficients and does not encode
    // the samples again.
    EXPECT_EQ(ours, theirs) << "turn " << code;
    EXPECT_EQ(RotateTag(folder, "a.jpg", "EXIF:Artist"), "Ann Turner");
    EXPECT_EQ(RotateTag(folder, "a.jpg", "IPTC:Keywords"), "harbour");
    EXPECT_EQ(RotateTag(folder, "a.jpg", "XMP-dc:Title"), "Quay at dusk");
    // Only the finished file is left: no temporary file beside it.
    EXPECT_EQ(folder.Entries(), (std::vector<std::string>{"a.jpg", "expected.jpg"}));
    // Removed so that the existence check in the next round cannot pass on this round's reference.
    std::remove(folder.Posix("expected.jpg").c_str());
  }
}

TEST(SdkRotateFile, JpegsOfPartialBlocksLoseNoRowOrColumn) {
  TestFolder folder;
  struct Case {
    int width, height, code;
  };
  // 4:2:0 blocks are 16 x 16: each size leaves a partial block on the edge the turn moves.
  const Case cases[] = {{70, 45, kRotate90}, {70, 45, kRotate180}, {70, 45, kRotate270}, {64, 45, kRotate90},
                        {70, 48, kRotate270}};
  // 70 is four blocks plus 6 columns and 45 is two blocks plus 13 rows. A turn by 90 brings the
  // bottom row to the left edge, and one by 270 brings the right column to the top, so the partial
  // blocks would end up at the start of a side.
  for (const Case& c : cases) {
    ASSERT_TRUE(RotateMakeFile(folder, "b.jpg", c.width, c.height, kFormatJPEG));
    int w0 = 0, h0 = 0;
    // The reference is the decoded JPEG rather than the pattern, so the tolerance covers only the
    // loss of the second encoding.
    const std::vector<BYTE> before = RotateDecode(RotateWin(folder, "b.jpg"), w0, h0);
    CString error;
    ASSERT_EQ(RotateFile(RotateWin(folder, "b.jpg"), c.code, true, false, false, error), 1)
        << plat::ToUtf8(std::u16string_view(error.GetString()));
    int w = 0, h = 0;
    const std::vector<BYTE> after = RotateDecode(RotateWin(folder, "b.jpg"), w, h);
    const bool across = c.code != kRotate180;
    EXPECT_EQ(w, across ? c.height : c.width) << c.width << "x" << c.height << " " << c.code;
    EXPECT_EQ(h, across ? c.width : c.height);
    // Encoded once more at high quality: close to the turned original everywhere, edges included.
    EXPECT_LE(RotateMaxDifference(after, RotateTurned(before, w0, h0, c.code)), 10) << c.code;
    EXPECT_EQ(RotateTag(folder, "b.jpg", "EXIF:Artist"), "Ann Turner");
    EXPECT_EQ(RotateTag(folder, "b.jpg", "IPTC:Keywords"), "harbour");
    EXPECT_EQ(RotateTag(folder, "b.jpg", "XMP-dc:Title"), "Quay at dusk");
  }
}

TEST(SdkRotateFile, AGreyJpegOfPartialBlocksStaysGrey) {
  TestFolder folder;
  OwnedSession session;
  ASSERT_TRUE(imaging_test::LoadRgb(session, 30, 21, RotatePattern(30, 21)));
  ASSERT_EQ(ConvertToGrey(session), 1);
  ASSERT_EQ(SaveFile(session, RotateWin(folder, "g.jpg"), kFormatJPEG, false), 1);
  int w0 = 0, h0 = 0;
  const std::vector<BYTE> before = RotateDecode(RotateWin(folder, "g.jpg"), w0, h0);
  CString error;
  ASSERT_EQ(RotateFile(RotateWin(folder, "g.jpg"), kRotate90, true, false, false, error), 1)
      << plat::ToUtf8(std::u16string_view(error.GetString()));
  // libvips must count a single band: the re-encoding may not widen grey to three channels.
  EXPECT_EQ(ToolOutput({"vipsheader", "-f", "bands", folder.Posix("g.jpg")}), "1\n");
  int w = 0, h = 0;
  const std::vector<BYTE> after = RotateDecode(RotateWin(folder, "g.jpg"), w, h);
  EXPECT_EQ(w, 21);
  EXPECT_EQ(h, 30);
  // Grey samples, one byte a pixel: turned like the three-byte ones, one channel at a time.
  ASSERT_EQ(after.size(), before.size());
  // The new row is x and the new column 20 - y, with 21 samples a row. The top left sample thus
  // moves to index 20, and the bottom right one, at (29, 20), to 29 * 21 = 609.
  for (int y = 0; y < h0; ++y)
    for (int x = 0; x < w0; ++x)
      EXPECT_NEAR(after[size_t(x) * 21 + size_t(20 - y)], before[size_t(y) * 30 + size_t(x)], 6) << x << "," << y;
}

TEST(SdkRotateFile, FailuresLeaveTheOriginalByteForByte) {
  TestFolder folder;
  ASSERT_TRUE(RotateMakeFile(folder, "c.jpg", 64, 48, kFormatJPEG));
  const std::string original = folder.Read("c.jpg");
  CString error;
  // A write that breaks off half-way.
  FailNextSaveForTesting();
  // The failure is armed after RotateMakeFile, which saves a file itself and would otherwise use
  // it up.
  EXPECT_EQ(RotateFile(RotateWin(folder, "c.jpg"), kRotate90, true, false, false, error), 0);
  EXPECT_FALSE(error.IsEmpty());
  EXPECT_EQ(folder.Read("c.jpg"), original);
  EXPECT_EQ(folder.Entries(), std::vector<std::string>{"c.jpg"});
  // No rotation, and a rotation that is not known.
  for (int code : {int(kRotateNone), 4, -1}) {
    EXPECT_EQ(RotateFile(RotateWin(folder, "c.jpg"), code, true, false, false, error), 0) << code;
    EXPECT_EQ(folder.Read("c.jpg"), original);
  }
  // A truncated JPEG is not turned into a picture with grey rows.
  folder.Write("cut.jpg", original.substr(0, original.size() * 2 / 3));
  const std::string cut = folder.Read("cut.jpg");
  EXPECT_EQ(RotateFile(RotateWin(folder, "cut.jpg"), kRotate90, true, false, false, error), 0);
  EXPECT_EQ(folder.Read("cut.jpg"), cut);
  // A missing file.
  EXPECT_EQ(RotateFile(RotateWin(folder, "none.jpg"), kRotate90, true, false, false, error), 0);
  EXPECT_FALSE(folder.Exists("none.jpg"));
}

TEST(SdkRotateFile, TheFlagsChooseMarkersProgressionAndOrientation) {
  TestFolder folder;
  ASSERT_TRUE(RotateMakeFile(folder, "d.jpg", 64, 48, kFormatJPEG));
  ToolOutput({"exiftool", "-q", "-overwrite_original", "-n", "-Orientation=6", folder.Posix("d.jpg")});
  CString error;
  // The three turns work on the same file in sequence, so each starts from the tags and encoding
  // the last one left. With the later two flags false, the Orientation tag stays at 6 although the
  // pixels have turned.
  ASSERT_EQ(RotateFile(RotateWin(folder, "d.jpg"), kRotate90, true, false, false, error), 1);
  EXPECT_EQ(RotateTag(folder, "d.jpg", "Orientation"), "6");
  EXPECT_EQ(RotateTag(folder, "d.jpg", "EncodingProcess"), "0");  // baseline
  // Both later flags are set together: the tag is reset to 1 and the file becomes progressive,
  // while the other EXIF values stay.
  ASSERT_EQ(RotateFile(RotateWin(folder, "d.jpg"), kRotate90, true, true, true, error), 1);
  EXPECT_EQ(RotateTag(folder, "d.jpg", "Orientation"), "1");
  EXPECT_EQ(RotateTag(folder, "d.jpg", "EncodingProcess"), "2");  // progressive
  EXPECT_EQ(RotateTag(folder, "d.jpg", "EXIF:Artist"), "Ann Turner");
  // The first flag decides whether metadata is carried over; when it is false, both EXIF and XMP
  // are gone.
  ASSERT_EQ(RotateFile(RotateWin(folder, "d.jpg"), kRotate180, false, false, false, error), 1);
  EXPECT_EQ(RotateTag(folder, "d.jpg", "EXIF:Artist"), "");
  EXPECT_EQ(RotateTag(folder, "d.jpg", "XMP-dc:Title"), "");
}

TEST(SdkRotateFile, APngTurnsInItsOwnFormatPixelForPixel) {
  TestFolder folder;
  ASSERT_TRUE(RotateMakeFile(folder, "e.png", 9, 5, kFormatPNG));
  CString error;
  ASSERT_EQ(RotateFile(RotateWin(folder, "e.png"), kRotate270, true, false, false, error), 1)
      << plat::ToUtf8(std::u16string_view(error.GetString()));
  int w = 0, h = 0;
  // PNG is lossless, so the result can be compared exactly with the computed pattern, without
  // decoding the file first.
  EXPECT_EQ(RotateDecode(RotateWin(folder, "e.png"), w, h), RotateTurned(RotatePattern(9, 5), 9, 5, kRotate270));
  EXPECT_EQ(w, 5);
  EXPECT_EQ(h, 9);
  EXPECT_EQ(ToolOutput({"vipsheader", "-f", "vips-loader", folder.Posix("e.png")}), "pngload\n");
  EXPECT_EQ(RotateTag(folder, "e.png", "XMP-dc:Title"), "Quay at dusk");
  EXPECT_EQ(folder.Entries(), std::vector<std::string>{"e.png"});
}
