// Colour management of the SDK: profiles handed in are checked, conversions
// of each depth, aborts that leave the picture whole, and the profile of a
// file read from its header. Reference profiles: Argyll's sRGB and Adobe
// RGB compatible ones, and libvips' CMYK profile.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "ImagingTestSession.h"
#include "imgsdk/ImagingCodec.h"
#include "imgsdk/ImagingColor.h"
#include "imgsdk/ImagingSdk.h"
#include "testsupport/TestFolder.h"
#include "testsupport/ToolOutput.h"

namespace {

using namespace plat::img;

// Reads the whole file as bytes. A file that cannot be opened gives an empty vector and no error,
// which the size checks in SetUp turn into a failure.
std::vector<BYTE> ColourTestsFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<BYTE>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The file is read at the first call and kept for the whole run, so the returned reference stays
// valid and may be shared between threads that only read it.
const std::vector<BYTE>& ColourTestsSRGB() {
  static const std::vector<BYTE> bytes = ColourTestsFile("/usr/share/color/argyll/ref/sRGB.icm");
  return bytes;
}

const std::vector<BYTE>& ColourTestsAdobe() {
  static const std::vector<BYTE> bytes = ColourTestsFile("/usr/share/color/argyll/ref/ClayRGB1998.icm");
  return bytes;
}

std::vector<BYTE> ColourTestsSamples(Session s) {
  std::vector<BYTE> samples;
  GetSamples(s, samples);
  return samples;
}

// Returns the profile embedded in the session's picture as raw bytes, so the tests can tell byte
// for byte whether a call replaced it or left it.
std::vector<BYTE> ColourTestsIcc(Session s) {
  std::vector<BYTE> icc;
  GetMetadata(s, Metadata::ICC, icc);
  return icc;
}

// Checks the reference profiles before each test of the fixture. A fatal failure in SetUp keeps
// the test body from running, so a machine without these profiles fails here and not later as a
// refused conversion.
class ColourTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_GT(ColourTestsSRGB().size(), 128u);
    ASSERT_GT(ColourTestsAdobe().size(), 128u);
  }
};

TEST_F(ColourTest, OnlyBytesLittleCMSOpensAreTakenAsProfiles) {
  imaging_test::OwnedSession s;
  ASSERT_TRUE(imaging_test::LoadRgb(s, 2, 1, {200, 30, 90, 10, 250, 20}));
  const std::vector<BYTE> junk(600, 'x');
  EXPECT_EQ(SetICCProfile(s, junk.data(), junk.size()), 0);
  EXPECT_FALSE(GetLastErrorText(s).IsEmpty());
  EXPECT_EQ(SetICCProfile(s, nullptr, 0), 0);
  // Neither the junk nor the null profile may leave anything attached to the picture.
  EXPECT_EQ(HasICCProfile(s), 0);
  ASSERT_EQ(SetICCProfile(s, ColourTestsAdobe().data(), ColourTestsAdobe().size()), 1);
  // A refused profile leaves the one embedded.
  EXPECT_EQ(SetICCProfile(s, junk.data(), junk.size()), 0);
  EXPECT_EQ(ColourTestsIcc(s), ColourTestsAdobe());
  CString description;
  // IsICCProfile needs no session, and the description is optional: the junk check below leaves it
  // out.
  EXPECT_TRUE(IsICCProfile(ColourTestsSRGB().data(), ColourTestsSRGB().size(), &description));
  EXPECT_FALSE(description.IsEmpty());
  EXPECT_FALSE(IsICCProfile(junk.data(), junk.size()));

  const std::vector<BYTE> before = ColourTestsSamples(s);
  EXPECT_EQ(ConvertToProfile(s, junk.data(), junk.size(), kIntentPerceptual), 0);
  // The profile is good here, but 7 is none of the four ICC rendering intents, so the call must
  // fail on the intent alone.
  EXPECT_EQ(ConvertToProfile(s, ColourTestsSRGB().data(), ColourTestsSRGB().size(), 7), 0);
  // The target is valid and only the proofing profile is junk. Both have to open before a pixel
  // changes.
  EXPECT_EQ(ConvertProofing(s, ColourTestsSRGB().data(), ColourTestsSRGB().size(), 0, junk.data(), junk.size(), 0), 0);
  // After three refused conversions both the samples and the profile must be as before. New pixels
  // under the old profile, or the reverse, would show wrong colours.
  EXPECT_EQ(ColourTestsSamples(s), before);
  EXPECT_EQ(ColourTestsIcc(s), ColourTestsAdobe());
  ASSERT_EQ(RemoveICCProfile(s), 1);
  // Without a profile there is nothing to convert from.
  EXPECT_EQ(ConvertToProfile(s, ColourTestsSRGB().data(), ColourTestsSRGB().size(), kIntentPerceptual), 0);
}

