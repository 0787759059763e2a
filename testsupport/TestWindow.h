#pragma once
// Headless windows for tests: one window class per window procedure,
// registered on first use for the rest of the process.
#include <map>
#include <mutex>
#include <string>

#include "ui/WinUser.h"

namespace testsupport {

// A top-level window (or a child of parent: WS_CHILD is added unless the
// style is WS_POPUP, a pop-up parent owns) of the position and size, of the
// style given (0: a hidden top-level one); null when it cannot be made.
inline HWND MakeTestWindow(int x, int y, int width, int height, HWND parent = nullptr, WNDPROC proc = DefWindowProcW,
                           DWORD style = 0) {
  static std::mutex lock;
  static std::map<WNDPROC, ATOM> atoms;
  ATOM atom = 0;
  {
    std::lock_guard<std::mutex> guard(lock);
    ATOM& slot = atoms[proc];
    if (!slot) {
      const std::string digits = std::to_string(atoms.size());
      const std::u16string name = u"OrvTestWindowClass" + std::u16string(digits.begin(), digits.end());
      WNDCLASSW wc{};
      wc.lpfnWndProc = proc;
      wc.lpszClassName = name.c_str();
      slot = RegisterClassW(&wc);
    }
    atom = slot;
  }
  if (!atom) return nullptr;
  if (parent && !(style & WS_POPUP)) style |= WS_CHILD;
  return CreateWindowExW(0, MAKEINTATOM(atom), u"", style, x, y, width, height, parent, nullptr, nullptr, nullptr);
}

}  // namespace testsupport
