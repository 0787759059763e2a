/*
 * Turns JPEG files in place with RotateImageFile and compares the decoded result with what
 * jpegtran makes of the same bytes. The tests also fix what happens when nothing is turned: the
 * file keeps its bytes, and the error text is left as it was for eRotateNone but filled in after a
 * failure.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "VXPIPTestFiles.h"
#include "imgsdk/ImagingCodec.h"
#include "imaging/VXPIP.h"
#include "testsupport/TestFolder.h"
#include "testsupport/ToolOutput.h"

namespace {

CString VXPIPRotateWin(const testsupport::TestFolder& folder, const char16_t* name) {
  return CString(folder.Win(name).c_str());
}

}  // namespace

TEST(VXPIPRotateFile, TurnsTheFileAsTheSdkCodesSayAndLeavesItAloneForType4) {
  testsupport::TestFolder folder;
  VXPIP pattern;
  ASSERT_TRUE(vxpiptest::MakePattern(pattern));  // 96 x 64: whole JPEG blocks
  ASSERT_TRUE(pattern.Save(VXPIPRotateWin(folder, u"a.jpg"), VXPIP::eFormatJPG, false, 90, 0.1, true));
  const std::string original = folder.Read("a.jpg");
  VXPIP pip;
  // Holds a text beforehand, so the test can tell a call that leaves the string alone from one
  // that clears it, as the first real turn below must.
  CString error(u"stale");
  EXPECT_TRUE(pip.RotateImageFile(folder.Win(u"a.jpg").c_str(), VXPIP::eRotateNone, false, false, true, &error));
  EXPECT_EQ(folder.Read("a.jpg"), original);
  EXPECT_EQ(error, CString(u"stale"));  // nothing done, nothing said

  struct Case {
    VXPIP::ERotateType type;
    const char* jpegtran;
  };
  for (const Case& c : {Case{VXPIP::eRotate90, "90"}, Case{VXPIP::eRotate180, "180"}, Case{VXPIP::eRotate270, "270"}}) {
    // Every turn starts again from the original bytes, so the angles don't add up.
    folder.Write("b.jpg", original);
    // With -perfect jpegtran refuses a turn it can't do without loss, so the wanted file is an
    // exact reference.
    testsupport::ToolOutput({"jpegtran", "-rotate", c.jpegtran, "-perfect", "-outfile", folder.Posix("want.jpg"),
                             folder.Posix("b.jpg")});
    ASSERT_TRUE(pip.RotateImageFile(folder.Win(u"b.jpg").c_str(), c.type, false, false, true, &error));
    EXPECT_TRUE(error.IsEmpty());
    VXPIP ours, theirs;
    ASSERT_TRUE(ours.Load(VXPIPRotateWin(folder, u"b.jpg")));
    ASSERT_TRUE(theirs.Load(VXPIPRotateWin(folder, u"want.jpg")));
    // Compares pixels and not file bytes, because two writers may code the same picture
    // differently.
    EXPECT_EQ(vxpiptest::MaxDifference(ours, theirs), 0) << c.jpegtran;
  }
}

TEST(VXPIPRotateFile, AFailureKeepsTheFileAndReportsTheText) {
  testsupport::TestFolder folder;
  VXPIP pattern;
  ASSERT_TRUE(vxpiptest::MakePattern(pattern));
  ASSERT_TRUE(pattern.Save(VXPIPRotateWin(folder, u"c.jpg"), VXPIP::eFormatJPG, false, 90, 0.1, true));
  const std::string original = folder.Read("c.jpg");
  VXPIP pip;
  CString error;
  // Makes only the next save fail, so it has to stand directly before the call under test.
  plat::img::FailNextSaveForTesting();
  EXPECT_FALSE(pip.RotateImageFile(folder.Win(u"c.jpg").c_str(), VXPIP::eRotate90, false, false, true, &error));
  EXPECT_FALSE(error.IsEmpty());
  EXPECT_EQ(folder.Read("c.jpg"), original);
  // A type that is no turn fails (the SDK's code 0) and says so.
  error.Empty();
  EXPECT_FALSE(pip.RotateImageFile(folder.Win(u"c.jpg").c_str(), VXPIP::ERotateType(7), false, false, true, &error));
  EXPECT_FALSE(error.IsEmpty());
  EXPECT_EQ(folder.Read("c.jpg"), original);
  // The error pointer is optional: a failure without one still just returns false.
  EXPECT_FALSE(pip.RotateImageFile(folder.Win(u"missing.jpg").c_str(), VXPIP::eRotate90, false, false, true, nullptr));
}
