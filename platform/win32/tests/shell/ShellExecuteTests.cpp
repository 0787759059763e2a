// The shell's "open" of a file: the desktop's default application started
// with the file as one argument (names that a shell would split or expand,
// that read as options or hold line breaks or quotes arrive as they are, as
// an absolute path), relative names against the folder given, and the
// failures Windows answers for a missing file, a missing folder, a type
// without a program and a verb other than "open", "edit" or "play" (which
// all start the type's default application). A folder opens in the
// application for folders whatever it is called. What the opener starts
// is not given the text coder's key. The applications of a type
// are listed default first, and each starts with the file. "explorer.exe" with
// "/select," shows the item in the desktop's file manager (a stand-in on a
// session bus of the test's own), or opens its folder when none answers. A
// web address opens in the desktop's handler of its scheme.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/PathTestSupport.h"
#include "testsupport/DesktopHandler.h"
#include "testsupport/Eventually.h"
#include "testsupport/FreshProcess.h"
#include "testsupport/FileManagerBus.h"
#include "testsupport/PrivateBus.h"
#include "testsupport/ScopedEnv.h"
#include "win32/Shell.h"
#include "win32/WinError.h"

namespace {

namespace fs = std::filesystem;

class ShellExecute : public pathtest::TempFolderTest {};

INT_PTR ShellExecuteCode(HINSTANCE result) { return reinterpret_cast<INT_PTR>(result); }

}  // namespace