TEST_F(ColourTest, TargetsMustBeRGBOrGreyForGreyPictures) {
  testsupport::TestFolder folder;
  // libvips' CMYK profile, out of a file it writes.
  testsupport::ToolOutput({"vips", "black", folder.Posix("b.v"), "2", "2", "--bands", "3"});
  // The export makes libvips embed its CMYK profile in the TIFF, and exiftool then prints the raw
  // profile bytes, which the string holds unchanged, zero bytes included.
  testsupport::ToolOutput({"vips", "icc_export", folder.Posix("b.v"), folder.Posix("c.tif"), "--output-profile", "cmyk"});
  const std::string cmyk = testsupport::ToolOutput({"exiftool", "-b", "-ICC_Profile", folder.Posix("c.tif")});
  // Shows that the tools ran and gave a profile. Without this check an empty string would be
  // refused below for the wrong reason.
  ASSERT_GT(cmyk.size(), 1000u);
  imaging_test::OwnedSession s;
  ASSERT_TRUE(imaging_test::LoadRgb(s, 2, 1, {200, 30, 90, 10, 250, 20}));
  ASSERT_EQ(SetICCProfile(s, ColourTestsSRGB().data(), ColourTestsSRGB().size()), 1);
  // The profile itself is valid, but its four channels do not fit an RGB picture, so it cannot be
  // the target and the sRGB profile must stay.
  EXPECT_EQ(ConvertToProfile(s, reinterpret_cast<const BYTE*>(cmyk.data()), cmyk.size(), kIntentPerceptual), 0);
  EXPECT_EQ(ColourTestsIcc(s), ColourTestsSRGB());
  // As a proofing profile it is what proofing is for.
  EXPECT_EQ(ConvertProofing(s, ColourTestsSRGB().data(), ColourTestsSRGB().size(), 0,
                            reinterpret_cast<const BYTE*>(cmyk.data()), cmyk.size(), 1),
            1);
}

