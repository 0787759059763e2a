// The program's clipboard manager and another program on a real display
// server, run by the test command under orvida_under_xvfb on Qt's xcb platform; the
// other program is uiqt_clipboard_peer, built beside this one, which reads
// and places plain mime data. Its steps, in order:
// - text copied here is pasted there;
// - HTML, a file list and an object-id list copied here are read there, the
//   list's block byte for byte, and the list is still pasted here after it;
// - text placed there is left alone by Clear with only own data, which
//   answers false;
// - HTML, a file list and that object-id list placed there are pasted here
//   (the list only into its own database), and Clear with only own data
//   then empties the clipboard.
// Prints each step; exits 0 when all held, 1 (naming the step) otherwise.
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "base/RKMemFile.h"
#include "src/app/dataexchange/VXClipboardManager.h"
#include "testsupport/ClipboardPeerFile.h"
#include "testsupport/OffscreenGui.h"
#include "testsupport/OwnProgram.h"
#include "ui/Clipboard.h"
#include "ui/DragDrop.h"
#include "ui/DropFiles.h"
#include "ui/Gui.h"
#include "win32/TextConv.h"

namespace {

const std::u16string kClipboardXvfbText = u"Gr\u00fc\u00dfe from Orvida";
const CString kClipboardXvfbHtml = u"<b>f\u00fcnf</b>";
const std::string kClipboardXvfbHtmlUtf8 = "<b>f\xc3\xbcnf</b>";
const std::vector<UINT> kClipboardXvfbIds = {7, 8, 9};
constexpr const char* kClipboardXvfbOwnType = "application/x-orvida-format.513";

struct ClipboardXvfb {
  std::string folder;
  VXClipboardManager clipboard;
  // The object-id list's block as this program placed it.
  std::string ownBlock;
};

bool ClipboardXvfbExists(const std::string& path) { return ::access(path.c_str(), F_OK) == 0; }

pid_t ClipboardXvfbSpawn(const std::string& role, const std::string& folder) {
  const std::string peer = testsupport::OwnProgramFolder() + "/uiqt_clipboard_peer";
  std::vector<std::string> args = {peer, role, folder};
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  return ::posix_spawn(&pid, peer.c_str(), nullptr, nullptr, argv.data(), environ) == 0 ? pid : -1;
}

// Waits for the other program's end while this program keeps serving the
// clipboard (its loop runs); true when it ended well.
bool ClipboardXvfbEndedWell(pid_t pid) {
  if (pid <= 0) return false;
  int status = -1;
  const bool ended = testsupport::PumpUntil([&] { return ::waitpid(pid, &status, WNOHANG) == pid; });
  if (!ended) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
  }
  return ended && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool ClipboardXvfbPeerReads(const std::string& folder) {
  return ClipboardXvfbEndedWell(ClipboardXvfbSpawn("read", folder));
}

// The other program places the data and keeps it on offer while the check
// runs here; true when the check held once the data was there.
template <typename Check>
bool ClipboardXvfbPlaced(ClipboardXvfb& t, const testsupport::ClipboardPeerData& data, Check check) {
  for (const char* name : {"/placed", "/done"}) std::remove((t.folder + name).c_str());
  if (!testsupport::WriteClipboardPeerFile(t.folder + "/place", data)) return false;
  const pid_t pid = ClipboardXvfbSpawn("place", t.folder);
  const bool held =
      pid > 0 && testsupport::PumpUntil([&] { return ClipboardXvfbExists(t.folder + "/placed"); }) && check();
  std::ofstream(t.folder + "/done").close();
  return ClipboardXvfbEndedWell(pid) && held;
}

std::string ClipboardXvfbType(const testsupport::ClipboardPeerData& read, const std::string& type) {
  for (const auto& [name, bytes] : read.types)
    if (name == type) return bytes;
  return "<none>";
}

std::string ClipboardXvfbStream(VXClipboardManager& clipboard, UINT format) {
  CRKMemFile stream(false, 256, 256);
  DWORD header = 0;
  if (!clipboard.GetClipboardData(format, stream, header)) return "<none>";
  std::string bytes(static_cast<size_t>(stream.GetFileSize()), '\0');
  if (!bytes.empty()) stream.ReadExact(bytes.data(), static_cast<UINT>(bytes.size()));
  return bytes;
}

bool ClipboardXvfbTextThere(ClipboardXvfb& t) {
  if (!t.clipboard.CopyText(kClipboardXvfbText.c_str()) || !ClipboardXvfbPeerReads(t.folder)) return false;
  return testsupport::ReadClipboardPeerFile(t.folder + "/read").text == plat::ToUtf8(kClipboardXvfbText);
}

bool ClipboardXvfbPlaceOwnData(ClipboardXvfb& t) {
  if (!t.clipboard.Open(true)) return false;
  CRKMemFile files(false, 256, 256);
  HGLOBAL dropBlock = plat::ui::MakeDropFiles({u"C:\\tmp\\orvida a.jpg"});
  const std::vector<BYTE> drop = plat::ui::GlobalBlockBytes(dropBlock);
  ::GlobalFree(dropBlock);
  files.Write(drop.data(), static_cast<UINT>(drop.size()));
  const bool placed = t.clipboard.SetClipboardHTML(kClipboardXvfbHtml) &&
                      t.clipboard.SetClipboardData(CF_HDROP, files, 0) &&
                      t.clipboard.SetClipboardOidList(VXClipboardManager::eFormatFiles, u"DB-1", kClipboardXvfbIds,
                                                      VXClipboardManager::eHeaderCopy);
  t.clipboard.Close();
  if (!placed || !::OpenClipboard(nullptr)) return false;
  const std::vector<BYTE> own =
      plat::ui::GlobalBlockBytes(static_cast<HGLOBAL>(::GetClipboardData(VXClipboardManager::eFormatFiles)));
  ::CloseClipboard();
  t.ownBlock.assign(own.begin(), own.end());
  return !t.ownBlock.empty();
}

bool ClipboardXvfbHtmlFilesAndOwnDataThere(ClipboardXvfb& t) {
  if (!ClipboardXvfbPlaceOwnData(t) || !ClipboardXvfbPeerReads(t.folder)) return false;
  const testsupport::ClipboardPeerData read = testsupport::ReadClipboardPeerFile(t.folder + "/read");
  const bool ok = read.text == "HTML" && ClipboardXvfbType(read, "text/html").find(kClipboardXvfbHtmlUtf8) != std::string::npos &&
                  read.urls == std::vector<std::string>{"file:///tmp/orvida a.jpg"} &&
                  ClipboardXvfbType(read, kClipboardXvfbOwnType) == t.ownBlock;
  if (!ok) std::fprintf(stderr, "read there: text '%s', %zu URLs, %zu types\n", read.text.c_str(), read.urls.size(), read.types.size());
  return ok;
}

bool ClipboardXvfbOwnDataStays(ClipboardXvfb& t) {
  CString database = u"DB-1";
  std::vector<UINT> ids;
  DWORD header = 0;
  return t.clipboard.GetClipboardOidList(VXClipboardManager::eFormatFiles, database, ids, header) &&
         ids == kClipboardXvfbIds && header == VXClipboardManager::eHeaderCopy;
}

bool ClipboardXvfbForeignTextStays(ClipboardXvfb& t) {
  testsupport::ClipboardPeerData data;
  data.text = "someone else's text";
  return ClipboardXvfbPlaced(t, data, [&] {
    CString text;
    const bool arrived = testsupport::PumpUntil([&] { return t.clipboard.PasteText(text) && text == u"someone else's text"; });
    return arrived && !t.clipboard.Clear(true) && t.clipboard.PasteText(text) && text == u"someone else's text";
  });
}

bool ClipboardXvfbPastedHere(ClipboardXvfb& t) {
  testsupport::ClipboardPeerData data;
  data.urls = {"file:///tmp/peer%20c.jpg"};
  data.types = {{"text/html", "<p>from the peer</p>"}, {kClipboardXvfbOwnType, t.ownBlock}};
  return ClipboardXvfbPlaced(t, data, [&] {
    if (!testsupport::PumpUntil([&] { return t.clipboard.IsFormatAvailable(VXClipboardManager::eFormatFiles); }))
      return false;
    const std::string html = ClipboardXvfbStream(t.clipboard, t.clipboard.GetHTMLFormat());
    const std::string drop = ClipboardXvfbStream(t.clipboard, CF_HDROP);
    const auto files = plat::ui::ReadDropFiles(reinterpret_cast<const BYTE*>(drop.data()), drop.size());
    CString other = u"DB-2";
    std::vector<UINT> foreign;
    DWORD header = 0;
    const bool refused = !t.clipboard.GetClipboardOidList(VXClipboardManager::eFormatFiles, other, foreign, header) &&
                         other == u"DB-1";
    const bool ok = html.find("<p>from the peer</p>") != std::string::npos && files &&
                    *files == std::vector<std::u16string>{u"C:\\tmp\\peer c.jpg"} && ClipboardXvfbOwnDataStays(t) &&
                    refused && t.clipboard.Clear(true);
    return ok && ::CountClipboardFormats() == 0;
  });
}

}  // namespace

