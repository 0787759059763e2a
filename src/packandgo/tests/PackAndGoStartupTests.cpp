// RKPackAndGo5, the real program built beside this test, copied into an
// install folder of the test's, run as a child with its own HOME, profile,
// application-data folder (XDG_DATA_DIRS), runtime and temporary folders;
// its message boxes are answered through the window layer's answers for
// started programs:
// - the protocol file starts with the byte-order mark, the title line and
//   the version line;
// - a resource file that cannot be loaded: the log's error with its path
//   and the loader's reason, the critical box, and nothing after it;
// - a main-program settings database that cannot be opened: the log's
//   error, and start-up goes on: its own settings database opened, the
//   resource file loaded (the log says so) and the plug-in manager
//   started, without a box;
// - stored run settings with an item of the main program's config kind for
//   another folder end with the main program's alone, their other items
//   kept, and a package on the command line (any letter case of ".rkpag")
//   stored as the package to restore;
// - a start-up that gets through its steps shows the main dialog, which the
//   test closes through its Close button;
// - on a desktop (an X server with its window manager) the main dialog
//   opens in the middle of the screen in the dialog colour, a click on a
//   tab shows its page, and a click on Close ends the program with exit
//   code 0.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/RKMemFile.h"
#include "sq/VXSettingsStore.h"
#include "src/packandgo/RKPaGRecords.h"
#include "testsupport/DesktopProgram.h"
#include "testsupport/LogFile.h"
#include "testsupport/NoDisplayRuns.h"
#include "testsupport/OwnProgram.h"
#include "testsupport/ProgramChild.h"
#include "testsupport/TestFolder.h"
#include "testsupport/XvfbServer.h"
#include "win32/Paths.h"
#include "win32/TextConv.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kPackStartupOk = "1";
// What the window layer says on standard error when the main dialog takes its scripted Close.
constexpr const char* kPackStartupDialogClosed = "Dialog [Orvida 5 Pack and Go] -> 2";

// A UTF-16 file without its byte-order mark, as UTF-8; the mark's bytes apart.
std::string PackStartupUtf16File(const std::string& path, std::string* mark = nullptr) {
  std::ifstream in(path, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (mark) *mark = bytes.substr(0, 2);
  std::u16string text;
  for (size_t i = 2; i + 1 < bytes.size(); i += 2)
    text +=
        static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) | (static_cast<unsigned char>(bytes[i + 1]) << 8));
  return plat::ToUtf8(text);
}

class PackAndGoStartup : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* folder : {"home/config/orvida", "run", "tmp", "install/plugins", "appdata/Quelltar/Orvida5/config"})
      fs::create_directories(m_dir.Posix(folder));
    fs::permissions(m_dir.Posix("run"), fs::perms::owner_all, fs::perm_options::replace);
    fs::copy_file(testsupport::OwnProgramFolder() + "/RKPackAndGo5", m_dir.Posix("install/RKPackAndGo5"));
  }
  void InstallResources() const {
    fs::create_directories(m_dir.Posix("appdata/Quelltar/Orvida5/resources"));
    const fs::path source(PACKANDGO_RESOURCE_FILE);
    // The file and the pictures it names beside it, as the install puts them.
    for (const char* name : {"rkpag5res.xml", "tabicons16.png", "tabicons32.png"})
      fs::copy_file(source.parent_path() / name,
                    m_dir.Posix(std::string("appdata/Quelltar/Orvida5/resources/") + name));
  }
  std::u16string ResourceFile() const { return m_dir.Win(u"appdata\\Quelltar\\Orvida5\\resources\\rkpag5res.xml"); }
  std::string TempFolder() const { return m_dir.Posix("tmp/orvida-" + std::to_string(::geteuid())); }
  std::string Log() const { return testsupport::LogFileAsUtf8(TempFolder() + "/OrvidaPackAndGoLog.txt"); }

  std::vector<std::string> Environment(const std::string& answers) const {
    std::vector<std::string> env = testsupport::ProgramChild::IsolatedEnvironment(
        m_dir.Posix("home"), m_dir.Posix("appdata"), m_dir.Posix("run"), m_dir.Posix("tmp"), answers);
    // The main dialog, once up, is closed through its Close button.
    env.push_back("ORVIDA_DIALOG_ANSWERS=2");
    return env;
  }
  // Runs to its end; its standard error.
  std::string Run(const std::string& answers, const std::vector<std::string>& arguments = {}) {
    std::vector<std::string> argv{m_dir.Posix("install/RKPackAndGo5")};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    testsupport::ProgramChild child(argv, Environment(answers),
                                    m_dir.Posix("err-" + std::to_string(++m_runs) + ".txt"));
    EXPECT_TRUE(child.Started());
    EXPECT_EQ(child.Wait(), 0) << child.Err();
    return child.Err();
  }

  testsupport::TestFolder m_dir;
  int m_runs = 0;
};

}  // namespace

