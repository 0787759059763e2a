/*
 * Checks how VXPIP loads pictures from files, memory, resources and animated GIFs, and what it
 * records about them. The inputs are made on the spot in a temporary folder: a pattern saved by
 * VXPIP itself, a few bytes written by hand, or a file converted by an external tool. A test then
 * loads the input and compares the record returned by ImageInfo, the pixels or the log text.
 * Several tests load more than once with one object, because a later load or a failed one must not
 * leave values of the earlier picture behind.
 */
#include <gtest/gtest.h>

#include <link.h>

#include "imgsdk/ImagingCodec.h"
#include "imgsdk/ImagingSdk.h"
#include "imaging/VXPIP.h"
#include "imaging/tests/VXPIPTestFiles.h"
#include "testsupport/TestFolder.h"
#include "testsupport/ToolOutput.h"
#include "win32/Resource.h"
#include "win32/TextConv.h"

namespace {

// A pattern saved as a PNG of the size; its Windows path.
CString VXPIPLoadTestsPNG(const testsupport::TestFolder& folder, const std::u16string& name, int width = 48,
                          int height = 32) {
  // The checks in here are EXPECT because ASSERT needs a function that returns nothing. A failed
  // save therefore shows up as a failure here, and usually again at the caller's load.
  VXPIP pip;
  EXPECT_TRUE(vxpiptest::MakePattern(pip, width, height));
  const CString file = folder.Win(name).c_str();
  EXPECT_TRUE(pip.Save(file, VXPIP::eFormatPNG, false, 90, 0.1, true));
  return file;
}

TEST(VXPIPLoad, RAWParametersAreSetOnceAndNotForCommonTypes) {
  testsupport::TestFolder folder;
  const CString png = VXPIPLoadTestsPNG(folder, u"a.png");
  folder.Write("a.JPG", folder.Read("a.png"));  // a load by the header: the name alone is tested
  for (const char16_t* name : {u"a.png", u"a.JPG"}) {
    SCOPED_TRACE(testing::PrintToString(std::u16string(name)));
    VXPIP pip;
    // The result of the load is left unchecked, since this part is about the RAW parameters alone
    // and the name must settle that whatever the file holds.
    pip.Load(folder.Win(name).c_str());
    EXPECT_FALSE(pip.RAWParametersSetForTesting());
    pip.LoadThumbnail(folder.Win(name).c_str(), 10, 10);
    EXPECT_FALSE(pip.RAWParametersSetForTesting());
  }
  // Any other type may be a camera RAW file: set before the first load only.
  folder.Write("b.dng", "not a picture");
  // The load fails because the content is no picture, yet the parameters must be set by then: they
  // are needed before the decoder sees the file.
  VXPIP pip;
  EXPECT_FALSE(pip.Load(folder.Win(u"b.dng").c_str()));
  EXPECT_TRUE(pip.RAWParametersSetForTesting());
  // This overrides what the first load set. If the second load set the parameters again, the first
  // flag of rawGeneral would no longer be false.
  pip.SetGeneralRAWParams(false, false);
  pip.Load(folder.Win(u"b.dng").c_str());
  plat::img::SessionSettings s;
  ASSERT_EQ(plat::img::GetSettings(pip.Session(), s), 1);
  EXPECT_FALSE(s.rawGeneral[0]);
  // Memory loads go by the hint.
  VXBlob bytes;
  ASSERT_TRUE(bytes.Load(png.GetString()));
  // The two hints differ in case, and the second names another format than the PNG bytes. The data
  // must load all the same, so the hint settles the RAW question and does not force a decoder.
  for (const char* hint : {"PNG", "jpg"}) {
    VXPIP hinted;
    EXPECT_TRUE(hinted.LoadData(bytes, 0, 0, 0, VXPIP::eResampleBilinear, hint));
    EXPECT_FALSE(hinted.RAWParametersSetForTesting()) << hint;
  }
  VXPIP unhinted;
  // Without a hint the data might be a RAW file, so the parameters are set although these bytes
  // are a PNG.
  EXPECT_TRUE(unhinted.LoadData(bytes, 0, 0, 0, VXPIP::eResampleBilinear, nullptr));
  EXPECT_TRUE(unhinted.RAWParametersSetForTesting());
}

TEST(VXPIPLoad, LoadFillsTheRecord) {
  testsupport::TestFolder folder;
  const CString file = VXPIPLoadTestsPNG(folder, u"p.png", 30, 20);
  VXPIP pip;
  ASSERT_TRUE(pip.Load(file));
  const VXPIP::SImageInfo& info = pip.ImageInfo();
  EXPECT_EQ(info.m_nFormat, plat::img::kFormatPNG);
  EXPECT_EQ(info.m_nWidth, 30);
  EXPECT_EQ(info.m_nHeight, 20);
  EXPECT_EQ(info.m_nOriginalWidth, 30u);
  EXPECT_EQ(info.m_nOriginalHeight, 20u);
  // A full load is neither reduced nor a thumbnail, so the size and the original size agree.
  EXPECT_FALSE(info.m_bReduced);
  EXPECT_FALSE(info.m_bThumbnail);
  EXPECT_EQ(info.m_strFileName, file);
  EXPECT_EQ(info.m_nPage, 0);
  // A failed load leaves no picture and logs the SDK's text.
  CTZLLogfile log;
  ASSERT_TRUE(log.Open(folder.Win(u"test.log"), 10));
  pip.SetLogFile(&log);
  // The object still holds p.png at this point, so the checks below also show that a failed load
  // drops the old picture and its file name.
  EXPECT_FALSE(pip.Load(folder.Win(u"missing.png").c_str()));
  EXPECT_FALSE(pip.HasImage());
  EXPECT_EQ(pip.ImageInfo().m_strFileName, u"");
  EXPECT_FALSE(pip.GetLastErrorMessage().IsEmpty());
  EXPECT_FALSE(pip.LoadThumbnail(folder.Win(u"missing.png").c_str(), 8, 8));
  EXPECT_FALSE(pip.LoadData(nullptr, 0, 0, 0, 0, VXPIP::eResampleBilinear, nullptr));
  const std::string text = vxpiptest::LogText(log, folder, "test.log");
  // Each of the three ways to load logs its failure under a prefix of its own, and the three
  // failing calls above must have left one each.
  for (const char* warning : {"VXPIP::Load failed with ", "VXPIP::LoadThumb failed with ",
                              "VXPIP::Load(DATA) failed with "})
    EXPECT_NE(text.find(warning), std::string::npos) << warning;
  // Unload kept the session: the object loads again.
  EXPECT_TRUE(pip.Load(file));
}

TEST(VXPIPLoad, ThumbnailsFitTheBox) {
  testsupport::TestFolder folder;
  const CString file = VXPIPLoadTestsPNG(folder, u"t.png", 120, 80);
  // A side of 0 sets no limit, and 0 x 0 loads the full picture, which doesn't count as a
  // thumbnail. For the 40 x 40 box the width decides: 120 shrinks by 3, and 80 / 3 = 26.67 is
  // rounded to 27.
  const struct {
    short width, height;
    int expectedWidth, expectedHeight;
    bool thumbnail;
  } cases[] = {{0, 0, 120, 80, false}, {60, 0, 60, 40, true}, {0, 20, 30, 20, true}, {40, 40, 40, 27, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
    VXPIP pip;
    ASSERT_TRUE(pip.LoadThumbnail(file, c.width, c.height));
    EXPECT_EQ(pip.Width(), c.expectedWidth);
    EXPECT_EQ(pip.Height(), c.expectedHeight);
    EXPECT_EQ(pip.ImageInfo().m_bThumbnail, c.thumbnail);
    EXPECT_EQ(pip.ImageInfo().m_bReduced, c.thumbnail);
    // The original size stays that of the file even when the picture was reduced while loading.
    EXPECT_EQ(pip.ImageInfo().m_nOriginalWidth, 120u);
    EXPECT_EQ(pip.ImageInfo().m_nOriginalHeight, 80u);
    EXPECT_EQ(pip.ImageInfo().m_strFileName, file);
  }
}

// The load address of the image library, which names its module (a data
// symbol's address may be the program's copy of it, so go by the file name).
HMODULE VXPIPLoadTestsModule() {
  // The callback captures nothing, as the C interface needs a plain function, so the result
  // travels through the pointer handed over last.
  HMODULE found = nullptr;
  ::dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void* out) {
        // The name may be null or empty, as it is for the main program, and a string can't be
        // built from a null pointer.
        const std::string name = info->dlpi_name ? info->dlpi_name : "";
        const std::string tail = "/libvxpif5E.so";
        // The length is compared first because the subtraction would wrap round for a name shorter
        // than the tail. Returning 0 goes on to the next module, and 1 ends the walk.
        if (name.size() < tail.size() || name.compare(name.size() - tail.size(), tail.size(), tail) != 0) return 0;
        *static_cast<HMODULE*>(out) = reinterpret_cast<HMODULE>(info->dlpi_addr);
        return 1;
      },
      &found);
  EXPECT_NE(found, nullptr);
  return found;
}

