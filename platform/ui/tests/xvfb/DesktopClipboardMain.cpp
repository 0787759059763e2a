// The clipboard between two programs on a real display server, run by the
// test command on an X server of its own (orvida_under_xvfb) on Qt's xcb platform: this program places
// text and a file list and a second process of it reads them through Qt's
// clipboard as text and file URLs; then the second process places text and
// file URLs (one of them remote) and this program reads them as
// CF_UNICODETEXT and as CF_HDROP with Windows paths; last it places a file
// list that is not one (bytes that are no URLs, a remote address) beside
// text, and the text arrives with no CF_HDROP at all. Prints each step;
// exits 0 when all held, 1 (naming the step) otherwise.
#include <stdio.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "qt/DropFileList.h"
#include "qt/GuiTesting.h"
#include "testsupport/OffscreenGui.h"
#include "testsupport/OwnProgram.h"
#include "ui/Clipboard.h"
#include "ui/DropFiles.h"
#include "ui/Gui.h"
#include "ui/WinUser.h"
#include "xvfb/GuiLoopUntil.h"

namespace {

int DesktopClipboardFail(const char* step) {
  std::fprintf(stderr, "desktop clipboard: FAILED at %s\n", step);
  return 1;
}

bool DesktopClipboardFileExists(const std::string& path) { return ::access(path.c_str(), F_OK) == 0; }

std::string DesktopClipboardRead(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

pid_t DesktopClipboardSpawn(const std::string& role, const std::string& folder) {
  const std::string self = testsupport::OwnProgramPath();
  pid_t pid = ::fork();
  if (pid == 0) {
    ::execl(self.c_str(), self.c_str(), role.c_str(), folder.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  return pid;
}

// The child has ended (its status in *status).
bool DesktopClipboardEnded(pid_t pid, int* status) { return ::waitpid(pid, status, WNOHANG) == pid; }

const std::u16string kClipboardMainText = u"Gr\u00fc\u00dfe from Orvida";
const std::string kClipboardMainUtf8 = "Gr\xc3\xbc\xc3\x9f" "e from Orvida";

// The second process, reading: what the desktop's clipboard holds, into the
// folder's "read" file (the text, then one URL a line).
int DesktopClipboardReader(const std::string& folder) {
  const plat::ui::DesktopClipboardForTesting read = plat::ui::ReadDesktopClipboardForTesting();
  std::ofstream out(folder + "/read.part");
  out << read.text << "\n";
  for (const std::string& url : read.urls) out << url << "\n";
  out.close();
  return std::rename((folder + "/read.part").c_str(), (folder + "/read").c_str()) == 0 ? 0 : 1;
}

// The second process, placing: text and file URLs (malformed: a list that
// holds no local file), kept on offer until the folder's "done" file appears.
int DesktopClipboardPlacer(const std::string& folder, bool malformed) {
  plat::ui::DesktopClipboardForTesting placed;
  if (malformed) {
    placed.text = "a malformed list";
    placed.types = {{"text/uri-list", std::string("\xff\xfe\x00garbage\r\n//\x01\r\nhttp://127.0.0.1/f.jpg\r\n", 41)}};
  } else {
    placed.text = "from the other program";
    placed.urls = {"file:///tmp/orvida%20c.jpg", "file:///home/ann/d.png", "http://127.0.0.1/e.jpg"};
  }
  plat::ui::PlaceOnDesktopClipboardForTesting(placed);
  std::ofstream(folder + "/placed").close();
  return uiqttest::GuiLoopUntil([&] { return DesktopClipboardFileExists(folder + "/done"); }) ? 0 : 1;
}

std::u16string DesktopClipboardUnicodeText() {
  HANDLE block = GetClipboardData(CF_UNICODETEXT);
  if (!block) return {};
  std::u16string text(static_cast<const char16_t*>(::GlobalLock(block)));
  ::GlobalUnlock(block);
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  ::setenv("QT_QPA_PLATFORM", "xcb", 1);
  if (!testsupport::StartTimedGui(std::vector<std::string>(argv, argv + 1)))
    return DesktopClipboardFail("the GUI's start");
  if (plat::ui::PlatformNameForTesting() != "xcb") return DesktopClipboardFail("the xcb platform");
  if (argc == 3 && std::strcmp(argv[1], "read") == 0) return DesktopClipboardReader(argv[2]);
  if (argc == 3 && std::strcmp(argv[1], "place") == 0) return DesktopClipboardPlacer(argv[2], false);
  if (argc == 3 && std::strcmp(argv[1], "place-malformed") == 0) return DesktopClipboardPlacer(argv[2], true);

  char folderTemplate[] = "/tmp/orvida-clipboard-XXXXXX";
  if (!::mkdtemp(folderTemplate)) return DesktopClipboardFail("the test's folder");
  const std::string folder = folderTemplate;

  // This program places; the other reads.
  if (!OpenClipboard(nullptr) || !EmptyClipboard()) return DesktopClipboardFail("opening the clipboard");
  const size_t textBytes = (kClipboardMainText.size() + 1) * 2;
  HGLOBAL text = ::GlobalAlloc(GMEM_MOVEABLE, textBytes);
  std::memcpy(::GlobalLock(text), kClipboardMainText.c_str(), textBytes);
  ::GlobalUnlock(text);
  SetClipboardData(CF_UNICODETEXT, text);
  SetClipboardData(CF_HDROP, plat::ui::MakeDropFiles({u"C:\\tmp\\orvida a.jpg", u"C:\\home\\ann\\b.png"}));
  CloseClipboard();
  int status = 0;
  pid_t reader = DesktopClipboardSpawn("read", folder);
  if (!uiqttest::GuiLoopUntil([&] { return DesktopClipboardEnded(reader, &status); }) || status != 0)
    return DesktopClipboardFail("the other program's reading");
  const std::string expected = kClipboardMainUtf8 + "\nfile:///tmp/orvida a.jpg\nfile:///home/ann/b.png\n";
  const std::string seen = DesktopClipboardRead(folder + "/read");
  if (seen != expected) {
    std::fprintf(stderr, "read by the other program:\n%s\n", seen.c_str());
    return DesktopClipboardFail("the text and files the other program read");
  }
  std::printf("desktop clipboard: the other program read the text and the file URLs\n");

  // The other program places; this one reads.
  pid_t placer = DesktopClipboardSpawn("place", folder);
  const std::vector<std::u16string> files = {u"C:\\tmp\\orvida c.jpg", u"C:\\home\\ann\\d.png"};
  std::u16string readText;
  std::vector<std::u16string> readFiles;
  const bool arrived = uiqttest::GuiLoopUntil([&] {
    if (!DesktopClipboardFileExists(folder + "/placed") || !OpenClipboard(nullptr)) return false;
    readText = DesktopClipboardUnicodeText();
    readFiles = uiqttest::DropFileList(GetClipboardData(CF_HDROP));
    CloseClipboard();
    return readText == u"from the other program" && readFiles == files;
  });
  std::ofstream(folder + "/done").close();
  uiqttest::GuiLoopUntil([&] { return DesktopClipboardEnded(placer, &status); });
  if (!arrived) return DesktopClipboardFail("the text and CF_HDROP placed by the other program");
  std::printf("desktop clipboard: the other program's text and files read here with Windows paths\n");

  // A file list from it that holds no local file: its text, and no files.
  std::remove((folder + "/placed").c_str());
  std::remove((folder + "/done").c_str());
  pid_t malformed = DesktopClipboardSpawn("place-malformed", folder);
  bool hasFiles = true;
  const bool malformedArrived = uiqttest::GuiLoopUntil([&] {
    if (!DesktopClipboardFileExists(folder + "/placed") || !OpenClipboard(nullptr)) return false;
    readText = DesktopClipboardUnicodeText();
    hasFiles = IsClipboardFormatAvailable(CF_HDROP) != FALSE;
    CloseClipboard();
    return readText == u"a malformed list";
  });
  std::ofstream(folder + "/done").close();
  uiqttest::GuiLoopUntil([&] { return DesktopClipboardEnded(malformed, &status); });
  if (!malformedArrived || hasFiles) return DesktopClipboardFail("the malformed file list placed by the other program");
  std::printf("desktop clipboard: a malformed file list from the other program gives no files\n");
  for (const char* name : {"read", "placed", "done"}) std::remove((folder + "/" + name).c_str());
  ::rmdir(folder.c_str());
  plat::ui::StopGui();
  return 0;
}