TEST_F(PackAndGoStartup, WithoutItsResourceFileItLogsWhyShowsTheBoxAndEnds) {
  const std::string err = Run(kPackStartupOk);
  const std::string path = plat::ToUtf8(ResourceFile());
  EXPECT_NE(err.find("Critical Error: Failed to load application resources from\n" + path), std::string::npos)
      << err;
  const std::string log = Log();
  // The log shows paths in their POSIX form.
  const std::string shown = m_dir.Posix("appdata/Quelltar/Orvida5/resources/rkpag5res.xml");
  EXPECT_NE(log.find("  Ressource Manager: Failed to load application resources from " + shown + ". Error: '"),
            std::string::npos)
      << log;
  EXPECT_EQ(log.find("plug-in manager"), std::string::npos) << log;
  EXPECT_EQ(err.find(kPackStartupDialogClosed), std::string::npos) << err;
  EXPECT_NE(log.find("Logfile closed."), std::string::npos) << log;

  std::string mark;
  const std::string protocol = PackStartupUtf16File(TempFolder() + "/OrvidaPackAndGo.txt", &mark);
  EXPECT_EQ(mark, "\xFF\xFE");
  const std::string program = plat::ToUtf8(m_dir.Win(u"install\\RKPackAndGo5"));
  const size_t titleEnd = protocol.find("\r\n");
  ASSERT_NE(titleEnd, std::string::npos) << protocol;
  EXPECT_NE(protocol.substr(0, titleEnd).find("Pack and Go"), std::string::npos) << protocol;
  EXPECT_EQ(protocol.substr(titleEnd + 2), "[" + program + "], version info: 5.8.3\r\n\r\n");
}

TEST_F(PackAndGoStartup, AnUnreadableMainProgramDatabaseLeavesEnglishAndStartUpGoesOn) {
  InstallResources();
  fs::create_directories(m_dir.Posix("not a database"));
  std::string value;
  for (char c : plat::ToUtf8(m_dir.Win(u"not a database"))) value += c == '\\' ? std::string("\\\\") : std::string(1, c);
  m_dir.Write("home/config/orvida/orvida5.ini", "[Settings]\nSettingsDBFileName=" + value + "\n");
  const std::string err = Run(kPackStartupOk);
  const std::string log = Log();
  EXPECT_NE(log.find("Failed to open Orvida settings database from " + m_dir.Posix("not a database")),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("Settings loaded"), std::string::npos) << log;
  EXPECT_NE(log.find("Loaded application resources from " +
                     m_dir.Posix("appdata/Quelltar/Orvida5/resources/rkpag5res.xml")),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("VXPlugInManager::Startup"), std::string::npos) << log;
  EXPECT_EQ(err.find("MessageBox"), std::string::npos) << err;
  EXPECT_NE(err.find(kPackStartupDialogClosed), std::string::npos) << err;
}

TEST_F(PackAndGoStartup, StoredRunSettingsKeepOneItemOfTheMainProgramsKindAndTakeTheCommandLinePackage) {
  InstallResources();
  const std::u16string config = m_dir.Win(u"appdata\\Quelltar\\Orvida5\\config\\");
  VXSettingsStore* store = VXSettingsStore::Instance();
  ASSERT_TRUE(store->Open((config + u"orvida5.pts").c_str(), true, u"settings", true));
  ASSERT_TRUE(store->SetStringUM(u"pag.folders.config", u"C:\\Main config\\"));
  store->Close();
  // The pack page keeps only databases that exist.
  m_dir.Write("Photos.rkd5", "database");
  const std::u16string database = m_dir.Win(u"Photos.rkd5");
  pag::SRunSettings stored;
  stored.m_ScanItems = {{100, 0, u"E:\\Another config\\"}, {300, 0, database.c_str()}};
  CRKMemFile stream(false, 4096, 4096);
  stream.Create(u"", false, 4096, 4096);
  ASSERT_TRUE(stored.Store(stream));
  ASSERT_TRUE(store->Open((config + u"orvidapag5.pts").c_str(), true, u"settings", true));
  ASSERT_TRUE(store->SetFileUM(u"pag.settings", &stream));
  store->Close();

  const std::string package = m_dir.Posix("Trip.RkPaG");
  const std::string err = Run(kPackStartupOk, {package});
  EXPECT_EQ(err.find("MessageBox"), std::string::npos) << err;
  EXPECT_NE(err.find(kPackStartupDialogClosed), std::string::npos) << err;

  ASSERT_TRUE(store->Open((config + u"orvidapag5.pts").c_str(), false, u"settings", false));
  CRKMemFile after(false, 4096, 4096);
  after.Create(u"", false, 4096, 4096);
  const bool found = store->GetFileUM(u"pag.settings", &after);
  store->Close();
  ASSERT_TRUE(found) << Log();
  after.Rewind();
  pag::SRunSettings loaded;
  ASSERT_TRUE(loaded.Load(after));
  std::vector<pag::SScanItem> configItems;
  for (const pag::SScanItem& item : loaded.m_ScanItems)
    if (item.m_nKind == 100) configItems.push_back(item);
  EXPECT_EQ(configItems, (std::vector<pag::SScanItem>{{100, 0, u"C:\\Main config\\"}}));
  EXPECT_EQ(std::count(loaded.m_ScanItems.begin(), loaded.m_ScanItems.end(), pag::SScanItem{300, 0, database.c_str()}),
            1);
  EXPECT_EQ(loaded.m_strPackageName, u"Orvida5.rkpag");
  EXPECT_EQ(std::u16string(loaded.m_strRestorePackage.GetString()), *plat::ToWindowsPath(package));
}

