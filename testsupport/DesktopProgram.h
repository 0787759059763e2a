#pragma once
// One of our programs run as a child on a test's X server with its window
// manager (XvfbServer.h), as a user sees it: its environment moved there
// with the window map (WindowMap.h) in a folder of the test's, its windows
// awaited in the map, clicks made as a user makes them (xdotool moves the
// pointer and presses the button through the server's XTest extension),
// and a dialog checked against what the server shows: in the middle of the
// screen and its background in the dialog colour.
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "testsupport/Eventually.h"
#include "testsupport/FileBytes.h"
#include "testsupport/ProgramChild.h"
#include "testsupport/WindowMap.h"
#include "testsupport/XvfbPixels.h"
#include "ui/WinUser.h"

namespace testsupport {

class DesktopProgram {
 public:
  // display: the server's; folder: where the map and xdotool's output go;
  // the screen's size as the server was started with it (XvfbServer's
  // default). The window manager reserves no part of it, so the screen is
  // the work area.
  DesktopProgram(std::string display, std::string folder, int screenWidth = 1280, int screenHeight = 1024)
      : m_display(std::move(display)), m_folder(std::move(folder)), m_width(screenWidth), m_height(screenHeight) {}

  const std::string& Display() const { return m_display; }
  std::string MapPath() const { return m_folder + "/window-map.txt"; }
  std::vector<MappedWindow> Map() const { return ReadWindowMap(MapPath()); }
  // The parts shown inside the windows (WindowMap.h's MappedPart).
  std::vector<MappedPart> Parts() const { return ReadWindowParts(MapPath()); }

  // An environment made for the offscreen platform (ProgramChild's
  // IsolatedEnvironment), moved to the server with the window map.
  std::vector<std::string> Environment(std::vector<std::string> env) const {
    for (std::string& entry : env) {
      if (entry.rfind("QT_QPA_PLATFORM=", 0) == 0) entry = "QT_QPA_PLATFORM=xcb";
      // libxkbcommon-x11 hands strndup a name without its NUL, which is
      // correct C but what the sanitizer's strict string checks refuse.
      if (entry.rfind("ASAN_OPTIONS=", 0) == 0) entry += ":strict_string_checks=0";
    }
    env.push_back("DISPLAY=" + m_display);
    env.push_back(std::string(kWindowMapVariable) + "=" + MapPath());
    return env;
  }

  // The first shown window of the class and text as the map gives it
  // once it meets the condition (none: once it shows), or as the map last
  // gave it when the hang limit passed first (the test then says what
  // differs); nothing when the map never showed it.
  std::optional<MappedWindow> AwaitWindow(const std::string& className, const char* text,
                                          const std::function<bool(const MappedWindow&)>& condition = {}) const {
    std::optional<MappedWindow> window, last;
    Eventually([&] {
      window = MappedWindowOf(Map(), className, text);
      if (window) last = window;
      return window && (!condition || condition(*window));
    });
    return last;
  }

  // The part of the kind with exactly that text as AwaitWindow awaits a window.
  std::optional<MappedPart> AwaitPart(const std::string& kind, const std::string& text,
                                      const std::function<bool(const MappedPart&)>& condition = {}) const {
    return AwaitPartIn(MapPath(), kind, text, condition);
  }

  // The program's dialog with the title once the map shows it where it is
  // placed, in the middle of the screen: a window is mapped where the
  // toolkit first puts it and moved there after.
  std::optional<MappedWindow> AwaitCentredDialog(const char* title) const {
    return AwaitWindow("#32770", title, [&](const MappedWindow& w) { return w.topLevel && OffCentre(w).empty(); });
  }

  // AwaitCentredDialog's dialog with its place and face checked: in fault
  // what is wrong ("" when nothing), the window as last mapped when any.
  std::optional<MappedWindow> AwaitShownDialog(const char* title, std::string* fault) const {
    const std::optional<MappedWindow> dialog = AwaitCentredDialog(title);
    *fault = !dialog ? std::string("the dialog never showed")
                     : !OffCentre(*dialog).empty() ? OffCentre(*dialog) : FaceMissing(*dialog);
    return dialog;
  }

