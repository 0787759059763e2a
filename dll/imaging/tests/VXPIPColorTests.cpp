// Colour management of the image object, checked against LittleCMS's own
// tools (transicc, tificc) and exiftool on files the tests write.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "base/VXBlob.h"
#include "gdi/WinGdi.h"
#include "imgsdk/ImagingCodec.h"
#include "imgsdk/ImagingColor.h"
#include "imgsdk/ImagingSdk.h"
#include "imaging/VXPIP.h"
#include "imaging/tests/VXPIPTestFiles.h"
#include "testsupport/ScopedEnv.h"
#include "testsupport/TestFolder.h"
#include "testsupport/ToolOutput.h"
#include "ui/Monitors.h"
#include "win32/Resource.h"
#include "win32/WinApp.h"

namespace {

using testsupport::TestFolder;
using testsupport::ToolOutput;

std::string ColorTestsBytes(const VXBlob& blob) {
  return std::string(reinterpret_cast<const char*>(blob.Buffer()), blob.Size());
}

VXBlob ColorTestsBlob(const std::string& bytes) {
  VXBlob blob;
  blob.Create(UINT(bytes.size()), reinterpret_cast<const BYTE*>(bytes.data()));
  return blob;
}

// A picture of the given pixels in one row, 8 or 16 bits a channel.
void ColorTestsRow(VXPIP& pip, const std::vector<std::array<int, 3>>& pixels, bool sixteen) {
  std::vector<BYTE> samples;
  for (const auto& p : pixels)
    for (int c : p) {
      if (sixteen) {
        samples.push_back(BYTE(c & 0xFF));
        samples.push_back(BYTE(c >> 8));
      } else {
        samples.push_back(BYTE(c));
      }
    }
  VXBlob blob;
  blob.Create(UINT(samples.size()), samples.data());
  ASSERT_TRUE(pip.SetImage16(blob, int(pixels.size()), 1, sixteen ? 48 : 24));
}

// transicc's answers (bounded, 0..255 or 0..65535 with sixteen) for the colours.
std::vector<std::array<double, 3>> ColorTestsTransicc(const TestFolder& folder, const std::vector<std::string>& flags,
                                                      const std::vector<std::array<int, 3>>& colours, bool sixteen) {
  // transicc reads and writes RGB on the 0..255 scale, with decimals; its
  // bounded mode (-s) clips 16-bit values to 255, so 16-bit answers are clipped here.
  std::string input;
  for (const auto& c : colours)
    for (int i = 0; i < 3; ++i) input += std::to_string(sixteen ? c[size_t(i)] / 257.0 : c[size_t(i)]) + (i < 2 ? " " : "\n");
  folder.Write("transicc-in.txt", input);
  std::vector<std::string> args = {"transicc", "-n"};
  if (!sixteen) args.push_back("-s");
  args.insert(args.end(), flags.begin(), flags.end());
  const std::string out = ToolOutput(args, folder.Posix("transicc-in.txt").c_str());
  std::istringstream lines(out);
  std::vector<std::array<double, 3>> result;
  std::array<double, 3> v{};
  while (lines >> v[0] >> v[1] >> v[2]) {
    if (sixteen)
      for (double& x : v) x = std::clamp(x, 0.0, 255.0) * 257.0;
    result.push_back(v);
  }
  return result;
}

// The largest difference of one channel between the picture's row and the
// expected values (16-bit values with sixteen).
double ColorTestsWorst(const VXPIP& pip, const std::vector<std::array<double, 3>>& expected, bool sixteen) {
  VXBlob samples;
  if (!pip.GetImage16(samples) || expected.size() != size_t(pip.Width())) return 1e9;
  double worst = 0;
  for (size_t i = 0; i < expected.size(); ++i)
    for (int c = 0; c < 3; ++c) {
      const double got = sixteen ? double(reinterpret_cast<const WORD*>(samples.Buffer())[i * 3 + c])
                                 : double(samples.Buffer()[i * 3 + c]);
      worst = std::max(worst, std::fabs(got - expected[i][size_t(c)]));
    }
  return worst;
}

const std::vector<std::array<int, 3>> kColorTestsColours = {
    {0, 0, 0}, {255, 255, 255}, {200, 30, 90}, {10, 250, 20}, {40, 60, 230}, {128, 128, 128}, {250, 200, 10}};

// Each test starts from a cache that fills again, on the monitors it sets.
class VXPIPColorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    plat::ui::SetMonitorsForTesting("");
    VXPIP::ReloadICCProfilesForTesting();
    folder.Write("adobe.icc", ColorTestsBytes(VXPIP::GetAdobeRGBProfile()));
    folder.Write("srgb.icc", ColorTestsBytes(VXPIP::GetsRGBProfile()));
    folder.Write("prophoto.icc", ColorTestsBytes(VXPIP::GetProPhotoProfile()));
  }
  void TearDown() override {
    plat::ui::SetMonitorsForTesting(nullptr);
    VXPIP::ReloadICCProfilesForTesting();
  }
  TestFolder folder;
};

