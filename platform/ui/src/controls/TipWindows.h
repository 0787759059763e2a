#pragma once
// What the tip windows share (the tool-tip control here, the toolkit's tip
// windows in src/mfc): where a tip goes on the screen and how large a text
// is in a font. Both run on the tip's thread.
#include <string>

#include "gdi/WinGdi.h"
#include "ui/ToolTips.h"
#include "ui/WinUser.h"

namespace plat::ui::controls {

// The tip's top is this far below the pointer's hot spot: the standard
// arrow's height, so the tip never hides what the pointer points at.
inline constexpr int kTipBelowPointer = 20;

// Asked of the tool-tip control's own window before it shows a tip: an
// object that took the window over (the toolkit's tips) answers TRUE with
// the tip's size in the SIZE of lParam; the control measures the text
// itself otherwise.
inline constexpr UINT kTipMeasureMessage = WM_USER + 0x200;

// A tip's three delays in milliseconds, with TTM_SETDELAYTIME's rule: a
// negative time gives the delay's default back; TTDT_AUTOMATIC sets the
// initial delay to the time, the autopop delay to ten times and the reshow
// delay to a fifth of it.
struct TipDelays {
  UINT initial = TTDT_DEFAULT_INITIAL, autopop = TTDT_DEFAULT_AUTOPOP, reshow = TTDT_DEFAULT_RESHOW;
  void Set(WPARAM which, int time);
  // TTDT_AUTOMATIC answers the initial delay; an unknown one 0.
  UINT Get(WPARAM which) const;
};

// A rectangle of that size with its top left at the point, moved inside the
// work area of the monitor nearest to it (left and up when it would pass the
// right or bottom edge).
RECT TipRectOnMonitor(POINT topLeft, SIZE size);
// The extent of the text in the font (null: the default GUI font) as
// DrawTextW lays it out with the format; with maxWidth >= 0 words wrap at
// that width.
SIZE TipTextExtent(HFONT font, const std::u16string& text, UINT format, int maxWidth);
// On the GUI thread: the pointer has left every window of the program
// (the desktop tells no move of ours then, only that it left).
bool TipPointerLeftEveryWindow();
// Shows the tip window at the rectangle above every other window without
// activating it, and repaints it whole.
void TipShowAt(HWND tip, const RECT& rect);

}  // namespace plat::ui::controls
