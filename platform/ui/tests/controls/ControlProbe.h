#pragma once
// The parent of the controls' tests: a plain window whose procedure notes
// every notification (WM_COMMAND: the control's id and code, the control)
// and owner-draw request its children send, in order.
#include <string>
#include <vector>

#include "testsupport/TestWindow.h"
#include "ui/AfxCtrls.h"

namespace controltest {

struct Notification {
  UINT id;
  UINT code;
  HWND control;
  bool operator==(const Notification&) const = default;
};

inline std::vector<Notification>& Notifications() {
  static std::vector<Notification> log;
  return log;
}

// The owner-draw records the parent was sent, and what it answers.
inline std::vector<DRAWITEMSTRUCT>& DrawRequests() {
  static std::vector<DRAWITEMSTRUCT> log;
  return log;
}

inline LRESULT CALLBACK ProbeParentProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_COMMAND) {
    Notifications().push_back({static_cast<UINT>(wParam & 0xFFFF), static_cast<UINT>((wParam >> 16) & 0xFFFF),
                               reinterpret_cast<HWND>(lParam)});
    return 0;
  }
  if (msg == WM_DRAWITEM) {
    DrawRequests().push_back(*reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
    return TRUE;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

// A parent window that notes; the logs start empty.
inline HWND MakeProbeParent() {
  Notifications().clear();
  DrawRequests().clear();
  return testsupport::MakeTestWindow(0, 0, 400, 300, nullptr, &ProbeParentProc);
}

inline HWND MakeControl(HWND parent, const char16_t* cls, DWORD style, UINT id, const char16_t* text = u"",
                        RECT rect = {10, 10, 110, 40}) {
  return CreateWindowExW(0, cls, text, WS_CHILD | WS_VISIBLE | style, rect.left, rect.top, rect.right - rect.left,
                         rect.bottom - rect.top, parent, reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)), nullptr,
                         nullptr);
}

}  // namespace controltest
