#pragma once
// Test hooks of the scroll bars' widgets (ScrollBarWidgets.h).
#include <cstdint>
#include <string>
#include <vector>

#include "qt/GuiTesting.h"

namespace plat::ui {

struct ScrollBarWidgetForTesting {
  bool exists = false;
  bool visible = false;
  bool enabled = false;
  bool vertical = false;
  // Qt's range, page step and value (its maximum is the last position).
  int minimum = 0;
  int maximum = 0;
  int pageStep = 0;
  int value = 0;
  // The bar's and its thumb's rectangles on the screen.
  RECT screen{};
  RECT thumb{};
  // How often the bar has been painted, and the part its last paint covered
  // (on the screen).
  int paints = 0;
  RECT painted{};
  // Of the paints, those made from the bar's kept images of its groove and thumb.
  int paintsFromImages = 0;
  // Marked to paint all of itself, so the window under it is not drawn again
  // when the bar alone changes.
  bool opaque = false;
};
// The widget of SB_HORZ, SB_VERT or SB_CTL of the window.
UIQT_API ScrollBarWidgetForTesting ScrollBarWidgetOfWindowForTesting(HWND hwnd, int bar);
// A key of the toolkit (Qt::Key as a number) pressed and released on the
// bar's widget, or a mouse event delivered to it (the point on the screen,
// through GuiTesting.h's DeliverMouseEventForTesting).
UIQT_API bool SendKeyToScrollBarForTesting(HWND hwnd, int bar, int key);
UIQT_API bool SendMouseEventToScrollBarForTesting(HWND hwnd, int bar, const MouseEventForTesting& mouse);
// The bar as a whole paint through its style alone draws it now (ARGB, row
// by row; empty without the bar).
UIQT_API std::vector<uint32_t> ScrollBarDrawnByTheStyleForTesting(HWND hwnd, int bar);
// The bar's palette with its button (face) colour changed.
UIQT_API bool SetScrollBarFaceForTesting(HWND hwnd, int bar, COLORREF face);

}  // namespace plat::ui
