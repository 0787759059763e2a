// The package error texts from the program's own resource file, loaded by
// the program's resource manager as start-up loads it: every code with a
// text gets its own, code 0 none, any other code the unknown-error text
// with its number.
#include <gtest/gtest.h>

#include <string>

#include "src/packandgo/PAGResManager.h"
#include "src/packandgo/RKPaG.h"
#include "src/packandgo/tests/EngineTestSupport.h"
#include "win32/Paths.h"
#include "win32/TextConv.h"

namespace {

class PackageErrorTexts : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { enginetest::LoadProgramResources(); }
};

TEST_F(PackageErrorTexts, EveryCodeHasItsTextAndOthersTheUnknownOne) {
  const struct {
    DWORD code;
    const char16_t* text;
  } kCases[] = {
      {0, u""},
      {5, u"The operation was stopped by the user."},
      {10, u"The file is not a Pack and Go package."},
      {20, u"The package is damaged: a packet header is not valid."},
      {30, u"The package could not be read. It may be damaged or incomplete."},
      {40, u"Data could not be written."},
      {41, u"There is not enough free space on the disk."},
      {45, u"A position in the package could not be reached."},
      {50, u"A file could not be created."},
      {60, u"A file could not be opened."},
      {70, u"A file is in use by another program."},
      {80, u"The file system information of a file could not be read."},
      {90, u"Data could not be compressed or decompressed."},
      {100, u"The checksum of the data does not match: the package is damaged."},
      {110, u"An unknown error occurred (error code 110)."},
      {7, u"An unknown error occurred (error code 7)."},
  };
  for (const auto& c : kCases) EXPECT_EQ(CRKPaG::GetPackageErrorText(c.code), c.text) << c.code;
}

TEST_F(PackageErrorTexts, TheOtherTextsOfTheEngineAreInTheFile) {
  for (const char16_t* id : {u"VXR_ERRMSG_ORIGINALDATA", u"VXR_ERRMSG_UNKNOWN"})
    EXPECT_TRUE(CPAGResManager::Instance()->HasString(id)) << plat::ToUtf8(id);
}

}  // namespace
