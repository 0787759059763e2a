// The surfaces behind window DCs. Each window keeps its surface as an
// attachment of the window layer's, so it goes with the window; DCs that are
// still out hold it until they are released. The surface of a window that
// goes (or is renewed at another size) while no DC holds it is kept for the
// next window surface of its size: a dialog opened again and again gets its
// memory back, already paged in, instead of the heap giving its pages back
// to the system and faulting them in again. A kept surface is cleared before
// it is handed out, so a window always starts on zeroed pixels.
//
// A window's first surface is just its size. Once the window is resized,
// its surface moves to memory with room to spare, its rows wider apart than
// its width: resized again within that room, the window keeps its memory and
// its pixels where they are under a new surface of the new size, and only
// the part it newly shows is cleared. A window dragged through many sizes
// neither allocates, clears nor copies a whole surface at each one.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>

#include "objects/GdiObjects.h"
#include "win32/WinError.h"

namespace plat::gdi {

namespace {

// The attachment key: an address of this library's own.
const char kWindowSurfaceKey = 0;

// The memory under a window's surfaces with room to spare: rows of stride
// bytes, as many as fit in bytes.
struct WindowSurfaceStore {
  WindowSurfaceStore() = default;
  WindowSurfaceStore(const WindowSurfaceStore&) = delete;
  WindowSurfaceStore& operator=(const WindowSurfaceStore&) = delete;
  ~WindowSurfaceStore() { std::free(data); }

  unsigned char* data = nullptr;
  int stride = 0;
  size_t bytes = 0;
};

// The surface's user data that keeps its store alive as long as the surface.
const cairo_user_data_key_t kWindowSurfaceStoreKey{};

// The store under a window surface with room, or null.
std::shared_ptr<WindowSurfaceStore> StoreOf(const Bitmap& bitmap) {
  if (!bitmap.surface) return nullptr;
  auto* held = static_cast<std::shared_ptr<WindowSurfaceStore>*>(
      cairo_surface_get_user_data(bitmap.surface, &kWindowSurfaceStoreKey));
  return held ? *held : nullptr;
}

// A side with a quarter more room, so that a window growing by small steps
// finds room for many of them.
int WithSlack(int size) { return std::min(32767, size + size / 4 + 16); }

// A surface of the size over the store's memory; null when Cairo cannot
// make it.
std::shared_ptr<Bitmap> BitmapOverStore(std::shared_ptr<WindowSurfaceStore> store, int width, int height) {
  auto bitmap = std::make_shared<Bitmap>();
  bitmap->surface = cairo_image_surface_create_for_data(store->data, CAIRO_FORMAT_ARGB32, width, height, store->stride);
  if (cairo_surface_status(bitmap->surface) != CAIRO_STATUS_SUCCESS) return nullptr;
  auto* held = new std::shared_ptr<WindowSurfaceStore>(std::move(store));
  if (cairo_surface_set_user_data(bitmap->surface, &kWindowSurfaceStoreKey, held, [](void* data) {
        delete static_cast<std::shared_ptr<WindowSurfaceStore>*>(data);
      }) != CAIRO_STATUS_SUCCESS) {
    delete held;
    return nullptr;
  }
  bitmap->width = width;
  bitmap->height = height;
  return bitmap;
}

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

