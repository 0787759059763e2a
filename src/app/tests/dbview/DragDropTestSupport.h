#pragma once
// What the trees' drag and drop tests share: the program's own payload as
// the window layer carries it, a file list from the desktop, and keys held
// for a scope (the keyboard state the program reads, released at its end).
#include <string>
#include <vector>

#include "base/RKFile.h"
#include "base/RKMemFile.h"
#include "src/app/dataexchange/VXDragDropData.h"
#include "ui/Clipboard.h"
#include "ui/DragDrop.h"
#include "ui/DropFiles.h"
#include "ui/Keyboard.h"
#include "ui/WinUser.h"
#include "win32/GlobalMemory.h"

namespace dragdroptest {

// The payload stored whole under the program's registered format.
inline plat::ui::DragFormats Payload(const VXDragDropData& data) {
  CRKMemFile stream(false, 256, 256);
  if (!data.Store(stream)) return {};
  std::vector<BYTE> bytes(static_cast<size_t>(stream.GetFileSize()));
  stream.Seek(0, CRKFile::eSeekBegin);
  if (!bytes.empty()) stream.ReadExact(bytes.data(), static_cast<UINT>(bytes.size()));
  return {{::RegisterClipboardFormatW(VXDragDropData::kFormatName), bytes}};
}

// The paths as the desktop's file list (CF_HDROP).
inline plat::ui::DragFormats ShellFiles(const std::vector<std::u16string>& paths) {
  HGLOBAL block = plat::ui::MakeDropFiles(paths);
  plat::ui::DragFormats formats{{CF_HDROP, plat::ui::GlobalBlockBytes(block)}};
  ::GlobalFree(block);
  return formats;
}

// Ctrl held down while the scope lives.
class CtrlHeld {
 public:
  CtrlHeld() {
    BYTE keys[256] = {};
    keys[VK_CONTROL] = keys[VK_LCONTROL] = 0x80;
    ::SetKeyboardState(keys);
  }
  ~CtrlHeld() {
    BYTE none[256] = {};
    ::SetKeyboardState(none);
  }
  CtrlHeld(const CtrlHeld&) = delete;
  CtrlHeld& operator=(const CtrlHeld&) = delete;
};

}  // namespace dragdroptest
