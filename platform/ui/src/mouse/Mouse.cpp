#include "ui/Mouse.h"

#include <atomic>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <utility>

#include "win32/Sync.h"
#include "win32/WinError.h"

// The cursor handles point at these records; they live as long as the process.
struct HICON__ {
  POINT hotSpot{};
  BYTE andMask[UIP_CURSOR_SIZE * UIP_CURSOR_SIZE / 8] = {};
  BYTE xorMask[UIP_CURSOR_SIZE * UIP_CURSOR_SIZE / 8] = {};
};

namespace {

constexpr std::size_t kMouseMaskBytes = UIP_CURSOR_SIZE * UIP_CURSOR_SIZE / 8;

thread_local HWND t_mouseCapture = nullptr;

struct MouseState {
  std::mutex lock;
  POINT position{0, 0};                                       // under the lock
  std::map<std::pair<HMODULE, ULONG_PTR>, HICON__*> loaded;   // under the lock; never freed
  std::atomic<HCURSOR> current{nullptr};
};

MouseState& Mouse() {
  static MouseState* state = new MouseState;  // outlives every static user
  return *state;
}

bool MouseIsLoadedCursor(HCURSOR cursor) {
  if (!cursor) return false;
  MouseState& m = Mouse();
  std::lock_guard<std::mutex> guard(m.lock);
  for (const auto& entry : m.loaded)
    if (entry.second == cursor) return true;
  return false;
}

HWND MouseLiveCapture() {
  if (t_mouseCapture && !IsWindow(t_mouseCapture)) t_mouseCapture = nullptr;
  return t_mouseCapture;
}

BOOL MouseOffsetByWindow(HWND hWnd, LPPOINT point, int sign) {
  RECT r{};
  if (!GetWindowRect(hWnd, &r)) return FALSE;
  if (!point) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  point->x += sign * r.left;
  point->y += sign * r.top;
  return TRUE;
}

}  // namespace

HWND SetCapture(HWND hWnd) {
  if (!IsWindow(hWnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  if (GetWindowThreadProcessId(hWnd, nullptr) != GetCurrentThreadId()) {
    SetLastError(ERROR_ACCESS_DENIED);
    return nullptr;
  }
  HWND previous = MouseLiveCapture();
  t_mouseCapture = hWnd;
  if (previous && previous != hWnd) SendMessageW(previous, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(hWnd));
  return previous;
}

BOOL ReleaseCapture() {
  HWND previous = MouseLiveCapture();
  t_mouseCapture = nullptr;
  if (previous) SendMessageW(previous, WM_CAPTURECHANGED, 0, 0);
  return TRUE;
}

HWND GetCapture() { return MouseLiveCapture(); }

BOOL GetCursorPos(LPPOINT lpPoint) {
  if (!lpPoint) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  MouseState& m = Mouse();
  std::lock_guard<std::mutex> guard(m.lock);
  *lpPoint = m.position;
  return TRUE;
}

BOOL SetCursorPos(int X, int Y) {
  MouseState& m = Mouse();
  std::lock_guard<std::mutex> guard(m.lock);
  m.position = POINT{X, Y};
  return TRUE;
}

BOOL ScreenToClient(HWND hWnd, LPPOINT lpPoint) { return MouseOffsetByWindow(hWnd, lpPoint, -1); }
BOOL ClientToScreen(HWND hWnd, LPPOINT lpPoint) { return MouseOffsetByWindow(hWnd, lpPoint, 1); }

HCURSOR LoadCursorW(HINSTANCE hInstance, LPCWSTR lpCursorName) {
  HRSRC info = FindResourceW(hInstance, lpCursorName, RT_CURSOR);
  if (!info) return nullptr;
  // Found by number or by name, one handle per resource record.
  const auto key = std::make_pair(static_cast<HMODULE>(hInstance), reinterpret_cast<ULONG_PTR>(info));
  MouseState& m = Mouse();
  {
    std::lock_guard<std::mutex> guard(m.lock);
    auto it = m.loaded.find(key);
    if (it != m.loaded.end()) return it->second;
  }
  const auto* bytes = static_cast<const BYTE*>(LockResource(LoadResource(hInstance, info)));
  const DWORD size = SizeofResource(hInstance, info);
  if (!bytes || size != 4 + 2 * kMouseMaskBytes) {
    SetLastError(ERROR_INVALID_DATA);
    return nullptr;
  }
  auto cursor = std::make_unique<HICON__>();
  cursor->hotSpot.x = bytes[0] | (bytes[1] << 8);
  cursor->hotSpot.y = bytes[2] | (bytes[3] << 8);
  if (cursor->hotSpot.x >= UIP_CURSOR_SIZE || cursor->hotSpot.y >= UIP_CURSOR_SIZE) {
    SetLastError(ERROR_INVALID_DATA);
    return nullptr;
  }
  std::memcpy(cursor->andMask, bytes + 4, kMouseMaskBytes);
  std::memcpy(cursor->xorMask, bytes + 4 + kMouseMaskBytes, kMouseMaskBytes);
  std::lock_guard<std::mutex> guard(m.lock);
  auto [it, added] = m.loaded.emplace(key, cursor.get());
  if (added) cursor.release();
  return it->second;
}

HCURSOR SetCursor(HCURSOR hCursor) { return Mouse().current.exchange(hCursor); }
HCURSOR GetCursor() { return Mouse().current.load(); }

namespace plat {

BOOL GetCursorHotSpot(HCURSOR cursor, POINT* hotSpot) {
  if (!hotSpot || !MouseIsLoadedCursor(cursor)) return FALSE;
  *hotSpot = cursor->hotSpot;
  return TRUE;
}

int GetCursorPixel(HCURSOR cursor, int x, int y) {
  if (x < 0 || y < 0 || x >= UIP_CURSOR_SIZE || y >= UIP_CURSOR_SIZE || !MouseIsLoadedCursor(cursor)) return -1;
  const int byte = y * (UIP_CURSOR_SIZE / 8) + x / 8;
  const int bit = 0x80 >> (x % 8);
  const bool a = cursor->andMask[byte] & bit, b = cursor->xorMask[byte] & bit;
  return a ? (b ? 3 : 2) : (b ? 1 : 0);
}

}  // namespace plat