  // Only surfaces of their size: a new window's rows are its width apart.
  void Keep(std::shared_ptr<Bitmap> bitmap) {
    const size_t bytes = BytesOf(*bitmap);
    if (bytes > kMaxBytes || StoreOf(*bitmap)) return;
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

// A cleared surface of the size over memory with room to spare beyond it and
// beyond the room the window had (a window resized back and forth keeps
// finding room); null when out of memory or beyond Cairo's sizes.
std::shared_ptr<Bitmap> MakeRoomyWindowBitmap(int width, int height, const WindowSurfaceStore* had) {
  if (width <= 0 || height <= 0 || width > 32767 || height > 32767) return nullptr;
  const int roomWidth = had ? std::max(width, had->stride / 4) : width;
  const int roomHeight = had ? std::max(height, int(had->bytes / size_t(had->stride))) : height;
  auto store = std::make_shared<WindowSurfaceStore>();
  store->stride = cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, WithSlack(roomWidth));
  if (store->stride <= 0) return nullptr;
  store->bytes = size_t(store->stride) * size_t(WithSlack(roomHeight));
  // Only the surface's own area is cleared: the room beyond it is cleared as
  // a resize shows it, and its pages stay untouched until then.
  store->data = static_cast<unsigned char*>(std::malloc(store->bytes));
  if (!store->data) return nullptr;
  for (int y = 0; y < height; ++y) std::memset(store->data + size_t(y) * size_t(store->stride), 0, size_t(width) * 4);
  return BitmapOverStore(std::move(store), width, height);
}

// The store has room for the size, and not so much to spare that a window
// shrunk for good would keep it all.
bool StoreFits(const WindowSurfaceStore& store, int width, int height) {
  const size_t needed = size_t(width) * 4 * size_t(height);
  return size_t(width) * 4 <= size_t(store.stride) && size_t(store.stride) * size_t(height) <= store.bytes &&
         needed * 16 >= store.bytes;
}

// The window's surface at its new size over the same memory, the pixels
// both sizes show where they were and the part it newly shows cleared; null
// when the memory has no room for the size.
std::shared_ptr<Bitmap> ResizeInPlace(Bitmap& current, int width, int height) {
  if (width <= 0 || height <= 0 || current.width <= 0 || current.height <= 0) return nullptr;
  std::shared_ptr<WindowSurfaceStore> store = StoreOf(current);
  if (!store || !StoreFits(*store, width, height)) return nullptr;
  {
    // Drawing still pending on the old surface lands in the memory first.
    std::lock_guard pixels(current.pixels);
    current.BeginPixels();
  }
  std::shared_ptr<Bitmap> resized = BitmapOverStore(std::move(store), width, height);
  if (!resized) return nullptr;
  std::lock_guard pixels(resized->pixels);
  resized->BeginPixels();
  const int rows = std::min(height, current.height);
  if (width > current.width)
    for (int y = 0; y < rows; ++y)
      std::memset(resized->Row(y) + size_t(current.width) * 4, 0, size_t(width - current.width) * 4);
  for (int y = rows; y < height; ++y) std::memset(resized->Row(y), 0, size_t(width) * 4);
  resized->EndPixels(true);
  return resized;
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
  // Only the window (its holder, and this call) holds the surface: no DC
  // draws on it, so its memory can pass to the new size as it is.
  if (current && current.use_count() == 2) {
    if (auto resized = ResizeInPlace(*current, width, height)) {
      holder->bitmap.reset();
      holder.reset();
      current.reset();
      if (!plat::ui::SetWindowAttachment(hwnd, &kWindowSurfaceKey, std::make_shared<WindowSurfaceHolder>(resized)))
        return nullptr;
      return resized;
    }
  }
  // Resized: to memory with room for the sizes to come.
  std::shared_ptr<WindowSurfaceStore> had = current ? StoreOf(*current) : nullptr;
  // Grown past its room, a window has room after that for both; shrunk for
  // good, only for the new size.
  if (had && width * 4 <= had->stride && size_t(had->stride) * size_t(height) <= had->bytes) had.reset();
  auto renewed = current ? MakeRoomyWindowBitmap(width, height, had.get()) : nullptr;
  if (!renewed) renewed = MakeWindowBitmap(width, height);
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

bool ExchangeWindowSurface(HWND hwnd, std::shared_ptr<Bitmap> shown, std::shared_ptr<Bitmap>* previous) {
  std::lock_guard guard(WindowSurfaceLock());
  auto holder = std::static_pointer_cast<WindowSurfaceHolder>(plat::ui::GetWindowAttachment(hwnd, &kWindowSurfaceKey));
  std::shared_ptr<Bitmap> had = holder ? holder->bitmap : nullptr;
  if (!plat::ui::SetWindowAttachment(hwnd, &kWindowSurfaceKey, std::make_shared<WindowSurfaceHolder>(std::move(shown))))
    return false;
  if (previous) *previous = std::move(had);
  return true;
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
