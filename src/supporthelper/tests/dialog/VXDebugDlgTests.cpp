// The crash-report helper's dialog on the toolkit's offscreen platform,
// each test in a process of its own with its own temporary folder and
// profile: it opens with the error beep, the report's path in its edit and
// the report's size in its text, flashes ten times and then stops its
// timer, and carries the about entry and its icons; the mail button hands a
// recording mail program the support address of the profile (none without
// one), the subject, the body and the report as the one attachment, and a
// mail program that fails gives the error box; the file-manager button
// shows the report selected in a stand-in file manager; the link shows its
// text and opens the privacy page of the profile in the desktop's web
// browser, a page that is no web address opens nothing (a beep and a line
// on standard error), and without a page the sentence that offers it is
// gone.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "base/VXNLS.h"
#include "base/VXNLSLocale.h"
#include "src/supporthelper/VXDebugDlg.h"
#include "testsupport/DesktopHandler.h"
#include "testsupport/FreshProcess.h"
#include "testsupport/OffscreenGui.h"
#include "testsupport/PrivateBus.h"
#include "testsupport/ScopedEnv.h"
#include "testsupport/TestFolder.h"
#include "testsupport/WindowCentring.h"
#include "ui/CommonCtrls.h"
#include "ui/Menus.h"
#include "ui/MessageBox.h"
#include "win32/Afx.h"
#include "win32/FileManagerForTesting.h"
#include "win32/Module.h"
#include "win32/TextConv.h"
#include "win32/WinApp.h"

namespace {

namespace fs = std::filesystem;

// The application's profile is the helper's own.
class HelperProfileApp : public CWinApp {
 public:
  HelperProfileApp() {
    SetRegistryKey(u"Quelltar");
    SetProfileName(u"VXDebug\\5");
  }
};

class HelperDialog : public ::testing::Test {
 public:
  void SetUp() override {
    if (!testsupport::IsFreshProcess()) return;
    fs::create_directories(m_dir.Posix("tmp"));
    // Before anything asks the desktop: it reads its folders once. Its
    // config folder is the profile's too. The browser would open text
    // files too, which the privacy link must never hand it.
    m_desktop = std::make_unique<testsupport::DesktopTextHandler>(
        m_dir, std::vector<std::string>{"x-scheme-handler/https", "text/plain"}, "%u");
    fs::create_directories(m_dir.Posix("desktop/config/orvida"));
    fs::create_directories(m_dir.Posix("bin"));
    ::setenv("TMPDIR", m_dir.Posix("tmp").c_str(), 1);
    // A stand-in for the mail program first on PATH: it writes its
    // arguments, one a line, and ends with the exit code the test asks for.
    m_dir.Write("bin/xdg-email",
                "#!/bin/sh\n"
                "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$ORVIDA_TEST_XDG_OUT\"\n"
                "exit ${ORVIDA_TEST_XDG_EXIT:-0}\n");
    ::chmod(m_dir.Posix("bin/xdg-email").c_str(), 0755);
    ::setenv("ORVIDA_TEST_XDG_OUT", m_dir.Posix("mail.txt").c_str(), 1);
    ::setenv("PATH", (m_dir.Posix("bin") + ":/usr/bin:/bin").c_str(), 1);
    // The profile's file is chosen from XDG_CONFIG_HOME as the name is set.
    m_app = std::make_unique<HelperProfileApp>();
    plat::RegisterStringResource(nullptr, CVXDebugDlg::kAboutText, u"&About VXDebug...");
    ASSERT_TRUE(testsupport::StartOffscreenGui("VXDEBUG"));
    m_dir.Write("tmp/rk5dbg_5_8_3_report.zip", std::string(5000, 'z'));
    m_report = m_dir.Win(u"tmp\\rk5dbg_5_8_3_report.zip");
  }
  void TearDown() override {
    if (!testsupport::IsFreshProcess()) return;
    m_dialog.reset();
    m_app.reset();
    plat::ui::StopGui();
    m_desktop.reset();
  }

