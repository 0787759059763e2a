// The windows registered as drop targets; the drags themselves are the GUI
// host's, each while a button holds it.
#include "ui/DragDrop.h"

#include <cstring>
#include <mutex>
#include <unordered_map>

#include "ui/Keyboard.h"
#include "ui/WinUser.h"
#include "user/GuiHost.h"

namespace {

struct DropTargets {
  std::mutex lock;
  std::unordered_map<HWND, plat::ui::WindowDropTarget*> targets;
};

DropTargets& TheDropTargets() {
  static DropTargets* targets = new DropTargets;
  return *targets;
}

void TellHostDropTarget(HWND hwnd, bool accepts) {
  if (auto* host = plat::ui::detail::RunningGuiHost()) host->DropTargetChanged(hwnd, accepts);
}

}  // namespace

namespace plat::ui {

std::vector<BYTE> GlobalBlockBytes(HGLOBAL block) {
  std::vector<BYTE> bytes(block ? ::GlobalSize(block) : 0);
  if (bytes.empty()) return bytes;
  if (const void* from = ::GlobalLock(block)) std::memcpy(bytes.data(), from, bytes.size());
  ::GlobalUnlock(block);
  return bytes;
}

HGLOBAL GlobalBlockOf(const std::vector<BYTE>& bytes) {
  HGLOBAL block = ::GlobalAlloc(GMEM_MOVEABLE, bytes.size());
  if (block && !bytes.empty()) {
    std::memcpy(::GlobalLock(block), bytes.data(), bytes.size());
    ::GlobalUnlock(block);
  }
  return block;
}

bool RegisterWindowDropTarget(HWND hwnd, WindowDropTarget* target) {
  if (!target || !IsWindow(hwnd)) return false;
  {
    DropTargets& state = TheDropTargets();
    std::lock_guard<std::mutex> guard(state.lock);
    if (!state.targets.emplace(hwnd, target).second) return false;
  }
  TellHostDropTarget(hwnd, true);
  return true;
}

void RevokeWindowDropTarget(HWND hwnd) {
  {
    DropTargets& state = TheDropTargets();
    std::lock_guard<std::mutex> guard(state.lock);
    if (state.targets.erase(hwnd) == 0) return;
  }
  TellHostDropTarget(hwnd, false);
}

WindowDropTarget* WindowDropTargetOf(HWND hwnd) {
  DropTargets& state = TheDropTargets();
  std::lock_guard<std::mutex> guard(state.lock);
  auto it = state.targets.find(hwnd);
  return it == state.targets.end() ? nullptr : it->second;
}

DROPEFFECT RunDragDrop(const DragFormats& data, DROPEFFECT allowed, const DragImage* image) {
  auto* host = detail::GuiThreadHost();
  if (!host) return DROPEFFECT_NONE;
  // A drag runs while the button that started it is held. On a busy machine
  // the press that starts one may be handled after its release has come in:
  // the toolkit's drag would wait for a release that has passed, holding the
  // program in its loop until the next click. It ends at once, dropping
  // nothing.
  const bool held = (GetAsyncKeyState(VK_LBUTTON) & 0x8000) || (GetAsyncKeyState(VK_RBUTTON) & 0x8000) ||
                    (GetAsyncKeyState(VK_MBUTTON) & 0x8000);
  if (!held) return DROPEFFECT_NONE;
  return host->DragDrop(data, allowed, image && !image->Empty() ? image : nullptr);
}

}  // namespace plat::ui