  // A press of the pointer's first button in the window's middle; false
  // when xdotool failed.
  bool Click(const MappedWindow& window) { return ClickAt(window.CentreX(), window.CentreY()); }
  bool ClickAt(int x, int y) { return Xdotool(MoveSteps(x, y, {"click", "1"})); }
  // A part clicked in its middle as the user clicks it: the first button,
  // the third (a context menu's), or the first twice (a double click);
  // false when xdotool failed.
  bool Click(const MappedPart& part) { return ClickAt(part.CentreX(), part.CentreY()); }
  bool RightClick(const MappedPart& part) {
    return Xdotool(MoveSteps(part.CentreX(), part.CentreY(), {"click", "3"}));
  }
  // A click with a modifier key held as xdotool names it ("ctrl" adds a
  // file to the selection).
  bool ClickWith(const std::string& modifier, const MappedPart& part) {
    return Xdotool(MoveSteps(part.CentreX(), part.CentreY(), {"keydown", modifier, "click", "1", "keyup", modifier}));
  }
  bool DoubleClick(const MappedPart& part) {
    return Xdotool(MoveSteps(part.CentreX(), part.CentreY(), {"click", "--repeat", "2", "1"}));
  }
  // Keys pressed as xdotool names them ("Return", "ctrl+o", "Down"), one
  // after another, into the window with the focus; text typed a character
  // at a time with a small delay, as a hand types it.
  bool Key(const std::vector<std::string>& keys) {
    std::vector<std::string> arguments{"key", "--clearmodifiers"};
    arguments.insert(arguments.end(), keys.begin(), keys.end());
    return Xdotool(arguments);
  }
  bool Type(const std::string& text) { return Xdotool({"type", "--delay", "40", text}); }
  // The wheel turned over the point by notches, down (towards the user)
  // when positive, as X sends it: the fifth button down, the fourth up.
  bool Wheel(int x, int y, int notches) {
    return notches == 0 ||
           Xdotool(MoveSteps(x, y, {"click", "--repeat", std::to_string(std::abs(notches)), notches > 0 ? "5" : "4"}));
  }
  // The pointer moved to the point, no button pressed.
  bool MoveTo(int x, int y) { return Xdotool(MoveSteps(x, y)); }
  // The X window the server finds under the point, the pointer moved
  // there ("" when xdotool failed): a window the program has let go can
  // still show on the screen a while, and take the clicks meant for what
  // lies below it.
  std::string WindowAt(int x, int y) {
    if (!MoveTo(x, y)) return {};
    const std::string path = m_folder + "/xdotool-" + std::to_string(++m_runs) + ".txt";
    ProgramChild where({"/usr/bin/xdotool", "getmouselocation"}, {"DISPLAY=" + m_display}, path);
    if (!where.Started() || where.Wait() != 0) return {};
    // "x:100 y:200 screen:0 window:123"
    const std::string shown = FileBytes(path + ".out");
    const size_t at = shown.find(" window:");
    return at == std::string::npos ? std::string() : shown.substr(at + 8, shown.find_first_of(" \n", at + 8) - at - 8);
  }
  // xdotool's steps that bring the pointer to the point, then the rest.
  // "mousemove --sync" waits for the motion it caused, and when the pointer
  // is there already none comes: it gives up only after some 15 s. So the
  // wait is asked for only when the pointer is elsewhere.
  std::vector<std::string> MoveSteps(int x, int y, const std::vector<std::string>& then = {}) {
    std::vector<std::string> steps{"mousemove"};
    if (!PointerIsAt(x, y)) steps.push_back("--sync");
    steps.insert(steps.end(), {std::to_string(x), std::to_string(y)});
    steps.insert(steps.end(), then.begin(), then.end());
    return steps;
  }
  // A drag with the first button as a hand makes it: pressed at the start,
  // moved there in a few steps, released at the end.
  bool Drag(int fromX, int fromY, int toX, int toY) {
    if (!MoveTo(fromX, fromY) || !Xdotool({"mousedown", "1"})) return false;
    constexpr int kSteps = 4;
    bool moved = true;
    for (int step = 1; step <= kSteps && moved; ++step)
      moved = MoveTo(fromX + (toX - fromX) * step / kSteps, fromY + (toY - fromY) * step / kSteps);
    return Xdotool({"mouseup", "1"}) && moved;
  }