  // The profile's settings section with these lines.
  void WriteProfile(const std::string& lines) {
    m_dir.Write("desktop/config/orvida/vxdebug5.ini", "[Settings]\n" + lines);
  }

  CVXDebugDlg& Open() {
    m_dialog = std::make_unique<CVXDebugDlg>(m_report);
    EXPECT_TRUE(m_dialog->Create(CVXDebugDlg::IDD));
    m_dialog->ShowWindow(SW_SHOW);
    m_app->m_pMainWnd = m_dialog.get();
    return *m_dialog;
  }
  std::string Text(int id) {
    CString text;
    m_dialog->GetDlgItemTextW(id, text);
    return plat::ToUtf8(text.GetString());
  }
  void ClickLink() {
    CWnd* link = m_dialog->GetDlgItem(CVXDebugDlg::kPrivacyLink);
    ASSERT_NE(link, nullptr);
    ::SendMessageW(link->GetSafeHwnd(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(4, 4));
    ::SendMessageW(link->GetSafeHwnd(), WM_LBUTTONUP, 0, MAKELPARAM(4, 4));
  }
  void Click(int id) {
    ::SendMessageW(m_dialog->GetSafeHwnd(), WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                   reinterpret_cast<LPARAM>(m_dialog->GetDlgItem(id)->GetSafeHwnd()));
  }
  std::vector<std::string> MailArguments() const {
    std::vector<std::string> lines;
    std::ifstream in(m_dir.Posix("mail.txt"));
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
  // The mailto address's parts, percent-decoded: the recipients, the subject and the body.
  static std::vector<std::string> MailtoParts(const std::string& mailto) {
    const auto decode = [](const std::string& s) {
      std::string out;
      for (size_t i = 0; i < s.size(); ++i)
        if (s[i] == '%' && i + 2 < s.size()) {
          out.push_back(static_cast<char>(std::stoi(s.substr(i + 1, 2), nullptr, 16)));
          i += 2;
        } else {
          out.push_back(s[i]);
        }
      return out;
    };
    EXPECT_EQ(mailto.rfind("mailto:", 0), 0u) << mailto;
    const size_t query = mailto.find('?');
    std::vector<std::string> parts = {decode(mailto.substr(7, query - 7))};
    for (const char* key : {"subject=", "body="}) {
      const size_t at = mailto.find(key, query);
      const size_t end = at == std::string::npos ? at : mailto.find('&', at);
      parts.push_back(at == std::string::npos ? std::string()
                                              : decode(mailto.substr(at + std::strlen(key), end - at - std::strlen(key))));
    }
    return parts;
  }

  testsupport::TestFolder m_dir;
  std::u16string m_report;
  std::unique_ptr<testsupport::DesktopTextHandler> m_desktop;
  std::unique_ptr<HelperProfileApp> m_app;
  std::unique_ptr<CVXDebugDlg> m_dialog;
};

TEST_F(HelperDialog, OpensCentredWithTheBeepThePathAndTheSizeThenFlashesTenTimesAndStopsItsTimer) {
  if (!testsupport::InFreshProcess()) return;
  const unsigned beeps = plat::ui::MessageBeepsForTesting();
  const unsigned flashes = plat::ui::WindowFlashesForTesting();
  Open();
  EXPECT_EQ(testsupport::OffCentreOfPrimaryWorkArea(m_dialog->GetSafeHwnd()), "");
  EXPECT_EQ(plat::ui::MessageBeepsForTesting(), beeps + 1);
  // The path as the file manager shows it: the report's POSIX path.
  EXPECT_EQ(Text(CVXDebugDlg::kReportPath), m_dir.Posix("tmp/rk5dbg_5_8_3_report.zip"));
  const std::string size = plat::ToUtf8(VXNLS::Instance().Formatter().FileSize(5000).GetString());
  EXPECT_EQ(Text(CVXDebugDlg::kReportSize), "The size of the report file is " + size);
  EXPECT_NE(size.find("KB"), std::string::npos) << size;

  ASSERT_TRUE(testsupport::PumpUntil([&] { return m_dialog->GetFlashesLeft() == 0; }));
  EXPECT_EQ(plat::ui::WindowFlashesForTesting(), flashes + 10);
  // Timer 1 is gone: killing it again finds nothing.
  EXPECT_FALSE(::KillTimer(m_dialog->GetSafeHwnd(), CVXDebugDlg::kFlashTimer));
}

TEST_F(HelperDialog, TheSystemMenuOpensTheAboutBoxAndTheWindowCarriesIcon130) {
  // The about box is answered with OK once it shows.
  testsupport::ScopedEnv about("ORVIDA_DIALOG_ANSWERS", "1");
  if (!testsupport::InFreshProcess()) return;
  Open();
  HMENU menu = ::GetSystemMenu(m_dialog->GetSafeHwnd(), FALSE);
  ASSERT_NE(menu, nullptr);
  const int count = GetMenuItemCount(menu);
  ASSERT_GE(count, 2);
  EXPECT_EQ(GetMenuState(menu, count - 2, MF_BYPOSITION) & MF_SEPARATOR, static_cast<UINT>(MF_SEPARATOR));
  EXPECT_EQ(GetMenuItemID(menu, count - 1), static_cast<UINT>(CVXDebugDlg::kAboutCommand));
  char16_t text[32] = {};
  GetMenuStringW(menu, count - 1, text, 32, MF_BYPOSITION);
  EXPECT_EQ(plat::ToUtf8(text), "&About VXDebug...");
  testing::internal::CaptureStderr();
  ::SendMessageW(m_dialog->GetSafeHwnd(), WM_SYSCOMMAND, CVXDebugDlg::kAboutCommand, 0);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("Dialog [About VXDebug] -> 1"), std::string::npos);

  const HICON icon = ::LoadIconW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(CVXDebugDlg::kIcon));
  ASSERT_NE(icon, nullptr);
  EXPECT_EQ(m_dialog->GetIcon(TRUE), icon);
  EXPECT_EQ(m_dialog->GetIcon(FALSE), icon);
  EXPECT_EQ(reinterpret_cast<HICON>(::SendMessageW(m_dialog->GetSafeHwnd(), WM_QUERYDRAGICON, 0, 0)), icon);
}

TEST_F(HelperDialog, TheMailButtonHandsTheReportToTheMailProgramAddressedToSupport) {
  if (!testsupport::InFreshProcess()) return;
  struct Case {
    const char* profile;
    std::string recipient;
  };
  const Case cases[] = {
      {"SupportMail=support@example.org\n", "support@example.org"},
      {"", ""},  // none built in: the user fills it in
  };
  Open();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.profile);
    WriteProfile(c.profile);
    fs::remove(m_dir.Posix("mail.txt"));
    Click(CVXDebugDlg::kSendMail);
    const std::vector<std::string> args = MailArguments();
    ASSERT_EQ(args.size(), 4u);
    EXPECT_EQ(args[0], "--utf8");
    EXPECT_EQ(args[1], "--attach");
    EXPECT_EQ(args[2], m_dir.Posix("tmp/rk5dbg_5_8_3_report.zip"));
    const std::vector<std::string> parts = MailtoParts(args[3]);
    EXPECT_EQ(parts[0], c.recipient);
    EXPECT_EQ(parts[1], "Bug Report (Orvida 5)");
    EXPECT_EQ(parts[2], plat::ToUtf8(CVXDebugDlg::kMailBody));
  }
}