TEST(VXPIPLoad, ResourcesOfThisLibraryAndOfOthers) {
  testsupport::TestFolder folder;
  const CString file = VXPIPLoadTestsPNG(folder, u"r.png", 12, 9);
  const std::string bytes = folder.Read("r.png");
  // The resource is registered under the library's module, and the load below passes a null
  // module. Null must therefore mean the imaging library there.
  plat::RegisterResource(VXPIPLoadTestsModule(), 7201, RT_RCDATA, std::vector<BYTE>(bytes.begin(), bytes.end()));
  VXPIP pip;
  ASSERT_TRUE(pip.LoadResource(nullptr, 7201, RT_RCDATA)) << plat::ToUtf8(pip.GetLastErrorMessage().GetString());
  EXPECT_EQ(pip.Width(), 12);
  EXPECT_EQ(pip.Height(), 9);
  EXPECT_EQ(pip.ImageInfo().m_strFileName, u"");
  // The main program's resources are not this library's.
  EXPECT_FALSE(pip.LoadResource(nullptr, 7202, RT_RCDATA));
  // For the registration null means the main program, so the same bytes are present under 7203 but
  // out of the load's reach.
  plat::RegisterResource(nullptr, 7203, RT_RCDATA, std::vector<BYTE>(bytes.begin(), bytes.end()));
  EXPECT_FALSE(pip.LoadResource(nullptr, 7203, RT_RCDATA));
  // The picture loaded from 7201 must be gone after the failed loads.
  EXPECT_FALSE(pip.HasImage());
}

