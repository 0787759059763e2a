// BeginPaint and EndPaint over the window core's update region, the region
// forms of invalidation, and the window's surface as its widget shows it.
#include "gdi/WindowPaint.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <vector>

#include "objects/GdiObjects.h"

namespace {
// The DC BeginPaint erases through and the area it erases, while its
// WM_ERASEBKGND is out: the background fills that area only, as the update
// region clips a Windows paint DC.
struct WindowPaintErasing {
  HDC hdc = nullptr;
  RECT area{};
};
// One per thread, so erases running on different threads don't see each other's DC. Its hdc is
// null outside an erase, and EraseBackground then falls back to the client area.
thread_local WindowPaintErasing t_windowPaintErasing;

// DefWindowProcW's WM_PAINT: the update region is taken (and erased when it asks so).
void WindowPaintDefault(HWND hwnd) {
  PAINTSTRUCT ps;
  if (BeginPaint(hwnd, &ps)) EndPaint(hwnd, &ps);
}

bool WindowPaintErase(HWND hwnd, HDC hdc, HBRUSH brush) { return plat::gdi::EraseBackground(hwnd, hdc, brush); }

// The comma expression exists for its side effect: initializing this constant registers both
// functions with the window core during static initialization, and the value is simply true.
const bool kWindowPaintDefaultsInstalled =
    (plat::ui::SetDefaultPainting(plat::ui::DefaultPainting{&WindowPaintDefault, &WindowPaintErase}), true);
}  // namespace

bool plat::gdi::EraseBackground(HWND hWnd, HDC hdc, HBRUSH brush) {
  RECT area{};
  // Only the DC of the erase in progress on this thread is limited to the update rectangle. With a
  // 10x10 update in a 300x200 client, that DC fills 10x10, while another DC fills the whole
  // 300x200.
  if (hdc && hdc == t_windowPaintErasing.hdc)
    area = t_windowPaintErasing.area;
  else if (!GetClientRect(hWnd, &area))
    return false;
  return FillRect(hdc, &area, brush) != 0;
}

