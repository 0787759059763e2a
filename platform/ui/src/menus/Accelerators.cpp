// Accelerator tables: their handles and the translation of key messages
// into commands.
#include <algorithm>
#include <cstdint>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "ui/Keyboard.h"
#include "ui/Menus.h"

namespace {

struct AcceleratorsTable {
  std::mutex mutex;
  std::unordered_map<uintptr_t, std::vector<ACCEL>> tables;
  // Counting up from well above 0 keeps a destroyed table's value from
  // naming a new one.
  uintptr_t next = 0x30000;
};

AcceleratorsTable& Accelerators() {
  static AcceleratorsTable* table = new AcceleratorsTable;
  return *table;
}

// A copy of the table's entries; false (ERROR_INVALID_HANDLE) for no table.
bool AcceleratorsRead(HACCEL hAccel, std::vector<ACCEL>* entries) {
  AcceleratorsTable& t = Accelerators();
  std::lock_guard<std::mutex> lock(t.mutex);
  auto it = t.tables.find(reinterpret_cast<uintptr_t>(hAccel));
  if (it == t.tables.end()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return false;
  }
  *entries = it->second;
  return true;
}

bool AcceleratorsKeyDown(int vk) { return (GetKeyState(vk) & 0x8000) != 0; }

// A virtual-key entry needs exactly its modifiers: Ctrl+F5 is not Ctrl+Shift+F5.
bool AcceleratorsModifiersMatch(const ACCEL& a, bool altDown) {
  return ((a.fVirt & FSHIFT) != 0) == AcceleratorsKeyDown(VK_SHIFT) &&
         ((a.fVirt & FCONTROL) != 0) == AcceleratorsKeyDown(VK_CONTROL) && ((a.fVirt & FALT) != 0) == altDown;
}

bool AcceleratorsMatch(const ACCEL& a, const MSG& msg) {
  const bool keyDown = msg.message == WM_KEYDOWN || msg.message == WM_SYSKEYDOWN;
  const bool character = msg.message == WM_CHAR || msg.message == WM_SYSCHAR;
  if (a.fVirt & FVIRTKEY) {
    if (!keyDown || msg.wParam != a.key) return false;
    // WM_SYSKEYDOWN comes with Alt held (its context bit).
    const bool altDown = msg.message == WM_SYSKEYDOWN
                             ? (msg.lParam & (KF_ALTDOWN << 16)) != 0 || AcceleratorsKeyDown(VK_MENU)
                             : AcceleratorsKeyDown(VK_MENU);
    return AcceleratorsModifiersMatch(a, altDown);
  }
  if (!character || msg.wParam != a.key) return false;
  return ((a.fVirt & FALT) != 0) == (msg.message == WM_SYSCHAR);
}

}  // namespace

HACCEL CreateAcceleratorTableW(LPACCEL paccel, int cAccel) {
  if (!paccel || cAccel <= 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  std::vector<ACCEL> entries(paccel, paccel + cAccel);
  for (const ACCEL& a : entries) {
    // WM_COMMAND carries 16 bits of command: a wider one would fire another.
    if (a.cmd > 0xFFFF) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return nullptr;
    }
  }
  AcceleratorsTable& t = Accelerators();
  std::lock_guard<std::mutex> lock(t.mutex);
  const uintptr_t value = t.next;
  t.next += 4;
  t.tables.emplace(value, std::move(entries));
  return reinterpret_cast<HACCEL>(value);
}

BOOL DestroyAcceleratorTable(HACCEL hAccel) {
  AcceleratorsTable& t = Accelerators();
  std::lock_guard<std::mutex> lock(t.mutex);
  if (t.tables.erase(reinterpret_cast<uintptr_t>(hAccel)) == 0) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return TRUE;
}

int CopyAcceleratorTableW(HACCEL hAccelSrc, LPACCEL lpAccelDst, int cAccelEntries) {
  std::vector<ACCEL> entries;
  if (!AcceleratorsRead(hAccelSrc, &entries)) return 0;
  if (!lpAccelDst) return static_cast<int>(entries.size());
  const int n = std::min(cAccelEntries, static_cast<int>(entries.size()));
  for (int i = 0; i < n; ++i) lpAccelDst[i] = entries[static_cast<size_t>(i)];
  return n;
}

int TranslateAcceleratorW(HWND hWnd, HACCEL hAccTable, LPMSG lpMsg) {
  std::vector<ACCEL> entries;
  if (!AcceleratorsRead(hAccTable, &entries)) return 0;
  if (!lpMsg) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  if (!IsWindow(hWnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  for (const ACCEL& a : entries) {
    if (!AcceleratorsMatch(a, *lpMsg)) continue;
    SendMessageW(hWnd, WM_COMMAND, (static_cast<WPARAM>(1) << 16) | (a.cmd & 0xFFFF), 0);
    return TRUE;
  }
  return FALSE;
}