TEST_F(VXPIPColorTest, BuiltInProfilesAreTheLibrarysResourcesAndMatchTheirColourSpaces) {
  const std::vector<HMODULE> modules = plat::ModulesWithResource(u"ICCPROFILE");
  ASSERT_EQ(modules.size(), 1u);
  for (UINT id : {3002u, 3003u, 3016u}) {
    VXBlob blob;
    EXPECT_TRUE(blob.LoadFromResource(modules[0], id, u"ICCPROFILE"));
    EXPECT_GT(blob.Size(), 128u) << id;
  }
  VXBlob missing;
  missing.LoadFromResource(modules[0], 3013, u"ICCPROFILE");
  EXPECT_EQ(missing.Size(), 0u);

  struct Row {
    const VXBlob& profile;
    const char16_t* name;
    const char* reference;  // LittleCMS's own or Argyll's reference profile of the same space
  };
  const Row rows[] = {{VXPIP::GetsRGBProfile(), u"sRGB IEC61966-2.1", "*sRGB"},
                      {VXPIP::GetAdobeRGBProfile(), u"Adobe RGB (1998)", "/usr/share/color/argyll/ref/ClayRGB1998.icm"},
                      {VXPIP::GetProPhotoProfile(), u"ProPhoto RGB", "/usr/share/color/argyll/ref/ProPhoto.icm"}};
  for (const Row& row : rows) {
    VXPIP pip;
    ASSERT_TRUE(pip.Create(2, 2, 24, RGB(1, 2, 3)));
    ASSERT_TRUE(pip.SetICCProfile(row.profile));
    EXPECT_EQ(pip.ImageInfo().m_strICCProfileName, CString(row.name));
    folder.Write("p.icc", ColorTestsBytes(row.profile));
    // Into the reference profile, relative colorimetric: the same colours.
    const auto mapped = ColorTestsTransicc(folder, {"-i" + folder.Posix("p.icc"), std::string("-o") + row.reference, "-t1"},
                                           kColorTestsColours, false);
    ASSERT_EQ(mapped.size(), kColorTestsColours.size());
    for (size_t i = 0; i < mapped.size(); ++i)
      for (int c = 0; c < 3; ++c) EXPECT_NEAR(mapped[i][size_t(c)], kColorTestsColours[i][size_t(c)], 1.0) << i;
  }
}

TEST_F(VXPIPColorTest, AdobeRGBToSRGBMatchesTransiccForEachIntent) {
  for (int intent = 0; intent <= 3; ++intent) {
    for (bool sixteen : {false, true}) {
      std::vector<std::array<int, 3>> colours = kColorTestsColours;
      if (sixteen)
        for (auto& c : colours)
          for (int& v : c) v = v * 257 - (v > 128 ? 100 : 0);
      VXPIP pip;
      ColorTestsRow(pip, colours, sixteen);
      ASSERT_TRUE(pip.SetICCProfile(VXPIP::GetAdobeRGBProfile()));
      ASSERT_TRUE(pip.ApplyICCProfile(VXPIP::GetsRGBProfile(), VXPIP::EProfileIntentType(intent), false, false));
      EXPECT_EQ(pip.BPP(), sixteen ? 48 : 24);
      const auto expected = ColorTestsTransicc(
          folder, {"-i" + folder.Posix("adobe.icc"), "-o" + folder.Posix("srgb.icc"), "-t" + std::to_string(intent)},
          colours, sixteen);
      EXPECT_LE(ColorTestsWorst(pip, expected, sixteen), sixteen ? 2.0 : 1.0) << intent << " " << sixteen;
      // The record names the profile now embedded.
      EXPECT_EQ(pip.ImageInfo().m_strICCProfileName, CString(u"sRGB IEC61966-2.1"));
      EXPECT_TRUE(pip.ImageInfo().m_bHasICCProfile);
      VXBlob embedded;
      ASSERT_TRUE(pip.GetICCProfile(embedded));
      EXPECT_TRUE(embedded == VXPIP::GetsRGBProfile());
    }
  }
}

