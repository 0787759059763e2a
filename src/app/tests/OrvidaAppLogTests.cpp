// The session's diagnostics of ORVIDA5, the real program run as a child
// (OrvidaInstall.h):
// - a first start keeps no old log; its header's lines come in their order
//   with the machine, the temporary folder and its free bytes, the program
//   folder with the program's version, the deliverable libraries and the
//   companion programs with theirs (read from their files), the outside
//   libraries and the metadata tool, and the time zone
//   (Europe/Berlin in the season of the run, and UTC);
// - DBG asks its question; /CRASH on an X screen ends the program through
//   the crash filter with a real write fault: the dump in the private
//   temporary folder (mode 0600), the crash-report helper placed in the
//   program folder started once, and the next start keeps the crashed
//   session's log, names it and asks how to start;
// - the command-line switches as one table of parameters.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <ctime>
#include <regex>
#include <string>
#include <vector>

#include "src/app/application/RKCommandLineInfo.h"
#include "src/app/tests/OrvidaInstall.h"
#include "testsupport/SetEnv.h"
#include "testsupport/XvfbServer.h"
#include "win32/TextConv.h"

namespace {

using namespace apptest;

// The lines of the log's text.
std::vector<std::string> LogTestsLines(const std::string& log) {
  std::vector<std::string> lines;
  for (size_t begin = 0; begin < log.size();) {
    size_t end = log.find('\n', begin);
    if (end == std::string::npos) end = log.size();
    std::string line = log.substr(begin, end - begin);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
    begin = end + 1;
  }
  return lines;
}

std::string LogTestsEscaped(const std::string& text) {
  static const std::regex special(R"([.^$|()\[\]{}*+?\\])");
  return std::regex_replace(text, special, R"(\$&)");
}

// Each pattern matches a later line than the one before; the index of the
// line the last one matched, or -1 with a failure naming the pattern.
int LogTestsInOrder(const std::vector<std::string>& lines, const std::vector<std::string>& patterns) {
  size_t at = 0;
  int last = -1;
  for (const std::string& pattern : patterns) {
    const std::regex re(pattern);
    bool found = false;
    for (; at < lines.size() && !found; ++at) found = std::regex_search(lines[at], re);
    if (!found) {
      ADD_FAILURE() << "no line after the one before matches " << pattern;
      return -1;
    }
    last = static_cast<int>(at) - 1;
  }
  return last;
}

class OrvidaLog : public ::testing::Test, public OrvidaInstall {};

}  // namespace