int main(int argc, char** argv) {
  ::setenv("QT_QPA_PLATFORM", "xcb", 1);
  if (!testsupport::StartTimedGui(std::vector<std::string>(argv, argv + argc))) {
    std::fprintf(stderr, "clipboard: FAILED at the GUI's start\n");
    return 1;
  }
  char folderTemplate[] = "/tmp/orvida-clipboard-app-XXXXXX";
  if (!::mkdtemp(folderTemplate)) return 1;
  ClipboardXvfb t;
  t.folder = folderTemplate;
  const struct {
    const char* name;
    bool (*run)(ClipboardXvfb&);
  } steps[] = {
      {"text copied here is pasted there", ClipboardXvfbTextThere},
      {"HTML, a file list and an object-id list copied here are read there", ClipboardXvfbHtmlFilesAndOwnDataThere},
      {"the object-id list is still pasted here after the other program read", ClipboardXvfbOwnDataStays},
      {"text placed there is left alone by Clear with only own data", ClipboardXvfbForeignTextStays},
      {"HTML, a file list and the object-id list placed there are pasted here", ClipboardXvfbPastedHere},
  };
  int result = 0;
  for (const auto& step : steps) {
    if (!step.run(t)) {
      std::fprintf(stderr, "clipboard: FAILED at %s\n", step.name);
      result = 1;
      break;
    }
    std::printf("clipboard: %s\n", step.name);
  }
  for (const char* name : {"/read", "/place", "/placed", "/done"}) std::remove((t.folder + name).c_str());
  ::rmdir(t.folder.c_str());
  plat::ui::StopGui();
  return result;
}
