// The providers of windows' parts for the map of shown windows
// (ui/WindowPartsTesting.h): kept as the window's attachment, so they go
// with the window.
#include <cstdlib>
#include <memory>

#include "ui/WindowPartsTesting.h"
#include "user/GuiHost.h"

namespace plat::ui {

namespace {
const char kWindowPartsKey = 0;
}  // namespace

const char* WindowMapFile() {
  static const char* file = [] {
    const char* named = std::getenv("ORVIDA_WINDOW_MAP_FOR_TESTING");
    return named && *named ? named : nullptr;
  }();
  return file;
}

void SetWindowMapParts(HWND hwnd, WindowMapPartsProvider provider) {
  if (!WindowMapFile()) return;
  SetWindowAttachment(hwnd, &kWindowPartsKey,
                      provider ? std::make_shared<WindowMapPartsProvider>(std::move(provider)) : nullptr);
  WindowMapPartsChanged(hwnd);
}

std::vector<WindowMapPart> WindowMapPartsOf(HWND hwnd) {
  if (!WindowMapFile()) return {};
  auto provider = std::static_pointer_cast<WindowMapPartsProvider>(GetWindowAttachment(hwnd, &kWindowPartsKey));
  return provider && *provider ? (*provider)() : std::vector<WindowMapPart>{};
}

void WindowMapPartsChanged(HWND hwnd) {
  if (!WindowMapFile()) return;
  // The host rewrites the map as any change of the window has it.
  if (detail::GuiHost* host = detail::GuiThreadHost()) host->WindowChanged(hwnd);
}

}  // namespace plat::ui