// Two frames of 2 x 2 pixels, black and white, 100 and 200 ms.
const BYTE kVXPIPLoadTestsGIF[] = {
    0x47, 0x49, 0x46, 0x38, 0x39, 0x61, 0x02, 0x00, 0x02, 0x00, 0x80, 0x00, 0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF,
    0xFF, 0x21, 0xFF, 0x0B, 0x4E, 0x45, 0x54, 0x53, 0x43, 0x41, 0x50, 0x45, 0x32, 0x2E, 0x30, 0x03, 0x01, 0x00,
    0x00, 0x00, 0x21, 0xF9, 0x04, 0x04, 0x0A, 0x00, 0x00, 0x00, 0x2C, 0x00, 0x00, 0x00, 0x00, 0x02, 0x00, 0x02,
    0x00, 0x00, 0x02, 0x03, 0x44, 0x02, 0x05, 0x00, 0x21, 0xF9, 0x04, 0x04, 0x14, 0x00, 0x00, 0x00, 0x2C, 0x00,
    0x00, 0x00, 0x00, 0x02, 0x00, 0x02, 0x00, 0x00, 0x02, 0x03, 0x0C, 0x10, 0x05, 0x00, 0x3B};

TEST(VXPIPLoad, AnimatedGIFFramesOneByOne) {
  testsupport::TestFolder folder;
  // The string is built from the two ends of the array because the data contains zero bytes, which
  // would cut a C string short.
  folder.Write("anim.gif", std::string(std::begin(kVXPIPLoadTestsGIF), std::end(kVXPIPLoadTestsGIF)));
  const CString file = folder.Win(u"anim.gif").c_str();
  VXPIP pip;
  ASSERT_TRUE(pip.Load(file));
  // The starting value is neither black nor white, so a call that leaves it alone is noticed.
  COLORREF pixel = COLORREF(1);
  ASSERT_TRUE(pip.GetPixelColor(CPoint(1, 0), pixel));
  EXPECT_EQ(pixel, RGB(255, 255, 255));
  CRect frame;
  ULONG delay = 1;
  ASSERT_TRUE(pip.GIFLoadNextFrame(frame, delay));
  // The delay belongs to the frame just loaded, the second one, and is given in milliseconds.
  EXPECT_EQ(delay, 200u);
  EXPECT_EQ(frame, CRect(0, 0, 2, 2));
  EXPECT_EQ(pip.Width(), 2);
  EXPECT_EQ(pip.ImageInfo().m_strFileName, file);
  ASSERT_TRUE(pip.GetPixelColor(CPoint(1, 0), pixel));
  EXPECT_EQ(pixel, RGB(0, 0, 0));
  // Past the last frame.
  EXPECT_FALSE(pip.GIFLoadNextFrame(frame, delay));
  // The delay is cleared as well, so the 200 of the last frame can't be taken for a further one.
  EXPECT_EQ(delay, 0u);
}

// Marks the alpha of a little-endian TIFF as associated (ExtraSamples 1) in
// every directory entry of the first directory; false without such an entry.
bool VXPIPLoadTestsAssociate(std::string& tiff) {
  // The bytes are read as unsigned before they are joined, low byte first, or values from 128 up
  // would spread their sign. The bytes 0x52 0x01 give 0x0152 = 338.
  const auto u16 = [&](size_t at) { return size_t(BYTE(tiff[at])) | size_t(BYTE(tiff[at + 1])) << 8; };
  const auto u32 = [&](size_t at) { return u16(at) | u16(at + 2) << 16; };
  if (tiff.size() < 8 || tiff.compare(0, 2, "II") != 0) return false;
  // The header holds the offset of the first directory at byte 4. The directory starts with a two
  // byte count, and entries of 12 bytes follow, so the third one begins at ifd + 2 + 24.
  const size_t ifd = u32(4);
  if (ifd + 2 > tiff.size()) return false;
  for (size_t i = 0, n = u16(ifd); i < n; ++i) {
    const size_t entry = ifd + 2 + i * 12;
    if (entry + 12 > tiff.size()) return false;
    // Tag 338 is ExtraSamples. With a count of 1 its value is stored in the entry itself, from
    // byte 8, so setting the low byte is enough.
    if (u16(entry) == 338 && u32(entry + 4) == 1) {
      tiff[entry + 8] = 1;
      return true;
    }
  }
  return false;
}

