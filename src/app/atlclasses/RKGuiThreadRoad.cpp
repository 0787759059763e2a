#include "src/app/atlclasses/RKGuiThreadRoad.h"

#include <atomic>

#include "ui/Gui.h"
#include "ui/WinUser.h"

namespace {

constexpr UINT kGuiRoadMessage = WM_APP + 0x2A1;
constexpr const char16_t* kGuiRoadClass = u"CRKGuiThreadRoadWnd";

std::atomic<HWND> g_guiRoadWindow{nullptr};

LRESULT CALLBACK GuiRoadWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == kGuiRoadMessage) {
    // The call lives on the sender's stack until this returns.
    (*reinterpret_cast<const std::function<void()>*>(lParam))();
    return 1;
  }
  return DefWindowProcW(hwnd, message, wParam, lParam);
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
  return window != nullptr;
}

void CRKGuiThreadRoad::Close() {
  HWND window = g_guiRoadWindow.exchange(nullptr);
  if (window) DestroyWindow(window);
}

bool CRKGuiThreadRoad::MustCross() { return g_guiRoadWindow.load() != nullptr && !plat::ui::IsGuiThread(); }

void CRKGuiThreadRoad::Cross(const std::function<void()>& call) {
  HWND window = g_guiRoadWindow.load();
  // A road closed meanwhile: the program is ending, and the call runs in place.
  if (window == nullptr || SendMessageW(window, kGuiRoadMessage, 0, reinterpret_cast<LPARAM>(&call)) != 1) call();
}