TEST_F(ColourTest, EachDepthConvertsAndKeepsItsMaskAndPrecision) {
  // 32 bits: the fourth byte stays.
  imaging_test::OwnedSession rgba;
  std::vector<BYTE> samples = {200, 30, 90, 10, 250, 20};
  ASSERT_EQ(LoadSamples(rgba, samples.data(), samples.size(), 2, 1, 24), 1);
  const BYTE mask[2] = {7, 201};
  // The picture gets its fourth byte first, then the mask values that the conversion has to carry
  // through.
  ASSERT_EQ(IncreaseDepth(rgba, 32), 1);
  ASSERT_EQ(SetAlphaMask(rgba, mask, 2), 1);
  ASSERT_EQ(SetICCProfile(rgba, ColourTestsAdobe().data(), ColourTestsAdobe().size()), 1);
  ASSERT_EQ(ConvertToProfile(rgba, ColourTestsSRGB().data(), ColourTestsSRGB().size(), kIntentRelativeColorimetric), 1);
  std::vector<BYTE> alpha;
  ASSERT_EQ(GetAlphaMask(rgba, alpha), 1);
  EXPECT_EQ(alpha, std::vector<BYTE>({7, 201}));
  const std::vector<BYTE> converted = ColourTestsSamples(rgba);
  // Two pixels of four bytes each: the picture is still 32 bits deep after the conversion.
  ASSERT_EQ(converted.size(), 8u);
  EXPECT_GT(converted[0], 200);  // Adobe RGB's red is redder than sRGB's
  EXPECT_EQ(ColourTestsIcc(rgba), ColourTestsSRGB());

  // 8-bit grey: the colour table converts; 16-bit grey in an RGB profile becomes 48 bits.
  imaging_test::OwnedSession grey;
  ASSERT_EQ(NewPicture(grey, 4, 4, RGB(100, 100, 100)), 1);
  ASSERT_EQ(ConvertToGrey(grey), 1);
  ASSERT_EQ(SetICCProfile(grey, ColourTestsAdobe().data(), ColourTestsAdobe().size()), 1);
  ASSERT_EQ(ConvertToProfile(grey, ColourTestsSRGB().data(), ColourTestsSRGB().size(), kIntentPerceptual), 1);
  PictureInfo info;
  ASSERT_EQ(GetPictureInfo(grey, info), 1);
  EXPECT_EQ(info.bitsPerPixel, 8);
  imaging_test::OwnedSession wide;
  std::vector<BYTE> sixteen = {0x10, 0x80, 0xF0, 0x20};  // two 16-bit grey samples
  ASSERT_EQ(LoadSamples(wide, sixteen.data(), sixteen.size(), 2, 1, 16), 1);
  ASSERT_EQ(SetICCProfile(wide, ColourTestsAdobe().data(), ColourTestsAdobe().size()), 1);
  ASSERT_EQ(ConvertToProfile(wide, ColourTestsSRGB().data(), ColourTestsSRGB().size(), kIntentPerceptual), 1);
  ASSERT_EQ(GetPictureInfo(wide, info), 1);
  EXPECT_EQ(info.bitsPerPixel, 48);
  const std::vector<BYTE> rgb16 = ColourTestsSamples(wide);
  // Two pixels of three 16-bit channels make 12 bytes. Bytes 0 and 1 are the first pixel's red, 2
  // and 3 its green, so the two checks below compare both halves of the values.
  ASSERT_EQ(rgb16.size(), 12u);
  // Grey stays grey, with its low byte.
  EXPECT_EQ(rgb16[0], rgb16[2]);
  EXPECT_EQ(rgb16[1], rgb16[3]);
}

TEST_F(ColourTest, AnAbortedConversionLeavesThePicture) {
  imaging_test::OwnedSession s;
  ASSERT_EQ(NewPicture(s, 300, 2000, RGB(200, 30, 90)), 1);
  ASSERT_EQ(SetICCProfile(s, ColourTestsAdobe().data(), ColourTestsAdobe().size()), 1);
  const std::vector<BYTE> before = ColourTestsSamples(s);
  // The callback is a plain function pointer, so a static member serves, and the session to abort
  // travels in the user value. It aborts at the first progress report.
  struct Hook {
    static void Abort(ULONG_PTR user, short) { AbortOperation(Session(user)); }
  };
  ASSERT_EQ(SetProgressCallback(s, Phase::Process, &Hook::Abort, ULONG_PTR(Session(s))), 1);
  // The abort comes while the conversion is running, so the call must return 0 and neither the
  // pixels nor the profile may be partly replaced.
  EXPECT_EQ(ConvertWithFlags(s, ColourTestsSRGB().data(), ColourTestsSRGB().size(), 0, kColorFlagsBest), 0);
  EXPECT_EQ(ColourTestsSamples(s), before);
  EXPECT_EQ(ColourTestsIcc(s), ColourTestsAdobe());
  // Without the hook it converts.
  ASSERT_EQ(SetProgressCallback(s, Phase::Process, nullptr, 0), 1);
  // The same session converts now, so the earlier abort must not stay in force for the next
  // operation.
  EXPECT_EQ(ConvertWithFlags(s, ColourTestsSRGB().data(), ColourTestsSRGB().size(), 0, kColorFlagsBest), 1);
  // Shows that this pair of profiles does change these pixels, so the equality after the abort was
  // not there by chance.
  EXPECT_NE(ColourTestsSamples(s), before);
}