TEST(VXPIPLoad, PreMultiplyFollowsTheFormat) {
  testsupport::TestFolder folder;
  VXPIP picture;
  ASSERT_TRUE(vxpiptest::MakePattern(picture, 8, 8));
  // Half of the picture gets a mask value of 128, so there is real transparency to save where the
  // format can hold it.
  ASSERT_TRUE(picture.FillAlphaMask(CRect(0, 0, 4, 8), 128));
  const struct {
    const char16_t* name;
    int code;
    BYTE bits;
    // The flag goes by the format and not by the depth saved: TGA and PSD expect it with 24 bits,
    // JPEG and BMP at the same depth don't.
    bool preMultiply;
  } cases[] = {
      {u"a.png", plat::img::kFormatPNG, 32, true},        {u"a.tif", plat::img::kFormatTIFF, 32, true},
      {u"b.tif", plat::img::kFormatTIFFLZW, 32, true},    {u"a.tga", plat::img::kFormatTGA, 24, true},
      {u"a.psd", plat::img::kFormatPSD, 24, true},        {u"a.jpg", plat::img::kFormatJPEG, 24, false},
      {u"a.bmp", plat::img::kFormatBMP, 24, false},       {u"a.gif", plat::img::kFormatGIF, 8, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::u16string(c.name)));
    const CString file = folder.Win(c.name).c_str();
    ASSERT_TRUE(picture.Save(file, c.code, c.bits, false, 90, 0.1, true));
    VXPIP pip;
    ASSERT_TRUE(pip.Load(file));
    EXPECT_EQ(pip.ImageInfo().m_nFormat, c.code);
    EXPECT_EQ(pip.ImageInfo().m_bPreMultiplyAlpha, c.preMultiply);
  }
  // A TIFF whose colours already carry the alpha must not be multiplied again.
  std::string tiff = folder.Read("a.tif");
  // The file's own bytes are patched so that the two TIFFs differ in this one mark and in nothing
  // else.
  ASSERT_TRUE(VXPIPLoadTestsAssociate(tiff));
  folder.Write("assoc.tif", tiff);
  VXPIP pip;
  ASSERT_TRUE(pip.Load(folder.Win(u"assoc.tif").c_str()));
  EXPECT_TRUE(pip.HasAssociatedAlphaMask());
  EXPECT_FALSE(pip.ImageInfo().m_bPreMultiplyAlpha);
}

TEST(VXPIPLoad, ProfileNameComesFromTheEmbeddedProfile) {
  testsupport::TestFolder folder;
  const CString plain = VXPIPLoadTestsPNG(folder, u"plain.png", 4, 4);
  testsupport::ToolOutput(
      {"vips", "icc_transform", folder.Posix("plain.png"), folder.Posix("srgb.png"), "srgb", "--input-profile", "srgb"});
  // The tool's output is not looked at; the file it should have written tells whether it ran.
  ASSERT_TRUE(folder.Exists("srgb.png"));
  VXPIP pip;
  ASSERT_TRUE(pip.Load(folder.Win(u"srgb.png").c_str()));
  EXPECT_TRUE(pip.ImageInfo().m_bHasICCProfile);
  EXPECT_EQ(pip.ImageInfo().m_strICCProfileName, u"sRGB");
  VXBlob profile;
  ASSERT_TRUE(pip.GetICCProfile(profile));
  // An ICC profile starts with a header of 128 bytes that carries the signature acsp at byte 36.
  // The size is checked first so that the read stays inside the blob.
  ASSERT_GT(profile.Size(), 128u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(profile.Buffer()) + 36, 4), "acsp");
  // Without a profile: an emptied blob and no name.
  ASSERT_TRUE(pip.Load(plain));
  // The same object held a profile a moment ago, so this shows that a new load clears the earlier
  // record.
  EXPECT_FALSE(pip.ImageInfo().m_bHasICCProfile);
  EXPECT_EQ(pip.ImageInfo().m_strICCProfileName, u"");
  EXPECT_FALSE(pip.GetICCProfile(profile));
  EXPECT_EQ(profile.Size(), 0u);
}

}  // namespace
