#pragma once
// Pieces the helper files share; not part of the module's interface.
#include <string>
#include <vector>

#include "win32/Handle.h"
#include "win32/WinTypes.h"

namespace Win32Util::internal {

// Closes the handle on the way out; "ok" when it is a real one.
struct Handle {
  HANDLE h;
  explicit Handle(HANDLE handle) : h(handle) {}
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  ~Handle() {
    if (ok()) CloseHandle(h);
  }
  bool ok() const { return h && h != INVALID_HANDLE_VALUE; }
};

std::u16string TrimWhite(const std::u16string& s);

// Calls a Win32 function that fills a text buffer and answers the length
// needed when the buffer is too small.
template <typename F>
std::u16string GrowingCall(F f) {
  std::vector<char16_t> buf(260);
  for (int i = 0; i < 8; ++i) {
    const DWORD n = f(static_cast<DWORD>(buf.size()), buf.data());
    if (n == 0) return std::u16string();
    if (n < buf.size()) return std::u16string(buf.data());
    buf.assign(n + 1, u'\0');
  }
  return std::u16string();
}

}  // namespace Win32Util::internal
