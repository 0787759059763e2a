// The face detector on the committed test pictures (drawn by MakeFaceChart)
// and on pictures the tests draw: a cascade file that is missing or holds no
// cascade loads nothing and finds nothing; the drawn frontal faces are found
// where they were drawn, in memory order, and the grown profile only by
// the profile cascade; a face already listed is not
// listed twice; a picture without faces gives true and nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "imaging/VXPIP.h"
#include "testsupport/OwnProgram.h"
#include "testsupport/TestFolder.h"
#include "vision/VXFaceDetect.h"
#include "win32/Paths.h"
#include "win32/TextConv.h"

namespace {

constexpr const char* kFaceDetectTestsCascades = "/usr/share/opencv4/haarcascades/";

CString FaceDetectTestsCascade(const char* name) {
  return CString(plat::ToWindowsPath(std::string(kFaceDetectTestsCascades) + name).value_or(u"").c_str());
}

// A test picture as the task prepares it: grey, rows in memory order from the top.
void FaceDetectTestsLoad(VXPIP& pip, const char* name) {
  const std::string path = testsupport::OwnProgramFolder() + "/testdata/" + name;
  ASSERT_TRUE(pip.Load(CString(plat::ToWindowsPath(path).value_or(u"").c_str()))) << path;
  ASSERT_TRUE(pip.GrayScale());
  ASSERT_TRUE(pip.Flip());
}

}  // namespace

TEST(VXFaceDetect, ACascadeThatIsMissingOrNoCascadeLoadsNothingAndFindsNothing) {
  testsupport::TestFolder folder;
  {
    std::ofstream out(folder.Posix("not-a-cascade.xml"));
    out << "<?xml version=\"1.0\"?><opencv_storage></opencv_storage>";
  }
  VXPIP pip;
  FaceDetectTestsLoad(pip, "faces.jpg");
  for (const std::u16string& path : {folder.Win(u"missing.xml"), folder.Win(u"not-a-cascade.xml")}) {
    SCOPED_TRACE(plat::ToUtf8(path));
    VXFaceDetect detect;
    EXPECT_FALSE(detect.LoadCascade(CString(path.c_str())));
    EXPECT_FALSE(detect.IsLoaded());
    std::vector<VXFaceDetect::SFaceDescriptor> faces;
    EXPECT_FALSE(detect.DetectFaces(&pip, faces, false, 0));
    EXPECT_TRUE(faces.empty());
  }
}

TEST(VXFaceDetect, TheDrawnFrontalFacesAreFoundWhereTheyWereDrawn) {
  VXFaceDetect detect;
  ASSERT_TRUE(detect.LoadCascade(FaceDetectTestsCascade("haarcascade_frontalface_default.xml")));
  VXPIP pip;
  FaceDetectTestsLoad(pip, "faces.jpg");
  std::vector<VXFaceDetect::SFaceDescriptor> faces;
  ASSERT_TRUE(detect.DetectFaces(&pip, faces, false, 0));
  ASSERT_EQ(faces.size(), 2u);
  // Drawn centred at (80, 150) and (220, 150) of 440 x 300, from the top.
  std::sort(faces.begin(), faces.end(), [](const auto& a, const auto& b) { return a.left < b.left; });
  const float centres[2] = {80.0f / 440.0f, 220.0f / 440.0f};
  for (size_t k = 0; k < 2; ++k) {
    SCOPED_TRACE(k);
    EXPECT_NEAR((faces[k].left + faces[k].right) / 2, centres[k], 0.03f);
    EXPECT_NEAR((faces[k].top + faces[k].bottom) / 2, 0.5f, 0.05f);
    EXPECT_LT(faces[k].left, faces[k].right);
    EXPECT_LT(faces[k].top, faces[k].bottom);
  }
  // The same search again, told what it has: nothing new.
  ASSERT_TRUE(detect.DetectFaces(&pip, faces, true, 1));
  EXPECT_EQ(faces.size(), 2u);
  // Upside down (the DIB's own order, unflipped), no face stands upright.
  ASSERT_TRUE(pip.Flip());
  std::vector<VXFaceDetect::SFaceDescriptor> upsideDown;
  ASSERT_TRUE(detect.DetectFaces(&pip, upsideDown, false, 0));
  EXPECT_TRUE(upsideDown.empty());
}

TEST(VXFaceDetect, TheSideFaceIsFoundByTheProfileCascadeAlone) {
  VXPIP pip;
  FaceDetectTestsLoad(pip, "profile.jpg");
  struct Case {
    const char* cascade;
    size_t faces;
  };
  for (const Case& c : {Case{"haarcascade_frontalface_default.xml", 0}, Case{"haarcascade_frontalface_alt.xml", 0},
                        Case{"haarcascade_profileface.xml", 1}}) {
    SCOPED_TRACE(c.cascade);
    VXFaceDetect detect;
    ASSERT_TRUE(detect.LoadCascade(FaceDetectTestsCascade(c.cascade)));
    std::vector<VXFaceDetect::SFaceDescriptor> faces;
    ASSERT_TRUE(detect.DetectFaces(&pip, faces, false, 2));
    EXPECT_EQ(faces.size(), c.faces);
  }
}

TEST(VXFaceDetect, APictureWithoutFacesGivesTrueAndNothing) {
  VXFaceDetect detect;
  ASSERT_TRUE(detect.LoadCascade(FaceDetectTestsCascade("haarcascade_frontalface_alt.xml")));
  for (int bits : {8, 24, 32}) {
    SCOPED_TRACE(bits);
    VXPIP pip;
    ASSERT_TRUE(pip.Create(200, 150, bits, RGB(120, 120, 120)));
    std::vector<VXFaceDetect::SFaceDescriptor> faces;
    EXPECT_TRUE(detect.DetectFaces(&pip, faces, false, 0));
    EXPECT_TRUE(faces.empty());
  }
  std::vector<VXFaceDetect::SFaceDescriptor> faces;
  EXPECT_FALSE(detect.DetectFaces(nullptr, faces, false, 0));
}