// The program on an X server with its window manager, its main dialog
// waited for (and checked) once started, ended by a click on Close.
class PackAndGoDesktop : public PackAndGoStartup {
 protected:
  void SetUp() override {
    PackAndGoStartup::SetUp();
    InstallResources();
  }
  std::optional<testsupport::MappedWindow> StartOnDesktop(const std::vector<std::string>& arguments) {
    if (m_server.Display().empty()) return std::nullopt;
    std::vector<std::string> argv{m_dir.Posix("install/RKPackAndGo5")};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    // No scripted answer: the dialog stays until a click ends it.
    m_program = std::make_unique<testsupport::ProgramChild>(
        argv,
        m_desktop.Environment(testsupport::ProgramChild::IsolatedEnvironment(
            m_dir.Posix("home"), m_dir.Posix("appdata"), m_dir.Posix("run"), m_dir.Posix("tmp"), "")),
        m_dir.Posix("err-desktop.txt"));
    std::string fault;
    const std::optional<testsupport::MappedWindow> dialog = m_desktop.AwaitShownDialog("Orvida 5 Pack and Go", &fault);
    EXPECT_EQ(fault, "") << m_program->Err();
    return dialog;
  }
  void CloseByClick() {
    const std::optional<testsupport::MappedWindow> close = m_desktop.AwaitWindow("BUTTON", "C&lose");
    ASSERT_TRUE(close) << m_program->Err();
    ASSERT_TRUE(m_desktop.Click(*close));
    EXPECT_EQ(m_program->Wait(), 0) << "clicked at " << close->CentreX() << "," << close->CentreY() << "\n"
                                    << m_program->Err();
    EXPECT_NE(Log().find("Logfile closed."), std::string::npos) << Log();
  }

  testsupport::XvfbServer m_server;
  testsupport::DesktopProgram m_desktop{m_server.Display(), m_dir.Posix().string()};
  std::unique_ptr<testsupport::ProgramChild> m_program;
};

TEST_F(PackAndGoDesktop, OnTheDesktopTheDialogOpensInTheMiddleAndAClickOnCloseEndsIt) {
  ASSERT_TRUE(StartOnDesktop({})) << "Xvfb did not start or the dialog did not show";
  CloseByClick();
}

// A package on the command line opens the restore page; a click on the
// first tab shows the pack page in its place.
TEST_F(PackAndGoDesktop, OnTheDesktopAClickOnTheFirstTabShowsThePackPage) {
  ASSERT_TRUE(StartOnDesktop({m_dir.Posix("Trip.rkpag")})) << "Xvfb did not start or the dialog did not show";
  // The pages are dialogs inside the tab control: the map holds the shown one.
  std::vector<testsupport::MappedWindow> pages;
  const auto pagesShown = [&](const std::vector<std::string>& texts) {
    return testsupport::Eventually([&] {
      pages.clear();
      std::vector<std::string> shown;
      for (const testsupport::MappedWindow& w : m_desktop.Map())
        if (!w.topLevel && w.className == "#32770") {
          pages.push_back(w);
          shown.push_back(w.text);
        }
      return shown == texts;
    });
  };
  ASSERT_TRUE(pagesShown({"&Restore"})) << pages.size() << " pages shown";
  const std::optional<testsupport::MappedWindow> tabs = m_desktop.AwaitWindow("SysTabControl32", nullptr);
  ASSERT_TRUE(tabs) << m_program->Err();
  // The tabs stand in a row above the page; the first starts at the
  // control's left and is wider than its icon.
  const int pageTop = pages[0].y, x = tabs->x + 24, y = (tabs->y + pageTop) / 2;
  ASSERT_TRUE(m_desktop.ClickAt(x, y));
  EXPECT_TRUE(pagesShown({"&Pack"})) << "clicked at " << x << "," << y << " on the tabs at " << tabs->x << ","
                                     << tabs->y << " above the page at " << pageTop << "; "
                                     << (pages.empty() ? std::string("no page") : pages[0].text) << " shown";
  CloseByClick();
}

// Started where no display can be opened, it says so in one line and ends with an error code.
TEST_F(PackAndGoStartup, WithoutADisplayItSaysSoInOneLineAndEnds) {
  for (const testsupport::NoDisplayRun& run :
       testsupport::RunWithoutADisplay({m_dir.Posix("install/RKPackAndGo5")}, Environment(""), m_dir.Posix("")))
    EXPECT_EQ(testsupport::NoDisplayFault(run, "RKPackAndGo5"), "");
}