TEST_F(OrvidaLog, TheHeaderNamesTheMachineTheFoldersAndTheModulesInOrder) {
  struct Case {
    const char* zone;
    // The expected line, given whether daylight time is in force now there.
    std::string (*line)(bool daylight);
  };
  const Case cases[] = {
      {"Europe/Berlin",
       [](bool daylight) {
         return std::string(daylight ? "Bias: -60, Daylight-Bias: -60. Full Bias: -120."
                                     : "Bias: -60, Daylight-Bias: 0. Full Bias: -60.");
       }},
      {"UTC", [](bool) { return std::string("Bias: 0, Daylight-Bias: 0. Full Bias: 0."); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.zone);
    OrvidaInstall t;
    t.extraEnvironment_ = {std::string("TZ=") + c.zone};
    // The companion programs beside the program, as installed; the
    // crash-report helper is missing.
    for (const char* program : {"RKPL5", "RKDBConverter5", "RKPackAndGo5"})
      fs::create_symlink(testsupport::OwnProgramFolder() + "/" + program, t.dir_.Posix("install/") + program);
    std::string err;
    ASSERT_EQ(t.RunUntilShownAndClose("", &err), 0) << err;
    // A first start ever: there was no log to keep.
    EXPECT_FALSE(fs::exists(t.TempFolder() + "/Orvida5_LOG.TX_"));
    EXPECT_FALSE(fs::exists(t.TempFolder() + "/Orvida5_LOG_BACKUP.TXT"));

    testsupport::SetEnv("TZ", c.zone);
    ::tzset();
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    ::unsetenv("TZ");
    ::tzset();
    // The log shows paths in their POSIX form.
    const std::string install = LogTestsEscaped(t.dir_.Posix("install/"));
    const std::string temp = LogTestsEscaped(t.TempFolder() + "/");
    const std::string version = R"(, version info: 5\.8\.3 - +Created\([^,]+,[^)]+\), Accessed\()";
    std::vector<std::string> patterns = {
        "Orvida 5 \\(ORVIDA5\\), \\(c\\) " + std::to_string(local.tm_year + 1900) + " Quelltar  '",
        "Application running using the locale '[^']+'  '",
        R"(Processor Architecture: \d+, Number of processors: [1-9]\d*, type: \d+, level: [0-9a-f]{6}, revision: \d+  ')",
        "Temporary folder \\(TEMP/TMP\\): '" + temp + "' with [1-9][0-9.,\u00a0 ]* free bytes  '",
        "Orvida executable located at: " + install + "  '",
        "  \\[" + install + "ORVIDA5\\]" + version,
        "List of required libraries and components  '",
        "  \\[" + install + "ORVIDA5\\]" + version,
    };
    for (const char* library : {"libRKEngine5E", "librklib5E", "librkgui5E", "libvxpif5E", "librksq5E",
                                "libvxresmgr5E", "libvxpicore5E", "librkanno5E", "libvxvision5E", "libvxgeo5E"})
      patterns.push_back(std::string("  \\[/[^\\]]*/") + library + "\\.so\\]" + version);
    for (const char* program : {"RKPL5", "VXDEBUG", "RKDBConverter5", "RKPackAndGo5"})
      patterns.push_back(std::string(program) == "VXDEBUG" ? std::string("  \\[VXDEBUG\\] not found")
                                                           : "  \\[" + install + program + "\\]" + version);
    for (const char* library : {"libQt6Widgets", "libsqlite3", "libxml2", "libvips", "liblcms2", "libicuuc"})
      patterns.push_back(std::string("  \\[/[^\\]]*/") + library +
                         R"(\.so\.[^\]]*\], version info: \d+\.\d+\.\d+ - )");
    patterns.push_back("  \\[" + install + "exiftool/exiftool\\], ");
    patterns.push_back("  \\[" + install + "exiftool/arg_files/exif2xmp\\.args\\], ");
    patterns.push_back("Time Zone Information: " + LogTestsEscaped(c.line(local.tm_isdst > 0)) + "  '");
    const std::string log = t.Log();
    const std::vector<std::string> lines = LogTestsLines(log);
    const int zoneLine = LogTestsInOrder(lines, patterns);
    ASSERT_GE(zoneLine, 0) << log;
    ASSERT_LT(static_cast<size_t>(zoneLine) + 1, lines.size());
    // Then the header's empty line: nothing between the entry's tag and its source.
    EXPECT_TRUE(std::regex_search(lines[zoneLine + 1], std::regex(">    '[^']*'$"))) << lines[zoneLine + 1];
    // The developer PC's line only on a developer PC.
    EXPECT_EQ(log.find("USING DEVELOPER PC"), std::string::npos);
  }
}

// The header names the locale as the environment does; one without data
// here is said once, and the program starts all the same.
TEST_F(OrvidaLog, TheHeaderNamesTheLocaleAsTheEnvironmentDoesAndSaysOnceWhichHasNoData) {
  const char* const noData = "has no data on this system: dates and numbers show in the default English form";
  struct Case {
    std::vector<std::string> environment;
    const char* named;
    const char* missing;  // the names without data as the line gives them; null: no line
  } cases[] = {
      {{"LANG=C.UTF-8"}, "C.UTF-8", nullptr},
      {{"LANG=de_DE.UTF-8"}, "de_DE.UTF-8", nullptr},
      {{"LANG=xx_YY.UTF-8"}, "xx_YY.UTF-8", "'xx_YY.UTF-8'"},
      {{"LANG=de_DE.UTF-8", "LC_TIME=qq_QQ.UTF-8", "LC_NUMERIC=qq_QQ.UTF-8"},
       "LC_CTYPE=de_DE.UTF-8;LC_NUMERIC=qq_QQ.UTF-8;LC_TIME=qq_QQ.UTF-8;LC_COLLATE=de_DE.UTF-8;"
       "LC_MONETARY=de_DE.UTF-8;LC_MESSAGES=de_DE.UTF-8",
       "'qq_QQ.UTF-8'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.named);
    OrvidaInstall t;
    t.extraEnvironment_ = c.environment;
    std::string err;
    ASSERT_EQ(t.RunUntilShownAndClose("", &err), 0) << err;
    const std::string log = t.Log();
    EXPECT_NE(log.find(std::string("Application running using the locale '") + c.named + "'"), std::string::npos)
        << log;
    size_t lines = 0;
    for (size_t at = log.find(noData); at != std::string::npos; at = log.find(noData, at + 1)) ++lines;
    EXPECT_EQ(lines, c.missing ? 1u : 0u) << log;
    if (c.missing)
      EXPECT_NE(log.find(std::string("The locale ") + c.missing + " " + noData), std::string::npos) << log;
  }
}

TEST_F(OrvidaLog, ACrashWritesTheDumpStartsTheHelperOnceAndTheNextStartKeepsTheLog) {
  // The crash-report helper of the test's own, under the helper's name in
  // the program folder: each start adds a line to its marker file.
  const std::string marker = dir_.Posix("helper-ran");
  dir_.Write("install/VXDEBUG", "#!/bin/sh\necho started >> '" + marker + "'\n");
  ::chmod(dir_.Posix("install/VXDEBUG").c_str(), 0700);
  // A session of this version that ended normally: a crash of another
  // version would not be reported at the next start. A normal dump: the
  // default type would have the kernel add a core file of the whole
  // program in the test's folder.
  WriteProfile({{"FirstRun", "0"}, {"DumpType", "0"}});
  std::string err;
  ASSERT_EQ(RunUntilShownAndClose("", &err), 0) << err;

  // The switch as a user types it, on a real X screen; the debug pause asks
  // first and start-up goes on whatever the answer (No here).
  testsupport::XvfbServer server;
  ASSERT_FALSE(server.Display().empty()) << "Xvfb did not start";
  display_ = server.Display();
  platform_ = "xcb";
  arguments_ = {"/CRASH", "-Dbg"};
  auto child = Start("7,1");
  const int code = child->Wait();
  EXPECT_EQ(code, 128 + SIGSEGV) << child->Err();
  EXPECT_NE(child->Err().find("Do you want to jump into the Debugger? -> 7"), std::string::npos) << child->Err();
  EXPECT_NE(child->Err().find("/CRASH parameter given on command line.\r\nOrvida will now crash and write a debug "
                              "orvida5.dmp file into the TEMP folder on your system."),
            std::string::npos)
      << child->Err();
  const std::string dump = TempFolder() + "/orvida5.dmp";
  struct stat st {};
  ASSERT_EQ(::lstat(dump.c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  // A real write fault, as the kernel reports one, not a signal sent.
  const std::string dumped = StartupTestsFile(dump);
  for (const char* line : {"signal: 11 SIGSEGV\n", "signal code: 2 SEGV_ACCERR\n", "exception code: 0xc0000005\n"})
    EXPECT_NE(dumped.find(line), std::string::npos) << line << dumped;
  EXPECT_NE(dumped.find("core file: off\n"), std::string::npos) << dumped;
  ASSERT_TRUE(testsupport::Eventually([&] { return StartupTestsFile(marker) == "started\n"; }))
      << StartupTestsFile(marker);
  EXPECT_EQ(StartupTestsEntry(Profile(), "SessionTracker"), "1") << Profile();
  // The crash ended start-up where the switch is read: nothing after it ran.
  EXPECT_EQ(Log().find("Initializing Ressource Manager"), std::string::npos) << Log();

  // The next start keeps the crashed session's log, names it, and asks how
  // to start (answered "start normally").
  const std::string crashedLog = StartupTestsFile(LogPath());
  arguments_.clear();
  display_.clear();
  platform_ = "offscreen";
  ASSERT_EQ(RunUntilShownAndClose("1004", &err), 0) << err;
  EXPECT_NE(err.find("The last Orvida session did not end normally. -> 1004"), std::string::npos) << err;
  EXPECT_EQ(StartupTestsFile(TempFolder() + "/Orvida5_LOG_BACKUP.TXT"), crashedLog);
  EXPECT_EQ(StartupTestsFile(TempFolder() + "/Orvida5_LOG.TX_"), crashedLog);
  const std::string backup = TempFolder() + "/Orvida5_LOG_BACKUP.TXT";
  EXPECT_NE(Log().find("The log file has been saved to this file: '" + backup + "'"), std::string::npos) << Log();
  // The helper is not started by a start that does not crash.
  EXPECT_EQ(StartupTestsFile(marker), "started\n");
}

TEST(RKCommandLineInfo, EachSwitchIsAWordAnywhereInAnyParameterInAnyCase) {
  struct Case {
    std::vector<std::u16string> arguments;
    bool resetWindowPlacements, debugPause, testCrash;
    std::u16string fileName;
  };
  const Case cases[] = {
      {{u"ORVIDA5", u"/resetwp"}, true, false, false, u""},
      {{u"ORVIDA5", u"-ResetWP"}, true, false, false, u""},
      {{u"ORVIDA5", u"/home/ann/dbg.rkd5"}, false, true, false, u"/home/ann/dbg.rkd5"},
      {{u"ORVIDA5", u"C:\\data\\Dbg.rkd5"}, false, true, false, u"C:\\data\\Dbg.rkd5"},
      {{u"ORVIDA5", u"/nocrashlog"}, false, false, true, u""},
      {{u"ORVIDA5", u"-dbg", u"photos.rkd5", u"/RESETWP"}, true, true, false, u"photos.rkd5"},
      {{u"ORVIDA5", u"/nologo", u"photos.rkd5"}, false, false, false, u"photos.rkd5"},
      {{u"ORVIDA5"}, false, false, false, u""},
  };
  for (const Case& c : cases) {
    std::string line;
    for (const std::u16string& argument : c.arguments) line += plat::ToUtf8(argument) + " ";
    SCOPED_TRACE(line);
    CRKCommandLineInfo info;
    plat::ParseArguments(info, c.arguments);
    EXPECT_EQ(info.m_bResetWindowPlacements, c.resetWindowPlacements);
    EXPECT_EQ(info.m_bDebugPause, c.debugPause);
    EXPECT_EQ(info.m_bTestCrash, c.testCrash);
    EXPECT_EQ(std::u16string(info.m_strFileName.GetString()), c.fileName);
    EXPECT_EQ(info.m_nShellCommand, c.fileName.empty() ? CCommandLineInfo::FileNew : CCommandLineInfo::FileOpen);
  }
}
