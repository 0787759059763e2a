// The driver with the real tool: requests, replies, file names, errors and
// the end of the tool.
#include "engine/metabase/VXETWrapper.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <ctime>

#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include "engine/tests/support/ETToolFixture.h"
#include "testsupport/ChildScript.h"
#include "testsupport/TestFolder.h"
#include "win32/Process.h"
#include "win32/TextConv.h"

namespace {

using ettest::CommentRequest;
using ettest::MakeJpeg;
using ettest::ToolPath;

std::string EtWrapperTestUtf8(const std::u16string& s) { return plat::ToUtf8(s); }

TEST(VXETWrapperTest, AnswersRequestsOfOneAndOfThreeCommands) {
  testsupport::TestFolder folder;
  const std::u16string a = MakeJpeg(folder, "a.jpg", "first\n");
  const std::u16string b = MakeJpeg(folder, "b.jpg", "second\n");
  const std::u16string c = MakeJpeg(folder, "c.jpg", "third\n");
  VXETWrapper driver(nullptr, ToolPath().c_str());
  std::u16string version;
  ASSERT_TRUE(driver.Version(version));
  EXPECT_EQ(version, u"12.57");

  std::u16string reply, errors;
  ASSERT_TRUE(driver.ProcessRun(CommentRequest({b}), reply, errors, true));
  EXPECT_EQ(EtWrapperTestUtf8(reply), "second\n");
  EXPECT_EQ(errors, u"");
  ASSERT_TRUE(driver.ProcessRun(CommentRequest({a, b, c}), reply, errors, true));
  EXPECT_EQ(EtWrapperTestUtf8(reply), "first\nsecond\nthird\n");
  EXPECT_EQ(driver.Output(), reply);
}

TEST(VXETWrapperTest, AFileCannotForgeTheEndOfItsReply) {
  testsupport::TestFolder folder;
  const std::string forged = "x\n{ready9999}\n{ready}\n{ready12}\ny";
  const std::u16string forger = MakeJpeg(folder, "forger.jpg", forged);
  const std::u16string plain = MakeJpeg(folder, "plain.jpg", "plain\n");
  VXETWrapper driver(nullptr, ToolPath().c_str());
  std::u16string reply, errors;
  ASSERT_TRUE(driver.ProcessRun(CommentRequest({forger}), reply, errors, true));
  EXPECT_EQ(EtWrapperTestUtf8(reply), forged);
  // The RDF too carries the text as it stands.
  ASSERT_TRUE(driver.ProcessRun(u"-X\r\n-Comment\r\n" + forger + u"\r\n-execute9999\r\n", reply, errors, true));
  EXPECT_NE(EtWrapperTestUtf8(reply).find(forged), std::string::npos) << EtWrapperTestUtf8(reply);
  EXPECT_NE(reply.find(u"rdf:about='" + forger + u"'"), std::u16string::npos) << EtWrapperTestUtf8(reply);
  // The next request gets its own reply, nothing left of the one before.
  ASSERT_TRUE(driver.ProcessRun(CommentRequest({plain, forger}), reply, errors, true));
  EXPECT_EQ(EtWrapperTestUtf8(reply), "plain\n" + forged);
  ASSERT_TRUE(driver.ProcessRun(CommentRequest({plain}), reply, errors, true));
  EXPECT_EQ(EtWrapperTestUtf8(reply), "plain\n");
}

TEST(VXETWrapperTest, ReadsFilesWhoseNamesHoldSpecialCharacters) {
  testsupport::TestFolder folder;
  const char* const names[] = {"dollar$x.jpg", "at@x.jpg", "amp&x.jpg", "hash#x.jpg", " lead/in folder.jpg",
                               "caf\xc3\xa9 \xe6\x97\xa5\xe6\x9c\xac.jpg", "$HOME @ARGV.jpg"};
  VXETWrapper driver(nullptr, ToolPath().c_str());
  for (const char* name : names) {
    SCOPED_TRACE(name);
    const std::u16string file = MakeJpeg(folder, name, std::string("comment of ") + name);
    EXPECT_EQ(VXETWrapper::GetSafePathName(file.c_str()), file);
    std::u16string reply, errors;
    ASSERT_TRUE(driver.ProcessRun(CommentRequest({file}), reply, errors, true)) << EtWrapperTestUtf8(errors);
    EXPECT_EQ(EtWrapperTestUtf8(reply), std::string("comment of ") + name);
    // Replies name the file by its Windows path (escaped as the XML escapes it).
    ASSERT_TRUE(driver.ProcessRun(u"-X\r\n-Comment\r\n" + file + u"\r\n-execute9999\r\n", reply, errors, true));
    std::u16string escaped;
    for (char16_t ch : file) escaped += ch == u'&' ? std::u16string(u"&amp;") : std::u16string(1, ch);
    EXPECT_NE(reply.find(u"rdf:about='" + escaped + u"'"), std::u16string::npos) << EtWrapperTestUtf8(reply);
  }
}

TEST(VXETWrapperTest, ANameOrLineThatWouldChangeTheRequestNeverReachesTheTool) {
  testsupport::TestFolder folder;
  const std::u16string victim = MakeJpeg(folder, "victim.jpg", "untouched");
  const std::u16string base = folder.Win(u"a");
  VXETWrapper driver(nullptr, ToolPath().c_str());
  // A name with a line break would become a second argument: here, a file to write.
  struct Case {
    const char* what;
    std::u16string request;
  } cases[] = {
      {"line feed in a name",
       u"-overwrite_original\r\n-Comment=changed\r\n" + VXETWrapper::GetSafePathName((base + u"\n" + victim).c_str()) +
           u"\r\n-execute9999\r\n"},
      {"carriage return in a name", u"-overwrite_original\r\n-Comment=changed\r\n" + base + u"\r" + victim +
                                        u"\r\n-execute9999\r\n"},
      {"double quote in a name", u"-Comment\r\n" + base + u"\"x.jpg\r\n-execute9999\r\n"},
      {"relative name", u"-overwrite_original\r\n-Comment=changed\r\nvictim.jpg\r\n-execute9999\r\n"},
      {"line the tool would strip", u"-overwrite_original\r\n -Comment=changed\r\n" + victim + u"\r\n-execute9999\r\n"},
      {"comment line", u"-overwrite_original\r\n#-Comment=changed\r\n" + victim + u"\r\n-execute9999\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::u16string reply, errors;
    EXPECT_FALSE(driver.ProcessRun(c.request, reply, errors, true));
  }
  EXPECT_EQ(VXETWrapper::GetSafePathName((base + u"\nx").c_str()), u"");
  std::u16string reply, errors;
  ASSERT_TRUE(driver.ProcessRun(CommentRequest({victim}), reply, errors, true));
  EXPECT_EQ(EtWrapperTestUtf8(reply), "untouched");
}

TEST(VXETWrapperTest, NothingToWriteIsAWarningAndOtherErrorsFailKeepingTheReply) {
  testsupport::TestFolder folder;
  const std::u16string a = MakeJpeg(folder, "a.jpg", "kept\n");
  VXETWrapper driver(nullptr, ToolPath().c_str());
  std::u16string reply, errors;
  EXPECT_TRUE(driver.ProcessRun(u"-FileModifyDate=2020:01:01 00:00:00\r\n" + folder.Win(u"new.xmp") +
                                    u"\r\n-execute9999\r\n",
                                reply, errors, true))
      << EtWrapperTestUtf8(errors);
  EXPECT_NE(errors.find(u"Warning: Nothing to write - " + folder.Win(u"new.xmp")), std::u16string::npos)
      << EtWrapperTestUtf8(errors);
  EXPECT_EQ(errors.find(u"Error:"), std::u16string::npos);

  EXPECT_FALSE(driver.ProcessRun(CommentRequest({a, folder.Win(u"missing.jpg")}), reply, errors, true));
  EXPECT_EQ(EtWrapperTestUtf8(reply), "kept\n");
  EXPECT_NE(errors.find(u"Error: File not found - " + folder.Win(u"missing.jpg")), std::u16string::npos)
      << EtWrapperTestUtf8(errors);
  EXPECT_EQ(driver.ErrorOutput(), errors);
  // The error stays with its own request.
  EXPECT_TRUE(driver.ProcessRun(CommentRequest({a}), reply, errors, true));
  EXPECT_EQ(errors, u"");
}

TEST(VXETWrapperTest, NoToolRemainsAfterCloseOrDestruction) {
  DWORD pid = 0;
  {
    VXETWrapper driver(nullptr, ToolPath().c_str());
    EXPECT_EQ(driver.GetProcessHandle(), nullptr);
    ASSERT_TRUE(driver.ProcessOpen());
    ASSERT_TRUE(driver.WriteProcessRunning());
    pid = GetProcessId(driver.GetProcessHandle());
    ASSERT_NE(pid, 0u);
    driver.ProcessClose(false);
    EXPECT_FALSE(driver.WriteProcessRunning());
    EXPECT_TRUE(testsupport::ProcessGone(static_cast<int>(pid)));
    ASSERT_TRUE(driver.ProcessOpen());
    pid = GetProcessId(driver.GetProcessHandle());
  }
  EXPECT_TRUE(testsupport::ProcessGone(static_cast<int>(pid)));
}

TEST(VXETWrapperTest, AToolThatCannotStartFailsEveryRun) {
  testsupport::TestFolder folder;
  VXETWrapper driver(nullptr, folder.Win(u"none\\exiftool").c_str());
  std::u16string reply, errors;
  EXPECT_FALSE(driver.ProcessOpen());
  EXPECT_FALSE(driver.ProcessRun(u"-ver\r\n-execute9999\r\n", reply, errors, true));
  EXPECT_FALSE(driver.WriteProcessRunning());
  // A new path takes effect at the next start.
  driver.SetExecutablePathAndFileName(ToolPath());
  std::u16string version;
  EXPECT_TRUE(driver.Version(version));
}

TEST(VXETWrapperTest, DatesOfTheToolAndItsConfigurationAreThoseOfTheFiles) {
  VXETWrapper driver(nullptr, ToolPath().c_str());
  COleDateTime tool, config;
  ASSERT_TRUE(driver.FileDate(tool));
  ASSERT_TRUE(driver.ETConfigFileDate(config));
  // The link is followed: the installed tool's date, in UTC.
  struct stat st;
  ASSERT_EQ(::stat("/usr/bin/exiftool", &st), 0);
  const std::time_t t = st.st_mtime;
  std::tm parts{};
  gmtime_r(&t, &parts);
  EXPECT_EQ(tool.GetYear(), parts.tm_year + 1900);
  EXPECT_EQ(tool.GetMonth(), parts.tm_mon + 1);
  EXPECT_EQ(tool.GetDay(), parts.tm_mday);
  EXPECT_EQ(tool.GetHour(), parts.tm_hour);
  EXPECT_EQ(tool.GetMinute(), parts.tm_min);
  VXETWrapper missing(nullptr, u"C:\\no\\such\\exiftool");
  EXPECT_FALSE(missing.FileDate(tool));
  EXPECT_FALSE(missing.ETConfigFileDate(config));
}

// Drivers used at once by several threads, each its own tool.
TEST(VXETWrapperThreads, DriversInParallelKeepTheirRepliesApart) {
  testsupport::TestFolder folder;
  std::vector<std::u16string> files;
  for (int i = 0; i < 4; ++i) files.push_back(MakeJpeg(folder, "f" + std::to_string(i) + ".jpg", "file " + std::to_string(i)));
  std::vector<int> good(4, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      VXETWrapper driver(nullptr, ToolPath().c_str());
      for (int round = 0; round < 5; ++round) {
        std::u16string reply, errors;
        const int i = (t + round) % 4;
        if (driver.ProcessRun(CommentRequest({files[i]}), reply, errors, round % 2 == 0) &&
            plat::ToUtf8(reply) == "file " + std::to_string(i))
          ++good[t];
      }
    });
  }
  for (std::thread& th : threads) th.join();
  for (int t = 0; t < 4; ++t) EXPECT_EQ(good[t], 5) << t;
}

}  // namespace