  // Empty when the window lies in the middle of the screen (a pixel either
  // way for an odd difference); otherwise its rectangle and the screen's.
  std::string OffCentre(const MappedWindow& window) const {
    const auto centred = [](int from, int size, int area) { return std::abs(from - (area - from - size)) <= 1; };
    if (centred(window.x, window.width, m_width) && centred(window.y, window.height, m_height)) return {};
    return "window at " + std::to_string(window.x) + "," + std::to_string(window.y) + " of " +
           std::to_string(window.width) + " x " + std::to_string(window.height) + " on a screen of " +
           std::to_string(m_width) + " x " + std::to_string(m_height);
  }

  // The dialog colour as the server shows it (0x00RRGGBB on a 24-bit screen).
  static unsigned long FacePixel() {
    const COLORREF face = ::GetSysColor(COLOR_BTNFACE);
    return (face & 0xFFu) << 16 | (face & 0xFF00u) | (face >> 16 & 0xFFu);
  }

  // Waits until the window's client area shows the dialog colour at points
  // no control of our dialogs covers, three pixels in from its edges: the
  // bottom's left end and middle (a resizable dialog's size grip takes its
  // right end) and the middles of the left and right edges. Empty then;
  // otherwise each point with what it showed.
  std::string FaceMissing(const MappedWindow& window) const {
    const int inset = 3;
    const int points[][2] = {{inset, window.height - 1 - inset},
                             {window.width / 2, window.height - 1 - inset},
                             {inset, window.height / 2},
                             {window.width - 1 - inset, window.height / 2}};
    std::string missing;
    Eventually([&] {
      missing.clear();
      for (const auto& point : points) {
        const std::vector<unsigned long> pixel = XvfbPixels(m_display, window.x + point[0], window.y + point[1], 1, 1);
        if (pixel.size() == 1 && pixel[0] == FacePixel()) continue;
        char shown[16] = "(unread)";
        if (pixel.size() == 1) std::snprintf(shown, sizeof(shown), "%06lx", pixel[0]);
        missing += "client point " + std::to_string(point[0]) + "," + std::to_string(point[1]) + " shows " + shown + "; ";
      }
      return missing.empty();
    });
    if (!missing.empty()) {
      char face[16];
      std::snprintf(face, sizeof(face), "%06lx", FacePixel());
      missing += "the dialog colour is " + std::string(face);
    }
    return missing;
  }

 private:
  bool PointerIsAt(int x, int y) {
    const std::string path = m_folder + "/xdotool-" + std::to_string(++m_runs) + ".txt";
    ProgramChild where({"/usr/bin/xdotool", "getmouselocation"}, {"DISPLAY=" + m_display}, path);
    if (!where.Started() || where.Wait() != 0) return false;
    // "x:100 y:200 screen:0 window:123"
    return FileBytes(path + ".out").rfind("x:" + std::to_string(x) + " y:" + std::to_string(y) + " ", 0) == 0;
  }
  bool Xdotool(const std::vector<std::string>& arguments) {
    std::vector<std::string> argv{"/usr/bin/xdotool"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    ProgramChild xdotool(argv, {"DISPLAY=" + m_display}, m_folder + "/xdotool-" + std::to_string(++m_runs) + ".txt");
    return xdotool.Started() && xdotool.Wait() == 0;
  }

  std::string m_display;
  std::string m_folder;
  int m_width;
  int m_height;
  int m_runs = 0;
};

}  // namespace testsupport
