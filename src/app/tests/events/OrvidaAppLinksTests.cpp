// The application's links on a desktop of the test's own, whose browser,
// mail program and document viewer record how they were started: web,
// mail and file addresses reach their program as one argument as they
// were written (a text with "@" and no ":" as a mail address), a web or
// mail address without its own handler goes to the handler of web pages,
// programs, scripts, desktop entries, other schemes and missing files start
// nothing; the web commands open the site's pages over HTTPS on the host
// of the settings.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "AppEventsTestSupport.h"
#include "sq/VXSettingsStore.h"
#include "testsupport/DesktopHandler.h"
#include "testsupport/Eventually.h"
#include "testsupport/FreshProcess.h"

namespace {

namespace fs = std::filesystem;

enum class LinksHandler { eNone, eBrowser, eMail, eViewer };

// The three programs of the desktop, each recording in a folder of its own.
struct LinksDesktop {
  explicit LinksDesktop(bool schemeHandlers) {
    if (schemeHandlers) {
      handlers.AddHandler(browserDir, "orvida-browser", {"x-scheme-handler/http", "x-scheme-handler/https", "text/html"},
                         "%u");
      handlers.AddHandler(mailDir, "orvida-mail", {"x-scheme-handler/mailto"}, "%u");
    } else {
      handlers.AddHandler(browserDir, "orvida-browser", {"text/html"}, "%u");
    }
  }
  const testsupport::TestFolder& DirOf(LinksHandler handler) const {
    return handler == LinksHandler::eBrowser ? browserDir : handler == LinksHandler::eMail ? mailDir : viewerDir;
  }
  size_t Runs(LinksHandler handler) const {
    const std::string runs = DirOf(handler).Read("runs");
    return static_cast<size_t>(std::count(runs.begin(), runs.end(), '\n'));
  }
  // The one argument the handler was started with, once it has been.
  std::vector<std::string> Take(LinksHandler handler) const {
    const testsupport::TestFolder& dir = DirOf(handler);
    if (!testsupport::Eventually([&] { return dir.Exists("args"); })) return {};
    std::vector<std::string> args = testsupport::RecordedArguments(dir);
    fs::remove(dir.Posix("args"));
    return args;
  }
  testsupport::TestFolder viewerDir, browserDir, mailDir;
  // The viewer opens documents and everything that could run code, so
  // that a refusal is what keeps those from it.
  testsupport::DesktopTextHandler handlers{viewerDir,
                                           {"text/plain", "application/x-desktop", "application/x-shellscript",
                                           "application/x-ms-dos-executable", "application/x-msdownload"},
                                          "%f"};
};

struct LinksCase {
  std::u16string address;
  LinksHandler handler;
  std::string argument;
};

void LinksRun(COrvidaApp& app, const LinksDesktop& desktop, const std::vector<LinksCase>& cases) {
  size_t opened[4] = {};
  for (const LinksCase& c : cases) {
    SCOPED_TRACE(plat::ToUtf8(c.address));
    EXPECT_EQ(app.OpenURL(CString(c.address.c_str())), c.handler != LinksHandler::eNone);
    if (c.handler == LinksHandler::eNone) continue;
    ++opened[static_cast<int>(c.handler)];
    EXPECT_EQ(desktop.Take(c.handler), std::vector<std::string>{c.argument});
  }
  // A refused address started nothing before the ones that opened.
  for (LinksHandler handler : {LinksHandler::eBrowser, LinksHandler::eMail, LinksHandler::eViewer})
    EXPECT_EQ(desktop.Runs(handler), opened[static_cast<int>(handler)]) << static_cast<int>(handler);
}

}  // namespace

