// The developer's self-test of the package container: its test files lie
// around the container's limits, every package it makes of them, of a
// folder's files and of a database verifies, a package that cannot be made
// is reported by its name, and the work folder is left empty.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "src/packandgo/PaGSelfTest.h"
#include "src/packandgo/VXPackage.h"
#include "testsupport/TestFolder.h"
#include "win32/TextConv.h"

TEST(PaGSelfTest, EveryPackageVerifiesAndTheWorkFolderIsLeftEmpty) {
  const std::vector<ULONGLONG> sizes = CPaGSelfTest::TestSizes();
  for (const ULONGLONG size : {ULONGLONG(0), VXPackage::kStoreUpTo, VXPackage::kStoreUpTo + 1,
                               ULONGLONG(VXPackage::kInputBufferSize), ULONGLONG(VXPackage::kInputBufferSize) + 1})
    EXPECT_NE(std::find(sizes.begin(), sizes.end(), size), sizes.end()) << size;

  testsupport::TestFolder dir;
  std::filesystem::create_directory(dir.Posix("files"));
  dir.Write("files/a.txt", "some text");
  dir.Write("files/b.bin", std::string(300000, 'b'));
  dir.Write("Photos.rkd5", "a database");
  CPaGSelfTest test(CString((dir.Win(u"work") + u"\\").c_str()), nullptr);
  const std::vector<CString> failures =
      test.Run(CString((dir.Win(u"files") + u"\\").c_str()), CString(dir.Win(u"Photos.rkd5").c_str()));
  for (const CString& failure : failures) ADD_FAILURE() << plat::ToUtf8(failure.GetString());
  EXPECT_TRUE(std::filesystem::is_empty(dir.Posix("work")));
  // What it packed is left as it was.
  EXPECT_EQ(dir.Read("files/a.txt"), "some text");
}

TEST(PaGSelfTest, APackageThatCannotBeMadeIsReportedByItsName) {
  testsupport::TestFolder dir;
  dir.Write("work", "a file where the work folder should be");
  CPaGSelfTest test(CString((dir.Win(u"work") + u"\\").c_str()), nullptr);
  const std::vector<CString> failures = test.Run(CString(), CString());
  ASSERT_EQ(failures.size(), CPaGSelfTest::TestSizes().size());
  EXPECT_NE(plat::ToUtf8(failures.front().GetString()).find("selftest0"), std::string::npos);
}