TEST_F(ColourTest, AFilesProfileIsReadFromItsHeader) {
  testsupport::TestFolder folder;
  imaging_test::OwnedSession s;
  ASSERT_EQ(NewPicture(s, 8, 8, RGB(1, 2, 3)), 1);
  // Saved before the profile is set, so the two files hold the same picture and differ in the
  // profile.
  ASSERT_EQ(SaveFile(s, folder.Win(u"plain.png").c_str(), kFormatPNG, false), 1);
  ASSERT_EQ(SetICCProfile(s, ColourTestsAdobe().data(), ColourTestsAdobe().size()), 1);
  ASSERT_EQ(SaveFile(s, folder.Win(u"tagged.png").c_str(), kFormatPNG, false), 1);
  std::vector<BYTE> profile;
  CString description;
  ASSERT_EQ(GetFileICCProfile(folder.Win(u"tagged.png").c_str(), profile, description), 1);
  EXPECT_EQ(profile, ColourTestsAdobe());
  EXPECT_FALSE(description.IsEmpty());
  // A picture without a profile is a success with empty results. Both variables still hold the
  // values of the tagged file, so the call has to clear them.
  ASSERT_EQ(GetFileICCProfile(folder.Win(u"plain.png").c_str(), profile, description), 1);
  EXPECT_TRUE(profile.empty());
  EXPECT_TRUE(description.IsEmpty());
  // The name ends in .png but the content is text, so this must fail, as must a file that does not
  // exist. A result of 0 thus stays distinct from a picture without a profile.
  folder.Write("text.png", "no picture");
  EXPECT_EQ(GetFileICCProfile(folder.Win(u"text.png").c_str(), profile, description), 0);
  EXPECT_EQ(GetFileICCProfile(folder.Win(u"missing.png").c_str(), profile, description), 0);
}

// Several sessions convert at once, each over bands on all cores; each gets
// the pixels one conversion alone gives.
TEST(ColourThreads, ConversionsOnSeveralSessionsAtOnce) {
  // Both profiles are loaded here, before any thread starts, and the threads then only read them.
  const std::vector<BYTE>& from = ColourTestsAdobe();
  const std::vector<BYTE>& to = ColourTestsSRGB();
  std::vector<BYTE> rgb(size_t(64) * 300 * 3);
  // The values repeat after 251 bytes while a row has 192, so neighbouring rows differ: row 0
  // starts with 0 and row 1 with 192 * 37 % 251 = 76. Rows written to the wrong place would
  // therefore show.
  for (size_t i = 0; i < rgb.size(); ++i) rgb[i] = BYTE((i * 37) % 251);
  // Each call works on a session of its own. When a step fails it returns early and leaves the
  // output empty, so the failure shows in the comparisons on the main thread.
  const auto convert = [&](std::vector<BYTE>& out) {
    imaging_test::OwnedSession s;
    if (!imaging_test::LoadRgb(s, 64, 300, rgb) || SetICCProfile(s, from.data(), from.size()) != 1 ||
        ConvertWithFlags(s, to.data(), to.size(), kIntentPerceptual, kColorFlagsBest) != 1)
      return;
    out = ColourTestsSamples(s);
  };
  std::vector<BYTE> alone;
  convert(alone);
  // The single conversion has to succeed first, or empty results would compare equal to an empty
  // reference.
  ASSERT_EQ(alone.size(), rgb.size());
  // The vector has its full size before the threads start and never grows, so each thread can
  // write its own element without a lock.
  std::vector<std::vector<BYTE>> results(3);
  std::vector<std::thread> threads;
  // Capturing by reference is right although the loop variable ends with each round: it is itself
  // a reference, so the thread writes to the element of results.
  for (auto& result : results) threads.emplace_back([&] { convert(result); });
  // All threads must have finished before their results are read.
  for (std::thread& thread : threads) thread.join();
  for (const auto& result : results) EXPECT_EQ(result, alone);
}

}  // namespace
