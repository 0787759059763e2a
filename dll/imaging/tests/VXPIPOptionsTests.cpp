#include <gtest/gtest.h>

#include "base/VXFileSystem.h"
#include "imgsdk/ImagingSdk.h"
#include "imaging/VXPIP.h"
#include "win32/FileApi.h"

namespace {

plat::img::SessionSettings VXPIPOptionsTestsSettings(const VXPIP& pip) {
  plat::img::SessionSettings settings;
  EXPECT_EQ(plat::img::GetSettings(pip.Session(), settings), 1);
  return settings;
}

// Reaches the protected RAW set-up.
class VXPIPOptionsTestsPIP : public VXPIP {
 public:
  using VXPIP::InitRAWParameters;
};

TEST(VXPIPOptions, InitGivesTheSessionItsLoadAndSaveOptions) {
  VXPIP pip;
  // Different from the SDK's defaults where the object sets its own.
  const plat::img::SessionSettings s = VXPIPOptionsTestsSettings(pip);
  EXPECT_TRUE(s.autoDetectFormat);
  EXPECT_TRUE(s.autoRotate);
  EXPECT_TRUE(s.psdComposite);
  EXPECT_TRUE(s.embedICCOnSave);
  EXPECT_EQ(s.jpegQuality, 80);
  EXPECT_DOUBLE_EQ(s.jpegValue, 0.1);
  EXPECT_TRUE(s.jpegFlag);
  EXPECT_FALSE(s.jpegSecondFlag);
  EXPECT_TRUE(s.precision16);
  EXPECT_TRUE(s.precision16Flag);
  EXPECT_FALSE(s.undo);
  EXPECT_EQ(s.backgroundColor, COLORREF(0));
}

TEST(VXPIPOptions, RAWParametersAreSetOncePerObject) {
  VXPIPOptionsTestsPIP pip;
  pip.SetGeneralRAWParams(false, false);
  pip.SetCanonCRWParams(false, true, false, 1, 2, 3, 4, true);
  pip.SetKodakPDCParams(u"C:\\elsewhere\\", 5, 6, 7, 8, 9.5);
  pip.EnableNikonThumbnails(true);
  pip.InitRAWParameters();
  plat::img::SessionSettings s = VXPIPOptionsTestsSettings(pip);
  EXPECT_TRUE(s.rawGeneral[0] && s.rawGeneral[1]);
  EXPECT_TRUE(s.canonFlags[0]);
  EXPECT_FALSE(s.canonFlags[1]);
  EXPECT_TRUE(s.canonFlags[2]);
  for (short v : s.canonValues) EXPECT_EQ(v, -10);
  EXPECT_FALSE(s.canonLast);
  EXPECT_FALSE(s.nikonThumbnails);
  EXPECT_FALSE(plat::img::GetUseNikonSDK());
  EXPECT_EQ(s.kodakProfileFolder, VXPIP::m_KodakProfilePath);
  EXPECT_EQ(s.kodakShort, 0);
  EXPECT_EQ(s.kodakInts[0], 0);
  EXPECT_EQ(s.kodakInts[1], 1);
  EXPECT_EQ(s.kodakInts[2], 1);
  EXPECT_EQ(s.kodakDouble, 0.0);
  // A second call leaves what was set since.
  pip.SetGeneralRAWParams(false, true);
  pip.InitRAWParameters();
  s = VXPIPOptionsTestsSettings(pip);
  EXPECT_FALSE(s.rawGeneral[0]);
}

TEST(VXPIPOptions, KodakProfileFolderLiesBesideTheLibrary) {
  const CString path = VXPIP::m_KodakProfilePath;
  ASSERT_GT(path.GetLength(), 6);
  EXPECT_EQ(path.Right(6), u"color\\");
  const CString folder = path.Left(path.GetLength() - 6);
  // The library and the test program land in one folder.
  char16_t program[1024] = {};
  ASSERT_GT(GetModuleFileNameW(nullptr, program, 1024), 0u);
  EXPECT_EQ(folder, VXFileSystem::GetPathFromFileName(program));
  EXPECT_TRUE(VXFileSystem::FileExistsStatic(folder + u"libvxpif5E.so"));
}

TEST(VXPIPOptions, SettersReachTheSession) {
  VXPIP pip;
  pip.EnableAutoDetectFormat(false);
  pip.EnableAutoRotate(false);
  pip.EnableICCProfileSave(false);
  pip.EnablePSDCompositeImage(false);
  pip.SetFastScaleThumbnails(true);
  pip.Set16BitPrecision(false, true);
  pip.SetRawColorTemperature(5200);
  pip.SetJPEGChromaSubsampling(1, 2, 3, 4, 5, 6);
  pip.SetBackgroundColor(RGB(1, 2, 3));
  const plat::img::SessionSettings s = VXPIPOptionsTestsSettings(pip);
  EXPECT_FALSE(s.autoDetectFormat);
  EXPECT_FALSE(s.autoRotate);
  EXPECT_FALSE(s.embedICCOnSave);
  EXPECT_FALSE(s.psdComposite);
  EXPECT_TRUE(s.fastScaleThumbnails);
  EXPECT_FALSE(s.precision16);
  EXPECT_TRUE(s.precision16Flag);
  EXPECT_EQ(s.rawColorTemperature, 5200);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(s.chroma[i], i + 1);
  EXPECT_EQ(s.backgroundColor, RGB(1, 2, 3));
  EXPECT_EQ(pip.GetBackgroundColor(), RGB(1, 2, 3));
  pip.EnableUseNikonSDK(true);
  EXPECT_TRUE(plat::img::GetUseNikonSDK());
  pip.EnableUseNikonSDK(false);
  EXPECT_FALSE(plat::img::GetUseNikonSDK());
}

TEST(VXPIPOptions, JPEGQualityIsLimitedAndKeptWithoutSession) {
  struct {
    short given, kept;
  } const cases[] = {{3, 5}, {5, 5}, {60, 60}, {100, 100}, {150, 100}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.given);
    VXPIP pip;
    pip.SetJPEGParams(c.given, 0.2, false, true);
    EXPECT_EQ(pip.JPEGQuality(), c.kept);
    EXPECT_TRUE(pip.JPEGSecondFlag());
    EXPECT_EQ(VXPIPOptionsTestsSettings(pip).jpegQuality, c.kept);
  }
  plat::img::FailNewSessionsForTesting(1);
  VXPIP without;
  ASSERT_EQ(without.Session(), 0u);
  without.SetJPEGParams(200, 0.1, true, false);
  EXPECT_EQ(without.JPEGQuality(), 100);
  EXPECT_FALSE(without.JPEGSecondFlag());
  without.SetBackgroundColor(RGB(4, 5, 6));
  EXPECT_EQ(without.GetBackgroundColor(), RGB(4, 5, 6));
}

}  // namespace
