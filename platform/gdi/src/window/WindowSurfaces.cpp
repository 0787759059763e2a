// The surfaces behind window DCs. Each window keeps its surface as an
// attachment of the window layer's, so it goes with the window; DCs that are
// still out hold it until they are released. The surface of a window that
// goes (or is renewed at another size) while no DC holds it is kept for the
// next window surface of its size: a dialog opened again and again gets its
// memory back, already paged in, instead of the heap giving its pages back
// to the system and faulting them in again. A kept surface is cleared before
// it is handed out, so a window always starts on zeroed pixels.
#include <algorithm>
#include <cstring>
#include <deque>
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

// The surfaces kept for reuse, the newest last; their memory is bounded.
class WindowSurfaceRecycle {
 public:
  static WindowSurfaceRecycle& Get() {
    // Never destroyed: windows may go from static destructors.
    static WindowSurfaceRecycle* recycle = new WindowSurfaceRecycle;
    return *recycle;
  }

  void Keep(std::shared_ptr<Bitmap> bitmap) {
    const size_t bytes = BytesOf(*bitmap);
    if (bytes > kMaxBytes) return;
    std::lock_guard guard(m_lock);
    m_kept.push_back(std::move(bitmap));
    m_bytes += bytes;
    while (m_bytes > kMaxBytes || m_kept.size() > kMaxSurfaces) {
      m_bytes -= BytesOf(*m_kept.front());
      m_kept.pop_front();
    }
  }

  // A kept surface of the size, or null.
  std::shared_ptr<Bitmap> Take(int width, int height) {
    std::lock_guard guard(m_lock);
    for (auto it = m_kept.rbegin(); it != m_kept.rend(); ++it) {
      if ((*it)->width != width || (*it)->height != height) continue;
      std::shared_ptr<Bitmap> bitmap = std::move(*it);
      m_kept.erase(std::next(it).base());
      m_bytes -= BytesOf(*bitmap);
      return bitmap;
    }
    return nullptr;
  }

 private:
  static constexpr size_t kMaxBytes = size_t(16) << 20;
  static constexpr size_t kMaxSurfaces = 256;

  static size_t BytesOf(Bitmap& bitmap) { return bitmap.Stride() * size_t(bitmap.height); }

  std::mutex m_lock;
  std::deque<std::shared_ptr<Bitmap>> m_kept;
  size_t m_bytes = 0;
};

// What the window holds: its surface, given back for reuse when the window
// lets it go and no DC still draws on it.
struct WindowSurfaceHolder {
  explicit WindowSurfaceHolder(std::shared_ptr<Bitmap> held) : bitmap(std::move(held)) {}
  ~WindowSurfaceHolder() {
    if (bitmap.use_count() == 1 && bitmap->surface && cairo_image_surface_get_width(bitmap->surface) == bitmap->width &&
        cairo_image_surface_get_height(bitmap->surface) == bitmap->height)
      WindowSurfaceRecycle::Get().Keep(std::move(bitmap));
  }
  WindowSurfaceHolder(const WindowSurfaceHolder&) = delete;
  WindowSurfaceHolder& operator=(const WindowSurfaceHolder&) = delete;

  std::shared_ptr<Bitmap> bitmap;
};

// A kept surface of the size, zeroed as a new one is.
std::shared_ptr<Bitmap> ReuseWindowBitmap(int width, int height) {
  std::shared_ptr<Bitmap> bitmap = WindowSurfaceRecycle::Get().Take(width, height);
  if (!bitmap) return nullptr;
  std::lock_guard pixels(bitmap->pixels);
  bitmap->BeginPixels();
  std::memset(bitmap->Row(0), 0, bitmap->Stride() * size_t(height));
  bitmap->EndPixels(true);
  return bitmap;
}

std::shared_ptr<Bitmap> MakeWindowBitmap(int width, int height) {
  if (width > 0 && height > 0) {
    if (auto reused = ReuseWindowBitmap(width, height)) return reused;
    return MakeDeviceBitmap(width, height);
  }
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
  auto holder = std::static_pointer_cast<WindowSurfaceHolder>(plat::ui::GetWindowAttachment(hwnd, &kWindowSurfaceKey));
  std::shared_ptr<Bitmap> current = holder ? holder->bitmap : nullptr;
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
  holder.reset();
  current.reset();
  if (!plat::ui::SetWindowAttachment(hwnd, &kWindowSurfaceKey, std::make_shared<WindowSurfaceHolder>(renewed)))
    return nullptr;
  return renewed;
}

std::shared_ptr<Bitmap> SurfaceOfWindowDc(HWND hwnd) {
  if (auto surface = WindowSurface(hwnd)) return surface;
  return MakeWindowBitmap(0, 0);
}

std::shared_ptr<Bitmap> WindowSurfaceIfMade(HWND hwnd) {
  {
    std::lock_guard guard(WindowSurfaceLock());
    if (!plat::ui::GetWindowAttachment(hwnd, &kWindowSurfaceKey)) return nullptr;
  }
  return WindowSurface(hwnd);
}

}  // namespace plat::gdi