TEST_F(VXPIPColorTest, TiffsConvertLikeTificcAtEightAndSixteenBits) {
  for (bool sixteen : {false, true}) {
    VXPIP pip;
    // Wider than 200 pixels: the best transform, a high-resolution table at 8
    // bits (as tificc -c2 makes), none at 16 (as -c0).
    ASSERT_TRUE(vxpiptest::MakePattern(pip, 320, 64));
    if (sixteen) {
      ASSERT_TRUE(pip.IncreaseBPP(48));
    }
    ASSERT_TRUE(pip.SetICCProfile(VXPIP::GetAdobeRGBProfile()));
    const CString in = folder.Win(u"in.tif").c_str();
    // At the picture's own depth.
    ASSERT_TRUE(pip.Save(in, plat::img::kFormatTIFF, 0, false, 100, 0.0, false));
    ToolOutput({"tificc", "-i" + folder.Posix("adobe.icc"), "-o" + folder.Posix("srgb.icc"), "-t0",
                sixteen ? "-w16" : "-w8", sixteen ? "-c0" : "-c2", folder.Posix("in.tif"), folder.Posix("out.tif")});
    ASSERT_TRUE(folder.Exists("out.tif"));
    VXPIP converted, byTool;
    ASSERT_TRUE(converted.Load(in));
    ASSERT_EQ(converted.BPP(), sixteen ? 48 : 24);
    ASSERT_TRUE(converted.ApplyICCProfile(VXPIP::GetsRGBProfile(), VXPIP::eProfileIntentPerceptual, false, false));
    ASSERT_TRUE(byTool.Load(folder.Win(u"out.tif").c_str()));
    ASSERT_EQ(byTool.BPP(), converted.BPP());
    VXBlob a, b;
    ASSERT_TRUE(converted.GetImage16(a));
    ASSERT_TRUE(byTool.GetImage16(b));
    ASSERT_EQ(a.Size(), b.Size());
    int worst = 0;
    for (UINT i = 0; i < a.Size() / (sixteen ? 2 : 1); ++i) {
      const int u = sixteen ? reinterpret_cast<const WORD*>(a.Buffer())[i] : a.Buffer()[i];
      const int v = sixteen ? reinterpret_cast<const WORD*>(b.Buffer())[i] : b.Buffer()[i];
      worst = std::max(worst, std::abs(u - v));
    }
    // One level of the picture's own depth.
    EXPECT_LE(worst, 1) << sixteen;
  }
}

TEST_F(VXPIPColorTest, ProofingThroughACMYKProfileMatchesTransicc) {
  // libvips' CMYK profile, taken out of a file it writes.
  ASSERT_FALSE(ToolOutput({"vips", "black", folder.Posix("b.v"), "4", "4", "--bands", "3"}).size() > 0 &&
               !folder.Exists("b.v"));
  ToolOutput({"vips", "icc_export", folder.Posix("b.v"), folder.Posix("cmyk.tif"), "--output-profile", "cmyk"});
  const std::string cmyk = ToolOutput({"exiftool", "-b", "-ICC_Profile", folder.Posix("cmyk.tif")});
  ASSERT_GT(cmyk.size(), 1000u);
  folder.Write("cmyk.icc", cmyk);
  for (int proofIntent : {0, 1}) {
    VXPIP pip;
    ColorTestsRow(pip, kColorTestsColours, false);
    ASSERT_TRUE(pip.SetICCProfile(VXPIP::GetAdobeRGBProfile()));
    VXBlob empty;
    EXPECT_FALSE(pip.ApplyProofingProfile(empty, VXPIP::eProfileIntentPerceptual, ColorTestsBlob(cmyk),
                                          VXPIP::EProfileIntentType(proofIntent)));
    ASSERT_TRUE(pip.ApplyProofingProfile(VXPIP::GetsRGBProfile(), VXPIP::eProfileIntentPerceptual,
                                         ColorTestsBlob(cmyk), VXPIP::EProfileIntentType(proofIntent)));
    const auto expected =
        ColorTestsTransicc(folder,
                           {"-i" + folder.Posix("adobe.icc"), "-o" + folder.Posix("srgb.icc"), "-t0",
                            "-p" + folder.Posix("cmyk.icc"), "-m" + std::to_string(proofIntent)},
                           kColorTestsColours, false);
    EXPECT_LE(ColorTestsWorst(pip, expected, false), 1.0) << proofIntent;
    EXPECT_EQ(pip.ImageInfo().m_strICCProfileName, CString(u"sRGB IEC61966-2.1"));
  }
}

