/*
 * Keeps the pointer's position, clip rectangle, current cursor and show count in one state shared
 * by all threads, while the capture window and the wait count belong to each thread. Position
 * changes go through MouseSetPosition, which applies the clip. Changes of cursor or visibility go
 * through MouseShowCursor to the calling thread's GUI host, and without a host only the state
 * changes. Cursors decoded from resources stay in a table for good, so a handle can be checked
 * against it before its masks are read.
 */
#include "ui/Mouse.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <utility>

#include "win32/CmdTarget.h"
#include "win32/Sync.h"
#include "win32/WinError.h"

#include "mouse/MouseInput.h"
#include "ui/Gui.h"
#include "user/GuiHost.h"

namespace {

constexpr std::size_t kMouseMaskBytes = UIP_CURSOR_SIZE * UIP_CURSOR_SIZE / 8;

// May still name a destroyed window; read it through MouseLiveCapture, which clears it then.
thread_local HWND t_mouseCapture = nullptr;

struct MouseState {
  std::mutex lock;
  POINT position{0, 0};                                       // under the lock
  std::map<std::pair<HMODULE, ULONG_PTR>, HICON__*> loaded;   // under the lock; never freed
  // Atomic, like shown, so SetCursor, GetCursor and ShowCursor work without the lock. It keeps its
  // value while the cursor is hidden.
  std::atomic<HCURSOR> current{nullptr};
  bool clipped = false;  // under the lock
  RECT clip{0, 0, 0, 0};  // under the lock
  std::atomic<int> shown{0};
};

MouseState& Mouse() {
  static MouseState* state = new MouseState;  // outlives every static user
  return *state;
}

// The standard cursors, one record each.
constexpr ULONG_PTR kMouseStandardIds[] = {32512, 32513, 32514, 32515, 32642, 32643,
                                           32644, 32645, 32646, 32648, 32649};
// The array is built once and its elements' addresses are the handles, so an id yields the same
// handle on each call. These cursors never enter the loaded table, so MouseIsLoadedCursor answers
// false for them.
HCURSOR MouseStandardCursor(ULONG_PTR id) {
  static HICON__* cursors = [] {
    auto* all = new HICON__[std::size(kMouseStandardIds)];
    for (size_t i = 0; i < std::size(kMouseStandardIds); ++i) all[i].standard = kMouseStandardIds[i];
    return all;
  }();
  for (size_t i = 0; i < std::size(kMouseStandardIds); ++i)
    if (kMouseStandardIds[i] == id) return &cursors[i];
  return nullptr;
}

// Where SetCursor shows: over the capture window, else the window under the
// pointer.
void MouseShowCursor(HCURSOR cursor) {
  plat::ui::detail::GuiHost* host = plat::ui::detail::GuiThreadHost();
  if (!host) return;
  HWND over = GetCapture();
  if (!over) over = plat::ui::detail::MouseWindowUnderPointer();
  // A negative show count hides the cursor: the host gets null, whichever cursor was asked for.
  if (over) host->CursorShown(over, Mouse().shown.load() < 0 ? nullptr : cursor);
}

// Compares the handle with the table's pointers and never dereferences it, so an unknown value
// just gives false.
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

// Shifts the point by the window's top left corner, which serves as the client origin. With a
// window at (300, 200) and sign -1, screen point (310, 250) becomes (10, 50).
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
  // Stored before the host and the old window are told, so a WM_CAPTURECHANGED handler that calls
  // GetCapture already sees the new window. Capturing the same window again notifies nobody.
  t_mouseCapture = hWnd;
  if (auto* host = plat::ui::detail::GuiThreadHost(); host && previous != hWnd) host->CaptureChanged(hWnd);
  if (previous && previous != hWnd) SendMessageW(previous, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(hWnd));
  return previous;
}

BOOL ReleaseCapture() {
  HWND previous = MouseLiveCapture();
  // Cleared before the message goes out, so the handler finds no capture. Without a live capture
  // nothing is sent, and the call still succeeds.
  t_mouseCapture = nullptr;
  if (auto* host = plat::ui::detail::GuiThreadHost(); host && previous) host->CaptureChanged(nullptr);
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
  plat::ui::detail::MouseSetPosition(POINT{X, Y});
  // The clip may have moved the point, so the position is read back and the host hears where the
  // pointer really is.
  POINT kept{X, Y};
  ::GetCursorPos(&kept);
  if (auto* host = plat::ui::detail::GuiThreadHost()) host->CursorMoved(kept);
  return TRUE;
}

void plat::ui::detail::MouseSetPosition(POINT screen) {
  MouseState& m = Mouse();
  std::lock_guard<std::mutex> guard(m.lock);
  if (m.clipped) {
    // The right edge is exclusive: with a clip from 100 to 200, x = 500 becomes 199. The inner max
    // keeps the upper bound from falling below the lower one for an empty rectangle, which
    // std::clamp does not allow.
    screen.x = std::clamp<LONG>(screen.x, m.clip.left, std::max(m.clip.left, m.clip.right - 1));
    screen.y = std::clamp<LONG>(screen.y, m.clip.top, std::max(m.clip.top, m.clip.bottom - 1));
  }
  m.position = screen;
}

BOOL ClipCursor(const RECT* lpRect) {
  MouseState& m = Mouse();
  POINT position{};
  {
    // The block ends the lock before MouseSetPosition, which takes the same non-recursive mutex
    // and would otherwise deadlock.
    std::lock_guard<std::mutex> guard(m.lock);
    m.clipped = lpRect != nullptr;
    if (lpRect) m.clip = *lpRect;
    position = m.position;
  }
  // A cursor outside the new rectangle moves into it at once.
  plat::ui::detail::MouseSetPosition(position);
  return TRUE;
}

