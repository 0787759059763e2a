#pragma once
// The parent of the controls' tests: a plain window whose procedure notes
// every notification (WM_COMMAND: the control's id and code, the control)
// and owner-draw request its children send, in order.
#include <gtest/gtest.h>

#include <optional>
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

// The notifications' codes alone, in order.
inline std::vector<UINT> NotifiedCodes() {
  std::vector<UINT> codes;
  for (const Notification& n : Notifications()) codes.push_back(n.code);
  return codes;
}

// The owner-draw records the parent was sent, and what it answers.
inline std::vector<DRAWITEMSTRUCT>& DrawRequests() {
  static std::vector<DRAWITEMSTRUCT> log;
  return log;
}

// The item data of each WM_DELETEITEM, in order.
inline std::vector<ULONG_PTR>& DeletedItems() {
  static std::vector<ULONG_PTR> log;
  return log;
}

// The height the parent answers WM_MEASUREITEM with: an item's data when it
// has any, else 16 plus its index modulo 5.
inline UINT ProbeItemHeight(const MEASUREITEMSTRUCT& mis) {
  return mis.itemData ? static_cast<UINT>(mis.itemData) : 16 + mis.itemID % 5;
}

inline LRESULT CALLBACK ProbeParentProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_COMMAND) {
    Notifications().push_back({static_cast<UINT>(wParam & 0xFFFF), static_cast<UINT>((wParam >> 16) & 0xFFFF),
                               reinterpret_cast<HWND>(lParam)});
    return 0;
  }
  if (msg == WM_MEASUREITEM) {
    auto* mis = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
    mis->itemHeight = ProbeItemHeight(*mis);
    return TRUE;
  }
  // Item data in the order of its numbers.
  if (msg == WM_COMPAREITEM) {
    const auto* cis = reinterpret_cast<const COMPAREITEMSTRUCT*>(lParam);
    return cis->itemData1 < cis->itemData2 ? -1 : cis->itemData1 > cis->itemData2 ? 1 : 0;
  }
  if (msg == WM_DELETEITEM) {
    DeletedItems().push_back(reinterpret_cast<const DELETEITEMSTRUCT*>(lParam)->itemData);
    return TRUE;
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
  DeletedItems().clear();
  return testsupport::MakeTestWindow(0, 0, 400, 300, nullptr, &ProbeParentProc);
}

inline HWND MakeControl(HWND parent, const char16_t* cls, DWORD style, UINT id, const char16_t* text = u"",
                        RECT rect = {10, 10, 110, 40}) {
  return CreateWindowExW(0, cls, text, WS_CHILD | WS_VISIBLE | style, rect.left, rect.top, rect.right - rect.left,
                         rect.bottom - rect.top, parent, reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)), nullptr,
                         nullptr);
}

// One message of a case's sequence: lParam is the text when one is given,
// and the answer is compared when one is given.
struct Step {
  UINT message;
  WPARAM wParam = 0;
  LPARAM lParam = 0;
  std::optional<std::u16string> text;
  std::optional<LRESULT> answer;
};

inline void SendSteps(HWND control, const std::vector<Step>& steps) {
  for (const Step& step : steps) {
    const LPARAM lParam = step.text ? reinterpret_cast<LPARAM>(step.text->c_str()) : step.lParam;
    const LRESULT answer = SendMessageW(control, step.message, step.wParam, lParam);
    if (step.answer) EXPECT_EQ(answer, *step.answer) << "message " << std::hex << step.message;
  }
}

}  // namespace controltest