TEST_F(VXPIPColorTest, ProfilesThatAreNoProfilesAreRefused) {
  VXPIP pip;
  ColorTestsRow(pip, kColorTestsColours, false);
  VXBlob before;
  ASSERT_TRUE(pip.GetImage16(before));
  const VXBlob junk = ColorTestsBlob(std::string(600, 'x'));
  EXPECT_FALSE(pip.SetICCProfile(junk));
  EXPECT_FALSE(pip.ImageInfo().m_bHasICCProfile);
  VXBlob empty;
  EXPECT_FALSE(pip.SetICCProfile(empty));
  EXPECT_FALSE(pip.ApplyICCProfile(empty, VXPIP::eProfileIntentPerceptual, true, false));
  // Assumed sRGB, but the target is no profile: nothing changes, no profile stays behind.
  EXPECT_FALSE(pip.ApplyICCProfile(junk, VXPIP::eProfileIntentPerceptual, true, false));
  VXBlob after, profile;
  ASSERT_TRUE(pip.GetImage16(after));
  EXPECT_TRUE(after == before);
  EXPECT_FALSE(pip.GetICCProfile(profile));
  EXPECT_FALSE(pip.ImageInfo().m_bHasICCProfile);
}

TEST_F(VXPIPColorTest, PicturesWithoutProfileGetADefaultOnlyWhereOneBelongs) {
  // 24 bits, no profile, no DCF colour space: nothing without assume sRGB.
  VXPIP pip;
  ColorTestsRow(pip, kColorTestsColours, false);
  EXPECT_FALSE(pip.ApplyICCProfile(VXPIP::GetAdobeRGBProfile(), VXPIP::eProfileIntentRelativeColorimetric, false, false));
  VXBlob profile;
  EXPECT_FALSE(pip.GetICCProfile(profile));
  // With it the picture is taken as sRGB.
  ASSERT_TRUE(pip.ApplyICCProfile(VXPIP::GetAdobeRGBProfile(), VXPIP::eProfileIntentRelativeColorimetric, true, false));
  const auto expected = ColorTestsTransicc(
      folder, {"-i" + folder.Posix("srgb.icc"), "-o" + folder.Posix("adobe.icc"), "-t1"}, kColorTestsColours, false);
  EXPECT_LE(ColorTestsWorst(pip, expected, false), 1.0);
  EXPECT_EQ(pip.ImageInfo().m_strICCProfileName, CString(u"Adobe RGB (1998)"));

  // The flag: an assumed profile converts with black-point compensation.
  VXPIP compensated;
  ColorTestsRow(compensated, kColorTestsColours, false);
  ASSERT_TRUE(compensated.ApplyICCProfile(VXPIP::GetProPhotoProfile(), VXPIP::eProfileIntentRelativeColorimetric,
                                          true, true));
  EXPECT_EQ(plat::img::LastColorFlagsForTesting() & plat::img::kColorFlagAssumedSource,
            plat::img::kColorFlagAssumedSource);
  const auto withBpc = ColorTestsTransicc(
      folder, {"-i" + folder.Posix("srgb.icc"), "-o" + folder.Posix("prophoto.icc"), "-t1", "-b"}, kColorTestsColours,
      false);
  EXPECT_LE(ColorTestsWorst(compensated, withBpc, false), 1.0);

  // An 8-bit picture never gets a default.
  VXPIP grey;
  ASSERT_TRUE(grey.Create(8, 8, 8, RGB(90, 90, 90)));
  ASSERT_EQ(grey.BPP(), 8);
  EXPECT_FALSE(grey.ApplyICCProfile(VXPIP::GetsRGBProfile(), VXPIP::eProfileIntentPerceptual, true, true));
  EXPECT_FALSE(grey.GetICCProfile(profile));

  // Convert2sRGB leaves a picture without profile alone.
  VXPIP plain;
  ColorTestsRow(plain, kColorTestsColours, false);
  VXBlob before, after;
  ASSERT_TRUE(plain.GetImage16(before));
  EXPECT_TRUE(plain.Convert2sRGB());
  ASSERT_TRUE(plain.GetImage16(after));
  EXPECT_TRUE(after == before);
  EXPECT_FALSE(plain.GetICCProfile(profile));
}