TEST(OrvidaAppLinks, AddressesReachTheirProgramAsOneArgumentAndWhatCouldRunCodeStartsNothing) {
  if (!testsupport::InFreshProcess()) return;
  appevents::Framed framed;
  ASSERT_TRUE(framed.ready);
  LinksDesktop desktop(true);
  const testsupport::TestFolder& files = framed.folder;
  files.Write("notes.txt", "a document");
  files.Write("two words.txt", "a document");
  files.Write("tool.txt", "#!/bin/sh\necho ran > ran\n");
  fs::permissions(files.Posix("tool.txt"), fs::perms::owner_all);
  files.Write("launcher.desktop", "[Desktop Entry]\nType=Application\nName=x\nExec=/bin/true\n");
  files.Write("setup.exe", "MZ");
  files.Write("script", "#!/bin/sh\necho ran\n");
  const std::string twoWords = files.Posix("two words.txt");
  std::string encoded;
  for (char ch : twoWords) encoded += ch == ' ' ? std::string("%20") : std::string(1, ch);
  const std::vector<LinksCase> cases = {
      {files.Win(u"tool.txt"), LinksHandler::eNone, ""},
      {files.Win(u"launcher.desktop"), LinksHandler::eNone, ""},
      {u"file://" + plat::FromUtf8(files.Posix("launcher.desktop")), LinksHandler::eNone, ""},
      {files.Win(u"setup.exe"), LinksHandler::eNone, ""},
      {files.Win(u"script"), LinksHandler::eNone, ""},
      {u"javascript:alert(1)", LinksHandler::eNone, ""},
      {u"smb://nas/share/a.txt", LinksHandler::eNone, ""},
      {files.Win(u"missing.txt"), LinksHandler::eNone, ""},
      {u"", LinksHandler::eNone, ""},
      {u"a@b.c", LinksHandler::eMail, "mailto:a@b.c"},
      {u"mailto:x", LinksHandler::eMail, "mailto:x"},
      {u"https://x", LinksHandler::eBrowser, "https://x"},
      {u"https://x/a b", LinksHandler::eBrowser, "https://x/a b"},
      {u"HTTP://x/?q=\"quoted\" & more", LinksHandler::eBrowser, "HTTP://x/?q=\"quoted\" & more"},
      {files.Win(u"notes.txt"), LinksHandler::eViewer, files.Posix("notes.txt")},
      {u"file://" + plat::FromUtf8(encoded), LinksHandler::eViewer, twoWords},
  };
  LinksRun(framed.program.App(), desktop, cases);
  EXPECT_FALSE(files.Exists("ran"));
}

TEST(OrvidaAppLinks, WithoutAHandlerOfTheSchemeTheHandlerOfWebPagesOpensTheAddress) {
  if (!testsupport::InFreshProcess()) return;
  appevents::Framed framed;
  ASSERT_TRUE(framed.ready);
  LinksDesktop desktop(false);
  LinksRun(framed.program.App(), desktop,
           {{u"javascript:alert(1)", LinksHandler::eNone, ""},
            {u"https://x/a b", LinksHandler::eBrowser, "https://x/a b"},
            {u"a@b.c", LinksHandler::eBrowser, "mailto:a@b.c"}});
}

TEST(OrvidaAppLinks, TheWebCommandsOpenTheSitesPagesOverHttpsOnTheHostOfTheSettings) {
  if (!testsupport::InFreshProcess()) return;
  appevents::Framed framed;
  ASSERT_TRUE(framed.ready);
  LinksDesktop desktop(true);
  VXSettingsStore& store = *VXSettingsStore::Instance();
  struct Case {
    const char16_t* host;  // null: not set
    UINT command;
    std::string opened;
  } cases[] = {
      {nullptr, COrvidaApp::kCmdWebHome, "https://www.orvida.example/"},
      {u"test.example:8443", COrvidaApp::kCmdWebHome, "https://test.example:8443/"},
      {u"test.example", COrvidaApp::kCmdWebForum, "https://test.example/community"},
      {u"test.example", COrvidaApp::kCmdWebWiki, "https://test.example/community"},
      {u"test.example", COrvidaApp::kCmdWebDownload, "https://test.example/download/"},
      // A host that would change the address is not taken.
      {u"evil.example/x?", COrvidaApp::kCmdWebHome, "https://www.orvida.example/"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.opened);
    if (c.host)
      store.SetStringUM(u"app.website.host", c.host);
    else
      store.DeleteUM(u"app.website.host");
    framed.frame.SendMessage(WM_COMMAND, c.command);
    EXPECT_EQ(desktop.Take(LinksHandler::eBrowser), std::vector<std::string>{c.opened});
  }
}
