/*
 * These tests set options on a VXPIP and read them back from the SDK session behind it, so that
 * the session's state is checked beside the object's own copy. The transparent-colour tests also
 * save files into a temporary folder and let the vips tool report the alpha at chosen points,
 * which keeps VXPIP's own reader out of the judgement. Two small readers serve them, one for alpha
 * in a file and one for the palette index in memory. The Nikon SDK switch is read without naming a
 * session, so a test that turns it on has to turn it off again.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "base/VXFileSystem.h"
#include "imaging/VXPIP.h"
#include "imaging/tests/VXPIPTestFiles.h"
#include "imgsdk/ImagingSdk.h"
#include "testsupport/TestFolder.h"
#include "testsupport/ToolOutput.h"
#include "win32/FileApi.h"

namespace {

// ASSERT macros need a void function, hence EXPECT here: when the read fails, the test is marked
// failed and goes on with default-constructed settings.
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

// The setters run before the first InitRAWParameters, and that call overwrites them with the
// defaults checked below. The values given differ from those defaults, so a field the set-up
// skipped would show.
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
  // Were the set-up repeated here, rawGeneral[0] would be true again, as it was after the first
  // call.
  pip.InitRAWParameters();
  s = VXPIPOptionsTestsSettings(pip);
  EXPECT_FALSE(s.rawGeneral[0]);
}

TEST(VXPIPOptions, KodakProfileFolderLiesBesideTheLibrary) {
  const CString path = VXPIP::m_KodakProfilePath;
  // "color\" is six characters. The length check comes first so that the count passed to Left
  // below stays above zero.
  ASSERT_GT(path.GetLength(), 6);
  EXPECT_EQ(path.Right(6), u"color\\");
  const CString folder = path.Left(path.GetLength() - 6);
  // The library and the test program land in one folder.
  char16_t program[1024] = {};
  ASSERT_GT(GetModuleFileNameW(nullptr, program, 1024), 0u);
  // The folder still ends in its separator, which is why the library's name can be appended to it
  // directly below.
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
  // The six arguments were 1 to 6 in order, so chroma[0] must be 1 and chroma[5] must be 6; two
  // swapped arguments would be noticed.
  for (int i = 0; i < 6; ++i) EXPECT_EQ(s.chroma[i], i + 1);
  EXPECT_EQ(s.backgroundColor, RGB(1, 2, 3));
  EXPECT_EQ(pip.GetBackgroundColor(), RGB(1, 2, 3));
  // This setting outlives the picture, so the test ends by switching it off and checking that it
  // is off.
  pip.EnableUseNikonSDK(true);
  EXPECT_TRUE(plat::img::GetUseNikonSDK());
  pip.EnableUseNikonSDK(false);
  EXPECT_FALSE(plat::img::GetUseNikonSDK());
}

// The alpha libvips reads at the pixel of a saved file; 255 when the file
// has no alpha band, -1 when it cannot be read.
int VXPIPOptionsTestsAlphaAt(const std::string& path, int x, int y) {
  // The tool prints one number per band. Reading stops at the first token that is no number, so
  // output without numbers leaves the list empty and gives -1.
  std::istringstream values(testsupport::ToolOutput({"vips", "getpoint", path, std::to_string(x), std::to_string(y)}));
  std::vector<double> bands;
  for (double v = 0; values >> v;) bands.push_back(v);
  // Two bands are grey with alpha and four are RGB with alpha, the alpha last in both. The output
  // "200 0 0 0" gives 0, while "200 0 0" has three bands and gives 255.
  if (bands.size() == 2 || bands.size() == 4) return int(bands.back());
  return bands.empty() ? -1 : 255;
}

// The index of the colour at the pixel in the picture's colour table.
int VXPIPOptionsTestsIndexAt(VXPIP& pip, int x, int y) {
  const BITMAPINFO* info = pip.GetDIBBitmapInfo();
  const BYTE* rows = pip.GetDIBBitsPtr();
  if (!info || !rows) return -1;
  // DIB rows are padded to a multiple of four bytes: a width of 41 gives (41 + 3) & ~3 = 44. One
  // byte per pixel is assumed, so the caller must pass an 8-bit picture.
  const size_t stride = (size_t(pip.Width()) + 3) & ~size_t(3);
  // Rows are stored bottom-up, so y = 0 is found in the last row; in a picture 3 high it is row 2
  // of the buffer.
  return rows[size_t(pip.Height() - 1 - y) * stride + size_t(x)];
}

// The transparent colour saves as transparent in GIF and PNG files, by
// colour on a true-colour picture and by index on a palette one; other
// pixels and other formats stay as they were.
TEST(VXPIPOptions, TheTransparentColourSavesAsTransparentInGIFAndPNG) {
  testsupport::TestFolder folder;
  VXPIP truecolour;
  ASSERT_TRUE(vxpiptest::MakePattern(truecolour));
  COLORREF keyed = COLORREF(0), other = COLORREF(0);
  ASSERT_TRUE(truecolour.GetPixelColor(CPoint(0, 0), keyed));
  ASSERT_TRUE(truecolour.GetPixelColor(CPoint(40, 40), other));
  // With equal colours the opaque check at (40, 40) could not hold beside the transparent one at
  // (0, 0). The palette picture gets the same precondition for its indices below.
  ASSERT_NE(keyed, other);
  // The -1 stands for no index, so the true-colour picture is keyed by its colour alone.
  ASSERT_TRUE(truecolour.SetTransparentColorInfo(keyed, -1));

  VXPIP palette;
  ASSERT_TRUE(vxpiptest::MakePattern(palette));
  ASSERT_TRUE(palette.MatchStandardPalette(8, false));
  ASSERT_EQ(palette.BPP(), 8);
  const int index = VXPIPOptionsTestsIndexAt(palette, 0, 0);
  ASSERT_GE(index, 0);
  ASSERT_NE(VXPIPOptionsTestsIndexAt(palette, 40, 40), index);
  ASSERT_TRUE(palette.SetTransparentColorIndex(short(index)));

  // keyedAlpha is the alpha expected where the key matches: 0 for the GIF and PNG kinds, 255 for
  // TIF and BMP, which is also what the reader answers for a file without alpha band.
  const struct {
    VXPIP* pip;
    VXPIP::EFormat format;
    const char* name;
    int keyedAlpha;
  } cases[] = {{&truecolour, VXPIP::eFormatGIF, "t.gif", 0},        {&truecolour, VXPIP::eFormatPNG, "t.png", 0},
               {&truecolour, VXPIP::eFormatPNG8, "t8.png", 0},      {&truecolour, VXPIP::eFormatTIF, "t.tif", 255},
               {&palette, VXPIP::eFormatGIF, "p.gif", 0},           {&palette, VXPIP::eFormatPNG8, "p8.png", 0},
               {&palette, VXPIP::eFormatPNGInterlaced, "p.png", 0}, {&palette, VXPIP::eFormatBMP, "p.bmp", 255}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(c.pip->Save(folder.Win(std::u16string(c.name, c.name + std::strlen(c.name))).c_str(), c.format, false,
                            90, 0.1, true));
    EXPECT_EQ(VXPIPOptionsTestsAlphaAt(folder.Posix(c.name), 0, 0), c.keyedAlpha);
    // A second point of the keyed colour shows that the match goes by colour or index and not by
    // one position.
    EXPECT_EQ(VXPIPOptionsTestsAlphaAt(folder.Posix(c.name), 5, 5), c.keyedAlpha);
    EXPECT_EQ(VXPIPOptionsTestsAlphaAt(folder.Posix(c.name), 40, 40), 255);
  }
  // The pictures themselves keep no mask.
  EXPECT_EQ(truecolour.BPP(), 24);
  EXPECT_EQ(palette.BPP(), 8);

  // A negative index clears it.
  ASSERT_TRUE(truecolour.SetTransparentColorIndex(-1));
  ASSERT_TRUE(truecolour.Save(folder.Win(u"cleared.png").c_str(), VXPIP::eFormatPNG, false, 90, 0.1, true));
  EXPECT_EQ(VXPIPOptionsTestsAlphaAt(folder.Posix("cleared.png"), 0, 0), 255);
}

// What was set comes back until the next load; what cannot be set fails
// with error 4 (error 2 without picture) and leaves the setting as it was.
TEST(VXPIPOptions, TheTransparentColourIsKeptUntilTheNextLoad) {
  VXPIP empty;
  // The 7 is a marker: the failed getter below must leave it in place.
  short index = 7;
  COLORREF color = RGB(1, 2, 3);
  EXPECT_FALSE(empty.SetTransparentColorIndex(0));
  EXPECT_EQ(empty.GetLastError(), VXPIP::eErrorNoImage);
  EXPECT_FALSE(empty.SetTransparentColorInfo(RGB(1, 1, 1), -1));
  EXPECT_FALSE(empty.GetTransparentColorIndex(index));
  EXPECT_EQ(index, 7);

  VXPIP pip;
  ASSERT_TRUE(vxpiptest::MakePattern(pip));
  EXPECT_FALSE(pip.GetTransparentColorInfo(color, index));
  EXPECT_FALSE(pip.SetTransparentColorIndex(3));  // no colour table
  EXPECT_EQ(pip.GetLastError(), VXPIP::eErrorArgument);
  ASSERT_TRUE(pip.SetTransparentColorInfo(RGB(9, 8, 7), 12));  // no table: the index is only kept
  ASSERT_TRUE(pip.GetTransparentColorInfo(color, index));
  EXPECT_EQ(color, RGB(9, 8, 7));
  EXPECT_EQ(index, 12);

  ASSERT_TRUE(pip.MatchStandardPalette(4, false));
  ASSERT_TRUE(pip.GetTransparentColorIndex(index));  // kept through the change of depth
  EXPECT_EQ(index, 12);
  const BITMAPINFO* info = pip.GetDIBBitmapInfo();
  ASSERT_NE(info, nullptr);
  // The entry is copied out before the index is set, so the comparison below is against the table
  // as it was beforehand.
  const RGBQUAD entry = info->bmiColors[2];
  ASSERT_TRUE(pip.SetTransparentColorIndex(2));
  ASSERT_TRUE(pip.GetTransparentColorInfo(color, index));
  EXPECT_EQ(color, RGB(entry.rgbRed, entry.rgbGreen, entry.rgbBlue));
  EXPECT_EQ(index, 2);
  // The table has 256 entries as the DIB shows it.
  ASSERT_EQ(info->bmiHeader.biClrUsed, 256u);
  // 256 is the first index past a table of 0 to 255, and 300 lies well past it. Both setters must
  // refuse them, and the index 2 set before must survive.
  for (short beyond : {256, 300}) {
    SCOPED_TRACE(beyond);
    EXPECT_FALSE(pip.SetTransparentColorIndex(beyond));
    EXPECT_EQ(pip.GetLastError(), VXPIP::eErrorArgument);
    EXPECT_FALSE(pip.SetTransparentColorInfo(RGB(0, 0, 0), beyond));
  }
  ASSERT_TRUE(pip.GetTransparentColorIndex(index));
  EXPECT_EQ(index, 2);
  // 255 is the last index the table has, the counterpart of the refused 256.
  ASSERT_TRUE(pip.SetTransparentColorIndex(255));
  ASSERT_TRUE(pip.GetTransparentColorInfo(color, index));
  // info still points at the picture's header here, so nothing that loads or converts the picture
  // may be put between fetching it and this line.
  const RGBQUAD last = info->bmiColors[255];
  EXPECT_EQ(color, RGB(last.rgbRed, last.rgbGreen, last.rgbBlue));

  // Drawing the pattern anew replaces the picture, and the transparent colour goes with the old
  // one.
  ASSERT_TRUE(vxpiptest::MakePattern(pip));
  EXPECT_FALSE(pip.GetTransparentColorIndex(index));
}

TEST(VXPIPOptions, JPEGQualityIsLimitedAndKeptWithoutSession) {
  // Quality is held to 5 through 100: 3 is raised to 5, 150 is lowered to 100, and both limits
  // pass unchanged.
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
  // This must come before the next VXPIP is constructed, since the constructor is where the
  // session is asked for. The object then works with session 0 and has to answer from its own
  // fields.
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