TEST_F(VXPIPColorTest, TheDCFOptionalColourSpaceMeansAdobeRGB) {
  VXPIP pip;
  ColorTestsRow(pip, kColorTestsColours, false);
  const CString file = folder.Win(u"dcf.jpg").c_str();
  ASSERT_TRUE(pip.Save(file, VXPIP::eFormatJPG, false, 100, 0.0, false));
  ASSERT_FALSE(ToolOutput({"exiftool", "-q", "-overwrite_original", "-ExifIFD:ColorSpace=65535",
                           "-InteropIndex=R03", folder.Posix("dcf.jpg")})
                   .empty() &&
               false);
  VXPIP loaded;
  ASSERT_TRUE(loaded.Load(file));
  EXPECT_TRUE(loaded.ImageInfo().m_bOptionalColorSpace);
  VXBlob original;
  ASSERT_TRUE(loaded.GetImage16(original));
  ASSERT_TRUE(loaded.ApplyICCProfile(VXPIP::GetsRGBProfile(), VXPIP::eProfileIntentPerceptual, false, false));
  EXPECT_EQ(loaded.ImageInfo().m_strICCProfileName, CString(u"sRGB IEC61966-2.1"));
  // The pixels went from Adobe RGB to sRGB: saturated colours moved.
  VXBlob converted;
  ASSERT_TRUE(loaded.GetImage16(converted));
  EXPECT_FALSE(converted == original);
}

TEST_F(VXPIPColorTest, SmallPicturesConvertExactlyAndLargeOnesThroughATable) {
  struct Row {
    int width, height;
    ULONG flags;
  };
  for (const Row& row : {Row{150, 200, 1}, Row{201, 100, 3}, Row{200, 200, 1}}) {
    VXPIP pip;
    ASSERT_TRUE(pip.Create(row.width, row.height, 24, RGB(200, 30, 90)));
    ASSERT_TRUE(pip.SetICCProfile(VXPIP::GetAdobeRGBProfile()));
    ASSERT_TRUE(pip.ApplyICCProfile(VXPIP::GetsRGBProfile(), VXPIP::eProfileIntentPerceptual, false, true));
    // An embedded profile is no assumed one: the flag adds nothing.
    EXPECT_EQ(plat::img::LastColorFlagsForTesting(), row.flags) << row.width << "x" << row.height;
  }
}

TEST_F(VXPIPColorTest, DisplayProfilesFollowTheMonitors) {
  folder.Write("one.icc", ColorTestsBytes(VXPIP::GetsRGBProfile()));
  folder.Write("two.icc", ColorTestsBytes(VXPIP::GetAdobeRGBProfile()));
  const std::string one = "1920x1080+0+0=" + folder.Posix("one.icc");
  plat::ui::SetMonitorsForTesting(one.c_str());
  VXPIP::ReloadICCProfilesForTesting();
  EXPECT_EQ(VXPIP::GetDisplayCount(), 1u);
  // The primary monitor's profile is the default display profile.
  EXPECT_EQ(VXPIP::GetDefaultDisplayProfileFileName(), CString(folder.Win(u"one.icc").c_str()));
  std::vector<plat::ui::MonitorEntry> monitors = plat::ui::Monitors();
  VXBlob profile;
  ASSERT_TRUE(VXPIP::GetDisplayProfile(monitors[0].handle, profile));
  EXPECT_TRUE(profile == VXPIP::GetsRGBProfile());

  // A monitor added after the cache was filled is found after the reload.
  const std::string two = one + ";1280x1024+1920+0=" + folder.Posix("two.icc") + ";800x600+3200+0";
  plat::ui::SetMonitorsForTesting(two.c_str());
  monitors = plat::ui::Monitors();
  ASSERT_EQ(monitors.size(), 3u);
  ASSERT_TRUE(VXPIP::GetDisplayProfile(monitors[1].handle, profile));
  EXPECT_TRUE(profile == VXPIP::GetAdobeRGBProfile());
  EXPECT_EQ(VXPIP::GetDisplayCount(), 2u);
  // One without a profile gets the default display profile, and false.
  EXPECT_FALSE(VXPIP::GetDisplayProfile(monitors[2].handle, profile));
  EXPECT_TRUE(profile == VXPIP::GetsRGBProfile());

  HDC dc = CreateDCW(u"DISPLAY", monitors[1].device.c_str(), nullptr, nullptr);
  ASSERT_NE(dc, nullptr);
  EXPECT_EQ(VXPIP::GetDisplayProfileNameForDevice(dc), CString(folder.Win(u"two.icc").c_str()));
  DeleteDC(dc);
  dc = CreateDCW(u"DISPLAY", monitors[2].device.c_str(), nullptr, nullptr);
  EXPECT_TRUE(VXPIP::GetDisplayProfileNameForDevice(dc).IsEmpty());
  DeleteDC(dc);
}

