/*
 * Puts EXIF, XMP, IPTC and ICC bytes into a session, saves it as JPEG and checks the result twice:
 * a small segment walker compares exact payloads, and exiftool shows that another reader
 * understands them. The other tests cover reading a profile's description and the chroma sampling
 * recorded in the frame header. Settings are changed by reading the whole struct, editing a field
 * and setting it on the same session, so the picture and its metadata carry over from one save to
 * the next.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "ImagingTestSession.h"
#include "SaveTestTools.h"
#include "imgsdk/ImagingCodec.h"
#include "testsupport/TestFolder.h"

using namespace plat::img;
using imaging_test::OwnedSession;
using testsupport::TestFolder;

namespace {

std::vector<BYTE> SaveMetadataBytes(const std::string& text) { return std::vector<BYTE>(text.begin(), text.end()); }

// EXIF as the loaders keep it: "Exif\0\0", a little-endian TIFF header and
// IFD0 with one entry, Artist (0x013B, ASCII, 4 bytes inline: "Ann").
const std::vector<BYTE> kExif = {'E', 'x', 'i', 'f', 0, 0, 'I', 'I', 42, 0, 8, 0, 0, 0,  //
                                 1, 0, 0x3B, 0x01, 2, 0, 4, 0, 0, 0, 'A', 'n', 'n', 0, 0, 0, 0, 0};
// The label is an attribute in the xmp namespace, which is where exiftool's -XMP:Label finds the
// value "Kept".
const std::string kXmp =
    "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
    "<rdf:Description rdf:about=\"\" xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\" xmp:Label=\"Kept\"/>"
    "</rdf:RDF></x:xmpmeta>";
// IPTC records: 2:120, the caption.
const std::vector<BYTE> kIptc = {0x1C, 2, 120, 0, 5, 'H', 'e', 'l', 'l', 'o'};

// The payload of the first segment with the marker whose payload starts with the name.
std::vector<BYTE> SaveMetadataSegment(const std::string& jpeg, BYTE marker, const std::string& name) {
  // The first two bytes are the start-of-image marker, which has no length field, so the walk
  // begins after them.
  size_t at = 2;
  // Stops at the start of scan (0xDA): compressed data follows it, and that can't be walked by
  // segment lengths.
  while (at + 4 <= jpeg.size() && BYTE(jpeg[at]) == 0xFF && BYTE(jpeg[at + 1]) != 0xDA) {
    // The length is big-endian and counts its own two bytes but not the marker. Bytes 00 10 give
    // 16, so the payload is 14 bytes and the next marker lies 18 bytes on.
    const size_t length = size_t(BYTE(jpeg[at + 2])) << 8 | BYTE(jpeg[at + 3]);
    const std::string payload = jpeg.substr(at + 4, length - 2);
    if (BYTE(jpeg[at + 1]) == marker && payload.compare(0, name.size(), name) == 0)
      return std::vector<BYTE>(payload.begin() + long(name.size()), payload.end());
    at += 2 + length;
  }
  // Empty also results when a segment holds the name and nothing after it, so callers can't tell
  // that from a missing segment.
  return {};
}

TEST(SdkSaveMetadata, AJpegKeepsTheStoresExifXmpIptcAndProfileUnchanged) {
  const std::string profile = "/usr/share/color/icc/ghostscript/srgb.icc";
  if (!std::filesystem::exists(profile)) GTEST_SKIP() << "no sRGB profile installed";
  TestFolder folder;
  folder.Write("profile.icc", std::string());
  // The copy must be allowed to overwrite, because the line before has already created an empty
  // file of that name.
  std::filesystem::copy_file(profile, folder.Posix("profile.icc"), std::filesystem::copy_options::overwrite_existing);
  const std::string iccText = folder.Read("profile.icc");
  OwnedSession s;
  ASSERT_EQ(NewPicture(s, 40, 30, RGB(200, 100, 50)), 1);
  const std::vector<BYTE> xmp = SaveMetadataBytes(kXmp), icc = SaveMetadataBytes(iccText);
  ASSERT_EQ(SetMetadata(s, Metadata::EXIF, kExif.data(), kExif.size()), 1);
  ASSERT_EQ(SetMetadata(s, Metadata::XMP, xmp.data(), xmp.size()), 1);
  ASSERT_EQ(SetMetadata(s, Metadata::IPTC, kIptc.data(), kIptc.size()), 1);
  ASSERT_EQ(SetMetadata(s, Metadata::ICC, icc.data(), icc.size()), 1);
  ASSERT_EQ(SaveFile(s, CString(folder.Win(u"m.jpg")), kFormatJPEG, false), 1) << save_test::ErrorOf(s);
  const std::string jpeg = folder.Read("m.jpg");
  // Byte for byte where the segments hold them.
  EXPECT_EQ(SaveMetadataSegment(jpeg, 0xE1, std::string("Exif\0\0", 6)),
            std::vector<BYTE>(kExif.begin() + 6, kExif.end()));
  // 28 characters and the closing NUL make 29. The explicit length keeps the NUL in the string,
  // which would otherwise end before it.
  EXPECT_EQ(SaveMetadataSegment(jpeg, 0xE1, std::string("http://ns.adobe.com/xap/1.0/\0", 29)),
            SaveMetadataBytes(kXmp));
  // The two bytes after the NUL are the chunk number and the chunk count, so this matches a
  // profile stored as chunk 1 of 1. A profile split over several segments would not match.
  EXPECT_EQ(SaveMetadataSegment(jpeg, 0xE2, std::string("ICC_PROFILE\0\1\1", 14)), SaveMetadataBytes(iccText));
  // And as exiftool reads them.
  const std::string tags = testsupport::ToolOutput({"exiftool", "-s", "-s", "-s", "-EXIF:Artist", "-XMP:Label",
                                               "-IPTC:Caption-Abstract", "-ICC_Profile:ProfileDescription",
                                               folder.Posix("m.jpg")});
  // One line per tag in the order requested, values alone because of the three -s options.
  EXPECT_EQ(tags, "Ann\nKept\nHello\nArtifex Software sRGB ICC Profile\n");

  CString description;
  ASSERT_EQ(GetICCProfileDescription(s, description), 1);
  EXPECT_EQ(std::u16string(description.GetString()), u"Artifex Software sRGB ICC Profile");

  // Without embedding the profile stays out; the other bytes stay in.
  SessionSettings settings;
  // The current settings are read first so that setting them back changes the one field and no
  // other.
  ASSERT_EQ(GetSettings(s, settings), 1);
  settings.embedICCOnSave = false;
  ASSERT_EQ(SetSettings(s, settings), 1);
  std::vector<BYTE> bytes;
  ASSERT_EQ(SaveMemory(s, kFormatJPEGProgressive, bytes), 1);
  const std::string plain(bytes.begin(), bytes.end());
  // The bare name, without NUL or chunk numbers, matches any chunk of a profile, so an empty
  // result rules out a split one too.
  EXPECT_TRUE(SaveMetadataSegment(plain, 0xE2, "ICC_PROFILE").empty());
  EXPECT_FALSE(SaveMetadataSegment(plain, 0xE1, std::string("Exif\0\0", 6)).empty());
}

TEST(SdkSaveMetadata, AProfileDescriptionNeedsAReadableProfile) {
  OwnedSession s;
  CString description;
  // Fails here for want of a picture, and two lines on for want of a profile.
  EXPECT_EQ(GetICCProfileDescription(s, description), 0);
  ASSERT_EQ(NewPicture(s, 2, 2, RGB(0, 0, 0)), 1);
  EXPECT_EQ(GetICCProfileDescription(s, description), 0);
  EXPECT_FALSE(GetLastErrorText(s).IsEmpty());
  const std::vector<BYTE> junk = SaveMetadataBytes("not a profile at all, only some bytes");
  ASSERT_EQ(SetMetadata(s, Metadata::ICC, junk.data(), junk.size()), 1);
  EXPECT_EQ(GetICCProfileDescription(s, description), 0);
  // A failed call must not leave text in the output string.
  EXPECT_TRUE(description.IsEmpty());
}

TEST(SdkSaveMetadata, ChromaFactorsChooseFullOrQuarterChroma) {
  OwnedSession s;
  ASSERT_EQ(NewPicture(s, 32, 32, RGB(10, 200, 90)), 1);
  // The frame header's components: id, factors (high nibble horizontal), table.
  auto lumaFactors = [&]() -> int {
    std::vector<BYTE> jpeg;
    if (SaveMemory(s, kFormatJPEG, jpeg) != 1) return -1;
    // Scans for the baseline frame marker FF C0. From there the length is at +2, precision at +4,
    // height at +5, width at +7, component count at +9, the first component's id at +10 and its
    // factors at +11.
    for (size_t i = 2; i + 11 < jpeg.size(); ++i)
      if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xC0) return jpeg[i + 11];
    return -1;
  };
  // 0x22 is two by two luma samples for each chroma sample, so chroma has a quarter of the pixels.
  // The 0x11 expected below is one to one.
  EXPECT_EQ(lumaFactors(), 0x22);
  SessionSettings settings;
  ASSERT_EQ(GetSettings(s, settings), 1);
  const BYTE full[6] = {1, 1, 1, 1, 1, 1};
  std::copy(full, full + 6, settings.chroma);
  ASSERT_EQ(SetSettings(s, settings), 1);
  EXPECT_EQ(lumaFactors(), 0x11);
}

}  // namespace