BOOL GetClipCursor(LPRECT lpRect) {
  if (!lpRect) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  MouseState& m = Mouse();
  std::lock_guard<std::mutex> guard(m.lock);
  *lpRect = m.clipped ? m.clip : RECT{-32768, -32768, 32767, 32767};
  return TRUE;
}

int ShowCursor(BOOL bShow) {
  MouseState& m = Mouse();
  // The atomic's operators return the new count, so the crossing is judged on this call's own
  // value.
  const int count = bShow ? ++m.shown : --m.shown;
  // Crossing 0 shows or hides the current cursor.
  if (count == 0 || count == -1) MouseShowCursor(m.current.load());
  return count;
}

BOOL ScreenToClient(HWND hWnd, LPPOINT lpPoint) { return MouseOffsetByWindow(hWnd, lpPoint, -1); }
BOOL ClientToScreen(HWND hWnd, LPPOINT lpPoint) { return MouseOffsetByWindow(hWnd, lpPoint, 1); }

HCURSOR LoadCursorW(HINSTANCE hInstance, LPCWSTR lpCursorName) {
  // Standard ids are tried only without a module; an id that is not standard goes on to the
  // resource search.
  if (!hInstance)
    if (HCURSOR standard = MouseStandardCursor(reinterpret_cast<ULONG_PTR>(lpCursorName))) return standard;
  HRSRC info = FindResourceW(hInstance, lpCursorName, RT_CURSOR);
  if (!info) return nullptr;
  // Found by number or by name, one handle per resource record.
  const auto key = std::make_pair(static_cast<HMODULE>(hInstance), reinterpret_cast<ULONG_PTR>(info));
  MouseState& m = Mouse();
  {
    // The lock is dropped while the resource is decoded, so two threads may both build the same
    // cursor; the emplace below settles which one stays.
    std::lock_guard<std::mutex> guard(m.lock);
    auto it = m.loaded.find(key);
    if (it != m.loaded.end()) return it->second;
  }
  const auto* bytes = static_cast<const BYTE*>(LockResource(LoadResource(hInstance, info)));
  const DWORD size = SizeofResource(hInstance, info);
  // The record must be exactly two 16-bit hot spot coordinates, low byte first, then the AND mask
  // and the XOR mask.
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
  // Ownership passes to the table only if this cursor was added. Otherwise the unique_ptr frees it
  // and the caller gets the one stored earlier.
  if (added) cursor.release();
  return it->second;
}

HCURSOR SetCursor(HCURSOR hCursor) {
  const HCURSOR previous = Mouse().current.exchange(hCursor);
  MouseShowCursor(hCursor);
  return previous;
}
HCURSOR GetCursor() { return Mouse().current.load(); }

namespace plat {

BOOL GetCursorHotSpot(HCURSOR cursor, POINT* hotSpot) {
  if (!hotSpot || !MouseIsLoadedCursor(cursor)) return FALSE;
  *hotSpot = cursor->hotSpot;
  return TRUE;
}

int GetCursorPixel(HCURSOR cursor, int x, int y) {
  if (x < 0 || y < 0 || x >= UIP_CURSOR_SIZE || y >= UIP_CURSOR_SIZE || !MouseIsLoadedCursor(cursor)) return -1;
  // Rows follow each other with eight pixels to a byte, the leftmost in the top bit: x = 10 falls
  // in the row's byte 1 under mask 0x20.
  const int byte = y * (UIP_CURSOR_SIZE / 8) + x / 8;
  const int bit = 0x80 >> (x % 8);
  const bool a = cursor->andMask[byte] & bit, b = cursor->xorMask[byte] & bit;
  // The AND bit counts 2 and the XOR bit 1: 0 is black, 1 white, 2 the screen unchanged and 3 the
  // screen inverted.
  return a ? (b ? 3 : 2) : (b ? 1 : 0);
}

}  // namespace plat

namespace {
// The waits of the calling thread and the cursor shown before the first.
thread_local int t_mouseWaits = 0;
thread_local HCURSOR t_mouseBeforeWait = nullptr;

// A positive code begins a wait, a negative one ends it and 0 shows the wait cursor again if a
// wait is on. With two nested waits the count goes 1, 2, 1, 0: the earlier cursor is saved at the
// first step and put back at the last.
void MouseWaitCursor(int code) {
  const HCURSOR wait = LoadCursorW(nullptr, IDC_WAIT);
  if (code > 0 && t_mouseWaits++ == 0) t_mouseBeforeWait = GetCursor();
  // An end without a begin is ignored, so the count never goes below 0.
  if (code < 0 && t_mouseWaits > 0 && --t_mouseWaits == 0) {
    SetCursor(t_mouseBeforeWait);
    return;
  }
  if (t_mouseWaits > 0) SetCursor(wait);
}

// The comma expression runs the installation during static initialization and gives the constant
// its value.
const bool kMouseWaitCursorInstalled = (plat::InstallWaitCursor(&MouseWaitCursor), true);
}  // namespace

CWaitCursor::CWaitCursor() { plat::ShowWaitCursor(1); }
CWaitCursor::~CWaitCursor() { plat::ShowWaitCursor(-1); }
// Leaves the count alone, so it can be called any number of times within a wait, for instance
// after a handler has set another cursor.
void CWaitCursor::Restore() { plat::ShowWaitCursor(0); }