TEST_F(ShellExecute, OpenStartsTheDefaultApplicationWithTheFileAsItsOneArgument) {
  if (!testsupport::InFreshProcess()) return;
  testsupport::TestFolder desktopDir;
  testsupport::DesktopTextHandler desktop(desktopDir);
  const std::string name = "it's a log & $HOME; `x` (1).txt";
  pathtest::WriteText(P(name), "text");
  pathtest::WriteText(P("in folder.txt"), "text");
  struct Case {
    const char16_t* verb;
    std::u16string file;
    std::u16string folder;
    std::string opened;
  };
  const Case cases[] = {
      {u"open", W(std::u16string(plat::FromUtf8(name))), u"", P(name)},
      {nullptr, u"in folder.txt", W(), P("in folder.txt")},
      {u"OPEN", u"..\\" + plat::FromUtf8(fs::path(P()).filename().string()) + u"\\in folder.txt", W(), P("in folder.txt")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(plat::ToUtf8(c.file));
    desktop.Forget();
    const HINSTANCE result =
        ShellExecuteW(nullptr, c.verb, c.file.c_str(), u"ignored", c.folder.empty() ? nullptr : c.folder.c_str(), 1);
    ASSERT_GT(ShellExecuteCode(result), 32);
    ASSERT_TRUE(testsupport::Eventually([&] { return desktop.Opened(); }));
    EXPECT_EQ(desktop.OpenedFile(), c.opened);
  }
}

TEST_F(ShellExecute, FailuresAnswerTheShellsCodes) {
  if (!testsupport::InFreshProcess()) return;
  testsupport::TestFolder desktopDir;
  testsupport::DesktopTextHandler desktop(desktopDir);
  pathtest::WriteText(P("a.txt"), "text");
  pathtest::WriteText(P("b.png"), "no program opens pictures here");
  struct Case {
    const char16_t* verb;
    std::u16string file;
    std::u16string folder;
    INT_PTR code;
    DWORD lastError;
  };
  const Case cases[] = {
      {u"open", W(u"missing.txt"), u"", SE_ERR_FNF, ERROR_FILE_NOT_FOUND},
      {u"open", u"", u"", SE_ERR_FNF, ERROR_FILE_NOT_FOUND},
      {u"open", u"a.txt", W(u"no such folder"), SE_ERR_PNF, ERROR_PATH_NOT_FOUND},
      {u"open", W(u"b.png"), u"", SE_ERR_NOASSOC, ERROR_NO_ASSOCIATION},
      {u"print", W(u"a.txt"), u"", SE_ERR_NOASSOC, ERROR_NO_ASSOCIATION},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(plat::ToUtf8(c.file) + " " + plat::ToUtf8(c.verb));
    ::SetLastError(0);
    EXPECT_EQ(ShellExecuteCode(ShellExecuteW(nullptr, c.verb, c.file.c_str(), nullptr,
                                             c.folder.empty() ? nullptr : c.folder.c_str(), 1)),
              c.code);
    EXPECT_EQ(::GetLastError(), c.lastError);
  }
}

TEST_F(ShellExecute, TheFileManagerCallShowsTheItemSelectedInTheDesktopsFileManager) {
  if (!testsupport::InFreshProcess()) return;
  testsupport::TestFolder busDir;
  testsupport::FileManagerBus fileManager(busDir);
  ASSERT_TRUE(fileManager.Start()) << fileManager.Errors();
  // A comma inside the quotes belongs to the path, not to the switches.
  pathtest::WriteText(P("pack, it's & new.rkpag"), "package");
  std::filesystem::create_directory(P("sub folder"));
  struct Case {
    const char16_t* verb;
    const char16_t* program;
    std::u16string parameters;
    std::string shown;
  };
  const Case cases[] = {
      {u"open", u"explorer.exe", u"/n, /select,\"" + W(u"pack, it's & new.rkpag") + u"\"",
       P("pack, it's & new.rkpag")},
      {nullptr, u"C:\\Windows\\EXPLORER.EXE", u"/select," + W(u"sub folder"), P("sub folder")},
  };
  size_t calls = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(plat::ToUtf8(c.parameters));
    EXPECT_GT(ShellExecuteCode(ShellExecuteW(nullptr, c.verb, c.program, c.parameters.c_str(), nullptr, 1)), 32);
    const std::vector<std::string> shown = fileManager.ShownItems();
    ASSERT_EQ(shown.size(), ++calls);
    EXPECT_EQ(shown.back(), c.shown);
  }
  ::SetLastError(0);
  EXPECT_EQ(ShellExecuteCode(ShellExecuteW(nullptr, u"open", u"explorer.exe",
                                           (u"/n, /select,\"" + W(u"missing.rkpag") + u"\"").c_str(), nullptr, 1)),
            SE_ERR_FNF);
  EXPECT_EQ(::GetLastError(), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(fileManager.ShownItems().size(), calls);
}

TEST_F(ShellExecute, TheFileManagerCallWithoutAFileManagerOpensTheItemsFolder) {
  if (!testsupport::InFreshProcess()) return;
  testsupport::TestFolder desktopDir;
  testsupport::DesktopTextHandler desktop(desktopDir, {"inode/directory"});
  testsupport::TestFolder busDir;
  testsupport::PrivateBus bus(busDir, testsupport::PrivateBus::Kind::kSession);
  ASSERT_TRUE(bus.Start()) << bus.Errors();  // nothing owns the file manager's name on it
  std::filesystem::create_directory(P("target"));
  pathtest::WriteText(P("target/a.rkpag"), "package");
  struct Case {
    std::u16string parameters;
    std::string opened;
  };
  const Case cases[] = {
      {u"/n, /select,\"" + W(u"target\\a.rkpag") + u"\"", P("target")},
      {u"/n, /select,\"" + W(u"target") + u"\"", P()},
      {u"/n," + W(u"target"), P("target")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(plat::ToUtf8(c.parameters));
    desktop.Forget();
    ASSERT_GT(ShellExecuteCode(ShellExecuteW(nullptr, u"open", u"explorer.exe", c.parameters.c_str(), nullptr, 1)),
              32);
    ASSERT_TRUE(testsupport::Eventually([&] { return desktop.Opened(); }));
    EXPECT_EQ(desktop.OpenedFile(), c.opened);
  }
}

// A folder opens in the desktop's application for folders, whatever its
// name suggests: one called "x.pdf" is no document for the PDF viewer.
TEST_F(ShellExecute, AFolderOpensInTheApplicationForFoldersWhateverItsName) {
  if (!testsupport::InFreshProcess()) return;
  testsupport::TestFolder folderDir, pdfDir;
  testsupport::DesktopTextHandler desktop(folderDir, {"inode/directory"});
  desktop.AddHandler(pdfDir, "orvida-pdf", {"application/pdf"}, "%f");
  fs::create_directory(P("x.pdf"));
  fs::create_directory(P("plain"));
  pathtest::WriteText(P("y.pdf"), "%PDF-1.4\n");
  struct Case {
    std::u16string file;
    const testsupport::TestFolder& application;
    std::string opened;
  };
  const Case cases[] = {
      {W(u"x.pdf"), folderDir, P("x.pdf")},
      {W(u"plain\\"), folderDir, P("plain")},
      {W(u"y.pdf"), pdfDir, P("y.pdf")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(plat::ToUtf8(c.file));
    fs::remove(c.application.Posix("args"));
    ASSERT_GT(ShellExecuteCode(ShellExecuteW(nullptr, u"open", c.file.c_str(), nullptr, nullptr, 1)), 32);
    ASSERT_TRUE(testsupport::Eventually([&] { return c.application.Exists("args"); }));
    EXPECT_EQ(testsupport::RecordedArguments(c.application), std::vector<std::string>{c.opened});
  }
  EXPECT_EQ(folderDir.Read("runs"), "run\nrun\n");
  EXPECT_EQ(pdfDir.Read("runs"), "run\n") << "the PDF viewer opened the document alone";
}

// What the opener starts for a document, a web address or a folder gets the
// environment every program of ours gets: without the text coder's key.
TEST_F(ShellExecute, TheApplicationsItStartsAreNotGivenTheTextCodersKey) {
  if (!testsupport::InFreshProcess()) return;
  testsupport::ScopedEnv key("ORVIDA_TEXTCODER_KEY", "0a1b2c3d4e5f");
  testsupport::ScopedEnv kept("ORVIDA_TEST_PASSED_ON", "kept");
  testsupport::TestFolder documentDir, webDir, folderDir;
  testsupport::DesktopTextHandler desktop(documentDir);
  desktop.AddHandler(webDir, "orvida-web", {"x-scheme-handler/https"}, "%u");
  desktop.AddHandler(folderDir, "orvida-folders", {"inode/directory"}, "%f");
  pathtest::WriteText(P("notes.txt"), "text");
  struct Case {
    const char* what;
    std::u16string file;
    const testsupport::TestFolder& application;
  };
  const Case cases[] = {
      {"a document", W(u"notes.txt"), documentDir},
      {"a web address", u"https://example.org/privacy", webDir},
      {"a folder", W(), folderDir},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_GT(ShellExecuteCode(ShellExecuteW(nullptr, u"open", c.file.c_str(), nullptr, nullptr, 1)), 32);
    ASSERT_TRUE(testsupport::Eventually([&] { return c.application.Exists("args"); }));
    const std::string environment = "\n" + c.application.Read("env");
    EXPECT_EQ(environment.find("\nORVIDA_TEXTCODER_KEY="), std::string::npos) << environment;
    EXPECT_NE(environment.find("\nORVIDA_TEST_PASSED_ON=kept\n"), std::string::npos) << environment;
  }
}

// Names that read as options or hold a line break, blanks or quotes reach the
// application as one argument each, the absolute path: for %f (the name
// given whole, relative to a folder, or to the program's own "open with"),
// and for %u (GIO gives a local file as its path there too).
TEST_F(ShellExecute, AwkwardNamesReachTheApplicationAsOneArgumentEach) {
  if (!testsupport::InFreshProcess()) return;
  testsupport::TestFolder desktopDir, uriDir;
  testsupport::DesktopTextHandler desktop(desktopDir);
  desktop.AddHandler(uriDir, "orvida-uri", {"text/csv"}, "%u");
  const auto waitForArgv = [](const testsupport::TestFolder& recorder) {
    EXPECT_TRUE(testsupport::Eventually([&] { return recorder.Exists("argv"); }));
    const std::vector<std::string> argv = testsupport::RecordedArgv(recorder);
    std::filesystem::remove(recorder.Posix("argv"));
    return argv;
  };
  for (const std::string& name : testsupport::AwkwardFileNames()) {
    SCOPED_TRACE(name);
    pathtest::WriteText(P(name), "text");
    const std::u16string full = plat::ToWindowsPath(P(name)).value_or(u"");
    ASSERT_GT(ShellExecuteCode(ShellExecuteW(nullptr, u"open", full.c_str(), nullptr, nullptr, 1)), 32);
    EXPECT_EQ(waitForArgv(desktopDir), std::vector<std::string>{P(name)});
    const std::u16string bare = plat::WindowsNameOf(name);
    ASSERT_GT(ShellExecuteCode(ShellExecuteW(nullptr, nullptr, bare.c_str(), nullptr, W().c_str(), 1)), 32);
    EXPECT_EQ(waitForArgv(desktopDir), std::vector<std::string>{P(name)});
    ASSERT_TRUE(plat::OpenFileWithApplication(full.c_str(), u"orvida-recorder.desktop"));
    EXPECT_EQ(waitForArgv(desktopDir), std::vector<std::string>{P(name)});

    pathtest::WriteText(P(name + ".csv"), "a,b");
    const std::u16string csv = plat::ToWindowsPath(P(name + ".csv")).value_or(u"");
    ASSERT_GT(ShellExecuteCode(ShellExecuteW(nullptr, u"open", csv.c_str(), nullptr, nullptr, 1)), 32);
    EXPECT_EQ(waitForArgv(uriDir), std::vector<std::string>{P(name + ".csv")});
  }
}

// A web address goes to the desktop's handler of its scheme as it stands;
// an address of another scheme is no web page but a file name.
TEST_F(ShellExecute, AWebAddressOpensInTheDefaultApplicationForItsScheme) {
  if (!testsupport::InFreshProcess()) return;
  testsupport::TestFolder desktopDir;
  testsupport::DesktopTextHandler desktop(desktopDir, {"x-scheme-handler/http", "x-scheme-handler/https"}, "%u");
  for (const char16_t* address : {u"https://example.org/privacy?a=1&b=two%20words", u"HTTP://example.org/"}) {
    SCOPED_TRACE(plat::ToUtf8(address));
    desktop.Forget();
    ASSERT_GT(ShellExecuteCode(ShellExecuteW(nullptr, u"open", address, nullptr, nullptr, 1)), 32);
    ASSERT_TRUE(testsupport::Eventually([&] { return desktop.Opened(); }));
    EXPECT_EQ(desktop.OpenedFile(), plat::ToUtf8(address));
  }
  ::SetLastError(0);
  EXPECT_EQ(ShellExecuteCode(ShellExecuteW(nullptr, u"open", u"ftp://example.org/a.txt", nullptr, nullptr, 1)),
            SE_ERR_FNF);
  EXPECT_EQ(::GetLastError(), ERROR_FILE_NOT_FOUND);
}

// A mailto address goes to the desktop's mail program as it stands, the
// web browser left alone.
TEST_F(ShellExecute, AMailAddressOpensInTheDefaultMailProgram) {
  if (!testsupport::InFreshProcess()) return;
  testsupport::TestFolder desktopDir, mailDir;
  testsupport::DesktopTextHandler browser(desktopDir, {"x-scheme-handler/http", "x-scheme-handler/https"}, "%u");
  browser.AddHandler(mailDir, "orvida-mail", {"x-scheme-handler/mailto"}, "%u");
  const char16_t* address = u"MAILTO:ann@example.org?subject=two words";
  ASSERT_GT(ShellExecuteCode(ShellExecuteW(nullptr, u"open", address, nullptr, nullptr, 1)), 32);
  ASSERT_TRUE(testsupport::Eventually([&] { return mailDir.Exists("args"); }));
  EXPECT_EQ(testsupport::RecordedArguments(mailDir), std::vector<std::string>{plat::ToUtf8(address)});
  EXPECT_FALSE(browser.Opened());
}

// What could run code when opened is told apart from documents, whatever
// the file is called; a missing file and a folder are not judged.
TEST_F(ShellExecute, FilesThatCouldRunCodeAreToldApartFromDocuments) {
  if (!testsupport::InFreshProcess()) return;
  testsupport::TestFolder desktopDir;
  testsupport::DesktopTextHandler desktop(desktopDir);
  const std::string entry = "[Desktop Entry]\nType=Application\nName=x\nExec=/bin/true\n";
  struct Case {
    const char* name;
    std::string content;
    bool executable;
    bool mayRun;
  };
  const Case cases[] = {
      {"notes.txt", "plain text", false, false},
      {"picture.png", "\x89PNG\r\n\x1a\n", false, false},
      {"notes with bit.txt", "plain text", true, true},
      {"launcher.desktop", entry, false, true},
      {"LAUNCHER.DESKTOP", entry, false, true},
      {"setup.exe", "MZ", false, true},
      {"run.sh", "echo hi\n", false, true},
      {"script", "#!/bin/sh\necho hi\n", false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    pathtest::WriteText(P(c.name), c.content);
    if (c.executable) fs::permissions(P(c.name), fs::perms::owner_all);
    EXPECT_EQ(plat::FileMayRunCode(W(plat::FromUtf8(c.name)).c_str()), c.mayRun);
  }
  fs::create_directory(P("folder"));
  EXPECT_FALSE(plat::FileMayRunCode(W(u"folder").c_str()));
  EXPECT_FALSE(plat::FileMayRunCode(W(u"missing.desktop").c_str()));
}

// The desktop keeps one application per type for every verb that opens a
// file: "edit" and "play" start the one "open" starts.
TEST_F(ShellExecute, EditAndPlayStartTheDefaultApplicationAsOpenDoes) {
  if (!testsupport::InFreshProcess()) return;
  testsupport::TestFolder desktopDir;
  testsupport::DesktopTextHandler desktop(desktopDir);
  pathtest::WriteText(P("-notes 'one'.txt"), "text");
  for (const char16_t* verb : {u"edit", u"PLAY"}) {
    SCOPED_TRACE(plat::ToUtf8(verb));
    desktop.Forget();
    ASSERT_GT(ShellExecuteCode(ShellExecuteW(nullptr, verb, W(u"-notes 'one'.txt").c_str(), nullptr, nullptr, 1)),
              32);
    ASSERT_TRUE(testsupport::Eventually([&] { return desktop.Opened(); }));
    EXPECT_EQ(testsupport::RecordedArguments(desktopDir), std::vector<std::string>{P("-notes 'one'.txt")});
  }
}

// The applications of a type: the default first, then another that
// declares the type; each starts with the file as its one argument, and an
// id the type does not offer starts nothing.
TEST_F(ShellExecute, TheApplicationsOfAFilesTypeAreListedAndEachStartsWithTheFile) {
  if (!testsupport::InFreshProcess()) return;
  testsupport::TestFolder desktopDir, otherDir;
  testsupport::DesktopTextHandler desktop(desktopDir);
  testsupport::WriteArgumentRecorder(otherDir);
  desktopDir.Write("desktop/data/applications/orvida-other.desktop",
                   "[Desktop Entry]\nType=Application\nName=Other & Co\nExec=" + otherDir.Posix("recorder") +
                       " %f\nMimeType=text/plain;\n");
  // The desktop's index of the types its applications declare, as
  // installing an application writes it.
  desktopDir.Write("desktop/data/applications/mimeinfo.cache",
                   "[MIME Cache]\ntext/plain=orvida-recorder.desktop;orvida-other.desktop;\n");
  pathtest::WriteText(P("a b.txt"), "text");
  pathtest::WriteText(P("c.png"), "no program opens pictures here");
  const std::vector<plat::ShellApplication> apps = plat::ApplicationsForFile(W(u"a b.txt").c_str());
  ASSERT_EQ(apps.size(), 2u);
  EXPECT_EQ(apps[0].id, u"orvida-recorder.desktop");
  EXPECT_EQ(apps[0].name, u"Recorder");
  EXPECT_TRUE(apps[0].isDefault);
  EXPECT_EQ(apps[1].id, u"orvida-other.desktop");
  EXPECT_EQ(apps[1].name, u"Other & Co");
  EXPECT_FALSE(apps[1].isDefault);
  EXPECT_TRUE(plat::ApplicationsForFile(W(u"c.png").c_str()).empty());

  ASSERT_TRUE(plat::OpenFileWithApplication(W(u"a b.txt").c_str(), apps[1].id));
  ASSERT_TRUE(testsupport::Eventually([&] { return otherDir.Exists("args"); }));
  EXPECT_EQ(testsupport::RecordedArguments(otherDir), std::vector<std::string>{P("a b.txt")});
  EXPECT_FALSE(desktop.Opened());
  struct Case {
    const char* name;
    std::u16string file;
    std::u16string id;
    DWORD lastError;
  };
  const Case cases[] = {
      {"an id the type does not offer", W(u"a b.txt"), u"orvida-missing.desktop", ERROR_NO_ASSOCIATION},
      {"a type without applications", W(u"c.png"), u"orvida-recorder.desktop", ERROR_NO_ASSOCIATION},
      {"a missing file", W(u"gone.txt"), u"orvida-recorder.desktop", ERROR_FILE_NOT_FOUND},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ::SetLastError(0);
    EXPECT_FALSE(plat::OpenFileWithApplication(c.file.c_str(), c.id));
    EXPECT_EQ(::GetLastError(), c.lastError);
  }
  EXPECT_FALSE(desktop.Opened());
}
