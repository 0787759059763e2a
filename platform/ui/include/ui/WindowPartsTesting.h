#pragma once
// The parts of windows in the map of shown windows that whole-program tests
// read (ORVIDA_WINDOW_MAP_FOR_TESTING names its file; the GUI library writes
// it): a window that draws its own items (tiles, rows, panes) tells what it
// shows through a provider, so a test clicks an item where the user sees it.
// Everything here is on the window's thread, the GUI thread; with the map
// off nothing is kept and nothing is called, so a window may set its
// provider unconditionally.
#include <functional>
#include <string>
#include <vector>

#include "ui/Export.h"
#include "ui/WinUser.h"

namespace plat::ui {

// One item a window shows: its kind ("tile", "mdrow", "statuspane", ...),
// its text as shown, a value beside it (a row's value; "" when none), its
// state ("selected", "checked", "disabled", or "" for none; several joined
// by ',') and its rectangle in the window's client area.
struct WindowMapPart {
  std::string kind;
  std::u16string text;
  std::u16string value;
  std::string state;
  RECT rect{};
};
using WindowMapPartsProvider = std::function<std::vector<WindowMapPart>()>;

// The name of the thread that writes the map's file (seen in profiles);
// it runs at the lowest priority, giving way to every other thread.
inline constexpr char kWindowMapWriterThread[] = "WindowMapWrite";

// The file the map is written to, or null when the map is off (the variable
// is read once).
UIP_API const char* WindowMapFile();
// The window's provider (null: none); it goes with the window. Nothing is
// kept while the map is off.
UIP_API void SetWindowMapParts(HWND hwnd, WindowMapPartsProvider provider);
// What the window's provider lists now (empty without one).
UIP_API std::vector<WindowMapPart> WindowMapPartsOf(HWND hwnd);
// The parts of a window changed without a repaint of it (a paint rewrites
// the map by itself): the map is written again.
UIP_API void WindowMapPartsChanged(HWND hwnd);

}  // namespace plat::ui
