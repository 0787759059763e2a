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
#include <utility>
#include <vector>

#include "base/TZLLogfile.h"
#include "engine/tests/support/ETToolFixture.h"
#include "testsupport/FileBytes.h"
#include "testsupport/LogFile.h"
#include "win32/Paths.h"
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

// A Perl expression for the tool's "-if" that makes the marker file: its
// slashes written as "\x2f", since a file name cannot hold one.
std::string EtWrapperTestMarkerExpression(const std::string& marker) {
  std::string escaped;
  for (const char c : marker) escaped += c == '/' ? std::string("\\x2f") : std::string(1, c);
  return "open(F, \">" + escaped + "\")";
}

// Linux names that would add arguments if their line breaks reached the
// tool, each sent in a request beside a plain file: a refused one sends
// nothing and is logged once, by its POSIX path with the breaks escaped; a
// name beginning with "-" or a blank is only a name, and written. Values
// holding the same texts reach the file as they are.
TEST(VXETWrapperTest, LinuxNamesAndValuesThatWouldAddArgumentsChangeNoOtherFileAndRunNothing) {
  testsupport::TestFolder folder;
  const std::u16string victim = MakeJpeg(folder, "victim.jpg", "untouched");
  const std::string marker = folder.Posix("marker");
  const std::string perl = EtWrapperTestMarkerExpression(marker);
  // The expression is live: given to the tool as an option, it makes the marker.
  testsupport::ToolOutput({"exiftool", "-q", "-if", perl, "-Comment", plat::ToPosixPath(victim).value()});
  ASSERT_TRUE(std::filesystem::exists(marker)) << perl;
  std::filesystem::remove(marker);
  const std::string victimBytes = testsupport::FileBytes(plat::ToPosixPath(victim).value());
  CTZLLogfile log;
  ASSERT_TRUE(log.Open(folder.Win(u"driver.log"), 1));
  VXETWrapper driver(&log, ToolPath().c_str());

  struct Case {
    const char* what;
    std::string name;
    bool refused;
  };
  const Case cases[] = {
      {"line feed", "a\n-Comment=INJECTED.jpg", true},
      {"carriage return", "b\r-Comment=INJECTED.jpg", true},
      {"CR LF", "c\r\n-Artist=X.jpg", true},
      {"hash after a line break", "d\n#-Comment=x.jpg", true},
      {"-if with a Perl expression", "e\n-if\n" + perl + "\n-Comment=y.jpg", true},
      {"-execute after a line break", "f\n-execute\n-Comment=INJECTED.jpg", true},
      {"-@ with a file", "g\n-@\nvictim.args.jpg", true},
      {"tab", "h\t-x.jpg", true},
      {"leading -", "-Comment=INJECTED.jpg", false},
      {"leading blank", " lead.jpg", false},
  };
  int k = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string sub = "case" + std::to_string(++k);
    MakeJpeg(folder, sub + "/plain.jpg", "plain");
    const std::string crafted = folder.Posix(sub) + "/" + c.name;
    std::filesystem::copy_file(plat::ToPosixPath(victim).value(), crafted);
    const std::u16string windows = plat::ToWindowsPath(crafted).value();
    const std::u16string plain = folder.Win(plat::FromUtf8(sub) + u"\\plain.jpg");
    EXPECT_EQ(VXETWrapper::GetSafePathName(windows.c_str()).empty(), c.refused);
    EXPECT_EQ(VXETWrapper::RefusedPathReason(windows.c_str()).empty(), !c.refused);
    std::u16string reply, errors;
    const bool ran = driver.ProcessRun(
        u"-overwrite_original\r\n-Comment=asked\r\n" + windows + u"\r\n" + plain + u"\r\n-execute9999\r\n", reply,
        errors, true);
    EXPECT_EQ(ran, !c.refused) << EtWrapperTestUtf8(errors);
    // A refused request sends nothing: the plain file keeps its comment too.
    const std::string expected = c.refused ? "plain" : "asked";
    EXPECT_EQ(testsupport::ToolOutput({"exiftool", "-b", "-Comment", folder.Posix(sub + "/plain.jpg")}), expected);
    EXPECT_EQ(testsupport::ToolOutput({"exiftool", "-b", "-Comment", crafted}), c.refused ? "untouched" : "asked");
    EXPECT_FALSE(std::filesystem::exists(marker));
    ASSERT_TRUE(log.Flush());
    const std::string text = testsupport::LogFileAsUtf8(folder.Posix("driver.log"));
    std::string shown = crafted;
    for (const auto& [from, to] : {std::pair<std::string, std::string>{"\n", "\\n"}, {"\r", "\\r"}, {"\t", "\\t"}})
      for (size_t at = shown.find(from); at != std::string::npos; at = shown.find(from, at + to.size()))
        shown.replace(at, from.size(), to);
    size_t times = 0;
    for (size_t at = text.find(shown); at != std::string::npos; at = text.find(shown, at + 1)) ++times;
    EXPECT_EQ(times, c.refused ? 1u : 0u) << text;
  }
  EXPECT_EQ(testsupport::FileBytes(plat::ToPosixPath(victim).value()), victimBytes);

  // The same texts as values of one tag: each one line of the request, and
  // in the file exactly as given.
  const std::u16string target = MakeJpeg(folder, "values.jpg");
  const std::u16string victimCopy = MakeJpeg(folder, "victim2.jpg", "untouched");
  const std::string victimCopyBytes = testsupport::FileBytes(plat::ToPosixPath(victimCopy).value());
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("value: ") + c.what);
    VXETWrapper::Writer writer(&driver, 0);
    writer.Set(u"XMP-dc:Description", plat::FromUtf8(c.name + "\n" + plat::ToUtf8(victimCopy)).c_str(), nullptr);
    ASSERT_EQ(writer.Commands().size(), 1u);
    std::u16string reply, errors;
    EXPECT_TRUE(driver.ProcessRun(u"-overwrite_original\r\n-ex\r\n" + writer.Commands().front() + u"\r\n" + target +
                                      u"\r\n-execute9999\r\n",
                                  reply, errors, true))
        << EtWrapperTestUtf8(errors);
    EXPECT_EQ(testsupport::ToolOutput({"exiftool", "-b", "-XMP-dc:Description", plat::ToPosixPath(target).value()}),
              c.name + "\n" + plat::ToUtf8(victimCopy));
    EXPECT_FALSE(std::filesystem::exists(marker));
  }
  EXPECT_EQ(testsupport::FileBytes(plat::ToPosixPath(victimCopy).value()), victimCopyBytes);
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