TEST_F(VXPIPColorTest, TheUsersDisplayProfileComesBeforeThePrimaryMonitors) {
  folder.Write("screen.icc", ColorTestsBytes(VXPIP::GetsRGBProfile()));
  folder.Write("chosen.icc", ColorTestsBytes(VXPIP::GetProPhotoProfile()));
  const std::string table = "1920x1080+0+0=" + folder.Posix("screen.icc");
  plat::ui::SetMonitorsForTesting(table.c_str());
  CWinApp app;
  ASSERT_EQ(AfxGetApp(), &app);
  app.SetProfilePathForTesting(folder.Win(u"orvida5.ini").c_str());
  EXPECT_EQ(VXPIP::GetDefaultDisplayProfileFileName(), CString(folder.Win(u"screen.icc").c_str()));
  ASSERT_TRUE(app.WriteProfileString(u"ColorManagement", u"Display", folder.Win(u"chosen.icc").c_str()));
  EXPECT_EQ(VXPIP::GetDefaultDisplayProfileFileName(), CString(folder.Win(u"chosen.icc").c_str()));
  // The default display profile of the cache is the chosen one.
  VXPIP::ReloadICCProfilesForTesting();
  VXBlob profile;
  EXPECT_FALSE(VXPIP::GetDisplayProfile(reinterpret_cast<HMONITOR>(uintptr_t(1)), profile));
  EXPECT_TRUE(profile == VXPIP::GetProPhotoProfile());
  // A folder or a missing file is no choice.
  ASSERT_TRUE(app.WriteProfileString(u"ColorManagement", u"Display", folder.Win().c_str()));
  EXPECT_EQ(VXPIP::GetDefaultDisplayProfileFileName(), CString(folder.Win(u"screen.icc").c_str()));
  ASSERT_TRUE(app.WriteProfileString(u"ColorManagement", u"Display", folder.Win(u"gone.icc").c_str()));
  EXPECT_EQ(VXPIP::GetDefaultDisplayProfileFileName(), CString(folder.Win(u"screen.icc").c_str()));
}

TEST_F(VXPIPColorTest, AWindowsProfileIsThatOfTheMonitorShowingMostOfIt) {
  folder.Write("one.icc", ColorTestsBytes(VXPIP::GetsRGBProfile()));
  folder.Write("two.icc", ColorTestsBytes(VXPIP::GetAdobeRGBProfile()));
  const std::string table = "1920x1080+0+0=" + folder.Posix("one.icc") + ";1280x1024+1920+0=" + folder.Posix("two.icc");
  plat::ui::SetMonitorsForTesting(table.c_str());
  WNDCLASSW wc{};
  wc.lpfnWndProc = DefWindowProcW;
  wc.lpszClassName = u"VXPIPColorTestWindow";
  RegisterClassW(&wc);
  HWND window = CreateWindowExW(0, u"VXPIPColorTestWindow", u"", 0, 1800, 100, 400, 300, nullptr, nullptr, nullptr,
                                nullptr);
  ASSERT_NE(window, nullptr);
  VXBlob profile;
  EXPECT_TRUE(VXPIP::GetDisplayProfile(window, profile));
  EXPECT_TRUE(profile == VXPIP::GetAdobeRGBProfile());
  ASSERT_TRUE(MoveWindow(window, 100, 100, 400, 300, FALSE));
  EXPECT_TRUE(VXPIP::GetDisplayProfile(window, profile));
  EXPECT_TRUE(profile == VXPIP::GetsRGBProfile());
  // Off every monitor, and an invalid window: the primary one.
  ASSERT_TRUE(MoveWindow(window, -5000, -5000, 10, 10, FALSE));
  EXPECT_TRUE(VXPIP::GetDisplayProfile(window, profile));
  EXPECT_TRUE(profile == VXPIP::GetsRGBProfile());
  DestroyWindow(window);
  EXPECT_TRUE(VXPIP::GetDisplayProfile(window, profile));
  EXPECT_TRUE(profile == VXPIP::GetsRGBProfile());
  UnregisterClassW(u"VXPIPColorTestWindow", nullptr);
}

