// What a package writes to its log: a method entry and exit for each
// tracked operation, the appended files and records at level 10, and the
// errors of a failed append or open with the system's message, which the
// text member keeps too. Without a log nothing is written anywhere.
#include <gtest/gtest.h>

#include <string>

#include "base/RKMemFile.h"
#include "base/TZLLogfile.h"
#include "src/packandgo/VXPackage.h"
#include "src/packandgo/tests/PackageTestSupport.h"
#include "testsupport/LogFile.h"
#include "testsupport/TestFolder.h"
#include "win32/FileApi.h"

namespace {

std::string LogTestsText(const testsupport::TestFolder& dir) { return testsupport::LogTextOf(dir.Read("package.log")); }

TEST(VXPackageLog, OperationsAppendsAndFailuresAreLogged) {
  testsupport::TestFolder dir;
  dir.Write("a.txt", "abc");
  dir.Write("held.txt", "held");
  CTZLLogfile log;
  ASSERT_TRUE(log.Open(dir.Win(u"package.log"), 999999));
  VXPackage package(&log);
  ASSERT_TRUE(package.Create(dir.Win(u"l.rkpag"), nullptr, nullptr));
  ASSERT_TRUE(package.AppendFile(dir.Win(u"a.txt").c_str(), nullptr, 0, nullptr));
  CRKMemFile data(true, 4096, 4096);
  data.Write("rec", 3);
  ASSERT_TRUE(package.AppendData(data, u"the-record-id", nullptr, 0, false, nullptr));
  EXPECT_FALSE(package.AppendFile(dir.Win(u"missing.txt").c_str(), nullptr, 0, nullptr));
  const HANDLE holder = ::CreateFileW(dir.Win(u"held.txt").c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(holder, INVALID_HANDLE_VALUE);
  EXPECT_FALSE(package.AppendFile(dir.Win(u"held.txt").c_str(), nullptr, 0, nullptr));
  EXPECT_EQ(package.GetErrorCode(), VXPackage::eSharingViolation);
  ::CloseHandle(holder);
  const std::string message = "The process cannot access the file because it is being used by another process.";
  EXPECT_EQ(package.GetErrorText(), CString(packagetest::Wide(message).c_str()));
  package.Close();
  ASSERT_TRUE(package.Open(dir.Win(u"l.rkpag"), true));
  EXPECT_TRUE(package.Verify());
  package.Close();
  log.Close();

  const std::string text = LogTestsText(dir);
  for (const char* method : {"VXPackage::Create", "VXPackage::AppendFile", "VXPackage::AppendData", "VXPackage::Open",
                             "VXPackage::Verify", "VXPackage::GetPacket", "VXPackage::Close"})
    EXPECT_NE(text.find(method), std::string::npos) << method;
  // The log shows paths in their POSIX form.
  const std::string held = dir.Posix("held.txt");
  for (const std::string& line :
       {"Appending file " + dir.Posix("a.txt"), std::string("Appending data the-record-id"),
        std::string("Error reading file system information."),
        "Error while opening file '" + held + "' (10211) - System: [32] " + message})
    EXPECT_NE(text.find(line), std::string::npos) << line << "\nin\n" << text;
}

}  // namespace
