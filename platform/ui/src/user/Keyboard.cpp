#include "ui/Keyboard.h"

#include <cstring>

namespace {
// One state per thread, as each thread has its own message queue.
thread_local BYTE KeyboardStateOfThread[256] = {};
}  // namespace

SHORT GetKeyState(int nVirtKey) {
  if (nVirtKey < 0 || nVirtKey > 255) return 0;
  const BYTE state = KeyboardStateOfThread[nVirtKey];
  // Down shows as the high bit of the 16-bit answer, toggled as its low bit.
  return static_cast<SHORT>(((state & 0x80) ? 0x8000 : 0) | (state & 0x01));
}

BOOL GetKeyboardState(BYTE* lpKeyState) {
  if (!lpKeyState) return FALSE;
  std::memcpy(lpKeyState, KeyboardStateOfThread, sizeof KeyboardStateOfThread);
  return TRUE;
}

BOOL SetKeyboardState(const BYTE* lpKeyState) {
  if (!lpKeyState) return FALSE;
  std::memcpy(KeyboardStateOfThread, lpKeyState, sizeof KeyboardStateOfThread);
  return TRUE;
}