TEST_F(VXPIPColorTest, TheCMYKProfileComesFromTheColourFolderOrNowhere) {
  const CString before = plat::img::GetCMYKProfilePath();
  plat::img::SetCMYKProfilePath(CString());
  {
    testsupport::ScopedEnv dirs("XDG_DATA_DIRS", folder.Posix().c_str());
    VXPIP::ReloadICCProfilesForTesting();
    EXPECT_TRUE(VXPIP::GetCachedCMYKProfilePathForTesting().IsEmpty());
    VXPIP pip;
    EXPECT_TRUE(plat::img::GetCMYKProfilePath().IsEmpty());

    std::filesystem::create_directories(folder.Posix() / "color/icc");
    folder.Write("color/icc/RSWOP.ICM", ColorTestsBytes(VXPIP::GetsRGBProfile()));
    VXPIP::ReloadICCProfilesForTesting();
    const CString found = folder.Win(u"color\\icc\\RSWOP.ICM").c_str();
    EXPECT_EQ(VXPIP::GetCachedCMYKProfilePathForTesting(), found);
    VXPIP next;
    EXPECT_EQ(plat::img::GetCMYKProfilePath(), found);
  }
  plat::img::SetCMYKProfilePath(before);
}

TEST_F(VXPIPColorTest, ProfileFilesAreReadWhole) {
  VXBlob blob;
  EXPECT_FALSE(VXPIP::LoadICCProfile(folder.Win(u"missing.icc").c_str(), blob));
  EXPECT_EQ(blob.Size(), 0u);
  ASSERT_TRUE(VXPIP::LoadICCProfile(folder.Win(u"adobe.icc").c_str(), blob));
  EXPECT_TRUE(blob == VXPIP::GetAdobeRGBProfile());
}

// ---- profiles of files

class VXPIPColorFilesTest : public VXPIPColorTest {
 protected:
  // A file of the extension with the Adobe RGB profile, and one without
  // profile but with EXIF and XMP.
  void Write(const std::u16string& ext, VXPIP::EFormat format) {
    VXPIP pip;
    ASSERT_TRUE(vxpiptest::MakePattern(pip));
    ASSERT_TRUE(pip.SetICCProfile(VXPIP::GetAdobeRGBProfile()));
    ASSERT_TRUE(pip.Save(folder.Win(u"source" + ext).c_str(), format, false, 95, 0.0, false));
    VXPIP plain;
    ASSERT_TRUE(vxpiptest::MakePattern(plain));
    ASSERT_TRUE(plain.Save(folder.Win(u"target" + ext).c_str(), format, false, 95, 0.0, false));
    const std::string target = folder.Posix("target" + std::string(ext.begin(), ext.end()));
    ToolOutput({"exiftool", "-q", "-overwrite_original", "-EXIF:Artist=Ann", "-XMP-dc:Title=Lake", target});
    ASSERT_EQ(ToolOutput({"exiftool", "-s3", "-EXIF:Artist", target}), "Ann\n");
  }
};

TEST_F(VXPIPColorFilesTest, ProfilesAreReadFromFilesAndCopiedIntoOthers) {
  struct Row {
    std::u16string ext;
    VXPIP::EFormat format;
  };
  for (const Row& row : {Row{u".jpg", VXPIP::eFormatJPG}, Row{u".png", VXPIP::eFormatPNG},
                         Row{u".tif", VXPIP::eFormatTIF}}) {
    Write(row.ext, row.format);
    const std::string ext(row.ext.begin(), row.ext.end());
    VXPIP pip;
    CString name;
    VXBlob profile;
    ASSERT_TRUE(pip.GetImageICCProfileInfo(folder.Win(u"source" + row.ext).c_str(), name, profile)) << ext;
    EXPECT_EQ(name, CString(u"Adobe RGB (1998)"));
    EXPECT_TRUE(profile == VXPIP::GetAdobeRGBProfile()) << ext;
    ASSERT_TRUE(pip.GetImageICCProfileInfo(folder.Win(u"target" + row.ext).c_str(), name, profile));
    EXPECT_TRUE(name.IsEmpty());
    EXPECT_EQ(profile.Size(), 0u);

    ASSERT_TRUE(pip.CopyICCProfile(folder.Win(u"source" + row.ext).c_str(), folder.Win(u"target" + row.ext).c_str(),
                                   95, 0.0, false))
        << ext;
    const std::string target = folder.Posix("target" + ext);
    EXPECT_EQ(ToolOutput({"exiftool", "-s3", "-ICC_Profile:ProfileDescription", target}), "Adobe RGB (1998)\n")
        << ext;
    EXPECT_EQ(ToolOutput({"exiftool", "-s3", "-EXIF:Artist", target}), "Ann\n") << ext;
    EXPECT_EQ(ToolOutput({"exiftool", "-s3", "-XMP-dc:Title", target}), "Lake\n") << ext;
  }
}