// The tool and its configuration in a folder whose name holds blanks,
// quotes, a backslash and what reads as an option: the start takes each
// path as one argument, and the tool reads its configuration.
TEST(VXETWrapperTest, AToolInAFolderWithBlanksQuotesAndDashesStartsAndReadsItsConfiguration) {
  testsupport::TestFolder folder;
  const std::string tools = folder.Posix("say \"x\" -n \\");
  std::filesystem::create_directories(tools);
  std::filesystem::create_symlink(ettest::ToolPosix(), tools + "/exiftool");
  // A configuration the tool must read: a tag of its own, which it can then list.
  folder.Write("say \"x\" -n \\/orvida_et.config",
               "%Image::ExifTool::UserDefined = ('Image::ExifTool::XMP::dc' => { OrvidaStartProbe => { } });\n1;\n");
  VXETWrapper driver(nullptr, plat::ToWindowsPath(tools + "/exiftool").value().c_str());
  std::u16string version;
  ASSERT_TRUE(driver.Version(version));
  std::u16string reply, errors;
  ASSERT_TRUE(driver.ProcessRun(u"-listw\r\n-XMP-dc:All\r\n-execute9999\r\n", reply, errors, false));
  EXPECT_NE(reply.find(u"OrvidaStartProbe"), std::u16string::npos) << EtWrapperTestUtf8(reply);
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
