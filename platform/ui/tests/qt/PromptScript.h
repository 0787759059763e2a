#pragma once
// Drives a modal prompt from inside its own run: each step runs as a
// message posted to a hidden window, so it runs inside the prompt's loop,
// once the input of the step before has been handled (the input's messages
// are queued ahead of the next step). Keys and clicks go in as the toolkit's
// own events on the widgets.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "qt/ControlWidgetsTesting.h"
#include "qt/GuiTesting.h"
#include "testsupport/Watchdog.h"
#include "ui/AfxWin.h"

namespace uiqttest {

// Qt's key codes and modifiers (Qt::Key, Qt::KeyboardModifier) and X11 key codes.
constexpr int kPromptQtEscape = 0x01000000, kPromptQtReturn = 0x01000004, kPromptQtControl = 0x01000021;
constexpr unsigned kPromptQtControlModifier = 0x04000000;
constexpr unsigned kPromptX11Escape = 9, kPromptX11Return = 36, kPromptX11ControlL = 37, kPromptX11C = 54;

inline void PromptKey(HWND target, int key, unsigned native, std::u16string text, unsigned modifiers = 0) {
  plat::ui::KeyEventForTesting press{true, key, modifiers, native, text, false};
  plat::ui::SendKeyEventForTesting(target, press);
  press.press = false;
  plat::ui::SendKeyEventForTesting(target, press);
}
inline void PromptEnter(HWND target) { PromptKey(target, kPromptQtReturn, kPromptX11Return, u"\r"); }
inline void PromptEscape(HWND target) { PromptKey(target, kPromptQtEscape, kPromptX11Escape, u"\x1b"); }
inline void PromptCtrlC(HWND target) {
  plat::ui::SendKeyEventForTesting(target, {true, kPromptQtControl, kPromptQtControlModifier, kPromptX11ControlL, {}, false});
  PromptKey(target, 'C', kPromptX11C, u"\x03", kPromptQtControlModifier);
  plat::ui::SendKeyEventForTesting(target, {false, kPromptQtControl, 0, kPromptX11ControlL, {}, false});
}
// A click of the left button in the middle of a control's widget.
inline void PromptClick(HWND control) {
  RECT r{};
  GetWindowRect(control, &r);
  const POINT at{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  plat::ui::SendMouseEventToControlForTesting(control, {2, 1, 1, at, 1000});
  plat::ui::SendMouseEventToControlForTesting(control, {3, 1, 0, at, 1050});
}

// The visible top-level window the owner owns (the prompt), or null.
inline HWND PromptOwnedWindow(HWND owner) {
  for (HWND w = GetWindow(owner, GW_HWNDFIRST); w; w = GetWindow(w, GW_HWNDNEXT))
    if (w != owner && GetWindow(w, GW_OWNER) == owner && IsWindowVisible(w)) return w;
  return nullptr;
}

inline std::u16string PromptText(HWND hwnd) {
  char16_t text[1024] = {};
  const LRESULT n = SendMessageW(hwnd, WM_GETTEXT, 1024, reinterpret_cast<LPARAM>(text));
  return std::u16string(text, static_cast<size_t>(n > 0 ? n : 0));
}

constexpr UINT kPromptStep = WM_APP + 40;

class PromptScript : public CWnd {
 public:
  std::vector<std::function<void()>> steps;
  bool done = false;

  // Posts the first step; call it right before the prompt's run.
  void Start() {
    if (!m_hWnd) CreateEx(0, nullptr, u"prompt script", WS_POPUP, CRect(0, 0, 1, 1), nullptr, 0);
    next = 0;
    done = false;
    PostMessage(kPromptStep);
  }

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message != kPromptStep) return CWnd::WindowProc(message, wParam, lParam);
    if (next < steps.size()) {
      const std::function<void()> step = steps[next++];
      step();
      PostMessage(kPromptStep);
    } else {
      done = true;
    }
    return 0;
  }
  size_t next = 0;
};

// Runs a prompt's call with steps that each wait for their prompt: a step
// answers false while its prompt is not up, and runs again as the script's
// next message; after the call the steps left run too, so none reaches the
// next prompt.
template <typename Call>
auto RunWithPolledSteps(PromptScript& script, Call call, std::vector<std::function<bool()>> steps) {
  script.steps.clear();
  auto remaining = std::make_shared<std::vector<std::function<bool()>>>(std::move(steps));
  auto poll = std::make_shared<std::function<void()>>();
  *poll = [&script, remaining, poll] {
    if (remaining->empty()) return;
    if (remaining->front()()) remaining->erase(remaining->begin());
    if (!remaining->empty()) script.steps.push_back(*poll);
  };
  script.steps.push_back(*poll);
  script.Start();
  testsupport::Watchdog watchdog("the prompt", 120);
  const auto result = call();
  MSG msg{};
  while (!script.done && GetMessageW(&msg, nullptr, 0, 0) > 0) DispatchMessageW(&msg);
  // The step holds itself to post itself again: that ring ends here.
  *poll = nullptr;
  return result;
}

}  // namespace uiqttest