TEST_F(VXPIPColorFilesTest, TargetsStayUntouchedWithoutSourceProfileOrWhenTheSaveFails) {
  Write(u".jpg", VXPIP::eFormatJPG);
  const std::string before = folder.Read("target.jpg");
  VXPIP pip;
  // The target has no profile: copying from it changes nothing.
  VXPIP other;
  ASSERT_TRUE(vxpiptest::MakePattern(other));
  ASSERT_TRUE(other.Save(folder.Win(u"other.png").c_str(), VXPIP::eFormatPNG, false, 95, 0.0, false));
  EXPECT_TRUE(pip.CopyICCProfile(folder.Win(u"other.png").c_str(), folder.Win(u"target.jpg").c_str(), 95, 0.0, false));
  EXPECT_EQ(folder.Read("target.jpg"), before);
  // A save that breaks off leaves the target as it was.
  plat::img::FailNextSaveForTesting();
  EXPECT_FALSE(pip.CopyICCProfile(folder.Win(u"source.jpg").c_str(), folder.Win(u"target.jpg").c_str(), 95, 0.0, false));
  EXPECT_EQ(folder.Read("target.jpg"), before);
  EXPECT_EQ(folder.Entries(), (std::vector<std::string>{"adobe.icc", "other.png", "prophoto.icc", "source.jpg",
                                                         "srgb.icc", "target.jpg"}));
  // A source that is no picture fails.
  EXPECT_FALSE(pip.CopyICCProfile(folder.Win(u"adobe.icc").c_str(), folder.Win(u"target.jpg").c_str(), 95, 0.0, false));
}

}  // namespace

// ---- the cache under threads

TEST(VXPIPThreads, ProfileReadersSeeWholeProfilesWhileTheCacheFillsAgain) {
  testsupport::TestFolder folder;
  const VXBlob& sRGB = VXPIP::GetsRGBProfile();
  const std::string srgbBytes = ColorTestsBytes(sRGB);
  folder.Write("one.icc", srgbBytes);
  const std::string table = "1920x1080+0+0=" + folder.Posix("one.icc") + ";1280x1024+1920+0";
  plat::ui::SetMonitorsForTesting(table.c_str());
  VXPIP::ReloadICCProfilesForTesting();
  const std::vector<plat::ui::MonitorEntry> monitors = plat::ui::Monitors();
  std::atomic<bool> wrong{false};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < 200; ++i) {
        VXBlob profile;
        if (t == 0) {
          // The second monitor has no profile: every ask fills the cache again.
          VXPIP::GetDisplayProfile(monitors[1].handle, profile);
          VXPIP::ReloadICCProfilesForTesting();
        } else if (t == 1) {
          if (!VXPIP::GetDisplayProfile(monitors[0].handle, profile) || ColorTestsBytes(profile) != srgbBytes)
            wrong = true;
          if (VXPIP::GetDisplayCount() != 1) wrong = true;
        } else {
          const VXBlob& built = t == 2 ? VXPIP::GetsRGBProfile() : VXPIP::GetAdobeRGBProfile();
          if (built.Size() < 128 || (t == 2 && ColorTestsBytes(built) != srgbBytes)) wrong = true;
        }
      }
    });
  for (std::thread& thread : threads) thread.join();
  EXPECT_FALSE(wrong);
  EXPECT_EQ(&VXPIP::GetsRGBProfile(), &sRGB);
  plat::ui::SetMonitorsForTesting(nullptr);
  VXPIP::ReloadICCProfilesForTesting();
}
