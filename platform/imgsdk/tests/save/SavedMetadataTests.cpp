/*
 * Saves pictures in several formats, lets exiftool add or read metadata in the files, and checks
 * that values survive loading and saving again. The first test runs a table of formats through two
 * load and save rounds over the same path and then a save to memory. The others cover the embedded
 * profile beside EXIF, and a save that must fail without touching the existing file. Expected text
 * depends on the order of the tags in the exiftool call, so the two have to change together.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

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

// Widens the name char by char, which is right for ASCII names but would garble UTF-8 ones.
CString SavedMetadataWin(const TestFolder& folder, const std::string& name) {
  return CString(folder.Win(std::u16string(name.begin(), name.end())));
}

// Three ramps that wrap at 256 make neighbouring pixels differ, so shifted or swapped samples
// show. Pixel 100 is 300, 700 and 155 before the cast, stored as 44, 188 and 155.
std::vector<BYTE> SavedMetadataPattern() {
  std::vector<BYTE> rgb;
  for (int i = 0; i < 24 * 16; ++i) {
    rgb.push_back(BYTE(i * 3));
    rgb.push_back(BYTE(i * 7));
    rgb.push_back(BYTE(255 - i));
  }
  return rgb;
}

bool SavedMetadataPicture(Session session) { return imaging_test::LoadRgb(session, 24, 16, SavedMetadataPattern()); }

// Reads the settings first so the other fields keep their values; false means that one of the two
// calls failed.
bool SavedMetadataAutoRotate(Session session, bool on) {
  SessionSettings settings;
  if (GetSettings(session, settings) != 1) return false;
  settings.autoRotate = on;
  return SetSettings(session, settings) == 1;
}

// A packet of its own: a list in a standard namespace and a property in one
// no tool knows.
const char kSavedMetadataPacket[] =
    "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
    "<rdf:Description rdf:about=\"\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\""
    " xmlns:orv=\"http://example.org/orvida-test/1.0/\" orv:Project=\"Harbour\">"
    "<dc:subject><rdf:Bag><rdf:li>sun</rdf:li><rdf:li>sea</rdf:li></rdf:Bag></dc:subject>"
    "</rdf:Description></rdf:RDF></x:xmpmeta>";

// The values the user's file carries, as exiftool prints them.
const char kSavedMetadataValues[] = "Canon\nEOS R5\n2021:05:06 07:08:09\n6\nalpha, beta\nAnn Example\nsun, sea\nHarbour\n";

// -n prints the orientation as the number 6 instead of a phrase, and -s3 drops the tag names. The
// order of the tags here is the order of the lines in kSavedMetadataValues.
std::string SavedMetadataRead(const std::string& posixPath) {
  return testsupport::ToolOutput({"exiftool", "-s3", "-n", "-EXIF:Make", "-EXIF:Model", "-EXIF:DateTimeOriginal",
                             "-EXIF:Orientation", "-IPTC:Keywords", "-IPTC:By-line", "-XMP-dc:Subject",
                             "-XMP-orv:Project", posixPath});
}

struct SavedMetadataCase {
  int code;
  const char* name;
  // False for formats whose pixels may change in a save; their samples are loaded but not
  // compared.
  bool lossless = true;
};

// Every format the savers write that holds EXIF, IPTC and XMP (JPEG's
// segments go in byte for byte besides; see SaveMetadataTests).
const SavedMetadataCase kSavedMetadataCases[] = {
    {kFormatTIFF, "user.tif"}, {kFormatTIFFLZW, "user.tif"},       {kFormatTIFFDeflate, "user.tif"},
    {kFormatPNG, "user.png"},  {kFormatPNGInterlaced, "user.png"}, {kFormatJPEG2000, "user.jp2", false},
    {kFormatPSD, "user.psd"},  {kFormatJPEG, "user.jpg", false},
};

TEST(SdkSavedMetadata, ReSavesOverTheUsersFileKeepEveryValue) {
  for (const SavedMetadataCase& c : kSavedMetadataCases) {
    SCOPED_TRACE(c.name + std::string(" code ") + std::to_string(c.code));
    TestFolder folder;
    folder.Write("packet.xmp", kSavedMetadataPacket);
    const std::string file = folder.Posix(c.name);
    const CString path = SavedMetadataWin(folder, c.name);
    {
      // The inner scope ends this session before exiftool rewrites the file, so the later load
      // comes from a session that never held the picture.
      OwnedSession maker;
      ASSERT_TRUE(SavedMetadataPicture(maker));
      ASSERT_EQ(SaveFile(maker, path, c.code, false), 1) << save_test::ErrorOf(maker);
    }
    // "Orientation#=" takes the raw number, the repeated Keywords arguments build a list of two,
    // and "-XMP<=" takes the whole packet from the file.
    testsupport::ToolOutput({"exiftool", "-q", "-q", "-overwrite_original", "-EXIF:Make=Canon", "-EXIF:Model=EOS R5",
                        "-EXIF:DateTimeOriginal=2021:05:06 07:08:09", "-EXIF:Orientation#=6", "-IPTC:Keywords=alpha",
                        "-IPTC:Keywords=beta", "-IPTC:By-line=Ann Example", "-XMP<=" + folder.Posix("packet.xmp"),
                        file});
    // Proves that exiftool stored every value before the code under test sees the file, so a later
    // mismatch comes from the load or the save.
    ASSERT_EQ(SavedMetadataRead(file), kSavedMetadataValues);
    // Set after exiftool has finished, so its own rewriting of the file has no part in the mode
    // checked at the end.
    ASSERT_EQ(::chmod(file.c_str(), 0640), 0);

    OwnedSession s;
    // Orientation 6 asks for a quarter turn. With rotation on load, the samples would no longer
    // match the pattern.
    ASSERT_TRUE(SavedMetadataAutoRotate(s, false));
    // Twice: the second load reads what the first save wrote.
    for (int round = 0; round < 2; ++round) {
      SCOPED_TRACE("round " + std::to_string(round));
      ASSERT_EQ(LoadFile(s, path, 0, 0), 1) << save_test::ErrorOf(s);
      // Writing the metadata left the pixels' structures intact.
      std::vector<BYTE> samples;
      ASSERT_EQ(GetSamples(s, samples), 1);
      // JPEG and the JPEG 2000 case are left out, since their encoding may alter samples.
      if (c.lossless) {
        EXPECT_EQ(samples, SavedMetadataPattern());
      }
      ASSERT_EQ(SaveFile(s, path, c.code, false), 1) << save_test::ErrorOf(s);
      EXPECT_EQ(SavedMetadataRead(file), kSavedMetadataValues);
    }
    // Rewritten in place before the move: the user's permission bits stay.
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    // The mask keeps the permission, set-id and sticky bits and drops the file type that st_mode
    // also carries.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    std::vector<BYTE> bytes;
    // Saving to memory has to carry the same metadata; the bytes go to a file because exiftool is
    // given a path.
    ASSERT_EQ(SaveMemory(s, c.code, bytes), 1) << save_test::ErrorOf(s);
    folder.Write(std::string("memory") + c.name, std::string(bytes.begin(), bytes.end()));
    EXPECT_EQ(SavedMetadataRead(folder.Posix(std::string("memory") + c.name)), kSavedMetadataValues);
  }
}

TEST(SdkSavedMetadata, TheProfileStaysAsTheEncoderEmbedsItBesideTheOtherParts) {
  const std::string profile = "/usr/share/color/icc/ghostscript/srgb.icc";
  if (!std::filesystem::exists(profile)) GTEST_SKIP() << "no sRGB profile installed";
  TestFolder folder;
  std::filesystem::copy_file(profile, folder.Posix("profile.icc"));
  const std::string icc = folder.Read("profile.icc");
  // EXIF as the loaders keep it: IFD0 with Artist (0x013B, ASCII, "Ann" inline).
  const std::vector<BYTE> exif = {'E', 'x', 'i', 'f', 0, 0, 'I', 'I', 42, 0, 8, 0, 0, 0,  //
                                  1, 0, 0x3B, 0x01, 2, 0, 4, 0, 0, 0, 'A', 'n', 'n', 0, 0, 0, 0, 0};
  for (const SavedMetadataCase& c : {SavedMetadataCase{kFormatPNG, "p.png"}, SavedMetadataCase{kFormatTIFF, "t.tif"}}) {
    SCOPED_TRACE(c.name);
    OwnedSession s;
    ASSERT_TRUE(SavedMetadataPicture(s));
    ASSERT_EQ(SetMetadata(s, Metadata::ICC, reinterpret_cast<const BYTE*>(icc.data()), icc.size()), 1);
    ASSERT_EQ(SetMetadata(s, Metadata::EXIF, exif.data(), exif.size()), 1);
    // Built once and run after both saves, as the second save writes over the same path.
    const std::vector<std::string> read = {"exiftool", "-s3", "-EXIF:Artist", "-ICC_Profile:ProfileDescription",
                                           folder.Posix(c.name)};
    ASSERT_EQ(SaveFile(s, SavedMetadataWin(folder, c.name), c.code, false), 1) << save_test::ErrorOf(s);
    EXPECT_EQ(testsupport::ToolOutput(read), "Ann\nArtifex Software sRGB ICC Profile\n");
    SessionSettings settings;
    ASSERT_EQ(GetSettings(s, settings), 1);
    settings.embedICCOnSave = false;
    ASSERT_EQ(SetSettings(s, settings), 1);
    ASSERT_EQ(SaveFile(s, SavedMetadataWin(folder, c.name), c.code, false), 1) << save_test::ErrorOf(s);
    // The profile's line is gone while the artist remains, so leaving out the profile must not
    // drop the EXIF.
    EXPECT_EQ(testsupport::ToolOutput(read), "Ann\n");
  }
}

TEST(SdkSavedMetadata, MetadataThatCannotBeWrittenFailsTheSaveAndKeepsTheOriginal) {
  TestFolder folder;
  OwnedSession s;
  ASSERT_TRUE(SavedMetadataPicture(s));
  ASSERT_EQ(SaveFile(s, SavedMetadataWin(folder, "kept.tif"), kFormatTIFF, false), 1) << save_test::ErrorOf(s);
  const std::string original = folder.Read("kept.tif");
  // No TIFF structure after the name: nothing Exiv2 could write back.
  const std::string broken("Exif\0\0not a tiff header", 23);
  // The length 23 is six bytes of "Exif" with two NULs plus 17 of text. Setting the block
  // succeeds; the failure is expected at the save.
  ASSERT_EQ(SetMetadata(s, Metadata::EXIF, reinterpret_cast<const BYTE*>(broken.data()), broken.size()), 1);
  // The PNG round also aims at kept.tif: the code picks the format, not the extension, so both
  // rounds endanger the same file.
  for (int code : {kFormatTIFF, kFormatPNG}) {
    SCOPED_TRACE(code);
    EXPECT_EQ(SaveFile(s, SavedMetadataWin(folder, "kept.tif"), code, false), 0);
    EXPECT_FALSE(GetLastErrorText(s).IsEmpty());
    // Filled beforehand, so that finding it empty shows the failing call cleared it.
    std::vector<BYTE> bytes = {1, 2, 3};
    EXPECT_EQ(SaveMemory(s, code, bytes), 0);
    EXPECT_TRUE(bytes.empty());
  }
  EXPECT_EQ(folder.Read("kept.tif"), original);
  // Nothing of the failed saves is left beside it.
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder.Posix()))
    names.push_back(entry.path().filename().string());
  // Comparing the full listing catches a leftover temporary file whatever its name.
  EXPECT_EQ(names, std::vector<std::string>{"kept.tif"});
}

}  // namespace