HDC BeginPaint(HWND hWnd, LPPAINTSTRUCT lpPaint) {
  if (!lpPaint) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  *lpPaint = PAINTSTRUCT{};
  if (!IsWindow(hWnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  RECT rect{};
  bool erase = false;
  plat::ui::TakeUpdateRegion(hWnd, &rect, &erase);
  HDC hdc = GetDC(hWnd);
  if (!hdc) return nullptr;
  lpPaint->hdc = hdc;
  lpPaint->rcPaint = rect;
  if (erase) {
    // A WM_ERASEBKGND handler may itself cause another BeginPaint on this thread, so the outer
    // erase is saved and put back afterwards rather than reset to null.
    const WindowPaintErasing outer = t_windowPaintErasing;
    t_windowPaintErasing = WindowPaintErasing{hdc, rect};
    // A handler that returns 0 has not erased, so fErase tells the painter that the background is
    // still its job.
    lpPaint->fErase = SendMessageW(hWnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(hdc), 0) ? FALSE : TRUE;
    t_windowPaintErasing = outer;
  }
  return hdc;
}

BOOL EndPaint(HWND hWnd, const PAINTSTRUCT* lpPaint) {
  // BeginPaint zeroes the structure before its window check, so after a failure there hdc is null
  // and nothing is released.
  if (lpPaint && lpPaint->hdc) ReleaseDC(hWnd, lpPaint->hdc);
  return TRUE;
}

BOOL InvalidateRgn(HWND hWnd, HRGN hRgn, BOOL bErase) {
  if (!hRgn) return InvalidateRect(hWnd, nullptr, bErase);
  RECT box{};
  // Only the bounding box goes on: a region of two 10x10 squares at (0,0) and (90,90) invalidates
  // the full 100x100.
  if (GetRgnBox(hRgn, &box) == ERROR) return FALSE;
  return InvalidateRect(hWnd, &box, bErase);
}

namespace {

void RedrawWindowTree(HWND hwnd, const RECT* rect, UINT flags, bool top) {
  // The rectangle is in the top window's client coordinates and would be wrong for a child, so
  // descendants are treated whole.
  const RECT* area = top ? rect : nullptr;
  // RDW_NOERASE wins when both erase flags are given.
  if (flags & RDW_INVALIDATE) InvalidateRect(hwnd, area, (flags & RDW_ERASE) && !(flags & RDW_NOERASE));
  if (flags & RDW_VALIDATE) ValidateRect(hwnd, area);
  if (flags & RDW_UPDATENOW) UpdateWindow(hwnd);
  if (!(flags & RDW_ALLCHILDREN)) return;
  for (HWND child = GetWindow(hwnd, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
    RedrawWindowTree(child, nullptr, flags, false);
}

}  // namespace

BOOL RedrawWindow(HWND hWnd, const RECT* lprcUpdate, HRGN hrgnUpdate, UINT flags) {
  if (!IsWindow(hWnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  RECT box{};
  const RECT* rect = lprcUpdate;
  // A readable region takes precedence over lprcUpdate; otherwise the rectangle stands, and null
  // means the whole client area.
  if (hrgnUpdate && GetRgnBox(hrgnUpdate, &box) != ERROR) rect = &box;
  RedrawWindowTree(hWnd, rect, flags, true);
  return TRUE;
}

namespace plat::gdi {

bool ShowWindowPixels(HWND hWnd, const std::function<void(const BYTE*, int, int, int)>& show) {
  std::shared_ptr<Bitmap> surface = WindowSurfaceIfMade(hWnd);
  if (!surface) {
    RECT client{};
    if (!GetClientRect(hWnd, &client)) return false;
    // Without a surface the callback still learns the size, with null pixels and a stride of 0, so
    // it must check the pointer before reading.
    if (client.right > 0 && client.bottom > 0) show(nullptr, client.right, client.bottom, 0);
    return true;
  }
  // Held until show returns, so the pixel pointer is meant for use during the callback only.
  std::lock_guard pixels(surface->pixels);
  surface->BeginPixels();
  if (surface->width > 0 && surface->height > 0)
    show(surface->Row(0), surface->width, surface->height, static_cast<int>(surface->Stride()));
  return true;
}

namespace {
std::atomic<void (*)()> g_screenDrawnHook{nullptr};
std::atomic<int> g_screenResolution{0};
std::atomic<int> g_screenColorDepth{0};
// Width in the high half, height in the low one, so both change at once; 0: not set.
std::atomic<uint64_t> g_screenSize{0};
}  // namespace

void SetScreenColorDepth(int bits) { g_screenColorDepth.store(bits > 0 ? bits : 0); }

int ScreenColorDepth() {
  const int bits = g_screenColorDepth.load();
  return bits > 0 ? bits : 32;
}

void SetScreenSize(int width, int height) {
  const bool given = width > 0 && height > 0;
  // 1920x1080 is stored as 0x0000078000000438. Both sides are positive here, so a given size never
  // packs to the 0 that means not set.
  g_screenSize.store(given ? (static_cast<uint64_t>(static_cast<uint32_t>(width)) << 32) | static_cast<uint32_t>(height)
                           : 0);
}

SIZE ScreenSize() {
  const uint64_t size = g_screenSize.load();
  if (size == 0) return SIZE{ORV_SCREEN_WIDTH, ORV_SCREEN_HEIGHT};
  return SIZE{static_cast<LONG>(size >> 32), static_cast<LONG>(size & 0xFFFFFFFFu)};
}

void SetScreenResolution(int dpi) { g_screenResolution.store(dpi > 0 ? dpi : 0); }

int ScreenResolution() {
  const int dpi = g_screenResolution.load();
  return dpi > 0 ? dpi : 96;
}

void SetScreenDrawnHook(void (*hook)()) { g_screenDrawnHook.store(hook); }

void NotifyScreenDrawn() {
  // The hook is loaded once, so clearing it between the test and the call cannot lead to a null
  // call.
  if (void (*hook)() = g_screenDrawnHook.load()) hook();
}

bool ShowScreenPixels(const std::function<void(const BYTE*, int, int, int)>& show) {
  const std::shared_ptr<Bitmap>& screen = ObjectTable::Get().ScreenBitmap();
  if (!screen) return false;
  std::lock_guard pixels(screen->pixels);
  screen->BeginPixels();
  show(screen->Row(0), screen->width, screen->height, static_cast<int>(screen->Stride()));
  return true;
}

void ClearScreenPixels(const RECT& rect) {
  const std::shared_ptr<Bitmap>& screen = ObjectTable::Get().ScreenBitmap();
  if (!screen) return;
  std::lock_guard pixels(screen->pixels);
  screen->BeginPixels();
  const int left = std::clamp<int>(rect.left, 0, screen->width), right = std::clamp<int>(rect.right, 0, screen->width);
  const int top = std::clamp<int>(rect.top, 0, screen->height);
  const int bottom = std::clamp<int>(rect.bottom, 0, screen->height);
  // A pixel is 4 bytes. The left < right test also keeps an inverted rectangle from turning a
  // negative width into a huge size_t.
  for (int y = top; y < bottom && left < right; ++y) std::memset(screen->Row(y) + left * 4, 0, size_t(right - left) * 4);
  screen->EndPixels(true);
}

const void* SurfaceBitsForTesting(HWND hWnd) {
  // Unlike WindowSurfaceIfMade, this creates the surface when the window has none yet.
  std::shared_ptr<Bitmap> surface = WindowSurface(hWnd);
  return surface ? surface->Row(0) : nullptr;
}

}  // namespace plat::gdi
