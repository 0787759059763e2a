// Keys typed into a control and then a click on another one, as the X
// server hands them over in one batch (the interface thread was busy while
// the user typed and clicked, as on a loaded machine), run by the test
// command under orvida_under_xvfb on Qt's xcb platform: a date typed whole
// into one date picker and a click on a second picker. The picker takes a
// typed date when the focus leaves it, so the keys have to reach it while
// it still has the focus, and the click's focus may only come after them:
// the first picker tells its parent the date typed, and the focus ends in
// the second. Prints each step; exits 0 when all held, 1 (naming the step)
// otherwise.
#include <stdio.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "qt/GuiTesting.h"
#include "testsupport/OffscreenGui.h"
#include "testsupport/ProgramChild.h"
#include "testsupport/TestFolder.h"
#include "ui/DateTimeCtrls.h"
#include "ui/Gui.h"
#include "ui/WinUser.h"
#include "xvfb/GuiLoopUntil.h"

namespace {

constexpr int kInputOrderFirst = 1, kInputOrderSecond = 2;
// The first picker's date as its parent last heard it, 0 while it told none.
int g_inputOrderToldYear = 0, g_inputOrderToldMonth = 0, g_inputOrderToldDay = 0;

LRESULT CALLBACK InputOrderProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NOTIFY) {
    const auto* note = reinterpret_cast<const NMDATETIMECHANGE*>(lParam);
    if (note->nmhdr.code == DTN_DATETIMECHANGE && note->nmhdr.idFrom == kInputOrderFirst &&
        note->dwFlags == GDT_VALID) {
      g_inputOrderToldYear = note->st.wYear;
      g_inputOrderToldMonth = note->st.wMonth;
      g_inputOrderToldDay = note->st.wDay;
    }
    return 0;
  }
  if (message == WM_DESTROY) PostQuitMessage(0);
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

int InputOrderFail(const char* step) {
  std::fprintf(stderr, "input order: FAILED at %s\n", step);
  return 1;
}

// xdotool's input through the server's test extension, waited for while
// the interface thread takes none of it; its output in the folder.
bool InputOrderXdotool(const testsupport::TestFolder& folder, const std::vector<std::string>& args) {
  static int runs = 0;
  const char* display = std::getenv("DISPLAY");
  std::vector<std::string> argv{"/usr/bin/xdotool"};
  argv.insert(argv.end(), args.begin(), args.end());
  testsupport::ProgramChild xdotool(argv, {std::string("DISPLAY=") + (display ? display : "")},
                                    folder.Posix("xdotool-" + std::to_string(++runs) + ".txt"));
  return xdotool.Started() && xdotool.Wait() == 0;
}

POINT InputOrderInside(HWND control) {
  RECT r{};
  GetWindowRect(control, &r);
  // The year's part of the date, at the field's left.
  return POINT{r.left + 14, (r.top + r.bottom) / 2};
}

std::string InputOrderNumber(LONG n) { return std::to_string(n); }

}  // namespace

int main(int argc, char** argv) {
  ::setenv("QT_QPA_PLATFORM", "xcb", 1);
  if (!testsupport::StartTimedGui(std::vector<std::string>(argv, argv + argc)))
    return InputOrderFail("the GUI's start");
  WNDCLASSW wc{};
  wc.lpfnWndProc = &InputOrderProc;
  wc.lpszClassName = u"OrvInputOrder";
  if (!RegisterClassW(&wc)) return InputOrderFail("the window class");
  HWND frame = CreateWindowExW(0, u"OrvInputOrder", u"Dates", WS_CAPTION | WS_VISIBLE, 40, 30, 300, 120, nullptr,
                               nullptr, nullptr, nullptr);
  HWND first = CreateWindowExW(0, DATETIMEPICK_CLASSW, u"", WS_CHILD | WS_VISIBLE | WS_TABSTOP, 10, 10, 200, 24, frame,
                               reinterpret_cast<HMENU>(static_cast<intptr_t>(kInputOrderFirst)), nullptr, nullptr);
  HWND second = CreateWindowExW(0, DATETIMEPICK_CLASSW, u"", WS_CHILD | WS_VISIBLE | WS_TABSTOP, 10, 50, 200, 24,
                                frame, reinterpret_cast<HMENU>(static_cast<intptr_t>(kInputOrderSecond)), nullptr,
                                nullptr);
  if (!frame || !first || !second) return InputOrderFail("the windows' creation");
  SYSTEMTIME start{};
  start.wYear = 2020;
  start.wMonth = 5;
  start.wDay = 5;
  SendMessageW(first, DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&start));
  SendMessageW(second, DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&start));

  // Shown on the server, then the first picker clicked and focused.
  const auto shown = [&] {
    RECT r{};
    GetWindowRect(first, &r);
    for (uint32_t p : plat::ui::GrabScreenForTesting(r))
      if ((p & 0xFFFFFF) != 0) return true;
    return false;
  };
  if (!uiqttest::GuiLoopUntil(shown)) return InputOrderFail("the pickers shown on the server");
  const POINT a = InputOrderInside(first), b = InputOrderInside(second);
  const testsupport::TestFolder folder;
  if (!InputOrderXdotool(folder, {"mousemove", "--sync", InputOrderNumber(a.x), InputOrderNumber(a.y), "click", "1"}))
    return InputOrderFail("xdotool's click on the first picker");
  if (!uiqttest::GuiLoopUntil([&] { return plat::ui::ToolkitFocusWindowForTesting() == first; })) return InputOrderFail("the first picker's focus");
  std::printf("input order: the first picker has the focus\n");

  // The date typed over the whole field and the click on the second
  // picker, all sent while this thread waits for xdotool: the program takes
  // them in one go.
  if (!InputOrderXdotool(folder, {"key", "ctrl+a", "type", "--delay", "0", "2024-01-01"}) ||
      !InputOrderXdotool(folder, {"mousemove", "--sync", InputOrderNumber(b.x), InputOrderNumber(b.y), "click", "1"}))
    return InputOrderFail("xdotool's keys and click");
  if (!uiqttest::GuiLoopUntil([&] {
        return g_inputOrderToldYear == 2024 && g_inputOrderToldMonth == 1 && g_inputOrderToldDay == 1 &&
               plat::ui::ToolkitFocusWindowForTesting() == second;
      })) {
    const HWND focus = plat::ui::ToolkitFocusWindowForTesting();
    std::fprintf(stderr, "input order: the first picker told %04d-%02d-%02d, the focus in %s\n", g_inputOrderToldYear,
                 g_inputOrderToldMonth, g_inputOrderToldDay,
                 focus == second ? "the second" : focus == first ? "the first" : "neither");
    return InputOrderFail("the date typed before the click");
  }
  std::printf("input order: the date typed reached the first picker before the click moved the focus\n");
  SYSTEMTIME kept{};
  if (SendMessageW(first, DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&kept)) != GDT_VALID || kept.wYear != 2024 ||
      kept.wMonth != 1 || kept.wDay != 1)
    return InputOrderFail("the first picker's date read back");

  DestroyWindow(frame);
  plat::ui::StopGui();
  return 0;
}