TEST_F(HelperDialog, AMailProgramThatFailsGivesTheErrorBox) {
  testsupport::ScopedEnv fails("ORVIDA_TEST_XDG_EXIT", "4");
  testsupport::ScopedEnv answer("ORVIDA_MESSAGEBOX_ANSWERS", "1");
  if (!testsupport::InFreshProcess()) return;
  Open();
  testing::internal::CaptureStderr();
  Click(CVXDebugDlg::kSendMail);
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_NE(said.find(": Error sending the email. Please start your email client manually and attach the file. -> 1"),
            std::string::npos)
      << said;
  EXPECT_FALSE(MailArguments().empty());
}

TEST_F(HelperDialog, TheFileManagerButtonShowsTheReportSelected) {
  if (!testsupport::InFreshProcess()) return;
  testsupport::TestFolder busDir;
  testsupport::PrivateBus bus(busDir, testsupport::PrivateBus::Kind::kSession);
  ASSERT_TRUE(bus.Start()) << bus.Errors();
  FileManagerForTesting fileManager(bus.Address());
  ASSERT_TRUE(testsupport::Eventually([&] { return fileManager.Ready(); }));
  Open();
  Click(CVXDebugDlg::kShowReport);
  ASSERT_TRUE(testsupport::Eventually([&] { return !fileManager.ShownItems().empty(); }));
  EXPECT_EQ(fileManager.ShownItems(), std::vector<std::string>{m_dir.Posix("tmp/rk5dbg_5_8_3_report.zip")});
}

