#include "src/app/atlclasses/RKGuiThreadRoad.h"

#include <atomic>

#include "com/LocalServer.h"
#include "ui/Gui.h"
#include "ui/WinUser.h"

namespace {

constexpr UINT kGuiRoadMessage = WM_APP + 0x2A1;
// Calls from other processes wait: the GUI thread runs them from its message loop.
constexpr UINT kGuiRoadIncomingCalls = WM_APP + 0x2A2;
constexpr const char16_t* kGuiRoadClass = u"CRKGuiThreadRoadWnd";

std::atomic<HWND> g_guiRoadWindow{nullptr};

LRESULT CALLBACK GuiRoadWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == kGuiRoadMessage) {
    // The call lives on the sender's stack until this returns.
    (*reinterpret_cast<const std::function<void()>*>(lParam))();
    return 1;
  }
  if (message == kGuiRoadIncomingCalls) {
    plat::com::ServeIncomingCalls();
    return 0;
  }
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

// From the connections' threads: the GUI thread's loop wakes to the message.
void GuiRoadWakeForIncomingCalls() {
  if (HWND window = g_guiRoadWindow.load()) PostMessageW(window, kGuiRoadIncomingCalls, 0, 0);
}

}  // namespace

bool CRKGuiThreadRoad::Open() {
  if (!plat::ui::IsGuiThread()) return false;
  if (g_guiRoadWindow.load()) return true;
  static const ATOM registered = [] {
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = &GuiRoadWindowProc;
    windowClass.lpszClassName = kGuiRoadClass;
    return RegisterClassW(&windowClass);
  }();
  if (!registered) return false;
  HWND window = CreateWindowExW(0, kGuiRoadClass, u"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
  g_guiRoadWindow.store(window);
  if (window) plat::com::SetIncomingCallWake(&GuiRoadWakeForIncomingCalls);
  return window != nullptr;
}

void CRKGuiThreadRoad::Close() {
  plat::com::SetIncomingCallWake(nullptr);
  HWND window = g_guiRoadWindow.exchange(nullptr);
  if (window) DestroyWindow(window);
}

bool CRKGuiThreadRoad::MustCross() { return g_guiRoadWindow.load() != nullptr && !plat::ui::IsGuiThread(); }

void CRKGuiThreadRoad::Cross(const std::function<void()>& call) {
  HWND window = g_guiRoadWindow.load();
  // A road closed meanwhile: the program is ending, and the call runs in place.
  if (window == nullptr || SendMessageW(window, kGuiRoadMessage, 0, reinterpret_cast<LPARAM>(&call)) != 1) call();
}
