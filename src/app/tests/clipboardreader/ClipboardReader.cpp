// A helper of the start-up prompt tests: a program of the toolkit on the X
// server its environment names, which reads the desktop's clipboard through
// the toolkit until it holds the text given as its argument (an outer limit
// only bounds a hang), and prints what it read last on standard output.
// Exit code 0 when the text came, 1 when it did not.
#include <cstdio>
#include <string>

#include "testsupport/OffscreenGui.h"
#include "ui/Clipboard.h"
#include "ui/Gui.h"
#include "win32/GlobalMemory.h"
#include "win32/TextConv.h"

namespace {

std::string ClipboardReaderText() {
  std::string text;
  if (!::OpenClipboard(nullptr)) return text;
  if (HANDLE block = ::GetClipboardData(CF_UNICODETEXT)) {
    if (const auto* chars = static_cast<const char16_t*>(::GlobalLock(block))) {
      text = plat::ToUtf8(std::u16string(chars));
      ::GlobalUnlock(block);
    }
  }
  ::CloseClipboard();
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 || !testsupport::StartTimedGui({"app_clipboard_reader"})) return 2;
  const std::string expected = argv[1];
  std::string seen;
  const bool came = testsupport::PumpUntil([&] { return (seen = ClipboardReaderText()) == expected; });
  std::printf("%s\n", seen.c_str());
  plat::ui::StopGui();
  return came ? 0 : 1;
}