// Without a privacy page nothing offers a link that leads nowhere; the
// button names what it opens on this desktop.
TEST_F(HelperDialog, WithoutAPrivacyPageOnlyTheNoteOnPrivateDataStays) {
  if (!testsupport::InFreshProcess()) return;
  Open();
  EXPECT_EQ(Text(CVXDebugDlg::kPrivacyLink),
            "The crash report may contain data considered private, e.g. the folder names and file names used in your "
            "database, application data currently in memory while the crash happened etc.");
  EXPECT_EQ(Text(CVXDebugDlg::kShowReport), "Open in File Manager...");
}

TEST_F(HelperDialog, TheLinkOpensThePrivacyPageOfTheProfile) {
  if (!testsupport::InFreshProcess()) return;
  WriteProfile("SupportURL=https://example.org/privacy\n");
  Open();
  EXPECT_EQ(Text(CVXDebugDlg::kPrivacyLink),
            "The crash report may contain data considered private, e.g. the folder names and file names used in your "
            "database, application data currently in memory while the crash happened etc.\r\nPlease follow <a>this "
            "link</a> for information about our privacy policy.");
  ClickLink();
  ASSERT_TRUE(testsupport::Eventually([&] { return m_desktop->Opened(); }));
  EXPECT_EQ(m_desktop->OpenedFile(), "https://example.org/privacy");
}

// The settings file is anyone's to edit: a page that names a file (as a
// Windows or POSIX path or a file address) or an address of another scheme
// opens nothing, though the desktop has a program for the file; the click
// beeps and says why. Only a web address, in whatever case, opens.
TEST_F(HelperDialog, ThePrivacyLinkOpensNothingButAWebAddress) {
  if (!testsupport::InFreshProcess()) return;
  m_dir.Write("notes.txt", "not a page");
  const std::string windows = plat::ToUtf8(m_dir.Win(u"notes.txt"));
  const std::string posix = m_dir.Posix("notes.txt");
  const std::string pages[] = {windows, posix, "file://" + posix, "ftp://example.org/privacy"};
  // A page when the dialog opens, so that it offers the link.
  WriteProfile("SupportURL=https://example.org/privacy\n");
  Open();
  for (const std::string& page : pages) {
    SCOPED_TRACE(page);
    // The profile's values take backslash escapes.
    std::string escaped;
    for (char c : page) escaped += c == '\\' ? std::string("\\\\") : std::string(1, c);
    WriteProfile("SupportURL=" + escaped + "\n");
    const unsigned beeps = plat::ui::MessageBeepsForTesting();
    testing::internal::CaptureStderr();
    ClickLink();
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(plat::ui::MessageBeepsForTesting(), beeps + 1);
    EXPECT_NE(
        said.find("VXDebug: the privacy page of the settings is no web address and is not opened: '" + page + "'\n"),
        std::string::npos)
        << said;
  }
  // A web address afterwards is the only start: a start of a refused page
  // would have been recorded before it.
  WriteProfile("SupportURL=HTTPS://example.org/privacy\n");
  ClickLink();
  ASSERT_TRUE(testsupport::Eventually([&] { return m_desktop->Opened(); }));
  EXPECT_EQ(m_desktop->OpenedFile(), "HTTPS://example.org/privacy");
  EXPECT_EQ(m_dir.Read("runs"), "run\n");
}

}  // namespace
