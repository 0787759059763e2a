// The surfaces behind window DCs. Each window keeps its surface as an
// attachment of the window layer's, so it goes with the window; DCs that are
// still out hold it until they are released.
#include <algorithm>
#include <cstring>
#include <mutex>

#include "objects/GdiObjects.h"
#include "win32/WinError.h"

namespace plat::gdi {

namespace {

// The attachment key: an address of this library's own.
const char kWindowSurfaceKey = 0;

// One window's surface is made or renewed by one thread at a time.
std::mutex& WindowSurfaceLock() {
  static std::mutex* lock = new std::mutex;
  return *lock;
}

std::shared_ptr<Bitmap> MakeWindowBitmap(int width, int height) {
  if (width > 0 && height > 0) return MakeDeviceBitmap(width, height);
  // Nothing is drawn on a window without area; a 1x1 surface stands under it
  // so that every pixel loop stays on real memory.
  auto bitmap = MakeDeviceBitmap(1, 1);
  if (!bitmap) return nullptr;
  bitmap->width = width;
  bitmap->height = height;
  return bitmap;
}

}  // namespace

std::shared_ptr<Bitmap> WindowSurface(HWND hwnd) {
  RECT client{};
  if (!::GetClientRect(hwnd, &client)) return nullptr;
  const int width = client.right, height = client.bottom;
  std::lock_guard guard(WindowSurfaceLock());
  auto current = std::static_pointer_cast<Bitmap>(plat::ui::GetWindowAttachment(hwnd, &kWindowSurfaceKey));
  if (current && current->width == width && current->height == height) return current;
  auto renewed = MakeWindowBitmap(width, height);
  if (!renewed) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  if (current) {
    std::lock_guard pixels(current->pixels);
    current->BeginPixels();
    const int w = std::min(width, current->width), h = std::min(height, current->height);
    for (int y = 0; y < h; ++y) std::memcpy(renewed->Row(y), current->Row(y), size_t(w) * 4);
    renewed->EndPixels(true);
  }
  if (!plat::ui::SetWindowAttachment(hwnd, &kWindowSurfaceKey, renewed)) return nullptr;
  return renewed;
}

}  // namespace plat::gdi
