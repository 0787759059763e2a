// The clipboard tests' second program on the display server (Qt's xcb
// platform): another program as the desktop has them, which reads and
// places plain mime data, not the program's own offer.
//   read FOLDER   writes what the clipboard holds to FOLDER/read
//   place FOLDER  places what FOLDER/place names, writes FOLDER/placed and
//                 keeps it on offer until FOLDER/done appears
// The files' lines: testsupport/ClipboardPeerFile.h. Exits 0 when done,
// 1 when it could not, 2 for a wrong call.
#include <stdlib.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "qt/GuiTesting.h"
#include "testsupport/ClipboardPeerFile.h"
#include "testsupport/OffscreenGui.h"
#include "ui/Gui.h"
#include "xvfb/GuiLoopUntil.h"

namespace {

int ClipboardPeerRead(const std::string& folder) {
  const plat::ui::DesktopClipboardForTesting read = plat::ui::ReadDesktopClipboardForTesting();
  return testsupport::WriteClipboardPeerFile(folder + "/read", {read.text, read.urls, read.types}) ? 0 : 1;
}

int ClipboardPeerPlace(const std::string& folder) {
  const testsupport::ClipboardPeerData wanted = testsupport::ReadClipboardPeerFile(folder + "/place");
  plat::ui::DesktopClipboardForTesting placed;
  placed.text = wanted.text;
  placed.urls = wanted.urls;
  placed.types = wanted.types;
  plat::ui::PlaceOnDesktopClipboardForTesting(placed);
  std::ofstream(folder + "/placed").close();
  return uiqttest::GuiLoopUntil([&] { return ::access((folder + "/done").c_str(), F_OK) == 0; }) ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  ::setenv("QT_QPA_PLATFORM", "xcb", 1);
  if (!testsupport::StartTimedGui({"uiqt_clipboard_peer"})) return 1;
  int result = 2;
  if (std::strcmp(argv[1], "read") == 0) result = ClipboardPeerRead(argv[2]);
  if (std::strcmp(argv[1], "place") == 0) result = ClipboardPeerPlace(argv[2]);
  plat::ui::StopGui();
  return result;
}
