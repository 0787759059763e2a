// The crash-report helper as a program, in a private temporary folder of
// the test's own: without a dump it ends at once, shows no dialog and makes
// no file; with a dump but no log (or one it cannot read) it shows no
// dialog and leaves no report; the report's version text follows the rule
// of the small programs' versions;
// with both the report "rk5dbg_5_8_3_<guid>.zip" holds exactly the two files
// under their bare names, byte for byte, while the dialog is up, and is gone
// once the dialog closes, the dump and the log staying. End to end: a
// program that installs the crash handler with this helper and then crashes
// leaves its dump, and the helper it starts writes the report. On a desktop
// (an X server with its window manager) the dialog opens in the middle of
// the screen in the dialog colour, and a click on Close ends the helper
// with the report gone.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "src/supporthelper/VXDebugApp.h"
#include "testsupport/DesktopProgram.h"
#include "testsupport/Eventually.h"
#include "testsupport/OwnProgram.h"
#include "testsupport/ProgramChild.h"
#include "testsupport/NoDisplayRuns.h"
#include "testsupport/TestFolder.h"
#include "testsupport/ToolOutput.h"
#include "testsupport/XvfbServer.h"
#include "win32/Paths.h"
#include "win32/TextConv.h"

namespace {

namespace fs = std::filesystem;

class HelperProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* folder : {"home", "run", "tmp"}) fs::create_directories(m_dir.Posix(folder));
    ::chmod(m_dir.Posix("run").c_str(), 0700);
    // The user's private temporary folder, as the main program's crash handler finds it.
    m_temp = m_dir.Posix("tmp/orvida-" + std::to_string(::getuid()));
    fs::create_directories(m_temp);
    ::chmod(m_temp.c_str(), 0700);
  }

  std::vector<std::string> Environment(const std::string& dialogAnswers) const {
    std::vector<std::string> env = testsupport::ProgramChild::IsolatedEnvironment(
        m_dir.Posix("home"), "/usr/share", m_dir.Posix("run"), m_dir.Posix("tmp"), "");
    if (!dialogAnswers.empty()) env.push_back("ORVIDA_DIALOG_ANSWERS=" + dialogAnswers);
    return env;
  }
  std::unique_ptr<testsupport::ProgramChild> StartHelper(const std::string& dialogAnswers) const {
    return std::make_unique<testsupport::ProgramChild>(
        std::vector<std::string>{testsupport::OwnProgramFolder() + "/VXDEBUG"}, Environment(dialogAnswers),
        m_dir.Posix("helper.err"));
  }

  void WriteTempFile(const std::string& name, const std::string& bytes) const {
    std::ofstream(m_temp + "/" + name, std::ios::binary) << bytes;
  }
  std::string ReadTempFile(const std::string& name) const {
    std::ifstream in(m_temp + "/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  std::vector<std::string> TempNames() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(m_temp)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
  // The reports in the temporary folder.
  std::vector<std::string> Reports() const {
    std::vector<std::string> reports;
    for (const std::string& name : TempNames())
      if (name.rfind("rk5dbg", 0) == 0) reports.push_back(name);
    return reports;
  }
  // The names a whole archive lists, one a line; empty while it is not whole.
  static std::vector<std::string> ArchiveNames(const std::string& path) {
    std::istringstream out(testsupport::ToolOutput({"unzip", "-Z1", path}));
    std::vector<std::string> names;
    for (std::string line; std::getline(out, line);) names.push_back(line);
    return names;
  }
  static std::string ArchiveEntry(const std::string& path, const std::string& name) {
    return testsupport::ToolOutput({"unzip", "-p", path, name});
  }
  // Waits for the one report to be whole and checks its name and entries.
  std::string WaitForWholeReport() const {
    std::string report;
    EXPECT_TRUE(testsupport::Eventually([&] {
      const std::vector<std::string> reports = Reports();
      if (reports.size() != 1) return false;
      report = m_temp + "/" + reports[0];
      return !ArchiveNames(report).empty();
    })) << "no whole report in " << m_temp;
    const std::string name = fs::path(report).filename().string();
    EXPECT_TRUE(std::regex_match(name, std::regex("rk5dbg_5_8_3_[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-"
                                                  "[0-9a-f]{12}\\.zip")))
        << name;
    return report;
  }

  const std::string m_dump = std::string("MDMP\0\x01\x02 dump bytes", 17) + std::string(5000, '\x7f');
  // A log of this build: UTF-8, LF.
  const std::string m_log = "line 1\nline 2 with Gr\xc3\xbc\xc3\x9f" "e /tmp/a:b.jpg\n";
  testsupport::TestFolder m_dir;
  std::string m_temp;
};

TEST_F(HelperProgram, WithoutADumpItEndsAtOnceWithoutAWindowOrAFile) {
  WriteTempFile("Orvida5_LOG.TXT", m_log);
  const std::vector<std::string> before = TempNames();
  auto helper = StartHelper("1");
  ASSERT_TRUE(helper->Started());
  EXPECT_EQ(helper->Wait(), 0);
  EXPECT_EQ(helper->Err().find("Dialog ["), std::string::npos) << helper->Err();
  EXPECT_EQ(TempNames(), before);
}

// A log that is missing or cannot be read (a folder of its name) cannot be
// added: the partly written report is deleted.
TEST_F(HelperProgram, ADumpWithoutAReadableLogShowsNoDialogAndLeavesNoReport) {
  WriteTempFile("orvida5.dmp", m_dump);
  struct Case {
    const char* what;
    bool logFolder;
    std::vector<std::string> left;
  };
  const Case cases[] = {
      {"no log", false, {"orvida5.dmp"}},
      {"the log a folder", true, {"Orvida5_LOG.TXT", "orvida5.dmp"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.logFolder) fs::create_directory(m_temp + "/Orvida5_LOG.TXT");
    auto helper = StartHelper("1");
    ASSERT_TRUE(helper->Started());
    EXPECT_EQ(helper->Wait(), 0);
    EXPECT_EQ(helper->Err().find("Dialog ["), std::string::npos) << helper->Err();
    EXPECT_EQ(TempNames(), c.left);
    EXPECT_EQ(ReadTempFile("orvida5.dmp"), m_dump);
  }
}

// The log goes as it is, in this build's form and in an earlier build's
// (UTF-16LE behind its byte-order mark, CR LF) alike.
TEST_F(HelperProgram, WhileTheDialogIsUpTheReportHoldsTheDumpAndTheLog) {
  const std::string earlier("\xFF\xFE" "l\0i\0n\0e\0 \0" "1\0\r\0\n\0\xFC\0\r\0\n\0", 22);
  for (const auto& [form, log] : {std::pair<const char*, std::string>{"this build's", m_log}, {"earlier", earlier}}) {
    SCOPED_TRACE(form);
    WriteTempFile("orvida5.dmp", m_dump);
    WriteTempFile("Orvida5_LOG.TXT", log);
    auto helper = StartHelper("");
    ASSERT_TRUE(helper->Started());
    const std::string report = WaitForWholeReport();
    EXPECT_EQ(ArchiveNames(report), (std::vector<std::string>{"orvida5.dmp", "Orvida5_LOG.TXT"}));
    EXPECT_EQ(ArchiveEntry(report, "orvida5.dmp"), m_dump);
    EXPECT_EQ(ArchiveEntry(report, "Orvida5_LOG.TXT"), log);
    // The dialog is still up: the helper has not ended.
    int status = 0;
    EXPECT_EQ(::waitpid(helper->Pid(), &status, WNOHANG), 0);
    helper.reset();
    fs::remove(report);
  }
}

TEST_F(HelperProgram, OnceTheDialogClosesTheReportIsGoneAndTheDumpAndLogStay) {
  WriteTempFile("orvida5.dmp", m_dump);
  WriteTempFile("Orvida5_LOG.TXT", m_log);
  auto helper = StartHelper("1");
  ASSERT_TRUE(helper->Started());
  EXPECT_EQ(helper->Wait(), 0);
  EXPECT_NE(helper->Err().find("Dialog [Quelltar Support Helper] -> 1"), std::string::npos) << helper->Err();
  EXPECT_EQ(TempNames(), (std::vector<std::string>{"Orvida5_LOG.TXT", "orvida5.dmp"}));
  EXPECT_EQ(ReadTempFile("orvida5.dmp"), m_dump);
  EXPECT_EQ(ReadTempFile("Orvida5_LOG.TXT"), m_log);
}

TEST_F(HelperProgram, OnTheDesktopTheDialogOpensInTheMiddleAndAClickOnCloseEndsIt) {
  testsupport::XvfbServer server;
  ASSERT_FALSE(server.Display().empty()) << "Xvfb or its window manager did not start";
  WriteTempFile("orvida5.dmp", m_dump);
  WriteTempFile("Orvida5_LOG.TXT", m_log);
  testsupport::DesktopProgram desktop(server.Display(), m_dir.Posix().string());
  testsupport::ProgramChild helper({testsupport::OwnProgramFolder() + "/VXDEBUG"}, desktop.Environment(Environment("")),
                                   m_dir.Posix("helper.err"));
  ASSERT_TRUE(helper.Started());
  std::string fault;
  const std::optional<testsupport::MappedWindow> dialog = desktop.AwaitShownDialog("Quelltar Support Helper", &fault);
  EXPECT_EQ(fault, "") << helper.Err();
  ASSERT_TRUE(dialog);
  WaitForWholeReport();

  const std::optional<testsupport::MappedWindow> close = desktop.AwaitWindow("BUTTON", "Close");
  ASSERT_TRUE(close) << helper.Err();
  ASSERT_TRUE(desktop.Click(*close));
  EXPECT_EQ(helper.Wait(), 0) << "clicked at " << close->CentreX() << "," << close->CentreY() << "\n" << helper.Err();
  EXPECT_EQ(TempNames(), (std::vector<std::string>{"Orvida5_LOG.TXT", "orvida5.dmp"}));
}

// The helpers whose temporary folder is this test's: a crashed program's
// helper is no child of the test, so it is found by its program and its
// environment.
std::vector<pid_t> HelpersWithTemp(const std::string& helperPath, const std::string& tmpdir) {
  std::vector<pid_t> pids;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator("/proc", ec)) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    if (fs::read_symlink(entry.path() / "exe", ec) != fs::path(helperPath)) continue;
    std::ifstream in(entry.path() / "environ", std::ios::binary);
    const std::string environ((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (environ.find(std::string("TMPDIR=") + tmpdir + '\0') != std::string::npos) pids.push_back(std::stoi(name));
  }
  return pids;
}

TEST_F(HelperProgram, AProgramThatCrashesWithTheHandlerInstalledStartsTheHelperWhichWritesTheReport) {
  WriteTempFile("Orvida5_LOG.TXT", m_log);
  const std::string helperPath = testsupport::OwnProgramFolder() + "/VXDEBUG";
  const auto dump = plat::ToWindowsPath(m_temp + "/orvida5.dmp");
  ASSERT_TRUE(dump.has_value());
  const std::string dumpWin = plat::ToUtf8(*dump);
  testsupport::ProgramChild crashing({testsupport::OwnProgramFolder() + "/base_crash_child", "segv", dumpWin, helperPath},
                                     Environment(""), m_dir.Posix("crash.err"));
  ASSERT_TRUE(crashing.Started());
  EXPECT_EQ(crashing.Wait(), 128 + SIGSEGV) << crashing.Err();
  const std::string dumped = ReadTempFile("orvida5.dmp");
  EXPECT_NE(dumped.find("signal: 11 SIGSEGV\n"), std::string::npos);

  const std::string report = WaitForWholeReport();
  EXPECT_EQ(ArchiveNames(report), (std::vector<std::string>{"orvida5.dmp", "Orvida5_LOG.TXT"}));
  EXPECT_EQ(ArchiveEntry(report, "orvida5.dmp"), dumped);
  EXPECT_EQ(ArchiveEntry(report, "Orvida5_LOG.TXT"), m_log);

  std::vector<pid_t> helpers;
  ASSERT_TRUE(testsupport::Eventually([&] {
    helpers = HelpersWithTemp(helperPath, m_dir.Posix("tmp"));
    return helpers.size() == 1;
  }));
  ::kill(helpers[0], SIGKILL);
  EXPECT_TRUE(testsupport::Eventually([&] { return HelpersWithTemp(helperPath, m_dir.Posix("tmp")).empty(); }));
}

TEST(HelperReportName, TheVersionTextIsMajorMinorAndTheSumOfTheLowWords) {
  struct Case {
    DWORD ms, ls;
    const char16_t* text;
  };
  const Case cases[] = {
      {(5u << 16) | 8u, (0u << 16) | 3u, u"_5_8_3_"},
      {(1u << 16) | 2u, (3u << 16) | 4u, u"_1_2_7_"},
      {0xFFFFFFFFu, 0xFFFFFFFFu, u"_65535_65535_131070_"},
  };
  for (const Case& c : cases) {
    VS_FIXEDFILEINFO version{};
    version.dwFileVersionMS = c.ms;
    version.dwFileVersionLS = c.ls;
    EXPECT_EQ(plat::ToUtf8(CVXDebugApp::VersionText(version).GetString()), plat::ToUtf8(c.text));
  }
}

}  // namespace

// Started where no display can be opened, it says so in one line and ends with an error code.
TEST_F(HelperProgram, WithoutADisplayItSaysSoInOneLineAndEnds) {
  for (const testsupport::NoDisplayRun& run : testsupport::RunWithoutADisplay(
           {testsupport::OwnProgramFolder() + "/VXDEBUG"}, Environment(""), m_dir.Posix("")))
    EXPECT_EQ(testsupport::NoDisplayFault(run, "VXDEBUG"), "");
}
