// Dialogs on Qt's offscreen platform against bare Qt in the same run
// (ui/QtGuiAnchor.h): a dialog of 60 controls made from its template (the
// build's resource file dialog_bench.dlg, compiled into this program's
// RT_DIALOG resources), shown, its events handled, and destroyed, against a
// QDialog with the same 60 plain child widgets at the same places built,
// shown and deleted by hand (goal: at most 1.5 times the bare time). The
// median of ORVIDA_DIALOG_BENCH_ROUNDS rounds (200 by default) of each.
// A whole-process program: it prints its measures and the ratio.
#include <stdio.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "ui/Dialogs.h"
#include "BenchGui.h"
#include "ui/Gui.h"
#include "ui/QtGuiAnchor.h"

namespace {

using DialogBenchClock = std::chrono::steady_clock;
constexpr UINT kDialogBenchTemplate = 100;

void DialogBenchPump() {
  MSG msg{};
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

double DialogBenchOursMicros(int rounds) {
  std::vector<double> micros;
  for (int round = 0; round < rounds; ++round) {
    const auto start = DialogBenchClock::now();
    HWND dialog = CreateDialogParamW(nullptr, MAKEINTRESOURCEW(kDialogBenchTemplate), nullptr, nullptr, 0);
    if (!dialog) return -1;
    DialogBenchPump();
    DestroyWindow(dialog);
    DialogBenchPump();
    micros.push_back(std::chrono::duration<double, std::micro>(DialogBenchClock::now() - start).count());
  }
  std::sort(micros.begin(), micros.end());
  return micros[micros.size() / 2];
}

// The places of the template's controls in pixels, as our dialog lays them out.
std::vector<plat::ui::AnchorRect> DialogBenchPlaces(SIZE* size) {
  std::vector<plat::ui::AnchorRect> places;
  HWND dialog = CreateDialogParamW(nullptr, MAKEINTRESOURCEW(kDialogBenchTemplate), nullptr, nullptr, 0);
  if (!dialog) return places;
  RECT client{};
  GetClientRect(dialog, &client);
  *size = SIZE{client.right, client.bottom};
  RECT origin{};
  GetWindowRect(dialog, &origin);
  for (HWND c = GetWindow(dialog, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
    RECT r{};
    GetWindowRect(c, &r);
    places.push_back({r.left - origin.left, r.top - origin.top, r.right - r.left, r.bottom - r.top});
  }
  DestroyWindow(dialog);
  DialogBenchPump();
  return places;
}

}  // namespace

int main(int argc, char** argv) {
  if (!StartBenchGui(argc, argv)) return 1;
  WNDCLASSW wc{};
  wc.lpfnWndProc = &DefWindowProcW;
  wc.lpszClassName = u"DialogBenchControl";
  RegisterClassW(&wc);
  const char* roundsText = getenv("ORVIDA_DIALOG_BENCH_ROUNDS");
  const int rounds = std::max(1, roundsText ? atoi(roundsText) : 200);
  SIZE size{};
  const std::vector<plat::ui::AnchorRect> places = DialogBenchPlaces(&size);
  if (places.size() != 60) {
    std::fprintf(stderr, "dialog_bench: the template made %zu controls, not 60\n", places.size());
    return 1;
  }
  // One round of each first: fonts, classes and Qt's own caches warm up.
  DialogBenchOursMicros(1);
  plat::ui::AnchorDialogOpenCloseMicros(places, size.cx, size.cy, 1);
  const double ours = DialogBenchOursMicros(rounds);
  const double bare = plat::ui::AnchorDialogOpenCloseMicros(places, size.cx, size.cy, rounds);
  std::printf("a dialog of 60 controls opened and closed, median of %d: %.0f us from its template, "
              "%.0f us for the same 60 Qt widgets by hand: %.2fx the bare time (goal: at most 1.5)\n",
              rounds, ours, bare, ours / bare);
  plat::ui::StopGui();
  return 0;
}
