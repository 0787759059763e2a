/*
 * Asks about image files and the imaging library without loading a picture: format, size, page
 * count, supported extensions, added file types, version and library state. The file queries work
 * on small pictures written to a test folder, one of them turned into a two-page TIFF by the vips
 * tool. Added file types stay for the whole process, so the extensions used for them must not be
 * expected to be absent elsewhere.
 */
#include <gtest/gtest.h>

#include "imgsdk/ImagingSdk.h"
#include "imaging/VXPIP.h"
#include "imaging/tests/VXPIPTestFiles.h"
#include "testsupport/TestFolder.h"
#include "testsupport/ToolOutput.h"

namespace {

TEST(VXPIPFiles, FileInformationWithoutLoading) {
  testsupport::TestFolder folder;
  VXPIP writer;
  ASSERT_TRUE(vxpiptest::MakePattern(writer, 20, 30));
  ASSERT_TRUE(writer.Save(folder.Win(u"one.png").c_str(), VXPIP::eFormatPNG, false, 90, 0.1, true));
  // Two pages of 20 x 15.
  testsupport::ToolOutput({"vips", "copy", folder.Posix("one.png"), folder.Posix("two.tif") + "[page-height=15]"});
  // Stops here if the tool didn't produce the file, since the page checks below need it.
  ASSERT_TRUE(folder.Exists("two.tif"));

  VXPIP pip;
  // A 3 x 3 picture, unlike the files in size, shows whether a query replaces what the object
  // holds.
  ASSERT_TRUE(pip.Create(3, 3, 24, RGB(1, 2, 3)));
  int format = 0;
  ULONG width = 0, height = 0, pages = 0;
  BYTE bits = 0;
  CString name, compression;
  ASSERT_TRUE(pip.GetImageFileInfo(folder.Win(u"one.png").c_str(), 0, format, width, height, bits, pages, &name,
                                   &compression, nullptr, nullptr, nullptr));
  EXPECT_EQ(format, plat::img::kFormatPNG);
  EXPECT_EQ(width, 20u);
  EXPECT_EQ(height, 30u);
  EXPECT_EQ(bits, 24);
  EXPECT_FALSE(name.IsEmpty());
  // The picture in the object is left alone.
  EXPECT_EQ(pip.Width(), 3);
  EXPECT_EQ(pip.ImageInfo().m_nFormat, plat::img::kFormatMemory);

  // Gives the size of one page, 20 x 15, not the 20 x 30 of both together.
  ASSERT_TRUE(pip.GetImageDimensions(folder.Win(u"two.tif").c_str(), width, height));
  EXPECT_EQ(width, 20u);
  EXPECT_EQ(height, 15u);
  ASSERT_TRUE(pip.GetImagePageCount(folder.Win(u"two.tif").c_str(), pages));
  EXPECT_EQ(pages, 2u);
  ASSERT_TRUE(pip.GetImagePageCount(folder.Win(u"one.png").c_str(), pages));
  EXPECT_EQ(pages, 1u);
  // A file the SDK cannot read still counts one page.
  pages = 9;
  EXPECT_FALSE(pip.GetImagePageCount(folder.Win(u"missing.tif").c_str(), pages));
  EXPECT_EQ(pages, 1u);

  EXPECT_TRUE(VXPIP::IsSupportedImageFile(folder.Win(u"one.png").c_str(), false));
  folder.Write("notes.txt", "text");
  EXPECT_FALSE(VXPIP::IsSupportedImageFile(folder.Win(u"notes.txt").c_str(), false));
  EXPECT_FALSE(VXPIP::IsSupportedImageFile(nullptr, false));
}

TEST(VXPIPFiles, SupportedExtensionsAreUpperCasedWithTheirDot) {
  // The old entry has no dot and is in lower case, so the loop below would fail on it if the list
  // were appended to and not replaced.
  std::vector<CString> extensions{u"stale"};
  VXPIP::GetSupportedFileExtensions(extensions);
  // An empty list would pass the loop without checking anything.
  ASSERT_FALSE(extensions.empty());
  for (const CString& e : extensions) {
    SCOPED_TRACE(testing::PrintToString(std::u16string(e.GetString())));
    // At least a dot and one character; fatal because e[0] is read next.
    ASSERT_GE(e.GetLength(), 2);
    EXPECT_EQ(e[0], u'.');
    CString upper = e;
    upper.MakeUpper();
    EXPECT_EQ(e, upper);
  }
  for (const char16_t* expected : {u".JPG", u".PNG", u".TIF", u".GIF"})
    EXPECT_NE(std::find(extensions.begin(), extensions.end(), CString(expected)), extensions.end());
}

TEST(VXPIPFiles, GenericFileTypesNeedASession) {
  // Types are process-wide: the one refused is never added by a test.
  plat::img::FailNewSessionsForTesting(1);
  VXPIP without;
  without.AddWICFileType(CString(u".qzw"));
  std::vector<CString> extensions;
  VXPIP::GetSupportedFileExtensions(extensions);
  EXPECT_EQ(std::find(extensions.begin(), extensions.end(), CString(u".QZW")), extensions.end());
  // With a session the dots go and the type joins the list.
  VXPIP with;
  // One name has two leading dots and the other none; both must be listed with exactly one, in
  // upper case.
  with.AddWICFileType(std::vector<CString>{u"..qzx", u"qzy"});
  VXPIP::GetSupportedFileExtensions(extensions);
  EXPECT_NE(std::find(extensions.begin(), extensions.end(), CString(u".QZX")), extensions.end());
  EXPECT_NE(std::find(extensions.begin(), extensions.end(), CString(u".QZY")), extensions.end());
}

TEST(VXPIPFiles, VersionAndAuxiliaryLibraries) {
  // Starting from -1 shows that the call really filled in both numbers.
  short major = -1, minor = -1;
  EXPECT_TRUE(VXPIP::GetVersionInfo(major, minor));
  EXPECT_GE(major, 0);
  EXPECT_GE(minor, 0);
  VXPIP::UnloadDLLs(VXPIP::eDLLAll);
  // Only says that no bit outside eDLLAll is set; it doesn't require every library to be unloaded.
  EXPECT_EQ(VXPIP::GetLoadedDLLState() & ~ULONG(VXPIP::eDLLAll), 0u);
}

}  // namespace
